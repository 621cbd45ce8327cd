#pragma once

#include "journal.h"

#include <QString>

#include <vector>

namespace veltora {

// A batch as the journal's views show it (the window's table, the CSV export,
// veltora-journal list and show): texts made once here so that all three agree.
struct batch_facts {
    qint64 id = 0;
    QString date; // the start, in local time: dd.MM.yyyy HH:mm
    QString verifier;
    QString type_number;
    qint64 count = 0;
    QString first_number;
    QString last_number;
    QString first_sticker; // the batch's one sticker, or its first; empty without
    QString last_sticker;
    QString folder; // of its first file; empty before the first file
    QString status; // status_text, or "не загружена" once marked so
    bool not_uploaded = false;
    QString not_uploaded_reason;
    QString not_uploaded_by;

    // "first – last", or the one value when both are the same.
    QString numbers() const;
    QString stickers() const;
};

// An instant as the journal stores it (ISO 8601, UTC) in local time; the text
// as it is when it is no such instant.
QString local_time_text(const QString& utc);

batch_facts facts_of(const journal_batch& batch, const journal::batch_ends& ends);

// Where a search found a number, in words: "партия 3: номер СИ, запись 4 партии,
// файл …/part_2.xml, запись 2 в файле". The file's path is the journal's text.
QString hit_text(const journal_hit& hit);

struct batch_facts_result {
    std::vector<batch_facts> batches; // newest first
    QString failure;
};
batch_facts_result facts_of_batches(journal& keeper);
// The batches `ids` in that order; a missing one is a failure naming it.
batch_facts_result facts_of_batches(journal& keeper, const std::vector<qint64>& ids);

} // namespace veltora
