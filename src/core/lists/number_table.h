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

#include "large_pages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstring>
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
// it may have lost leading zeros, digits, or the date the operator sees.
struct numeric_cell {
    int row = 0;    // index into rows
    int column = 0; // index into the row
    // The digits Excel shows it with when its format fills with zeros ("000000"),
    // else 0.
    int shown_width = 0;
    bool date = false;        // its format shows a date or a time, not the number
    bool lost_digits = false; // more significant digits than Excel keeps (15)
};

// An Excel cell holding an error (#N/A, #REF!, …) instead of a value.
struct cell_place {
    int row = 0;    // index into rows
    int column = 0; // index into the row
};

// The texts of a table or a list are held as UTF-8: half the bytes of UTF-16
// for the digits and Latin letters numbers are made of, and a UTF-8 file's cells
// are copied as they stand. A lone surrogate (a pasted text or a UTF-16 file may
// hold one, and the list must still see it to refuse it) is kept as its own
// three bytes, so that every text comes back exactly as it was put in.
void append_stored_text(QByteArray& to, QStringView text);
// The text of stored bytes into `to`, reusing its storage.
void read_stored_text(const char* bytes, int size, QString& to);
QString stored_text(const char* bytes, int size);

// A table's rows held compactly: the text of every cell in one block, with
// where each cell ends and where each row's cells start. A list of half a
// million rows would otherwise hold a string and a list per row and per cell,
// several times the file's size. A row is handed out as a list made on demand.
class table_rows final {
public:
    class const_iterator final {
    public:
        const_iterator(const table_rows& rows, std::size_t index)
            : rows(&rows)
            , index(index) {}
        QStringList operator*() const { return (*rows)[index]; }
        const_iterator& operator++() {
            ++index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return index == other.index; }
        bool operator!=(const const_iterator& other) const { return index != other.index; }

    private:
        const table_rows* rows;
        std::size_t index;
    };

    std::size_t size() const { return row_starts.size() - 1; }
    bool empty() const { return size() == 0; }
    void reserve(std::size_t count) {
        row_starts.reserve(count + 1);
        prefer_large_pages(row_starts.data(), row_starts.capacity() * sizeof(int));
    }
    // Room for this many cells in all, so that a long file's cells are never
    // copied as their index grows.
    void reserve_cells(std::size_t count) {
        cell_ends.reserve(count);
        prefer_large_pages(cell_ends.data(), cell_ends.capacity() * sizeof(int));
    }
    // Room for this many bytes of cell text; a reader of UTF-8 knows its bound.
    void reserve_text(int bytes) {
        text.reserve(bytes);
        prefer_large_pages(text.constData(), std::size_t(text.capacity()));
    }
    void clear();
    void push_back(const QStringList& row);
    // Appends rows without cells until there are count of them.
    void resize(std::size_t count);
    void pop_back();
    QStringList operator[](std::size_t row) const;
    int cell_count(std::size_t row) const { return row_starts[row + 1] - row_starts[row]; }
    QString cell(std::size_t row, int column) const;
    // The cell's text into `out`, reusing its storage: half a million cells are
    // read without an allocation each.
    void read_cell(std::size_t row, int column, QString& out) const;
    // The stored bytes of a cell (number_list.h copies them as they stand).
    int cell_bytes(std::size_t row, int column) const;
    const char* cell_data(std::size_t row, int column) const {
        return text.constData() + cell_offset(row, column);
    }
    // Where a cell's bytes start in the block of every cell's text.
    int cell_offset(std::size_t row, int column) const {
        return cell_start(row_starts[row] + column);
    }
    const QByteArray& text_block() const { return text; }
    // The block, handed over: the cells' places stay known, their text does not.
    QByteArray take_text_block() { return std::move(text); }

    // A row built in place by a reader: the pieces of a cell's text, the cell's
    // end, the row's end. Raw bytes must be stored text (valid UTF-8 is).
    void add_to_cell(QStringView piece);
    void add_to_cell(const char* bytes, int size) {
        if (place) {
            std::memmove(place + placed, bytes, std::size_t(size));
            placed += size;
        } else {
            text.append(bytes, size);
        }
    }
    void end_cell() { cell_ends.push_back(place ? placed : text.size()); }
    void end_row() { row_starts.push_back(int(cell_ends.size())); }
    // Cells written over the very bytes they are read from, raw pieces only: a
    // reader of UTF-8 moves each cell's bytes towards the front, never past a byte
    // it has yet to read, so that a file's bytes become the table's text without
    // a copy. Ends with end_writing_over (or clear).
    void write_over(QByteArray&& bytes);
    void end_writing_over();

    const_iterator begin() const { return const_iterator(*this, 0); }
    const_iterator end() const { return const_iterator(*this, size()); }
    bool operator==(const table_rows& other) const;
    bool operator!=(const table_rows& other) const { return !(*this == other); }

private:
    int cell_start(int index) const { return index == 0 ? 0 : cell_ends[std::size_t(index) - 1]; }

    QByteArray text;
    char* place = nullptr;          // the text's bytes while they are written over
    int placed = 0;                 // how many of them are written
    std::vector<int> cell_ends{};   // offset in text past each cell
    std::vector<int> row_starts{0}; // index in cell_ends of each row's first cell, and the end
};

struct number_table {
    table_rows rows;
    std::vector<numeric_cell> numeric_cells; // in row order
    std::vector<cell_place> error_cells;     // in row order
    std::optional<QString> failure;
    // The delimiter guessed for a text that it cut, on every row, into pieces of
    // digits only: "12,5" read as 12 and 5 may be a decimal comma, not two columns.
    std::optional<QChar> digit_pieces;
    // The first row that had cells right of table_columns_max (they are not
    // kept), from 0; -1 for none.
    int first_cut_row = -1;

    int columns() const;                     // the widest row's cells
    QString cell(int row, int column) const; // empty past a row's end
};

// The most columns a row is read with; a cell further right (a stray mark in
// column XFD, a line of ten thousand commas) would otherwise cost a cell per
// column on every row.
constexpr int table_columns_max = 256;
constexpr int workbook_columns_max = table_columns_max;
// Excel's own last row; a file with more rows is no list a batch can take.
constexpr int workbook_rows_max = 1048576;
// The largest list file read: 500000 numbers (a full batch) of 128 Cyrillic
// characters (256 bytes in UTF-8 or UTF-16), quoted, with an 11-digit sticker,
// a delimiter and CR LF come to about 136 MB; the rest leaves room for a header
// and a short extra column.
constexpr qint64 list_file_bytes_max = 160 * 1024 * 1024;
// The most bytes one part of a workbook may unpack to: the sheet of such a list
// written with inline strings and Excel's row attributes is about 220 MB.
constexpr qint64 workbook_part_bytes_max = 256 * 1024 * 1024;
// The most bytes of a workbook part without markup between them: Excel keeps at
// most 32767 characters in a cell, at most 6 bytes each even as entities.
constexpr qint64 workbook_text_run_max = 256 * 1024;
// Shared strings of a full list: a number and a sticker per row, and headers.
constexpr int shared_strings_max = 1048576;

// The kind of a file: a zip archive is a workbook whatever its name, ".txt" is
// plain text, anything else is read as CSV/TSV (which gives one column when no
// delimiter is found).
table_format format_of(const QString& file_name, const QByteArray& bytes);

// A text file is decoded field by field, never held whole a second time: UTF-8
// with or without its byte-order mark, UTF-16 with its mark (Excel's "Unicode
// text"), else Windows-1251 when the bytes hold no UTF-8 sequence at all. Bytes
// that are UTF-8 in places and not in others, or UTF-16/32 without a mark, are
// refused, naming the encoding or the first row that breaks it.
number_table read_table(const QByteArray& bytes, table_format format);
// Only a regular file of at most list_file_bytes_max bytes is read; the reader
// never waits for a writer (a FIFO) and never reads a device.
number_table read_table_file(const QString& path);
// Pasted text: cells copied from a spreadsheet arrive separated by tabs; any
// other text is one number per line.
number_table read_pasted(const QString& text);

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
