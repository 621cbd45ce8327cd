// The size hint under the create button, driven as the operator drives the
// form: hidden while the form is incomplete, the largest file's exact size while
// it is complete (checked against the files actually written), and a red
// warning with the records-per-file count that fits when a file would pass the
// registry's 5 000 000 bytes. It never holds back a generation; the box before
// writing asks about the size as about any rule of the registry.

#include "window_fixture.h"

#include "size_hint.h"
#include "window_widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Digits in threes, separated by a no-break space, as the hint writes them.
QString grouped(qint64 number) {
    QString digits = QString::number(number);
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QChar(0x00A0));
    return digits;
}

// "байт" after 0 and 5 to 20, "байта" after 2 to 4, as the last digits go.
QString largest_text(qint64 bytes) {
    const qint64 last_two = bytes % 100;
    const bool few = (last_two < 10 || last_two > 20) && bytes % 10 >= 2 && bytes % 10 <= 4;
    return QStringLiteral("Наибольший файл: %1 %2")
        .arg(grouped(bytes), few ? QStringLiteral("байта") : QStringLiteral("байт"));
}

// The largest file a batch wrote.
qint64 largest_written(const QString& directory) {
    qint64 largest = 0;
    for (const QFileInfo& file : QDir(directory).entryInfoList(QDir::Files))
        largest = std::max(largest, file.size());
    return largest;
}

// The pass after a round of edits runs once the event ends.
void let_edits_settle() {
    QTest::qWait(5);
}

} // namespace

class test_size_hint final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hiddenWhileIncomplete();
    void withinTheLimit();
    void overTheLimit();
    void warningFitsOneLineAndFixesInOneClick();

private:
    QLabel* size_label() const { return widget_named<QLabel>(*window, "size_label"); }
    QLabel* warning_label() const { return widget_named<QLabel>(*window, "warning_label"); }
    // Writes the batch as configured through the create button.
    qint64 write_batch();

    std::unique_ptr<main_window> window;
};

void test_size_hint::init() {
    window = std::make_unique<main_window>();
    // "Файл создан" stands only briefly, so that a batch can follow a batch, yet
    // long enough to be read once the batch has ended.
    window->set_completion_interval(200);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void test_size_hint::cleanup() {
    window.reset();
}

qint64 test_size_hint::write_batch() {
    QTemporaryDir directory;
    window->choose_directory = [&directory] { return directory.path(); };
    QTest::mouseClick(widget_named<QPushButton>(*window, "pushButton"), Qt::LeftButton);
    if (!generation_ended(*window))
        QTest::qFail("the batch did not end", __FILE__, __LINE__);
    window->choose_directory = [] {
        QTest::qFail("unexpected directory chooser", __FILE__, __LINE__);
        return QString();
    };
    return largest_written(directory.path());
}

void test_size_hint::hiddenWhileIncomplete() {
    let_edits_settle();
    QVERIFY(!size_label()->isVisibleTo(window.get()));
    QVERIFY(!warning_label()->isVisibleTo(window.get()));

    fill_complete_form(*window);
    QTRY_VERIFY(size_label()->isVisibleTo(window.get()));

    // A required field emptied, then only spaces: the form is incomplete.
    type_into(widget_named<QLineEdit>(*window, "lineEdit_21"), QString());
    let_edits_settle();
    QVERIFY(!size_label()->isVisibleTo(window.get()));
    type_into(widget_named<QLineEdit>(*window, "lineEdit_21"), QStringLiteral("50 %"));
    QTRY_VERIFY(size_label()->isVisibleTo(window.get()));
    type_into(widget_named<QLineEdit>(*window, "lineEdit_4"), QStringLiteral("   "));
    let_edits_settle();
    QVERIFY(!size_label()->isVisibleTo(window.get()));
    QVERIFY(!warning_label()->isVisibleTo(window.get()));
}

// The size follows every edit and both header numbers; nothing else the window
// shows changes.
void test_size_hint::withinTheLimit() {
    fill_complete_form(*window);
    stickers_in_a_run(*window);
    widget_named<QSpinBox>(*window, "spinBox_3")->setValue(12);
    widget_named<QSpinBox>(*window, "spinBox_4")->setValue(5);
    let_edits_settle();
    QVERIFY(size_label()->isVisibleTo(window.get()));
    const QString shown = size_label()->text();
    const qint64 written = write_batch();
    QVERIFY(written > 0);
    QCOMPARE(shown, largest_text(written));
    QVERIFY(!warning_label()->isVisibleTo(window.get()));

    // Longer texts, a counter that gains a digit inside a file, a different cut.
    QTRY_VERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    type_into(widget_named<QLineEdit>(*window, "lineEdit_27"), QStringLiteral("998"));
    type_into(widget_named<QLineEdit>(*window, "lineEdit_8"),
              QStringLiteral("ООО \"Ромашка и партнёры\""));
    widget_named<QSpinBox>(*window, "spinBox_4")->setValue(7);
    let_edits_settle();
    const QString changed = size_label()->text();
    QVERIFY(changed != shown);
    QCOMPARE(changed, largest_text(write_batch()));

    QCOMPARE(widget_named<QLabel>(*window, "label_41")->text(),
             QStringLiteral("Максимально 500000 записей"));
    QCOMPARE(widget_named<QLabel>(*window, "label_42")->text(),
             QStringLiteral("Максимально 5000 записей"));
    QTRY_COMPARE(widget_named<QPushButton>(*window, "pushButton")->text(),
                 QStringLiteral("Создать xml-файл"));
    QVERIFY(!warning_label()->isVisibleTo(window.get()));
}

// Records of some 40 kB each: 150 to a file is over the limit. The warning gives
// the largest count that fits; one more record per file is over again.
void test_size_hint::overTheLimit() {
    fill_complete_form(*window);
    stickers_in_a_run(*window);
    // The longest texts the registry takes make a record of about 5 kB.
    widget_named<QTextEdit>(*window, "textEdit_2")->setPlainText(QString(1024, QChar(u'ж')));
    widget_named<QTextEdit>(*window, "textEdit_4")->setPlainText(QString(1024, QChar(u'ж')));
    widget_named<QSpinBox>(*window, "spinBox_3")->setValue(1500);
    widget_named<QSpinBox>(*window, "spinBox_4")->setValue(1500);
    let_edits_settle();
    QVERIFY(warning_label()->isVisibleTo(window.get()));
    QVERIFY(warning_label()->styleSheet().contains(QStringLiteral("color")));
    const QString size_text = size_label()->text();
    // The line shows the short wording; the whole of it is the tooltip.
    QCOMPARE(warning_label()->text(), QStringLiteral("Файл больше 5 МБ: реестр не примет"));
    const QString warning = warning_label()->toolTip();
    const QString prefix = QStringLiteral(
        "Файл больше 5 МБ (5\u00A0000\u00A0000 байт): реестр его не примет. Поверок в одном "
        "файле должно быть не больше ");
    QVERIFY2(warning.startsWith(prefix) && warning.endsWith(QLatin1Char('.')), qPrintable(warning));
    bool converts = false;
    const int fitting = warning.mid(prefix.size()).chopped(1).toInt(&converts);
    QVERIFY(converts);
    QVERIFY(fitting > 500 && fitting < 1500);

    // The warning closes nothing: the box before writing names the size among the
    // registry's rules, and "Создать" writes the files as configured.
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    qint64 written = 0;
    {
        modal_answers boxes({click_button(QStringLiteral("Создать"))});
        written = write_batch();
        QVERIFY(boxes.all_answered());
        QVERIFY2(boxes.seen.front().text.contains(
                     QStringLiteral("Файл: не больше 5 000 000 байт (больше: 1 из 1; "
                                    "уместится при %1 записях в файле)")
                         .arg(fitting)),
                 qPrintable(boxes.seen.front().text));
    }
    QVERIFY(written > 5000000);
    QCOMPARE(size_text, largest_text(written));
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("Формирование файлов завершено!"));

    widget_named<QSpinBox>(*window, "spinBox_4")->setValue(fitting);
    let_edits_settle();
    QVERIFY(size_label()->isVisibleTo(window.get()));
    QVERIFY(!warning_label()->isVisibleTo(window.get()));
    QTRY_VERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    const qint64 fits = write_batch();
    QVERIFY(fits <= 5000000);
    QCOMPARE(size_label()->text(), largest_text(fits));

    widget_named<QSpinBox>(*window, "spinBox_4")->setValue(fitting + 1);
    let_edits_settle();
    QVERIFY(warning_label()->isVisibleTo(window.get()));
    QCOMPARE(warning_label()->toolTip(), warning);
}

// The warning covers the limit captions in their own row, and the row keeps the
// room of the size line and the warning while they come and go: the tabs stay
// where they were from the first keystroke on, and the button is in the
// window's own type and sets the fitting count.
void test_size_hint::warningFitsOneLineAndFixesInOneClick() {
    let_edits_settle();
    QVERIFY(!size_label()->isVisibleTo(window.get()));
    const QRect tabs = widget_named<QTabWidget>(*window, "tabWidget")->geometry();
    fill_complete_form(*window);
    stickers_in_a_run(*window);
    let_edits_settle();
    QVERIFY(size_label()->isVisibleTo(window.get()));
    QCOMPARE(widget_named<QTabWidget>(*window, "tabWidget")->geometry(), tabs);
    widget_named<QTextEdit>(*window, "textEdit_2")->setPlainText(QString(1024, QChar(u'ж')));
    widget_named<QTextEdit>(*window, "textEdit_4")->setPlainText(QString(1024, QChar(u'ж')));
    widget_named<QSpinBox>(*window, "spinBox_3")->setValue(1500);
    widget_named<QSpinBox>(*window, "spinBox_4")->setValue(1500);
    let_edits_settle();
    QVERIFY(warning_label()->isVisibleTo(window.get()));
    QVERIFY(!widget_named<QLabel>(*window, "label_41")->isVisibleTo(window.get()));
    QVERIFY(!widget_named<QLabel>(*window, "label_42")->isVisibleTo(window.get()));
    QCOMPARE(widget_named<QTabWidget>(*window, "tabWidget")->geometry(), tabs);
    QToolButton* const fix = widget_named<QToolButton>(*window, "fix_button");
    // One line as tall as its button, no more.
    QVERIFY2(
        warning_label()->height() <= fix->height(),
        qPrintable(QStringLiteral("%1 > %2").arg(warning_label()->height()).arg(fix->height())));
    QVERIFY(fix->isVisibleTo(window.get()));
    QCOMPARE(fix->font().pointSizeF(), QApplication::font().pointSizeF());
    // Its words whole, not cut to the captions' small height.
    QVERIFY2(fix->height() >= fix->fontMetrics().height() &&
                 fix->width() >= fix->fontMetrics().horizontalAdvance(fix->text()),
             qPrintable(QStringLiteral("%1 × %2").arg(fix->width()).arg(fix->height())));
    QVERIFY(fix->text().startsWith(QStringLiteral("Установить ")));
    const int fitting = fix->text().section(QLatin1Char(' '), 1).toInt();
    QVERIFY(fitting > 500 && fitting < 1500);
    QVERIFY(warning_label()->toolTip().endsWith(QStringLiteral(" %1.").arg(fitting)));

    QTest::mouseClick(fix, Qt::LeftButton);
    QCOMPARE(widget_named<QSpinBox>(*window, "spinBox_4")->value(), fitting);
    let_edits_settle();
    QVERIFY(!warning_label()->isVisibleTo(window.get()));
    QVERIFY(widget_named<QLabel>(*window, "label_41")->isVisibleTo(window.get()));
    QCOMPARE(widget_named<QTabWidget>(*window, "tabWidget")->geometry(), tabs);
    // A field emptied while typing: the line goes, and nothing moves.
    type_into(widget_named<QLineEdit>(*window, "lineEdit_4"), QString());
    let_edits_settle();
    QVERIFY(!size_label()->isVisibleTo(window.get()));
    QCOMPARE(widget_named<QTabWidget>(*window, "tabWidget")->geometry(), tabs);
    type_into(widget_named<QLineEdit>(*window, "lineEdit_4"), QStringLiteral("М-1"));
    let_edits_settle();
    QVERIFY(size_label()->isVisibleTo(window.get()));
    QVERIFY(write_batch() <= 5000000);
}

QTEST_MAIN(test_size_hint)
#include "test_size_hint.moc"
