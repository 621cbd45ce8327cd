#pragma once

#include <QString>

namespace veltora {

struct form_model;

// The invariant text around each record's number, built once per batch.
// Lines end in "\n"; file_bytes() turns them into the file's CR LF.
struct record_text {
    QString body_part_1;    // from <kvel:result> to the type element
    QString number_element; // "kvel:manufactureNum" or "kvel:inventoryNum"
    QString body_part_3;    // from the year (or modification) to </kvel:result>
    // Where, in body_part_3, the sticker line stands (`sticker_length` characters,
    // 0 when the sticker field is empty) or would stand: just inside
    // <kvel:applicable>. -1 for an unfit verdict, which carries no sticker. A batch
    // whose instruments each carry their own sticker number puts it there.
    int sticker_at = -1;
    int sticker_length = 0;
};

// The record of the form, walked along the form's field rows in the record's
// order: only the fields its choices make count, each as it is written.
record_text collecting_data(const form_model& form);

// One record's number element line, for tests and small callers; the writer
// builds the same line from pre-encoded pieces.
QString body_part_2(const record_text& text, const QString& serial_number);

} // namespace veltora
