// The form read as one plain value: every widget the operator fills, as typed,
// every choice, the stored dates and the data tabs of both strips in tab order;
// and the way back, from a field the core judged to the widget that shows it.
// The core turns the model into the record and judges it; nothing here decides
// a rule.

#include "main_window.h"

#include "date_text.h"
#include "form_fields.h"
#include "tab_pages.h"
#include "text_rules.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTextDocument>

namespace {

// The special value text of the year box: no year given.
const QString no_year = QStringLiteral("-");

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

// The widgets of every row of the form's table, found once by their object names.
void main_window::bind_field_widgets() {
    for (const veltora::field_row& row : veltora::form_fields()) {
        std::vector<QWidget*> widgets;
        for (const char* name : row.widgets) {
            QWidget* const widget = findChild<QWidget*>(QLatin1String(name));
            Q_ASSERT_X(widget, "bind_field_widgets", name);
            widgets.push_back(widget);
        }
        field_widgets.push_back(std::move(widgets));
    }
}

namespace {

// Not toPlainText(), which turns no-break spaces into spaces and Shift+Enter
// into a paragraph end: the value keeps what was typed.
QString text_of(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->text();
    return veltora::typed_document_text(
        static_cast<const QTextEdit*>(widget)->document()->toRawText());
}

void set_text(QWidget* widget, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(text);
    else
        static_cast<QTextEdit*>(widget)->setPlainText(text);
}

// The first checked button of a choice; with none checked, the last.
int checked_index(const std::vector<QWidget*>& buttons) {
    for (std::size_t index = 0; index < buttons.size(); ++index)
        if (static_cast<const QAbstractButton*>(buttons[index])->isChecked())
            return int(index);
    return int(buttons.size()) - 1;
}

} // namespace

veltora::form_model main_window::current_form() const {
    veltora::form_model form;
    const std::vector<veltora::field_row>& rows = veltora::form_fields();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const veltora::field_row& row = rows[index];
        if (field_widgets[index].empty())
            continue; // the number list and the sticker mode, below
        QWidget* const widget = field_widgets[index].front();
        switch (row.kind) {
        case veltora::field_kind::text:
            form.*row.text = text_of(widget);
            break;
        case veltora::field_kind::date:
            form.*row.text = widget == ui.lineEdit_9 ? stored_vrf_date : stored_valid_date;
            break;
        case veltora::field_kind::flag:
            form.*row.flag = static_cast<const QAbstractButton*>(widget)->isChecked();
            break;
        case veltora::field_kind::whole:
            if (const auto* box = qobject_cast<const QComboBox*>(widget))
                form.*row.number = box->currentIndex();
            else
                form.*row.number = static_cast<const QSpinBox*>(widget)->value();
            break;
        case veltora::field_kind::optional_year: {
            const auto* box = static_cast<const QSpinBox*>(widget);
            form.*row.optional_number =
                box->text() == no_year ? std::nullopt : std::optional<int>(box->value());
            break;
        }
        case veltora::field_kind::choice:
            row.set(form, checked_index(field_widgets[index]));
            break;
        case veltora::field_kind::number_list:
            break;
        }
    }
    form.numbers = {number_list_in_use, chosen_sticker_mode()};
    form.reference_materials = page_values<TabPage_SO>(ui.tabWidget_2);
    form.measuring_instruments = page_values<TabPage_SI>(ui.tabWidget_3);
    return form;
}

// --- The inverse: a model typed into the form ---------------------------------

// Every widget is set through its own setter, so that each change notification
// runs as if the operator had made it: the mode switches enable their fields and
// the strips grow through their own add mechanism. Choices come before the
// fields they enable, and the reduced-scope box before its description, which
// unchecking clears.
// Every widget is set through its own setter, so that each change notification
// runs as if the operator had made it: the mode switches enable their fields and
// the strips grow through their own add mechanism. The table puts choices before
// the fields they enable, and the reduced-scope box before its description,
// which unchecking clears. A method without means locks the means sections, so
// the method is cleared in its turn, the strips are rebuilt after every field,
// and the method is chosen last.
void main_window::show_form(const veltora::form_model& form) {
    const std::vector<veltora::field_row>& rows = veltora::form_fields();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const veltora::field_row& row = rows[index];
        if (field_widgets[index].empty())
            continue; // the number list and the sticker mode, below
        QWidget* const widget = field_widgets[index].front();
        switch (row.kind) {
        case veltora::field_kind::text:
            set_text(widget, form.*row.text);
            break;
        case veltora::field_kind::date:
            show_date(static_cast<QLineEdit*>(widget), form.*row.text);
            break;
        case veltora::field_kind::flag:
            static_cast<QAbstractButton*>(widget)->setChecked(form.*row.flag);
            break;
        case veltora::field_kind::whole:
            if (widget == ui.comboBox) {
                ui.comboBox->setCurrentIndex(0);
                onClicked_comboBox();
            } else {
                static_cast<QSpinBox*>(widget)->setValue(form.*row.number);
            }
            break;
        case veltora::field_kind::optional_year: {
            auto* const box = static_cast<QSpinBox*>(widget);
            box->setValue((form.*row.optional_number).value_or(box->minimum()));
            break;
        }
        case veltora::field_kind::choice:
            static_cast<QAbstractButton*>(field_widgets[index][std::size_t(row.get(form))])
                ->setChecked(true);
            break;
        case veltora::field_kind::number_list:
            break;
        }
    }
    use_number_list(form.numbers.list);
    ui.checkBox_sticker_run->setChecked(form.numbers.stickers == veltora::sticker_mode::run);
    rebuild_strips(form);
    ui.comboBox->setCurrentIndex(form.oMethod);
    onClicked_comboBox();

    // Every tab is judged in full, as after the operator has visited it, so that
    // marks, alert lines, titles and the gate tell the truth at once.
    tab_left.fill(true);
    check_tab_1();
    check_tab_2();
    check_tab_3();
    check_tab_4();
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
    const std::vector<veltora::field_row>& rows = veltora::form_fields();
    const veltora::field_row* const row = veltora::row_of(field);
    if (!row)
        return nullptr;
    // The number list and the sticker mode are shown by rows of their own.
    const std::vector<QWidget*>& widgets = field_widgets[std::size_t(row - rows.data())];
    return widgets.empty() ? nullptr : widgets.front();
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
