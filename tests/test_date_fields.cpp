// The two date fields alone, on a stand-in pair of fields: a typed date stored
// when its editing ends (or put back when it is not a date), a date picked from
// the calendar, the pop-up's clear button, a date still being typed committed,
// and a date shown from a stored one; each change reported once, with the field
// whose editing ended or none.

#include "date_fields.h"
#include "field_marks.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidgetAction>
#include <QtTest>

namespace {

struct stand_in {
    QWidget window;
    QLineEdit* verification = new QLineEdit(&window);
    QLineEdit* valid_until = new QLineEdit(&window);
    std::unique_ptr<date_fields> dates;

    explicit stand_in(const QString& verification_text = QString()) {
        verification->setText(verification_text);
        dates = std::make_unique<date_fields>(verification, valid_until);
    }
    QLineEdit* field(bool required) const { return required ? verification : valid_until; }
};

// The pop-up's parts are held by the field's widget action until it first shows.
QWidget* popup_form(QLineEdit* field) {
    auto* const action = field->findChild<QWidgetAction*>();
    return action ? action->defaultWidget() : nullptr;
}

QCalendarWidget* calendar_of(QLineEdit* field) {
    QWidget* const form = popup_form(field);
    return form ? form->findChild<QCalendarWidget*>() : nullptr;
}

QPushButton* clear_button_of(QLineEdit* field) {
    QWidget* const form = popup_form(field);
    return form ? form->findChild<QPushButton*>() : nullptr;
}

} // namespace

class test_date_fields final : public QObject {
    Q_OBJECT
private slots:
    void typedDateWhenEditingEnds_data();
    void typedDateWhenEditingEnds();
    void pickedDateIsStored();
    void clearedDate_data();
    void clearedDate();
    void pendingTextIsCommitted();
    void storedDateIsShown();
};

void test_date_fields::typedDateWhenEditingEnds_data() {
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("before"); // stored before the edit
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a date is stored and shown in full") << true << ""
                                                        << "1.6.2020"
                                                        << "2020-06-01"
                                                        << "01.06.2020";
    QTest::newRow("a year before 1000 keeps its leading zeros") << false << ""
                                                                << "31.12.0999"
                                                                << "0999-12-31"
                                                                << "31.12.0999";
    QTest::newRow("a day the month lacks puts the stored date back") << true << "2020-06-01"
                                                                     << "31.02.2021"
                                                                     << "2020-06-01"
                                                                     << "01.06.2020";
    QTest::newRow("text that is no date leaves an empty date empty") << false << ""
                                                                     << "завтра"
                                                                     << ""
                                                                     << "";
    QTest::newRow("an emptied field clears the date") << true << "2020-06-01"
                                                      << ""
                                                      << ""
                                                      << "";
}

void test_date_fields::typedDateWhenEditingEnds() {
    QFETCH(bool, required);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    stand_in form;
    QLineEdit* const field = form.field(required);
    form.dates->show(field, before);
    QSignalSpy changed(form.dates.get(), &date_fields::date_changed);
    field->setText(typed);
    QCOMPARE(changed.count(), 0); // only the end of the editing counts
    emit field->editingFinished();
    QCOMPARE(form.dates->stored(field), stored);
    QCOMPARE(field->text(), shown);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QWidget*>(), static_cast<QWidget*>(field));
    // The other field's date is its own.
    QCOMPARE(form.dates->stored(form.field(!required)), QString());
}

void test_date_fields::pickedDateIsStored() {
    stand_in form;
    QCalendarWidget* const calendar = calendar_of(form.valid_until);
    QVERIFY(calendar);
    QSignalSpy changed(form.dates.get(), &date_fields::date_changed);
    const QDate picked(2031, 1, 15);
    calendar->setSelectedDate(picked);
    emit calendar->clicked(picked);
    QCOMPARE(form.dates->stored(form.valid_until), QStringLiteral("2031-01-15"));
    QCOMPARE(form.valid_until->text(), QStringLiteral("15.01.2031"));
    QVERIFY(form.valid_until->isReadOnly());
    // A field without the focus is validated by the pick itself, once; the
    // calendar is no field whose editing ended.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QWidget*>(), nullptr);
    QCOMPARE(form.dates->stored(form.verification), QString());
}

void test_date_fields::clearedDate_data() {
    QTest::addColumn<bool>("required");
    QTest::newRow("the verification date is required: its field is marked") << true;
    QTest::newRow("the validity date is not: its field stays unmarked") << false;
}

void test_date_fields::clearedDate() {
    QFETCH(bool, required);
    stand_in form;
    QLineEdit* const field = form.field(required);
    form.dates->show(field, QStringLiteral("2020-06-01"));
    QPushButton* const clear = clear_button_of(field);
    QVERIFY(clear);
    QSignalSpy changed(form.dates.get(), &date_fields::date_changed);
    clear->click();
    QCOMPARE(form.dates->stored(field), QString());
    QVERIFY(field->text().isEmpty());
    QCOMPARE(is_marked(field), required);
    QCOMPARE(changed.count(), 1);
    // The calendar keeps its selection.
    QCOMPARE(calendar_of(field)->selectedDate(), QDate(2020, 6, 1));
}

// Text still being typed is taken as leaving the field would take it; fields
// that show their stored date are left alone and report nothing.
void test_date_fields::pendingTextIsCommitted() {
    stand_in form;
    form.dates->show(form.valid_until, QStringLiteral("2021-03-04"));
    QSignalSpy changed(form.dates.get(), &date_fields::date_changed);
    form.dates->commit_typed();
    QCOMPARE(changed.count(), 0);
    form.verification->setText(QStringLiteral("5.7.2022"));
    form.dates->commit_typed();
    QCOMPARE(form.dates->stored(form.verification), QStringLiteral("2022-07-05"));
    QCOMPARE(form.verification->text(), QStringLiteral("05.07.2022"));
    QCOMPARE(form.dates->stored(form.valid_until), QStringLiteral("2021-03-04"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QWidget*>(), nullptr);
}

// The text a field starts with is its stored date; a date shown from a stored
// one moves the calendar to it, an empty one keeps the calendar where it was.
void test_date_fields::storedDateIsShown() {
    const stand_in form(QStringLiteral("2019-09-09"));
    QCOMPARE(form.dates->stored(form.verification), QStringLiteral("2019-09-09"));
    form.dates->show(form.verification, QStringLiteral("2024-02-29"));
    QCOMPARE(form.verification->text(), QStringLiteral("29.02.2024"));
    QCOMPARE(calendar_of(form.verification)->selectedDate(), QDate(2024, 2, 29));
    form.dates->show(form.verification, QString());
    QVERIFY(form.verification->text().isEmpty());
    QCOMPARE(form.dates->stored(form.verification), QString());
    QCOMPARE(calendar_of(form.verification)->selectedDate(), QDate(2024, 2, 29));
    form.dates->select_today();
    QCOMPARE(calendar_of(form.verification)->selectedDate(), QDate::currentDate());
}

QTEST_MAIN(test_date_fields)
#include "test_date_fields.moc"
