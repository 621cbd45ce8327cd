// The live checks: each tab check captures the form, takes the core's verdict
// for its tab, marks fields, sets the tab's alert line and ends with the
// generation gate. What counts as missing or malformed is the core's, read from
// the verdict where it is shown; the window keeps only the operator's history
// (which tabs have been left). Here is only how each verdict shows.

#include "main_window.h"

#include "form_texts.h"
#include "tab_pages.h"

#include <QToolButton>

#include <algorithm>

namespace {

using veltora::field_state;
using veltora::form_field;
using veltora::tab_verdict;

void set_marked(QWidget* field, bool marked) {
    if (marked)
        mark(field);
    else
        unmark(field);
}

} // namespace

// --- Field highlighting ---------------------------------------------------

// A field is marked exactly while it keeps its tab incomplete; a field of an
// alternative that is not chosen is never judged, so never marked.
void main_window::show_mark(const field_state& state) {
    for (QWidget* const field : widgets_of(state))
        set_marked(field, state.problem.has_value());
}

void main_window::universal_fields_checker(const tab_verdict& verdict) {
    for (const field_state& state : verdict.fields)
        show_mark(state);
}

// A sender that shows no judged field (a switch, a spin box, a clear button,
// the valid-until date) is unmarked, which leaves it as it looks.
void main_window::universal_fields_checker_with_sender(const tab_verdict& verdict) {
    auto* const source = qobject_cast<QWidget*>(sender());
    if (!source)
        return;
    for (const field_state& state : verdict.fields) {
        const std::vector<QWidget*> fields = widgets_of(state);
        if (std::find(fields.begin(), fields.end(), source) != fields.end()) {
            set_marked(source, state.problem.has_value());
            return;
        }
    }
    unmark(source);
}

// --- Tab checks -------------------------------------------------------------

// Until the operator has left a tab, only the field that changed shows its mark;
// from then on the whole tab does.
void main_window::mark_fields(const tab_verdict& verdict, bool whole_tab) {
    if (whole_tab)
        universal_fields_checker(verdict);
    else
        universal_fields_checker_with_sender(verdict);
}

// Tabs 1 and 4: their alert line follows the verdict once the tab is judged whole.
void main_window::show_verdict(const tab_verdict& verdict, bool whole_tab, QFrame* alert_line) {
    mark_fields(verdict, whole_tab);
    if (whole_tab)
        alert_line->setVisible(!verdict.complete());
}

void main_window::check(veltora::form_tab tab) {
    if (tab == veltora::form_tab::verification) {
        check_tab_2();
        return;
    }
    if (tab == veltora::form_tab::means) {
        check_tab_3();
        return;
    }
    clear_registry_line(tab);
    const veltora::form_model form = capture_form();
    show_verdict(veltora::judge(form, tab), was_left(tab), alert_line_of(tab));
    show_registry_rules(form, tab);
    start_to_create_application();
}

// The date conflict is judged only once the rest of the tab is filled, and it
// shows in both modes.
void main_window::show_date_conflict(const veltora::form_model& form) {
    const auto conflict = veltora::date_conflict_of(form.vrfDate, form.validDate);
    if (conflict)
        ui.label_43->setText(veltora::date_conflict_text(*conflict));
    ui.label_43->setVisible(conflict.has_value());
    ui.line_2->setVisible(conflict.has_value());
}

void main_window::check_tab_2() {
    clear_registry_line(veltora::form_tab::verification);
    const veltora::form_model form = capture_form();
    const tab_verdict verdict = veltora::judge(form, veltora::form_tab::verification);
    const bool whole_tab = was_left(veltora::form_tab::verification);
    mark_fields(verdict, whole_tab);

    // The date conflict and the sticker numbers have lines of their own; the
    // conflict waits only for the fields above it.
    const std::vector<field_state> problems = verdict.problems();
    const bool filled = std::all_of(problems.begin(), problems.end(), [](const field_state& state) {
        return state.field == form_field::validDate || state.field == form_field::stickerNum ||
               state.field == form_field::sticker_numbers;
    });
    if (filled)
        show_date_conflict(form);
    else if (whole_tab)
        ui.line_2->show();
    show_sticker_numbers(form, verdict);
    show_registry_rules(form, veltora::form_tab::verification);
    start_to_create_application();
}

void main_window::show_tab_3_problem(const QString& message) {
    ui.label_24->setText(message);
    ui.label_24->show();
    ui.line_3->show();
}

void main_window::check_tab_3() {
    clear_registry_line(veltora::form_tab::means);
    const veltora::form_model form = capture_form();
    const tab_verdict verdict = veltora::judge(form, veltora::form_tab::means);
    const field_state* const means = verdict.find(form_field::means);
    if (!means) { // a method without means is chosen
        ui.line_3->hide();
        ui.label_24->hide();
        show_registry_rules(form, veltora::form_tab::means);
        start_to_create_application();
        return;
    }

    const bool entered = !means->problem;
    ui.comboBox->setEnabled(!entered);
    ui.line_3->setVisible(!entered);
    ui.label_24->setVisible(!entered);
    // A message left by a tab that is gone must not stand for "nothing entered".
    if (!entered)
        ui.label_24->setText(form_text::tr(form_text::fill_at_least_one));

    check_reference_materials(verdict);
    check_measuring_instruments(form, verdict);

    // A strip whose tab was accepted after another strip's failing one hid the
    // line; the first failing tab's message stands while any tab fails.
    if (!verdict.complete()) {
        ui.line_3->show();
        ui.label_24->show();
    }
    show_registry_rules(form, veltora::form_tab::means);
    start_to_create_application();
}

namespace {

void set_add_button_enabled(const QTabWidget* strip, bool enabled) {
    if (QToolButton* const add_button = means_strip::add_button_of(strip))
        add_button->setEnabled(enabled);
}

} // namespace

// A failing tab of a means strip: reported, titled, and the add button held
// back until the tab is filled.
void main_window::report_means_tab(QTabWidget* strip, int index, const char* title,
                                   const char* message) {
    set_add_button_enabled(strip, false);
    show_tab_3_problem(form_text::tr(message));
    strip->setTabText(index, form_text::tr(title));
}

// A filled tab of a means strip: plain title, the add button free again.
void main_window::accept_means_tab(QTabWidget* strip, int index, const char* title) {
    strip->setTabText(index, form_text::tr(title));
    set_add_button_enabled(strip, true);
    ui.line_3->hide();
    ui.label_24->hide();
}

// Visits the reference-material tabs up to the first one without a type.
void main_window::check_reference_materials(const tab_verdict& verdict) {
    const std::vector<TabPage_SO*> pages = reference_material_pages();
    for (const field_state& type : verdict.fields) {
        if (type.field != form_field::reference_material_type)
            continue;
        const int index = ui.tabWidget_2->indexOf(pages[std::size_t(type.page)]);
        show_mark(type);
        if (type.problem) {
            report_means_tab(ui.tabWidget_2, index, form_text::reference_material_tab_incomplete,
                             form_text::check_reference_materials);
            return;
        }
        accept_means_tab(ui.tabWidget_2, index, form_text::reference_material_tab);
    }
}

// Visits the measuring-instrument tabs up to the first incomplete one; of a
// serial number and a designation, the one written disables the other.
void main_window::check_measuring_instruments(const veltora::form_model& form,
                                              const tab_verdict& verdict) {
    const std::vector<TabPage_SI*> pages = measuring_instrument_pages();
    for (const field_state& type : verdict.fields) {
        if (type.field != form_field::measuring_instrument_type)
            continue;
        TabPage_SI* const page = pages[std::size_t(type.page)];
        const int index = ui.tabWidget_3->indexOf(page);
        if (type.problem) {
            show_mark(type);
            report_means_tab(ui.tabWidget_3, index, form_text::measuring_instrument_tab_incomplete,
                             form_text::check_measuring_instruments);
            return;
        }
        // A tab with its type is accepted before its number is looked at, so
        // both number fields lose their marks here.
        const field_state& number =
            *verdict.find(form_field::measuring_instrument_number, type.page);
        for (QWidget* const field : widgets_of(number))
            unmark(field);
        show_mark(type);
        accept_means_tab(ui.tabWidget_3, index, form_text::measuring_instrument_tab);

        if (number.problem) {
            for (QWidget* const field : widgets_of(number))
                field->setEnabled(true);
            show_mark(number);
            report_means_tab(ui.tabWidget_3, index, form_text::measuring_instrument_tab_incomplete,
                             form_text::serial_or_designation);
            return;
        }
        const bool serial =
            veltora::chosen_number(form.measuring_instruments[std::size_t(type.page)]) ==
            veltora::instrument_number::serial_number;
        (serial ? page->lineEditInventory : page->lineEditZavNumber)->setEnabled(false);
    }
}

bool main_window::was_left(veltora::form_tab tab) const {
    return tab_left[std::size_t(tab)];
}

// The tab the operator leaves is checked in full from now on; tab 3 always is.
void main_window::test_filled_tabs() {
    if (tabCurrIndex >= 0 && tabCurrIndex < int(tab_left.size())) {
        tab_left[std::size_t(tabCurrIndex)] = true;
        check(veltora::form_tab(tabCurrIndex));
    }
    tabCurrIndex = ui.tabWidget->currentIndex();
}

// The button shows the gate's verdict through the generation's one view of it,
// so that a running generation keeps the button it needs. The gate is the
// core's verdict on the whole form, the same one the tab checks show; numbering
// that cannot number the batch is an incomplete field there like any other.
void main_window::start_to_create_application() {
    generation.gate_evaluated(veltora::is_complete(current_form()));
    emit form_judged();
}
