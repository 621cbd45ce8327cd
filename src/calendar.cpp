/*
 * Builds a drop-down month calendar with a clear button beneath it and lets callers move the
 * selected day. The constructor nests both widgets in one form, wraps the form in a widget action,
 * and puts that action into the menu of a hidden tool button. It connects no signals, so the
 * button does nothing by itself.
 */
#include "calendar.h"

#include "menu.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDate>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr int calendar_height = 165;

} // namespace

// The calendar keeps Qt's own earliest date, so the operator can page back
// past the year 1; the date handlers of the window decide what such a pick means.
Calendar::Calendar(QWidget* date_field)
    : QMainWindow(nullptr)
    , toolbutton(new QToolButton(this))
    , widget(new QCalendarWidget)
    , widget_form(new QWidget)
    , widgetLayout(new QVBoxLayout(widget_form))
    , widgetPushButton(new QPushButton)
    , widgetAction(new QWidgetAction(date_field))
    , widgetMenu(new Menu(date_field)) {
    widget->setObjectName(QStringLiteral("calendarWidget"));
    widget->setFocusPolicy(Qt::ClickFocus);
    // Equal minimum and maximum heights pin the calendar at 165 pixels, while its width stays
    // free.
    widget->setMinimumSize(0, calendar_height);
    widget->setMaximumSize(QWIDGETSIZE_MAX, calendar_height);
    widget->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    widget->setAutoFillBackground(false);
    widget->setMaximumDate(QDate(9999, 12, 31));
    widget->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    widget->setNavigationBarVisible(true);
    widget->setDateEditEnabled(true);
    widget->setSelectedDate(QDate::currentDate());

    // The text is looked up under the MainWindow context, so a translation filed under another
    // context is not found.
    widgetPushButton->setText(QCoreApplication::translate("MainWindow", "Очистить"));
    widgetPushButton->setFlat(true);
    widgetPushButton->setFocusPolicy(Qt::ClickFocus);

    // The layout parents both widgets to the form, and setDefaultWidget then hands the form to the
    // action.
    widgetLayout->addWidget(widget);
    widgetLayout->addWidget(widgetPushButton);
    widgetAction->setDefaultWidget(widget_form);
    widgetMenu->addAction(widgetAction);

    toolbutton->setPopupMode(QToolButton::InstantPopup);
    toolbutton->setMenu(widgetMenu);
    toolbutton->hide();
}

void Calendar::setSelectedDate(const QDate& date) {
    widget->setSelectedDate(date);
}
