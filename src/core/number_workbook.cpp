// The Excel reader of number_table.h: the archive through QuaZip, each part
// through Qt's XML stream reader, the sheet streamed rather than held whole.

#include "number_table.h"

#include <QBuffer>
#include <QHash>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <cmath>
#include <functional>
#include <memory>

namespace veltora {

namespace {

const QString relationships_namespace = QStringLiteral(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Excel writes whole numbers below 2^53 exactly; past 10^15 a double no longer
// holds every digit a serial number might have, so such a value stays as written.
constexpr double exact_whole_limit = 1e15;

class workbook_reader final {
public:
    explicit workbook_reader(const QByteArray& bytes)
        : data(bytes)
        , buffer(&data)
        , zip(&buffer) {}

    number_table read() {
        if (!zip.open(QuaZip::mdUnzip))
            return failed(QStringLiteral("Файл не является книгой Excel (.xlsx)"));
        const QString sheet = first_sheet();
        if (sheet.isEmpty())
            return table;
        read_part(QStringLiteral("xl/sharedStrings.xml"), false,
                  [this](QXmlStreamReader& reader) { read_shared_strings(reader); });
        read_part(QStringLiteral("xl/styles.xml"), false,
                  [this](QXmlStreamReader& reader) { read_styles(reader); });
        if (!table.failure)
            read_part(sheet, true, [this](QXmlStreamReader& reader) { read_sheet(reader); });
        if (table.failure)
            table.rows.clear(), table.numeric_cells.clear();
        return table;
    }

private:
    number_table failed(const QString& reason) {
        table.failure = reason;
        return table;
    }

    // Streams one part of the archive through `read`; a part that is missing is
    // a failure only when `required`, a part that does not parse always is.
    void read_part(const QString& name, bool required,
                   const std::function<void(QXmlStreamReader&)>& read) {
        if (table.failure)
            return;
        if (!zip.setCurrentFile(name)) {
            if (required)
                table.failure = QStringLiteral("В книге Excel нет листа %1").arg(name);
            return;
        }
        QuaZipFile part(&zip);
        if (!part.open(QIODevice::ReadOnly)) {
            table.failure = QStringLiteral("Книгу Excel не удалось распаковать (%1)").arg(name);
            return;
        }
        // Streamed, so that a large sheet is never held whole. A stream that breaks
        // off ends the reading as an error: the loops stop on any error.
        QXmlStreamReader reader(&part);
        read(reader);
        const bool unpacked = part.getZipError() == 0;
        part.close();
        if (table.failure)
            return;
        if (!unpacked || part.getZipError() != 0)
            table.failure = QStringLiteral("Книгу Excel не удалось распаковать (%1)").arg(name);
        else if (reader.hasError())
            table.failure = QStringLiteral("Книга Excel повреждена: %1, строка %2: %3")
                                .arg(name)
                                .arg(reader.lineNumber())
                                .arg(reader.errorString());
    }

    // The part of the first sheet in the workbook's order, which is the first tab
    // the operator sees, whatever the parts are called.
    QString first_sheet() {
        QString relation;
        read_part(QStringLiteral("xl/workbook.xml"), true, [&](QXmlStreamReader& reader) {
            while (!reader.atEnd() && !reader.hasError()) {
                reader.readNext();
                if (reader.isStartElement() && reader.name() == QLatin1String("sheet")) {
                    relation = reader.attributes().value(relationships_namespace, "id").toString();
                    return;
                }
            }
        });
        if (table.failure)
            return QString();
        QString target;
        if (!relation.isEmpty()) {
            read_part(QStringLiteral("xl/_rels/workbook.xml.rels"), false,
                      [&](QXmlStreamReader& reader) {
                          while (!reader.atEnd() && !reader.hasError()) {
                              reader.readNext();
                              if (reader.isStartElement() &&
                                  reader.name() == QLatin1String("Relationship") &&
                                  reader.attributes().value("Id") == relation) {
                                  target = reader.attributes().value("Target").toString();
                                  return;
                              }
                          }
                      });
        }
        if (table.failure)
            return QString();
        if (target.isEmpty())
            return QStringLiteral("xl/worksheets/sheet1.xml");
        // Targets are relative to xl/, or absolute within the archive.
        if (target.startsWith(u'/'))
            return target.mid(1);
        return QStringLiteral("xl/") + target;
    }

    // The text of an <si> or <is>: its <t> pieces, without the phonetic runs.
    static QString rich_text(QXmlStreamReader& reader) {
        QString text;
        int depth = 1;
        int phonetic_depth = 0;
        while (depth > 0 && !reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("t") &&
                phonetic_depth == 0) {
                // Read through its end tag, so the depth stays as it was.
                text += reader.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (reader.isStartElement()) {
                ++depth;
                if (reader.name() == QLatin1String("rPh"))
                    ++phonetic_depth;
            } else if (reader.isEndElement()) {
                --depth;
                if (reader.name() == QLatin1String("rPh"))
                    --phonetic_depth;
            }
        }
        return text;
    }

    void read_shared_strings(QXmlStreamReader& reader) {
        while (!reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("si"))
                shared_strings.append(rich_text(reader));
        }
    }

    // Which cell styles fill numbers with zeros, and to how many digits: a custom
    // number format made only of zeros ("000000").
    void read_styles(QXmlStreamReader& reader) {
        QHash<int, int> zero_formats;
        bool in_cell_formats = false;
        while (!reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            if (reader.isStartElement()) {
                if (reader.name() == QLatin1String("numFmt")) {
                    const QString code = reader.attributes().value("formatCode").toString();
                    if (code.size() > 1 && code.count(u'0') == code.size())
                        zero_formats.insert(reader.attributes().value("numFmtId").toInt(),
                                            int(code.size()));
                } else if (reader.name() == QLatin1String("cellXfs")) {
                    in_cell_formats = true;
                } else if (in_cell_formats && reader.name() == QLatin1String("xf")) {
                    style_widths.push_back(
                        zero_formats.value(reader.attributes().value("numFmtId").toInt(), 0));
                }
            } else if (reader.isEndElement() && reader.name() == QLatin1String("cellXfs")) {
                in_cell_formats = false;
            }
        }
    }

    // "B12" gives column 1; nothing without letters.
    static int column_of(QStringView reference) {
        long column = 0;
        int letters = 0;
        for (const QChar character : reference) {
            const char16_t unit = character.unicode();
            if (unit < u'A' || unit > u'Z')
                break;
            column = column * 26 + (unit - u'A' + 1);
            if (++letters > 3)
                return -1;
        }
        return letters == 0 ? -1 : int(column - 1);
    }

    void read_sheet(QXmlStreamReader& reader) {
        int row = -1;    // index into table.rows
        int column = -1; // of the last cell read
        while (!reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            if (!reader.isStartElement())
                continue;
            if (reader.name() == QLatin1String("row")) {
                bool numbered = false;
                const int number = reader.attributes().value("r").toInt(&numbered);
                row = numbered && number >= 1 ? number - 1 : row + 1;
                column = -1;
                if (row >= workbook_rows_max)
                    return; // past Excel's last row: nothing a sheet can hold
                if (row >= int(table.rows.size()))
                    table.rows.resize(std::size_t(row) + 1);
            } else if (reader.name() == QLatin1String("c") && row >= 0) {
                const QXmlStreamAttributes attributes = reader.attributes();
                const int referenced = column_of(attributes.value("r"));
                column = referenced >= 0 ? referenced : column + 1;
                read_cell(reader, attributes, row, column);
            }
        }
    }

    void read_cell(QXmlStreamReader& reader, const QXmlStreamAttributes& attributes, int row,
                   int column) {
        const QStringView type = attributes.value("t");
        QString value;
        bool has_value = false;
        bool inline_text = false;
        while (!reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            if (reader.isEndElement() && reader.name() == QLatin1String("c"))
                break;
            if (!reader.isStartElement())
                continue;
            if (reader.name() == QLatin1String("v")) {
                value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                has_value = true;
            } else if (reader.name() == QLatin1String("is")) {
                value = rich_text(reader);
                inline_text = true;
            }
        }
        if (column >= workbook_columns_max || (!has_value && !inline_text))
            return;

        QString text;
        int shown_width = -1; // set for a number
        if (inline_text) {
            text = value;
        } else if (type == QLatin1String("s")) {
            bool whole = false;
            const int index = value.trimmed().toInt(&whole);
            if (!whole || index < 0 || index >= shared_strings.size()) {
                table.failure =
                    QStringLiteral("Книга Excel повреждена: ячейка строки %1 ссылается на "
                                   "несуществующую строку текста")
                        .arg(row + 1);
                reader.raiseError(*table.failure);
                return;
            }
            text = shared_strings.at(index);
        } else if (type.isEmpty() || type == QLatin1String("n")) {
            text = number_text(value);
            const int style = attributes.value("s").toInt();
            shown_width =
                style >= 0 && style < int(style_widths.size()) ? style_widths[std::size_t(style)] : 0;
        } else {
            text = value; // a formula's text, a truth value, an error or an ISO date
        }

        QStringList& cells = table.rows[std::size_t(row)];
        while (cells.size() <= column)
            cells.append(QString());
        cells[column] = text;
        if (shown_width >= 0)
            table.numeric_cells.push_back({row, column, shown_width});
    }

    // A whole number as an integer ("12345", never "12345.0" or "1.2345E4");
    // anything else as Excel stored it.
    static QString number_text(const QString& stored) {
        bool parsed = false;
        const double value = stored.toDouble(&parsed);
        if (parsed && std::isfinite(value) && std::fabs(value) < exact_whole_limit &&
            value == std::trunc(value))
            return QString::number(qint64(value));
        return stored.trimmed();
    }

    QByteArray data;
    QBuffer buffer;
    QuaZip zip;
    number_table table;
    QStringList shared_strings;
    std::vector<int> style_widths; // per cell style: the zero-filled width, or 0
};

} // namespace

number_table read_workbook(const QByteArray& bytes) {
    workbook_reader reader(bytes);
    return reader.read();
}

} // namespace veltora
