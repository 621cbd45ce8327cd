#pragma once

// How a table of numbers is laid out, judged once for the list dialog and the
// batch tool alike: whether its first row is a header, which column holds the
// instruments' numbers and which their stickers, and whether a column is only a
// running index 1, 2, 3 … (the "№ п/п" of a delivery note), which would give
// every batch the same numbers.
//
//   number_table --proposed_layout--> list_columns   the dialog opens with these
//   number_table --header_in(columns)--> cell         the tool refuses to guess

#include "number_list.h"
#include "number_table.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace veltora {

// The rows and columns a layout is judged on: a table's first rows tell its
// shape, and the rest of half a million rows would only cost time.
constexpr int layout_rows_judged = 1000;
constexpr int layout_columns_judged = 100;
// A column of fewer numbers than this is not called a running index: a batch of
// two instruments may well be numbered 1 and 2.
constexpr int running_index_min = 3;

// What a caption over a column says it holds.
enum class caption_kind {
    none,     // not a caption: a value
    numbers,  // "Заводской номер", "Номер", "Серийный номер", "S/N"
    stickers, // "Номер наклейки", "Наклейка"
    index,    // "№ п/п", "№", "п/п"
    other,    // "Наименование", "Тип", "Примечание", …
};
caption_kind caption_of(QStringView text);

// Whether the first row's cell in `column` looks like a header rather than one
// of the column's values: a known caption, or letters over a column of values
// without any.
bool first_row_looks_like_header(const number_table& table, int column);

// The first chosen column (numbers, then stickers) whose first cell looks like a
// header, with that cell's text; nothing when none does.
struct header_cell {
    int column = 0; // from 0
    QString text;
};
std::optional<header_cell> header_in(const number_table& table, const list_columns& columns);

// Whether the texts read 1, 2, 3 … N in order, N at least running_index_min.
bool is_running_index(const text_column& texts);

// The columns the dialog opens with: the header when the first row looks like
// one, the numbers from the column captioned as instruments' numbers, else from
// the first column that is filled and is no running index, and the stickers from
// a column captioned as stickers (none otherwise: a sticker column is chosen by
// the operator, not guessed from its digits).
list_columns proposed_layout(const number_table& table);

} // namespace veltora
