// The end of a batch as the operator sees it: the completion message, then the
// report in the status bar, readable at the window's default width and kept
// until the next edit of any field or the next batch; the folder opened through
// the window's seam and the counter carried on.

#include "batch_report.h"
#include "batch_rules.h"
#include "window_fixture.h"
#include "window_widgets.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

class test_batch_report : public QObject {
    Q_OBJECT
private slots:
    void report_after_batch_data();
    void report_after_batch();
    void report_fits_default_width();
    void report_kept_until_next_edit();
    void any_edit_removes_report_data();
    void any_edit_removes_report();
    void next_batch_replaces_report();
    void open_folder_goes_through_seam();
    void carry_on_sets_next_counter_and_next_edit_clears_data();
    void carry_on_sets_next_counter_and_next_edit_clears();
};

namespace {

batch_report* report_of(const main_window& window) {
    return widget_named<batch_report>(window, "batch_report");
}

// Writes a batch of the form as it is, `total` records, `per_file` to a file.
void write_filled_batch(main_window& window, const QString& directory, int total, int per_file) {
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(total);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(per_file);
    window.choose_directory = [directory] { return directory; };
    QTRY_VERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    // One sticker on many fit instruments is asked about first, and written as asked.
    const bool asked = veltora::shared_sticker_count(window.current_form()) > 0;
    std::optional<modal_answers> sticker_box;
    if (asked)
        sticker_box.emplace(
            std::deque<modal_answers::answer>{click_button(QStringLiteral("Создать"))});
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    if (sticker_box)
        QVERIFY(sticker_box->all_answered());
    QVERIFY(generation_ended(window));
}

// The same, from a complete form numbered from counter "0098".
void write_batch(main_window& window, const QString& directory, int total, int per_file) {
    fill_complete_form(window);
    write_filled_batch(window, directory, total, per_file);
}

const QString completion_message = QStringLiteral("Формирование файлов завершено!");

// The report's own line stands where the completion message would be read: the
// message is readable only while no report covers it.
bool message_readable(const main_window& window, const QString& message) {
    return widget_named<QStatusBar>(window, "statusbar")->currentMessage() == message &&
           !report_of(window)->isVisible();
}

// The report's widgets lie wholly inside the status bar, and the label's text
// is no wider than the label: nothing of what is shown is cut off.
bool line_fits(const main_window& window) {
    const QLabel* const label = report_of(window)->summary_label;
    if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
        return false;
    for (const QWidget* part : {static_cast<const QWidget*>(label),
                                static_cast<const QWidget*>(report_of(window)->open_folder),
                                static_cast<const QWidget*>(report_of(window)->check),
                                static_cast<const QWidget*>(report_of(window)->carry_on)}) {
        if (!part->isVisible())
            continue;
        const QRect in_bar(part->mapTo(widget_named<QStatusBar>(window, "statusbar"), QPoint(0, 0)),
                           part->size());
        if (!widget_named<QStatusBar>(window, "statusbar")->rect().contains(in_bar))
            return false;
    }
    return true;
}

} // namespace

void test_batch_report::report_after_batch_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("per_file");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("one record keeps the button's words")
        << 1 << 1 << "Файл создан"
        << "1 файл, 1 поверка в %1; последний № 0098"
        << "1 файл создан (1 поверка) в папке %1; последний номер: 0098\nНомера: 0098 – "
           "0098\nНаклейка: 12345678901";
    QTest::newRow("five records by two make three files")
        << 5 << 2 << "3 файла созданы"
        << "3 файла, 5 поверок в %1; последний № 0102"
        << "3 файла созданы (5 поверок) в папке %1; последний номер: 0102\nНомера: 0098 – "
           "0102\nНаклейка: 12345678901";
    QTest::newRow("twenty-one records one by one")
        << 21 << 1 << "21 файл создан"
        << "21 файл, 21 поверка в %1; последний № 0118"
        << "21 файл создан (21 поверка) в папке %1; последний номер: 0118\nНомера: 0098 – "
           "0118\nНаклейка: 12345678901";
}

// Wide enough for the whole folder: the line is the short report, the tooltip
// the whole sentence.
void test_batch_report::report_after_batch() {
    QFETCH(int, total);
    QFETCH(int, per_file);
    QTemporaryDir directory;
    main_window window;
    window.set_completion_interval(60000);
    window.resize(1400, window.height());
    window.show();
    write_batch(window, directory.path(), total, per_file);
    QTEST(widget_named<QPushButton>(window, "pushButton")->text(), "button");
    QVERIFY(message_readable(window, completion_message));
    window.set_completion_interval(10);
    QTRY_COMPARE(window.generation_state(), generation_machine::state::ready);
    const QString folder = QDir::toNativeSeparators(directory.path());
    QFETCH(QString, line);
    QFETCH(QString, tooltip);
    QVERIFY(report_of(window)->isVisible());
    QCOMPARE(report_of(window)->text(), line.arg(folder));
    QCOMPARE(report_of(window)->summary_label->toolTip(), tooltip.arg(folder));
    QVERIFY(report_of(window)->open_folder->isVisible());
    QCOMPARE(report_of(window)->open_folder->text(), QStringLiteral("Открыть папку"));
}

// At the default width, with a folder at least as long as an operator's
// "/home/operator/Поверка/2026-12" and a number with prefix and tail, the counts
// and the last number are shown whole; the folder gives way in its middle.
void test_batch_report::report_fits_default_width() {
    QTemporaryDir base;
    const QString directory = base.filePath(QStringLiteral("operator/Поверка/2026-12"));
    QVERIFY(QDir().mkpath(directory));
    QVERIFY(directory.size() >= QStringLiteral("/home/operator/Поверка/2026-12").size());
    main_window window;
    window.set_completion_interval(10);
    window.show();
    QCOMPARE(window.width(), 760);
    fill_complete_form(window);
    type_into(widget_named<QLineEdit>(window, "lineEdit_5"), QStringLiteral("ЗВ-"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_27"), QStringLiteral("0000001"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_25"), QStringLiteral("-Б"));
    write_filled_batch(window, directory, 1000, 500);
    QTRY_COMPARE(window.generation_state(), generation_machine::state::ready);
    QVERIFY(report_of(window)->isVisible());
    QCOMPARE(window.width(), 760);
    const QString shown = report_of(window)->summary_label->text();
    QVERIFY2(shown.startsWith(QStringLiteral("2 файла, 1000 поверок в ")), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("…/2026-12; последний № ЗВ-0001000-Б")),
             qPrintable(shown));
    QVERIFY2(line_fits(window), qPrintable(shown));
    QVERIFY(report_of(window)->open_folder->isVisible());
    QVERIFY(report_of(window)->check->isVisible());
    QVERIFY(report_of(window)->carry_on->isVisible());
    QVERIFY(
        report_of(window)->summary_label->toolTip().contains(QDir::toNativeSeparators(directory)));
    QCOMPARE(report_of(window)->carry_on->toolTip(),
             QStringLiteral("Продолжить нумерацию с 0001001"));
    // Without the carry-on offer the folder has more room, and still fits.
    QTest::mouseClick(report_of(window)->carry_on, Qt::LeftButton);
    QTRY_VERIFY(report_of(window)->summary_label->text().size() > shown.size());
    QVERIFY(line_fits(window));
}

// The completion message for its 2500 ms, then the report, which a saved
// template's message covers only for that message's time: only an edit ends it.
void test_batch_report::report_kept_until_next_edit() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    write_batch(window, directory.path(), 2, 1);
    QVERIFY(message_readable(window, completion_message));
    QTRY_COMPARE_WITH_TIMEOUT(window.generation_state(), generation_machine::state::ready, 5000);
    QVERIFY(widget_named<QStatusBar>(window, "statusbar")->currentMessage().isEmpty());
    QVERIFY(report_of(window)->isVisible());
    const QString report = report_of(window)->text();
    QVERIFY2(report.startsWith(QStringLiteral("2 файла, 2 поверки в ")), qPrintable(report));
    const QString saved = directory.filePath(QStringLiteral("шаблон.json"));
    window.choose_template_to_save = [saved] { return saved; };
    widget_named<QAction>(window, "action_save_template")->trigger();
    QVERIFY(message_readable(window, QStringLiteral("Шаблон сохранён: ") +
                                         QDir::toNativeSeparators(saved)));
    QTRY_VERIFY_WITH_TIMEOUT(report_of(window)->isVisible(), 5000);
    QCOMPARE(report_of(window)->text(), report);
    QTest::qWait(100);
    QVERIFY(report_of(window)->isVisible());
    type_into(widget_named<QLineEdit>(window, "lineEdit_4"), QStringLiteral("М-2"));
    QTRY_VERIFY(!report_of(window)->isVisible());
    QCOMPARE(report_of(window)->text(), QString());
}

void test_batch_report::any_edit_removes_report_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("a line on the first tab") << "lineEdit_4";
    QTest::newRow("the batch size in the header") << "spinBox_3";
    QTest::newRow("the records per file in the header") << "spinBox_4";
    QTest::newRow("a check box on the second tab") << "checkBox_2";
    QTest::newRow("a text on the last tab") << "textEdit_2";
}

void test_batch_report::any_edit_removes_report() {
    QFETCH(QString, field);
    QTemporaryDir directory;
    main_window window;
    window.set_completion_interval(10);
    window.show();
    write_batch(window, directory.path(), 2, 1);
    QTRY_COMPARE(window.generation_state(), generation_machine::state::ready);
    QVERIFY(report_of(window)->isVisible());
    QWidget* const edited = window.findChild<QWidget*>(field);
    QVERIFY(edited);
    for (int tab = 0; tab < widget_named<QTabWidget>(window, "tabWidget")->count(); ++tab)
        if (widget_named<QTabWidget>(window, "tabWidget")->widget(tab)->isAncestorOf(edited))
            widget_named<QTabWidget>(window, "tabWidget")->setCurrentIndex(tab);
    QVERIFY(edited->isVisible());
    if (auto* const number = qobject_cast<QSpinBox*>(edited))
        QTest::keyClick(number, Qt::Key_Up);
    else if (auto* const choice = qobject_cast<QAbstractButton*>(edited))
        click_choice(choice);
    else if (auto* const line = qobject_cast<QLineEdit*>(edited))
        type_text(line, QStringLiteral("1"));
    else if (auto* const text = qobject_cast<QTextEdit*>(edited))
        type_text(text, QStringLiteral("а"));
    QTRY_VERIFY(!report_of(window)->isVisible());
}

// A second batch of the same form into another folder: the first report goes
// when the second is written and the second's report takes its place.
void test_batch_report::next_batch_replaces_report() {
    QTemporaryDir first;
    QTemporaryDir second;
    main_window window;
    window.set_completion_interval(10);
    window.resize(1400, window.height());
    window.show();
    write_batch(window, first.path(), 3, 1);
    QTRY_COMPARE(window.generation_state(), generation_machine::state::ready);
    QVERIFY(report_of(window)->text().contains(QDir::toNativeSeparators(first.path())));
    // Held after its first file, the second batch is seen while it is written.
    std::unique_ptr<generation_machine::hold> held;
    window.set_completion_interval(60000);
    window.choose_directory = [&] {
        held = window.hold_generation();
        return second.path();
    };
    // The one sticker on three instruments is asked about first.
    modal_answers sticker_box({click_button(QStringLiteral("Создать"))});
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QVERIFY(sticker_box.all_answered());
    QTRY_VERIFY(progress_bar(window) && progress_bar(window)->value() > 0);
    QVERIFY2(!report_of(window)->isVisible(), "stale report while writing");
    held.reset();
    QVERIFY(generation_ended(window));
    QVERIFY(message_readable(window, completion_message));
    window.set_completion_interval(10);
    QTRY_COMPARE(window.generation_state(), generation_machine::state::ready);
    QCOMPARE(report_of(window)->text(), QStringLiteral("3 файла, 3 поверки в %1; последний № 0100")
                                            .arg(QDir::toNativeSeparators(second.path())));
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

void test_batch_report::carry_on_sets_next_counter_and_next_edit_clears_data() {
    QTest::addColumn<bool>("sticker_run");
    QTest::addColumn<QString>("carry_on_tip");
    QTest::addColumn<QString>("sticker_tip");
    QTest::addColumn<QString>("sticker_after");
    // One sticker on every record: the field is the operator's to change.
    QTest::newRow("one sticker") << false << "Продолжить нумерацию с 0101"
                                 << "Наклейка: 12345678901"
                                 << "12345678901";
    // A run goes on with the roll, so that the next batch takes none of these stickers.
    QTest::newRow("sticker run") << true << "Продолжить нумерацию с 0101, наклейки с 12345678904"
                                 << "Наклейки: 12345678901 – 12345678903"
                                 << "12345678904";
}

void test_batch_report::carry_on_sets_next_counter_and_next_edit_clears() {
    QFETCH(bool, sticker_run);
    QTemporaryDir directory;
    main_window window;
    window.set_completion_interval(10);
    window.show();
    fill_complete_form(window);
    if (sticker_run)
        click_choice(widget_named<QCheckBox>(window, "checkBox_sticker_run"));
    write_filled_batch(window, directory.path(), 3, 1);
    QCOMPARE(report_of(window)->carry_on->text(), QStringLiteral("Продолжить"));
    QTEST(report_of(window)->carry_on->toolTip(), "carry_on_tip");
    QFETCH(QString, sticker_tip);
    const QString tip = report_of(window)->summary_label->toolTip();
    QVERIFY2(tip.endsWith(QStringLiteral("\nНомера: 0098 – 0100\n") + sticker_tip),
             qPrintable(tip));
    QTest::mouseClick(report_of(window)->carry_on, Qt::LeftButton);
    // The width typed ("0098") is kept.
    QCOMPARE(widget_named<QLineEdit>(window, "lineEdit_27")->text(), QStringLiteral("0101"));
    QTEST(widget_named<QLineEdit>(window, "lineEdit_12")->text(), "sticker_after");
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
