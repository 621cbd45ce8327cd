// The mode switches: each enables the fields its choice makes count (the core's
// table says which), disables the others and takes their red marks off, and
// re-checks the tab whose needs changed.

#include "main_window.h"

#include "form_fields.h"

// A disabled field keeps no red mark; an amber one goes with its tab's next
// check, which also takes its tool tip.
void main_window::enable_chosen_fields() {
    const veltora::form_model form = current_form();
    for (const veltora::field_row& row : veltora::form_fields()) {
        if (row.active == veltora::activation::always)
            continue;
        const bool active = veltora::is_active(form, row);
        for (QWidget* const field : binding->widgets(row)) {
            field->setEnabled(active);
            if (!active && is_marked(field))
                unmark(field);
        }
    }
    // The labels that grey with their field.
    using veltora::activation;
    ui.label_9->setEnabled(veltora::is_active(form, activation::fit));
    ui.label_10->setEnabled(veltora::is_active(form, activation::unfit));
    ui.label_30->setEnabled(veltora::is_active(form, activation::reduced_scope));
}

void main_window::onClicked_type_SI() {
    enable_chosen_fields();
    check(veltora::form_tab::instrument);
}

void main_window::onClicked_zavNumber() {
    enable_chosen_fields();
    check(veltora::form_tab::instrument);
}

void main_window::onClicked_applic_inapplic() {
    enable_chosen_fields();
    check_tab_2();
}

void main_window::onClicked_comboBox() {
    enable_chosen_fields();
    if (ui.comboBox->currentIndex() != 0) {
        ui.toolBox->setEnabled(false);
        ui.label_24->hide();
        ui.line_3->hide();
    } else {
        ui.toolBox->setEnabled(true);
        check_tab_3();
    }
}

// Unchecking loses the description on purpose; clearing the field re-checks
// tab 4 through its change notification.
void main_window::onClicked_checkBox_4() {
    enable_chosen_fields();
    if (ui.checkBox_4->isChecked())
        check(veltora::form_tab::conditions);
    else
        ui.textEdit_3->clear();
}
