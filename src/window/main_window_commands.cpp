// The close confirmation and the keys the window itself handles; the help
// menu's commands are menu_commands.h.

#include "main_window.h"

#include "command_texts.h"
#include "form_texts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

// Every close request comes here: "Выход", Escape, the window's close button
// and a close sent by the window system. Anything but Yes leaves the window
// exactly as it was, typed values included. Yes during a generation hides the
// window at once; it closes, without asking again, once the batch has ended.
void main_window::closeEvent(QCloseEvent* event) {
    if (generation.closing()) {
        if (generation.running())
            event->ignore();
        else
            event->accept();
        return;
    }
    const bool confirmed = [this] {
        const generation_machine::hold held(generation);
        if (templates->holds_changed_template())
            return templates->may_close_changed_template();
        return QMessageBox::question(this, form_text::tr(form_text::close_title),
                                     form_text::tr(form_text::close_question),
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes) == QMessageBox::Yes;
    }();
    if (!confirmed) {
        event->ignore();
        return;
    }
    if (generation.close_when_finished()) {
        event->ignore();
        hide();
        return;
    }
    event->accept();
}

// Only keys that the focused field leaves alone arrive here. Return never
// starts a generation: it only re-evaluates whether one may be started.
void main_window::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        start_to_create_application();
        break;
    default:
        break;
    }
}
