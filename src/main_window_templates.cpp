// Templates: the whole form saved to a file and brought back. The core reads and
// judges the file in full before the form is touched, so a bad template leaves
// the form exactly as it was.

#include "main_window.h"

#include "form_texts.h"
#include "template_file.h"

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

void main_window::save_form_template() {
    commit_typed_dates();
    const QString chosen = choose_template_to_save();
    if (chosen.isEmpty())
        return;
    const QString path = with_template_suffix(chosen);
    if (const auto failure = veltora::save_template(path, current_form())) {
        QMessageBox::critical(this, form_text::tr(form_text::template_not_saved_title),
                              form_text::tr(form_text::template_not_saved)
                                  .arg(QDir::toNativeSeparators(failure->file), failure->reason));
        return;
    }
    template_taken(path);
    ui.statusbar->showMessage(
        form_text::tr(form_text::template_saved).arg(QDir::toNativeSeparators(path)), 2500);
}

void main_window::open_form_template() {
    if (generation.current() != generation_machine::state::ready)
        return;
    const QString path = choose_template_to_open();
    if (!path.isEmpty())
        open_template_file(path);
}

void main_window::open_template_file(const QString& path) {
    if (generation.current() != generation_machine::state::ready || !may_discard_changes())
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
