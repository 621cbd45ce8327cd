#pragma once

#include "journal.h"

#include <QString>

#include <vector>

namespace veltora {

// Whether a batch's files are still the bytes that were written: each file read
// again and its SHA-256 compared with the digest recorded while writing (a size
// that differs already tells, without reading).
enum class file_state { as_written, changed, missing, unreadable };
// As the operator reads it: "как записан", "изменён", "отсутствует", "не читается".
QString file_state_text(file_state state);

struct file_verdict {
    journal_file file;
    QString path; // folder/name, as the journal recorded it
    file_state state = file_state::as_written;
    QString reason; // what was found instead; empty when as written
};

struct batch_verification {
    std::vector<file_verdict> files; // in the batch's order
    QString failure;                 // the journal could not be read, or no such batch
    // Every file as written (a batch without files is trivially so).
    bool intact() const;
};

batch_verification verify_batch(journal& keeper, qint64 batch);

} // namespace veltora
