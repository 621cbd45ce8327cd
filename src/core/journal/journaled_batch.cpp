#include "journaled_batch.h"

#include "batch_summary.h"
#include "os_user.h"
#include "sha256_digest.h"
#include "text_rules.h"

#include "publish_gate.h"

#include <QDir>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace veltora {

namespace {

QString numbering_in_words(const batch_job& job) {
    const record_numbers first = job.first_numbers();
    const QString last = batch_summary::of(job).last_number;
    const QString run = job.plan.total_results == 1
                            ? first.current_number()
                            : first.current_number() + QStringLiteral(" … ") + last;
    return (job.form.numbers.list ? QStringLiteral("список: ") : QStringLiteral("счётчик: ")) + run;
}

} // namespace

batch_description describe_batch(const batch_job& job, const QString& template_name,
                                 const QByteArray& template_bytes) {
    const form_model& form = job.form;
    batch_description batch;
    batch.os_user = os_user_name();
    batch.verifier = written_text(form.metrologist);
    batch.template_name = template_name;
    if (!template_bytes.isNull()) {
        sha256_digest digest;
        digest.add(template_bytes.constData(), template_bytes.size());
        batch.template_sha256 = digest.finish();
    }
    batch.type_number = written_text(job.record.mitypeNumber);
    batch.modification = written_text(form.modification);
    batch.verification_date = form.vrfDate;
    batch.valid_until = form.fit ? form.validDate : QString();
    batch.fit = form.fit;
    batch.cipher = written_text(job.record.signCipher);
    batch.record_count = job.plan.total_results;
    batch.numbering = numbering_in_words(job);
    batch.stickers = form.numbers.stickers;
    // Only a record that carries a sticker line takes a sticker: an unfit verdict
    // writes none, whatever the list or the run holds.
    const bool stickers_written = job.text.sticker_at >= 0;
    if (stickers_written && form.numbers.stickers == sticker_mode::single)
        batch.single_sticker = written_text(form.stickerNum);
    batch.segments = segments_of(job.first_numbers(), job.plan.total_results,
                                 stickers_written && job.first_numbers().stickers_per_record());
    return batch;
}

journaled_batch::journaled_batch(journal& keeper, qint64 batch, QString directory)
    : keeper(keeper)
    , id(batch)
    , directory(std::move(directory)) {}

void journaled_batch::follow(batch_writer& writer) {
    writer.after_publish = [this](const published_file& file) { record(file); };
}

void journaled_batch::record(const published_file& file) {
    const QString failed =
        keeper.record_file(id, journal_file{QDir::toNativeSeparators(directory), file.name,
                                            file.size, file.sha256, file.records});
    if (failure.isEmpty())
        failure = failed;
}

QString journaled_batch::end(const std::optional<write_failure>& outcome) {
    // A batch whose files are all on stable storage is written, even when an
    // earlier file agreed to be replaced could not be removed afterwards.
    const bool written = !outcome || outcome->earlier_file_left;
    const QString failed = written ? keeper.finish_batch(id) : keeper.abort_batch(id);
    return failure.isEmpty() ? failed : failure;
}

journaled_write write_journaled(journal& keeper, const batch_description& batch,
                                batch_writer& writer, const QString& directory,
                                const batch_plan& plan) {
    publish_gate gate;
    std::mutex lock;
    std::condition_variable changed;
    std::optional<published_file> published;
    bool written = false;
    std::optional<write_failure> failure;
    writer.gate = &gate;
    // Whoever else follows the published files hears of each once it is recorded.
    const std::function<void(const published_file&)> also_told = writer.after_publish;
    // A published file is recorded before the next one is published, as when the
    // writer records its files itself: a batch cut short by a crash leaves the
    // journal every file but, at most, the last one published.
    writer.after_publish = [&](const published_file& file) {
        std::unique_lock<std::mutex> hold(lock);
        published = file;
        changed.notify_all();
        changed.wait(hold, [&] { return !published; });
    };
    // A long list's claims may cost the journal as much as the files cost the
    // disk: the two run side by side, and the gate keeps every file unpublished
    // until the claims are committed.
    std::thread writing([&] {
        std::optional<write_failure> outcome = writer.write(directory, plan);
        {
            const std::lock_guard<std::mutex> hold(lock);
            failure = std::move(outcome);
            written = true;
        }
        changed.notify_all();
    });

    journaled_write result;
    // The claims' commit publishes the files: it moves no page into the journal
    // file on the way. That is done aside while the files are published and
    // flushed, and a failure there only leaves it to a later commit.
    const QString held = keeper.hold_checkpoints(true);
    result.opened = keeper.open_batch(batch);
    std::optional<journaled_batch> entry;
    std::thread checkpointing;
    bool flushes_held = false;
    if (result.opened.batch != 0) {
        entry.emplace(keeper, result.opened.batch, QDir(directory).absolutePath());
        // Only now: the claims' commit above is synchronous.
        flushes_held = keeper.hold_file_flushes(true).isEmpty();
        gate.open();
        if (held.isEmpty())
            checkpointing = std::thread([&keeper] { keeper.checkpoint_aside(); });
    } else {
        gate.refuse();
    }
    for (;;) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return written || published; });
        if (!published)
            break;
        const published_file file = *published;
        hold.unlock();
        if (entry)
            entry->record(file);
        if (also_told)
            also_told(file);
        hold.lock();
        published.reset();
        changed.notify_all();
    }
    writing.join();
    if (checkpointing.joinable())
        checkpointing.join();
    if (held.isEmpty())
        keeper.hold_checkpoints(false);
    // The entry's closing commit makes its records durable: it must flush.
    const QString released = flushes_held ? keeper.hold_file_flushes(false) : QString();
    writer.gate = nullptr;
    writer.after_publish = also_told;
    if (entry) {
        result.failure = failure;
        const QString ended = entry->end(failure);
        result.journal_failure = ended.isEmpty() ? released : ended;
    }
    return result;
}

} // namespace veltora
