#pragma once

#include "journal.h"

#include <QIODevice>
#include <QString>

#include <vector>

namespace veltora {

// The batches `ids` (all of them, newest first, when empty) as CSV, one row per
// batch with the facts the journal window shows, after a header row.
//
// Written like the number lists the lab already reads: UTF-8 without a byte
// order mark, ';' between fields, CR LF after each row, and a field in double
// quotes (its quotes doubled) only when it holds ';', '"', a line break or
// starts or ends with a space. Returns why it could not be written, or an empty
// text.
QString export_csv(journal& keeper, const std::vector<qint64>& ids, QIODevice& out);

// One field as a row of that CSV holds it.
QString csv_field(const QString& value);

} // namespace veltora
