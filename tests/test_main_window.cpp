// The main window as the operator first meets it, the capture of the form into
// the record, and a generation started from the window.

#include "window_fixture.h"

#include "batch_report.h"

#include "form_model.h"
#include "template_file.h"
#include "verification_record.h"
#include "window_widgets.h"
#include "written_files.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

// Drives a real main window through Qt Test and checks what the operator sees, what is read from
// the form, and which XML files end up in the chosen folder. The class has no fields, so every
// test builds its own windows, and the tests that write use a fresh temporary directory.
// Generation tests fill the form, replace window functions such as choose_directory,
// confirm_replacement, clock or run_flush, and only then click the button, because the batch calls
// them while it runs. They then wait for the batch to end before they read the folder, the status
// bar or the message boxes. Batches of one minute share their file names, so tests of name clashes
// either wait for room in the real minute or set a fixed clock.
class test_main_window : public QObject {
    Q_OBJECT

private slots:
    void startState();
    void headerLimits();
    void counterCapture_data();
    void counterCapture();
    void captureFollowsChoicesNotEnabledState();
    void captureValues();
    void generationWritesTypedValues();
    void progressShowsEachFinishedFile();
    void cancelWritesNothing();
    void doneReturnsToReadyAfterTimer();
    void failingDirectoryReportsAndStaysUsable();
    void separatorInTypeWritesNothing();
    void existingFilesAskOnce_data();
    void existingFilesAskOnce();
    void replacementBoxCancels();
    void nameTakenWhileWritingIsKept();
    void replacingAsTheMinuteTurnsLeavesTheNewBatchOnly();
    void nameNotAgreedToIsKept();
    void directoryUnderANameIsRefusedBeforeWriting();
    void sameNamesAsStoredAsk();
    void flushIsShownBeforeCompletion();
    void failingFlushReportsAndStaysUsable();
    void noSecondGenerationDuringAFlush();
    void pastedLineBreakEndsInCrLf();
    void alertLinesStandOverTheirTabs();
};

// Compares a freshly shown window, with nothing typed, against the fixed starting texts, limits
// and hidden marks. The last part clicks the disabled button and checks that neither its text nor
// the tabs changed, so a click cannot start a batch from an empty form.
void test_main_window::startState() {
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), QStringLiteral("Велтора"));
    QCOMPARE(widget_named<QTabWidget>(window, "tabWidget")->currentIndex(), 0);
    QCOMPARE(widget_named<QTabWidget>(window, "tabWidget")->count(), 4);
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox_3")->value(), 1);
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox_4")->value(), 1);
    QVERIFY(!widget_named<QPushButton>(window, "pushButton")->isEnabled());
    QCOMPARE(widget_named<QPushButton>(window, "pushButton")->text(),
             QStringLiteral("Создать xml-файл"));
    // isHidden() asks for the widget's own hidden flag. isVisible() would also be false for a
    // widget whose parent is not on screen, so it could pass although nobody had hidden the
    // widget.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             widget_named<QFrame>(window, "line"), widget_named<QFrame>(window, "line_2"),
             widget_named<QFrame>(window, "line_3"), widget_named<QFrame>(window, "line_4"),
             widget_named<QLabel>(window, "label_43"), widget_named<QLabel>(window, "label_24")})
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
    for (QLineEdit* field : window.findChildren<QLineEdit*>())
        QVERIFY2(!is_marked(field), qPrintable(field->objectName()));
    QCOMPARE(widget_named<QTabWidget>(window, "tabWidget_2")->count(), 0);
    QCOMPARE(widget_named<QTabWidget>(window, "tabWidget_3")->count(), 0);
    QVERIFY(widget_named<QStatusBar>(window, "statusbar")->currentMessage().isEmpty());
    QVERIFY(!window.windowIcon().isNull());
    // The box shows a dash instead of a number while no year is chosen. captureValues() covers the
    // matching value: 1900 is captured as no year at all.
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox")->text(), QStringLiteral("-"));

    // Pressing the disabled button does nothing.
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QCOMPARE(widget_named<QPushButton>(window, "pushButton")->text(),
             QStringLiteral("Создать xml-файл"));
    QVERIFY(widget_named<QTabWidget>(window, "tabWidget")->isEnabled());
}

// QSpinBox::setValue() clamps to the range of the box, so setting a value outside it and reading
// it back shows the limit. 600000 comes back as 500000 and 0 comes back as 1.
void test_main_window::headerLimits() {
    main_window window;
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(600000);
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox_3")->value(), 500000);
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(0);
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox_3")->value(), 1);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(5001);
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox_4")->value(), 5000);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(0);
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox_4")->value(), 1);
    // Only the upper end is checked here: 2300 becomes 2200. The lower end has a meaning of its
    // own, which captureValues() covers.
    widget_named<QSpinBox>(window, "spinBox")->setValue(2300);
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox")->value(), 2200);
}

// Qt Test pairs this slot with counterCapture() by the _data suffix and runs that test once for
// each row. A row must fill the columns in the order in which they are added here.
void test_main_window::counterCapture_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number"); // empty: does not convert
    // Counts characters, not digits: outer spaces are left out, while a sign, an underscore or a
    // tab counts. "+0012" therefore has width 5 and " 0012 " has width 4.
    QTest::addColumn<int>("width");

    QTest::newRow("zeros and a space on each side") << " 0012 "
                                                    << "12" << 4;
    QTest::newRow("plus sign counts in the width") << "+0012"
                                                   << "12" << 5;
    QTest::newRow("negative") << "-5"
                              << "-5" << 2;
    QTest::newRow("underscore between digits") << "1_000"
                                               << "1000" << 5;
    QTest::newRow("pasted tab counts in the width") << "12\t"
                                                    << "12" << 3;
    // The rows that do not convert still expect a width, because the width comes from the text and
    // not from the number. "12a" gives no number but a width of 3.
    QTest::newRow("letter") << "12a"
                            << "" << 3;
    QTest::newRow("decimal point") << "1.0"
                                   << "" << 3;
    QTest::newRow("space after the sign") << "- 5"
                                          << "" << 3;
    // Nothing is left once the spaces are dropped, so the width is 0 and there is no number.
    QTest::newRow("only spaces") << "   "
                                 << "" << 0;
    // 64 nines fit no built-in integer type, so this row fails if the counter is ever held in one.
    // The digits must come back unchanged.
    QTest::newRow("64 digits") << QString(64, QLatin1Char('9')) << QString(64, QLatin1Char('9'))
                               << 64;
}

// Types one row into the first counter field and checks two results that must agree: the captured
// record, and the mark on the field. Exactly the rows with an empty expected number must leave the
// field marked.
void test_main_window::counterCapture() {
    QFETCH(QString, typed);
    QFETCH(QString, number);
    QFETCH(int, width);

    main_window window;
    // The edit runs tab 1's check, which marks a counter that does not convert.
    widget_named<QLineEdit>(window, "lineEdit_27")->setText(typed);

    const veltora::verification_record record = veltora::capture(window.current_form());
    QCOMPARE(record.zav_len, width);
    // The two sides must be equal, so a row with an empty number demands that the optional is
    // empty too. The next comparison is skipped for such a row because it would read an optional
    // without a value.
    QCOMPARE(record.counter_zav_number.has_value(), !number.isEmpty());
    if (!number.isEmpty())
        QCOMPARE(record.counter_zav_number->decimal(), number);
    QCOMPARE(is_marked(widget_named<QLineEdit>(window, "lineEdit_27")), number.isEmpty());
    // The other counter field was not touched, so bad text in the first one must not mark it.
    QVERIFY(!is_marked(widget_named<QLineEdit>(window, "lineEdit_29")));
}

// Both fields of each pair get different text, so the record shows which one was read.
// radioButton_2 picks "title" over "registry", and radioButton_5 picks the prefix "B-" and the
// counter "7" over "A-" and "12a".
void test_main_window::captureFollowsChoicesNotEnabledState() {
    main_window window;
    widget_named<QLineEdit>(window, "lineEdit")->setText(QStringLiteral("registry"));
    widget_named<QLineEdit>(window, "lineEdit_2")->setText(QStringLiteral("title"));
    // This counter is invalid on purpose. If the capture still read it after the choice moves to
    // lineEdit_29, the record would have no number and the field would be marked again.
    widget_named<QLineEdit>(window, "lineEdit_27")->setText(QStringLiteral("12a"));
    widget_named<QLineEdit>(window, "lineEdit_5")->setText(QStringLiteral("A-"));
    widget_named<QLineEdit>(window, "lineEdit_6")->setText(QStringLiteral("B-"));
    widget_named<QLineEdit>(window, "lineEdit_29")->setText(QStringLiteral("7"));
    widget_named<QRadioButton>(window, "radioButton_2")->setChecked(true);
    widget_named<QRadioButton>(window, "radioButton_5")->setChecked(true);
    // The capture must follow the buttons even where enabled states disagree.
    widget_named<QLineEdit>(window, "lineEdit_2")->setEnabled(false);
    widget_named<QLineEdit>(window, "lineEdit_29")->setEnabled(false);
    // Clears the mark that "12a" may have left while its field was still the chosen one. A mark
    // found at the end can then only come from the check that runs after this line.
    unmark(widget_named<QLineEdit>(window, "lineEdit_27"));
    // Any edit of tab 1 runs its check, which reads the form again.
    widget_named<QSpinBox>(window, "spinBox")->stepUp();

    const veltora::verification_record record = veltora::capture(window.current_form());
    QCOMPARE(record.mitypeNumber, QStringLiteral("title"));
    QCOMPARE(record.prefix_zav_number, QStringLiteral("B-"));
    QVERIFY(record.counter_zav_number.has_value());
    QCOMPARE(record.counter_zav_number->decimal(), QStringLiteral("7"));
    QVERIFY(!is_marked(
        widget_named<QLineEdit>(window, "lineEdit_27"))); // the unchosen counter is not read
}

// Sets a few widgets directly and compares the form model, the step before the record. Upper case
// appears in the record that capture() makes from the form, and it covers Cyrillic as well: "ab12
// шфр" becomes "AB12 ШФР".
void test_main_window::captureValues() {
    main_window window;
    widget_named<QSpinBox>(window, "spinBox")->setValue(1901);
    widget_named<QLineEdit>(window, "lineEdit_7")->setText(QStringLiteral("ab12 шфр"));
    widget_named<QCheckBox>(window, "checkBox_2")->setChecked(true);
    widget_named<QRadioButton>(window, "radioButton_9")
        ->setChecked(true); // disables checkBox_2, which is still read
    widget_named<QComboBox>(window, "comboBox")->setCurrentIndex(3);
    widget_named<QTextEdit>(window, "textEdit_2")->setPlainText(QStringLiteral("первая\nвторая"));
    // setText() emits neither textEdited nor editingFinished, unlike a user who types a date and
    // leaves the field. The text is therefore visible in the field and still absent from the form
    // model.
    widget_named<QLineEdit>(window, "lineEdit_9")->setText(QStringLiteral("01.01.2020"));

    const veltora::form_model form = window.current_form();
    QCOMPARE(form.manufactureYear, std::optional<int>(1901));
    QCOMPARE(veltora::capture(form).signCipher, QStringLiteral("AB12 ШФР"));
    QVERIFY(!widget_named<QCheckBox>(window, "checkBox_2")->isEnabled());
    QVERIFY(form.signPass);
    QCOMPARE(form.oMethod, 3);
    QCOMPARE(form.structure, QStringLiteral("первая\nвторая"));
    QVERIFY(form.vrfDate.isEmpty()); // dates are stored only by their own handlers

    // 1900 stands for "no year" and 1901 is the first value captured as a year, so the two
    // comparisons in this test sit on both sides of that border.
    widget_named<QSpinBox>(window, "spinBox")->setValue(1900);
    QVERIFY(!window.current_form().manufactureYear.has_value());
}

namespace {

// Sorted by name, which the tests rely on when they take files[0] as part 1. QDir::Files leaves
// out directories, so a folder that carries a batch name does not show up here.
QStringList application_files(const QString& directory) {
    return QDir(directory).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

} // namespace

// Three instruments at two per file give two files, with 2 and 1 records. The counter starts at
// the typed 0098 and keeps its width of four, so the numbers run 0098, 0099, 0100 across the file
// border.
void test_main_window::generationWritesTypedValues() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    main_window window;
    window.show();
    fill_complete_form(window);
    // The spaces around the prefix and the suffix test trimming. The written number is "A 0098 z":
    // the outer spaces are gone, while those next to the counter stay.
    type_into(widget_named<QLineEdit>(window, "lineEdit_5"), QStringLiteral(" A "));
    type_into(widget_named<QLineEdit>(window, "lineEdit_25"), QStringLiteral(" z "));
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(3);
    stickers_in_a_run(window);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(2);
    window.choose_directory = [&] { return directory.path(); };

    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QVERIFY(generation_ended(window));

    const QStringList files = application_files(directory.path());
    QCOMPARE(files.size(), 2);
    // Only the end of the name is compared, because the front holds the minute of the run, which
    // this test does not fix with a clock.
    QVERIFY(files[0].endsWith(QStringLiteral("_12345-67_part_1_notes_2_cifer_АБВ.xml")));
    QVERIFY(files[1].endsWith(QStringLiteral("_12345-67_part_2_notes_1_cifer_АБВ.xml")));
    const QByteArray first = written::contents(directory.filePath(files[0]));
    const QByteArray second = written::contents(directory.filePath(files[1]));
    // The expected text ends in CR LF, so each of these checks covers the line ending as well as
    // the value.
    QVERIFY(first.contains("<kvel:manufactureNum>A 0098 z</kvel:manufactureNum>\r\n"));
    QVERIFY(first.contains("<kvel:manufactureNum>A 0099 z</kvel:manufactureNum>\r\n"));
    QVERIFY(second.contains("<kvel:manufactureNum>A 0100 z</kvel:manufactureNum>\r\n"));
    QVERIFY(first.contains("<kvel:miOwner>ООО \"Ромашка\"</kvel:miOwner>\r\n"));
    QVERIFY(first.contains("<kvel:vrfDate>2020-06-01</kvel:vrfDate>\r\n"));
    QVERIFY(first.contains("<kvel:signCipher>АБВ</kvel:signCipher>\r\n"));
    for (const QString& file : files)
        QVERIFY2(written::well_formed(directory.filePath(file)), qPrintable(file));

    // The counter field keeps its typed value for the next generation.
    QCOMPARE(widget_named<QLineEdit>(window, "lineEdit_27")->text(), QStringLiteral("0098"));
}

// Each finished file reaches the bar once, with the value of the files written
// so far; the bar starts at 0 and is gone once the batch is done.
void test_main_window::progressShowsEachFinishedFile() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    fill_complete_form(window);
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(10);
    stickers_in_a_run(window);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(3);
    window.choose_directory = [&] { return directory.path(); };

    // QProgressBar emits valueChanged only when the value changes, so the list cannot show the
    // starting 0. That is why the start is read into a variable of its own.
    QList<int> shown;
    int start_value = -1;
    QPointer<QProgressBar> bar;
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    // The bar is picked up right after the click, while the batch is still running, and the signal
    // is connected before this test waits for anything. Waiting first could lose the earliest
    // steps.
    bar = progress_bar(window);
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    QVERIFY(!widget_named<QPushButton>(window, "pushButton")->isVisible());
    start_value = bar->value();
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) { shown << value; });
    QVERIFY(generation_ended(window));

    QCOMPARE(start_value, 0);
    // Ten instruments at three per file make files of 3, 3, 3 and 1. The steps follow the
    // instruments written, 3, 6, 9 and 10 of 10, hence 30, 60, 90, 100. Counting files would give
    // 25, 50, 75, 100.
    QCOMPARE(shown, (QList<int>{30, 60, 90, 100}));
    // QPointer turns null when the bar is deleted, so this waits for the object to go and not
    // merely for it to be hidden.
    QTRY_VERIFY(!bar);
    QCOMPARE(application_files(directory.path()).size(), 4);
}

// An empty path from choose_directory stands for a closed directory dialog. The window's look
// during that dialog can only be seen from inside the function, so it is saved there and compared
// after the click.
void test_main_window::cancelWritesNothing() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    fill_complete_form(window);
    QString text_while_choosing;
    // Starts as true, so the test also fails if the window never asks for a directory.
    bool tabs_enabled_while_choosing = true;
    window.choose_directory = [&] {
        text_while_choosing = widget_named<QPushButton>(window, "pushButton")->text();
        tabs_enabled_while_choosing = widget_named<QTabWidget>(window, "tabWidget")->isEnabled();
        return QString();
    };

    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);

    QCOMPARE(text_while_choosing, QStringLiteral("Подготовка данных"));
    QVERIFY(!tabs_enabled_while_choosing);
    QVERIFY(application_files(directory.path()).isEmpty());
    // not_ready() gives an empty string for a window that is ready, and comparing with it prints
    // the text in the failure message otherwise.
    QCOMPARE(not_ready(window), QString());
}

// Checks the two states after a batch in turn: first the finished one, with the form locked and
// the button disabled, then the ready one. The first group of checks has to run before the
// window's timer reopens the form.
void test_main_window::doneReturnsToReadyAfterTimer() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    fill_complete_form(window);
    window.choose_directory = [&] { return directory.path(); };

    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QVERIFY(generation_ended(window));

    QCOMPARE(widget_named<QStatusBar>(window, "statusbar")->currentMessage(),
             QStringLiteral("Формирование файлов завершено!"));
    QCOMPARE(widget_named<QPushButton>(window, "pushButton")->text(),
             QStringLiteral("Файл создан"));
    QVERIFY(!widget_named<QPushButton>(window, "pushButton")->isEnabled());
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isVisible());
    QVERIFY(!widget_named<QTabWidget>(window, "tabWidget")->isEnabled());
    QTRY_VERIFY(!progress_bar(window));

    // The limit is well above the 2500 ms for which the window shows the finished state, so a slow
    // machine does not fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(widget_named<QTabWidget>(window, "tabWidget")->isEnabled(), 5000);
    QVERIFY(widget_named<QStatusBar>(window, "statusbar")->currentMessage().isEmpty());
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    QCOMPARE(widget_named<QPushButton>(window, "pushButton")->text(),
             QStringLiteral("Создать xml-файл"));
}

void test_main_window::failingDirectoryReportsAndStaysUsable() {
    QTemporaryDir directory;
    // A path below a regular file cannot hold files, whatever the user's rights.
    QFile blocker(directory.filePath(QStringLiteral("not-a-directory")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    main_window window;
    window.show();
    fill_complete_form(window);
    window.choose_directory = [&] { return blocker.fileName() + QStringLiteral("/inside"); };

    // The answers are set up before the click that leads to the box. all_answered() is checked
    // before seen is read, and a failed QVERIFY leaves the test, so front() is not called on an
    // empty list.
    modal_answers boxes({close_box()});
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);

    QVERIFY(boxes.all_answered());
    const QString& text = boxes.seen.front().text;
    // Refused before any file: a directory that cannot be listed.
    QVERIFY2(text.contains(QStringLiteral("not-a-directory")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Не удаётся прочитать содержимое каталога")),
             qPrintable(text));
    // The message must name neither a part nor saved files, because the batch was refused before
    // its first file.
    QVERIFY(!text.contains(QStringLiteral("part_1")));
    QVERIFY(!text.contains(QStringLiteral("сохранены")));
    QTRY_COMPARE(not_ready(window), QString());
}

// The type becomes part of each file name, where a slash would be read as a directory border. The
// batch must stop with a message that names the character, and the window must be ready at once.
void test_main_window::separatorInTypeWritesNothing() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    fill_complete_form(window);
    type_into(widget_named<QLineEdit>(window, "lineEdit"), QStringLiteral("../up"));
    window.choose_directory = [&] { return directory.path(); };

    modal_answers boxes({close_box()});
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);

    QVERIFY(boxes.all_answered());
    QCOMPARE(boxes.seen.front().text,
             QStringLiteral("Тип СИ содержит недопустимый в имени файла символ «/»"));
    // Lists hidden files and directories too, so a temporary file or a subfolder left behind would
    // also fail the test.
    QVERIFY(QDir(directory.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .isEmpty());
    QVERIFY(widget_named<QTabWidget>(window, "tabWidget")->isEnabled());
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isVisible() &&
            widget_named<QPushButton>(window, "pushButton")->isEnabled());
}

namespace {

// A generation in the window's own words: 3 instruments, 2 per file, numbers
// starting with `prefix`, into `directory`.
void generate(main_window& window, const QString& directory, const QString& prefix) {
    window.show();
    fill_complete_form(window);
    type_into(widget_named<QLineEdit>(window, "lineEdit_5"), prefix);
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(3);
    stickers_in_a_run(window);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(2);
    // Copies the path, because the window keeps the function after this call has returned and the
    // parameter is only a reference.
    window.choose_directory = [directory] { return directory; };
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QVERIFY(generation_ended(window));
}

// Two generations must fall into one minute for their names to meet.
bool minute_has_room() {
    return QTime::currentTime().second() < 50;
}

} // namespace

void test_main_window::existingFilesAskOnce_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("cancelled") << false;
    QTest::newRow("confirmed") << true;
}

// A second batch of the same minute asks once, before anything is written;
// cancelling writes nothing and leaves the window ready, confirming replaces.
void test_main_window::existingFilesAskOnce() {
    QFETCH(bool, replace);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(minute_has_room(), 15000);
    main_window earlier;
    generate(earlier, directory.path(), QStringLiteral("A"));
    const QStringList files = application_files(directory.path());
    QCOMPARE(files.size(), 2);
    const QByteArray first_before = written::contents(directory.filePath(files[0]));

    main_window later;
    // Keeps every call and not just a flag, so a single comparison proves that there was one
    // question, that it counted 2 files and that it named the first one.
    QList<QPair<int, QString>> asked;
    QStringList files_while_asking;
    later.confirm_replacement = [&](int count, const QString& first_name) {
        asked.append({count, first_name});
        // Lists the folder at the moment of the question, which shows that nothing was added or
        // removed before the answer.
        files_while_asking = application_files(directory.path());
        return replace;
    };
    generate(later, directory.path(), QStringLiteral("B"));

    QCOMPARE(asked, (QList<QPair<int, QString>>{{2, files[0]}}));
    QCOMPARE(files_while_asking, files);
    QCOMPARE(application_files(directory.path()), files);
    const QByteArray first_after = written::contents(directory.filePath(files[0]));
    // Cancelling must leave the old bytes and a ready window. The checks below this branch apply
    // only to a replaced batch, so the test ends here in that case.
    if (!replace) {
        QCOMPARE(first_after, first_before);
        QCOMPARE(not_ready(later), QString());
        return;
    }
    // The file name is the same for both batches, so only the content tells them apart: the prefix
    // B must be there and the earlier A0098 must be gone.
    QVERIFY(first_after.contains("<kvel:manufactureNum>B0098</kvel:manufactureNum>\r\n"));
    QVERIFY(!first_after.contains("A0098"));
    QVERIFY(written::well_formed(directory.filePath(files[0])));
    QCOMPARE(widget_named<QStatusBar>(later, "statusbar")->currentMessage(),
             QStringLiteral("Формирование файлов завершено!"));
}

// The real question box: the count, the first name and the two answers; its
// cancel button writes nothing. The wait for it is bounded.
void test_main_window::replacementBoxCancels() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(minute_has_room(), 15000);
    main_window earlier;
    generate(earlier, directory.path(), QStringLiteral("A"));
    const QStringList files = application_files(directory.path());
    QCOMPARE(files.size(), 2);
    const QByteArray first_before = written::contents(directory.filePath(files[0]));

    QString text;
    QStringList buttons;
    bool answered = false;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    // confirm_replacement is left alone here, so the window opens its own box. The timer keeps
    // firing while that box waits for an answer, although generate() has not returned yet, which
    // lets it find and press the button.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (waited.elapsed() > 5000)
                poll.stop(); // no box: the checks below fail
            return;
        }
        poll.stop();
        text = box->text();
        // All the button texts are collected in a first loop, because the click in the second loop
        // closes the box.
        for (QAbstractButton* button : box->buttons())
            buttons.append(button->text());
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QStringLiteral("Отмена"))
                button->click();
        }
        answered = true;
    });
    poll.start(10);
    main_window later;
    generate(later, directory.path(), QStringLiteral("B"));
    poll.stop();

    QVERIFY2(answered, "no question box appeared");
    QVERIFY2(text.contains(QStringLiteral(": 2.")), qPrintable(text));
    QVERIFY2(text.contains(files[0]), qPrintable(text));
    // The order of the buttons in a message box depends on the platform style, so the texts are
    // sorted before they are compared.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Заменить"), QStringLiteral("Отмена")}));
    QCOMPARE(written::contents(directory.filePath(files[0])), first_before);
    QVERIFY(widget_named<QTabWidget>(later, "tabWidget")->isEnabled());
    QCOMPARE(widget_named<QPushButton>(later, "pushButton")->text(),
             QStringLiteral("Создать xml-файл"));
}

// Another run takes part 2's name while part 1 is written, after the window
// found nothing to ask about: that file stays, and the operator is told which
// one was not written and that part 1 stays.
void test_main_window::nameTakenWhileWritingIsKept() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    main_window window;
    bool asked = false;
    // The assignment is also the return value, so a question would be recorded and answered with
    // yes.
    window.confirm_replacement = [&](int, const QString&) { return asked = true; };
    QStringList taken;
    const auto take_part_2 = [&] {
        const QDateTime now = QDateTime::currentDateTime();
        // The batch reads the real clock, and the minute may turn between this moment and the
        // start of part 2. Taking the name for this minute and for the next one covers both cases.
        for (const QDateTime& minute : {now, now.addSecs(60)}) {
            taken.append(minute.toString(QStringLiteral("yyyyMMddHHmm")) +
                         QStringLiteral("_12345-67_part_2_notes_1_cifer_АБВ.xml"));
            QFile file(directory.filePath(taken.last()));
            if (file.open(QIODevice::WriteOnly))
                file.write("another run's file");
        }
    };
    window.show();
    fill_complete_form(window);
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(3);
    stickers_in_a_run(window);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(2);
    // The batch is held after part 1 until part 2's name is taken, once the
    // window has looked and found nothing to ask about.
    std::unique_ptr<generation_machine::hold> held;
    window.choose_directory = [&] {
        // The batch stays held as long as this object lives. The timer below first creates the
        // files and then resets it, and in the reverse order part 2 could be written before its
        // name was taken.
        held = window.hold_generation();
        QTimer::singleShot(0, this, [&] {
            take_part_2();
            held.reset();
        });
        return directory.path();
    };
    modal_answers boxes({close_box()});
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QVERIFY(generation_ended(window));

    QVERIFY(!asked);
    QVERIFY(boxes.all_answered());
    const QString text = boxes.seen.front().text;
    QVERIFY2(text.contains(QStringLiteral("появился в каталоге во время записи")),
             qPrintable(text));
    // Two names were taken but the batch runs into only one of them, and which one depends on the
    // minute, so either is accepted.
    QVERIFY2(text.contains(taken.first()) || text.contains(taken.last()), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Файлы, записанные до него, сохранены.")),
             qPrintable(text));
    const QStringList files = application_files(directory.path());
    // Two files of the other run plus the part 1 that was written before the batch stopped.
    QCOMPARE(files.size(), 3);
    for (const QString& name : taken)
        QCOMPARE(written::contents(directory.filePath(name)), QByteArray("another run's file"));
    QCOMPARE(files.filter(QStringLiteral("_part_1_notes_2_")).size(), 1);
    QVERIFY(widget_named<QTabWidget>(window, "tabWidget")->isEnabled());
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isVisible() &&
            widget_named<QPushButton>(window, "pushButton")->isEnabled());
}

namespace {

// 12:30:30, when the earlier batch of the replacing tests is written.
const QDateTime earlier_batch_time(QDate(2020, 6, 1), QTime(12, 30, 30));

// Builds the name a batch gives to one part, with the stamp as year, month, day, hour and minute.
// part_name("202006011230", 1, 2) ends in "_part_1_notes_2_cifer_АБВ.xml". Type and cipher are
// fixed to those of the filled form.
QString part_name(const QString& stamp, int part, int records) {
    return QStringLiteral("%1_12345-67_part_%2_notes_%3_cifer_АБВ.xml")
        .arg(stamp)
        .arg(part)
        .arg(records);
}

// The question is asked at 12:30:59 and every file started at 12:31:00: the
// minute turns between the answer and the first file. Read on two threads.
std::function<QDateTime()> minute_turning_after_the_question(std::atomic<int>& calls) {
    return [&calls] { return earlier_batch_time.addSecs(calls++ == 0 ? 29 : 30); };
}

} // namespace

// "Заменить" answered as the minute turns: the new batch's files take the next
// minute's names, and the earlier files agreed to are removed once it is
// written, so that the folder holds the new batch only; the report says so.
void test_main_window::replacingAsTheMinuteTurnsLeavesTheNewBatchOnly() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    main_window earlier;
    earlier.clock = [] { return earlier_batch_time; };
    generate(earlier, directory.path(), QStringLiteral("A"));
    // With the clock fixed, the names are known in full, so whole names can be compared and the
    // test need not wait for room in the real minute.
    const QStringList old_files{part_name("202006011230", 1, 2), part_name("202006011230", 2, 1)};
    QCOMPARE(application_files(directory.path()), old_files);

    main_window later;
    std::atomic<int> calls{0};
    later.clock = minute_turning_after_the_question(calls);
    QStringList asked;
    later.confirm_replacement = [&](int count, const QString& first_name) {
        asked << QString::number(count) << first_name;
        return true;
    };
    generate(later, directory.path(), QStringLiteral("B"));

    QCOMPARE(asked, (QStringList{"2", old_files.first()}));
    const QStringList new_files{part_name("202006011231", 1, 2), part_name("202006011231", 2, 1)};
    // Equality of the whole listing proves both halves: the files of 12:31 are there and those of
    // 12:30 are gone.
    QCOMPARE(application_files(directory.path()), new_files);
    QVERIFY(written::contents(directory.filePath(new_files[0]))
                .contains("<kvel:manufactureNum>B0098</kvel:manufactureNum>\r\n"));
    QVERIFY(written::well_formed(directory.filePath(new_files[1])));
    const batch_report* const report = widget_named<batch_report>(later, "batch_report");
    // The tooltip must already give the number of removed files and the first name when the batch
    // has ended, while the text of the report is waited for below.
    QVERIFY2(report->summary_label->toolTip().contains(
                 QStringLiteral("удалены: 2 (первый: %1)").arg(old_files.first())),
             qPrintable(report->summary_label->toolTip()));
    QTRY_VERIFY(report->text().endsWith(QStringLiteral("; прежних удалено: 2")));
}

// A name of the new batch that was not among the files agreed to (it appeared
// after the question) is kept and the batch stops there; the earlier files
// agreed to stay too, as they are only removed once the whole batch is written.
void test_main_window::nameNotAgreedToIsKept() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    main_window earlier;
    earlier.clock = [] { return earlier_batch_time; };
    generate(earlier, directory.path(), QStringLiteral("A"));
    const QStringList old_files = application_files(directory.path());
    QCOMPARE(old_files.size(), 2);

    main_window later;
    std::atomic<int> calls{0};
    later.clock = minute_turning_after_the_question(calls);
    const QString taken = part_name("202006011231", 2, 1);
    // Creates the file inside the question, when the names to be replaced are already settled.
    // Answering yes covers the two files of 12:30 and not this one of 12:31, so the batch writes
    // part 1 and stops at part 2.
    later.confirm_replacement = [&](int, const QString&) {
        QFile file(directory.filePath(taken));
        if (file.open(QIODevice::WriteOnly))
            file.write("another run's file");
        return true;
    };
    modal_answers boxes({close_box()});
    generate(later, directory.path(), QStringLiteral("B"));

    QVERIFY(boxes.all_answered());
    const QString text = boxes.seen.front().text;
    QVERIFY2(text.contains(QStringLiteral("появился в каталоге во время записи")),
             qPrintable(text));
    QVERIFY2(text.contains(taken), qPrintable(text));
    QCOMPARE(written::contents(directory.filePath(taken)), QByteArray("another run's file"));
    // Four files must remain: both earlier ones, the new part 1 and the other run's part 2. The
    // list is sorted to match the order by name of application_files().
    QStringList expected = old_files + QStringList{part_name("202006011231", 1, 2), taken};
    expected.sort();
    QCOMPARE(application_files(directory.path()), expected);
    // Part 1 of the earlier batch holds A0098 and part 2 holds A0100, so each file must contain
    // one of the two to prove that it was not overwritten.
    for (const QString& name : old_files)
        QVERIFY(written::contents(directory.filePath(name)).contains("A0098") ||
                written::contents(directory.filePath(name)).contains("A0100"));
    QCOMPARE(not_ready(later), QString());
}

// A directory under a name of the batch: refused before anything is written or
// asked, with the directory named.
void test_main_window::directoryUnderANameIsRefusedBeforeWriting() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // The directory takes the name of part 2, not of part 1. A window that looked at each name
    // only when it came to write it would leave part 1 behind, and the listing below would show
    // that.
    const QString in_the_way = part_name("202006011230", 2, 1);
    // The inner directory makes the obstacle non-empty and lets the test check at the end that its
    // contents were left alone.
    QVERIFY(QDir(directory.path()).mkpath(in_the_way + QStringLiteral("/inside")));
    main_window window;
    window.clock = [] { return earlier_batch_time; };
    bool asked = false;
    window.confirm_replacement = [&](int, const QString&) { return asked = true; };
    modal_answers boxes({close_box()});
    generate(window, directory.path(), QStringLiteral("B"));

    QVERIFY(boxes.all_answered());
    QVERIFY(!asked);
    const QString text = boxes.seen.front().text;
    QVERIFY2(text.contains(in_the_way), qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(directory.path())), qPrintable(text));
    // Uses written::entries() because application_files() lists regular files only and would not
    // show the directory.
    QCOMPARE(written::entries(directory.path()), QStringList{in_the_way});
    QVERIFY(QFileInfo::exists(directory.filePath(in_the_way + QStringLiteral("/inside"))));
    QCOMPARE(not_ready(window), QString());
}

// A template whose type holds a lone surrogate gives file names with whatever
// the encoder makes of it; a second batch of the minute still asks first.
void test_main_window::sameNamesAsStoredAsk() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(minute_has_room(), 15000);
    const QString template_path = directory.filePath(QStringLiteral("form.json"));
    {
        main_window typed;
        typed.show();
        fill_complete_form(typed);
        widget_named<QSpinBox>(typed, "spinBox_3")->setValue(3);
        stickers_in_a_run(typed);
        widget_named<QSpinBox>(typed, "spinBox_4")->setValue(2);
        veltora::form_model model = typed.current_form();
        // 0xD800 is the first half of a surrogate pair and no second half follows, so it has no
        // valid encoding. The name on disk may therefore differ from the string held in memory.
        model.mitypeNumber = QStringLiteral("12345") + QChar(0xD800) + QStringLiteral("-67");
        QVERIFY(!veltora::save_template(template_path, model));
    }
    const QString output = directory.filePath(QStringLiteral("out"));
    QVERIFY(QDir(directory.path()).mkdir(QStringLiteral("out")));
    // Runs one batch from the template without typing anything. Both windows go through the same
    // steps, so they should arrive at the same names within one minute.
    const auto run = [&](main_window& window) {
        window.show();
        window.choose_template_to_open = [&] { return template_path; };
        window.open_form_template();
        QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
        window.choose_directory = [&] { return output; };
        QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
        QVERIFY(generation_ended(window));
    };
    main_window earlier;
    run(earlier);
    const QStringList files = application_files(output);
    QCOMPARE(files.size(), 2);
    const QByteArray first_before = written::contents(QDir(output).filePath(files[0]));

    main_window later;
    QList<int> asked;
    later.confirm_replacement = [&](int count, const QString&) {
        asked.append(count);
        return false;
    };
    run(later);
    // One question about two files means that both stored names were recognised. With no match the
    // list would be empty.
    QCOMPARE(asked, QList<int>{2});
    QCOMPARE(application_files(output), files);
    QCOMPARE(written::contents(QDir(output).filePath(files[0])), first_before);
}

// The operator sees what the wait at the end is for; completion follows the flush.
void test_main_window::flushIsShownBeforeCompletion() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    main_window window;
    QStringList messages;
    // QStatusBar emits messageChanged with an empty string when a message is cleared, which is
    // where the empty entry between the two texts comes from. The connection is made before
    // generate(), so no message is missed.
    connect(widget_named<QStatusBar>(window, "statusbar"), &QStatusBar::messageChanged, this,
            [&](const QString& message) { messages.append(message); });
    generate(window, directory.path(), QStringLiteral("A"));

    QCOMPARE(messages, (QStringList{QStringLiteral("Сохранение файлов на диск..."), QString(),
                                    QStringLiteral("Формирование файлов завершено!")}));
    QCOMPARE(application_files(directory.path()).size(), 2);
}

// A flush that fails is reported like a failed write, and the window is ready again.
void test_main_window::failingFlushReportsAndStaysUsable() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    main_window window;
    // Takes the place of the flush and never calls the function it is given. A returned text means
    // failure and becomes part of the message to the operator.
    window.run_flush = [](const std::function<std::optional<QString>()>&) {
        return std::optional<QString>(QStringLiteral("Input/output error"));
    };
    modal_answers boxes({close_box()});
    generate(window, directory.path(), QStringLiteral("A"));

    QVERIFY(boxes.all_answered());
    const QString message = boxes.seen.front().text;
    QVERIFY2(message.contains(QDir::toNativeSeparators(directory.path())), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Input/output error")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("не сохранены на диск")), qPrintable(message));
    QTRY_COMPARE(not_ready(window), QString());
}

namespace {

// Counts how often a widget becomes enabled: each time the tabs do, the window
// has returned to the ready state.
class enable_counter final : public QObject {
public:
    explicit enable_counter(QWidget* watched) { watched->installEventFilter(this); }
    int enabled = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends EnabledChange after the state has changed, so isEnabled() already gives the new
        // one. The cast holds because the constructor installs the filter on a QWidget and on
        // nothing else.
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled())
            ++enabled;
        // Returning false passes the event on, so the watched widget behaves as it would without
        // the counter.
        return false;
    }
};

} // namespace

// A batch done, Return reopens the button and a second batch starts; its flush
// is slow. Neither the first batch's completion timer nor a click during the
// flush may start another generation, and the window is ready once, afterwards,
// with no progress bar left behind.
void test_main_window::noSecondGenerationDuringAFlush() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    main_window window;
    window.show();
    fill_complete_form(window);
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(3);
    stickers_in_a_run(window);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(2);
    int directory_asks = 0;
    window.choose_directory = [&] {
        ++directory_asks;
        return directory.path();
    };
    // The second batch usually falls into the same minute as the first and meets its files, so the
    // question is always answered with yes.
    window.confirm_replacement = [](int, const QString&) { return true; };
    std::atomic<bool> flush_held{false};
    window.run_flush = [&](const std::function<std::optional<QString>()>& flush) {
        // This wait must not run on the window's thread: flush_held is cleared by a timer that
        // needs that thread's event loop. The flag is atomic because two threads use it.
        while (flush_held)
            QThread::msleep(5);
        return flush();
    };

    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    // Waits for the finished state of the first batch. The Return key below has to come while that
    // state still lasts, so that the first completion timer is not yet spent when the second batch
    // starts.
    QTRY_COMPARE(widget_named<QPushButton>(window, "pushButton")->text(),
                 QStringLiteral("2 файла созданы"));
    QTest::mouseClick(widget_named<QSpinBox>(window, "spinBox_3"), Qt::LeftButton);
    QTest::keyClick(widget_named<QSpinBox>(window, "spinBox_3"), Qt::Key_Return);
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled() &&
            widget_named<QPushButton>(window, "pushButton")->isVisible());

    // Created only after the first batch has returned to ready, so the single change it should see
    // is the one that follows the second batch.
    const enable_counter ready(widget_named<QTabWidget>(window, "tabWidget"));
    flush_held = true;
    bool second_done = false;
    bool clicked_during_flush = false;
    bool locked_during_flush = false;
    QTimer::singleShot(0, &window, [&] {
        QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
        second_done = true;
    });
    // Past the first batch's 2500 ms, with the second still flushing: Return, then
    // the button, pressed as the operator could, and a click that reaches the
    // handler whatever the button shows. The flush is let go first, so that a
    // generation started here could not wait for it for ever; it still ends
    // only after this.
    QTimer::singleShot(3000, &window, [&] {
        locked_during_flush = !widget_named<QTabWidget>(window, "tabWidget")->isEnabled() &&
                              !widget_named<QAction>(window, "action_open_template")->isEnabled() &&
                              !widget_named<QPushButton>(window, "pushButton")->isVisible() &&
                              progress_bar(window) &&
                              widget_named<QStatusBar>(window, "statusbar")->currentMessage() ==
                                  QStringLiteral("Сохранение файлов на диск...");
        flush_held = false;
        QTest::keyClick(widget_named<QSpinBox>(window, "spinBox_3"), Qt::Key_Return);
        widget_named<QPushButton>(window, "pushButton")->click();
        // click() does nothing on a disabled button, so the signal is also emitted directly. This
        // makes the handler itself refuse a second start.
        emit widget_named<QPushButton>(window, "pushButton")->clicked();
        clicked_during_flush = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(clicked_during_flush, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(second_done, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(widget_named<QPushButton>(window, "pushButton")->text(),
                              QStringLiteral("2 файла созданы"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(widget_named<QTabWidget>(window, "tabWidget")->isEnabled(), 10000);
    // Goes on for longer than the completion timer, so that a late timer or an extra batch would
    // still show up in the counts below.
    QTest::qWait(3000);

    QVERIFY(locked_during_flush);
    // Each generation asks for a directory once, so 2 means that the keys and clicks during the
    // flush started nothing.
    QCOMPARE(directory_asks, 2);
    // A second change would mean that the first batch's timer had opened the form during the
    // flush.
    QCOMPARE(ready.enabled, 1);
    QVERIFY(
        widget_named<QWidget>(window, "widget_header")->findChildren<QProgressBar*>().isEmpty());
    QCOMPARE(not_ready(window), QString());
}

// A line edit keeps a pasted CR LF; the file still holds one CR LF for it.
void test_main_window::pastedLineBreakEndsInCrLf() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    main_window window;
    window.show();
    fill_complete_form(window);
    // Holds both a CR LF and a lone CR. In the file each must become exactly one CR LF, so "исп.
    // 2" and "исп. 3" each begin a new line.
    QApplication::clipboard()->setText(QStringLiteral("М-1\r\nисп. 2\rисп. 3"));
    widget_named<QLineEdit>(window, "lineEdit_4")->clear();
    widget_named<QLineEdit>(window, "lineEdit_4")->paste();
    // Makes sure that the field really kept the CR. If it were lost on pasting, the checks on the
    // file would say nothing about how it is written.
    QVERIFY(widget_named<QLineEdit>(window, "lineEdit_4")->text().contains(QLatin1Char('\r')));
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(1);
    window.choose_directory = [&] { return directory.path(); };
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QVERIFY(generation_ended(window));

    const QStringList files = application_files(directory.path());
    QCOMPARE(files.size(), 1);
    const QByteArray bytes = written::contents(directory.filePath(files[0]));
    QVERIFY(bytes.contains("<kvel:modification>М-1\r\nисп. 2\r\nисп. 3</kvel:modification>\r\n"));
    // Equal counts mean that each CR is followed by an LF, and the next line proves the same for
    // each LF. A CR LF wrongly widened to CR CR LF would give two CRs for one pair and fail.
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
}

// Compares the positions of the four lines with the tab titles, line by line in tab order. The
// window must be on screen first, so that its layout has given the widgets their final geometry.
void test_main_window::alertLinesStandOverTheirTabs() {
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QTabBar* bar = widget_named<QTabWidget>(window, "tabWidget")->tabBar();
    const QFrame* lines[] = {
        widget_named<QFrame>(window, "line"), widget_named<QFrame>(window, "line_2"),
        widget_named<QFrame>(window, "line_3"), widget_named<QFrame>(window, "line_4")};
    for (int tab = 0; tab < 4; ++tab) {
        const QRect title = bar->tabRect(tab);
        // tabRect() is relative to the tab bar, so its corner is mapped to the central widget
        // before it is compared with the geometry of the line.
        const QPoint left =
            bar->mapTo(widget_named<QWidget>(window, "centralwidget"), title.topLeft());
        const QRect alert = lines[tab]->geometry();
        // The line must lie within the width of its own title: for a title that starts at 100 and
        // is 80 wide, between 100 and 180.
        QVERIFY2(alert.left() >= left.x() && alert.right() <= left.x() + title.width(),
                 qPrintable(lines[tab]->objectName()));
        // Vertically there are 8 pixels of play on each side: the line may reach that far below
        // the top of the tab and that far up into the header, but no further.
        QVERIFY(alert.bottom() <= left.y() + 8);
        QVERIFY(alert.top() >=
                widget_named<QWidget>(window, "widget_header")->geometry().bottom() - 8);
    }
}

// Provides main() with an application object and runs the private slots. The moc output is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(test_main_window)
#include "test_main_window.moc"
