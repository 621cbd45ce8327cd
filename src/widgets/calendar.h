#pragma once

#include <QMainWindow>

class Menu;
class QCalendarWidget;
class QDate;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidgetAction;

// The parts of one date field's calendar pop-up: a calendar with a clear
// button below it, held by a menu whose parent is the field. The window itself
// is never shown; its hidden tool button pops the menu up, modally.
class Calendar final : public QMainWindow {
    Q_OBJECT
public:
    explicit Calendar(QWidget* date_field);

    void setSelectedDate(const QDate& date);

    QToolButton* toolbutton;
    QCalendarWidget* widget;
    QWidget* widget_form;
    QVBoxLayout* widgetLayout;
    QPushButton* widgetPushButton;
    QWidgetAction* widgetAction;
    Menu* widgetMenu;
};
