/*
 * Moves the menu under its parent widget whenever it is shown.
 */
#include "menu.h"

void Menu::showEvent(QShowEvent* event) {
    if (const QWidget* const field = parentWidget())
        move(field->mapToGlobal(field->rect().bottomLeft()));
    QMenu::showEvent(event);
}
