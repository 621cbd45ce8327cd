#include "batch_summary.h"

#include "batch_job.h"
#include "serial_number.h"
#include "text_rules.h"

namespace veltora {

namespace {

// The stickers of the batch's records, as the writer numbers them.
void add_stickers(const batch_job& job, batch_summary& summary) {
    // An unfit verdict writes no sticker, whatever the field, the run or the list holds.
    if (job.text.sticker_at < 0)
        return;
    switch (job.form.numbers.stickers) {
    case sticker_mode::single:
        summary.first_sticker = summary.last_sticker = written_text(job.form.stickerNum);
        return;
    case sticker_mode::run:
        if (const auto run = sticker_run::from_text(job.form.stickerNum)) {
            summary.first_sticker = run->current();
            summary.last_sticker = run->after(summary.records - 1).current();
            if (run->covers(qint64(summary.records) + 1))
                summary.next_sticker = run->after(summary.records).current();
        }
        return;
    case sticker_mode::from_list:
        if (job.form.numbers.list && !job.form.numbers.list->stickers.isEmpty()) {
            summary.first_sticker = job.form.numbers.list->stickers.first();
            summary.last_sticker = job.form.numbers.list->stickers.last();
        }
        return;
    }
}

} // namespace

batch_summary batch_summary::of(const batch_job& job) {
    batch_summary summary;
    summary.files = job.plan.parts();
    summary.records = job.plan.total_results;
    summary.first_number = job.first_numbers().current_number();
    add_stickers(job, summary);
    if (job.form.numbers.list) {
        if (!job.form.numbers.list->numbers.isEmpty())
            summary.last_number = job.form.numbers.list->numbers.last();
        return summary;
    }
    if (!job.record.counter_zav_number)
        return summary;
    // The counter walks one by one, as the writer does: the whole number has no
    // addition, and a batch is short enough for this to cost nothing.
    whole_number counter = *job.record.counter_zav_number;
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
