// The live checks: each check reads a round, lets the
// objects that show a verdict show the tab's, and ends with the generation
// gate. What counts as missing or malformed is the core's; the window keeps
// only the operator's history (which tabs have been left) and decides which
// check an edit runs.

#include "main_window.h"

void main_window::show_tab(veltora::form_tab tab, const edit_rounds::round& round,
                           veltora::view_scope scope, QObject* source) {
    painter->show_tab(tab, round.form, round.verdict(tab), scope, tab_left[std::size_t(tab)],
                      source);
}

void main_window::check(veltora::form_tab tab, QObject* source) {
    if (tab == veltora::form_tab::verification) {
        check_tab_2(source);
        return;
    }
    if (tab == veltora::form_tab::means) {
        check_tab_3(source);
        return;
    }
    const std::shared_ptr<const edit_rounds::round> round = rounds->read();
    show_tab(tab, *round, veltora::view_scope::whole_check, source);
    start_to_create_application(*round);
}

// The sticker controls follow the mode; the marks, the date conflict and the
// sticker's problem are the tab's view.
void main_window::check_tab_2(QObject* source) {
    const std::shared_ptr<const edit_rounds::round> round = rounds->read();
    painter->show_sticker_numbers(round->form);
    show_tab(veltora::form_tab::verification, *round, veltora::view_scope::whole_check, source);
    start_to_create_application(*round);
}

// The strips show their pages' verdict on a clean slate; the registry's amber
// layer follows.
void main_window::check_tab_3(QObject* source) {
    painter->clear_registry_line(veltora::form_tab::means);
    const std::shared_ptr<const edit_rounds::round> round = rounds->read();
    strips->show_verdict(round->form, round->verdict(veltora::form_tab::means));
    show_tab(veltora::form_tab::means, *round, veltora::view_scope::registry_only, source);
    start_to_create_application(*round);
}

// The tab the operator leaves is checked in full from now on; tab 3 always is.
void main_window::test_filled_tabs() {
    if (tabCurrIndex >= 0 && tabCurrIndex < int(tab_left.size())) {
        tab_left[std::size_t(tabCurrIndex)] = true;
        check(veltora::form_tab(tabCurrIndex), sender());
    }
    tabCurrIndex = ui.tabWidget->currentIndex();
}

// The button shows the gate's verdict through the generation's one view of it,
// so that a running generation keeps the button it needs. The gate is the
// core's verdict on the whole form, the same one the tab checks show; numbering
// that cannot number the batch is an incomplete field there like any other.
void main_window::start_to_create_application() {
    start_to_create_application(*rounds->read());
}

void main_window::start_to_create_application(const edit_rounds::round& round) {
    generation.gate_evaluated(round.complete());
}
