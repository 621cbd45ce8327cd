/*
 * Builds tool tips line by line and hands them to give_readable_tip. Form fields are found through
 * the binding, page fields come with their widgets; both take their label and rule from a field
 * row.
 */
#include "readable_tips.h"

#include "field_marks.h"
#include "form_binding.h"
#include "form_fields.h"
#include "form_texts.h"
#include "registry_rules.h"
#include "tab_pages.h"

#include <QSpinBox>
#include <QStringList>

namespace {

// The label is the first line; with no further lines it is the whole tip.
QString tip(const QString& label, const QStringList& lines) {
    return (QStringList{label} + lines).join(QLatin1Char('\n'));
}

QString rule_text(const veltora::registry_rule& rule) {
    return form_text::tr(rule.text);
}

} // namespace

void give_form_tips(const form_binding& binding,
                    const std::map<const QWidget*, const char*>& hints) {
    for (const veltora::field_row& row : veltora::form_fields()) {
        if (row.kind == veltora::field_kind::choice || row.kind == veltora::field_kind::flag)
            continue;
        for (QWidget* field : binding.widgets(row)) {
            QStringList lines;
            // Hints are keyed by widget, not by row, so widgets sharing a row can differ; one
            // without a hint goes straight to the rule.
            if (const auto hint = hints.find(field); hint != hints.end())
                lines.append(form_text::tr(hint->second));
            if (row.rule)
                lines.append(rule_text(*row.rule));
            give_readable_tip(field, tip(form_text::tr(row.label), lines));
        }
    }
}

void give_page_tips(const std::vector<means_page_field>& fields) {
    for (const means_page_field& field : fields) {
        QStringList lines;
        if (field.row->rule)
            lines.append(rule_text(*field.row->rule));
        // The cast gives null for other widgets, which get no year line. The limits are read now,
        // so a range changed later needs the tips given again.
        if (const auto* const year = qobject_cast<const QSpinBox*>(field.widget))
            lines.append(
                form_text::tr(form_text::tip_issue_year).arg(year->minimum()).arg(year->maximum()));
        give_readable_tip(field.widget, tip(form_text::tr(field.row->label), lines));
    }
}
