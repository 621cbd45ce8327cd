/*
 * Checks the conversion of dates to and from two texts: a day-first form that is shown and typed,
 * and a year-first form that is stored. Tables of typed and stored texts go through the two
 * readers, which answer with an optional date. Valid dates go through the two writers and back
 * through the readers, so that each direction is held to spelled-out texts and to the other. The
 * remaining tests cover sorting of the stored text, a year before 1 and the null date. No test
 * keeps state for another, so they can run singly or in any order.
 */
#include "date_text.h"

#include <QtTest>

using veltora::read_stored_date;
using veltora::read_typed_date;
using veltora::shown_date;
using veltora::stored_date;

// Qt Test finds the tests through the private slots and runs a slot once per row of the table
// filled by the slot of the same name plus "_data". Renaming one of such a pair without the other
// leaves QFETCH with no row to read.
class test_date_text final : public QObject {
    Q_OBJECT

private slots:
    void typed_date_data();
    void typed_date();
    void round_trip_data();
    void round_trip();
    void stored_order_is_calendar_order();
    void malformed_stored_date_data();
    void malformed_stored_date();
    void before_year_one_survives();
    void invalid_date_has_no_text();
};

void test_date_text::typed_date_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty when the text is rejected
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("one-digit day and month") << "1.2.2021" << "2021-02-01" << "01.02.2021";
    // One leading space stands in for the missing digit of a one-digit day. Before a two-digit
    // day, or doubled, it is refused by the rows further down.
    QTest::newRow("space before a one-digit day") << " 1.2.2021" << "2021-02-01" << "01.02.2021";
    QTest::newRow("two-digit day and month") << "31.12.2021" << "2021-12-31" << "31.12.2021";
    QTest::newRow("one-digit month only") << "15.1.2021" << "2021-01-15" << "15.01.2021";
    QTest::newRow("29 February in a leap year") << "29.02.2020" << "2020-02-29" << "29.02.2020";
    QTest::newRow("29 February in 2000") << "29.2.2000" << "2000-02-29" << "29.02.2000";
    QTest::newRow("year 999") << "5.3.0999" << "0999-03-05" << "05.03.0999";
    QTest::newRow("year 1") << "01.01.0001" << "0001-01-01" << "01.01.0001";
    QTest::newRow("year 9999") << "31.12.9999" << "9999-12-31" << "31.12.9999";

    QTest::newRow("31 February") << "31.02.2021" << "" << "";
    QTest::newRow("29 February in a common year") << "29.02.2021" << "" << "";
    // A century year is a leap year only when 400 divides it: 2000 has a 29 February, 1900 has
    // none.
    QTest::newRow("29 February in 1900") << "29.02.1900" << "" << "";
    QTest::newRow("31 April") << "31.04.2021" << "" << "";
    QTest::newRow("day zero") << "00.01.2021" << "" << "";
    QTest::newRow("day 32") << "32.01.2021" << "" << "";
    QTest::newRow("month zero") << "01.00.2021" << "" << "";
    QTest::newRow("month 13") << "1.13.2021" << "" << "";
    // QDate has no year 0; year -1 is directly followed by year 1.
    QTest::newRow("year zero") << "01.01.0000" << "" << "";
    QTest::newRow("two-digit year") << "01.01.21" << "" << "";
    // Early years are typed with their zeros: "0999" is accepted above, "999" is not.
    QTest::newRow("three-digit year") << "01.01.999" << "" << "";
    QTest::newRow("five-digit year") << "01.01.20211" << "" << "";
    QTest::newRow("three-digit day") << "001.01.2021" << "" << "";
    QTest::newRow("three-digit month") << "01.001.2021" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("trailing space") << "01.02.2021 " << "" << "";
    QTest::newRow("space before a two-digit day") << " 01.02.2021" << "" << "";
    QTest::newRow("two spaces before the day") << "  1.2.2021" << "" << "";
    QTest::newRow("tab before the day") << "\t1.2.2021" << "" << "";
    QTest::newRow("space before the month") << "1. 2.2021" << "" << "";
    // In a regular expression a plain $ also matches before a final line break, so a pattern
    // ending in it would let this text through.
    QTest::newRow("trailing line break") << "1.2.2021\n" << "" << "";
    QTest::newRow("doubled dot") << "01..02.2021" << "" << "";
    QTest::newRow("trailing dot") << "01.02.2021." << "" << "";
    QTest::newRow("leading dot") << ".01.02.2021" << "" << "";
    QTest::newRow("slashes") << "01/02/2021" << "" << "";
    QTest::newRow("stored form") << "2021-02-01" << "" << "";
    QTest::newRow("letter in the day") << "0a.02.2021" << "" << "";
    QTest::newRow("letter after the year") << "1.2.2021г" << "" << "";
    // QString::toInt reads "+1" as 1, so number conversion alone would not refuse the sign.
    QTest::newRow("sign before the day") << "+1.2.2021" << "" << "";
    // QChar::isDigit holds for these characters too; only a test for 0 to 9 keeps them out.
    QTest::newRow("full-width digits") << "\uff11.\uff12.\uff12\uff10\uff12\uff11" << "" << "";
    QTest::newRow("Arabic-Indic year") << "1.2.\u0662\u0660\u0662\u0661" << "" << "";
    // clang-format on
}

void test_date_text::typed_date() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);

    const auto date = read_typed_date(typed);
    QCOMPARE(date.has_value(), !stored.isEmpty());
    // A rejected row ends here, since there is no date to dereference: "31.02.2021" has an empty
    // stored text and must give no value.
    if (!date)
        return;
    QVERIFY(date->isValid());
    QCOMPARE(stored_date(*date), stored);
    QCOMPARE(shown_date(*date), shown);
}

void test_date_text::round_trip_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");

    // clang-format off
    QTest::newRow("ordinary") << QDate(2021, 2, 1) << "01.02.2021" << "2021-02-01";
    QTest::newRow("year 1000") << QDate(1000, 1, 1) << "01.01.1000" << "1000-01-01";
    QTest::newRow("year 999") << QDate(999, 3, 5) << "05.03.0999" << "0999-03-05";
    QTest::newRow("year 45") << QDate(45, 11, 30) << "30.11.0045" << "0045-11-30";
    QTest::newRow("year 1") << QDate(1, 1, 1) << "01.01.0001" << "0001-01-01";
    QTest::newRow("last day of the calendar") << QDate(9999, 12, 31) << "31.12.9999"
                                              << "9999-12-31";
    // clang-format on
}

void test_date_text::round_trip() {
    QFETCH(QDate, date);
    QFETCH(QString, shown);
    QFETCH(QString, stored);

    QCOMPARE(shown_date(date), shown);
    QCOMPARE(stored_date(date), stored);
    // Comparing optionals makes a refused text a plain mismatch instead of a dereference of
    // nothing.
    QCOMPARE(read_stored_date(stored), std::optional<QDate>(date));
    // A shown date typed back in is the same date.
    QCOMPARE(read_typed_date(shown), std::optional<QDate>(date));
}

// Text order matches date order only while years are padded to four digits: "999-12-31" would sort
// after "1000-01-01", but "0999-12-31" sorts before it. The list therefore steps across each
// change in the number of year digits, and from month 9 to 10.
void test_date_text::stored_order_is_calendar_order() {
    // The tab check compares the two stored dates as text.
    const QList<QDate> ascending{QDate(1, 1, 1),     QDate(9, 12, 31),   QDate(10, 1, 1),
                                 QDate(99, 5, 5),    QDate(100, 1, 1),   QDate(999, 12, 31),
                                 QDate(1000, 1, 1),  QDate(2021, 1, 31), QDate(2021, 2, 1),
                                 QDate(2021, 9, 30), QDate(2021, 10, 1), QDate(9999, 12, 31)};
    // Neighbours are enough, because the order of strings is transitive.
    for (int index = 1; index < ascending.size(); ++index) {
        const QString earlier = stored_date(ascending.at(index - 1));
        const QString later = stored_date(ascending.at(index));
        if (!(earlier < later))
            QFAIL(qPrintable(QStringLiteral("%1 does not sort before %2").arg(earlier, later)));
    }
}

// The stored form is stricter than the typed one: "1.2.2021" may be typed, but "2021-2-01" is
// refused. Unpadded, it would sort after "2021-10-01".
void test_date_text::malformed_stored_date_data() {
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("empty") << "";
    QTest::newRow("one-digit month") << "2021-2-01";
    QTest::newRow("one-digit day") << "2021-02-1";
    QTest::newRow("two-digit year") << "21-02-01";
    QTest::newRow("30 February") << "2021-02-30";
    QTest::newRow("month 13") << "2021-13-01";
    QTest::newRow("year zero") << "0000-01-01";
    QTest::newRow("leading space") << " 2021-02-01";
    QTest::newRow("trailing space") << "2021-02-01 ";
    QTest::newRow("shown form") << "01.02.2021";
    QTest::newRow("slashes") << "2021/02/01";
    QTest::newRow("full-width year") << "\uff12\uff10\uff12\uff11-02-01";
    // clang-format on
}

void test_date_text::malformed_stored_date() {
    QFETCH(QString, text);

    QCOMPARE(read_stored_date(text), std::optional<QDate>());
}

void test_date_text::before_year_one_survives() {
    // The calendar lets the operator go back before year 1; such a pick must
    // still store a text that reads back as the same date.
    const QDate date(-5, 3, 1);
    QVERIFY(date.isValid());
    const QString stored = stored_date(date);
    // The sign comes in front of the four padded digits, so year -5 gives "-0005".
    QCOMPARE(stored, QStringLiteral("-0005-03-01"));
    QCOMPARE(read_stored_date(stored), std::optional<QDate>(date));
    QVERIFY(!shown_date(date).isEmpty());
    // Typing such a date is not possible.
    QCOMPARE(read_typed_date(shown_date(date)), std::optional<QDate>());
}

// A null and an empty QString compare equal, so either result passes.
void test_date_text::invalid_date_has_no_text() {
    QCOMPARE(shown_date(QDate()), QString());
    QCOMPARE(stored_date(QDate()), QString());
}

// Runs with a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(test_date_text)
#include "test_date_text.moc"
