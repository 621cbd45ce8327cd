#pragma once

#include "number_list.h"

#include <memory>

namespace veltora {

// Where each instrument's sticker number comes from.
enum class sticker_mode {
    single,    // the sticker field, the same in every record (or none when empty)
    run,       // the sticker field is the first of a run: record k gets first + k - 1
    from_list, // the list's stickers column
};

// How a batch's records are numbered besides the form's counter: a list of
// numbers in use (it replaces the counter of the chosen kind of number, and the
// batch holds exactly its entries) and the sticker mode.
struct numbering {
    std::shared_ptr<const number_list> list; // null: the counter
    sticker_mode stickers = sticker_mode::single;
};

// Equal when both number by the counter or by lists of the same numbers and
// stickers (where the lists were read from does not matter), with the same mode.
bool operator==(const numbering& a, const numbering& b);
inline bool operator!=(const numbering& a, const numbering& b) {
    return !(a == b);
}

// A list given by its entries, as a template keeps it: the numbers and, when
// not empty, one sticker number per number. Its rows are the entries' places.
number_list listed_entries(const QStringList& numbers, const QStringList& stickers);

} // namespace veltora
