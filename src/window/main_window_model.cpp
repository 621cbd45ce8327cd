// The form read as one plain value: every widget the operator fills, as typed,
// every choice, the stored dates and the data tabs of both strips in tab order;
// and the way back, from a field the core judged to the widget that shows it.
// The core turns the model into the record and judges it; nothing here decides
// a rule.

#include "main_window.h"

#include "date_text.h"
#include "form_fields.h"
#include "tab_pages.h"

#include <QComboBox>

namespace {

// Every tab of a means strip but the last, which is the add tab.
template <typename Page> std::vector<Page*> data_tabs(const QTabWidget* strip) {
    std::vector<Page*> pages;
    for (int index = 0; index + 1 < strip->count(); ++index)
        if (auto* page = qobject_cast<Page*>(strip->widget(index)))
            pages.push_back(page);
    return pages;
}

// The data tabs as the form model holds them, in tab order.
template <typename Page>
std::vector<typename Page::value_type> page_values(const QTabWidget* strip) {
    std::vector<typename Page::value_type> values;
    for (const Page* page : data_tabs<Page>(strip))
        values.push_back(page->value());
    return values;
}

} // namespace

std::vector<TabPage_SO*> main_window::reference_material_pages() const {
    return data_tabs<TabPage_SO>(ui.tabWidget_2);
}

std::vector<TabPage_SI*> main_window::measuring_instrument_pages() const {
    return data_tabs<TabPage_SI>(ui.tabWidget_3);
}

namespace {

template <typename Page>
std::vector<means_page_field> fields_of_page(const std::vector<Page*>& pages, int page) {
    if (page < 0 || std::size_t(page) >= pages.size())
        return {};
    return pages[std::size_t(page)]->fields();
}

} // namespace

std::vector<means_page_field> main_window::page_fields_of(veltora::means_page kind,
                                                          int page) const {
    if (kind == veltora::means_page::reference_material)
        return fields_of_page(reference_material_pages(), page);
    return fields_of_page(measuring_instrument_pages(), page);
}

// The form's widgets bound once; the dates' values are the stored dates behind
// them, and the method without means is cleared while the form is typed in, as
// it locks the means sections until the strips are rebuilt (show_form).
void main_window::bind_form() {
    binding.emplace(this);
    binding->stored_date = [this](const QLineEdit* date_field) {
        return date_field == ui.lineEdit_9 ? stored_vrf_date : stored_valid_date;
    };
    binding->show_date = [this](QLineEdit* date_field, const QString& stored) {
        show_date(date_field, stored);
    };
    binding->choose = [this](QComboBox* box, int) {
        box->setCurrentIndex(0);
        onClicked_comboBox();
    };
}

veltora::form_model main_window::current_form() const {
    veltora::form_model form;
    binding->read(form);
    form.numbers = {number_lists->list(), number_lists->sticker_mode()};
    form.reference_materials = page_values<TabPage_SO>(ui.tabWidget_2);
    form.measuring_instruments = page_values<TabPage_SI>(ui.tabWidget_3);
    emit form_read();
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
    rebuild_strips(form);
    ui.comboBox->setCurrentIndex(form.oMethod);
    onClicked_comboBox();

    // Every tab is judged in full, as after the operator has visited it, so that
    // marks, alert lines, titles and the gate tell the truth at once.
    tab_left.fill(true);
    check(veltora::form_tab::instrument);
    check_tab_2();
    check_tab_3();
    check(veltora::form_tab::conditions);
}

// The stored date, its shown text and the calendar's selection, as a typed date
// leaves them; an empty date clears the field and keeps the selection, as the
// calendar's clear button does.
void main_window::show_date(QLineEdit* date_field, const QString& stored) {
    stored_date_of(date_field) = stored;
    if (const auto date = veltora::read_stored_date(stored)) {
        date_field->setText(veltora::shown_date(*date));
        calendar_of(date_field).setSelectedDate(*date);
    } else {
        date_field->clear();
    }
}

// A date conflict has a message of its own and marks no field.
QWidget* main_window::widget_of(veltora::form_field field) const {
    if (field == veltora::form_field::validDate)
        return nullptr;
    // The number list and the sticker mode are shown by rows of their own.
    return binding->widget_of(field);
}

// A field of a means page shows on the page's fields whose rows name it.
std::vector<QWidget*> main_window::widgets_of(const veltora::field_state& state) const {
    if (const auto kind = veltora::page_of(state.field)) {
        std::vector<QWidget*> widgets;
        for (const means_page_field& field : page_fields_of(*kind, state.page))
            if (field.row->judged == state.field)
                widgets.push_back(field.widget);
        return widgets;
    }
    if (QWidget* const widget = widget_of(state.field))
        return {widget};
    return {};
}
