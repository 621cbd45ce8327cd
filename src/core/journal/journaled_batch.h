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
    // Records one published file of the batch.
    void record(const published_file& file);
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

// A batch written while the journal claims its numbers, as the tool writes it:
// the files are written on a thread of their own under temporary names, and
// published only once the claims are committed; when the claims are refused, no
// file is published and none is left. The journal is used on the calling thread
// only: it claims, then records each file as the writer publishes it, and closes
// the entry ("записана" or "прервана") after the writer's flush.
struct journaled_write {
    journal::open_result opened;          // opened.batch == 0: refused, no file published
    std::optional<write_failure> failure; // the writer's, once claimed
    QString journal_failure;              // the journal's first failure once claimed
};
journaled_write write_journaled(journal& keeper, const batch_description& batch,
                                batch_writer& writer, const QString& directory,
                                const batch_plan& plan);

} // namespace veltora
