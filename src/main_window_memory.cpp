// What the window remembers and follows between templates: the recent
// templates in the menu, a template dropped on the window or named on the
// command line, the title with the template's name and its changed mark, and
// the question before unsaved work is dropped: an opened template's changes,
// or a form typed from nothing.

#include "main_window.h"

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

namespace {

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

void main_window::make_memory() {
    base_title = windowTitle();
    recent_menu = new QMenu(form_text::tr(form_text::recent_templates), ui.menu);
    recent_menu->setObjectName(QStringLiteral("recent_menu"));
    ui.menu->insertMenu(ui.action_save_template, recent_menu);
    // Filled when it opens, so that a template deleted meanwhile is not offered.
    connect(recent_menu, &QMenu::aboutToShow, this, &main_window::fill_recent_menu);
    fill_recent_menu();
    setAcceptDrops(true);
    start_form = current_form();
    baseline_form = start_form;
    // The changed mark follows the same rounds of edits as the size hint.
    connect(&size_hint_pass, &QTimer::timeout, this, &main_window::follow_changes);
}

void main_window::fill_recent_menu() {
    recent_menu->clear();
    const QStringList recent = memory.recent_templates();
    for (int index = 0; index < recent.size(); ++index) {
        const QString path = recent.at(index);
        QAction* const entry = recent_menu->addAction(
            QStringLiteral("&%1 %2").arg(index + 1).arg(QFileInfo(path).fileName()));
        entry->setToolTip(QDir::toNativeSeparators(path));
        entry->setData(path);
        connect(entry, &QAction::triggered, this, [this, path] { open_template_file(path); });
    }
    enable_recent_menu(generation.shown().form_enabled);
}

// A recent template is opened as Open opens one, so the menu follows Open: neither
// may rewrite the form under a running batch.
void main_window::enable_recent_menu(bool form_enabled) {
    if (recent_menu)
        recent_menu->setEnabled(form_enabled && !recent_menu->isEmpty());
}

void main_window::follow_changes() {
    form_changed = !(current_round()->form == baseline_form);
    if (!template_path.isEmpty())
        setWindowModified(form_changed);
}

void main_window::template_taken(const QString& path) {
    template_path = QFileInfo(path).absoluteFilePath();
    baseline_form = current_form();
    form_changed = false;
    setWindowTitle(QStringLiteral("%1[*] — %2").arg(QFileInfo(path).fileName(), base_title));
    setWindowModified(false);
    memory.remember_template(path);
    fill_recent_menu();
}

// Whether the form holds work no template keeps: compared with the template as
// opened or saved, so that a letter typed and deleted again is no change.
bool main_window::has_unsaved_changes() {
    commit_typed_dates();
    follow_changes();
    return form_changed;
}

// `question` names the template (%1) whose changes would go, `typed_question`
// speaks of a form no template backs, and `discard` is the answer that drops them.
bool main_window::may_discard_changes(const char* question, const char* typed_question,
                                      const char* discard) {
    // Without a template the form is judged against the empty start form, so an
    // untouched window opens a template without a question.
    if (!has_unsaved_changes())
        return true;
    const QString text = template_path.isEmpty()
                             ? form_text::tr(typed_question)
                             : form_text::tr(question).arg(QFileInfo(template_path).fileName());
    return ask_with_cancel_default(this, QMessageBox::Question,
                                   form_text::tr(form_text::discard_title), text,
                                   form_text::tr(discard));
}

void main_window::dragEnterEvent(QDragEnterEvent* event) {
    if (!dragged_template(event->mimeData()).isEmpty() &&
        generation.current() == generation_machine::state::ready)
        event->acceptProposedAction();
}

void main_window::dropEvent(QDropEvent* event) {
    const QString path = dragged_template(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop has ended: the source waits for it while a box is open.
    QTimer::singleShot(0, this, [this, path] { open_template_file(path); });
}
