#pragma once

// A value for one row of the form's table, unlike the default form's, of the
// row's kind and within the limits of the row and of its widget.

#include "form_fields.h"

#include <memory>

inline void change_value(const veltora::field_row& row, veltora::form_model& model) {
    using veltora::field_kind;
    switch (row.kind) {
    case field_kind::text:
        model.*row.text = QStringLiteral("Значение %1").arg(QLatin1String(row.key));
        break;
    case field_kind::date:
        model.*row.text = QStringLiteral("2024-03-05");
        break;
    case field_kind::flag:
        model.*row.flag = !(model.*row.flag);
        break;
    case field_kind::whole:
        model.*row.number = row.maximum;
        break;
    case field_kind::optional_year:
        model.*row.optional_number = row.maximum;
        break;
    case field_kind::choice:
        row.set(model, (row.get(model) + 1) % int(row.names.size()));
        break;
    case field_kind::number_list:
        (model.*row.numbers).list = std::make_shared<const veltora::number_list>(
            veltora::listed_entries({QStringLiteral("А-1"), QStringLiteral("А-2")}, {}));
        break;
    }
}
