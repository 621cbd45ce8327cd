// Readable fields: every field of the form carries its full label and rule as a
// tooltip, the registry's rules from its one table, and the number fields have
// captions over their columns.

#include "main_window.h"

#include "form_fields.h"
#include "form_texts.h"
#include "number_captions.h"
#include "registry_rules.h"
#include "tab_pages.h"

#include <QComboBox>
#include <QSpinBox>

namespace {

QString tip(const QString& label, const QString& rule) {
    return rule.isEmpty() ? label : label + QLatin1Char('\n') + rule;
}

} // namespace

void main_window::make_number_captions() {
    // Over the serial number's row; the designation's row below shares the columns.
    number_captions = add_caption_row(ui.gridLayout, 5, 1,
                                      {form_text::tr(form_text::caption_prefix),
                                       form_text::tr(form_text::caption_counter),
                                       form_text::tr(form_text::caption_tail)});
}

void main_window::give_tooltips() {
    using veltora::registry_rule;
    // Every field the registry limits, whichever choice makes it count; the means
    // pages' fields are given theirs as each page is added.
    const std::vector<veltora::field_row>& rows = veltora::form_fields();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (!rows[index].rule || *rows[index].rule == registry_rule::instrument_number)
            continue;
        const veltora::registry_rule_row& rule = veltora::registry_rule_of(*rows[index].rule);
        for (QWidget* field : field_widgets[index])
            field->setToolTip(tip(form_text::tr(rule.field), form_text::tr(rule.text)));
    }
    // The number's pieces name their part; the length rule is the whole number's.
    const QString number_rule =
        form_text::tr(veltora::registry_rule_of(registry_rule::instrument_number).text);
    const QString serial = form_text::tr(form_text::serial_number_label);
    const QString designation = form_text::tr(form_text::designation_label);
    const struct {
        QWidget* field;
        QString label;
        QString rule;
    } own[] = {
        {ui.lineEdit_5, serial + form_text::tr(form_text::tip_prefix), number_rule},
        {ui.lineEdit_27, serial + form_text::tr(form_text::tip_counter), number_rule},
        {ui.lineEdit_25, serial + form_text::tr(form_text::tip_tail), number_rule},
        {ui.lineEdit_6, designation + form_text::tr(form_text::tip_prefix), number_rule},
        {ui.lineEdit_29, designation + form_text::tr(form_text::tip_counter), number_rule},
        {ui.lineEdit_26, designation + form_text::tr(form_text::tip_tail), number_rule},
        {ui.spinBox_3, ui.label_39->text(), form_text::tr(form_text::tip_total)},
        {ui.spinBox_4, ui.label_40->text(), form_text::tr(form_text::tip_per_file)},
        {ui.spinBox, ui.label_3->text(), form_text::tr(form_text::tip_year)},
        {ui.lineEdit_9, ui.label_5->text(), form_text::tr(form_text::tip_date)},
        {ui.lineEdit_10, ui.label_6->text(), form_text::tr(form_text::tip_valid_date)},
        {ui.comboBox, ui.label_44->text(), form_text::tr(form_text::tip_method)},
    };
    for (const auto& entry : own)
        entry.field->setToolTip(tip(entry.label, entry.rule));
}

// Only the new page: a template of hundreds of pages adds them one by one.
void main_window::give_page_tooltips(QWidget* page) {
    using veltora::registry_rule;
    const auto rule_tip = [](registry_rule rule) {
        const veltora::registry_rule_row& row = veltora::registry_rule_of(rule);
        return tip(form_text::tr(row.field), form_text::tr(row.text));
    };
    if (auto* const material = qobject_cast<TabPage_SO*>(page)) {
        material->lineEditType->setToolTip(rule_tip(registry_rule::material_type));
        material->lineEditSerialNumber->setToolTip(rule_tip(registry_rule::material_number));
        material->lineEditSpecifications->setToolTip(
            rule_tip(registry_rule::material_characteristics));
        material->spinBoxManufYear->setToolTip(
            tip(material->labelYearOfIssue->text(), form_text::tr(form_text::tip_year)));
    } else if (auto* const instrument = qobject_cast<TabPage_SI*>(page)) {
        instrument->lineEditTypeSI->setToolTip(rule_tip(registry_rule::means_instrument_type));
        const QString number = rule_tip(registry_rule::means_instrument_number);
        instrument->lineEditZavNumber->setToolTip(number);
        instrument->lineEditInventory->setToolTip(number);
    }
}
