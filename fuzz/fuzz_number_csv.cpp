// The CSV/TSV and plain-text readers of number lists.
// Properties: any bytes read as CSV give either a failure and no rows, or rows
// that, written back as RFC 4180 with every field quoted and read again with
// the same delimiter, are the same rows; no accepted table differs from what a
// strict reader of the same bytes gives (decoded whole by Qt's codecs: UTF-16
// after its mark, else UTF-8 only when every byte is, else Windows-1251 only
// when no UTF-8 sequence is there at all), as CSV and as plain text, where each
// line is one cell; and the number list of either table accounts for every row
// and writes every accepted number as read (number_list_checks.h).

#include "fuzz_support.h"
#include "number_list_checks.h"

#include "number_table.h"

#include <QTextCodec>

#include <optional>

using namespace veltora;

namespace {

QString rows_text(const number_table& table) {
    QString text;
    for (const QStringList& row : table.rows)
        text += shown_value(row.join(u'|')) + u'\n';
    return text;
}

// Whether a UTF-8 sequence of two or more bytes starts anywhere, as Qt's own
// decoder judges a sequence on its own.
bool holds_utf8_sequence(const QByteArray& bytes) {
    QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    for (int at = 0; at < bytes.size(); ++at) {
        if (static_cast<unsigned char>(bytes.at(at)) < 0xC2)
            continue;
        for (int length = 2; length <= 4 && at + length <= bytes.size(); ++length) {
            QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
            const QString one = utf8->toUnicode(bytes.constData() + at, length, &state);
            if (state.invalidChars == 0 && state.remainingChars == 0 && one.size() >= 1 &&
                one.at(0).unicode() >= 0x80)
                return true;
        }
    }
    return false;
}

// The text a strict reader sees in the bytes, or nothing when it refuses them.
std::optional<QString> strictly_decoded(const QByteArray& bytes) {
    if (bytes.startsWith(QByteArray("\xFF\xFE\0\0", 4)) ||
        bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4)))
        return std::nullopt;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QTextCodec::codecForName("UTF-16")->toUnicode(bytes);
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString utf8 =
        QTextCodec::codecForName("UTF-8")->toUnicode(body.constData(), body.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return utf8;
    if (holds_utf8_sequence(body))
        return std::nullopt;
    return QTextCodec::codecForName("Windows-1251")->toUnicode(body);
}

void check_agrees(const number_table& read, const number_table& strict, const char* what) {
    FUZZ_CHECK(!strict.failure && read.rows == strict.rows,
               QString::fromLatin1(what) + QStringLiteral("\nread:\n") + rows_text(read) +
                   QStringLiteral("strict:\n") + rows_text(strict));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const bool header = size > 0 && (data[0] & 1u) != 0;
    const std::optional<QString> strict = strictly_decoded(bytes);

    const number_table table = read_table(bytes, table_format::delimited);
    if (table.failure) {
        FUZZ_CHECK(table.rows.empty(), *table.failure);
    } else {
        FUZZ_CHECK(strict.has_value(), QStringLiteral("accepted bytes a strict reader refuses"));
        const std::optional<QChar> delimiter = detect_delimiter(*strict);
        check_agrees(table, read_delimited(*strict, delimiter), "CSV");

        QString written;
        for (const QStringList& row : table.rows) {
            QStringList quoted;
            for (const QString& field : row)
                quoted.append(u'"' + QString(field).replace(u'"', QLatin1String("\"\"")) + u'"');
            written += quoted.join(delimiter.value_or(u',')) + QLatin1String("\r\n");
        }
        const number_table again = read_delimited(written, delimiter);
        FUZZ_CHECK(!again.failure && again.rows == table.rows,
                   QStringLiteral("first:\n") + rows_text(table) + QStringLiteral("again:\n") +
                       rows_text(again));
        fuzz::check_number_list(table, header);
    }

    const number_table plain = read_table(bytes, table_format::plain_text);
    if (plain.failure) {
        FUZZ_CHECK(plain.rows.empty(), *plain.failure);
        return 0;
    }
    FUZZ_CHECK(strict.has_value(), QStringLiteral("accepted text a strict reader refuses"));
    check_agrees(plain, read_pasted(*strict), "plain text");
    if (!strict->contains(u'\t')) {
        for (const QStringList& row : plain.rows)
            FUZZ_CHECK(row.size() == 1 && !row.first().contains(u'\n') &&
                           !row.first().contains(u'\r'),
                       shown_value(row.join(u'|')));
    }
    fuzz::check_number_list(plain, header);
    return 0;
}
