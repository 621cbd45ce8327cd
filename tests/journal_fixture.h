#pragma once

// A journal in a temporary folder holding batches written as the writer writes
// them: each file on disk, recorded with its size and SHA-256, the batch
// finished. Shared by the tests of the journal's views, its tool and its window.

#include "journal.h"
#include "sha256_digest.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct planned_batch {
    QString verifier = QStringLiteral("Иванов И. И.");
    QString type_number = QStringLiteral("12345-67");
    QString date = QStringLiteral("2026-12-01");
    QStringList numbers;
    QStringList stickers;   // one per number, or empty
    QString single_sticker; // the batch's one sticker when `stickers` is empty
    int per_file = 2;
    bool finish = true; // false: left "пишется"
};

inline QStringList numbered(const QString& prefix, int first, int last) {
    QStringList texts;
    for (int n = first; n <= last; ++n)
        texts << prefix + QString::number(n);
    return texts;
}

class journal_fixture final {
public:
    // A SQLite file in the fixture's folder, or the journal at `at` (a
    // PostgreSQL database); the batches' files go into the folder either way.
    explicit journal_fixture(const QString& at = QString()) {
        location = at.isEmpty() ? folder.filePath(QStringLiteral("journal.sqlite")) : at;
        auto opened = veltora::journal::open(location);
        handle = std::move(opened.handle);
        failure = opened.failure;
    }

    // Writes the batch into the subfolder `name` and returns its id (0 when the
    // journal refused it, `failure` saying why). `paths` gets its files.
    qint64 write(const QString& name, const planned_batch& planned, QStringList* paths = nullptr) {
        using namespace veltora;
        batch_description batch;
        batch.verifier = planned.verifier;
        batch.type_number = planned.type_number;
        batch.verification_date = planned.date;
        batch.record_count = planned.numbers.size();
        batch.stickers = planned.stickers.isEmpty() ? sticker_mode::single : sticker_mode::run;
        batch.single_sticker = planned.single_sticker;
        const QStringList numbers = planned.numbers;
        const QStringList stickers = planned.stickers;
        batch.segments = segments_of([numbers, stickers](const record_visitor& visit) {
            for (int i = 0; i < numbers.size(); ++i)
                visit(numbers.at(i), stickers.isEmpty() ? QString() : stickers.at(i));
        });
        const auto opened = handle->open_batch(batch);
        if (opened.batch == 0) {
            failure = opened.failure;
            return 0;
        }
        const QString out = folder.filePath(name);
        QDir().mkpath(out);
        for (int first = 0, part = 1; first < numbers.size(); first += planned.per_file, ++part) {
            const QStringList held = numbers.mid(first, planned.per_file);
            const QByteArray bytes = QStringLiteral("<application>%1</application>\r\n")
                                         .arg(held.join(QStringLiteral("</number><number>")))
                                         .toUtf8();
            const QString file_name = QStringLiteral("part_%1.xml").arg(part);
            QFile file(QDir(out).filePath(file_name));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                failure = QStringLiteral("cannot write ") + file.fileName();
                return 0;
            }
            sha256_digest digest;
            digest.add(bytes.constData(), bytes.size());
            const QString recorded =
                handle->record_file(opened.batch, {QDir::toNativeSeparators(out), file_name,
                                                   bytes.size(), digest.finish(), held.size()});
            if (!recorded.isEmpty()) {
                failure = recorded;
                return 0;
            }
            if (paths)
                paths->append(file.fileName());
        }
        if (planned.finish) {
            const QString finished = handle->finish_batch(opened.batch);
            if (!finished.isEmpty()) {
                failure = finished;
                return 0;
            }
        }
        return opened.batch;
    }

    QTemporaryDir folder;
    QString location;
    std::unique_ptr<veltora::journal> handle;
    QString failure;
};
