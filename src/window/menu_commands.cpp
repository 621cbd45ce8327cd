#include "menu_commands.h"

#include "command_texts.h"
#include "form_texts.h"
#include "generation_machine.h"
#include "instruction.h"
#include "program_version.h"

#include <QAction>
#include <QMenuBar>
#include <QMessageBox>

menu_commands::menu_commands(widgets parts, generation_machine& generation)
    : shown(parts)
    , machine(generation) {
    connect(shown.instruction, &Instruction::close_clicked, this,
            &menu_commands::close_instruction);
    connect(shown.open_instruction, &QAction::triggered, this, &menu_commands::open_instruction);
    connect(shown.about, &QAction::triggered, this, &menu_commands::about);
}

void menu_commands::window_resized() {
    shown.instruction->resize(shown.window->width(), shown.window->height());
}

void menu_commands::open_instruction() {
    shown.menu_bar->hide();
    shown.instruction->show();
}

void menu_commands::close_instruction() {
    shown.menu_bar->show();
    // A child that accepts its close is only hidden, so the list keeps its place.
    shown.instruction->close();
}

void menu_commands::about() {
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
    const generation_machine::hold held(machine);
    box.exec();
}
