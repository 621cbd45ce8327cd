// The form read as one plain value: every widget the operator fills, as typed,
// every choice, the stored dates and the data tabs of both strips in tab order;
// and the way back, a model typed into the form. The core turns the model into
// the record and judges it; nothing here decides a rule.

#include "main_window.h"

#include <QComboBox>

// The form's widgets bound once; the dates' values are the stored dates behind
// them, and the method without means is cleared while the form is typed in, as
// it locks the means sections until the strips are rebuilt (show_form).
void main_window::bind_form() {
    binding.emplace(this);
    binding->stored_date = [this](const QLineEdit* date_field) {
        return dates->stored(date_field);
    };
    binding->show_date = [this](QLineEdit* date_field, const QString& stored) {
        dates->show(date_field, stored);
    };
    binding->choose = [this](QComboBox* box, int) {
        box->setCurrentIndex(0);
        switches->method_chosen(sender());
    };
}

veltora::form_model main_window::current_form() const {
    veltora::form_model form;
    binding->read(form);
    form.numbers = {number_lists->list(), number_lists->sticker_mode()};
    strips->read(form);
    emit form_read();
    return form;
}

veltora::form_model main_window::capture_form() {
    veltora::form_model form = current_form();
    if (const auto counter = veltora::unconverted_counter(form))
        mark(binding->widget_of(*counter));
    return form;
}

// --- The inverse: a model typed into the form ---------------------------------

// Every widget is set through its own setter, so that each change notification
// runs as if the operator had made it: the mode switches enable their fields and
// the strips grow through their own add mechanism. The table puts choices before
// the fields they enable, and the reduced-scope box before its description,
// which unchecking clears. A method without means locks the means sections, so
// the method is cleared in its turn, the strips are rebuilt after every field,
// and the method is chosen last.
void main_window::show_form(const veltora::form_model& form) {
    binding->write(form);
    number_lists->use(form.numbers.list);
    ui.checkBox_sticker_run->setChecked(form.numbers.stickers == veltora::sticker_mode::run);
    strips->rebuild(form);
    ui.comboBox->setCurrentIndex(form.oMethod);
    switches->method_chosen(sender());

    // Every tab is judged in full, as after the operator has visited it, so that
    // marks, alert lines, titles and the gate tell the truth at once.
    tab_left.fill(true);
    check(veltora::form_tab::instrument, sender());
    check_tab_2(sender());
    check_tab_3(sender());
    check(veltora::form_tab::conditions, sender());
}
