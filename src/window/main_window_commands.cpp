// The menu's commands, the instruction overlay, the close confirmation and
// the keys the window itself handles.

#include "main_window.h"

#include "command_texts.h"
#include "form_texts.h"
#include "program_version.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

void main_window::instruction_page_open() {
    ui.menubar->hide();
    instruction->show();
}

void main_window::close_instruction() {
    ui.menubar->show();
    // A child that accepts its close is only hidden, so the list keeps its place.
    instruction->close();
}

// The overlay is never moved from the window's top-left corner; keeping it the
// window's size makes it cover the menu bar, the form and the status bar.
void main_window::resizeInstruction() {
    instruction->resize(width(), height());
}

void main_window::info_page() {
    // No parent: the box is placed by the window system like a window of its own.
    QMessageBox box;
    box.setWindowTitle(form_text::tr(form_text::about_title));
    box.setText(form_text::tr(form_text::about_text));
    box.setInformativeText(QStringList{form_text::tr(form_text::about_developer), QString(),
                                       form_text::tr(veltora::version), QString(),
                                       form_text::tr(form_text::about_support)}
                               .join(QLatin1Char('\n')));
    // The only button, so Enter, Escape and the box's close button all close it.
    box.addButton(form_text::tr(form_text::about_close), QMessageBox::AcceptRole);
    // The batch waits while the box is open, as the operator expects of a modal box.
    const generation_machine::hold held(generation);
    box.exec();
}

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
