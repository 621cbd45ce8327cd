#pragma once

// A complete form whose two means strips hold `pages` data tabs each, every tab
// filled: what opening many pages is measured and counted with.

#include "complete_form.h"

namespace veltora {

inline form_model form_with_pages(int pages) {
    form_model form = complete_form();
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
