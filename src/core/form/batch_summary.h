#pragma once

#include "text_rules.h"

#include <QString>

namespace veltora {

struct batch_job;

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
