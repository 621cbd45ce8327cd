#pragma once

// Acting inside a calendar pop-up. The pop-up runs its own event loop, so the
// test acts on it from a timer. Whatever the action leaves open is closed, and
// a pop-up that opens again after the first one is counted, moved away from
// and closed, so that a fault fails the test instead of hanging it.

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

class popup_driver final : public QObject {
public:
    // `owner` ends the polling when it goes; `act` runs on the first pop-up.
    popup_driver(QWidget* owner, std::function<void(QWidget* popup)> act)
        : QObject(owner)
        , owner(owner)
        , act(std::move(act)) {
        connect(&poll, &QTimer::timeout, this, &popup_driver::visit);
        poll.start(10);
    }

    int opened = 0;

private:
    void visit() {
        QPointer<QWidget> popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        if (++opened == 1) {
            act(popup);
        } else {
            // Reopened: take the focus off the date field so it cannot loop.
            owner->setFocus();
        }
        if (popup && popup->isVisible())
            popup->close();
    }

    QWidget* owner;
    std::function<void(QWidget*)> act;
    QTimer poll;
};

// Clicks the day `day` of the month the calendar shows, as the operator does.
inline bool click_day(QCalendarWidget* calendar, int day) {
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return false;
    const QAbstractItemModel* model = view->model();
    // Row 0 holds the day names; the first week may start in the month before,
    // the last ones end in the month after.
    for (int row = 1; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(row, column);
            if (model->data(cell).toInt() != day)
                continue;
            const bool leading = row == 1 && day > 7;
            const bool trailing = row >= 5 && day < 15;
            if (leading || trailing)
                continue;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->visualRect(cell).center());
            return true;
        }
    return false;
}
