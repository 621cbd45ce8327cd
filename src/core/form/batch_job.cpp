#include "batch_job.h"

#include "serial_number.h"

namespace veltora {

std::optional<batch_job> batch_job::of(const form_model& model) {
    const numbering& numbers = model.numbers;
    if (numbering_problem(model))
        return std::nullopt;
    batch_job job;
    job.record = capture(model);
    if (!job.record.counter_zav_number && !numbers.list)
        return std::nullopt;
    job.choices = choices_of(model);
    job.text = collecting_data(job.record, job.choices);
    job.plan =
        batch_plan{numbers.list ? numbers.list->size() : model.total_results, model.results_in_app};
    job.numbers = numbers;
    return job;
}

batch_writer batch_job::writer() const {
    return batch_writer(text, first_numbers(), record.mitypeNumber, record.signCipher);
}

record_numbers batch_job::first_numbers() const {
    std::optional<record_numbers> each =
        numbers.list
            ? record_numbers(numbers.list, numbers.stickers == sticker_mode::from_list)
            : record_numbers(serial_number_run(record.prefix_zav_number, *record.counter_zav_number,
                                               record.zav_len, record.tail_zav_number));
    // An unfit verdict writes no sticker at all, so its run is neither started nor checked.
    if (numbers.stickers == sticker_mode::run && text.sticker_at >= 0) {
        if (const auto run = sticker_run::from_text(record.stickerNum))
            each->use_sticker_run(*run);
    }
    return *each;
}

batch_size batch_job::sizes() const {
    const batch_writer fresh = writer();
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
