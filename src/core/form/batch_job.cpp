/*
 * Derives a batch from one form model, then makes writers, starting numbers and file sizes from
 * it. of() refuses a model whose counter did not convert unless a list numbers the batch;
 * first_numbers() and sizes() depend on that, because they dereference the counter without a check
 * when there is no list.
 */
#include "batch_job.h"

#include "serial_number.h"

namespace veltora {

std::optional<batch_job> batch_job::of(const form_model& model) {
    if (numbering_problem(model))
        return std::nullopt;
    batch_job job;
    job.record = capture(model);
    if (!job.record.counter_zav_number && !model.numbers.list)
        return std::nullopt;
    job.form = model;
    job.text = collecting_data(model);
    // A list's length overrides the form's count: a list of 7 numbers makes a batch of 7, whatever
    // total_results says.
    job.plan = batch_plan{model.numbers.list ? model.numbers.list->size() : model.total_results,
                          model.results_in_app};
    return job;
}

batch_writer batch_job::writer() const {
    return batch_writer(text, first_numbers(), record.mitypeNumber, record.signCipher);
}

record_numbers batch_job::first_numbers() const {
    const numbering& numbers = form.numbers;
    std::optional<record_numbers> each =
        numbers.list
            ? record_numbers(numbers.list, numbers.stickers == sticker_mode::from_list)
            : record_numbers(serial_number_run(record.prefix_zav_number, *record.counter_zav_number,
                                               record.zav_len, record.tail_zav_number));
    // An unfit verdict writes no sticker at all, so its run is neither started nor checked.
    if (numbers.stickers == sticker_mode::run && text.sticker_at >= 0) {
        if (const auto run = sticker_run::from_text(form.stickerNum))
            each->use_sticker_run(*run);
    }
    return *each;
}

batch_size batch_job::sizes() const {
    const numbering& numbers = form.numbers;
    const batch_writer fresh = writer();
    // The list's stickers add to the size only when they come from the list and the record text
    // has a place for one; otherwise a null pointer stands for no stickers.
    if (numbers.list)
        return batch_size(fresh.frame_size(), fresh.record_size_without_counter(),
                          numbers.list->encoded_numbers,
                          numbers.stickers == sticker_mode::from_list && text.sticker_at >= 0
                              ? numbers.list->encoded_stickers
                              : nullptr,
                          plan.total_results);
    return batch_size(fresh.frame_size(), fresh.record_size_without_counter(),
                      *record.counter_zav_number, record.zav_len, plan.total_results);
}

} // namespace veltora
