// Readable fields: every field of the form carries its label and rule as a
// tooltip, and the number fields have captions over their columns. The label
// is the field table's, the rule the registry table's; only the hints no table
// holds (how a value is written, what a count means) are written here.

#include "main_window.h"

#include "form_fields.h"
#include "form_texts.h"
#include "number_captions.h"
#include "registry_rules.h"
#include "tab_pages.h"

#include <QComboBox>
#include <QSpinBox>
#include <QStringList>

#include <map>

namespace {

constexpr char readable_tip_property[] = "readable_tip";

QString tip(const QString& label, const QStringList& lines) {
    return (QStringList{label} + lines).join(QLatin1Char('\n'));
}

QString rule_text(const veltora::registry_rule& rule) {
    return form_text::tr(rule.text);
}

} // namespace

void give_readable_tip(QWidget* field, const QString& tip) {
    field->setProperty(readable_tip_property, tip);
    field->setToolTip(tip);
}

void show_readable_tip(QWidget* field) {
    const QVariant tip = field->property(readable_tip_property);
    if (tip.isValid() && field->toolTip() != tip.toString())
        field->setToolTip(tip.toString());
}

void main_window::make_number_captions() {
    // Over the serial number's row; the designation's row below shares the columns.
    number_captions = add_caption_row(ui.gridLayout, 5, 1,
                                      {form_text::tr(form_text::caption_prefix),
                                       form_text::tr(form_text::caption_counter),
                                       form_text::tr(form_text::caption_tail)});
}

void main_window::give_tooltips() {
    const std::map<const QWidget*, const char*> hints = {
        {ui.lineEdit_5, form_text::tip_prefix},      {ui.lineEdit_25, form_text::tip_tail},
        {ui.lineEdit_6, form_text::tip_prefix},      {ui.lineEdit_26, form_text::tip_tail},
        {ui.spinBox_3, form_text::tip_total},        {ui.spinBox_4, form_text::tip_per_file},
        {ui.spinBox, form_text::tip_year},           {ui.lineEdit_9, form_text::tip_date},
        {ui.lineEdit_10, form_text::tip_valid_date}, {ui.comboBox, form_text::tip_method},
    };
    // Every field the operator types or picks a value in, whichever choice makes
    // it count; switches and boxes show their own words. The means pages' fields
    // are given theirs as each page is added.
    for (const veltora::field_row& row : veltora::form_fields()) {
        if (row.kind == veltora::field_kind::choice || row.kind == veltora::field_kind::flag)
            continue;
        for (QWidget* field : binding->widgets(row)) {
            QStringList lines;
            if (const auto hint = hints.find(field); hint != hints.end())
                lines.append(form_text::tr(hint->second));
            if (row.rule)
                lines.append(rule_text(*row.rule));
            give_readable_tip(field, tip(form_text::tr(row.label), lines));
        }
    }
}

// Only the new page: a template of hundreds of pages adds them one by one. Each
// field says its row's words and rule; a year box says its range.
void main_window::give_page_tooltips(const std::vector<means_page_field>& fields) {
    for (const means_page_field& field : fields) {
        QStringList lines;
        if (field.row->rule)
            lines.append(rule_text(*field.row->rule));
        if (const auto* const year = qobject_cast<const QSpinBox*>(field.widget))
            lines.append(
                form_text::tr(form_text::tip_issue_year).arg(year->minimum()).arg(year->maximum()));
        give_readable_tip(field.widget, tip(form_text::tr(field.row->label), lines));
    }
}
