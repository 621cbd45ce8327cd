/*
 * Turns a form into a batch whose record text is built once, then derives writers and file sizes
 * from that stored state.
 */
#include "batch_job.h"

#include "serial_number.h"

namespace veltora {

std::optional<batch_job> batch_job::of(const form_model& model) {
    batch_job job;
    job.record = capture(model);
    if (!job.record.counter_zav_number)
        return std::nullopt;
    job.choices = choices_of(model);
    job.text = collecting_data(job.record, job.choices);
    job.plan = batch_plan{model.total_results, model.results_in_app};
    return job;
}

// Dereferences the counter unchecked, relying on of() having refused a form without one.
batch_writer batch_job::writer() const {
    return batch_writer(text,
                        serial_number_run(record.prefix_zav_number, *record.counter_zav_number,
                                          record.zav_len, record.tail_zav_number),
                        record.mitypeNumber, record.signCipher);
}

batch_size batch_job::sizes() const {
    // Measured on a real writer, so the frame and record sizes follow the bytes it would write.
    const batch_writer fresh = writer();
    return batch_size(fresh.frame_size(), fresh.record_size_without_counter(),
                      *record.counter_zav_number, record.zav_len, plan.total_results);
}

} // namespace veltora
