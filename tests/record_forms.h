#pragma once

// Forms whose record the tests of the record text and the writer read: the
// record is always the form's, so a test states a form and changes from it only
// what it is about.

#include "form_fields.h"
#include "form_model.h"
#include "record_text.h"

// An ordinary complete record: the golden records of the plain kind are its bytes.
inline veltora::form_model plain_record_form() {
    veltora::form_model form;
    form.mitypeNumber = QStringLiteral("12345-67");
    form.modification = QStringLiteral("ИМ-2");
    form.signCipher = QStringLiteral("ГСЧ");
    form.miOwner = QStringLiteral("ООО Поверка");
    form.vrfDate = QStringLiteral("2024-03-15");
    form.signPass = true;
    form.signMi = true;
    form.method = QStringLiteral("МП 207-001-2020");
    form.temperature = QStringLiteral("20 °C");
    form.pressure = QStringLiteral("101 кПа");
    form.hymidity = QStringLiteral("50 %");
    return form;
}

// A form whose every text, the three type texts and the dates among them,
// holds `value`; the record then writes it wherever the choices let a text stand.
inline veltora::form_model every_text(const QString& value) {
    veltora::form_model form;
    for (const veltora::field_row& row : veltora::form_fields())
        if (row.kind == veltora::field_kind::text || row.kind == veltora::field_kind::date)
            form.*row.text = value;
    return form;
}

// The whole record of one instrument numbered `number`, as a file holds it but
// for its line ends.
inline QString whole_record(const veltora::record_text& text, const QString& number) {
    return text.body_part_1 + veltora::body_part_2(text, number) + text.body_part_3;
}
