// The template session's wiring: what it reads and shows of the form, and the
// window's commands that reach it.

#include "main_window.h"

#include <QDate>

void main_window::make_template_session() {
    template_session::window_side side;
    side.window = this;
    side.menu = ui.menu;
    side.recent_before = ui.action_save_template;
    side.status = ui.statusbar;
    // The session follows changes once per edit from the edit's own round; a
    // pending date, once committed, ends that round, so a save reads it afresh.
    side.read_form = [this] { return current_round()->form; };
    side.show_form = [this](const veltora::form_model& form) { show_form(form); };
    side.commit_edits = [this] {
        commit_typed_dates();
        forget_round();
    };
    // The form as the program starts: the start values, no tab left yet, so no
    // field marked.
    side.start_again = [this](const veltora::form_model& start) {
        show_form(start);
        // The calendars open on today again, as at start; an empty date keeps them where they were.
        for (const QLineEdit* const date_field : {ui.lineEdit_9, ui.lineEdit_10})
            calendar_of(date_field).setSelectedDate(QDate::currentDate());
        ui.tabWidget->setCurrentIndex(0);
        tabCurrIndex = 0;
        tab_left = {};
        for (QWidget* const widget : binding->all_widgets())
            if (is_marked(widget) || is_registry_marked(widget)) {
                unmark(widget);
                show_readable_tip(widget);
            }
        for (const auto tab : {veltora::form_tab::instrument, veltora::form_tab::verification,
                               veltora::form_tab::means, veltora::form_tab::conditions})
            clear_registry_line(tab);
        for (QWidget* const line : alert_widgets())
            line->hide();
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
    connect(&size_hint_pass, &QTimer::timeout, &*templates, &template_session::follow_changes);
}

void main_window::open_form_template() {
    templates->open();
}

void main_window::open_template_file(const QString& path) {
    templates->open_file(path);
}
