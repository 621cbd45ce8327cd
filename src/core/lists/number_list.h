#pragma once

// A batch's instrument numbers taken from a list instead of the counter, and
// the sticker numbers that may come with them.
//
//   number_table (number_table.h) --make_number_list(table, columns)--> number_list
//
// The operator picks the column of numbers, optionally a column of sticker
// numbers, and whether the first row is a header. The list keeps the numbers in
// row order, each with the row it came from, reports what it could not take
// (with row numbers), and encodes every entry for the file once, here, so that
// the writer only copies bytes per record (record_numbers.h).

#include "number_table.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <algorithm>
#include <memory>
#include <vector>

namespace veltora {

// A column of a list's texts held in one block with where each ends, stored as
// a table's cells are (number_table.h), so that half a million numbers cost two
// allocations, not a string each. A text is handed out as a string made on demand.
class text_column final {
public:
    text_column() = default;
    text_column(const QStringList& texts); // NOLINT: a list reads as a column

    int size() const { return int(ends.size()); }
    bool isEmpty() const { return ends.isEmpty(); }
    void reserve(int count) {
        ends.reserve(std::max(0, count));
        prefer_large_pages(ends.constData(), std::size_t(ends.capacity()) * sizeof(int));
    }
    // Room for this many bytes of text in all.
    void reserve_text(int bytes) {
        chars.reserve(bytes);
        prefer_large_pages(chars.constData(), std::size_t(chars.capacity()));
    }
    void append(QStringView text) {
        append_stored_text(chars, text);
        ends.append(chars.size());
    }
    // Stored bytes as a table holds them (number_table.h), copied as they stand.
    void append_stored(const char* bytes, int size) {
        chars.append(bytes, size);
        ends.append(chars.size());
    }
    // Texts moved towards the front of the very block they are read from: a
    // table's block becomes the column without a copy. Each text must lie at or
    // after the place it moves to; ends with end_writing_over.
    void write_over(QByteArray&& block);
    void append_moved(int offset, int size);
    void end_writing_over();
    // The block every text is stored in.
    const char* block() const { return chars.constData(); }
    QString at(int index) const {
        return stored_text(chars.constData() + start(index), length(index));
    }
    // The text into `out`, reusing its storage.
    void read(int index, QString& out) const {
        read_stored_text(chars.constData() + start(index), length(index), out);
    }
    QString first() const { return at(0); }
    QString last() const { return at(size() - 1); }
    QStringList toStringList() const;
    bool operator==(const text_column& other) const {
        return chars == other.chars && ends == other.ends;
    }
    bool operator!=(const text_column& other) const { return !(*this == other); }

private:
    friend class encoded_texts;
    int start(int index) const { return index == 0 ? 0 : ends.at(index - 1); }
    int length(int index) const { return ends.at(index) - start(index); }

    QByteArray chars;
    QVector<int> ends;
    char* place = nullptr; // chars' bytes while they are written over
    int placed = 0;
};

// Texts encoded once for the file (escaped, UTF-8, line breaks as CR LF), kept in
// one block, so that half a million entries cost two allocations. A column that
// needs no escaping is its own encoding: the block is then shared, not copied.
class encoded_texts final {
public:
    encoded_texts() = default;
    explicit encoded_texts(const text_column& texts);

    int size() const { return int(ends.size()); }
    const char* data(int index) const { return bytes.constData() + start(index); }
    qsizetype length(int index) const { return ends.at(index) - start(index); }
    // The bytes of entries [first, first + count), for the exact file sizes.
    qsizetype length_of(int first, int count) const {
        return count <= 0 ? 0 : ends.at(first + count - 1) - start(first);
    }
    // Whether two entries are written as the same bytes.
    bool same(int first, int second) const;
    std::size_t hash(int index) const;
    qsizetype shortest() const;
    qsizetype longest() const;

private:
    int start(int index) const { return index == 0 ? 0 : ends.at(index - 1); }

    QByteArray bytes;
    QVector<int> ends;
};

struct list_columns {
    int numbers = 0;   // index of the numbers' column
    int stickers = -1; // index of the stickers' column, -1 for none
    bool header = false;
};

enum class list_problem_kind {
    blank_row,          // no number: the row is skipped
    duplicate,          // the number stands in an earlier row too
    number_too_long,    // more than instrument_number_max characters (registry_rules.h)
    hidden_character,   // a control or format character, or one XML cannot hold
    bad_sticker,        // a sticker number that is not 11 digits (or is missing)
    error_cell,         // an Excel cell holding an error (#N/A) in a chosen column
    lost_leading_zeros, // an Excel number shorter than its column's zero-filled numbers
    lost_digits,        // an Excel number with more digits than Excel keeps
    date_cell,          // an Excel number shown there as a date or a time
    columns_cut,        // cells right of table_columns_max were not read
    digit_pieces,       // the delimiter cut every row into digits: a decimal comma?
    too_many,           // more numbers than a batch can hold
    empty_list,         // not a single number
    running_index,      // the numbers read 1, 2, 3 … N: a row index, not instruments' numbers?
    same_column,        // one column chosen for the numbers and the stickers
};

struct list_problem {
    list_problem_kind kind;
    int row = 0;            // the file's row, from 1; 0 for the whole list
    QString value;          // the number or sticker concerned
    int earlier_row = 0;    // for a duplicate: where the number stands first
    int shown_width = 0;    // for lost leading zeros: the digits Excel shows, if known
    char32_t character = 0; // for a hidden character: the first one
};

// Whether a problem keeps the list from being used: skipped blank rows, cut
// columns, a doubtful delimiter, numbers that run like a row index and Excel
// numbers that may not be what the operator sees are warnings; everything else
// must be mended first.
bool is_blocking(list_problem_kind kind);
// One line for the operator, naming the row: "Строка 7: номер «А-12» повторяет строку 3".
// Values from the file are shown escaped and cut short (problem_list.h).
QString problem_text(const list_problem& problem);

struct number_list {
    text_column numbers;   // trimmed, in row order, blank rows left out
    text_column stickers;  // one per number when a stickers column was chosen, else empty
    std::vector<int> rows; // the file's row of each number, from 1
    std::vector<list_problem> problems; // in row order, list-wide ones last
    // The entries as the file holds them, built once here.
    std::shared_ptr<const encoded_texts> encoded_numbers;
    std::shared_ptr<const encoded_texts> encoded_stickers; // null without a stickers column

    int size() const { return int(numbers.size()); }
    bool has_stickers() const { return encoded_stickers != nullptr; }
    // Not empty and without a blocking problem.
    bool usable() const;
    // "Из списка: N номеров (первый … последний)"
    QString summary() const;
};

// The list of a table's chosen columns. Cells are trimmed of white space at both
// ends; a row whose number cell is blank is skipped, and blank rows after the
// last number are not reported. A number is judged as the file will hold it: one
// with a character the file would drop or not show (a control or format
// character, tab and line breaks included) is refused, never altered. A sticker
// is never an instrument's own number: one column for both is refused.
number_list make_number_list(const number_table& table, const list_columns& columns);
// The same from a table that is not needed after it: the numbers take the
// table's block of text in place, and the table is left empty.
number_list make_number_list(number_table&& table, const list_columns& columns);

} // namespace veltora
