// The calendar pop-ups of the two date fields, driven for real: a click into a
// field opens its pop-up, and the test acts inside it from a timer. The pop-up
// speaks Russian whatever the system's locale.

#include "popup_driver.h"
#include "window_fixture.h"

#include "menu.h"
#include "window_widgets.h"

#include <QCalendarWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

class test_calendar_popups : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensUnderTheField_data();
    void opensUnderTheField();
    void pickFillsFieldAndRechecks_data();
    void pickFillsFieldAndRechecks();
    void pickOutsideTheTypedYears_data();
    void pickOutsideTheTypedYears();
    void clearEmptiesAndStaysOpen_data();
    void clearEmptiesAndStaysOpen();
    void editableOnlyUnderThePointer();
    void russianWhateverTheSystem_data();
    void russianWhateverTheSystem();
    void closedWhileADateFieldHasTheFocus();

private:
    main_window* window = nullptr;

    QLineEdit* field(int which) const;
    calendar_popup calendar(int which) const;
    QString stored(int which) const;
    void open_popup(QLineEdit* date_field);
};

void test_calendar_popups::init() {
    window = new main_window;
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void test_calendar_popups::cleanup() {
    delete window;
    window = nullptr;
}

// 9 is the verification date, 10 the valid-until date.
QLineEdit* test_calendar_popups::field(int which) const {
    return which == 9 ? widget_named<QLineEdit>(*window, "lineEdit_9")
                      : widget_named<QLineEdit>(*window, "lineEdit_10");
}

calendar_popup test_calendar_popups::calendar(int which) const {
    return calendar_popup_of(field(which));
}

// The date kept behind the field, as the form hands it on.
QString test_calendar_popups::stored(int which) const {
    const veltora::form_model form = window->current_form();
    return which == 9 ? form.vrfDate : form.validDate;
}

// A click into the field: it takes the focus and the pop-up runs until closed.
void test_calendar_popups::open_popup(QLineEdit* date_field) {
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(1);
    // A closed pop-up hands the activation back to the window asynchronously;
    // the operator's click into the window would activate it.
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::mouseClick(date_field, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

void test_calendar_popups::opensUnderTheField_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QPoint>("window_position");
    QTest::newRow("verification date, top left") << 9 << QPoint(20, 30);
    QTest::newRow("verification date, moved") << 9 << QPoint(310, 170);
    QTest::newRow("valid-until date, top left") << 10 << QPoint(20, 30);
    QTest::newRow("valid-until date, moved") << 10 << QPoint(310, 170);
}

void test_calendar_popups::opensUnderTheField() {
    QFETCH(int, which);
    QFETCH(QPoint, window_position);
    window->move(window_position);
    QTRY_COMPARE(window->pos(), window_position);

    QPoint popup_corner;
    QPoint field_corner;
    QWidget* seen = nullptr;
    popup_driver driver(window, [&](QWidget* popup) {
        seen = popup;
        popup_corner = popup->geometry().topLeft();
        field_corner = field(which)->mapToGlobal(field(which)->rect().bottomLeft());
    });
    open_popup(field(which));

    QCOMPARE(driver.opened, 1);
    QCOMPARE(seen, static_cast<QWidget*>(calendar(which).menu));
    QCOMPARE(popup_corner, field_corner);
    // The focus came back to the field when the pop-up closed, on some
    // platforms with the window's activation; neither opens the pop-up again.
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCoreApplication::processEvents();
    QCOMPARE(driver.opened, 1);
    QVERIFY(!QApplication::activePopupWidget());
}

void test_calendar_popups::pickFillsFieldAndRechecks_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("verification date") << 9;
    QTest::newRow("valid-until date") << 10;
}

void test_calendar_popups::pickFillsFieldAndRechecks() {
    QFETCH(int, which);
    fill_complete_form(*window);
    // The typed verification date has become the calendars' page.
    const QDate picked(2020, 6, 15);
    calendar(10).calendar->setSelectedDate(QDate(2020, 6, 1));
    // Tab 2 opens the gate only once the pick is taken over: without a
    // verification date, or with a valid-until date equal to it.
    if (which == 9)
        type_date(widget_named<QLineEdit>(*window, "lineEdit_9"), QString());
    else
        type_date(widget_named<QLineEdit>(*window, "lineEdit_9"),
                  picked.toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->isEnabled(), which == 10);
    QVERIFY(widget_named<QLabel>(*window, "label_43")->isHidden());

    popup_driver driver(window, [&](QWidget* popup) {
        QVERIFY(click_day(popup->findChild<QCalendarWidget*>(), 15));
    });
    open_popup(field(which));

    QCOMPARE(driver.opened, 1);
    QCOMPARE(field(which)->text(), picked.toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(stored(which), picked.toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(calendar(which).calendar->selectedDate(), picked);
    QVERIFY(field(which)->isReadOnly());
    QVERIFY(!field(which)->hasFocus());
    if (which == 9) {
        QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
        QVERIFY(!is_marked(widget_named<QLineEdit>(*window, "lineEdit_9")));
    } else {
        QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
        QVERIFY(widget_named<QLabel>(*window, "label_43")->isVisible());
        QCOMPARE(widget_named<QLabel>(*window, "label_43")->text(),
                 QStringLiteral("Даты не могут быть одинаковыми"));
    }
    QCoreApplication::processEvents();
    QCOMPARE(driver.opened, 1);
}

void test_calendar_popups::pickOutsideTheTypedYears_data() {
    QTest::addColumn<QString>("typed");  // its month is the calendar's page
    QTest::addColumn<bool>("page_back"); // the operator tries the month before
    QTest::addColumn<int>("year_shown");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("kept");

    QTest::newRow("year 999") << "01.03.0999" << false << 999 << "15.03.0999"
                              << "0999-03-15";
    QTest::newRow("year 1") << "01.02.0001" << true << 1 << "15.01.0001"
                            << "0001-01-15";
    // The calendar does not page back before the year 1.
    QTest::newRow("before year 1") << "01.01.0001" << true << 1 << "15.01.0001"
                                   << "0001-01-15";
}

void test_calendar_popups::pickOutsideTheTypedYears() {
    QFETCH(QString, typed);
    QFETCH(bool, page_back);
    QFETCH(int, year_shown);
    QFETCH(QString, shown);
    QFETCH(QString, kept);

    for (const int which : {9, 10}) {
        type_date(field(which), typed);
        int year_seen = 0;
        popup_driver driver(window, [&](QWidget* popup) {
            auto* const days = popup->findChild<QCalendarWidget*>();
            if (page_back)
                QTest::mouseClick(
                    days->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")),
                    Qt::LeftButton);
            year_seen = days->yearShown();
            QVERIFY(click_day(days, 15));
        });
        open_popup(field(which));
        QCOMPARE(driver.opened, 1);
        QCOMPARE(year_seen, year_shown);
        QCOMPARE(field(which)->text(), shown);
        QCOMPARE(stored(which), kept);
    }
}

void test_calendar_popups::clearEmptiesAndStaysOpen_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("tab_2_left"); // full-tab checking of tab 2
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("alert_line");
    QTest::addColumn<bool>("gate_open");

    QTest::newRow("verification date") << 9 << false << true << false << false;
    QTest::newRow("verification date, tab 2 left") << 9 << true << true << true << false;
    // Starts with both dates equal: the conflict goes with the cleared date.
    QTest::newRow("valid-until date") << 10 << false << false << false << true;
    QTest::newRow("valid-until date, tab 2 left") << 10 << true << false << false << true;
}

void test_calendar_popups::clearEmptiesAndStaysOpen() {
    QFETCH(int, which);
    QFETCH(bool, tab_2_left);
    QFETCH(bool, marked);
    QFETCH(bool, alert_line);
    QFETCH(bool, gate_open);

    fill_complete_form(*window);
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(1);
    if (tab_2_left) {
        widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(0);
        widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(1);
    }
    if (which == 10) {
        type_date(widget_named<QLineEdit>(*window, "lineEdit_10"),
                  widget_named<QLineEdit>(*window, "lineEdit_9")->text());
        QVERIFY(widget_named<QLabel>(*window, "label_43")->isVisible() &&
                widget_named<QFrame>(*window, "line_2")->isVisible());
    }
    const QDate selected_before = calendar(which).calendar->selectedDate();

    bool open_after_clear = false;
    QString text_in_popup = QStringLiteral("unset");
    QString stored_in_popup = QStringLiteral("unset");
    bool gate_in_popup = !gate_open;
    popup_driver driver(window, [&](QWidget* popup) {
        QTest::mouseClick(calendar(which).clear, Qt::LeftButton);
        // The effects are there at once, while the pop-up is still open.
        open_after_clear = popup->isVisible();
        text_in_popup = field(which)->text();
        stored_in_popup = stored(which);
        gate_in_popup = widget_named<QPushButton>(*window, "pushButton")->isEnabled();
    });
    open_popup(field(which));

    QCOMPARE(driver.opened, 1);
    QVERIFY(open_after_clear);
    QCOMPARE(text_in_popup, QString());
    QCOMPARE(stored_in_popup, QString());
    QCOMPARE(gate_in_popup, gate_open);
    QCOMPARE(is_marked(field(which)), marked);
    QVERIFY(!is_marked(widget_named<QLineEdit>(*window, "lineEdit_10")));
    QCOMPARE(widget_named<QFrame>(*window, "line_2")->isVisible(), alert_line);
    QVERIFY(widget_named<QLabel>(*window, "label_43")->isHidden());
    QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->text(),
             gate_open ? QStringLiteral("Создать xml-файл") : QStringLiteral("Заполните форму"));
    QCOMPARE(calendar(which).calendar->selectedDate(), selected_before);
}

// The pointer makes a date field editable when it enters and read-only when
// it leaves; keystrokes without it change nothing.
void test_calendar_popups::editableOnlyUnderThePointer() {
    for (QLineEdit* date_field : {widget_named<QLineEdit>(*window, "lineEdit_9"),
                                  widget_named<QLineEdit>(*window, "lineEdit_10")}) {
        QVERIFY(!date_field->isReadOnly());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(date_field, &leave);
        QTest::keyClicks(date_field, QStringLiteral("1.2.2021"));
        QCOMPARE(date_field->text(), QString());

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(date_field, &enter);
        QTest::keyClicks(date_field, QStringLiteral("1.2.2021"));
        QCOMPARE(date_field->text(), QStringLiteral("1.2.2021"));
    }
}

void test_calendar_popups::russianWhateverTheSystem_data() {
    QTest::addColumn<QLocale>("system");
    QTest::newRow("a system started with LANG=C") << QLocale::c();
    QTest::newRow("an American system, whose week starts on Sunday")
        << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("a German system") << QLocale(QLocale::German, QLocale::Germany);
}

// The system's locale is what a window without one of its own takes; the window
// is made again under it, as the program starts.
void test_calendar_popups::russianWhateverTheSystem() {
    QFETCH(QLocale, system);
    struct restored_locale {
        const QLocale before = QLocale();
        ~restored_locale() { QLocale::setDefault(before); }
    } restore;
    QLocale::setDefault(system);
    delete window;
    window = new main_window;
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    type_date(field(9), QStringLiteral("15.03.2026"));

    QString month;
    QStringList day_names;
    QStringList month_menu;
    popup_driver driver(window, [&](QWidget* popup) {
        const auto* calendar = popup->findChild<QCalendarWidget*>();
        if (const auto* button =
                calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"))) {
            month = button->text();
            if (button->menu())
                for (const QAction* entry : button->menu()->actions())
                    month_menu << entry->text();
        }
        const auto* view =
            calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        for (int column = 0; column < view->model()->columnCount(); ++column)
            day_names << view->model()->index(0, column).data().toString();
    });
    open_popup(field(9));

    QCOMPARE(driver.opened, 1);
    QCOMPARE(month, QStringLiteral("март"));
    QCOMPARE(month_menu.value(0), QStringLiteral("январь"));
    QCOMPARE(month_menu.value(11), QStringLiteral("декабрь"));
    // The week starts on Monday, as Russian calendars print it.
    QCOMPARE(day_names,
             QStringList({QStringLiteral("пн"), QStringLiteral("вт"), QStringLiteral("ср"),
                          QStringLiteral("чт"), QStringLiteral("пт"), QStringLiteral("сб"),
                          QStringLiteral("вс")}));
    // The field keeps its own numeric form, whatever the locale.
    QCOMPARE(field(9)->text(), QStringLiteral("15.03.2026"));
}

// The focus leaving a date field checks its typed date; when the window goes,
// that check must run before the window's own parts do.
void test_calendar_popups::closedWhileADateFieldHasTheFocus() {
    type_date(field(9), QStringLiteral("1.6.2020"));
    {
        // The pop-up closed unused gives the focus back to the field.
        popup_driver driver(window, [](QWidget*) {});
        open_popup(field(9));
        QCOMPARE(driver.opened, 1);
    }
    QCOMPARE(window->focusWidget(), static_cast<QWidget*>(field(9)));
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(field(9)->hasFocus());
    const QPointer<QWidget> gone = window;
    delete window;
    window = nullptr;
    QVERIFY(gone.isNull());
}

QTEST_MAIN(test_calendar_popups)
#include "test_calendar_popups.moc"
