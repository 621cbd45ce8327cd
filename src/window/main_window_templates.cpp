// The template session's wiring: what it reads and shows of the form, and the
// window's commands that reach it.

#include "main_window.h"

void main_window::make_template_session() {
    template_session::window_side side;
    side.window = this;
    side.menu = ui.menu;
    side.recent_before = ui.action_save_template;
    side.status = ui.statusbar;
    // The session follows changes once per edit from the edit's own round; a
    // pending date, once committed, ends that round, so a save reads it afresh.
    side.read_form = [this] { return rounds->current()->form; };
    side.show_form = [this](const veltora::form_model& form) { show_form(form); };
    side.commit_edits = [this] {
        dates->commit_typed();
        rounds->forget();
    };
    // The form as the program starts: the start values, no tab left yet, so no
    // field marked.
    side.start_again = [this](const veltora::form_model& start) {
        show_form(start);
        // The calendars open on today again, as at start; an empty date keeps them where they were.
        dates->select_today();
        ui.tabWidget->setCurrentIndex(0);
        tabCurrIndex = 0;
        tab_left = {};
        painter->clear();
    };
    side.form_free = [this] { return generation.current() == generation_machine::state::ready; };
    // Through the window's seams, which tests replace.
    side.choose_to_open = [this] { return choose_template_to_open(); };
    side.choose_to_save = [this] { return choose_template_to_save(); };
    templates.emplace(std::move(side));
    templates->enable_commands(generation.shown().form_enabled);

    connect(ui.action_open_template, &QAction::triggered, this, &main_window::open_form_template);
    connect(ui.action_save_template, &QAction::triggered, &*templates, &template_session::save);
    connect(ui.action_save_template_as, &QAction::triggered, &*templates,
            &template_session::save_as);
    connect(ui.action_new_form, &QAction::triggered, &*templates, &template_session::new_form);
    // The changed mark follows the same rounds of edits as the size hint.
    connect(&*rounds, &edit_rounds::round_ended, &*templates, &template_session::follow_changes);
    // Neither may the recent menu rewrite the form under a batch.
    connect(&*generation_shown, &generation_view::form_enabled, &*templates,
            &template_session::enable_commands);
}

void main_window::open_form_template() {
    templates->open();
}

void main_window::open_template_file(const QString& path) {
    templates->open_file(path);
}
