// The end of a batch as the operator sees it: the report in the status bar, the
// folder opened through the window's seam, the counter carried on, and the
// report gone at the next edit.

#include "batch_report.h"
#include "window_fixture.h"
#include "window_widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

class test_batch_report : public QObject {
    Q_OBJECT
private slots:
    void report_after_batch_data();
    void report_after_batch();
    void open_folder_goes_through_seam();
    void carry_on_sets_next_counter_and_next_edit_clears();
};

namespace {

batch_report* report_of(const main_window& window) {
    return widget_named<batch_report>(window, "batch_report");
}

// Writes a batch of `total` records, `per_file` to a file, from counter "0098".
void write_batch(main_window& window, const QString& directory, int total, int per_file) {
    fill_complete_form(window);
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(total);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(per_file);
    window.choose_directory = [directory] { return directory; };
    QTRY_VERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QVERIFY(generation_ended(window));
}

} // namespace

void test_batch_report::report_after_batch_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("per_file");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("summary");
    QTest::newRow("one record keeps the button's words")
        << 1 << 1 << "Файл создан"
        << "1 файл создан (1 поверка) в папке %1; последний номер: 0098";
    QTest::newRow("five records by two make three files")
        << 5 << 2 << "3 файла созданы"
        << "3 файла созданы (5 поверок) в папке %1; последний номер: 0102";
    QTest::newRow("twenty-one records one by one")
        << 21 << 1 << "21 файл создан"
        << "21 файл создан (21 поверка) в папке %1; последний номер: 0118";
}

void test_batch_report::report_after_batch() {
    QFETCH(int, total);
    QFETCH(int, per_file);
    QTemporaryDir directory;
    main_window window;
    window.set_completion_interval(60000);
    window.show();
    write_batch(window, directory.path(), total, per_file);
    QTEST(widget_named<QPushButton>(window, "pushButton")->text(), "button");
    QFETCH(QString, summary);
    QVERIFY(report_of(window)->isVisible());
    QCOMPARE(report_of(window)->text(), summary.arg(QDir::toNativeSeparators(directory.path())));
    QVERIFY(report_of(window)->open_folder->isVisible());
    QCOMPARE(report_of(window)->open_folder->text(), QStringLiteral("Открыть папку"));
}

void test_batch_report::open_folder_goes_through_seam() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    QList<QUrl> opened;
    report_of(window)->open_url = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    write_batch(window, directory.path(), 2, 1);
    QTest::mouseClick(report_of(window)->open_folder, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(directory.path())});
}

void test_batch_report::carry_on_sets_next_counter_and_next_edit_clears() {
    QTemporaryDir directory;
    main_window window;
    window.set_completion_interval(10);
    window.show();
    write_batch(window, directory.path(), 3, 1);
    QCOMPARE(report_of(window)->carry_on->text(), QStringLiteral("Продолжить нумерацию с 0101"));
    QTest::mouseClick(report_of(window)->carry_on, Qt::LeftButton);
    // The width typed ("0098") is kept.
    QCOMPARE(widget_named<QLineEdit>(window, "lineEdit_27")->text(), QStringLiteral("0101"));
    QTest::qWait(50);
    QVERIFY2(report_of(window)->isVisible(), "carrying the counter on keeps the report");
    QVERIFY(!report_of(window)->carry_on->isVisible());
    QTRY_COMPARE(window.generation_state(), generation_machine::state::ready);
    QVERIFY(report_of(window)->isVisible());
    type_into(widget_named<QLineEdit>(window, "lineEdit_4"), QStringLiteral("М-2"));
    QTRY_VERIFY(!report_of(window)->isVisible());
    QCOMPARE(report_of(window)->text(), QString());
}

QTEST_MAIN(test_batch_report)
#include "test_batch_report.moc"
