#pragma once

#include "form_model.h"
#include "window_memory.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QStatusBar;
class QWidget;

// The template behind the form: which one was opened or last saved, whether the
// form has changed since (the title's name and its [*] mark), the recent templates
// in the menu and a template dropped on the window, the question before unsaved
// work is dropped, and open, save, save as and a new form. Templates keep the whole
// form as the core's form model; the core reads and judges a file in full before
// the form is touched, so a bad template leaves the form exactly as it was.
//
// It reaches its window only through `window_side`: the form model read and shown,
// and the window's widgets it speaks through (title, menu, status line, boxes).
class template_session final : public QObject {
    Q_OBJECT
public:
    struct window_side {
        // The window: its title carries the template's name and the changed mark,
        // it takes dropped templates and is the parent of every box.
        QWidget* window = nullptr;
        // The recent templates' menu goes into `menu` before `recent_before`.
        QMenu* menu = nullptr;
        QAction* recent_before = nullptr;
        QStatusBar* status = nullptr;
        // The form as the operator sees it, and its inverse.
        std::function<veltora::form_model()> read_form;
        std::function<void(const veltora::form_model&)> show_form;
        // Takes a pending typed text into the form before it is read for keeps.
        std::function<void()> commit_edits;
        // Shows `start` as at start-up: no tab left, nothing marked.
        std::function<void(const veltora::form_model& start)> start_again;
        // Whether the form may be rewritten now; no batch is running.
        std::function<bool()> form_free;
        // The file to open and to save; empty means cancelled.
        std::function<QString()> choose_to_open;
        std::function<QString()> choose_to_save;
    };

    // The form as the window shows it now is the start form and the baseline.
    explicit template_session(window_side side);

    // Opening (a chosen file, or `path`) and a new form ask first when the form
    // holds unsaved work: a changed template, or anything typed into a form that
    // came from none. Saving goes to the template behind the form without a
    // question; "save as" always asks.
    void open();
    void open_file(const QString& path);
    void save();
    void save_as();
    void new_form();

    // The template behind the form, absolute; empty when none.
    QString path() const { return template_path; }
    // Whether an opened template has changes the close would lose.
    bool holds_changed_template();
    // The close question for such a template: save, discard or cancel; false
    // keeps the window open (cancel, or a save that failed).
    bool may_close_changed_template();
    // Compares the form with the template once a round of edits is over.
    void follow_changes();
    // The recent menu follows Open: neither may rewrite the form under a batch.
    void enable_commands(bool form_enabled);

    window_memory& memory() { return remembered; }

protected:
    // Takes the one template file a drag carries, while the form is free.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill_recent_menu();
    void template_taken(const QString& path);
    bool save_to(const QString& path);
    bool has_unsaved_changes();
    bool may_discard_changes(const char* question, const char* typed_question, const char* discard);

    window_side side;
    window_memory remembered;
    QMenu* recent_menu = nullptr;
    bool commands_enabled = true;
    QString base_title;
    QString template_path;
    veltora::form_model start_form;
    veltora::form_model baseline_form;
    bool form_changed = false;
};
