// The live checks: each tab check captures the form, takes the core's verdict
// for its tab, marks fields, sets the tab's alert line and ends with the
// generation gate. What counts as missing or malformed is the core's, read from
// the verdict where it is shown; the window keeps only the operator's history
// (which tabs have been left). Here is only how each verdict shows.

#include "main_window.h"

#include "form_texts.h"
#include "tab_pages.h"

#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

using veltora::field_state;
using veltora::form_field;
using veltora::tab_verdict;

constexpr char mark_property[] = "mark";
constexpr char alert_property[] = "alert";

const char* mark_name(veltora::field_mark mark) {
    switch (mark) {
    case veltora::field_mark::red:
        return "red";
    case veltora::field_mark::amber:
        return "amber";
    case veltora::field_mark::none:
        break;
    }
    return "";
}

// The style sheet matches the property only when the widget is polished again.
void set_property_shown(QWidget* widget, const char* property, const char* value) {
    if (widget->property(property).toString() == QLatin1String(value))
        return;
    widget->setProperty(property, QString::fromLatin1(value));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

// --- Marks ------------------------------------------------------------------

void set_mark(QWidget* field, veltora::field_mark mark) {
    set_property_shown(field, mark_property, mark_name(mark));
}

void mark(QWidget* field) {
    set_mark(field, veltora::field_mark::red);
}

void unmark(QWidget* field) {
    set_mark(field, veltora::field_mark::none);
}

bool is_marked(const QWidget* field) {
    return field->property(mark_property).toString() == QLatin1String("red");
}

void mark_registry(QWidget* field) {
    set_mark(field, veltora::field_mark::amber);
}

bool is_registry_marked(const QWidget* field) {
    return field->property(mark_property).toString() == QLatin1String("amber");
}

void set_alert_colour(QWidget* alert_line, veltora::alert_colour colour) {
    set_property_shown(alert_line, alert_property,
                       colour == veltora::alert_colour::amber ? "amber" : "red");
}

veltora::alert_colour alert_colour_of(const QWidget* alert_line) {
    return alert_line->property(alert_property).toString() == QLatin1String("amber")
               ? veltora::alert_colour::amber
               : veltora::alert_colour::red;
}

// A field of tab 3 is marked exactly while it keeps its page incomplete.
void main_window::show_mark(const field_state& state) {
    for (QWidget* const field : widgets_of(state))
        set_mark(field, state.problem ? veltora::field_mark::red : veltora::field_mark::none);
}

// --- A tab's view -----------------------------------------------------------

// Every place of the tab with the widget that shows it, the pages of tab 3
// walked once.
std::map<veltora::mark_place, QWidget*>
main_window::widgets_of_places(const veltora::form_model& form, veltora::form_tab tab) const {
    std::map<veltora::mark_place, QWidget*> widgets;
    for (const veltora::mark_place& place : veltora::places_of(form, tab))
        if (place.row)
            widgets.emplace(place, binding->widgets(*place.row).front());
    if (tab != veltora::form_tab::means)
        return widgets;
    const auto add_pages = [&](veltora::means_page kind, const auto& pages) {
        for (std::size_t page = 0; page < pages.size(); ++page)
            for (const means_page_field& field : pages[page]->fields())
                widgets.emplace(veltora::mark_place{nullptr, field.row, kind, int(page)},
                                field.widget);
    };
    add_pages(veltora::means_page::reference_material, reference_material_pages());
    add_pages(veltora::means_page::measuring_instrument, measuring_instrument_pages());
    return widgets;
}

// The view takes the tab as the check finds it (its red marks, its line) and
// the field whose signal started the check; a sender that shows no place (a
// switch, a spin box, a clear button) is unmarked, which leaves it as it looks.
void main_window::show_tab(veltora::form_tab tab, const form_round& round,
                           veltora::view_scope scope) {
    const std::map<veltora::mark_place, QWidget*> widgets = widgets_of_places(round.form, tab);
    veltora::tab_view_input input{round.form, round.verdict(tab)};
    input.scope = scope;
    input.whole_tab = was_left(tab);
    auto* const source = qobject_cast<QWidget*>(sender());
    bool source_placed = false;
    for (const auto& [place, widget] : widgets) {
        if (is_marked(widget))
            input.red.insert(place);
        if (widget == source) {
            input.sender = place;
            source_placed = true;
        }
    }
    QFrame* const line = alert_line_of(tab);
    input.line = {!line->isHidden(), alert_colour_of(line)};
    input.shared_sticker_advice = form_text::tr(form_text::shared_sticker_advice);
    if (!input.whole_tab && scope == veltora::view_scope::whole_check && source && !source_placed)
        unmark(source);
    show_tab_view(veltora::view_of(input), widgets);
}

// The one place that paints a tab's view: marks, tooltips, the alert line and
// tab 2's messages.
void main_window::show_tab_view(const veltora::tab_view& view,
                                const std::map<veltora::mark_place, QWidget*>& widgets) {
    for (const veltora::place_view& place : view.places) {
        const auto found = widgets.find(place.place);
        if (found == widgets.end())
            continue;
        QWidget* const field = found->second;
        const bool was_amber = is_registry_marked(field);
        if (place.mark)
            set_mark(field, *place.mark);
        if (place.tip == veltora::tip_change::alert) {
            field->setToolTip(place.alert);
        } else if (place.tip == veltora::tip_change::own) {
            // An amber mark's alert goes with it, also from a field without words of its own.
            if (was_amber && !is_registry_marked(field))
                field->setToolTip(QString());
            show_readable_tip(field);
        }
    }
    QFrame* const line = alert_line_of(view.tab);
    set_alert_colour(line, view.line.colour);
    line->setVisible(view.line.shown);
    if (view.line_tip)
        line->setToolTip(*view.line_tip);
    if (view.date_conflict) {
        if (*view.date_conflict)
            ui.label_43->setText(**view.date_conflict);
        ui.label_43->setVisible(view.date_conflict->has_value());
    }
    if (view.sticker_problem) {
        if (*view.sticker_problem)
            ui.label_sticker_problem->setText(**view.sticker_problem);
        ui.label_sticker_problem->setVisible(view.sticker_problem->has_value());
    }
    if (view.shared_sticker) {
        shared_sticker_row->setVisible(!view.shared_sticker->isEmpty());
        if (!view.shared_sticker->isEmpty())
            shared_sticker_label->setText(*view.shared_sticker);
    }
}

// --- Tab checks -------------------------------------------------------------

void main_window::check(veltora::form_tab tab) {
    if (tab == veltora::form_tab::verification) {
        check_tab_2();
        return;
    }
    if (tab == veltora::form_tab::means) {
        check_tab_3();
        return;
    }
    const std::shared_ptr<const form_round> round = read_round();
    show_tab(tab, *round, veltora::view_scope::whole_check);
    start_to_create_application(*round);
}

// The sticker controls follow the mode; the marks, the date conflict and the
// sticker's problem are the tab's view.
void main_window::check_tab_2() {
    const std::shared_ptr<const form_round> round = read_round();
    show_sticker_numbers(round->form);
    show_tab(veltora::form_tab::verification, *round, veltora::view_scope::whole_check);
    start_to_create_application(*round);
}

void main_window::show_tab_3_problem(const QString& message) {
    ui.label_24->setText(message);
    ui.label_24->show();
    ui.line_3->show();
}

void main_window::check_tab_3() {
    clear_registry_line(veltora::form_tab::means);
    const std::shared_ptr<const form_round> round = read_round();
    const veltora::form_model& form = round->form;
    const tab_verdict& verdict = round->verdict(veltora::form_tab::means);
    const field_state* const means = verdict.find(form_field::means);
    if (!means) { // a method without means is chosen
        ui.line_3->hide();
        ui.label_24->hide();
        show_tab(veltora::form_tab::means, *round, veltora::view_scope::registry_only);
        start_to_create_application(*round);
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
    show_tab(veltora::form_tab::means, *round, veltora::view_scope::registry_only);
    start_to_create_application(*round);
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
    start_to_create_application(*read_round());
}

void main_window::start_to_create_application(const form_round& round) {
    generation.gate_evaluated(round.complete());
}

// --- Rounds -------------------------------------------------------------------

const veltora::tab_verdict& main_window::form_round::verdict(veltora::form_tab tab) const {
    return verdicts[std::size_t(tab)];
}

bool main_window::form_round::complete() const {
    return veltora::is_complete(verdicts);
}

// A check runs because something changed: it always reads afresh, and the
// round it reads stands for those that follow it within the same edit.
std::shared_ptr<const main_window::form_round> main_window::read_round() {
    veltora::form_model form = capture_form();
    std::array<tab_verdict, 4> verdicts = veltora::judge(form);
    last_round =
        std::make_shared<const form_round>(form_round{std::move(form), std::move(verdicts)});
    emit form_judged();
    return last_round;
}

// The round of the last check, unless a value was edited since.
std::shared_ptr<const main_window::form_round> main_window::current_round() {
    return last_round ? last_round : read_round();
}

void main_window::forget_round() {
    last_round.reset();
}
