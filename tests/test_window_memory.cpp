// What the window remembers between runs and follows between templates, with
// its settings in a scope of the test's own: the recent templates' order and
// pruning, the folders the choosers open in, a template opened by argument or
// by a drop, the title with its changed mark, the question before an opened
// template's changes, or a form typed from nothing, are dropped, saving to the
// template behind the form, and a new form.

#include "window_fixture.h"

#include "start_up.h"
#include "window_widgets.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>

// Drives real main windows through their widgets, actions, shortcuts and replaceable chooser
// callbacks, then checks what they show and what a later window finds. Most tests begin with
// make_template, which saves a complete form from a short-lived window and so leaves both a file
// and a trace in the settings. The window under test is built after that and reads the same
// settings. Those settings are emptied before each test and each data row, while the template
// files stay until the run ends, so a name used twice is written over. Answers to modal boxes are
// set up before the step that opens the box.
class test_window_memory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void recentTemplatesNewestFirstAndPruned();
    void foldersRememberedAcrossWindows();
    void openedByArgument();
    // Qt Test pairs this with openedByDrop by the _data suffix and runs the test once for each
    // row, so the two names must change together.
    void openedByDrop_data();
    void openedByDrop();
    void titleFollowsChanges();
    void discardQuestion_data();
    void discardQuestion();
    void discardQuestionForTypedForm_data();
    void discardQuestionForTypedForm();
    void saveGoesToTheTemplateWithoutAsking();
    void newForm_data();
    void newForm();

private:
    // Saves the complete form with `owner` as the organisation name, as a template.
    QString make_template(const QString& name, const QString& owner);
    // File names of the recent menu's entries, in menu order, as they stand after the menu has
    // been told it is about to open.
    QStringList recent_entries(main_window& window);
    // Drops the file at `path` on the window as a file manager does.
    static void drop_file(main_window& window, const QString& path);
    // Holds the INI file behind every window here. It is a member, so the directory outlives the
    // windows the tests make and is deleted with the test object.
    QTemporaryDir settings_dir;
    // Shared by all tests and rows. A test that checks that a file does not exist needs a name no
    // other test writes, as other.json is.
    QTemporaryDir files;
};

// Redirects the settings before the first window exists. The format, path and both names together
// decide which file a plain QSettings() opens, so a window made earlier would read another place.
void test_window_memory::initTestCase() {
    QVERIFY(settings_dir.isValid() && files.isValid());
    // INI is a plain file on every platform, so setPath can move it into the temporary directory;
    // a native store such as the Windows registry would not follow that path.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("veltora-test-memory"));
    QCoreApplication::setApplicationName(QStringLiteral("test_window_memory"));
}

// Qt Test calls this before each test function and again before each data row. Without the
// clearing, recent templates and folders left by one test would show up in the next and break the
// exact lists compared below.
void test_window_memory::init() {
    QSettings().clear();
}

// Returns the path of the saved file. The window lives only for this call, so what the caller's
// windows know of the template comes from the file and the settings. Each call also puts the file
// into the recent list, which recentTemplatesNewestFirstAndPruned relies on.
QString test_window_memory::make_template(const QString& name, const QString& owner) {
    main_window window;
    fill_complete_form(window);
    type_into(widget_named<QLineEdit>(window, "lineEdit_8"), owner);
    const QString path = files.filePath(name);
    // The form comes from no template, so saving asks for a name; this answer stands in for the
    // file dialog.
    window.choose_template_to_save = [path] { return path; };
    widget_named<QAction>(window, "action_save_template")->trigger();
    return path;
}

QStringList test_window_memory::recent_entries(main_window& window) {
    QMenu* const recent = window.findChild<QMenu*>(QStringLiteral("recent_menu"));
    // A missing menu gives a list that matches no expected one, so the comparison fails with a
    // readable text instead of a null pointer being used.
    if (!recent)
        return {QStringLiteral("no recent menu")};
    // Announces the opening without popping the menu up. The entries are read only after it, so a
    // file deleted since the last look is already gone from them.
    emit recent->aboutToShow();
    QStringList entries;
    for (const QAction* entry : recent->actions())
        entries << QFileInfo(entry->data().toString()).fileName();
    return entries;
}

// Enter comes first and the drop second, both at the window's centre. sendEvent delivers at once
// and takes no ownership, so the events and the mime data can live on the stack.
void test_window_memory::drop_file(main_window& window, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint inside = window.rect().center();
    QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

// The list is followed through four states: t7 t6 t5 t4 t3 after seven saves, t4 t7 t6 t5 t3 once
// t4 is opened, t4 t7 t5 t3 once t6 is deleted, and the same in a second window. The gap left by
// t6 is not filled from t2, which had already fallen off the end.
void test_window_memory::recentTemplatesNewestFirstAndPruned() {
    // Saving remembers too: seven saved, the last five kept, newest first.
    for (int index = 1; index <= 7; ++index)
        make_template(QStringLiteral("t%1.json").arg(index), QStringLiteral("ООО %1").arg(index));
    main_window window;
    QCOMPARE(recent_entries(window),
             (QStringList{"t7.json", "t6.json", "t5.json", "t4.json", "t3.json"}));
    // Opening an entry moves it first, once.
    window.open_template_file(files.filePath(QStringLiteral("t4.json")));
    QCOMPARE(widget_named<QLineEdit>(window, "lineEdit_8")->text(), QStringLiteral("ООО 4"));
    QCOMPARE(recent_entries(window),
             (QStringList{"t4.json", "t7.json", "t6.json", "t5.json", "t3.json"}));
    // A file gone is dropped, here and in the stored list.
    QVERIFY(QFile::remove(files.filePath(QStringLiteral("t6.json"))));
    QCOMPARE(recent_entries(window), (QStringList{"t4.json", "t7.json", "t5.json", "t3.json"}));
    // A second window has only the settings to go by, so the same four entries here show that the
    // pruning was stored and not merely hidden in the first menu.
    main_window later;
    QCOMPARE(recent_entries(later), (QStringList{"t4.json", "t7.json", "t5.json", "t3.json"}));
    // The menu's entry opens its template.
    QMenu* const recent = later.findChild<QMenu*>(QStringLiteral("recent_menu"));
    QVERIFY(recent->isEnabled());
    // Index 1 is t7 in the order t4, t7, t5, t3 just compared, hence the name ООО 7 below. The
    // form is untouched, so no question stands in the way.
    recent->actions().at(1)->trigger();
    QCOMPARE(widget_named<QLineEdit>(later, "lineEdit_8")->text(), QStringLiteral("ООО 7"));
}

// Two folders are remembered apart from each other: the batch goes to `output`, the template to
// `files`, and each chooser must open in its own.
void test_window_memory::foldersRememberedAcrossWindows() {
    // Declared outside the block so that the folder still exists when the second window's chooser
    // opens in it.
    QTemporaryDir output;
    {
        main_window window;
        window.show();
        fill_complete_form(window);
        window.choose_directory = [&] { return output.path(); };
        QTRY_VERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
        QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
        // The batch has to end before the block does, since the window that runs it is destroyed
        // there.
        QVERIFY(generation_ended(window));
    }
    const QString saved = make_template(QStringLiteral("folder.json"), QStringLiteral("ООО"));
    // A new window's real choosers open where the last batch and template went.
    main_window window;
    window.show();
    QString chooser_folder;
    // choose_directory is not replaced in this window, so the built-in chooser opens. The handler
    // notes its folder while it is open and then rejects it, which makes the call below return an
    // empty path.
    modal_answers answers({[&](QWidget* box) {
        auto* const chooser = qobject_cast<QFileDialog*>(box);
        QVERIFY(chooser);
        chooser_folder = chooser->directory().absolutePath();
        chooser->reject();
    }});
    QVERIFY(window.choose_directory().isEmpty());
    QVERIFY(answers.all_answered());
    // Both sides go through absolutePath, so a difference in how the same folder is spelt does not
    // fail the test.
    QCOMPARE(chooser_folder, QDir(output.path()).absolutePath());

    modal_answers template_answers({[&](QWidget* box) {
        auto* const chooser = qobject_cast<QFileDialog*>(box);
        QVERIFY(chooser);
        chooser_folder = chooser->directory().absolutePath();
        chooser->reject();
    }});
    QVERIFY(window.choose_template_to_open().isEmpty());
    QVERIFY(template_answers.all_answered());
    QCOMPARE(chooser_folder, QFileInfo(saved).absolutePath());
}

void test_window_memory::openedByArgument() {
    const QString path = make_template(QStringLiteral("argument.json"), QStringLiteral("ООО А"));
    const auto window = start_up(path);
    QCOMPARE(widget_named<QLineEdit>(*window, "lineEdit_8")->text(), QStringLiteral("ООО А"));
    // windowTitle() returns the text with Qt's [*] placeholder still in it. On screen the
    // placeholder becomes a star only while isWindowModified() is true, so the title and the mark
    // are checked separately.
    QCOMPARE(window->windowTitle(), QStringLiteral("argument.json[*] — Велтора"));
    QVERIFY(!window->isWindowModified());
}

void test_window_memory::openedByDrop_data() {
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<bool>("opened");
    QTest::newRow("a template is opened") << "dropped.json" << true;
    QTest::newRow("another kind of file is refused") << "dropped.txt" << false;
}

// Sends the events itself instead of calling drop_file because it has to look at the enter event's
// accepted state between the two.
void test_window_memory::openedByDrop() {
    QFETCH(QString, dropped);
    QFETCH(bool, opened);
    const QString path = make_template(QStringLiteral("dropped.json"), QStringLiteral("ООО Б"));
    // The copy has a template's content under another suffix, so the refused row shows that the
    // name alone is enough to turn a file away. QFile::copy does not overwrite: a copy left by an
    // earlier row stays as it is.
    QFile::copy(path, files.filePath(QStringLiteral("dropped.txt")));
    main_window window;
    window.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(files.filePath(dropped))});
    const QPoint inside = window.rect().center();
    QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QCOMPARE(enter.isAccepted(), opened);
    // Sent even when the enter event was refused, so the drop handling must turn the wrong file
    // away by itself.
    QDropEvent drop(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    if (opened) {
        QTRY_COMPARE(widget_named<QLineEdit>(window, "lineEdit_8")->text(),
                     QStringLiteral("ООО Б"));
        QCOMPARE(window.windowTitle(), QStringLiteral("dropped.json[*] — Велтора"));
    } else {
        // Nothing is expected to change, so there is no condition to poll for. The short wait
        // gives a delayed opening the chance to show itself before the form is checked.
        QTest::qWait(20);
        QCOMPARE(widget_named<QLineEdit>(window, "lineEdit_8")->text(), QString());
        QCOMPARE(window.windowTitle(), QStringLiteral("Велтора"));
    }
}

// The mark follows a comparison with the template, not the mere fact of editing: М-2 sets it and
// typing М-1 back clears it. The spin box then shows that a number counts as a change as well as
// text.
void test_window_memory::titleFollowsChanges() {
    const QString path = make_template(QStringLiteral("title.json"), QStringLiteral("ООО В"));
    main_window window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Велтора"));
    window.open_template_file(path);
    QCOMPARE(window.windowTitle(), QStringLiteral("title.json[*] — Велтора"));
    // Lets the event loop run first, so a mark set late by the loading itself would be caught
    // here.
    QTest::qWait(10);
    QVERIFY(!window.isWindowModified());
    type_into(widget_named<QLineEdit>(window, "lineEdit_4"), QStringLiteral("М-2"));
    QTRY_VERIFY(window.isWindowModified());
    // Typed back as it was, the form is the template again.
    type_into(widget_named<QLineEdit>(window, "lineEdit_4"), QStringLiteral("М-1"));
    QTRY_VERIFY(!window.isWindowModified());
    // Goes one above whatever the template holds, so the test does not depend on the fixture's
    // number.
    widget_named<QSpinBox>(window, "spinBox_4")
        ->setValue(widget_named<QSpinBox>(window, "spinBox_4")->value() + 1);
    QTRY_VERIFY(window.isWindowModified());
    // Saving as another file makes that file the template.
    const QString saved = files.filePath(QStringLiteral("title2.json"));
    window.choose_template_to_save = [saved] { return saved; };
    widget_named<QAction>(window, "action_save_template_as")->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("title2.json[*] — Велтора"));
    QVERIFY(!window.isWindowModified());
}

void test_window_memory::discardQuestion_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("cancel keeps the changed form") << "Отмена" << false;
    QTest::newRow("opening without saving drops the changes") << "Открыть без сохранения" << true;
}

// Two fields tell the outcomes apart: lineEdit_8 says which template the form holds, lineEdit_4
// whether the edit survived. Cancelling leaves ООО 1 with М-изменено; opening gives ООО 2 with
// М-1, the value both templates share.
void test_window_memory::discardQuestion() {
    QFETCH(QString, answer);
    QFETCH(bool, replaced);
    const QString first = make_template(QStringLiteral("first.json"), QStringLiteral("ООО 1"));
    const QString second = make_template(QStringLiteral("second.json"), QStringLiteral("ООО 2"));
    main_window window;
    window.show();
    // Unchanged, another template opens without a question.
    window.open_template_file(second);
    window.open_template_file(first);
    QCOMPARE(widget_named<QLineEdit>(window, "lineEdit_8")->text(), QStringLiteral("ООО 1"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_4"), QStringLiteral("М-изменено"));
    // Must exist before the opening below, which does not return until the box has been answered.
    modal_answers answers({click_button(answer)});
    window.open_template_file(second);
    QVERIFY(answers.all_answered());
    QCOMPARE(answers.seen.front().title, QStringLiteral("Несохранённые изменения"));
    QVERIFY(answers.seen.front().text.contains(QStringLiteral("«first.json»")));
    QCOMPARE(answers.seen.front().default_button, QStringLiteral("Отмена"));
    QCOMPARE(widget_named<QLineEdit>(window, "lineEdit_8")->text(),
             replaced ? QStringLiteral("ООО 2") : QStringLiteral("ООО 1"));
    QCOMPARE(widget_named<QLineEdit>(window, "lineEdit_4")->text(),
             replaced ? QStringLiteral("М-1") : QStringLiteral("М-изменено"));
    QCOMPARE(window.windowTitle(), replaced ? QStringLiteral("second.json[*] — Велтора")
                                            : QStringLiteral("first.json[*] — Велтора"));
}

void test_window_memory::discardQuestionForTypedForm_data() {
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("by_drop");
    QTest::addColumn<QString>("answer"); // none: no question is expected
    QTest::addColumn<bool>("replaced");
    // Values are typed, by_drop, answer, replaced. The untouched form has one row for each way of
    // opening; the typed form has both answers for each way, which makes six rows.
    QTest::newRow("an untouched form takes a template without a question")
        << false << false << "" << true;
    QTest::newRow("an untouched form takes a dropped template without a question")
        << false << true << "" << true;
    QTest::newRow("a typed form asks, and cancel keeps what was typed")
        << true << false << "Отмена" << false;
    QTest::newRow("a typed form asks, and opening drops what was typed")
        << true << false << "Открыть без сохранения" << true;
    QTest::newRow("a dropped template asks too, and cancel keeps what was typed")
        << true << true << "Отмена" << false;
    QTest::newRow("a dropped template asks too, and opening drops what was typed")
        << true << true << "Открыть без сохранения" << true;
}

// A form that came from no template holds nothing saved: what the operator
// typed into it is asked about before a template replaces it.
void test_window_memory::discardQuestionForTypedForm() {
    QFETCH(bool, typed);
    QFETCH(bool, by_drop);
    QFETCH(QString, answer);
    QFETCH(bool, replaced);
    const QString path = make_template(QStringLiteral("taken.json"), QStringLiteral("ООО Ш"));
    main_window window;
    window.show();
    // Runs the event loop once before typing, so work the new window has queued for itself is not
    // mixed up with the operator's input.
    QTest::qWait(10);
    if (typed)
        type_into(widget_named<QLineEdit>(window, "lineEdit_8"), QStringLiteral("ООО набрано"));
    // A question that is not expected is closed, which refuses the template.
    modal_answers answers({answer.isEmpty() ? close_box() : click_button(answer)},
                          answer.isEmpty() ? 500 : 5000);
    // Both ways in, the drop and the menu action, must lead to the same question and the same
    // result.
    if (by_drop) {
        drop_file(window, path);
    } else {
        window.choose_template_to_open = [path] { return path; };
        widget_named<QAction>(window, "action_open_template")->trigger();
    }
    if (answer.isEmpty()) {
        QTRY_COMPARE(widget_named<QLineEdit>(window, "lineEdit_8")->text(),
                     QStringLiteral("ООО Ш"));
        // Checked after the template's text has arrived, so a question asked on the way would
        // already be in the list.
        QVERIFY(answers.seen.empty());
    } else {
        QVERIFY(answers.all_answered());
        QCOMPARE(answers.seen.front().title, QStringLiteral("Несохранённые изменения"));
        // Compared whole, because no template stands behind this form and the text has no file
        // name in it, unlike the one in discardQuestion.
        QCOMPARE(answers.seen.front().text,
                 QStringLiteral("Данные, введённые в форму, не сохранены в шаблон.\n"
                                "Открыть шаблон без сохранения?"));
        QCOMPARE(answers.seen.front().default_button, QStringLiteral("Отмена"));
    }
    QTest::qWait(10);
    QCOMPARE(widget_named<QLineEdit>(window, "lineEdit_8")->text(),
             replaced ? QStringLiteral("ООО Ш") : QStringLiteral("ООО набрано"));
    QCOMPARE(window.windowTitle(),
             replaced ? QStringLiteral("taken.json[*] — Велтора") : QStringLiteral("Велтора"));
}

namespace {

// What the operator sees of a form: values, marks, alert lines, tabs, the create
// button and the title.
QStringList view_of(const main_window& window) {
    // Each fact becomes one string such as lineEdit_8=ООО Ш, so two windows, or one window at two
    // moments, are compared as plain lists, and a mismatch names the widget.
    QStringList view;
    // The search is recursive and also reaches the line edits inside spin boxes, so their numbers
    // are compared too although no loop here asks for spin boxes.
    for (const QLineEdit* field : window.findChildren<QLineEdit*>())
        view << field->objectName() + QLatin1Char('=') + field->text();
    for (const QTextEdit* field : window.findChildren<QTextEdit*>())
        view << field->objectName() + QLatin1Char('=') + field->toPlainText();
    // Only checkable buttons hold a state of the form; ordinary push buttons are passed over.
    for (const QAbstractButton* choice : window.findChildren<QAbstractButton*>())
        if (choice->isCheckable())
            view << choice->objectName() + QLatin1Char('=') + QString::number(choice->isChecked());
    // Only marked widgets add a line, so a form without marks adds none and a leftover mark shows
    // up as an extra string.
    for (const QWidget* widget : window.findChildren<QWidget*>())
        if (is_marked(widget) || is_registry_marked(widget))
            view << QStringLiteral("marked ") + widget->objectName();
    // isHidden() reports the widget's own state. isVisible() would also be false for an alert that
    // is on, but lies on a tab page not in front.
    for (const char* alert : {"line", "line_2", "line_3", "line_4", "label_24", "label_43"})
        if (!widget_named<QWidget>(window, alert)->isHidden())
            view << QStringLiteral("shown ") + QString::fromLatin1(alert);
    // The button's enabled state goes into the view but its text does not; newForm checks that
    // text separately.
    const auto* button = widget_named<QPushButton>(window, "pushButton");
    view << QStringLiteral("tab %1").arg(
                widget_named<QTabWidget>(window, "tabWidget")->currentIndex())
         << QStringLiteral("strips %1 %2")
                .arg(widget_named<QTabWidget>(window, "tabWidget_2")->count())
                .arg(widget_named<QTabWidget>(window, "tabWidget_3")->count())
         << QStringLiteral("button %1").arg(button->isEnabled()) << window.windowTitle()
         << QStringLiteral("modified %1").arg(window.isWindowModified());
    // The order of the children is no part of what shows.
    view.sort();
    return view;
}

} // namespace

// Ctrl+S writes the form into the template it came from or was last saved to;
// only a form no template backs, and "save as", ask for a name.
void test_window_memory::saveGoesToTheTemplateWithoutAsking() {
    const QString path = make_template(QStringLiteral("own.json"), QStringLiteral("ООО Своё"));
    main_window window;
    window.show();
    window.activateWindow();
    // Key sequences reach the shortcuts only in an active window, so the test must not go on
    // before the window is one.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Counts how often a name is asked for. The callback keeps a reference to it, so the expected
    // values below run on: 0 after Ctrl+S, 1 after "save as", 2 after saving the new form.
    int asked = 0;
    const QString other = files.filePath(QStringLiteral("other.json"));
    window.choose_template_to_save = [&asked, other] {
        ++asked;
        return other;
    };
    window.open_template_file(path);
    type_into(widget_named<QLineEdit>(window, "lineEdit_8"), QStringLiteral("ООО Изменено"));
    QTRY_VERIFY(window.isWindowModified());
    QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(asked, 0);
    QVERIFY(!window.isWindowModified());
    QCOMPARE(window.windowTitle(), QStringLiteral("own.json[*] — Велтора"));
    QVERIFY(!QFileInfo::exists(other));
    {
        // Reads the file back in a separate window, because the title and the cleared mark alone
        // would not prove that the change reached the disk.
        main_window reopened;
        reopened.open_template_file(path);
        QCOMPARE(widget_named<QLineEdit>(reopened, "lineEdit_8")->text(),
                 QStringLiteral("ООО Изменено"));
    }

    // "Save as" asks even so, and the file chosen becomes the template.
    QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    QCOMPARE(asked, 1);
    QCOMPARE(window.windowTitle(), QStringLiteral("other.json[*] — Велтора"));
    QVERIFY(QFileInfo::exists(other));

    // A new form has no template behind it: Ctrl+S asks.
    widget_named<QAction>(window, "action_new_form")->trigger();
    QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(asked, 2);
}

void test_window_memory::newForm_data() {
    QTest::addColumn<QString>("start");  // "typed", "template", "changed template"
    QTest::addColumn<QString>("answer"); // none: no question is expected
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QString>("question");
    // The wording depends on what would be lost: this one is for input that never had a template,
    // the next names the template that was changed.
    const QString typed = QStringLiteral(
        "Данные, введённые в форму, не сохранены в шаблон.\nНачать новую форму без сохранения?");
    const QString changed = QStringLiteral(
        "Форма изменена после шаблона «new.json».\nНачать новую форму без сохранения изменений?");
    QTest::newRow("an unchanged template is cleared without a question") << "template"
                                                                         << "" << true << "";
    QTest::newRow("a typed form asks, and clearing drops what was typed")
        << "typed"
        << "Очистить без сохранения" << true << typed;
    // "Return" is not a button's text: newForm turns it into a key press, which lands on the
    // default button Отмена and so keeps the form.
    QTest::newRow("a typed form asks, and Return keeps what was typed")
        << "typed"
        << "Return" << false << typed;
    QTest::newRow("a changed template asks, and clearing drops the changes")
        << "changed template"
        << "Очистить без сохранения" << true << changed;
    QTest::newRow("a changed template asks, and cancel keeps the changes")
        << "changed template"
        << "Отмена" << false << changed;
}

// Ctrl+N gives the form as the program starts: no values, no marks, no
// template, the first tab.
void test_window_memory::newForm() {
    QFETCH(QString, start);
    QFETCH(QString, answer);
    QFETCH(bool, cleared);
    QFETCH(QString, question);
    const QString path = make_template(QStringLiteral("new.json"), QStringLiteral("ООО Новое"));
    // The yardstick for a cleared form: it is shown but never typed into, so later comparisons
    // need no list of starting values.
    main_window fresh;
    fresh.show();
    QTest::qWait(10);

    main_window window;
    window.show();
    // `fresh` is open as well, so this window has to be made the active one for Ctrl+N to reach
    // it.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (start == QLatin1String("typed")) {
        fill_complete_form(window);
        // Tab 2 left: its fields are judged whole and marked.
        widget_named<QTabWidget>(window, "tabWidget")->setCurrentIndex(1);
        type_into(widget_named<QLineEdit>(window, "lineEdit_8"), QString());
        widget_named<QTabWidget>(window, "tabWidget")->setCurrentIndex(2);
    } else {
        window.open_template_file(path);
        if (start == QLatin1String("changed template"))
            type_into(widget_named<QLineEdit>(window, "lineEdit_8"), QString());
    }
    QTest::qWait(10);
    const QStringList before = view_of(window);
    // Guards the comparison at the end: if the form already looked fresh, a Ctrl+N that did
    // nothing would pass the cleared rows.
    QVERIFY(before != view_of(fresh));

    // For the row without a question, close_box stands ready so that an unexpected box is closed
    // and recorded; the check that `seen` is empty then fails.
    modal_answers answers({answer.isEmpty()                    ? close_box()
                           : answer == QLatin1String("Return") ? press_key(Qt::Key_Return)
                                                               : click_button(answer)},
                          answer.isEmpty() ? 500 : 5000);
    QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+N")));
    if (answer.isEmpty()) {
        QVERIFY(answers.seen.empty());
    } else {
        QVERIFY(answers.all_answered());
        QCOMPARE(answers.seen.front().title, QStringLiteral("Несохранённые изменения"));
        QCOMPARE(answers.seen.front().text, question);
        QCOMPARE(answers.seen.front().default_button, QStringLiteral("Отмена"));
    }
    QTest::qWait(10);
    // A refused clearing must leave everything as it was, title, changed mark and current tab
    // included, which is why the whole earlier view is compared and not just the edited field.
    QCOMPARE(view_of(window), cleared ? view_of(fresh) : before);
    // Compares the form's data beside its looks. It works both ways: equal to the fresh form when
    // cleared, and different from it when the operator kept the input.
    QCOMPARE(window.current_form() == fresh.current_form(), cleared);
    // The gate has judged the empty form, where a window just made has not yet.
    if (cleared)
        QCOMPARE(widget_named<QPushButton>(window, "pushButton")->text(),
                 QStringLiteral("Заполните форму"));
}

// The class with Q_OBJECT is declared in a .cpp, so moc's output is included after it; without
// that include its meta-object code would be missing at link time.
QTEST_MAIN(test_window_memory)
#include "test_window_memory.moc"
