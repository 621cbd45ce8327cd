#include "template_session.h"

#include "command_texts.h"
#include "create_question.h"
#include "form_texts.h"
#include "template_file.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

// The chooser on some desktops returns the name as typed, without the filter's
// suffix; a template is always a .json file.
QString with_template_suffix(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".json") : path;
}

// The one local template file a drag carries, if it carries exactly that.
QString dragged_template(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().first().isLocalFile())
        return QString();
    const QString path = data->urls().first().toLocalFile();
    return QFileInfo(path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0
               ? path
               : QString();
}

} // namespace

template_session::template_session(window_side window)
    : side(std::move(window)) {
    base_title = side.window->windowTitle();
    recent_menu = new QMenu(form_text::tr(form_text::recent_templates), side.menu);
    recent_menu->setObjectName(QStringLiteral("recent_menu"));
    side.menu->insertMenu(side.recent_before, recent_menu);
    // Filled when it opens, so that a template deleted meanwhile is not offered.
    connect(recent_menu, &QMenu::aboutToShow, this, &template_session::fill_recent_menu);
    fill_recent_menu();
    side.window->setAcceptDrops(true);
    side.window->installEventFilter(this);
    start_form = side.read_form();
    baseline_form = start_form;
}

// Saving as an office program does: to the template the form came from or was
// last saved to, without a question; a form no template backs asks for a name.
void template_session::save() {
    if (template_path.isEmpty())
        save_as();
    else
        save_to(template_path);
}

void template_session::save_as() {
    side.commit_edits();
    const QString chosen = side.choose_to_save();
    if (!chosen.isEmpty())
        save_to(with_template_suffix(chosen));
}

bool template_session::save_to(const QString& path) {
    side.commit_edits();
    if (const auto failure = veltora::save_template(path, side.read_form())) {
        QMessageBox::critical(side.window, form_text::tr(form_text::template_not_saved_title),
                              form_text::tr(form_text::template_not_saved)
                                  .arg(QDir::toNativeSeparators(failure->file), failure->reason));
        return false;
    }
    template_taken(path);
    side.status->showMessage(
        form_text::tr(form_text::template_saved).arg(QDir::toNativeSeparators(path)), 2500);
    return true;
}

// The form as the program starts, and no template behind it.
void template_session::new_form() {
    if (!side.form_free() ||
        !may_discard_changes(form_text::new_form_question, form_text::new_form_typed_question,
                             form_text::new_form_button))
        return;
    side.start_again(start_form);
    template_path.clear();
    baseline_form = start_form;
    form_changed = false;
    side.window->setWindowTitle(base_title);
    side.window->setWindowModified(false);
}

void template_session::open() {
    if (!side.form_free())
        return;
    const QString path = side.choose_to_open();
    if (!path.isEmpty())
        open_file(path);
}

void template_session::open_file(const QString& path) {
    if (!side.form_free() ||
        !may_discard_changes(form_text::discard_question, form_text::discard_typed_question,
                             form_text::discard_button))
        return;
    const auto opened = veltora::open_template(path);
    if (const auto* problems = std::get_if<QStringList>(&opened)) {
        QMessageBox::warning(
            side.window, form_text::tr(form_text::template_not_opened_title),
            form_text::tr(form_text::template_not_opened)
                .arg(QDir::toNativeSeparators(path), problems->join(QLatin1Char('\n'))));
        return;
    }
    side.show_form(std::get<veltora::form_model>(opened));
    template_taken(path);
    side.status->showMessage(
        form_text::tr(form_text::template_opened).arg(QDir::toNativeSeparators(path)), 2500);
}

void template_session::fill_recent_menu() {
    recent_menu->clear();
    const QStringList recent = remembered.recent_templates();
    for (int index = 0; index < recent.size(); ++index) {
        const QString path = recent.at(index);
        QAction* const entry = recent_menu->addAction(
            QStringLiteral("&%1 %2").arg(index + 1).arg(QFileInfo(path).fileName()));
        entry->setToolTip(QDir::toNativeSeparators(path));
        entry->setData(path);
        connect(entry, &QAction::triggered, this, [this, path] { open_file(path); });
    }
    enable_commands(commands_enabled);
}

// A recent template is opened as Open opens one, so the menu follows Open: neither
// may rewrite the form under a running batch.
void template_session::enable_commands(bool form_enabled) {
    commands_enabled = form_enabled;
    recent_menu->setEnabled(form_enabled && !recent_menu->isEmpty());
}

void template_session::follow_changes() {
    form_changed = !(side.read_form() == baseline_form);
    if (!template_path.isEmpty())
        side.window->setWindowModified(form_changed);
}

void template_session::template_taken(const QString& path) {
    template_path = QFileInfo(path).absoluteFilePath();
    baseline_form = side.read_form();
    form_changed = false;
    side.window->setWindowTitle(
        QStringLiteral("%1[*] — %2").arg(QFileInfo(path).fileName(), base_title));
    side.window->setWindowModified(false);
    remembered.remember_template(path);
    fill_recent_menu();
}

// Whether the form holds work no template keeps: compared with the template as
// opened or saved, so that a letter typed and deleted again is no change.
bool template_session::has_unsaved_changes() {
    side.commit_edits();
    follow_changes();
    return form_changed;
}

bool template_session::holds_changed_template() {
    return !template_path.isEmpty() && has_unsaved_changes();
}

// `question` names the template (%1) whose changes would go, `typed_question`
// speaks of a form no template backs, and `discard` is the answer that drops them.
bool template_session::may_discard_changes(const char* question, const char* typed_question,
                                           const char* discard) {
    // Without a template the form is judged against the empty start form, so an
    // untouched window opens a template without a question.
    if (!has_unsaved_changes())
        return true;
    const QString text = template_path.isEmpty()
                             ? form_text::tr(typed_question)
                             : form_text::tr(question).arg(QFileInfo(template_path).fileName());
    return ask_with_cancel_default(side.window, QMessageBox::Question,
                                   form_text::tr(form_text::discard_title), text,
                                   form_text::tr(discard));
}

// The close question, offering to save the opened template's changes first.
// Saving is the default, as in an office program: Enter never drops the
// changes, and Escape keeps the window open. A save that fails keeps it open too.
bool template_session::may_close_changed_template() {
    QMessageBox box(QMessageBox::Question, form_text::tr(form_text::close_title),
                    form_text::tr(form_text::close_question), QMessageBox::NoButton, side.window);
    box.setInformativeText(
        form_text::tr(form_text::close_unsaved).arg(QFileInfo(template_path).fileName()));
    QPushButton* const save =
        box.addButton(form_text::tr(form_text::close_save), QMessageBox::AcceptRole);
    QPushButton* const discard =
        box.addButton(form_text::tr(form_text::close_discard), QMessageBox::DestructiveRole);
    QPushButton* const cancel =
        box.addButton(form_text::tr(form_text::close_cancel), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return save_to(template_path);
    return box.clickedButton() == discard;
}

bool template_session::eventFilter(QObject* watched, QEvent* event) {
    if (watched != side.window)
        return false;
    if (event->type() == QEvent::DragEnter) {
        auto* const enter = static_cast<QDragEnterEvent*>(event);
        if (dragged_template(enter->mimeData()).isEmpty() || !side.form_free())
            return false;
        enter->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* const drop = static_cast<QDropEvent*>(event);
        const QString path = dragged_template(drop->mimeData());
        if (path.isEmpty())
            return false;
        drop->acceptProposedAction();
        // Opened once the drop has ended: the source waits for it while a box is open.
        QTimer::singleShot(0, this, [this, path] { open_file(path); });
        return true;
    }
    return false;
}
