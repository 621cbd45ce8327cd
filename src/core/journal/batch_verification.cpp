/*
 * Checks a batch's files on disk against what the journal recorded for them. verify_batch looks up
 * the batch, then its files, and passes each entry to verdict_of, which runs the cheap checks
 * before reading any content. The caller gets either one verdict per file or a failure with no
 * verdicts, and intact() folds both into one answer.
 */
#include "batch_verification.h"

#include "sha256_digest.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace veltora {

QString file_state_text(file_state state) {
    switch (state) {
    case file_state::as_written:
        return QStringLiteral("как записан");
    case file_state::changed:
        return QStringLiteral("изменён");
    case file_state::missing:
        return QStringLiteral("отсутствует");
    case file_state::unreadable:
        return QStringLiteral("не читается");
    }
    return {};
}

// The failure must count here: a failed verification has no files, and all_of over none is true.
bool batch_verification::intact() const {
    return failure.isEmpty() &&
           std::all_of(files.cbegin(), files.cend(), [](const file_verdict& verdict) {
               return verdict.state == file_state::as_written;
           });
}

namespace {

// The verdict starts as as_written, and the first check that fails settles it.
file_verdict verdict_of(const journal_file& file) {
    file_verdict verdict;
    verdict.file = file;
    verdict.path = QDir(file.folder).filePath(file.name);
    const QFileInfo found(verdict.path);
    if (!found.exists()) {
        verdict.state = file_state::missing;
        return verdict;
    }
    if (!found.isFile()) {
        verdict.state = file_state::changed;
        verdict.reason = QStringLiteral("на его месте не файл");
        return verdict;
    }
    // With 1200 bytes recorded and 1000 found, the file is changed and no digest is computed.
    if (found.size() != file.size) {
        verdict.state = file_state::changed;
        verdict.reason =
            QStringLiteral("размер %1 байт, записано %2").arg(found.size()).arg(file.size);
        return verdict;
    }
    // An entry made without a digest can only be judged by its size.
    if (file.sha256.isEmpty())
        return verdict;
    QString failure;
    const QString digest = sha256_digest::of_file(verdict.path, &failure);
    // Tested before the comparison, or an unreadable file would pass for a changed one.
    if (digest.isEmpty()) {
        verdict.state = file_state::unreadable;
        verdict.reason = failure;
    } else if (digest.compare(file.sha256, Qt::CaseInsensitive) != 0) {
        verdict.state = file_state::changed;
        verdict.reason = QStringLiteral("содержимое другое (SHA-256 %1)").arg(digest);
    }
    return verdict;
}

} // namespace

batch_verification verify_batch(journal& keeper, qint64 batch) {
    batch_verification result;
    const journal::batch_result entry = keeper.batch(batch);
    // files_of gives an empty list without a failure for an unknown id, which intact() would
    // accept.
    if (!entry.failure.isEmpty() || !entry.batch) {
        result.failure = !entry.failure.isEmpty() ? entry.failure
                                                  : QStringLiteral("Журнал %1: партии %2 нет.")
                                                        .arg(keeper.location().described())
                                                        .arg(batch);
        return result;
    }
    const journal::files_result files = keeper.files_of(batch);
    if (!files.failure.isEmpty()) {
        result.failure = files.failure;
        return result;
    }
    for (const journal_file& file : files.files)
        result.files.push_back(verdict_of(file));
    return result;
}

} // namespace veltora
