// The CSV/TSV and plain-text readers of number lists.
// Properties: any bytes read as CSV give either a failure and no rows, or rows
// that, written back as RFC 4180 with every field quoted and read again with
// the same delimiter, are the same rows; plain text gives one cell per line;
// and the number list of either table accounts for every row
// (number_list_checks.h).

#include "fuzz_support.h"
#include "number_list_checks.h"

#include "number_table.h"

using namespace veltora;

namespace {

QString rows_text(const number_table& table) {
    QString text;
    for (const QStringList& row : table.rows)
        text += row.join(u'|') + u'\n';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const bool header = size > 0 && (data[0] & 1u) != 0;

    const QString text = decoded_text(bytes);
    const std::optional<QChar> delimiter = detect_delimiter(text);
    const number_table table = read_delimited(text, delimiter);
    if (table.failure) {
        FUZZ_CHECK(table.rows.empty(), *table.failure);
    } else {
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

    const number_table plain = read_plain_text(text);
    for (const QStringList& row : plain.rows)
        FUZZ_CHECK(row.size() == 1 && !row.first().contains(u'\n') && !row.first().contains(u'\r'),
                   row.join(u'|'));
    fuzz::check_number_list(plain, header);
    return 0;
}
