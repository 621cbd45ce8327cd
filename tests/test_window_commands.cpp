// The menu's commands, the close confirmation (and its offer to save an opened
// template's changes), the window's keys and the instruction overlay, driven
// through the real modal boxes; and a close confirmed in the middle of a long
// batch.

#include "modal_boxes.h"
#include "window_fixture.h"
#include "window_widgets.h"
#include "written_files.h"

#include <QCloseEvent>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <utility>

// Each test shows a real main_window, prepares the answers to the modal boxes it expects in a
// modal_answers object, and only then triggers the action, because a box holds up its caller until
// it is answered. The boxes seen are compared afterwards by title, text and buttons. Data tables
// carry small integers that select the way of closing or index an array of answers in the test
// body. Tests that must see the program end run QApplication::exec() themselves, with a guard
// timer. A counter shared by the tests catches generations started by accident.
class test_window_commands : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name after each data row, failed ones included. The slots
    // ending in _data are not tests: each fills the table for the slot of the same name without
    // the suffix.
    void cleanup();
    void refusedCloseChangesNothing_data();
    void refusedCloseChangesNothing();
    void confirmedCloseEndsTheProgram_data();
    void confirmedCloseEndsTheProgram();
    void closeOffersToSaveAChangedTemplate_data();
    void closeOffersToSaveAChangedTemplate();
    void enterOnlyReevaluatesTheGate_data();
    void enterOnlyReevaluatesTheGate();
    void overlayCoversTheWindowAndKeepsItsPlace();
    void aboutBox_data();
    void aboutBox();
    void closeDuringBatchEndsAfterItsLastFile();
};

namespace {

// Unscoped, so the values convert to the int that the data columns carry and request_close
// switches on.
enum close_route { exit_command, escape_key, close_button, window_system };

// The operator's ways of asking the window to close.
void request_close(main_window& window, int route) {
    switch (route) {
    case exit_command:
        widget_named<QAction>(window, "action_4")->trigger();
        break;
    case escape_key: {
        // Escape goes to the widget that holds the focus, as a real key press would, so a field
        // gets the chance to handle it before the window does. The window itself is the target
        // only when nothing has the focus.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &window, Qt::Key_Escape);
        break;
    }
    case close_button:
        window.close();
        break;
    case window_system: {
        // Sent to the native QWindow and not to the widget, because that is where the platform's
        // close requests arrive; Qt passes it on to the widget. The native window exists only once
        // the widget has been shown, so show_active has to come first.
        QCloseEvent close;
        QApplication::sendEvent(window.windowHandle(), &close);
        break;
    }
    }
}

// Everything a refused close must leave as it was.
QStringList state_of(const main_window& window) {
    // The state is kept as a list of strings so that QCOMPARE on two snapshots reports the first
    // entry that differs.
    QStringList state;
    // findChildren searches the whole tree and also finds the line edit inside each spin box, so
    // spin box values are part of the snapshot.
    for (const QLineEdit* field : window.findChildren<QLineEdit*>())
        state << field->objectName() + QLatin1Char('=') + field->text();
    for (const QTextEdit* field : window.findChildren<QTextEdit*>())
        state << field->objectName() + QLatin1Char('=') + field->toPlainText();
    QStringList marked;
    for (const QWidget* widget : window.findChildren<QWidget*>())
        if (is_marked(widget) || is_registry_marked(widget))
            marked << widget->objectName();
    QStringList alerts;
    // isHidden() is used instead of isVisible() because a line on a tab that is not current is
    // invisible without being hidden itself; it still counts as an alert here.
    for (const char* line : {"line", "line_2", "line_3", "line_4"})
        if (!widget_named<QFrame>(window, line)->isHidden())
            alerts << QString::fromLatin1(line);
    state
        << QStringLiteral("tab=%1").arg(
               widget_named<QTabWidget>(window, "tabWidget")->currentIndex())
        << QStringLiteral("marked=") + marked.join(QLatin1Char(','))
        << QStringLiteral("alert lines=") + alerts.join(QLatin1Char(','))
        << QStringLiteral("button=%1 %2")
               .arg(widget_named<QPushButton>(window, "pushButton")->text())
               .arg(widget_named<QPushButton>(window, "pushButton")->isEnabled())
        << QStringLiteral("overlay=%1").arg(instruction_overlay(window)->isVisible())
        << QStringLiteral("menubar=%1").arg(widget_named<QMenuBar>(window, "menubar")->isVisible())
        << QStringLiteral("window=%1").arg(window.isVisible());
    return state;
}

// Returns bare file names sorted by name; callers join them with the directory again before
// opening a file.
QStringList application_files(const QString& directory) {
    return QDir(directory).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

// A generation started by accident would open the real directory chooser and
// block; this one only counts.
int unexpected_directory_asks = 0;

// Waits until the window is active, because QApplication::focusWidget() and the tests that rely on
// it need an active window. A test that does want a generation must set its own choose_directory
// after this call, which would otherwise overwrite it.
void show_active(main_window& window) {
    window.choose_directory = [] {
        ++unexpected_directory_asks;
        return QString();
    };
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

} // namespace

void test_window_commands::cleanup() {
    // The counter is reset before it is compared: a failing QCOMPARE returns at once, and a count
    // left behind would make the next row fail as well.
    const int asks = std::exchange(unexpected_directory_asks, 0);
    QCOMPARE(asks, 0);
}

void test_window_commands::refusedCloseChangesNothing_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<int>("answer"); // 0 No, 1 Escape in the box, 2 the box's close button
    QTest::addColumn<bool>("overlay");

    QTest::newRow("Выход, No") << int(exit_command) << 0 << false;
    QTest::newRow("Escape, No") << int(escape_key) << 0 << false;
    QTest::newRow("Escape, Escape in the box") << int(escape_key) << 1 << false;
    QTest::newRow("close button, box closed") << int(close_button) << 2 << false;
    QTest::newRow("window system, No") << int(window_system) << 0 << false;
    // With the overlay open, closing must still ask, and refusing must leave the overlay open;
    // state_of records both the overlay and the menu bar.
    QTest::newRow("Escape over the overlay, No") << int(escape_key) << 0 << true;
    QTest::newRow("close button over the overlay, Escape") << int(close_button) << 1 << true;
}

// Puts the window into a state unlike a fresh one (a filled form with one field emptied, the
// second tab, typed text), so that a refused close that reset anything would show up when the two
// snapshots are compared.
void test_window_commands::refusedCloseChangesNothing() {
    QFETCH(int, route);
    QFETCH(int, answer);
    QFETCH(bool, overlay);

    main_window window;
    show_active(window);
    fill_complete_form(window);
    type_into(widget_named<QLineEdit>(window, "lineEdit_4"),
              QString()); // tab 1 incomplete, so the counters differ
    widget_named<QTabWidget>(window, "tabWidget")->setCurrentIndex(1);
    // The field is clicked, not just filled, so that it has the focus from which the escape_key
    // route sends its key.
    QTest::mouseClick(widget_named<QLineEdit>(window, "lineEdit_12"), Qt::LeftButton);
    type_text(widget_named<QLineEdit>(window, "lineEdit_12"), QStringLiteral("наклейка 7"));
    QCOMPARE(QApplication::focusWidget(), widget_named<QLineEdit>(window, "lineEdit_12"));
    if (overlay)
        widget_named<QAction>(window, "action")->trigger();
    // Taken after the overlay is opened, since opening it changes two of the recorded entries: the
    // overlay appears and the menu bar goes.
    const QStringList before = state_of(window);
    QCOMPARE(instruction_overlay(window)->isVisible(), overlay);

    const modal_answers::answer answers[] = {click_button(QStringLiteral("&No")),
                                             press_key(Qt::Key_Escape), close_box()};
    // Must exist before request_close is called: the box opens inside that call, and these answers
    // are what ends it. For example, answer 1 picks the Escape key pressed in the box.
    modal_answers boxes({answers[answer]});
    request_close(window, route);
    QVERIFY2(boxes.all_answered(), "no close confirmation appeared");

    QCOMPARE(boxes.seen.size(), size_t(1));
    const seen_box& box = boxes.seen.front();
    QCOMPARE(box.title, QStringLiteral("Предупреждение"));
    QCOMPARE(box.text, QStringLiteral("Закрыть приложение?"));
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.buttons.size(), 2);
    QVERIFY(box.buttons.contains(QStringLiteral("&Yes")) &&
            box.buttons.contains(QStringLiteral("&No")));
    QCOMPARE(box.default_button, QStringLiteral("&Yes"));
    QVERIFY(box.has_parent);

    // Lets events queued by the refusal run first, so that a late change or a second box would be
    // noticed by the checks below.
    QTest::qWait(50);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(state_of(window), before);
}

void test_window_commands::confirmedCloseEndsTheProgram_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("by_default"); // Return takes the default button

    QTest::newRow("Выход, Yes") << int(exit_command) << false;
    QTest::newRow("Escape, Yes") << int(escape_key) << false;
    QTest::newRow("close button, Return") << int(close_button) << true;
    QTest::newRow("window system, Yes") << int(window_system) << false;
}

void test_window_commands::confirmedCloseEndsTheProgram() {
    QFETCH(int, route);
    QFETCH(bool, by_default);

    main_window window;
    show_active(window);
    QTest::mouseClick(widget_named<QLineEdit>(window, "lineEdit"), Qt::LeftButton);

    modal_answers boxes(
        {by_default ? press_key(Qt::Key_Return) : click_button(QStringLiteral("&Yes"))});
    // Queued with no delay so that it runs inside exec() below. Asking an application to quit has
    // no effect while its event loop is not running, so a close made directly here could not end
    // the later exec().
    QTimer::singleShot(0, &window, [&] { request_close(window, route); });
    // Bounded: a close that does not end the program ends the loop with 99.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QApplication::exit(99); });
    guard.start(10000);

    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(boxes.seen.size(), size_t(1));
    QCOMPARE(boxes.seen.front().text, QStringLiteral("Закрыть приложение?"));
    QVERIFY(window.isHidden());
}

namespace {

enum template_edit { untouched, typed_back, changed };
// The order must match the answers array in the test, which is indexed by these values: save_click
// is 2 and picks the button «Сохранить и закрыть».
enum close_answer { return_key, escape_in_box, save_click, discard_click, cancel_click };

} // namespace

void test_window_commands::closeOffersToSaveAChangedTemplate_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<int>("route");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("offered"); // the question offers to save
    // Closing and saving are separate expectations, because closing without saving gives closed
    // true and saved false, while cancelling gives false for both.
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");

    QTest::newRow("an unchanged template gets the plain question")
        << int(untouched) << int(escape_key) << int(escape_in_box) << false << false << false;
    QTest::newRow("a letter typed and deleted again is no change")
        << int(typed_back) << int(close_button) << int(escape_in_box) << false << false << false;
    QTest::newRow("changed: Escape, then Return saves and closes")
        << int(changed) << int(escape_key) << int(return_key) << true << true << true;
    QTest::newRow("changed: Выход, then save and close")
        << int(changed) << int(exit_command) << int(save_click) << true << true << true;
    QTest::newRow("changed: close button, then close without saving")
        << int(changed) << int(close_button) << int(discard_click) << true << true << false;
    QTest::newRow("changed: Escape, then Escape keeps the window and the changes")
        << int(changed) << int(escape_key) << int(escape_in_box) << true << false << false;
    QTest::newRow("changed: window system, then cancel keeps the window and the changes")
        << int(changed) << int(window_system) << int(cancel_click) << true << false << false;
}

// The template behind the form is the operator's saved work: the close question
// offers to save its changes, and neither Enter nor Escape drops them.
void test_window_commands::closeOffersToSaveAChangedTemplate() {
    QFETCH(int, edit);
    QFETCH(int, route);
    QFETCH(int, answer);
    QFETCH(bool, offered);
    QFETCH(bool, closed);
    QFETCH(bool, saved);

    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("счётчики.json"));
    {
        // A separate window writes the template and is destroyed at the end of this block, so the
        // tested window meets the template only as a file that it opens.
        main_window author;
        fill_complete_form(author);
        author.choose_template_to_save = [path] { return path; };
        widget_named<QAction>(author, "action_save_template")->trigger();
    }
    const QByteArray as_saved = written::contents(path);
    QVERIFY(!as_saved.isEmpty());

    // Some rows close the only window, which must not make the application quit in the middle of a
    // test run. The setting belongs to the whole application, so it is put back once the close has
    // been answered.
    QApplication::setQuitOnLastWindowClosed(false);
    main_window window;
    show_active(window);
    // A save that asked for a name would be given this other path and leave the template's bytes
    // as they were, which fails the rows that expect a save.
    window.choose_template_to_save = [] { return QStringLiteral("/nowhere/asked.json"); };
    window.open_template_file(path);
    QLineEdit* const owner = widget_named<QLineEdit>(window, "lineEdit_8");
    widget_named<QTabWidget>(window, "tabWidget")->setCurrentIndex(1);
    QTest::mouseClick(owner, Qt::LeftButton);
    if (edit != untouched)
        type_text(owner, QStringLiteral(" и сыновья"));
    if (edit == typed_back)
        for (int letter = 0; letter < 10; ++letter)
            QTest::keyClick(owner, Qt::Key_Backspace);
    // Read after the edit, so the comparison at the end shows that neither closing nor refusing
    // put the old text back.
    const QString shown = owner->text();

    const modal_answers::answer answers[] = {press_key(Qt::Key_Return), press_key(Qt::Key_Escape),
                                             click_button(QStringLiteral("Сохранить и закрыть")),
                                             click_button(QStringLiteral("Закрыть без сохранения")),
                                             click_button(QStringLiteral("Отмена"))};
    modal_answers boxes({answers[answer]});
    request_close(window, route);
    QVERIFY2(boxes.all_answered(), "no close confirmation appeared");
    QApplication::setQuitOnLastWindowClosed(true);

    QCOMPARE(boxes.seen.size(), size_t(1));
    const seen_box& box = boxes.seen.front();
    QCOMPARE(box.title, QStringLiteral("Предупреждение"));
    QCOMPARE(box.text, QStringLiteral("Закрыть приложение?"));
    QCOMPARE(box.icon, QMessageBox::Question);
    if (offered) {
        QCOMPARE(box.informative_text,
                 QStringLiteral("Изменения шаблона «счётчики.json» не сохранены."));
        // In the order the platform lays them out.
        QStringList buttons = box.buttons;
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Закрыть без сохранения", "Отмена", "Сохранить и закрыть"}));
        QCOMPARE(box.default_button, QStringLiteral("Сохранить и закрыть"));
    } else {
        QCOMPARE(box.buttons.size(), 2);
        QCOMPARE(box.default_button, QStringLiteral("&Yes"));
    }
    QCOMPARE(window.isHidden(), closed);
    QCOMPARE(owner->text(), shown);
    // Saved to the template itself, without asking for a name.
    const QByteArray on_disk = written::contents(path);
    // The first check compares whole files: a refused or discarded close must leave the template
    // byte for byte as it was. The second shows that what was saved is the typed text and not some
    // other difference.
    QCOMPARE(on_disk != as_saved, saved);
    QCOMPARE(on_disk.contains(QStringLiteral("и сыновья").toUtf8()), saved);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/nowhere/asked.json")));
}

void test_window_commands::enterOnlyReevaluatesTheGate_data() {
    // Qt reports the main Return key and the keypad's Enter key with different codes, so each gets
    // its own row.
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void test_window_commands::enterOnlyReevaluatesTheGate() {
    QFETCH(int, key);
    QTemporaryDir directory;
    main_window window;
    show_active(window);
    int directory_asks = 0;
    // Takes the place of the chooser set by show_active, since this test starts one generation on
    // purpose. The count must be 1 after the click on the button and still 1 after the key.
    window.choose_directory = [&] {
        ++directory_asks;
        return directory.path();
    };

    // Incomplete: the gate has not been evaluated yet, the key evaluates it.
    QTest::mouseClick(widget_named<QLineEdit>(window, "lineEdit"), Qt::LeftButton);
    QCOMPARE(widget_named<QPushButton>(window, "pushButton")->text(),
             QStringLiteral("Создать xml-файл"));
    QTest::keyClick(widget_named<QLineEdit>(window, "lineEdit"), Qt::Key(key));
    QCOMPARE(widget_named<QPushButton>(window, "pushButton")->text(),
             QStringLiteral("Заполните форму"));
    QVERIFY(!widget_named<QPushButton>(window, "pushButton")->isEnabled());

    // Complete, just after a generation: the key opens the gate again but the
    // tabs stay disabled until the completion timer, and nothing is written.
    fill_complete_form(window);
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QVERIFY(generation_ended(window));
    QCOMPARE(directory_asks, 1);
    QCOMPARE(application_files(directory.path()).size(), 1);
    QCOMPARE(widget_named<QPushButton>(window, "pushButton")->text(),
             QStringLiteral("Файл создан"));
    QTest::mouseClick(widget_named<QSpinBox>(window, "spinBox_3"), Qt::LeftButton);
    QTest::keyClick(widget_named<QSpinBox>(window, "spinBox_3"), Qt::Key(key));
    QCOMPARE(widget_named<QPushButton>(window, "pushButton")->text(),
             QStringLiteral("Создать xml-файл"));
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    QVERIFY(!widget_named<QTabWidget>(window, "tabWidget")->isEnabled());
    // Gives a generation wrongly started by the key time to reach the chooser or write a file
    // before both counts are read again.
    QTest::qWait(50);
    QCOMPARE(directory_asks, 1);
    QCOMPARE(application_files(directory.path()).size(), 1);
}

void test_window_commands::overlayCoversTheWindowAndKeepsItsPlace() {
    main_window window;
    show_active(window);
    QTest::mouseClick(widget_named<QLineEdit>(window, "lineEdit"), Qt::LeftButton);
    // Remembered because opening the overlay must not take the focus away from the field.
    QWidget* const focused = QApplication::focusWidget();
    QCOMPARE(focused, widget_named<QLineEdit>(window, "lineEdit"));
    QVERIFY(instruction_overlay(window)->isHidden());

    // Resized while hidden, then opened: it covers exactly the whole window.
    window.resize(780, 700);
    // The window system may apply a resize later than the call, so the test waits for the new size
    // before it compares geometries.
    QTRY_COMPARE(window.size(), QSize(780, 700));
    widget_named<QAction>(window, "action")->trigger();
    QVERIFY(instruction_overlay(window)->isVisible());
    QVERIFY(widget_named<QMenuBar>(window, "menubar")->isHidden());
    QCOMPARE(instruction_overlay(window)->geometry(), window.rect());
    QCOMPARE(QApplication::focusWidget(), focused);
    // Two points just inside opposite corners and the centre of the 780 by 700 window. childAt()
    // gives the topmost visible child at a point, so no other part of the window may lie above the
    // overlay there.
    for (const QPoint corner : {QPoint(2, 2), QPoint(778, 698), QPoint(390, 350)}) {
        const QWidget* top = window.childAt(corner);
        QVERIFY(top == instruction_overlay(window) ||
                instruction_overlay(window)->isAncestorOf(top));
    }

    // Resized while shown: it follows at once.
    window.resize(1500, 1150);
    QTRY_COMPARE(window.size(), QSize(1500, 1150));
    QCOMPARE(instruction_overlay(window)->geometry(), window.rect());

    // Scrolled, closed with its button, opened again: the same place.
    QScrollBar* scroll = instruction_overlay(window)
                             ->findChild<QListWidget*>(QStringLiteral("listWidget"))
                             ->verticalScrollBar();
    // Made small again so that the list has a good distance to scroll. Half of the range is at
    // neither end, so a jump to the top or the bottom on reopening would be seen.
    window.resize(780, 700);
    QTRY_COMPARE(window.size(), QSize(780, 700));
    QTRY_VERIFY(scroll->maximum() > 100);
    scroll->setValue(scroll->maximum() / 2);
    const int place = scroll->value();
    QVERIFY(place > 0);
    // Looked up inside the overlay, because the main window has another button named pushButton,
    // the one that starts a generation.
    QTest::mouseClick(
        instruction_overlay(window)->findChild<QPushButton*>(QStringLiteral("pushButton")),
        Qt::LeftButton);
    QVERIFY(instruction_overlay(window)->isHidden());
    QVERIFY(widget_named<QMenuBar>(window, "menubar")->isVisible());
    widget_named<QAction>(window, "action")->trigger();
    QVERIFY(instruction_overlay(window)->isVisible());
    QCOMPARE(scroll->value(), place);
    QTest::mouseClick(
        instruction_overlay(window)->findChild<QPushButton*>(QStringLiteral("pushButton")),
        Qt::LeftButton);
    QVERIFY(instruction_overlay(window)->isHidden());
    QVERIFY(widget_named<QMenuBar>(window, "menubar")->isVisible());
}

void test_window_commands::aboutBox_data() {
    QTest::addColumn<int>("answer"); // 0 "Закрыть", 1 Escape, 2 Return, 3 the box's close button
    QTest::newRow("Закрыть") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("Return") << 2;
    QTest::newRow("box closed") << 3;
}

void test_window_commands::aboutBox() {
    QFETCH(int, answer);
    main_window window;
    show_active(window);
    const QStringList before = state_of(window);

    const modal_answers::answer answers[] = {click_button(QStringLiteral("Закрыть")),
                                             press_key(Qt::Key_Escape), press_key(Qt::Key_Return),
                                             close_box()};
    // A second box would be a close confirmation reached by the key: refuse it.
    modal_answers boxes({answers[answer], click_button(QStringLiteral("&No"))}, 2000);
    widget_named<QAction>(window, "action_2")->trigger();
    // Gives the key that closed the box time to reach the window and open a second box before the
    // boxes are counted.
    QTest::qWait(100);

    QCOMPARE(boxes.seen.size(), size_t(1));
    const seen_box& box = boxes.seen.front();
    QCOMPARE(box.title, QStringLiteral("Информация"));
    QCOMPARE(box.text, QStringLiteral("Программное обеспечение: Велтора"));
    QCOMPARE(box.informative_text.split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("Разработчик: ООО «Велтора Софт»"), QString(),
                          QStringLiteral("Версия программы: 2.2"), QString(),
                          QStringLiteral("Техническая поддержка: support@veltora-soft.example")}));
    QCOMPARE(box.buttons, QStringList{QStringLiteral("Закрыть")});
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    // The close confirmation has a parent and this box must have none.
    QVERIFY(!box.has_parent);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(state_of(window), before);
}

// Several thousand one-record files. Midway the close confirmation and the
// about box each hold the batch while open; then a confirmed close hides the
// window at once, the batch still writes every file and the program ends 0.
void test_window_commands::closeDuringBatchEndsAfterItsLastFile() {
    constexpr int files = 3000;
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    main_window window;
    show_active(window);
    fill_complete_form(window);
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(files);
    stickers_in_a_run(window);
    // One record per file, which is why the file names below contain _notes_1_ and each file must
    // hold exactly one manufactureNum.
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(1);
    int directory_asks = 0;
    window.choose_directory = [&] {
        ++directory_asks;
        return directory.path();
    };
    // Gives -1 while there is no progress bar, a value that meets none of the conditions in the
    // operator's steps below.
    auto progress = [&] { return progress_bar(window) ? progress_bar(window)->value() : -1; };

    // Each held answer notes the bar when the box appears and 150 ms later.
    QList<int> held_at_open, held_at_answer;
    auto held = [&](const QString& caption) -> modal_answers::answer {
        // The caption is copied because the answer is called after held() has returned. What is
        // captured by reference belongs to the test function and outlives the boxes.
        return [&, caption](QWidget* box) {
            held_at_open << progress();
            // The click is postponed by a timer and not by sleeping, so events keep being handled
            // while the box is open and a batch that did not pause would have the chance to move
            // the bar. The timer is tied to the box and cannot fire after the box is destroyed.
            QTimer::singleShot(150, box, [&, box, caption] {
                held_at_answer << progress();
                click_button(caption)(box);
            });
        };
    };
    int progress_at_confirm = -1;
    // The answers follow the order of the operator's steps: refuse the first close, dismiss the
    // about box, confirm the second close.
    modal_answers boxes({held(QStringLiteral("&No")), held(QStringLiteral("Закрыть")),
                         [&](QWidget* box) {
                             progress_at_confirm = progress();
                             click_button(QStringLiteral("&Yes"))(box);
                         }},
                        60000);

    // The operator's actions, each once the bar has reached its point.
    int step = 0;
    int hidden_while_writing = 0;
    // With an interval of 0 the timer fires whenever the event loop gets a turn, which during the
    // batch is whenever the batch lets events through.
    QTimer operator_actions;
    connect(&operator_actions, &QTimer::timeout, [&] {
        const int value = progress();
        if (step == 0 && value >= 20) {
            // The step is advanced before the action, because the action opens a modal box and
            // this timer can go on firing while the box is open. With the old step still set, the
            // next tick would perform the same action again.
            step = 1;
            QTest::keyClick(widget_named<QSpinBox>(window, "spinBox_3"), Qt::Key_Escape); // refused
        } else if (step == 1 && value >= 35) {
            step = 2;
            widget_named<QAction>(window, "action_2")->trigger(); // the about box
        } else if (step == 2 && value >= 50) {
            step = 3;
            QTest::keyClick(widget_named<QSpinBox>(window, "spinBox_3"),
                            Qt::Key_Escape); // confirmed
        } else if (step == 3 && value >= 0 && value < 100 && window.isHidden()) {
            // Counts ticks at which the window is already hidden and the bar still below 100; at
            // least one is needed to show that the batch outlived the window.
            ++hidden_while_writing;
            // Neither a key nor the menu starts a second generation.
            QTest::keyClick(&window, Qt::Key_Return);
            widget_named<QAction>(window, "action")->trigger();
        }
    });
    operator_actions.start(0);
    // Queued so that the click happens inside exec(), the loop that the confirmed close has to end
    // with 0.
    QTimer::singleShot(0, &window, [&] {
        QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QApplication::exit(99); });
    guard.start(120000);

    QCOMPARE(QApplication::exec(), 0);
    operator_actions.stop();

    QCOMPARE(boxes.seen.size(), size_t(3));
    QCOMPARE(boxes.seen[0].text, QStringLiteral("Закрыть приложение?"));
    QCOMPARE(boxes.seen[1].title, QStringLiteral("Информация"));
    QCOMPARE(boxes.seen[2].text, QStringLiteral("Закрыть приложение?"));
    // The file being written when the box opened is finished and shown: it moves
    // the bar by one step at most (3000 files, 30 to a step); a batch that went
    // on writing for 150 ms would move it by several.
    QCOMPARE(held_at_answer.size(), held_at_open.size());
    for (int box = 0; box < held_at_open.size(); ++box)
        QVERIFY2(held_at_answer.at(box) - held_at_open.at(box) <= 1,
                 qPrintable(QStringLiteral("box %1: the bar went from %2 to %3")
                                .arg(box)
                                .arg(held_at_open.at(box))
                                .arg(held_at_answer.at(box))));
    // The third step waits for 50, so a lower value would mean that the wrong box was answered; a
    // value below 100 shows that files were still to be written when the close was confirmed.
    QVERIFY2(progress_at_confirm >= 50 && progress_at_confirm < 100,
             qPrintable(QString::number(progress_at_confirm)));
    QVERIFY(hidden_while_writing > 0);
    QVERIFY(window.isHidden());
    QCOMPARE(directory_asks, 1);

    // Every file is there, complete and well-formed, each with its own number.
    const QStringList names = application_files(directory.path());
    QCOMPARE(names.size(), files);
    // Sets drop duplicates, so 3000 entries mean that no part number and no record number was used
    // twice.
    QSet<int> parts;
    QSet<QString> numbers;
    const QRegularExpression part_pattern(QStringLiteral("_part_(\\d+)_notes_1_"));
    const QRegularExpression number_pattern(
        QStringLiteral("<kvel:manufactureNum>(\\d+)</kvel:manufactureNum>"));
    for (const QString& name : names) {
        // Without a match captured(1) is empty and toInt() gives 0, so several names that do not
        // fit the pattern would fall into one entry and lower the count.
        parts << part_pattern.match(name).captured(1).toInt();
        QFile file(directory.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        // The closing tag and its line end at the very end of the file show that it was written
        // completely and not cut off by the close.
        QVERIFY2(content.endsWith(QStringLiteral("</kvel:application>\r\n")), qPrintable(name));
        QCOMPARE(content.count(QStringLiteral("<kvel:manufactureNum>")), 1);
        numbers << number_pattern.match(content).captured(1);
    }
    QCOMPARE(parts.size(), files);
    QVERIFY(parts.contains(1) && parts.contains(files));
    QCOMPARE(numbers.size(), files);
    // One number per file over 3000 files: the run starts at 98, padded to 0098, and ends at 98 +
    // 2999 = 3097.
    QVERIFY(numbers.contains(QStringLiteral("0098")) && numbers.contains(QStringLiteral("3097")));
    // The paths go to xmllint 500 at a time, because the length of a command line is limited; 3000
    // files make six runs. It exits with 0 only when it could parse all the files it was given.
    for (int first = 0; first < names.size(); first += 500) {
        QStringList arguments{QStringLiteral("--noout")};
        for (const QString& name : names.mid(first, 500))
            arguments << directory.filePath(name);
        QCOMPARE(QProcess::execute(QStringLiteral(XMLLINT_PATH), arguments), 0);
    }
}

// Supplies main() with a QApplication, which widgets need. The class with Q_OBJECT is defined in
// this source file, so the code moc generates for it is included below, after the definition.
QTEST_MAIN(test_window_commands)
#include "test_window_commands.moc"
