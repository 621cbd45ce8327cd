// The Excel reader of number_table.h: the archive through QuaZip, each part
// through Qt's XML stream reader, the sheet streamed rather than held whole.

#include "number_table.h"

#include <QBuffer>
#include <QHash>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace veltora {

namespace {

const QString relationships_namespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// A part as QXmlStreamReader reads it, cut off past workbook_part_bytes_max
// bytes or past workbook_text_run_max bytes without markup, so that a part
// that unpacks to gigabytes, or one cell of a gigabyte, is refused before it is
// held: the stream reader keeps a whole text or tag in memory.
class bounded_part final : public QIODevice {
public:
    explicit bounded_part(QIODevice& part)
        : part(part) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // What cut the part off, if anything.
    std::optional<QString> exceeded;

protected:
    qint64 readData(char* data, qint64 size) override {
        if (exceeded)
            return -1;
        const qint64 got = part.read(data, std::min<qint64>(size, 64 * 1024));
        if (got <= 0)
            return got;
        total += got;
        for (qint64 index = 0; index < got; ++index) {
            const char byte = data[index];
            run = byte == '<' || byte == '>' ? 0 : run + 1;
            if (run > workbook_text_run_max) {
                exceeded = QStringLiteral("в ней текст длиннее %1 байт, а в ячейке Excel не "
                                          "больше 32767 знаков")
                               .arg(workbook_text_run_max);
                return -1;
            }
        }
        if (total > workbook_part_bytes_max) {
            exceeded = QStringLiteral("она распаковывается больше чем в %1 байт — столько не "
                                      "займёт ни один список номеров")
                           .arg(workbook_part_bytes_max);
            return -1;
        }
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& part;
    qint64 total = 0;
    qint64 run = 0;
};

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
        if (table.failure) {
            table.rows.clear();
            table.numeric_cells.clear();
            table.error_cells.clear();
            table.first_cut_row = -1;
        }
        // Handed over, not copied: the table of a full list is megabytes.
        return std::move(table);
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
        bounded_part bounded(part);
        QXmlStreamReader reader(&bounded);
        read(reader);
        const bool unpacked = part.getZipError() == 0;
        part.close();
        if (bounded.exceeded) {
            table.failure = QStringLiteral("Книга Excel не прочитана: часть %1 — %2")
                                .arg(name, *bounded.exceeded);
            return;
        }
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
            if (!reader.isStartElement() || reader.name() != QLatin1String("si"))
                continue;
            if (int(shared_string_ends.size()) >= shared_strings_max) {
                table.failure = QStringLiteral("В книге Excel больше %1 строк текста — больше, "
                                               "чем нужно любому списку номеров")
                                    .arg(shared_strings_max);
                reader.raiseError(*table.failure);
                return;
            }
            append_stored_text(shared_strings, rich_text(reader));
            shared_string_ends.push_back(shared_strings.size());
        }
    }

    // What each cell style does to a number: fill it with zeros (a custom format
    // made only of zeros, "000000") or show it as a date or a time.
    void read_styles(QXmlStreamReader& reader) {
        QHash<int, QString> codes; // custom number formats by id
        bool in_cell_formats = false;
        while (!reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            if (reader.isStartElement()) {
                if (reader.name() == QLatin1String("numFmt")) {
                    codes.insert(reader.attributes().value(QLatin1String("numFmtId")).toInt(),
                                 reader.attributes().value(QLatin1String("formatCode")).toString());
                } else if (reader.name() == QLatin1String("cellXfs")) {
                    in_cell_formats = true;
                } else if (in_cell_formats && reader.name() == QLatin1String("xf")) {
                    const int id = reader.attributes().value(QLatin1String("numFmtId")).toInt();
                    const auto custom = codes.constFind(id);
                    style_info style;
                    if (custom != codes.constEnd()) {
                        const QString& code = custom.value();
                        if (code.size() > 1 && code.count(u'0') == code.size())
                            style.zero_width = int(code.size());
                        style.date = is_date_code(code);
                    } else {
                        style.date = is_builtin_date(id);
                    }
                    styles.push_back(style);
                }
            } else if (reader.isEndElement() && reader.name() == QLatin1String("cellXfs")) {
                in_cell_formats = false;
            }
        }
    }

    // Excel's built-in formats of dates and times.
    static bool is_builtin_date(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

    // A format code shows a date or a time when it has a day, month, year, hour or
    // second outside quoted text, escapes and brackets ([Red], [$-419]); an
    // elapsed time in brackets ([h], [mm]) counts too.
    static bool is_date_code(const QString& code) {
        bool quoted = false;
        for (int index = 0; index < code.size(); ++index) {
            const QChar character = code.at(index).toLower();
            if (character == u'"') {
                quoted = !quoted;
            } else if (quoted) {
                continue;
            } else if (character == u'\\' || character == u'_' || character == u'*') {
                ++index; // the next character is shown, padded or repeated as it is
            } else if (character == u'[') {
                const int end = code.indexOf(u']', index);
                if (end < 0)
                    return false;
                const QString inside = code.mid(index + 1, end - index - 1).toLower();
                if (!inside.isEmpty() && std::all_of(inside.begin(), inside.end(), [](QChar c) {
                        return c == u'h' || c == u'm' || c == u's';
                    }))
                    return true;
                index = end;
            } else if (character == u'd' || character == u'm' || character == u'y' ||
                       character == u'h' || character == u's') {
                return true;
            }
        }
        return false;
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

    enum class cell_kind { number, shared, error, other }; // by the cell's t attribute

    void read_sheet(QXmlStreamReader& reader) {
        int row = -1;    // index into table.rows
        int column = -1; // of the last cell read
        while (!reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            if (!reader.isStartElement())
                continue;
            if (reader.name() == QLatin1String("row")) {
                bool numbered = false;
                const int number = reader.attributes().value(QLatin1String("r")).toInt(&numbered);
                row = numbered && number >= 1 ? number - 1 : row + 1;
                column = -1;
                if (row >= workbook_rows_max) {
                    // Excel writes no such row: the sheet was made or damaged elsewhere,
                    // and the rows after it would be lost without a word.
                    table.failure = QStringLiteral("Книга Excel повреждена: строка %1 за "
                                                   "последней строкой листа Excel (%2)")
                                        .arg(numbered ? number : row + 1)
                                        .arg(workbook_rows_max);
                    reader.raiseError(*table.failure);
                    return;
                }
                if (row < current_row) {
                    // Excel writes rows in ascending order; one that comes back to an
                    // earlier row was put together elsewhere and is not guessed at.
                    table.failure = QStringLiteral("Книга Excel повреждена: строка %1 записана "
                                                   "после строки %2")
                                        .arg(row + 1)
                                        .arg(current_row + 1);
                    reader.raiseError(*table.failure);
                    return;
                }
                if (row > current_row) {
                    keep_current_row();
                    current_row = row;
                }
            } else if (reader.name() == QLatin1String("c") && row >= 0) {
                // What the cell's attributes say, taken before the reader moves on: a
                // copy of them held across readNext() would be copied again by it.
                cell_kind kind = cell_kind::other;
                int style = 0;
                {
                    const QXmlStreamAttributes attributes = reader.attributes();
                    const int referenced = column_of(attributes.value(QLatin1String("r")));
                    column = referenced >= 0 ? referenced : column + 1;
                    const QStringView type = attributes.value(QLatin1String("t"));
                    kind = type == QLatin1String("s")                     ? cell_kind::shared
                           : type.isEmpty() || type == QLatin1String("n") ? cell_kind::number
                           : type == QLatin1String("e")                   ? cell_kind::error
                                                                          : cell_kind::other;
                    style = attributes.value(QLatin1String("s")).toInt();
                }
                read_cell(reader, kind, style, row, column);
            }
        }
        if (!reader.hasError())
            keep_current_row();
    }

    // Puts the row being read into the table, after empty rows for any the
    // sheet skipped.
    void keep_current_row() {
        if (current_row < 0)
            return;
        table.rows.resize(std::size_t(current_row));
        for (const current_cell& cell : current) {
            table.rows.add_to_cell(current_text.constData() + cell.offset, cell.size);
            table.rows.end_cell();
        }
        table.rows.end_row();
        current.clear();
        current_text.clear();
    }

    // The cell's stored text becomes the row's cell `column`; a column written
    // twice keeps its last text, as Excel's reader would.
    void set_cell(int column, const char* bytes, int size) {
        while (int(current.size()) <= column)
            current.push_back({0, 0});
        current[std::size_t(column)] = {int(current_text.size()), size};
        current_text.append(bytes, size);
    }
    void set_cell(int column, const QString& text) {
        const int offset = int(current_text.size());
        append_stored_text(current_text, text);
        while (int(current.size()) <= column)
            current.push_back({0, 0});
        current[std::size_t(column)] = {offset, int(current_text.size()) - offset};
    }

    void read_cell(QXmlStreamReader& reader, cell_kind kind, int style_index, int row, int column) {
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
        if (!has_value && !inline_text)
            return;
        if (column >= table_columns_max) {
            if (table.first_cut_row < 0)
                table.first_cut_row = row;
            return;
        }

        if (inline_text) {
            set_cell(column, value);
        } else if (kind == cell_kind::shared) {
            bool whole = false;
            const int index = value.trimmed().toInt(&whole);
            if (!whole || index < 0 || index >= int(shared_string_ends.size())) {
                table.failure =
                    QStringLiteral("Книга Excel повреждена: ячейка строки %1 ссылается на "
                                   "несуществующую строку текста")
                        .arg(row + 1);
                reader.raiseError(*table.failure);
                return;
            }
            const int start = index == 0 ? 0 : shared_string_ends[std::size_t(index) - 1];
            set_cell(column, shared_strings.constData() + start,
                     shared_string_ends[std::size_t(index)] - start);
        } else if (kind == cell_kind::number) {
            const style_info style = style_index >= 0 && style_index < int(styles.size())
                                         ? styles[std::size_t(style_index)]
                                         : style_info{};
            bool lost = false;
            if (const auto digits = short_whole_number(value)) {
                set_cell(column, *digits);
            } else {
                set_cell(column, number_text(value));
                lost = lost_digits(value);
            }
            table.numeric_cells.push_back(
                numeric_cell{row, column, style.zero_width, style.date, lost});
        } else {
            set_cell(column, value); // a formula's text, a truth value, an error or an ISO date
            if (kind == cell_kind::error)
                table.error_cells.push_back({row, column});
        }
    }

    // Most numbers of a list are whole and of at most 15 digits, which a double
    // holds exactly: written without their leading zeros, they lose nothing.
    static std::optional<QString> short_whole_number(const QString& stored) {
        constexpr int exact_digits = 15;
        if (stored.isEmpty() || stored.size() > exact_digits)
            return std::nullopt;
        for (const QChar character : stored) {
            if (character < u'0' || character > u'9')
                return std::nullopt;
        }
        int first = 0;
        while (first + 1 < stored.size() && stored.at(first) == u'0')
            ++first;
        return stored.mid(first);
    }

    // Whether Excel's stored number has more significant digits than the 15 it
    // keeps, or is a whole number too large to be written out as digits.
    static bool lost_digits(const QString& stored) {
        bool parsed = false;
        const double value = stored.toDouble(&parsed);
        if (!parsed || !std::isfinite(value))
            return false;
        if (std::fabs(value) >= exact_whole_limit && value == std::trunc(value))
            return true;
        const QString trimmed = stored.trimmed();
        const int exponent = int(trimmed.indexOf(u'e', 0, Qt::CaseInsensitive));
        const QString mantissa = exponent < 0 ? trimmed : trimmed.left(exponent);
        const bool fraction = mantissa.contains(u'.');
        QString digits;
        for (const QChar character : mantissa) {
            if (character.isDigit())
                digits += character;
        }
        int first = 0;
        while (first < digits.size() && digits.at(first) == u'0')
            ++first;
        int last = int(digits.size());
        while (fraction && last > first && digits.at(last - 1) == u'0')
            --last;
        return last - first > 15;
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
    // Held as a table's cells are, in one block: a list's half a million shared
    // strings would otherwise cost a string each, several times their text.
    QByteArray shared_strings;
    std::vector<int> shared_string_ends;
    // The row being read and its index: a row is kept whole once the next begins.
    // Its cells' stored text is held in one block, reused from row to row.
    struct current_cell {
        int offset = 0; // in current_text
        int size = 0;
    };
    std::vector<current_cell> current;
    QByteArray current_text;
    int current_row = -1;
    struct style_info {
        int zero_width = 0; // the zero-filled width, or 0
        bool date = false;
    };
    std::vector<style_info> styles; // per cell style
};

} // namespace

number_table read_workbook(const QByteArray& bytes) {
    workbook_reader reader(bytes);
    return reader.read();
}

} // namespace veltora
