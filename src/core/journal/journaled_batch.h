#pragma once

#include "batch_job.h"
#include "journal.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace veltora {

// A batch written with the journal, the same way by the window and the tool:
//
//   batch_description batch = describe_batch(job, template_name, template_bytes);
//   journal::open_result opened = journal.open_batch(batch);   // refused: repeats or failure
//   //   repeats: the operator (or --allow-repeats) may say yes; then open again with
//   //   batch.allow_repeats = true, which the entry records.
//   journaled_batch entry(journal, opened.batch, directory);
//   batch_writer writer = job.writer();
//   entry.follow(writer);                  // each published file recorded with its digest
//   auto failure = writer.write(directory, job.plan);
//   QString journal_failure = entry.end(failure);   // "записана" or "прервана"
//
// The journal is a record of what was written, never a reason to stop writing: a
// file the journal could not take is still written, and the first such failure is
// given by end().

// What the journal keeps of `job`: the form's facts, the template it came from
// (its name and the SHA-256 of its bytes; both empty without one), and a walk of
// its records' instrument and sticker numbers as the files will hold them.
batch_description describe_batch(const batch_job& job, const QString& template_name,
                                 const QByteArray& template_bytes);

class journaled_batch final {
public:
    journaled_batch(journal& keeper, qint64 batch, QString directory);

    // Makes `writer` report each published file to the journal.
    void follow(batch_writer& writer);
    // Closes the entry after write() returned `outcome`: "записана" when it wrote
    // everything, else "прервана" with the files published so far. Returns the
    // first failure of the journal during the batch, or an empty text.
    QString end(const std::optional<write_failure>& outcome);

    qint64 batch() const { return id; }

private:
    journal& keeper;
    qint64 id;
    QString directory;
    QString failure;
};

} // namespace veltora
