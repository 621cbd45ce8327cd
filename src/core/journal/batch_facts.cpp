/*
 * Turns journal batches and search hits into texts for the operator. For batches, facts_of_batches
 * lists the journal once, then add_facts asks it for the ends of each wanted batch and facts_of
 * merges the two. The first failure stops the walk and is passed on in the result.
 */
#include "batch_facts.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>

namespace veltora {

namespace {

QString range_text(const QString& first, const QString& last) {
    // Equal ends collapse to one value: 5 and 5 give "5", 5 and 9 give "5 – 9"; two empty ends
    // give an empty text.
    if (first == last)
        return first;
    return first + QStringLiteral(" – ") + last;
}

} // namespace

QString batch_facts::numbers() const {
    return range_text(first_number, last_number);
}

QString batch_facts::stickers() const {
    return range_text(first_sticker, last_sticker);
}

QString local_time_text(const QString& utc) {
    QDateTime instant = QDateTime::fromString(utc, Qt::ISODateWithMs);
    // Text that does not parse is shown as stored instead of being lost.
    if (!instant.isValid())
        return utc;
    // Relabels the clock reading without shifting it. A text with no zone suffix is parsed as
    // local time, and toLocalTime would then change nothing; marked as UTC, 09:30 becomes 12:30
    // where local time is three hours ahead.
    instant.setTimeSpec(Qt::UTC);
    return instant.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

batch_facts facts_of(const journal_batch& batch, const journal::batch_ends& ends) {
    batch_facts facts;
    facts.id = batch.id;
    facts.date = local_time_text(batch.started_utc);
    facts.verifier = batch.verifier;
    facts.type_number = batch.type_number;
    facts.count = batch.record_count;
    facts.first_number = ends.first_number;
    facts.last_number = ends.last_number;
    // A batch with one sticker keeps it on the batch, not on its records.
    if (!batch.single_sticker.isEmpty()) {
        facts.first_sticker = facts.last_sticker = batch.single_sticker;
    } else {
        facts.first_sticker = ends.first_sticker;
        facts.last_sticker = ends.last_sticker;
    }
    facts.folder = ends.folder;
    facts.not_uploaded = !batch.not_uploaded_utc.isEmpty();
    facts.not_uploaded_reason = batch.not_uploaded_reason;
    facts.not_uploaded_by = batch.not_uploaded_by;
    // The not-uploaded mark outranks the batch's own status, which is then not shown.
    facts.status = facts.not_uploaded ? QStringLiteral("не загружена") : status_text(batch.status);
    return facts;
}

QString hit_text(const journal_hit& hit) {
    QString text = QStringLiteral("партия %1: %2")
                       .arg(hit.batch)
                       .arg(hit.sticker ? QStringLiteral("наклейка") : QStringLiteral("номер СИ"));
    // Position 0 stands for a sticker kept on the batch itself, so such a hit has no record
    // number, here or within the file below.
    text += hit.position == 0 ? QStringLiteral(", наклейка всей партии")
                              : QStringLiteral(", запись %1 партии").arg(hit.position);
    // Has to precede the path: joining the folder with an empty name would show the folder as if
    // it were the file.
    if (hit.file.isEmpty())
        return text + QStringLiteral(", файл ещё не записан");
    text += QStringLiteral(", файл %1")
                .arg(QDir::toNativeSeparators(QDir(hit.folder).filePath(hit.file)));
    if (hit.position != 0)
        text += QStringLiteral(", запись %1 в файле").arg(hit.position_in_file);
    return text;
}

namespace {

// On failure the batches added earlier stay in `result`, so a caller must look at `failure` before
// using them.
bool add_facts(journal& keeper, const journal_batch& batch, batch_facts_result& result) {
    const journal::batch_ends ends = keeper.ends_of(batch.id);
    if (!ends.failure.isEmpty()) {
        result.failure = ends.failure;
        return false;
    }
    result.batches.push_back(facts_of(batch, ends));
    return true;
}

} // namespace

batch_facts_result facts_of_batches(journal& keeper) {
    batch_facts_result result;
    const journal::batches_result all = keeper.list_batches();
    if (!all.failure.isEmpty()) {
        result.failure = all.failure;
        return result;
    }
    for (const journal_batch& batch : all.batches)
        if (!add_facts(keeper, batch, result))
            return result;
    return result;
}

batch_facts_result facts_of_batches(journal& keeper, const std::vector<qint64>& ids) {
    batch_facts_result result;
    const journal::batches_result all = keeper.list_batches();
    if (!all.failure.isEmpty()) {
        result.failure = all.failure;
        return result;
    }
    // The result follows the order of `ids`, and a repeated id gives a repeated entry. An id
    // absent from the list ends the call with a failure; it is not skipped.
    for (const qint64 id : ids) {
        const auto found =
            std::find_if(all.batches.cbegin(), all.batches.cend(),
                         [id](const journal_batch& batch) { return batch.id == id; });
        if (found == all.batches.cend()) {
            result.failure = QStringLiteral("Журнал %1: партии %2 нет.")
                                 .arg(keeper.location().described())
                                 .arg(id);
            return result;
        }
        if (!add_facts(keeper, *found, result))
            return result;
    }
    return result;
}

} // namespace veltora
