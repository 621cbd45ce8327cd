// Russian plural forms, and what a written batch amounts to in the operator's
// report: files, records, the last number and the counter that follows it.

#include "batch_job.h"
#include "batch_summary.h"
#include "form_model.h"

#include <QTest>

using namespace veltora;

// The summary tests go the way a report does: a form_model is filled in, batch_job::of makes a job
// of it if it can, and batch_summary::of draws the totals and both ends of the batch from that
// job. No file is written.
class test_batch_summary : public QObject {
    Q_OBJECT
private slots:
    void plural_forms_data();
    void plural_forms();
    void summary_of_batch_data();
    void summary_of_batch();
    void list_batch_has_no_counter_to_carry_on();
    void stickers_of_batch_data();
    void stickers_of_batch();
};

void test_batch_summary::plural_forms_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");
    const auto row = [](qint64 count, const char* expected) {
        QTest::addRow("%lld %s", count, expected) << count << QString::fromUtf8(expected);
    };
    // The last two digits decide. 11 to 14 take the third form; otherwise a last digit of 1 takes
    // the first, 2 to 4 the second and the rest the third. So 21 and 101 go with 1, while 111 ends
    // in 11 and goes with 5.
    row(0, "файлов создано");
    row(1, "файл создан");
    row(2, "файла созданы");
    row(4, "файла созданы");
    row(5, "файлов создано");
    row(11, "файлов создано");
    row(12, "файлов создано");
    row(14, "файлов создано");
    row(21, "файл создан");
    row(22, "файла созданы");
    row(25, "файлов создано");
    row(101, "файл создан");
    row(111, "файлов создано");
    row(112, "файлов создано");
    row(1004, "файла созданы");
    row(5242880, "файлов создано");
    // The sign is left out of the choice: -1 reads as 1.
    row(-1, "файл создан");
}

void test_batch_summary::plural_forms() {
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromUtf8(plural(count, "файл создан", "файла созданы", "файлов создано")),
             expected);
}

void test_batch_summary::summary_of_batch_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("per_file");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("last_number");
    QTest::addColumn<QString>("next_counter");
    QTest::newRow("one record, one file: the counter itself is last")
        << "А-"
        << "0098"
        << "" << 1 << 1 << 1 << "А-0098"
        << "0099";
    // The last number is the counter plus the records less one: 98 + 7 - 1 = 104, filled to the
    // four typed characters. Seven records by three need a third file for the one left over.
    QTest::newRow("seven records by three: three files, width kept")
        << ""
        << "0098"
        << "-Б" << 7 << 3 << 3 << "0104-Б"
        << "0105";
    QTest::newRow("the counter outgrows its width") << ""
                                                    << "98"
                                                    << "" << 3 << 10 << 1 << "100"
                                                    << "101";
    // Three records from -1 are -1, 0 and 1. The typed text is two characters wide, sign included,
    // so 1 is shown as 01 and the next counter as 02.
    QTest::newRow("a negative counter crosses zero, filled to its typed width")
        << ""
        << "-1"
        << "" << 3 << 2 << 2 << "01"
        << "02";
}

void test_batch_summary::summary_of_batch() {
    QFETCH(QString, prefix);
    QFETCH(QString, counter);
    QFETCH(QString, tail);
    QFETCH(int, total);
    QFETCH(int, per_file);
    form_model form;
    form.serial_numbers = true;
    form.serial_prefix = prefix;
    form.serial_counter = counter;
    form.serial_tail = tail;
    form.total_results = total;
    form.results_in_app = per_file;
    const std::optional<batch_job> job = batch_job::of(form);
    // An empty job has no value to read, so the test stops here before the dereference below.
    QVERIFY(job);
    const batch_summary summary = batch_summary::of(*job);
    // QTEST compares with the row's column of that name, so these columns need no QFETCH.
    QTEST(summary.files, "files");
    QCOMPARE(summary.records, total);
    QTEST(summary.last_number, "last_number");
    QTEST(summary.next_counter, "next_counter");
}

void test_batch_summary::list_batch_has_no_counter_to_carry_on() {
    form_model form;
    form.serial_counter = QStringLiteral("1");
    form.results_in_app = 2;
    const number_table table = read_pasted(QStringLiteral("А1\nА2\nА3\n"));
    // Columns count from zero, and -1 stands for no sticker column. The list is checked before it
    // is moved into the shared pointer, since it cannot be relied on after the move.
    number_list list = make_number_list(table, list_columns{0, -1, false});
    QVERIFY(list.usable());
    form.numbers = numbering{std::make_shared<const number_list>(std::move(list))};
    const std::optional<batch_job> job = batch_job::of(form);
    QVERIFY(job);
    const batch_summary summary = batch_summary::of(*job);
    // The batch size comes from the list: three numbers at two a file make two files, though
    // total_results was not set here.
    QCOMPARE(summary.files, 2);
    QCOMPARE(summary.records, 3);
    QCOMPARE(summary.last_number, QStringLiteral("А3"));
    QVERIFY(summary.next_counter.isEmpty());
}

void test_batch_summary::stickers_of_batch_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QString>("sticker");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("next");
    // The spaces around the typed sticker are not part of the number reported.
    QTest::newRow("one sticker on every record") << "single" << true << " 12345678901 "
                                                 << "12345678901"
                                                 << "12345678901"
                                                 << "";
    // Five records take 998 to 1002, so the roll goes on at 1003, with the zeros kept to eleven
    // digits.
    QTest::newRow("a run: the roll goes on after the last") << "run" << true << "00000000998"
                                                            << "00000000998"
                                                            << "00000001002"
                                                            << "00000001003";
    // 99999999995 and four more reach 99999999999, the largest number of eleven digits, so nothing
    // can follow it.
    QTest::newRow("a run that ends the roll has no next") << "run" << true << "99999999995"
                                                          << "99999999995"
                                                          << "99999999999"
                                                          << "";
    QTest::newRow("unfit: no sticker written") << "run" << false << "00000000998"
                                               << ""
                                               << ""
                                               << "";
    QTest::newRow("from the list's column") << "list" << true << ""
                                            << "20000000001"
                                            << "20000000005"
                                            << "";
}

void test_batch_summary::stickers_of_batch() {
    QFETCH(QString, mode);
    QFETCH(bool, fit);
    QFETCH(QString, sticker);
    form_model form;
    form.serial_counter = QStringLiteral("1");
    form.total_results = 5;
    form.results_in_app = 2;
    form.fit = fit;
    form.stickerNum = sticker;
    if (mode == QLatin1String("list")) {
        const number_table table =
            read_pasted(QStringLiteral("А1\t20000000001\nА2\t20000000002\nА3\t20000000003\n"
                                       "А4\t20000000004\nА5\t20000000005\n"));
        // Numbers from the first column, stickers from the second. The sticker field is left empty
        // in this row, so the ends reported can come from the list alone.
        number_list list = make_number_list(table, list_columns{0, 1, false});
        QVERIFY(list.usable());
        form.numbers = numbering{std::make_shared<const number_list>(std::move(list)),
                                 sticker_mode::from_list};
    } else {
        form.numbers.stickers =
            mode == QLatin1String("run") ? sticker_mode::run : sticker_mode::single;
    }
    const std::optional<batch_job> job = batch_job::of(form);
    QVERIFY(job);
    const batch_summary summary = batch_summary::of(*job);
    QTEST(summary.first_sticker, "first");
    QTEST(summary.last_sticker, "last");
    QTEST(summary.next_sticker, "next");
    QCOMPARE(summary.first_number,
             mode == QLatin1String("list") ? QStringLiteral("А1") : QStringLiteral("1"));
}

// No widget is used here, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(test_batch_summary)
#include "test_batch_summary.moc"
