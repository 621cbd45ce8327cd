#pragma once

// The readers of a list of instruments' numbers: the table of rows and cells a
// file or a pasted text holds, before any column is chosen. The list dialog shows
// the first rows of a table as its preview; make_number_list (number_list.h)
// then turns the chosen columns into the numbers of a batch.
//
//   read_table_file(path)           a file, its kind told by its content and name
//   read_table(bytes, format)       the same from bytes already read
//   read_pasted(text)               text pasted into the dialog
//
// Every reader gives a number_table; `failure` says, in words for the operator,
// why nothing could be read. Rows keep their place in the file: rows[i] is the
// file's row i + 1 (a quoted line break in a CSV field does not start a row, and a
// workbook's missing rows are empty ones), so that every problem names the row
// the operator sees.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace veltora {

enum class table_format {
    plain_text, // one number per line, the whole line being the number; a text with
                // tabs is TSV, as Excel saves "Unicode text" under .txt
    delimited,  // CSV or TSV: comma, semicolon or tab, quotes as RFC 4180
    workbook,   // Excel .xlsx, its first sheet
};

// An Excel cell that held a number rather than text: the list reports it when
// it may have lost leading zeros.
struct numeric_cell {
    int row = 0;    // index into rows
    int column = 0; // index into the row
    // The digits Excel shows it with when its format fills with zeros ("000000"),
    // else 0.
    int shown_width = 0;
};

struct number_table {
    std::vector<QStringList> rows;
    std::vector<numeric_cell> numeric_cells; // in row order
    std::optional<QString> failure;

    int columns() const; // the widest row's cells
    QString cell(int row, int column) const; // empty past a row's end
};

// The most columns a workbook's row is read with; a cell further right (a
// stray mark in column XFD) would otherwise cost a cell per column on every row.
constexpr int workbook_columns_max = 256;
// A sheet's rows end at Excel's own limit.
constexpr int workbook_rows_max = 1048576;

// The kind of a file: a zip archive is a workbook whatever its name, ".txt" is
// plain text, anything else is read as CSV/TSV (which gives one column when no
// delimiter is found).
table_format format_of(const QString& file_name, const QByteArray& bytes);

number_table read_table(const QByteArray& bytes, table_format format);
number_table read_table_file(const QString& path);
// Pasted text: cells copied from a spreadsheet arrive separated by tabs; any
// other text is one number per line.
number_table read_pasted(const QString& text);

// The text of a file: UTF-8 with or without its byte-order mark, UTF-16 with
// its mark (Excel's "Unicode text"), else Windows-1251 when the bytes are not
// UTF-8.
QString decoded_text(const QByteArray& bytes);

// The delimiter a CSV/TSV text uses: the one of tab, semicolon and comma found
// (outside quotes) on the most of its first lines, tab before semicolon before
// comma on a tie; nothing when none occurs.
std::optional<QChar> detect_delimiter(const QString& text);

// Rows of a delimited text as RFC 4180 reads them: a field in double quotes may
// hold delimiters and line breaks, and "" stands for one quote; a quote inside
// an unquoted field is an ordinary character. Lines end in CR LF, LF or CR; the
// line break after the last row starts no row of its own.
number_table read_delimited(const QString& text, std::optional<QChar> delimiter);
number_table read_plain_text(const QString& text);
number_table read_workbook(const QByteArray& bytes);

} // namespace veltora
