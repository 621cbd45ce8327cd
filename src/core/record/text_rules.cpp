#include "text_rules.h"

#include <utility>

namespace veltora {

namespace {

const QChar space(u' ');

int leading_spaces(const QString& text) {
    int count = 0;
    while (count < text.size() && text.at(count) == space)
        ++count;
    return count;
}

int trailing_spaces(const QString& text) {
    int count = 0;
    while (count < text.size() && text.at(text.size() - 1 - count) == space)
        ++count;
    return count;
}

// Tab, line feed and carriage return are the only control characters XML 1.0 admits.
bool forbidden_in_xml(char16_t unit) {
    if (unit < 0x20)
        return unit != u'\t' && unit != u'\n' && unit != u'\r';
    return unit == 0xFFFE || unit == 0xFFFF;
}

// Calls `keep` with every UTF-16 unit the file can carry, in order: a surrogate
// pair as its two halves, a lone half and a forbidden character not at all.
template <typename Keep> void for_each_kept_unit(QStringView text, Keep&& keep) {
    const int size = static_cast<int>(text.size());
    for (int index = 0; index < size; ++index) {
        const char16_t unit = text.at(index).unicode();
        if (QChar::isHighSurrogate(unit)) {
            if (index + 1 < size && QChar::isLowSurrogate(text.at(index + 1).unicode())) {
                keep(unit);
                keep(text.at(index + 1).unicode());
                ++index;
            }
            continue;
        }
        if (QChar::isLowSurrogate(unit) || forbidden_in_xml(unit))
            continue;
        keep(unit);
    }
}

// Calls `put` with the bytes of file_bytes(xml_escaped(text)): kept units,
// escaped, in UTF-8, every line break (LF, CR LF, lone CR, U+2028, U+2029) as
// CR LF. A CR LF with a dropped character between them is still one break.
template <typename Put> void for_each_element_byte(QStringView text, Put&& put) {
    bool after_cr = false;
    char16_t high_half = 0;
    for_each_kept_unit(text, [&](char16_t unit) {
        const bool lf_of_cr_lf = unit == u'\n' && after_cr;
        after_cr = unit == u'\r';
        if (lf_of_cr_lf)
            return;
        switch (unit) {
        case u'&':
            put('&'), put('a'), put('m'), put('p'), put(';');
            return;
        case u'<':
            put('&'), put('l'), put('t'), put(';');
            return;
        case u'>':
            put('&'), put('g'), put('t'), put(';');
            return;
        case u'\n':
        case u'\r':
        case line_separator:
        case paragraph_separator:
            put('\r'), put('\n');
            return;
        default:
            break;
        }
        if (unit < 0x80) {
            put(char(unit));
        } else if (unit < 0x800) {
            put(char(0xC0 | (unit >> 6)));
            put(char(0x80 | (unit & 0x3F)));
        } else if (QChar::isHighSurrogate(unit)) {
            // Kept halves come in pairs: the low one follows and ends the sequence.
            high_half = unit;
        } else if (QChar::isLowSurrogate(unit)) {
            const char32_t code = QChar::surrogateToUcs4(high_half, unit);
            put(char(0xF0 | (code >> 18)));
            put(char(0x80 | ((code >> 12) & 0x3F)));
            put(char(0x80 | ((code >> 6) & 0x3F)));
            put(char(0x80 | (code & 0x3F)));
        } else {
            put(char(0xE0 | (unit >> 12)));
            put(char(0x80 | ((unit >> 6) & 0x3F)));
            put(char(0x80 | (unit & 0x3F)));
        }
    });
}

} // namespace

QString trimmed_spaces(const QString& text) {
    const int front = leading_spaces(text);
    if (front == text.size())
        return QString();
    return text.mid(front, text.size() - front - trailing_spaces(text));
}

QString without_leading_spaces(const QString& text) {
    return text.mid(leading_spaces(text));
}

QString without_trailing_spaces(const QString& text) {
    return text.left(text.size() - trailing_spaces(text));
}

bool is_blank(QStringView text) {
    for (const QChar character : text) {
        if (!character.isSpace())
            return false;
    }
    return true;
}

QString kept_characters(QStringView text) {
    QString kept;
    kept.reserve(text.size());
    // A CR LF is one line break even with a dropped character between the two:
    // the file gets the CR LF once the character is gone.
    bool after_cr = false;
    for_each_kept_unit(text, [&](char16_t unit) {
        const bool lf_of_cr_lf = unit == u'\n' && after_cr;
        after_cr = unit == u'\r';
        if (lf_of_cr_lf)
            return;
        if (unit == u'\r' || unit == line_separator || unit == paragraph_separator)
            unit = u'\n';
        kept.append(QChar(unit));
    });
    return kept;
}

QString written_text(QStringView value) {
    return trimmed_spaces(kept_characters(value));
}

bool blank_as_written(QStringView value) {
    return is_blank(written_text(value));
}

int code_point_count(QStringView text) {
    int count = 0;
    for (int index = 0; index < text.size(); ++index) {
        const bool second_half =
            text.at(index).isLowSurrogate() && index > 0 && text.at(index - 1).isHighSurrogate();
        count += second_half ? 0 : 1;
    }
    return count;
}

QString capitalized(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString latin_letters_text(QStringView value) {
    QStringList named;
    int place = 0;
    for (const char32_t character : value.toUcs4()) {
        ++place;
        const bool latin =
            (character >= U'A' && character <= U'Z') || (character >= U'a' && character <= U'z');
        if (latin)
            named << QStringLiteral("латинская буква %1 на месте %2")
                         .arg(QChar(char16_t(character)))
                         .arg(place);
    }
    return named.join(QStringLiteral(", "));
}

QString xml_escaped(QStringView text) {
    QString escaped;
    escaped.reserve(text.size());
    for_each_kept_unit(text, [&escaped](char16_t unit) {
        switch (unit) {
        case u'&':
            escaped.append(QLatin1String("&amp;"));
            break;
        case u'<':
            escaped.append(QLatin1String("&lt;"));
            break;
        case u'>':
            escaped.append(QLatin1String("&gt;"));
            break;
        default:
            escaped.append(QChar(unit));
        }
    });
    return escaped;
}

QStringList list_items(const QString& text) {
    QStringList items;
    const QStringList pieces = text.split(QLatin1Char(';'));
    for (const QString& piece : pieces) {
        QString item = written_text(piece);
        if (!is_blank(item))
            items.append(std::move(item));
    }
    return items;
}

QByteArray file_bytes(const QString& text) {
    // In UTF-8 the bytes 0x0A and 0x0D only ever stand for LF and CR, so replacing
    // bytes is safe. A CR pasted into a value (alone or before an LF) becomes the
    // one line break it stood for; otherwise a reader would see an extra one, and
    // the line would not end in exactly CR LF.
    QByteArray bytes = text.toUtf8();
    if (bytes.contains('\r')) {
        bytes.replace("\r\n", "\n");
        bytes.replace('\r', '\n');
    }
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9; E2 only ever starts a sequence.
    if (bytes.contains("\xE2\x80")) {
        bytes.replace("\xE2\x80\xA8", "\n");
        bytes.replace("\xE2\x80\xA9", "\n");
    }
    bytes.replace('\n', "\r\n");
    return bytes;
}

qsizetype written_size(QStringView text) {
    qsizetype size = 0;
    for_each_element_byte(text, [&size](char) { ++size; });
    return size;
}

char* write_element_bytes(QStringView text, char* out) {
    for_each_element_byte(text, [&out](char byte) { *out++ = byte; });
    return out;
}

QString typed_document_text(QString raw) {
    // U+FDD0 and U+FDD1 are where a frame (a pasted table) begins and ends.
    for (QChar& character : raw) {
        const char16_t unit = character.unicode();
        if (unit == paragraph_separator || unit == 0xFDD0 || unit == 0xFDD1)
            character = QLatin1Char('\n');
    }
    return raw;
}

plural_form plural_of(qint64 count) {
    const qint64 last_two = (count < 0 ? -count : count) % 100;
    const qint64 last = last_two % 10;
    if (last_two >= 11 && last_two <= 14)
        return plural_form::many;
    if (last == 1)
        return plural_form::one;
    if (last >= 2 && last <= 4)
        return plural_form::few;
    return plural_form::many;
}

const char* plural(qint64 count, const char* one, const char* few, const char* many) {
    switch (plural_of(count)) {
    case plural_form::one:
        return one;
    case plural_form::few:
        return few;
    case plural_form::many:
        break;
    }
    return many;
}

} // namespace veltora
