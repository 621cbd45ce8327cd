#pragma once

#include <QMenu>

// The calendar pop-up of a date field. Its parent widget is that field; the
// tool button that pops it up is never on screen, so the menu places itself.
class Menu final : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;

protected:
    // Puts the pop-up's top-left corner on the field's bottom-left corner.
    void showEvent(QShowEvent* event) override;
};
