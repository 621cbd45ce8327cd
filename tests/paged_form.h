#pragma once

// A complete form whose two means strips hold `pages` data tabs each, every tab
// filled: what opening many pages is measured and counted with.

#include "form_model.h"

namespace veltora {

inline form_model form_with_pages(int pages) {
    form_model form;
    form.mitypeNumber = QStringLiteral("12345-67");
    form.modification = QStringLiteral("М-1");
    form.serial_counter = QStringLiteral("1");
    form.signCipher = QStringLiteral("АБВ");
    form.miOwner = QStringLiteral("ООО");
    form.vrfDate = QStringLiteral("2024-03-15");
    form.method = QStringLiteral("МП");
    form.temperature = QStringLiteral("20");
    form.pressure = QStringLiteral("101");
    form.hymidity = QStringLiteral("50");
    for (int page = 0; page < pages; ++page) {
        form.reference_materials.push_back(
            {QStringLiteral("ГСО %1").arg(page), 2000 + page % 60, QString::number(page), {}});
        form.measuring_instruments.push_back(
            {QStringLiteral("%1-13").arg(page), page % 2 ? QString::number(page) : QString(),
             page % 2 ? QString() : QStringLiteral("ИНВ-%1").arg(page)});
    }
    return form;
}

} // namespace veltora
