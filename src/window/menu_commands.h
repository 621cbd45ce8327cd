#pragma once

// The help menu's commands: the instruction overlay, a child covering the whole
// window (the menu bar hidden while it shows, since it lies over it), and the
// about box, during which a running batch waits as it does for any box.

#include <QObject>

class Instruction;
class QAction;
class QMenuBar;
class QWidget;
class generation_machine;

class menu_commands final : public QObject {
    Q_OBJECT
public:
    struct widgets {
        QWidget* window = nullptr; // the overlay keeps its size
        QMenuBar* menu_bar = nullptr;
        Instruction* instruction = nullptr;
        QAction* open_instruction = nullptr;
        QAction* about = nullptr;
    };
    menu_commands(widgets shown, generation_machine& machine);

    // The overlay is never moved from the window's top-left corner; keeping it the
    // window's size makes it cover the menu bar, the form and the status bar.
    void window_resized();

private:
    void open_instruction();
    void close_instruction();
    void about();

    widgets shown;
    generation_machine& machine;
};
