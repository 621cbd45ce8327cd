#include "number_table.h"
#include "system_error.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <algorithm>
#include <array>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace veltora {

namespace {

// Enough lines to tell the delimiter, few enough to cost nothing on a long file.
constexpr int lines_for_delimiter = 100;

bool is_line_break(char16_t unit) {
    return unit == u'\n' || unit == u'\r';
}

// --- Where the characters come from -----------------------------------------------
//
// The parsers below see code units through a source: unit(i) for the structure
// (quotes, delimiters and line breaks are ASCII, which no UTF-8 or Windows-1251
// byte of another character can be), text(a, b) for a field's characters. A
// field that does not decode marks the source broken, and the parser names its row.

class string_source final {
public:
    explicit string_source(QStringView text)
        : view(text) {}
    int size() const { return int(view.size()); }
    char16_t unit(int index) const { return view.at(index).unicode(); }
    void copy(int start, int end, table_rows& to) { to.add_to_cell(view.mid(start, end - start)); }
    void prepare(table_rows&) {}
    std::optional<QString> broken;

private:
    QStringView view;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. Returns
// the bytes of the sequence at `at`, or 0 when it is not one.
int utf8_sequence(const unsigned char* bytes, int at, int size) {
    const unsigned char lead = bytes[at];
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > size || bytes[at + 1] < low || bytes[at + 1] > high)
        return 0;
    for (int next = 2; next < length; ++next) {
        if ((bytes[at + next] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

struct utf8_verdict {
    bool valid = true;
    bool multibyte = false; // holds at least one sequence of two or more bytes
};

utf8_verdict judge_utf8(const char* data, int size) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(data);
    utf8_verdict verdict;
    for (int at = 0; at < size;) {
        // Eight ASCII bytes at a time: the digits and delimiters most of a list is.
        quint64 word = 0;
        if (at + 8 <= size &&
            (std::memcpy(&word, bytes + at, 8), (word & 0x8080808080808080u) == 0)) {
            at += 8;
            continue;
        }
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        const int length = utf8_sequence(bytes, at, size);
        if (length == 0) {
            verdict.valid = false;
            ++at;
        } else {
            verdict.multibyte = true;
            at += length;
        }
    }
    return verdict;
}

enum class byte_encoding {
    utf8,         // known valid: fields decode as they are
    utf8_checked, // mixed: the first field that is not UTF-8 stops the reading
    windows_1251,
};

const std::array<char16_t, 256>& windows_1251_units() {
    static const std::array<char16_t, 256> units = [] {
        std::array<char16_t, 256> table{};
        QTextCodec* const codec = QTextCodec::codecForName("Windows-1251");
        for (int byte = 0; byte < 256; ++byte) {
            const char one = char(byte);
            const QString text = codec->toUnicode(&one, 1);
            table[std::size_t(byte)] = text.size() == 1 ? text.at(0).unicode() : u'\uFFFD';
        }
        return table;
    }();
    return units;
}

class byte_source final {
public:
    // `owner` holds the bytes from `data` on; when nothing else shares them, the
    // table is written over them (UTF-8 only: a decoded field may grow).
    byte_source(QByteArray& owner, const char* data, int size, byte_encoding encoding)
        : owner(owner)
        , data(data)
        , length(size)
        , encoding(encoding) {}
    int size() const { return length; }
    char16_t unit(int index) const { return char16_t(static_cast<unsigned char>(data[index])); }
    // Before the table's first cell: its text over these bytes, or room for it.
    void prepare(table_rows& to) {
        if (encoding == byte_encoding::windows_1251)
            return;
        if (owner.isDetached())
            to.write_over(std::move(owner));
        else
            to.reserve_text(length); // UTF-8 is copied, never grown
    }

    // Valid UTF-8 is stored as it stands; a leading byte-order mark of a field
    // stays a character of it (two files joined), to be seen and judged.
    void copy(int start, int end, table_rows& to) {
        const char* const from = data + start;
        const int count = end - start;
        switch (encoding) {
        case byte_encoding::utf8_checked:
            if (!judge_utf8(from, count).valid) {
                broken = QStringLiteral("текст не в кодировке UTF-8, хотя в файле есть текст "
                                        "в UTF-8; сохраните список целиком в одной кодировке");
                return;
            }
            to.add_to_cell(from, count);
            return;
        case byte_encoding::utf8:
            to.add_to_cell(from, count);
            return;
        case byte_encoding::windows_1251:
            break;
        }
        // Its one undefined byte, 0x98, comes out as the control U+0098, which the
        // list refuses with its row.
        const std::array<char16_t, 256>& units = windows_1251_units();
        decoded.resize(count);
        QChar* const out = decoded.data();
        for (int index = 0; index < count; ++index)
            out[index] = QChar(units[static_cast<unsigned char>(from[index])]);
        to.add_to_cell(decoded);
    }
    std::optional<QString> broken;

private:
    QByteArray& owner;
    const char* data;
    int length;
    byte_encoding encoding;
    QString decoded; // reused for every field
};

// Moves past a line break (CR LF counts as one) at `index`.
template <typename Source> int after_line_break(const Source& source, int index) {
    if (source.unit(index) == u'\r' && index + 1 < source.size() && source.unit(index + 1) == u'\n')
        return index + 2;
    return index + 1;
}

template <typename Source> std::optional<QChar> delimiter_of(const Source& source) {
    const std::array<char16_t, 3> candidates{u'\t', u';', u','};
    std::array<int, 3> lines_with{};
    std::array<bool, 3> on_this_line{};
    bool quoted = false;
    int lines = 0;
    for (int index = 0; index < source.size() && lines < lines_for_delimiter; ++index) {
        const char16_t character = source.unit(index);
        if (character == u'"') {
            quoted = !quoted;
        } else if (!quoted && is_line_break(character)) {
            for (std::size_t which = 0; which < candidates.size(); ++which)
                lines_with[which] += on_this_line[which] ? 1 : 0;
            on_this_line.fill(false);
            ++lines;
        } else if (!quoted) {
            for (std::size_t which = 0; which < candidates.size(); ++which)
                on_this_line[which] = on_this_line[which] || character == candidates[which];
        }
    }
    for (std::size_t which = 0; which < candidates.size(); ++which)
        lines_with[which] += on_this_line[which] ? 1 : 0;

    std::optional<QChar> best;
    int best_lines = 0;
    for (std::size_t which = 0; which < candidates.size(); ++which) {
        if (lines_with[which] > best_lines) {
            best_lines = lines_with[which];
            best = QChar(candidates[which]);
        }
    }
    return best;
}

number_table refused(const QString& reason) {
    number_table table;
    table.failure = reason;
    return table;
}

QString too_many_rows() {
    return QStringLiteral("в файле больше %1 строк — больше, чем Excel держит на листе; это не "
                          "список номеров")
        .arg(workbook_rows_max);
}

// Rows of one line each, every row's cells built in place in the table: the
// one place that keeps the caps on rows and columns of a text.
class row_builder final {
public:
    explicit row_builder(number_table& table)
        : table(table) {}
    // Whether a field at this place would be kept; a field right of the last
    // column kept is skipped undecoded, and its row is remembered.
    bool keeps_field() {
        if (cells < table_columns_max)
            return true;
        if (table.first_cut_row < 0)
            table.first_cut_row = int(table.rows.size());
        return false;
    }
    // Ends a kept field whose text the source has copied into the table.
    void end_field() {
        table.rows.end_cell();
        ++cells;
    }
    // False once the text has more rows than any list.
    bool end_row() {
        if (cells == 0)
            end_field(); // an empty line is a row of one empty cell, to be reported
        table.rows.end_row();
        cells = 0;
        if (int(table.rows.size()) > workbook_rows_max) {
            table.rows.clear();
            table.failure = too_many_rows();
            return false;
        }
        return true;
    }

private:
    number_table& table;
    int cells = 0; // in the row being read
};

// Room for the index of a text's rows and cells, taken once: every cell ends at a
// separator or a line break, so their count bounds the cells (quoted ones and CR
// LF only make it larger), and the index of half a million rows is never copied
// as it grows. Room reserved and never filled costs address space, not memory.
template <typename Source>
void reserve_index(const Source& source, char16_t separator, table_rows& rows) {
    std::size_t breaks = 0;
    std::size_t separators = 0;
    const int size = source.size();
    for (int index = 0; index < size; ++index) {
        const char16_t unit = source.unit(index);
        breaks += is_line_break(unit) ? 1 : 0;
        separators += unit == separator ? 1 : 0;
    }
    const std::size_t lines = std::min(breaks + 1, std::size_t(workbook_rows_max) + 1);
    rows.reserve(lines);
    rows.reserve_cells(std::min(breaks + separators + 1, lines * std::size_t(table_columns_max)));
}

template <typename Source>
number_table parse_delimited(Source& source, std::optional<QChar> delimiter) {
    number_table table;
    source.prepare(table.rows);
    row_builder rows(table);
    const int size = source.size();
    const char16_t separator = delimiter ? delimiter->unicode() : u'\n';
    reserve_index(source, separator, table.rows);
    // Every unit above both ends of a field is part of it: one comparison for most.
    const char16_t last_stop = std::max(separator, u'\r');
    const auto ends_field = [&](int index) {
        const char16_t unit = source.unit(index);
        return unit <= last_stop && (is_line_break(unit) || unit == separator);
    };
    const auto fail = [&table](const QString& reason) {
        table.rows.clear();
        table.failure = reason;
        return table;
    };
    int index = 0;
    bool row_started = false;
    while (index < size) {
        const int field_row = int(table.rows.size()) + 1;
        const bool kept = rows.keeps_field();
        if (source.unit(index) == u'"') {
            // A quoted field runs to the quote that is not doubled.
            int run = ++index;
            bool closed = false;
            while (index < size) {
                if (source.unit(index) != u'"') {
                    ++index;
                    continue;
                }
                if (kept)
                    source.copy(run, index, table.rows);
                if (index + 1 < size && source.unit(index + 1) == u'"') {
                    if (kept)
                        table.rows.add_to_cell("\"", 1);
                    index += 2;
                    run = index;
                    continue;
                }
                ++index;
                closed = true;
                break;
            }
            if (!closed)
                return fail(
                    QStringLiteral("Строка %1: кавычка не закрыта до конца файла").arg(field_row));
            // Text after the closing quote belongs to the field, as a spreadsheet reads it.
            const int rest = index;
            while (index < size && !ends_field(index))
                ++index;
            if (kept && index > rest)
                source.copy(rest, index, table.rows);
        } else {
            const int start = index;
            while (index < size && !ends_field(index))
                ++index;
            if (kept && index > start)
                source.copy(start, index, table.rows);
        }
        if (source.broken)
            return fail(QStringLiteral("Строка %1: %2").arg(field_row).arg(*source.broken));
        if (kept)
            rows.end_field();
        row_started = true;
        if (index < size && delimiter && source.unit(index) == separator) {
            ++index;
            if (index == size && rows.keeps_field())
                rows.end_field(); // a delimiter at the very end leaves an empty last field
            continue;
        }
        if (index < size)
            index = after_line_break(source, index);
        if (!rows.end_row())
            return table;
        row_started = false;
    }
    if (row_started)
        rows.end_row();
    table.rows.end_writing_over();
    return table;
}

template <typename Source> number_table parse_plain(Source& source) {
    number_table table;
    source.prepare(table.rows);
    reserve_index(source, u'\n', table.rows);
    row_builder rows(table);
    int start = 0;
    const int size = source.size();
    while (start < size) {
        int end = start;
        while (end < size && !is_line_break(source.unit(end)))
            ++end;
        if (end > start) {
            source.copy(start, end, table.rows);
            rows.end_field();
        }
        if (source.broken) {
            table.failure =
                QStringLiteral("Строка %1: %2").arg(table.rows.size() + 1).arg(*source.broken);
            table.rows.clear();
            return table;
        }
        if (!rows.end_row())
            return table;
        start = end < size ? after_line_break(source, end) : end;
    }
    table.rows.end_writing_over();
    return table;
}

bool all_digits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar character) {
        return character >= u'0' && character <= u'9';
    });
}

// Whether a comma cut every row into a whole part and a short run of digits:
// "12,5" is then more likely a decimal comma than two columns. A first row of
// text may be a header; a long second piece (an 11-digit sticker) is a column.
void note_digit_pieces(number_table& table, std::optional<QChar> delimiter) {
    constexpr int fraction_digits_max = 6;
    if (table.failure || delimiter != QChar(u','))
        return;
    const auto decimal = [](const QStringList& row) {
        return row.size() == 2 && all_digits(row.at(0)) && all_digits(row.at(1)) &&
               row.at(1).size() <= fraction_digits_max;
    };
    bool split = false;
    bool first = true;
    for (const QStringList& row : table.rows) {
        if (row.size() == 1 && row.first().isEmpty())
            continue;
        const bool header = first && !std::all_of(row.begin(), row.end(), all_digits);
        first = false;
        if (header)
            continue;
        if (row.size() == 1 && all_digits(row.first()))
            continue;
        if (!decimal(row))
            return;
        split = true;
    }
    if (split)
        table.digit_pieces = delimiter;
}

template <typename Source> number_table parse_text(Source& source, table_format format) {
    if (format == table_format::plain_text) {
        // A text with tabs is TSV, as Excel saves "Unicode text" under .txt.
        for (int index = 0; index < source.size(); ++index) {
            if (source.unit(index) == u'\t')
                return parse_delimited(source, QChar(u'\t'));
        }
        return parse_plain(source);
    }
    const std::optional<QChar> delimiter = delimiter_of(source);
    number_table table = parse_delimited(source, delimiter);
    note_digit_pieces(table, delimiter);
    return table;
}

// UTF-16 and UTF-32 without their mark: a text in UTF-8 or Windows-1251 has no
// zero bytes, but one of these has them on every ASCII character (digits, line
// breaks), always in the same place of each code unit.
std::optional<QString> unmarked_wide_encoding(const QByteArray& bytes) {
    const int sample = std::min(int(bytes.size()), 4096);
    std::array<int, 4> zeros{}; // by offset modulo 4
    for (int index = 0; index < sample; ++index)
        zeros[std::size_t(index % 4)] += bytes.at(index) == 0 ? 1 : 0;
    const int half = (sample + 1) / 2;
    // A quarter of the bytes of that parity: far beyond a stray NUL in a text.
    const auto frequent = [half](int count) { return count >= 2 && count * 4 >= half; };
    const bool even = frequent(zeros[0] + zeros[2]);
    const bool odd = frequent(zeros[1] + zeros[3]);
    if (even && odd)
        return zeros[0] < zeros[3] ? QStringLiteral("UTF-32 LE") : QStringLiteral("UTF-32 BE");
    if (odd)
        return QStringLiteral("UTF-16 LE");
    if (even)
        return QStringLiteral("UTF-16 BE");
    return std::nullopt;
}

// Bytes that nothing else shares become the table's text (table_rows::write_over).
number_table read_text_table(QByteArray bytes, table_format format) {
    const auto starts = [&bytes](const char* prefix, int size) {
        return bytes.startsWith(QByteArray::fromRawData(prefix, size));
    };
    const auto other_encoding = [](const QString& name) {
        return refused(QStringLiteral("текст в кодировке %1 без метки порядка байтов; сохраните "
                                      "список в UTF-8 или как «Текст Юникод» Excel")
                           .arg(name));
    };
    if (starts("\xFF\xFE\0\0", 4))
        return refused(QStringLiteral("текст в кодировке UTF-32 LE; сохраните список в UTF-8"));
    if (starts("\0\0\xFE\xFF", 4))
        return refused(QStringLiteral("текст в кодировке UTF-32 BE; сохраните список в UTF-8"));
    if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
        const QString text = QTextCodec::codecForName("UTF-16")->toUnicode(bytes);
        string_source source(text);
        return parse_text(source, format);
    }
    int skip = 0;
    if (starts("\xEF\xBB\xBF", 3))
        skip = 3;
    else if (const auto wide = unmarked_wide_encoding(bytes))
        return other_encoding(*wide);
    const char* const data = bytes.constData() + skip;
    const int size = bytes.size() - skip;
    const utf8_verdict verdict = judge_utf8(data, size);
    // A file with no UTF-8 sequence at all was saved by an older program on a
    // Russian Windows; one with some is UTF-8 with a foreign row, never re-decoded.
    const byte_encoding encoding = verdict.valid       ? byte_encoding::utf8
                                   : verdict.multibyte ? byte_encoding::utf8_checked
                                                       : byte_encoding::windows_1251;
    byte_source source(bytes, data, size, encoding);
    return parse_text(source, format);
}

} // namespace

void append_stored_text(QByteArray& to, QStringView text) {
    const int size = int(text.size());
    // Counted first, so that a block reserved to its exact size is never grown (a
    // pair of surrogates, counted six, is the one unit that overestimates).
    int bytes = 0;
    for (const QChar unit : text)
        bytes += unit.unicode() < 0x80 ? 1 : unit.unicode() < 0x800 ? 2 : 3;
    int at = to.size();
    const int end = at + bytes;
    to.resize(end);
    char* const out = to.data();
    for (int index = 0; index < size; ++index) {
        const char16_t unit = text.at(index).unicode();
        if (unit < 0x80) {
            out[at++] = char(unit);
        } else if (unit < 0x800) {
            out[at++] = char(0xC0 | (unit >> 6));
            out[at++] = char(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && index + 1 < size &&
                   text.at(index + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(unit, text.at(++index).unicode());
            out[at++] = char(0xF0 | (code >> 18));
            out[at++] = char(0x80 | ((code >> 12) & 0x3F));
            out[at++] = char(0x80 | ((code >> 6) & 0x3F));
            out[at++] = char(0x80 | (code & 0x3F));
        } else {
            // A lone surrogate too: three bytes UTF-8 would refuse, read back as it was.
            out[at++] = char(0xE0 | (unit >> 12));
            out[at++] = char(0x80 | ((unit >> 6) & 0x3F));
            out[at++] = char(0x80 | (unit & 0x3F));
        }
    }
    if (at != end)
        to.resize(at);
}

void read_stored_text(const char* bytes, int size, QString& to) {
    to.resize(size); // never more units than bytes
    QChar* const out = to.data();
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes);
    const auto follow = [&](int at) { return at < size ? char32_t(in[at] & 0x3F) : 0; };
    int units = 0;
    for (int at = 0; at < size;) {
        quint64 word = 0;
        if (at + 8 <= size && (std::memcpy(&word, in + at, 8), (word & 0x8080808080808080u) == 0)) {
            for (int next = 0; next < 8; ++next)
                out[units++] = QChar(char16_t(in[at + next]));
            at += 8;
            continue;
        }
        const unsigned char lead = in[at];
        if (lead < 0x80) {
            out[units++] = QChar(lead);
            ++at;
        } else if (lead < 0xE0) {
            out[units++] = QChar(char16_t(((lead & 0x1F) << 6) | follow(at + 1)));
            at += 2;
        } else if (lead < 0xF0) {
            out[units++] =
                QChar(char16_t(((lead & 0x0F) << 12) | (follow(at + 1) << 6) | follow(at + 2)));
            at += 3;
        } else {
            const char32_t code = ((lead & 0x07) << 18) | (follow(at + 1) << 12) |
                                  (follow(at + 2) << 6) | follow(at + 3);
            out[units++] = QChar(QChar::highSurrogate(code));
            out[units++] = QChar(QChar::lowSurrogate(code));
            at += 4;
        }
    }
    if (units != size)
        to.resize(units);
}

QString stored_text(const char* bytes, int size) {
    QString text;
    read_stored_text(bytes, size, text);
    return text;
}

void table_rows::add_to_cell(QStringView piece) {
    Q_ASSERT(!place); // a decoded piece may be longer than the bytes it came from
    append_stored_text(text, piece);
}

void table_rows::write_over(QByteArray&& bytes) {
    text = std::move(bytes);
    place = text.data();
    placed = 0;
}

void table_rows::end_writing_over() {
    if (!place)
        return;
    place = nullptr;
    text.resize(placed);
    text.squeeze();
}

void table_rows::clear() {
    place = nullptr;
    placed = 0;
    text.clear();
    // Released, not kept: a refused or used-up table of half a million rows
    // would otherwise hold its index until it goes.
    std::vector<int>().swap(cell_ends);
    std::vector<int>{0}.swap(row_starts);
}

void table_rows::push_back(const QStringList& row) {
    for (const QString& cell : row) {
        add_to_cell(cell);
        end_cell();
    }
    end_row();
}

void table_rows::resize(std::size_t count) {
    while (size() < count)
        row_starts.push_back(row_starts.back());
}

void table_rows::pop_back() {
    row_starts.pop_back();
    cell_ends.resize(std::size_t(row_starts.back()));
    text.truncate(cell_ends.empty() ? 0 : cell_ends.back());
}

int table_rows::cell_bytes(std::size_t row, int column) const {
    const int index = row_starts[row] + column;
    return cell_ends[std::size_t(index)] - cell_start(index);
}

void table_rows::read_cell(std::size_t row, int column, QString& out) const {
    const int index = row_starts[row] + column;
    const int start = cell_start(index);
    read_stored_text(text.constData() + start, cell_ends[std::size_t(index)] - start, out);
}

QString table_rows::cell(std::size_t row, int column) const {
    QString text;
    read_cell(row, column, text);
    return text;
}

QStringList table_rows::operator[](std::size_t row) const {
    QStringList cells;
    const int count = cell_count(row);
    cells.reserve(count);
    for (int column = 0; column < count; ++column)
        cells.append(cell(row, column));
    return cells;
}

bool table_rows::operator==(const table_rows& other) const {
    return text == other.text && cell_ends == other.cell_ends && row_starts == other.row_starts;
}

int number_table::columns() const {
    int widest = 0;
    for (std::size_t row = 0; row < rows.size(); ++row)
        widest = std::max(widest, rows.cell_count(row));
    return widest;
}

QString number_table::cell(int row, int column) const {
    if (row < 0 || row >= int(rows.size()) || column < 0 ||
        column >= rows.cell_count(std::size_t(row)))
        return QString();
    return rows.cell(std::size_t(row), column);
}

table_format format_of(const QString& file_name, const QByteArray& bytes) {
    if (bytes.startsWith("PK\x03\x04"))
        return table_format::workbook;
    const QString suffix = QFileInfo(file_name).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return table_format::workbook;
    if (suffix == QLatin1String("txt"))
        return table_format::plain_text;
    return table_format::delimited;
}

std::optional<QChar> detect_delimiter(const QString& text) {
    const string_source source(text);
    return delimiter_of(source);
}

number_table read_delimited(const QString& text, std::optional<QChar> delimiter) {
    string_source source(text);
    return parse_delimited(source, delimiter);
}

number_table read_plain_text(const QString& text) {
    string_source source(text);
    return parse_plain(source);
}

number_table read_table(const QByteArray& bytes, table_format format) {
    if (format == table_format::workbook)
        return read_workbook(bytes);
    return read_text_table(bytes, format);
}

namespace {

const QString not_regular = QStringLiteral("не является обычным файлом");

QString too_large() {
    return QStringLiteral("больше %1 байт; список номеров не может быть так велик")
        .arg(list_file_bytes_max);
}

// The file's bytes, or why they were not read. Only a regular file is read: a
// FIFO would wait for a writer and a device might never end. It is judged by
// name before it is opened (opening some devices acts on them) and again by
// what was opened, without waiting, so that a FIFO swapped in cannot hang.
std::optional<QString> read_regular_file(const QString& path, QByteArray& bytes) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return QStringLiteral("не удалось открыть: %1").arg(system_error_text(errno));
    if (!S_ISREG(status.st_mode))
        return not_regular;
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return QStringLiteral("не удалось открыть: %1").arg(system_error_text(errno));
    const auto closed = [descriptor](std::optional<QString> result) {
        ::close(descriptor);
        return result;
    };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return closed(not_regular);
    if (status.st_size > list_file_bytes_max)
        return closed(too_large());
    // Up to one byte past the limit, so that a file that grows is caught too.
    bytes.resize(int(status.st_size) + 1);
    prefer_large_pages(bytes.constData(), std::size_t(bytes.size()));
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > list_file_bytes_max)
                return closed(too_large());
            bytes.resize(int(std::min<qint64>(filled * 2, list_file_bytes_max + 1)));
        }
        const ssize_t got =
            ::read(descriptor, bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return closed(QStringLiteral("не удалось прочитать: %1").arg(system_error_text(errno)));
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(int(filled));
    return closed(std::nullopt);
#else
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        return not_regular;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("не удалось открыть: %1").arg(system_error_text(file.errorString()));
    bytes = file.read(list_file_bytes_max + 1);
    if (bytes.size() > list_file_bytes_max)
        return too_large();
    return std::nullopt;
#endif
}

} // namespace

number_table read_table_file(const QString& path) {
    QByteArray bytes;
    if (const auto problem = read_regular_file(path, bytes))
        return refused(QStringLiteral("Файл %1: %2").arg(QFileInfo(path).fileName(), *problem));
    const table_format format = format_of(path, bytes);
    if (format == table_format::workbook)
        return read_workbook(bytes);
    return read_text_table(std::move(bytes), format);
}

number_table read_pasted(const QString& text) {
    string_source source(text);
    return parse_text(source, table_format::plain_text);
}

} // namespace veltora
