/*
 * Builds an xlsx workbook wholly in memory and hands it back as bytes. A call to workbook() wraps
 * each sheet's rows in XML, collects every part as a name and its bytes, and passes the list to
 * zip_archive(), which packs the parts in list order. Rows, shared strings and styles are XML
 * fragments pasted in unescaped, so the caller must escape the text in them. An empty result means
 * that the archive or one of its parts could not be opened.
 */
#pragma once

// Small Excel workbooks made in the test, so that each shows one thing the
// reader must get right: a zip archive written through QuaZip, with the parts
// Excel itself writes (workbook, its relations, shared strings, styles, sheets).

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <utility>
#include <vector>

namespace fixture {

using archive_parts = std::vector<std::pair<QString, QByteArray>>;

inline QByteArray zip_archive(const archive_parts& parts) {
    // The buffer writes into these bytes and the zip into the buffer, so this order of declaration
    // lets each outlive its user.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return QByteArray();
    for (const auto& [name, contents] : parts) {
        QuaZipFile part(&zip);
        if (!part.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return QByteArray();
        part.write(contents);
        // QuaZip writes one part at a time, so this one must be closed before the next opens.
        part.close();
    }
    // Closing writes the zip's central directory; bytes returned before it would not be a readable
    // archive.
    zip.close();
    return bytes;
}

inline QByteArray sheet_xml(const QByteArray& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

// Cells refer to these items by position, counted from 0, so their order matters.
inline QByteArray shared_strings_xml(const QByteArray& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           items + "</sst>";
}

// A workbook whose sheets are listed in `sheet_order` (part names under
// xl/worksheets/), each part with its rows; the first listed is the first sheet.
inline QByteArray workbook(const std::vector<std::pair<QString, QByteArray>>& sheets,
                           const QByteArray& shared_strings = QByteArray(),
                           const QByteArray& styles = QByteArray()) {
    QByteArray listed;
    QByteArray relations;
    archive_parts parts;
    int id = 1;
    for (const auto& [part, rows] : sheets) {
        // This id ties the sheet's entry to its part. With sheet2.xml listed before sheet1.xml,
        // rId1 is "Лист1" and leads to worksheets/sheet2.xml.
        const QByteArray relation = "rId" + QByteArray::number(id);
        listed += "<sheet name=\"Лист" + QByteArray::number(id) + "\" sheetId=\"" +
                  QByteArray::number(id) + "\" r:id=\"" + relation + "\"/>";
        relations += "<Relationship Id=\"" + relation +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/worksheet\" Target=\"worksheets/" +
                     part.toUtf8() + "\"/>";
        parts.emplace_back(QStringLiteral("xl/worksheets/") + part, sheet_xml(rows));
        ++id;
    }
    parts.emplace_back(
        QStringLiteral("xl/workbook.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets>" +
            listed + "</sheets></workbook>");
    parts.emplace_back(
        QStringLiteral("xl/_rels/workbook.xml.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
            relations + "</Relationships>");
    // Null, the default, leaves the part out; an empty but non-null array still writes the part,
    // with no items in it.
    if (!shared_strings.isNull())
        parts.emplace_back(QStringLiteral("xl/sharedStrings.xml"),
                           shared_strings_xml(shared_strings));
    if (!styles.isNull())
        parts.emplace_back(
            QStringLiteral("xl/styles.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                styles + "</styleSheet>");
    return zip_archive(parts);
}

} // namespace fixture
