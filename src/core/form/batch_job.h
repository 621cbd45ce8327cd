#pragma once

#include "batch_size.h"
#include "batch_writer.h"
#include "form_model.h"
#include "number_list.h"
#include "numbering.h"
#include "record_numbers.h"
#include "record_text.h"
#include "verification_record.h"

#include <memory>
#include <optional>

namespace veltora {

// Numbers from a list, end to end (the list dialog and the command-line tool):
//
//   number_table table = read_table_file(path);   // or read_pasted(text); table.failure
//   // preview: table.rows (rows[i] is the file's row i + 1), table.columns()
//   number_list list = make_number_list(table, list_columns{numbers, stickers, header});
//   // report: problem_text(p) for p in list.problems (is_blocking(p.kind) stops it);
//   // show: list.summary(); use only when list.usable()
//   model.numbers = {std::make_shared<const number_list>(std::move(list)), mode};
//   numbering_problem(model);  // why not, in words (judge marks its field)
//   batch_job::of(model)->writer().write(directory, job.plan);
//
// The list replaces the counter of the chosen kind of number (serial number or
// designation); the batch size is the list's length. Without a list and with
// sticker_mode::single a batch is written exactly as before.

// A batch ready to write: the form it was made of, what the capture derives
// from it, the invariant record text built once, and the cut into files. The
// window and the command-line tool both write through it, so that the same form
// gives the same bytes. The size hint is `sizes().largest_file(plan.results_in_app)`
// against registry_file_limit, with `sizes().largest_fitting()` as the count to suggest;
// both walk runs of equal counter lengths (or a list's parts), not records, so
// they can run on edits.
struct batch_job {
    form_model form; // with the numbering: the counter's run, or the list in use
    verification_record record;
    record_text text;
    batch_plan plan;

    // Nothing when the counter does not convert (and no list replaces it), or
    // when the model's numbering cannot number the batch (numbering_problem in
    // form_model.h says why). The form model holds the numbering, so the window, its templates and
    // the command-line tool all write the same batch from the same model.
    static std::optional<batch_job> of(const form_model& model);

    // A writer at the batch's first number; each call starts a fresh run.
    batch_writer writer() const;
    // The numbers of the batch's first record, as the writer starts from them.
    record_numbers first_numbers() const;
    // The sizes of the batch's files as they would be written.
    batch_size sizes() const;
};

} // namespace veltora
