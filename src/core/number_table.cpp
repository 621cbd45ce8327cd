/*
 * Turns the bytes of a number list into rows of cells. Bytes flow from read_table_file through
 * format_of, which picks the kind, into read_table. Workbook bytes go on undecoded, while text
 * first passes decoded_text and is then split by read_delimited or read_plain_text. Pasted text
 * joins at read_pasted, which .txt files share. Nothing is kept between calls, and failures travel
 * inside the returned table.
 */
#include "number_table.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <algorithm>
#include <array>

namespace veltora {

namespace {

// Enough lines to tell the delimiter, few enough to cost nothing on a long file.
constexpr int lines_for_delimiter = 100;

bool is_line_break(QChar character) {
    return character == u'\n' || character == u'\r';
}

// Moves past a line break (CR LF counts as one) at `index`.
int after_line_break(const QString& text, int index) {
    // The bound is tested before looking ahead, so a CR that ends the text counts alone. The
    // character at `index` must already be a line break, as it is skipped unchecked.
    if (text.at(index) == u'\r' && index + 1 < text.size() && text.at(index + 1) == u'\n')
        return index + 2;
    return index + 1;
}

} // namespace

int number_table::columns() const {
    int widest = 0;
    for (const QStringList& row : rows)
        widest = std::max(widest, int(row.size()));
    return widest;
}

// Rows may differ in length, so the column is checked against its own row, after the row index is
// known to be valid. An empty result does not tell a missing cell from an empty one.
QString number_table::cell(int row, int column) const {
    if (row < 0 || row >= int(rows.size()) || column < 0 || column >= rows[std::size_t(row)].size())
        return QString();
    return rows[std::size_t(row)].at(column);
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

QString decoded_text(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QTextCodec::codecForName("UTF-16")->toUnicode(bytes);
    // The state also counts bytes left over from a sequence cut off at the end. A lone 0xCF, "П"
    // in Windows-1251, starts a two-byte UTF-8 character, so it leaves a remainder and falls
    // through to the last line.
    QTextCodec::ConverterState state;
    const QString utf8 =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return utf8;
    // Not UTF-8: a file saved by an older program on a Russian Windows.
    return QTextCodec::codecForName("Windows-1251")->toUnicode(bytes);
}

std::optional<QChar> detect_delimiter(const QString& text) {
    const std::array<QChar, 3> candidates{u'\t', u';', u','};
    std::array<int, 3> lines_with{};
    std::array<bool, 3> on_this_line{};
    bool quoted = false;
    int lines = 0;
    for (int index = 0; index < text.size() && lines < lines_for_delimiter; ++index) {
        const QChar character = text.at(index);
        if (character == u'"') {
            // A doubled quote flips this twice and so leaves it unchanged.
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
    // The last line may have no break to count it. If the loop stopped at its limit instead, the
    // flags were just cleared and this adds nothing.
    for (std::size_t which = 0; which < candidates.size(); ++which)
        lines_with[which] += on_this_line[which] ? 1 : 0;

    std::optional<QChar> best;
    int best_lines = 0;
    for (std::size_t which = 0; which < candidates.size(); ++which) {
        // Strictly more, so a tie keeps the earlier candidate: "1;2,5" and "3;4,5" give two lines
        // each to semicolon and comma, and semicolon wins.
        if (lines_with[which] > best_lines) {
            best_lines = lines_with[which];
            best = candidates[which];
        }
    }
    return best;
}

// Each pass reads one field, then either steps over a delimiter and stays in the row, or ends the
// row at a line break or the end of the text. With a comma, 1,"a""b"x gives the cells 1 and a"bx.
number_table read_delimited(const QString& text, std::optional<QChar> delimiter) {
    number_table table;
    QStringList row;
    QString field;
    int index = 0;
    const int size = int(text.size());
    bool row_started = false;
    while (index < size) {
        const int field_row = int(table.rows.size()) + 1;
        field.clear();
        if (text.at(index) == u'"') {
            // A quoted field runs to the quote that is not doubled.
            ++index;
            bool closed = false;
            while (index < size) {
                const QChar character = text.at(index);
                if (character == u'"') {
                    if (index + 1 < size && text.at(index + 1) == u'"') {
                        field += u'"';
                        index += 2;
                        continue;
                    }
                    ++index;
                    closed = true;
                    break;
                }
                field += character;
                ++index;
            }
            // The open quote has swallowed the rest of the text, so the rows before it are dropped
            // too rather than passed off as a whole list.
            if (!closed) {
                table.rows.clear();
                table.failure = QStringLiteral("Строка %1: кавычка не закрыта до конца файла")
                                    .arg(field_row);
                return table;
            }
            // Text after the closing quote belongs to the field, as a spreadsheet reads it.
            while (index < size && !is_line_break(text.at(index)) &&
                   !(delimiter && text.at(index) == *delimiter))
                field += text.at(index++);
        } else {
            const int start = index;
            while (index < size && !is_line_break(text.at(index)) &&
                   !(delimiter && text.at(index) == *delimiter))
                ++index;
            field = text.mid(start, index - start);
        }
        row.append(field);
        row_started = true;
        if (index < size && delimiter && text.at(index) == *delimiter) {
            ++index;
            // The loop is about to end, so no pass would read the field after this delimiter:
            // "1,2," needs its third cell here. Before a line break, the next pass reads that
            // empty field itself.
            if (index == size)
                row.append(QString()); // a delimiter at the very end leaves an empty last field
            continue;
        }
        if (index < size)
            index = after_line_break(text, index);
        table.rows.push_back(row);
        row.clear();
        row_started = false;
    }
    // Still set only when the text ended right after a delimiter; other rows were stored in the
    // loop.
    if (row_started)
        table.rows.push_back(row);
    // Empty lines are rows of one empty cell, so that they can be reported.
    for (QStringList& each : table.rows) {
        if (each.isEmpty())
            each.append(QString());
    }
    return table;
}

number_table read_plain_text(const QString& text) {
    number_table table;
    int start = 0;
    const int size = int(text.size());
    while (start < size) {
        int end = start;
        while (end < size && !is_line_break(text.at(end)))
            ++end;
        table.rows.push_back(QStringList{text.mid(start, end - start)});
        start = end < size ? after_line_break(text, end) : end;
    }
    return table;
}

number_table read_table(const QByteArray& bytes, table_format format) {
    switch (format) {
    case table_format::workbook:
        return read_workbook(bytes);
    case table_format::plain_text:
        // Goes through read_pasted so that tabs still split cells, while commas and semicolons
        // stay part of the line.
        return read_pasted(decoded_text(bytes));
    case table_format::delimited:
        break;
    }
    const QString text = decoded_text(bytes);
    return read_delimited(text, detect_delimiter(text));
}

number_table read_table_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        number_table table;
        // Both values go in with one call, so a "%2" within the file name is not taken for a
        // placeholder.
        table.failure = QStringLiteral("Не удалось открыть файл %1: %2")
                            .arg(QFileInfo(path).fileName(), file.errorString());
        return table;
    }
    const QByteArray bytes = file.readAll();
    return read_table(bytes, format_of(path, bytes));
}

// One tab anywhere makes the whole text tab-separated, and only then do quotes have a meaning or
// can an unclosed one fail the reading.
number_table read_pasted(const QString& text) {
    if (text.contains(u'\t'))
        return read_delimited(text, QChar(u'\t'));
    return read_plain_text(text);
}

} // namespace veltora
