// Templates: the whole form saved to a file and brought back. The core reads and
// judges the file in full before the form is touched, so a bad template leaves
// the form exactly as it was.

#include "main_window.h"

#include "form_texts.h"
#include "template_file.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The chooser on some desktops returns the name as typed, without the filter's
// suffix; a template is always a .json file.
QString with_template_suffix(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".json") : path;
}

} // namespace

// Saving as an office program does: to the template the form came from or was
// last saved to, without a question; a form no template backs asks for a name.
void main_window::save_form_template() {
    if (template_path.isEmpty())
        save_form_template_as();
    else
        save_template_to(template_path);
}

void main_window::save_form_template_as() {
    commit_typed_dates();
    const QString chosen = choose_template_to_save();
    if (!chosen.isEmpty())
        save_template_to(with_template_suffix(chosen));
}

bool main_window::save_template_to(const QString& path) {
    commit_typed_dates();
    if (const auto failure = veltora::save_template(path, current_form())) {
        QMessageBox::critical(this, form_text::tr(form_text::template_not_saved_title),
                              form_text::tr(form_text::template_not_saved)
                                  .arg(QDir::toNativeSeparators(failure->file), failure->reason));
        return false;
    }
    template_taken(path);
    ui.statusbar->showMessage(
        form_text::tr(form_text::template_saved).arg(QDir::toNativeSeparators(path)), 2500);
    return true;
}

// The form as the program starts: the start values, no tab left yet, so no
// field marked, and no template behind it.
void main_window::new_form() {
    if (generation.current() != generation_machine::state::ready ||
        !may_discard_changes(form_text::new_form_question, form_text::new_form_typed_question,
                             form_text::new_form_button))
        return;
    show_form(start_form);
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
    template_path.clear();
    baseline_form = start_form;
    form_changed = false;
    setWindowTitle(base_title);
    setWindowModified(false);
}

void main_window::open_form_template() {
    if (generation.current() != generation_machine::state::ready)
        return;
    const QString path = choose_template_to_open();
    if (!path.isEmpty())
        open_template_file(path);
}

void main_window::open_template_file(const QString& path) {
    if (generation.current() != generation_machine::state::ready ||
        !may_discard_changes(form_text::discard_question, form_text::discard_typed_question,
                             form_text::discard_button))
        return;
    const auto opened = veltora::open_template(path);
    if (const auto* problems = std::get_if<QStringList>(&opened)) {
        QMessageBox::warning(
            this, form_text::tr(form_text::template_not_opened_title),
            form_text::tr(form_text::template_not_opened)
                .arg(QDir::toNativeSeparators(path), problems->join(QLatin1Char('\n'))));
        return;
    }
    show_form(std::get<veltora::form_model>(opened));
    template_taken(path);
    ui.statusbar->showMessage(
        form_text::tr(form_text::template_opened).arg(QDir::toNativeSeparators(path)), 2500);
}
