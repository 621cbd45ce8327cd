// The Excel reader of number lists.
// Properties: whatever the archive holds, reading it ends with either a failure
// and no rows, or at most Excel's rows of at most workbook_columns_max cells;
// every numeric or error cell names a cell that exists, and a whole number below
// 10^15 stands there as an integer (no ".0", no exponent); a sheet that a strict
// reader sees reach a row past Excel's last is refused, never cut short; an error
// cell in a chosen column keeps the list from being used; and the number list of
// the table accounts for every row and writes every accepted number as read
// (number_list_checks.h).
// The input is either an archive as it is (first byte odd) or, to reach the XML
// readers more often, the parts of one cut at 0xFF bytes: workbook, its
// relations, shared strings, styles and the first sheet, zipped here.

#include "fuzz_support.h"
#include "number_list_checks.h"

#include "number_table.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>
#include <cmath>

using namespace veltora;

namespace {

QByteArray zipped(fuzz::pieces& input) {
    const char* const names[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                 "xl/sharedStrings.xml", "xl/styles.xml",
                                 "xl/worksheets/sheet1.xml"};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return QByteArray();
    for (const char* name : names) {
        QuaZipFile part(&zip);
        if (!part.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name))))
            return QByteArray();
        part.write(input.next_bytes());
        part.close();
    }
    zip.close();
    return bytes;
}

// Whether the sheet, read strictly up to its first error, has a row past Excel's last.
bool row_past_the_last(const QByteArray& sheet) {
    QXmlStreamReader reader(sheet);
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("row") &&
            reader.attributes().value("r").toLongLong() > workbook_rows_max)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool raw = (data[0] & 1u) != 0;
    const bool header = (data[0] & 2u) != 0;
    fuzz::pieces input(data + 1, size - 1);
    const QByteArray archive =
        raw ? QByteArray(reinterpret_cast<const char*>(data + 1), int(size - 1)) : zipped(input);
    QByteArray sheet;
    if (!raw) {
        fuzz::pieces again(data + 1, size - 1);
        for (int part = 0; part < 5; ++part)
            sheet = again.next_bytes();
    }

    const number_table table = read_workbook(archive);
    if (table.failure) {
        FUZZ_CHECK(table.rows.empty() && table.numeric_cells.empty() && table.error_cells.empty(),
                   *table.failure);
        return 0;
    }
    FUZZ_CHECK(raw || !row_past_the_last(sheet), QStringLiteral("a row past the last, accepted"));
    FUZZ_CHECK(int(table.rows.size()) <= workbook_rows_max, QString::number(table.rows.size()));
    for (const QStringList& row : table.rows)
        FUZZ_CHECK(row.size() <= workbook_columns_max, QString::number(row.size()));
    for (const numeric_cell& cell : table.numeric_cells) {
        FUZZ_CHECK(cell.row >= 0 && cell.row < int(table.rows.size()) && cell.column >= 0 &&
                       cell.column < table.rows[std::size_t(cell.row)].size(),
                   QStringLiteral("numeric cell %1,%2").arg(cell.row).arg(cell.column));
        const QString text = table.cell(cell.row, cell.column);
        bool parsed = false;
        const double value = text.toDouble(&parsed);
        if (parsed && std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value))
            FUZZ_CHECK(text == QString::number(qint64(value)), text);
    }
    const number_list list = make_number_list(table, list_columns{0, 1, header});
    for (const cell_place& cell : table.error_cells) {
        FUZZ_CHECK(cell.row >= 0 && cell.row < int(table.rows.size()) && cell.column >= 0 &&
                       cell.column < table.rows[std::size_t(cell.row)].size(),
                   QStringLiteral("error cell %1,%2").arg(cell.row).arg(cell.column));
        const bool listed =
            std::find(list.rows.begin(), list.rows.end(), cell.row + 1) != list.rows.end();
        FUZZ_CHECK(
            !(listed && cell.column <= 1 && list.usable()),
            QStringLiteral("error cell %1,%2 in a usable list").arg(cell.row).arg(cell.column));
    }
    fuzz::check_number_list(table, header);
    return 0;
}
