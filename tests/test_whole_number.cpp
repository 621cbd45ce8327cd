/*
 * Checks whole_number, counter_width and serial_number_run on numbers far longer than a machine
 * integer holds. Typed text goes through from_text to a value, while counter_width measures that
 * same text separately. The run joins the two, so a counter keeps the typed width while its value
 * grows by one per step. Expected results come from literal rows, from Qt's and printf's
 * formatting of machine integers, or from a decimal put together in two parts here. The tests
 * share no mutable state; each builds its own number or run.
 */
#include "serial_number.h"
#include "whole_number.h"

#include <QtTest>

#include <climits>
#include <cstdint>

using veltora::counter_width;
using veltora::serial_number_run;
using veltora::whole_number;

namespace {

// Builds text from whole code points, so a row can name characters above U+FFFF, which QString
// stores as two UTF-16 units each.
QString code_points(std::initializer_list<char32_t> characters) {
    QString text;
    for (const char32_t character : characters)
        text.append(QString::fromUcs4(&character, 1));
    return text;
}

const QString sixty_four_digits =
    QStringLiteral("1234567890123456789012345678901234567890123456789012345678901234");

// For fixtures that must convert. QVERIFY cannot be used in a function that returns a value, so a
// bad fixture ends the whole run through qFatal.
whole_number parsed(const QString& text) {
    const auto number = whole_number::from_text(text);
    if (!number)
        qFatal("fixture %s is not a whole number", qPrintable(text));
    return *number;
}

// The expected decimal of a value kept as a high part and an 18-digit low part,
// written without the code under test.
QString split_decimal(bool negative, const QString& high, std::uint64_t low) {
    // The low part has to fill all 18 places: 200000 becomes 000000000000200000. Without the
    // padding the high digits would slide into lower places.
    const QString low_digits = QString::number(low).rightJustified(18, u'0');
    return (negative ? QStringLiteral("-") : QString()) + high + low_digits;
}

} // namespace

class test_whole_number final : public QObject {
    Q_OBJECT

private slots:
    void conversion_data();
    void conversion();
    void zero_filled_data();
    void zero_filled();
    void from_machine_integer_data();
    void from_machine_integer();
    void increment_data();
    void increment();
    void number_run_data();
    void number_run();
    void run_across_zero_matches_printf();
    void long_run_data();
    void long_run();
};

void test_whole_number::conversion_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<QString>("decimal");
    // The width expected from counter_width. It is taken from the typed text, not from the value,
    // so rows that do not convert carry one too.
    QTest::addColumn<int>("zav_len");

    // clang-format off
    QTest::newRow("plain") << "42" << true << "42" << 2;
    // Ordinary spaces at the ends do not count, but leading zeros do: six typed characters give
    // width 4 and value 12.
    QTest::newRow("spaces around leading zeros") << " 0012 " << true << "12" << 4;
    QTest::newRow("plus sign counts in the width") << "+0012" << true << "12" << 5;
    QTest::newRow("minus") << "-5" << true << "-5" << 2;
    QTest::newRow("underscore between digits") << "1_000" << true << "1000" << 5;
    QTest::newRow("several underscores") << "-1_000_0" << true << "-10000" << 8;
    // The conversion drops a tab at the end just as it drops a space, yet the width still counts
    // it: 3 for a two-digit value. The same holds for the no-break spaces, line breaks and
    // ideographic space below.
    QTest::newRow("pasted tab stays in the width") << "12\t" << true << "12" << 3;
    QTest::newRow("no-break spaces at the ends") << "\u00a012\u00a0" << true << "12" << 4;
    QTest::newRow("line breaks at the ends") << "\n7\r\n" << true << "7" << 4;
    QTest::newRow("ideographic space before") << "\u30007" << true << "7" << 2;
    // Zero has no sign, so is_negative must be false here, while the typed minus still counts in
    // the width.
    QTest::newRow("minus zero is plain zero") << "-0" << true << "0" << 2;
    QTest::newRow("signed zeros") << "+000" << true << "0" << 4;
    QTest::newRow("full-width digits") << "\uff11\uff12" << true << "12" << 2;
    QTest::newRow("Arabic-Indic digits") << "\u0663\u0664" << true << "34" << 2;
    QTest::newRow("Devanagari with sign") << "-\u0969" << true << "-3" << 2;
    QTest::newRow("mixed scripts and underscore") << "1\u0662_3" << true << "123" << 4;
    // Width counts characters, not UTF-16 units: the minus and two digits give 3, although the
    // QString holds five units.
    QTest::newRow("digits outside the BMP")
        << code_points({U'-', 0x1D7D0, 0x1D7D1}) << true << "-23" << 3;
    QTest::newRow("64 digits exact") << sixty_four_digits << true << sixty_four_digits << 64;
    QTest::newRow("63 nines negative")
        << "-" + QString(63, u'9') << true << "-" + QString(63, u'9') << 64;

    QTest::newRow("empty") << "" << false << "" << 0;
    QTest::newRow("spaces only") << "   " << false << "" << 0;
    QTest::newRow("tab only") << "\t" << false << "" << 1;
    QTest::newRow("sign alone") << "-" << false << "" << 1;
    QTest::newRow("space between sign and digits") << "- 5" << false << "" << 3;
    QTest::newRow("two signs") << "+-5" << false << "" << 3;
    QTest::newRow("sign after digits") << "5-" << false << "" << 2;
    QTest::newRow("space inside") << "1 2" << false << "" << 3;
    QTest::newRow("decimal point") << "1.0" << false << "" << 3;
    QTest::newRow("exponent") << "1e3" << false << "" << 3;
    QTest::newRow("base prefix") << "0x10" << false << "" << 4;
    QTest::newRow("letter after digits") << "12a" << false << "" << 3;
    QTest::newRow("digit group comma") << "1,000" << false << "" << 5;
    QTest::newRow("underscore first") << "_1" << false << "" << 2;
    QTest::newRow("underscore last") << "1_" << false << "" << 2;
    // The trailing space is dropped first, which leaves the underscore last with no digit after
    // it. The width is 2 for the same reason.
    QTest::newRow("underscore before trailing space") << "1_ " << false << "" << 2;
    QTest::newRow("two underscores") << "1__0" << false << "" << 4;
    QTest::newRow("underscore after sign") << "-_1" << false << "" << 3;
    // These have a digit value in Unicode but are not decimal digits.
    QTest::newRow("superscript two") << "\u00b2" << false << "" << 1;
    QTest::newRow("circled one") << "1\u2460" << false << "" << 2;
    // Half of a surrogate pair is no character, so the text must be refused, but it still takes
    // one place in the width.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD835)) + "1" << false << "" << 2;
    // clang-format on
}

void test_whole_number::conversion() {
    QFETCH(QString, typed);
    QFETCH(bool, converts);
    QFETCH(QString, decimal);
    QFETCH(int, zav_len);

    // Compared before the early return below, so the width is checked for refused text as well.
    QCOMPARE(counter_width(typed), zav_len);
    const auto number = whole_number::from_text(typed);
    QCOMPARE(number.has_value(), converts);
    if (!number)
        return;
    QCOMPARE(number->decimal(), decimal);
    QCOMPARE(number->is_negative(), decimal.startsWith(u'-'));
    // The conversion may run again on its own result.
    QCOMPARE(whole_number::from_text(number->decimal()), number);
}

void test_whole_number::zero_filled_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("filled");

    // clang-format off
    QTest::newRow("already wide enough") << "5" << 1 << "5";
    QTest::newRow("filled") << "5" << 3 << "005";
    // Width is a minimum for the whole text, minus included: -5 at width 3 has room for one zero,
    // giving -05, and at width 2 for none.
    QTest::newRow("zeros go after the minus") << "-5" << 3 << "-05";
    QTest::newRow("minus counts in the width") << "-5" << 2 << "-5";
    QTest::newRow("negative never cut") << "-123" << 2 << "-123";
    QTest::newRow("positive never cut") << "1234" << 2 << "1234";
    QTest::newRow("zero at width zero") << "0" << 0 << "0";
    QTest::newRow("zero filled") << "0" << 3 << "000";
    QTest::newRow("64 digits in 66 places") << sixty_four_digits << 66 << "00" + sixty_four_digits;
    // clang-format on
}

void test_whole_number::zero_filled() {
    QFETCH(QString, value);
    QFETCH(int, width);
    QFETCH(QString, filled);

    const whole_number number = parsed(value);
    QCOMPARE(number.zero_filled(width), filled);

    // The writer appends into a buffer that already holds the record's prefix.
    QByteArray out("<n>");
    number.append_zero_filled(out, width);
    QCOMPARE(out, "<n>" + filled.toLatin1());
}

void test_whole_number::from_machine_integer_data() {
    QTest::addColumn<qlonglong>("value");

    // clang-format off
    QTest::newRow("zero") << 0LL;
    QTest::newRow("minus one") << -1LL;
    QTest::newRow("ten") << 10LL;
    QTest::newRow("largest") << LLONG_MAX;
    // The magnitude of LLONG_MIN is one more than LLONG_MAX, so it cannot be had by negating the
    // value as a long long.
    QTest::newRow("smallest") << LLONG_MIN;
    // clang-format on
}

void test_whole_number::from_machine_integer() {
    QFETCH(qlonglong, value);

    const whole_number number(value);
    QCOMPARE(number.decimal(), QString::number(value));
    QCOMPARE(number, parsed(QString::number(value)));
}

void test_whole_number::increment_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("end");

    // clang-format off
    QTest::newRow("minus one to zero") << "-1" << 1 << "0";
    QTest::newRow("across zero") << "-2" << 4 << "2";
    QTest::newRow("from zero") << "0" << 1 << "1";
    QTest::newRow("nine to ten") << "9" << 1 << "10";
    QTest::newRow("999 to 1000") << "999" << 1 << "1000";
    QTest::newRow("minus ten loses a digit") << "-10" << 1 << "-9";
    QTest::newRow("minus 1000 loses a digit") << "-1000" << 1 << "-999";
    QTest::newRow("minus 100 up to zero") << "-100" << 100 << "0";
    QTest::newRow("64 nines past ten to the 64th")
        << QString(64, u'9') << 1 << "1" + QString(64, u'0');
    QTest::newRow("minus ten to the 64th to 64 nines")
        << "-1" + QString(64, u'0') << 1 << "-" + QString(64, u'9');
    // Adding ten to a negative number takes ten off its magnitude, so the final digits go from
    // 1234 to 1224 and the first 62 stay.
    QTest::newRow("negative 64 digits, ten steps")
        << "-" + sixty_four_digits << 10 << "-" + sixty_four_digits.left(62) + "24";
    // clang-format on
}

void test_whole_number::increment() {
    QFETCH(QString, start);
    QFETCH(int, steps);
    QFETCH(QString, end);

    whole_number number = parsed(start);
    for (int step = 0; step < steps; ++step)
        number.increment();
    QCOMPARE(number.decimal(), end);
    QCOMPARE(number, parsed(end));
}

void test_whole_number::number_run_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QStringList>("numbers");

    // clang-format off
    QTest::newRow("0098") << "" << "0098" << "" << QStringList{"0098", "0099", "0100", "0101"};
    QTest::newRow("99 outgrows its width") << "" << "99" << "" << QStringList{"99", "100", "101"};
    QTest::newRow("007") << "" << "007" << "" << QStringList{"007", "008", "009", "010"};
    // The width stays 2 throughout. Once the minus is gone its place is filled with a zero, so -1
    // is followed by 00 and not by 0.
    QTest::newRow("-2 over zero") << "" << "-2" << "" << QStringList{"-2", "-1", "00", "01", "02"};
    QTest::newRow("+5 keeps the sign's place") << "" << "+5" << "" << QStringList{"05", "06", "07"};
    QTest::newRow("-007 up to zero")
        << "" << "-007" << ""
        << QStringList{"-007", "-006", "-005", "-004", "-003", "-002", "-001", "0000", "0001"};
    // Only the outer ends of prefix and tail are trimmed; the spaces next to the counter stay. The
    // space typed before 0098 adds nothing to the width of 4.
    QTest::newRow("outer spaces dropped, inner kept")
        << "  ЗН " << " 0098" << " кв  " << QStringList{"ЗН 0098 кв", "ЗН 0099 кв"};
    QTest::newRow("tab widens the counter") << "A-" << "7\t" << "" << QStringList{"A-07", "A-08"};
    // clang-format on
}

void test_whole_number::number_run() {
    QFETCH(QString, prefix);
    QFETCH(QString, typed);
    QFETCH(QString, tail);
    QFETCH(QStringList, numbers);

    serial_number_run run(prefix, parsed(typed), counter_width(typed), tail);
    for (const QString& expected : numbers) {
        QCOMPARE(run.current(), expected);
        // A fresh buffer for each number, since append_counter adds to what is there. The counter
        // is plain ASCII; prefix and tail may hold Cyrillic and are joined as QString.
        QByteArray counter;
        run.append_counter(counter);
        QCOMPARE(run.prefix() + QString::fromLatin1(counter) + run.tail(), expected);
        run.advance();
    }
}

void test_whole_number::run_across_zero_matches_printf() {
    // printf's zero fill puts the zeros after the sign and never cuts, as the
    // run must; it serves as an independent reference across zero and widths.
    long long expected = -250000;
    // At width 6 the run starts with the seven characters of -250000, which must not be cut, then
    // passes -00001, 000000 and 000001 and ends at 249999.
    serial_number_run run(QString(), whole_number(expected), 6, QString());
    for (int record = 0; record < 500000; ++record, ++expected) {
        const QString reference = QString::asprintf("%06lld", expected);
        // A plain comparison, so that a mismatch can report its record number; QFAIL then leaves
        // the test at the first one.
        if (run.current() != reference)
            QFAIL(qPrintable(QStringLiteral("record %1: %2 instead of %3")
                                 .arg(record)
                                 .arg(run.current(), reference)));
        run.advance();
    }
}

void test_whole_number::long_run_data() {
    QTest::addColumn<bool>("negative");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("high_after_wrap");
    QTest::addColumn<qulonglong>("low");

    // The low 18 digits wrap a third of the way in, so the carry (or borrow)
    // has to run through all 46 high digits.
    // clang-format off
    QTest::newRow("positive carry") << false << "3" + QString(45, u'9') << "4" + QString(45, u'0')
                                    << qulonglong(999999999999800000ULL);
    // After 200000 steps the low part is 0, and the next step borrows: the low part becomes
    // eighteen nines and the high part goes from 5000... to 4999..., still 46 digits long.
    QTest::newRow("negative borrow") << true << "5" + QString(45, u'0') << "4" + QString(45, u'9')
                                     << qulonglong(200000ULL);
    // clang-format on
}

void test_whole_number::long_run() {
    QFETCH(bool, negative);
    QFETCH(QString, high);
    QFETCH(QString, high_after_wrap);
    QFETCH(qulonglong, low);

    // Ten to the 18th, one past the largest low part. It fits in 64 bits, so ++low can reach it
    // without overflow.
    constexpr std::uint64_t low_limit = 1000000000000000000ULL;
    const QString start = split_decimal(negative, high, low);
    // Guards the fixture: 46 high and 18 low digits, plus the minus. This size is also the run's
    // width, so no zero fill should appear.
    QCOMPARE(start.size(), negative ? 65 : 64);

    serial_number_run run(QString(), parsed(start), start.size(), QString());
    bool wrapped = false;
    QByteArray counter;
    for (int record = 0; record < 500000; ++record) {
        const QString expected = split_decimal(negative, wrapped ? high_after_wrap : high, low);
        counter.resize(0);
        run.append_counter(counter);
        if (counter != expected.toLatin1())
            QFAIL(qPrintable(QStringLiteral("record %1: %2 instead of %3")
                                 .arg(record)
                                 .arg(QString::fromLatin1(counter), expected)));
        run.advance();

        // Adding one moves a negative value's magnitude down.
        if (!negative) {
            if (++low == low_limit) {
                low = 0;
                wrapped = true;
            }
        } else if (low == 0) {
            low = low_limit - 1;
            wrapped = true;
        } else {
            --low;
        }
    }
    // Without this, changed row values or a shorter loop could let the test pass with no carry or
    // borrow ever reached.
    QVERIFY(wrapped);
}

QTEST_GUILESS_MAIN(test_whole_number)
#include "test_whole_number.moc"
