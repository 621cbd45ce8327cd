#pragma once

#include "batch_size.h"
#include "batch_writer.h"
#include "form_model.h"
#include "record_text.h"
#include "verification_record.h"

#include <optional>

namespace veltora {

// A batch ready to write: the form captured into the record and its choices, the
// invariant record text built once, and the cut into files. The window and the
// command-line tool both write through it, so that the same form gives the same
// bytes. The size hint is `sizes().largest_file(plan.results_in_app)` against
// registry_file_limit, with `sizes().largest_fitting()` as the count to suggest;
// both walk runs of equal counter lengths, not records, so they can run on edits.
struct batch_job {
    verification_record record;
    record_choices choices;
    record_text text;
    batch_plan plan;

    // Nothing when the counter does not convert, the one value without which no
    // number can be written.
    static std::optional<batch_job> of(const form_model& model);

    // A writer at the batch's first number; each call starts a fresh run.
    batch_writer writer() const;
    // The sizes of the batch's files as they would be written.
    batch_size sizes() const;
};

} // namespace veltora
