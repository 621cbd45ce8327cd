// The template session alone, against a stand-in window: a bare widget with a
// menu and a status line, and a form that is just a form model with one pending
// typed text (as a date whose editing has not ended). What it must do whatever
// window it serves: keep the form as it is while a batch runs, take pending text
// before it saves or judges the form, leave form and template behind when a file
// is not read or not written, and take exactly one dropped template file.

#include "modal_boxes.h"
#include "template_file.h"
#include "template_session.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The stand-in window and what the session did to its form.
struct stand_in {
    QWidget window;
    QMenu* menu = new QMenu(&window);
    QAction* save_action = menu->addAction(QStringLiteral("Сохранить"));
    QStatusBar* status = new QStatusBar(&window);
    veltora::form_model form;
    QString pending; // typed into the owner's field, not yet taken into the form
    bool free = true;
    int shown = 0;          // forms shown from a template
    int started_again = 0;  // new forms
    int choosers_asked = 0; // open and save choosers
    QString chosen;         // what the choosers answer
    std::unique_ptr<template_session> session;

    stand_in() {
        window.setWindowTitle(QStringLiteral("Окно"));
        template_session::window_side side;
        side.window = &window;
        side.menu = menu;
        side.recent_before = save_action;
        side.status = status;
        side.read_form = [this] { return form; };
        side.show_form = [this](const veltora::form_model& shown_form) {
            form = shown_form;
            ++shown;
        };
        side.commit_edits = [this] {
            if (!pending.isNull())
                form.miOwner = pending;
            pending = QString();
        };
        side.start_again = [this](const veltora::form_model& start) {
            form = start;
            ++started_again;
        };
        side.form_free = [this] { return free; };
        side.choose_to_open = side.choose_to_save = [this] {
            ++choosers_asked;
            return chosen;
        };
        session = std::make_unique<template_session>(std::move(side));
    }

    QMenu* recent_menu() const { return menu->findChild<QMenu*>(QStringLiteral("recent_menu")); }
};

// A template whose owner is `owner`, written by the core as a save would.
QString write_template(const QString& path, const QString& owner) {
    veltora::form_model form;
    form.miOwner = owner;
    return veltora::save_template(path, form) ? QString() : path;
}

// Sends a drag of `urls` over the window and drops it; whether the drag was taken.
bool drag_and_drop(QWidget& window, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint inside = window.rect().center();
    QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(&window, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

} // namespace

class test_template_session : public QObject {
    Q_OBJECT
private slots:
    void init();
    void busyFormIsLeftAsItIs_data();
    void busyFormIsLeftAsItIs();
    void pendingTextIsTakenBeforeSavingAndJudging();
    void changedMarkFollowsTheForm();
    void unreadTemplateLeavesFormAndTemplate();
    void failedSaveKeepsTheWindowOpen();
    void dropTakesOneLocalTemplate_data();
    void dropTakesOneLocalTemplate();

private:
    QTemporaryDir files;
};

void test_template_session::init() {
    QVERIFY(files.isValid());
}

// While a batch runs nothing may rewrite the form: no chooser, no question, no
// form shown, and the recent menu off even though it holds an entry.
void test_template_session::busyFormIsLeftAsItIs_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("open asks for no file") << 0;
    QTest::newRow("a named template is not opened") << 1;
    QTest::newRow("a new form is not started") << 2;
    QTest::newRow("a dropped template is refused") << 3;
}

void test_template_session::busyFormIsLeftAsItIs() {
    QFETCH(int, command);
    const QString path =
        write_template(files.filePath(QStringLiteral("busy.json")), QStringLiteral("ООО Б"));
    QVERIFY(!path.isEmpty());
    stand_in stand;
    stand.chosen = path;
    stand.session->open_file(path); // an entry in the recent menu
    QCOMPARE(stand.shown, 1);
    stand.form.miOwner = QStringLiteral("ООО изменено");
    stand.free = false;
    stand.session->enable_commands(false);
    QVERIFY(!stand.recent_menu()->isEnabled());

    // A box would be closed and seen, not left to block the test.
    modal_answers probe({close_box()}, 300);
    switch (command) {
    case 0:
        stand.session->open();
        break;
    case 1:
        stand.session->open_file(path);
        break;
    case 2:
        stand.session->new_form();
        break;
    case 3:
        QVERIFY(!drag_and_drop(stand.window, {QUrl::fromLocalFile(path)}));
        QTest::qWait(20);
        break;
    }
    QVERIFY(!probe.all_answered());
    QVERIFY(probe.seen.empty());
    QCOMPARE(stand.choosers_asked, 0);
    QCOMPARE(stand.shown, 1);
    QCOMPARE(stand.started_again, 0);
    QCOMPARE(stand.form.miOwner, QStringLiteral("ООО изменено"));

    // Once the batch is over the menu comes back with its entry.
    stand.free = true;
    stand.session->enable_commands(true);
    QVERIFY(stand.recent_menu()->isEnabled());
}

// Text still in an editor is part of the form: a save writes it, and it counts
// as unsaved work before a template replaces the form.
void test_template_session::pendingTextIsTakenBeforeSavingAndJudging() {
    const QString other =
        write_template(files.filePath(QStringLiteral("other.json")), QStringLiteral("ООО Д"));
    stand_in stand;
    stand.pending = QStringLiteral("ООО набрано");
    modal_answers cancel({click_button(QStringLiteral("Отмена"))});
    stand.session->open_file(other);
    QVERIFY(cancel.all_answered());
    QCOMPARE(stand.shown, 0);
    QCOMPARE(stand.form.miOwner, QStringLiteral("ООО набрано"));

    stand.pending = QStringLiteral("ООО сохранено");
    stand.chosen = files.filePath(QStringLiteral("typed")); // no suffix, as some choosers give
    stand.session->save_as();
    QCOMPARE(stand.choosers_asked, 1);
    const auto saved = veltora::open_template(files.filePath(QStringLiteral("typed.json")));
    QVERIFY(std::holds_alternative<veltora::form_model>(saved));
    QCOMPARE(std::get<veltora::form_model>(saved).miOwner, QStringLiteral("ООО сохранено"));
    QCOMPARE(stand.session->path(), files.filePath(QStringLiteral("typed.json")));
    QCOMPARE(stand.window.windowTitle(), QStringLiteral("typed.json[*] — Окно"));

    // A later save goes to the same file without a chooser, pending text included.
    stand.pending = QStringLiteral("ООО ещё");
    stand.session->save();
    QCOMPARE(stand.choosers_asked, 1);
    QCOMPARE(std::get<veltora::form_model>(
                 veltora::open_template(files.filePath(QStringLiteral("typed.json"))))
                 .miOwner,
             QStringLiteral("ООО ещё"));
}

// The mark compares the form with the template as opened: an edit undone is no
// change; a form no template backs shows no mark at all.
void test_template_session::changedMarkFollowsTheForm() {
    const QString path =
        write_template(files.filePath(QStringLiteral("mark.json")), QStringLiteral("ООО М"));
    stand_in stand;
    stand.form.miOwner = QStringLiteral("ООО набрано без шаблона");
    stand.session->follow_changes();
    QVERIFY(!stand.window.isWindowModified());
    QCOMPARE(stand.window.windowTitle(), QStringLiteral("Окно"));

    stand.form = veltora::form_model();
    stand.session->open_file(path);
    QCOMPARE(stand.window.windowTitle(), QStringLiteral("mark.json[*] — Окно"));
    QVERIFY(!stand.session->holds_changed_template());
    stand.form.miOwner = QStringLiteral("ООО М2");
    stand.session->follow_changes();
    QVERIFY(stand.window.isWindowModified());
    QVERIFY(stand.session->holds_changed_template());
    stand.form.miOwner = QStringLiteral("ООО М");
    stand.session->follow_changes();
    QVERIFY(!stand.window.isWindowModified());

    // A new form drops the template: the start form again, the plain title.
    stand.form.miOwner = QStringLiteral("ООО М3");
    modal_answers clear({click_button(QStringLiteral("Очистить без сохранения"))});
    stand.session->new_form();
    QVERIFY(clear.all_answered());
    QCOMPARE(stand.started_again, 1);
    QCOMPARE(stand.form.miOwner, veltora::form_model().miOwner);
    QCOMPARE(stand.session->path(), QString());
    QCOMPARE(stand.window.windowTitle(), QStringLiteral("Окно"));
    QVERIFY(!stand.session->holds_changed_template());
}

// A file the core does not read as a template changes nothing: the form, the
// template behind it, its title and the recent list stay.
void test_template_session::unreadTemplateLeavesFormAndTemplate() {
    const QString good =
        write_template(files.filePath(QStringLiteral("good.json")), QStringLiteral("ООО Х"));
    const QString bad = files.filePath(QStringLiteral("bad.json"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"not\": \"a template\"");
    file.close();
    stand_in stand;
    stand.session->open_file(good);
    modal_answers warning({close_box()});
    stand.session->open_file(bad);
    QVERIFY(warning.all_answered());
    QCOMPARE(warning.seen.front().title, QStringLiteral("Шаблон не открыт"));
    QCOMPARE(stand.shown, 1);
    QCOMPARE(stand.form.miOwner, QStringLiteral("ООО Х"));
    QCOMPARE(stand.session->path(), good);
    QCOMPARE(stand.window.windowTitle(), QStringLiteral("good.json[*] — Окно"));
    emit stand.recent_menu()->aboutToShow();
    QCOMPARE(stand.recent_menu()->actions().size(), 1);
}

// Closing with a changed template: "Сохранить и закрыть" is the default, and a
// save that fails keeps the window open and the template where it was.
void test_template_session::failedSaveKeepsTheWindowOpen() {
    QTemporaryDir folder;
    const QString path =
        write_template(folder.filePath(QStringLiteral("gone.json")), QStringLiteral("ООО З"));
    stand_in stand;
    stand.session->open_file(path);
    stand.form.miOwner = QStringLiteral("ООО изменено");
    QVERIFY(stand.session->holds_changed_template());
    QVERIFY(folder.remove()); // the folder is gone, so the save must fail
    modal_answers answers({press_key(Qt::Key_Return), close_box()});
    QVERIFY(!stand.session->may_close_changed_template());
    QVERIFY(answers.all_answered());
    QCOMPARE(answers.seen.at(0).default_button, QStringLiteral("Сохранить и закрыть"));
    QCOMPARE(answers.seen.at(1).title, QStringLiteral("Шаблон не сохранён"));
    QCOMPARE(stand.session->path(), path);
    QVERIFY(stand.session->holds_changed_template());

    modal_answers discard({click_button(QStringLiteral("Закрыть без сохранения"))});
    QVERIFY(stand.session->may_close_changed_template());
    QVERIFY(discard.all_answered());
}

void test_template_session::dropTakesOneLocalTemplate_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a template is opened") << QStringList{"drop.json"} << true;
    QTest::newRow("the suffix in capitals is a template too") << QStringList{"DROP.JSON"} << true;
    QTest::newRow("another kind of file is refused") << QStringList{"drop.txt"} << false;
    QTest::newRow("two templates at once are refused")
        << QStringList{"drop.json", "DROP.JSON"} << false;
    QTest::newRow("a remote template is refused")
        << QStringList{"https://example.org/drop.json"} << false;
}

void test_template_session::dropTakesOneLocalTemplate() {
    QFETCH(QStringList, dropped);
    QFETCH(bool, taken);
    for (const QString& name :
         {QStringLiteral("drop.json"), QStringLiteral("DROP.JSON"), QStringLiteral("drop.txt")})
        QVERIFY(!write_template(files.filePath(name), QStringLiteral("ООО Т")).isEmpty());
    QList<QUrl> urls;
    for (const QString& name : dropped)
        urls << (name.contains(QLatin1Char(':')) ? QUrl(name)
                                                 : QUrl::fromLocalFile(files.filePath(name)));
    stand_in stand;
    QCOMPARE(drag_and_drop(stand.window, urls), taken);
    // Opened only once the drop has ended.
    QCOMPARE(stand.shown, 0);
    if (taken) {
        QTRY_COMPARE(stand.shown, 1);
        QCOMPARE(stand.form.miOwner, QStringLiteral("ООО Т"));
        QCOMPARE(stand.session->path(), files.filePath(dropped.front()));
    } else {
        QTest::qWait(20);
        QCOMPARE(stand.shown, 0);
    }
}

QTEST_MAIN(test_template_session)
#include "test_template_session.moc"
