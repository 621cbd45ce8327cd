// Files checked from the window: the menu's "Проверить файлы…" (or "Проверить
// папку…") lists every problem in a table whose folder opens through the window's seam, and finds
// nothing wrong with the batch the window has just written; the end-of-batch
// report's "Проверить" checks exactly that batch's files, against the journal
// when there is one.

#include "batch_report.h"
#include "check_files_fixture.h"
#include "check_files_view.h"
#include "window_fixture.h"
#include "window_widgets.h"
#include "written_files.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

// Every test makes its own window and temporary folders, so no state passes from one to the next.
// The window's choosers and its opening of folders are replaced by lambdas, which keeps real
// dialogs and file managers out of the run.
class test_check_window final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void menuListsEveryProblem();
    void batchJustWrittenPassesTheCheck();
    void menuChecksFilesOrAFolder_data();
    void menuChecksFilesOrAFolder();
    void reportChecksTheBatchJustWritten_data();
    void reportChecksTheBatchJustWritten();
};

namespace {

// Returns the window's view once its check has ended, or null when there is no view or the check
// takes more than a minute. Callers must test the result before using it.
check_files_view* finished_view(const main_window& window) {
    auto* view = window.findChild<check_files_view*>();
    if (!view)
        return nullptr;
    // A visible progress bar is taken as a check still running. The wait is skipped when it is
    // hidden, because a signal sent before the spy existed would never be seen and the wait would
    // run to its limit.
    QSignalSpy finished(view, &check_files_view::check_finished);
    if (view->progress->isVisible() && !finished.wait(60000))
        return nullptr;
    return view;
}

// Every cell of the row must hold an item: the table returns null for a cell that was never set,
// and the text is read without a test.
QStringList row_texts(const QTableWidget* table, int row) {
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->item(row, column)->text();
    return texts;
}

// The files of the batch in `directory`, in part order: every XML file there
// but those named in `others`.
QStringList batch_files(const QString& directory, const QStringList& others) {
    QStringList files;
    const QDir folder(directory);
    // The part order comes from sorting by name, so it holds as long as the files' names sort the
    // way their parts do. Subfolders are not searched.
    for (const QString& name : folder.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        if (!others.contains(name))
            files << folder.filePath(name);
    return files;
}

// False also when the change left the bytes as they were. An edit that found nothing to replace
// thus fails the test at once, instead of letting it go on with an untouched file.
bool rewrite(const QString& path, const std::function<void(QByteArray&)>& change) {
    QByteArray bytes = written::contents(path);
    const QByteArray before = bytes;
    change(bytes);
    return bytes != before && write_bytes(path, bytes);
}

// Writes five records in files of two into `directory` through the window, the
// stickers in a run; true once the batch has ended.
bool write_small_batch(main_window& window, const QString& directory) {
    // Five records at two to a file make three files, of 2, 2 and 1 records; the callers rely on
    // these numbers. False means that the button never became enabled or that the batch did not
    // end.
    window.show();
    fill_complete_form(window);
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(5);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(2);
    // Captured by value, because the window keeps the function after this one has returned and the
    // caller's string may be gone by then.
    window.choose_directory = [directory] { return directory; };
    auto* const create = widget_named<QPushButton>(window, "pushButton");
    // A click on a disabled button does nothing, so the form has to be accepted before the click
    // below can start the batch.
    if (!QTest::qWaitFor([create] { return create->isEnabled(); }))
        return false;
    stickers_in_a_run(window);
    QTest::mouseClick(create, Qt::LeftButton);
    return generation_ended(window);
}

} // namespace

void test_check_window::initTestCase() {
    // Never the operator's own journal.
    QStandardPaths::setTestModeEnabled(true);
}

void test_check_window::menuListsEveryProblem() {
    // Two problems are planted: both records carry sticker 1, and the second also has a digit in
    // its cipher. The instruments differ, so only the sticker is a repeat.
    QTemporaryDir folder;
    const QString clean = folder.filePath(QStringLiteral("clean.xml"));
    const QString broken = folder.filePath(QStringLiteral("broken.xml"));
    QVERIFY(write_bytes(
        clean,
        application_text(checked_record_text(QStringLiteral("К-1"), sticker_of(1))).toUtf8()));
    QVERIFY(write_bytes(
        broken,
        application_text(with_element(checked_record_text(QStringLiteral("К-2"), sticker_of(1)),
                                      QStringLiteral("signCipher"), QStringLiteral("ГС1")))
            .toUtf8()));
    main_window window;
    window.show();
    QList<QUrl> opened;
    // Notes the address instead of opening it. The view's folder button is expected to go through
    // this same function of the report, as the end of the test shows.
    widget_named<batch_report>(window, "batch_report")->open_url = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    // The order matters: the clean file is read first, so the repeat is reported against the
    // broken file and points back to the clean one.
    window.ask_files_to_check = [&] { return QStringList{clean, broken}; };
    auto* action = window.findChild<QAction*>(QStringLiteral("action_check_files"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Проверить файлы…"));
    action->trigger();

    check_files_view* view = finished_view(window);
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QVERIFY(!view->progress->isVisible());
    QCOMPARE(view->summary->text(),
             QStringLiteral("Файлов: 2, записей: 2, ошибок: 2, не прочитано: 0."));
    QTableWidget* table = view->problems;
    QVERIFY(table->isVisible());
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(row_texts(table, 0),
             (QStringList{QStringLiteral("broken.xml"), QStringLiteral("12"), QStringLiteral("1"),
                          QStringLiteral("Шифр знака поверки"),
                          QStringLiteral("не соответствует схеме реестра: от 1 до 3 заглавных "
                                         "русских букв А–Я")}));
    QCOMPARE(row_texts(table, 1).mid(0, 4),
             (QStringList{QStringLiteral("broken.xml"), QStringLiteral("3"), QStringLiteral("1"),
                          QStringLiteral("Номер наклейки")}));
    QVERIFY2(row_texts(table, 1).at(4).endsWith(QStringLiteral("(clean.xml:3)")),
             qPrintable(row_texts(table, 1).at(4)));

    // The folder of the selected row's file.
    table->selectRow(1);
    // The button is expected to work once a row is selected, and it opens the folder holding the
    // file, not the file itself.
    QVERIFY(view->open_folder->isEnabled());
    QTest::mouseClick(view->open_folder, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folder.path())});
}

// The window's own batch passes the registry's check, folder and all.
void test_check_window::batchJustWrittenPassesTheCheck() {
    QTemporaryDir directory;
    main_window window;
    QVERIFY(write_small_batch(window, directory.path()));
    // The path given here is the folder, not a file, so the check has to find the three written
    // files by itself.
    window.ask_files_to_check = [&] { return QStringList{directory.path()}; };
    window.findChild<QAction*>(QStringLiteral("action_check_files"))->trigger();

    check_files_view* view = finished_view(window);
    QVERIFY(view);
    QCOMPARE(view->summary->text(),
             QStringLiteral("Файлов: 3, записей: 5 — ошибок нет, реестр их примет."));
    // With nothing to list the table stays hidden, and the summary alone carries the result.
    QVERIFY(!view->problems->isVisible());
}

void test_check_window::menuChecksFilesOrAFolder_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("chosen"); // names in the folder; "." the folder itself
    QTest::addColumn<QString>("summary");    // empty: no check runs
    const QString files = QStringLiteral("action_check_files");
    const QString folder = QStringLiteral("action_check_folder");
    QTest::newRow("the files entry checks the files chosen")
        << files << "Проверить файлы…" << QStringList{"clean.xml"}
        << "Файлов: 1, записей: 1 — ошибок нет, реестр их примет.";
    // The note in the folder is not counted: two files with one record each. The two errors are
    // the broken cipher and the repeated sticker, which shows only because both files are checked
    // together.
    QTest::newRow("the folder entry checks every application file in the folder")
        << folder << "Проверить папку…" << QStringList{"."}
        << "Файлов: 2, записей: 2, ошибок: 2, не прочитано: 0.";
    // Cancelling is played by an empty list for the files and, in the next row, by an empty path
    // for the folder. An empty summary tells the test to expect no view at all.
    QTest::newRow("a cancelled file chooser checks nothing")
        << files << "Проверить файлы…" << QStringList() << QString();
    QTest::newRow("a cancelled folder chooser checks nothing")
        << folder << "Проверить папку…" << QStringList() << QString();
}

// Each entry asks its own chooser only; the folder holds a clean file, a file
// whose sticker repeats the clean one's, and a note that is no application file.
void test_check_window::menuChecksFilesOrAFolder() {
    QFETCH(QString, action);
    QFETCH(QStringList, chosen);
    QFETCH(QString, summary);
    QTemporaryDir folder;
    QVERIFY(write_bytes(
        folder.filePath(QStringLiteral("clean.xml")),
        application_text(checked_record_text(QStringLiteral("К-1"), sticker_of(1))).toUtf8()));
    QVERIFY(write_bytes(
        folder.filePath(QStringLiteral("broken.xml")),
        application_text(with_element(checked_record_text(QStringLiteral("К-2"), sticker_of(1)),
                                      QStringLiteral("signCipher"), QStringLiteral("ГС1")))
            .toUtf8()));
    QVERIFY(write_bytes(folder.filePath(QStringLiteral("notes.txt")), "не заявка"));
    QStringList paths;
    for (const QString& name : chosen)
        paths << (name == QLatin1String(".") ? folder.path() : folder.filePath(name));
    main_window window;
    window.show();
    // Each chooser writes down the name of its own menu entry. Comparing the list with the one
    // entry triggered shows that the right chooser was asked, exactly once, and the other not at
    // all.
    QStringList asked;
    window.ask_files_to_check = [&] {
        asked << QStringLiteral("action_check_files");
        return paths;
    };
    window.ask_folder_to_check = [&] {
        asked << QStringLiteral("action_check_folder");
        // value(0) gives an empty string for an empty list, where at(0) would be out of range, so
        // the cancelled row needs no case of its own.
        return paths.value(0);
    };
    auto* const entry = window.findChild<QAction*>(action);
    QVERIFY(entry);
    QTEST(entry->text(), "text");
    entry->trigger();
    QCOMPARE(asked, QStringList{action});
    // The view is not created until there is something to check, so its absence is the proof that
    // no check was started.
    if (summary.isEmpty()) {
        QVERIFY(!window.findChild<check_files_view*>());
        return;
    }
    check_files_view* view = finished_view(window);
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->summary->text(), summary);
}

// The change column names an edit made to one file after writing, and is empty for none. The rule
// column holds only the start of the expected message; when it is empty, the row expects no
// problems.
void test_check_window::reportChecksTheBatchJustWritten_data() {
    QTest::addColumn<bool>("journal");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("rule");
    QTest::newRow("the batch as written is clean")
        << false << QString() << "Файлов: 3, записей: 5 — ошибок нет, реестр их примет."
        << QString() << QString();
    QTest::newRow("the batch as written agrees with its journal")
        << true << QString() << "Файлов: 3, записей: 5 — ошибок нет, реестр их примет." << QString()
        << QString();
    // No journal is used here, so the one error counted can only come from the schema.
    QTest::newRow("a cipher broken after writing is a schema violation")
        << false << "cipher"
        << "Файлов: 3, записей: 5, ошибок: 1, не прочитано: 0."
        << "Шифр знака поверки"
        << "не соответствует схеме реестра: ";
    // A line break added after the end of the XML breaks no rule of the schema, so only the
    // comparison with the journal can find it. The problem concerns the file as a whole, which is
    // why the field is empty.
    QTest::newRow("a file touched after writing no longer matches the journal")
        << true << "line end"
        << "Файлов: 3, записей: 5, ошибок: 1, не прочитано: 0." << QString()
        << "изменён после записи";
}

// A broken stranger lies in the folder before the batch is written: the
// report's check takes the batch's own files only, so it never shows.
void test_check_window::reportChecksTheBatchJustWritten() {
    QFETCH(bool, journal);
    QFETCH(QString, change);
    QTemporaryDir directory;
    QTemporaryDir journal_folder;
    const QString stranger = QStringLiteral("stranger.xml");
    // Not even well-formed XML. Were it taken into the check, the summary would count four files
    // instead of three.
    QVERIFY(write_bytes(directory.filePath(stranger), "<not closed"));
    main_window window;
    window.set_completion_interval(10);
    // The place of the journal must be set before the batch is written, since the journal is
    // filled by that writing. It lies in a folder of its own, away from the application files.
    if (journal) {
        const QString journal_path = journal_folder.filePath(QStringLiteral("journal.sqlite"));
        // The path is copied into the function, because the local string ends with this block
        // while the window goes on using the function.
        window.journal_location = [journal_path] { return journal_path; };
    }
    QVERIFY(write_small_batch(window, directory.path()));
    const QStringList files = batch_files(directory.path(), {stranger});
    QCOMPARE(files.size(), 3);
    // Without this the clean row with a journal could pass even though no journal had been
    // written.
    if (journal)
        QVERIFY(QFileInfo::exists(journal_folder.filePath(QStringLiteral("journal.sqlite"))));

    // The second file, changed once it was written.
    const QString changed = files.at(1);
    if (change == QLatin1String("cipher"))
        QVERIFY(rewrite(changed, [](QByteArray& bytes) {
            // Both searches find the first match, one giving its position and the other its
            // length, so just the first of the file's two records is changed. That is why one
            // error is expected, not two.
            const QRegularExpression cipher(
                QStringLiteral("<kvel:signCipher>[^<]*</kvel:signCipher>"));
            QString text = QString::fromUtf8(bytes);
            text.replace(text.indexOf(cipher), cipher.match(text).capturedLength(),
                         QStringLiteral("<kvel:signCipher>ГС1</kvel:signCipher>"));
            bytes = text.toUtf8();
        }));
    else if (change == QLatin1String("line end"))
        QVERIFY(rewrite(changed, [](QByteArray& bytes) { bytes.append('\n'); }));

    auto* const report = widget_named<batch_report>(window, "batch_report");
    // The report may appear some time after the batch has ended, so its visibility is awaited; a
    // click on a button not yet shown would be no real use of it.
    QTRY_VERIFY(report->isVisible());
    QVERIFY(report->check->isVisible());
    QCOMPARE(report->check->text(), QStringLiteral("Проверить"));
    QTest::mouseClick(report->check, Qt::LeftButton);

    check_files_view* view = finished_view(window);
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QTEST(view->summary->text(), "summary");
    QFETCH(QString, rule);
    // Rows without a rule end here: a hidden table is all they expect, and there is no row to
    // read.
    if (rule.isEmpty()) {
        QVERIFY(!view->problems->isVisible());
        return;
    }
    QVERIFY(view->problems->isVisible());
    QCOMPARE(view->problems->rowCount(), 1);
    const QStringList row = row_texts(view->problems, 0);
    // The problem must be laid to the file that was changed, not merely to some file of the batch.
    QCOMPARE(row.at(0), QFileInfo(changed).fileName());
    QTEST(row.at(3), "field");
    QVERIFY2(row.at(4).startsWith(rule), qPrintable(row.at(4)));
}

// The tests show real widgets and click them, so they need a full GUI application.
QTEST_MAIN(test_check_window)
#include "test_check_window.moc"
