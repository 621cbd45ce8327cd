/*
 * Picks Russian plural forms and sums up a batch for reporting. The summary takes its counts from
 * the plan and its last number from either a list of numbers or a counter walked forward from the
 * first record. Without a list or a counter, the number fields stay empty.
 */
#include "batch_summary.h"

#include "batch_job.h"
#include "serial_number.h"

namespace veltora {

plural_form plural_of(qint64 count) {
    const qint64 last_two = (count < 0 ? -count : count) % 100;
    const qint64 last = last_two % 10;
    // Tested before the last digit: 112 gives 12 and takes the third form, while 122 gives 22 and
    // takes the second.
    if (last_two >= 11 && last_two <= 14)
        return plural_form::many;
    if (last == 1)
        return plural_form::one;
    if (last >= 2 && last <= 4)
        return plural_form::few;
    return plural_form::many;
}

const char* plural(qint64 count, const char* one, const char* few, const char* many) {
    switch (plural_of(count)) {
    case plural_form::one:
        return one;
    case plural_form::few:
        return few;
    case plural_form::many:
        break;
    }
    return many;
}

batch_summary batch_summary::of(const batch_job& job) {
    batch_summary summary;
    summary.files = job.plan.parts();
    summary.records = job.plan.total_results;
    if (job.numbers.list) {
        if (!job.numbers.list->numbers.isEmpty())
            summary.last_number = job.numbers.list->numbers.last();
        return summary;
    }
    if (!job.record.counter_zav_number)
        return summary;
    // The counter walks one by one, as the writer does: the whole number has no
    // addition, and a batch is short enough for this to cost nothing.
    whole_number counter = *job.record.counter_zav_number;
    // Starts at 1 because the first record uses the counter as it stands: from 5, three records
    // end at 7, and the increment after the loop makes the next counter 8.
    for (int record = 1; record < job.plan.total_results; ++record)
        counter.increment();
    const serial_number_run last(job.record.prefix_zav_number, counter, job.record.zav_len,
                                 job.record.tail_zav_number);
    summary.last_number = last.current();
    counter.increment();
    summary.next_counter = counter.zero_filled(job.record.zav_len);
    return summary;
}

} // namespace veltora
