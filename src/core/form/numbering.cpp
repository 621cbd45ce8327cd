/*
 * Compares two numberings by content and turns plain entries into a number list through a one- or
 * two-column table.
 */
#include "numbering.h"

namespace veltora {

bool operator==(const numbering& a, const numbering& b) {
    if (a.stickers != b.stickers || bool(a.list) != bool(b.list))
        return false;
    return !a.list || a.list == b.list ||
           (a.list->numbers == b.list->numbers && a.list->stickers == b.list->stickers);
}

number_list listed_entries(const QStringList& numbers, const QStringList& stickers) {
    number_table table;
    const bool with_stickers = !stickers.isEmpty();
    table.rows.reserve(std::size_t(numbers.size()));
    for (int index = 0; index < numbers.size(); ++index) {
        QStringList row{numbers.at(index)};
        // A sticker list shorter than the numbers yields empty cells, so every row keeps both
        // columns.
        if (with_stickers)
            row.append(stickers.value(index));
        table.rows.push_back(std::move(row));
    }
    return make_number_list(table, list_columns{0, with_stickers ? 1 : -1, false});
}

} // namespace veltora
