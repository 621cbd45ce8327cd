#pragma once

#include <QString>

namespace veltora {

struct batch_job;

// Russian counts: "1 файл", "2 файла", "5 файлов"; 11 to 14 take the third
// form whatever their last digit.
enum class plural_form { one, few, many };
plural_form plural_of(qint64 count);
// The form of the three that goes with `count`.
const char* plural(qint64 count, const char* one, const char* few, const char* many);

// What a written batch amounts to, for the operator's report: its files and
// records, the number of its last record as written, and the counter that
// carries the numbering on (at the typed width), none when a list numbered it.
struct batch_summary {
    int files = 0;
    int records = 0;
    QString first_number;
    QString last_number;
    QString next_counter;
    // The stickers the batch's records carry, as written: the first and the last
    // (the same for one sticker on every record; both empty when none is
    // written), and the one after the last when a sticker run numbered them and
    // the roll goes on.
    QString first_sticker;
    QString last_sticker;
    QString next_sticker;

    static batch_summary of(const batch_job& job);
};

} // namespace veltora
