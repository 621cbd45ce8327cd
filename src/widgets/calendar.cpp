#include "calendar.h"

#include "menu.h"
#include "qt_translation.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDate>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr int calendar_height = 165;

} // namespace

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
    widget->setMinimumSize(0, calendar_height);
    widget->setMaximumSize(QWIDGETSIZE_MAX, calendar_height);
    widget->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    widget->setAutoFillBackground(false);
    // A pop-up is a window of its own and would take the system's locale: under
    // an English one the month and the day names would read "March", "Mon".
    widget->setLocale(veltora::program_locale());
    // Qt's own earliest date lies before the year 1, where the calendar's pages
    // and its clicks disagree and a typed date is refused anyway: every day the
    // operator can reach is one the date fields accept.
    widget->setMinimumDate(QDate(1, 1, 1));
    widget->setMaximumDate(QDate(9999, 12, 31));
    widget->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    widget->setNavigationBarVisible(true);
    widget->setDateEditEnabled(true);
    widget->setSelectedDate(QDate::currentDate());
    // With the calendar's fixed height, a font taller than the designed one
    // would leave the day rows higher than the view; the view would then scroll
    // under a click and take the day of the row above. Let the rows shrink.
    if (auto* const days =
            widget->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview")))
        days->verticalHeader()->setMinimumSectionSize(1);

    widgetPushButton->setText(QCoreApplication::translate("MainWindow", "Очистить"));
    widgetPushButton->setFlat(true);
    widgetPushButton->setFocusPolicy(Qt::ClickFocus);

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
