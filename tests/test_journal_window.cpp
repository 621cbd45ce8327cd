// The journal window driven as the operator drives it, on a temporary journal
// of batches written as the writer writes them; the folder, the file chooser and
// the reason go through the window's seams, so nothing outside the test opens.
#include "batch_export.h"
#include "journal_fixture.h"
#include "journal_window.h"
#include "window_widgets.h"

#include <QAction>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

using namespace veltora;

namespace {

// Finds a descendant of the window by type and object name and stops the whole run unless exactly
// one matches, so a renamed or duplicated widget is reported by name and never taken for another.
// The pointer is not const although the window is, because tests click and type through it.
template <class T> T* part(const QWidget& window, const char* object_name) {
    const QList<T*> found = window.findChildren<T*>(QString::fromLatin1(object_name));
    if (found.size() != 1)
        qFatal("the journal window has %d objects named \"%s\", not one", int(found.size()),
               object_name);
    return found.front();
}

// Texts of one column from the top row down, in the order the table shows. Every cell must hold an
// item, since the item is used without a null check.
QStringList column(const QTableWidget* table, int index) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, index)->text();
    return texts;
}

// Ids of the selected rows, taken from column 0. They come in table order, whatever order the rows
// were selected in.
QStringList selected_ids(const journal_window& window) {
    const QTableWidget* table = part<QTableWidget>(window, "journal_batches");
    QStringList ids;
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->selectionModel()->isRowSelected(row, QModelIndex()))
            ids << table->item(row, 0)->text();
    return ids;
}

// Replaces the selection with whole rows. The old selection is cleared once, before the loop,
// because the Select flag only adds: {0, 2} leaves both rows selected, and an empty list leaves
// none. The table's current item is not moved.
void select_rows(journal_window& window, const QList<int>& rows) {
    QTableWidget* table = part<QTableWidget>(window, "journal_batches");
    table->clearSelection();
    for (const int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Three batches: a run of stickers over three files (ЗВ-101…105), one with the
// batch's one sticker (Х-7), and one stopped after its first file.
struct three_batches {
    journal_fixture keeper;
    // The batches are written in this order and the table shows the newest first, so in the tests
    // below row 0 is stopped, row 1 is single and row 2 is run. A batch added later becomes row 0
    // and pushes these down by one. Zero means the batch was not written.
    qint64 run = 0, single = 0, stopped = 0;
    QStringList run_files;
    three_batches() {
        planned_batch planned;
        planned.numbers = numbered(QStringLiteral("ЗВ-"), 101, 105);
        // The single digit completes an eleven-digit sticker: 1 gives 10000000001 and 5 gives
        // 10000000005, one for each instrument number.
        for (int n = 1; n <= 5; ++n)
            planned.stickers << QStringLiteral("1000000000%1").arg(n);
        run = keeper.write(QStringLiteral("run"), planned, &run_files);
        planned_batch other;
        other.verifier = QStringLiteral("Сидорова А. А.");
        other.numbers = QStringList{QStringLiteral("Х-7")};
        other.single_sticker = QStringLiteral("20000000001");
        single = keeper.write(QStringLiteral("single"), other);
        planned_batch cut;
        cut.numbers = numbered(QStringLiteral("П-"), 1, 2);
        // One record in each file, so that the batch of two numbers can stop with one file
        // written.
        cut.per_file = 1;
        cut.finish = false;
        stopped = keeper.write(QStringLiteral("stopped"), cut);
        // An id of zero means the write failed and there is nothing to abort. An aborted batch is
        // shown as "прервана", which sets it apart from one still being written.
        if (stopped != 0)
            keeper.handle->abort_batch(stopped);
    }
    // Tests call this first and print the fixture's failure text if any of the three writes
    // returned zero.
    bool ready() const { return run && single && stopped; }
};

} // namespace

class test_journal_window : public QObject {
    Q_OBJECT

private slots:
    void batchesNewestFirstWithTheirFacts();
    void statusStaysInSightBesideALongFolder_data();
    void statusStaysInSightBesideALongFolder();
    void searchSelectsTheBatch_data();
    void searchSelectsTheBatch();
    void commandsFollowTheSelection();
    void openFolderThroughTheSeam();
    void verifyShowsEachFile();
    void exportWritesTheSelectedBatches();
    void markAsksAReasonAndFreesTheStickers_data();
    void markAsksAReasonAndFreesTheStickers();
    void unopenableJournalSaysWhichAndWhy();
    void menuOpensTheConfiguredJournal();
};

// Adds a fourth batch that is still being written, so all the statuses of unmarked batches appear
// at once. Being the newest it takes row 0, which moves single to row 2 and run to row 3.
void test_journal_window::batchesNewestFirstWithTheirFacts() {
    three_batches journal;
    QVERIFY2(journal.ready(), qPrintable(journal.keeper.failure));
    planned_batch open;
    open.numbers = QStringList{QStringLiteral("Н-1")};
    open.finish = false;
    const qint64 writing = journal.keeper.write(QStringLiteral("open"), open);
    QVERIFY(writing);
    journal_window window(journal.keeper.location);
    const QTableWidget* table = part<QTableWidget>(window, "journal_batches");
    // The window is not shown in this test, so isVisible would be false for every child. isHidden
    // tells whether the label itself was hidden.
    QVERIFY(part<QLabel>(window, "journal_failure")->isHidden());
    QCOMPARE(column(table, 0),
             QStringList({QString::number(writing), QString::number(journal.stopped),
                          QString::number(journal.single), QString::number(journal.run)}));
    QCOMPARE(column(table, 8), QStringList({"пишется", "прервана", "записана", "записана"}));
    QCOMPARE(column(table, 2).at(2), QStringLiteral("Сидорова А. А."));
    QCOMPARE(column(table, 3).at(3), QStringLiteral("12345-67"));
    QCOMPARE(column(table, 4).at(3), QStringLiteral("5"));
    QCOMPARE(column(table, 5).at(3), QStringLiteral("ЗВ-101 – ЗВ-105"));
    QCOMPARE(column(table, 6).at(3), QStringLiteral("10000000001 – 10000000005"));
    // A batch with one sticker shows it once, not as a range.
    QCOMPARE(column(table, 6).at(2), QStringLiteral("20000000001"));
    QCOMPARE(column(table, 7).at(3),
             QDir::toNativeSeparators(journal.keeper.folder.filePath(QStringLiteral("run"))));
    // The time of writing is not known in advance, so only the shape of the date is compared.
    QVERIFY(column(table, 1).at(3).contains(
        QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"))));
}

void test_journal_window::statusStaysInSightBesideALongFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("short") << QStringLiteral("run");
    // One arg call fills every %1, so the long name appears three times in the path.
    QTest::newRow("deep") << QStringLiteral("лаборатория/%1/%1/%1/партия")
                                 .arg(QStringLiteral("очень_длинное_имя_папки_поверки"));
}

// The status is the last column: a folder of any length gives way to it, cut at
// its start, and whole in its tooltip.
void test_journal_window::statusStaysInSightBesideALongFolder() {
    QFETCH(QString, folder);
    journal_fixture keeper;
    planned_batch planned;
    planned.numbers = numbered(QStringLiteral("ЗВ-"), 101, 105);
    // The folder name comes from the row, so the deep path is really created and written to.
    QVERIFY2(keeper.write(folder, planned), qPrintable(keeper.failure));
    journal_window window(keeper.location);
    window.show();
    // Column widths mean something only once the window is on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QTableWidget* table = part<QTableWidget>(window, "journal_batches");
    const int status = 8;
    QCOMPARE(table->item(0, status)->text(), QStringLiteral("записана"));
    // The right edge of the status column in viewport coordinates. It is a lambda so that each
    // check measures again, also after the resize.
    const auto status_end = [&] {
        return table->columnViewportPosition(status) + table->columnWidth(status);
    };
    QVERIFY2(status_end() <= table->viewport()->width(),
             qPrintable(QStringLiteral("status ends at %1 of %2")
                            .arg(status_end())
                            .arg(table->viewport()->width())));
    // A maximum of zero means there is nothing to scroll sideways. The scroll bar's range may be
    // updated only by later events, so the check is repeated until it holds or times out.
    QTRY_COMPARE(table->horizontalScrollBar()->maximum(), 0);
    // The operator narrows the window: the folder gives way again.
    window.resize(window.width() - 60, window.height());
    // The columns may be laid out again only after the resize event is handled, hence the repeated
    // check here too.
    QTRY_VERIFY2(status_end() <= table->viewport()->width(),
                 qPrintable(QStringLiteral("narrowed, status ends at %1 of %2")
                                .arg(status_end())
                                .arg(table->viewport()->width())));
    const int folder_column = 7;
    // The cut is made only in drawing: the item keeps the whole path, which therefore still ends
    // with the folder and equals the tooltip.
    const QString shown = table->item(0, folder_column)->text();
    QVERIFY(shown.endsWith(QDir::toNativeSeparators(folder)));
    QCOMPARE(table->item(0, folder_column)->toolTip(), shown);
}

// The temporary folder is known only when the test runs, so the expected texts carry {folder} and
// the test fills it in.
void test_journal_window::searchSelectsTheBatch_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("by_enter");
    QTest::addColumn<QString>("batch"); // run, single or none
    QTest::addColumn<QString>("result");
    // The run's five records lie in files of two, two and one. ЗВ-104 is the fourth record
    // counting from ЗВ-101, which makes it the second in part_2.
    QTest::newRow("an instrument number, by Enter")
        << "ЗВ-104" << true << "run"
        << "номер СИ, запись 4 партии, файл {folder}/run/part_2.xml, запись 2 в файле";
    // The fifth sticker belongs to the fifth record, which is alone in part_3 and so is record 1
    // there.
    QTest::newRow("a sticker of the run, by the button")
        << "10000000005" << false << "run"
        << "наклейка, запись 5 партии, файл {folder}/run/part_3.xml, запись 1 в файле";
    // The spaces around the text must be ignored. This sticker belongs to the batch as a whole, so
    // the answer names the file but no record.
    QTest::newRow("the batch's one sticker, with spaces around")
        << " 20000000001 " << true << "single"
        << "наклейка, наклейка всей партии, файл {folder}/single/part_1.xml";
    QTest::newRow("a number nobody wrote") << "ЗВ-999" << true << "none"
                                           << "в журнале не найден";
}

// Searches by Enter or by the button and checks the answer's text, the selected row and the
// current item. Both ways of starting the search must give the same kind of result.
void test_journal_window::searchSelectsTheBatch() {
    QFETCH(QString, typed);
    QFETCH(bool, by_enter);
    QFETCH(QString, batch);
    QFETCH(QString, result);
    three_batches journal;
    QVERIFY2(journal.ready(), qPrintable(journal.keeper.failure));
    journal_window window(journal.keeper.location);
    // An earlier selection is replaced by the hit's batch, or left alone by a miss.
    select_rows(window, {0});
    QLineEdit* search = part<QLineEdit>(window, "journal_search");
    search->setText(typed);
    if (by_enter)
        QTest::keyClick(search, Qt::Key_Return);
    else
        QTest::mouseClick(part<QPushButton>(window, "journal_find"), Qt::LeftButton);
    result.replace(QStringLiteral("{folder}"),
                   QDir::toNativeSeparators(journal.keeper.folder.path()));
    const QString shown = part<QLabel>(window, "journal_search_result")->text();
    QVERIFY2(shown.contains(result), qPrintable(shown));
    // For a miss the expected batch is the stopped one, selected before the search.
    const qint64 expected = batch == QLatin1String("run")      ? journal.run
                            : batch == QLatin1String("single") ? journal.single
                                                               : journal.stopped;
    QCOMPARE(selected_ids(window), QStringList{QString::number(expected)});
    if (batch != QLatin1String("none")) {
        QVERIFY2(shown.contains(QStringLiteral("партия %1:").arg(expected)), qPrintable(shown));
        // Selecting the row is not enough: the current item must move to the id cell of the batch
        // found.
        QCOMPARE(part<QTableWidget>(window, "journal_batches")->currentItem()->text(),
                 QString::number(expected));
    }
}

// Follows the four buttons through no selection, one batch, two batches and no selection again.
// The states are read right after each change, without waiting for events.
void test_journal_window::commandsFollowTheSelection() {
    three_batches journal;
    QVERIFY2(journal.ready(), qPrintable(journal.keeper.failure));
    journal_window window(journal.keeper.location);
    // One digit for each button in the order listed, 1 for enabled: "0010" means that only the
    // export is available.
    const auto enabled = [&window] {
        QString states;
        for (const char* name :
             {"journal_open_folder", "journal_verify", "journal_export", "journal_mark"})
            states += part<QPushButton>(window, name)->isEnabled() ? '1' : '0';
        return states;
    };
    // A window just opened has no batch selected, so no command is available.
    QCOMPARE(enabled(), QStringLiteral("0000"));
    select_rows(window, {1});
    QCOMPARE(enabled(), QStringLiteral("1111"));
    // Several batches can only be exported together.
    select_rows(window, {0, 2});
    QCOMPARE(enabled(), QStringLiteral("0010"));
    select_rows(window, {});
    QCOMPARE(enabled(), QStringLiteral("0000"));
}

void test_journal_window::openFolderThroughTheSeam() {
    three_batches journal;
    QVERIFY2(journal.ready(), qPrintable(journal.keeper.failure));
    // Opens a batch through the journal directly and writes no file for it, which the fixture's
    // other batches all have. The description is built by a lambda called on the spot: one record
    // with the number Е-1 and no sticker.
    const qint64 no_files = journal.keeper.handle
                                ->open_batch([] {
                                    batch_description batch;
                                    batch.type_number = QStringLiteral("1-1");
                                    batch.verification_date = QStringLiteral("2026-12-02");
                                    batch.record_count = 1;
                                    batch.segments = segments_of([](const record_visitor& visit) {
                                        visit(QStringLiteral("Е-1"), QString());
                                    });
                                    return batch;
                                }())
                                .batch;
    QVERIFY(no_files);
    journal_window window(journal.keeper.location);
    QList<QUrl> opened;
    bool answer = true;
    // Stands in for the system's file manager: it records the folder asked for and returns the
    // answer set by the test. Both are captured by reference, so changing answer later affects the
    // next click.
    window.open_folder = [&](const QUrl& folder) {
        opened << folder;
        return answer;
    };
    QPushButton* open = part<QPushButton>(window, "journal_open_folder");
    // The batch without files is now row 0, so the run has moved from row 2 to row 3.
    select_rows(window, {3}); // the run
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(journal.keeper.folder.filePath("run"))});
    // False means the folder could not be opened; the window must then say so in its message.
    answer = false;
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY2(
        part<QLabel>(window, "journal_message")->text().contains(QStringLiteral("не открылась")),
        qPrintable(part<QLabel>(window, "journal_message")->text()));

    select_rows(window, {0}); // opened, no file yet
    // The two clicks above have left their folders in the list; it is emptied so that any new
    // entry would come from the click below.
    opened.clear();
    QTest::mouseClick(open, Qt::LeftButton);
    // With no written file there is no folder to show, so the seam must not be called and a
    // message explains why.
    QVERIFY(opened.isEmpty());
    QVERIFY(part<QLabel>(window, "journal_message")
                ->text()
                .contains(QStringLiteral("нет записанных файлов")));
}

// Damages two of the run's three files and checks the table of files and the summary, then
// verifies another batch in the same window.
void test_journal_window::verifyShowsEachFile() {
    three_batches journal;
    QVERIFY2(journal.ready(), qPrintable(journal.keeper.failure));
    QVERIFY(QFile::remove(journal.run_files.at(2)));
    {
        QFile file(journal.run_files.at(0));
        // One byte is overwritten at offset 3, so the length stays the same and the difference
        // lies in the contents alone. The braces close the file, and so flush the byte, before the
        // window verifies it.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(3) && file.putChar('#'));
    }
    journal_window window(journal.keeper.location);
    const QTableWidget* files = part<QTableWidget>(window, "journal_files");
    // The table of files is hidden until a batch has been verified.
    QVERIFY(files->isHidden());
    // isVisible is true only when the window holding the table is shown as well, so the window has
    // to be shown before the check after the click.
    window.show();
    select_rows(window, {2});
    QTest::mouseClick(part<QPushButton>(window, "journal_verify"), Qt::LeftButton);
    QVERIFY(files->isVisible());
    QStringList expected_paths;
    for (const QString& path : journal.run_files)
        expected_paths << QDir::toNativeSeparators(path);
    QCOMPARE(column(files, 0), expected_paths);
    QCOMPARE(column(files, 1), QStringList({"изменён", "как записан", "отсутствует"}));
    QVERIFY(column(files, 2).at(0).contains(QStringLiteral("содержимое другое")));
    // The changed file and the missing one both count as discrepancies, hence 2 of 3.
    QCOMPARE(part<QLabel>(window, "journal_message")->text(),
             QStringLiteral("Партия %1: файлов с расхождением 2 из 3.").arg(journal.run));

    select_rows(window, {1});
    QTest::mouseClick(part<QPushButton>(window, "journal_verify"), Qt::LeftButton);
    // The single batch has one file, and one row is all that remains: the new result replaces the
    // three rows of the earlier one.
    QCOMPARE(column(files, 1), QStringList({"как записан"}));
    QCOMPARE(part<QLabel>(window, "journal_message")->text(),
             QStringLiteral("Партия %1: все файлы как записаны (1).").arg(journal.single));
}

// Exports two selected batches through the window and compares the file with what export_csv
// writes for the same ids, so the window may add or change nothing on the way.
void test_journal_window::exportWritesTheSelectedBatches() {
    three_batches journal;
    QVERIFY2(journal.ready(), qPrintable(journal.keeper.failure));
    journal_window window(journal.keeper.location);
    const QString path = journal.keeper.folder.filePath(QStringLiteral("партии.csv"));
    QString chosen;
    // Stands in for the file chooser. It returns the present value of chosen, which starts empty;
    // an empty path means the operator cancelled.
    window.choose_csv_file = [&chosen] { return chosen; };
    select_rows(window, {0, 2});
    // Cancelled: nothing written.
    QTest::mouseClick(part<QPushButton>(window, "journal_export"), Qt::LeftButton);
    QVERIFY(!QFile::exists(path));
    chosen = path;
    QTest::mouseClick(part<QPushButton>(window, "journal_export"), Qt::LeftButton);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QBuffer expected;
    QVERIFY(expected.open(QIODevice::WriteOnly));
    // The ids are given in table order, newest first: row 0 is stopped and row 2 is run. Another
    // order would give other bytes and fail the comparison.
    QCOMPARE(export_csv(*journal.keeper.handle, {journal.stopped, journal.run}, expected),
             QString());
    QCOMPARE(written.readAll(), expected.data());
    QVERIFY(part<QLabel>(window, "journal_message")
                ->text()
                .startsWith(QStringLiteral("Партий в CSV: 2")));
}

// Of the three answers only a real reason marks the batch. The spaces around it are to be trimmed,
// and one made of spaces alone counts as no reason.
void test_journal_window::markAsksAReasonAndFreesTheStickers_data() {
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("marked");
    QTest::newRow("a reason given") << true << "  реестр отклонил  " << true;
    QTest::newRow("cancelled") << false << "" << false;
    QTest::newRow("a blank reason") << true << "   " << false;
}

void test_journal_window::markAsksAReasonAndFreesTheStickers() {
    QFETCH(bool, answered);
    QFETCH(QString, reason);
    QFETCH(bool, marked);
    three_batches journal;
    QVERIFY2(journal.ready(), qPrintable(journal.keeper.failure));
    journal_window window(journal.keeper.location);
    qint64 asked_for = 0;
    // Stands in for the question put to the operator. No value means cancelled, which differs from
    // a text that is given but blank; the test needs both. It also keeps the batch the window
    // asked about.
    window.ask_reason = [&](qint64 batch) -> std::optional<QString> {
        asked_for = batch;
        return answered ? std::optional<QString>(reason) : std::nullopt;
    };
    // The mark records who made it by this variable, so it is set before the click to give a known
    // name.
    qputenv("USER", "petrova");
    select_rows(window, {1});
    QTest::mouseClick(part<QPushButton>(window, "journal_mark"), Qt::LeftButton);
    QCOMPARE(asked_for, journal.single);
    // Read back through the fixture's own handle, so the mark must have reached the journal and
    // not only the table.
    const auto entry = journal.keeper.handle->batch(journal.single);
    QVERIFY(entry.batch);
    const QTableWidget* table = part<QTableWidget>(window, "journal_batches");
    // The table must show the new status without being reopened; after a cancel or a blank reason
    // it still says "записана".
    QCOMPARE(table->item(1, 8)->text(),
             marked ? QStringLiteral("не загружена") : QStringLiteral("записана"));
    QCOMPARE(entry.batch->not_uploaded_reason,
             marked ? QStringLiteral("реестр отклонил") : QString());
    if (marked) {
        QCOMPARE(entry.batch->not_uploaded_by, QStringLiteral("petrova"));
        // The batch stays selected, and its sticker is free for another batch.
        QCOMPARE(selected_ids(window), QStringList{QString::number(journal.single)});
        planned_batch again;
        again.numbers = QStringList{QStringLiteral("Х-8")};
        again.single_sticker = QStringLiteral("20000000001");
        QVERIFY2(journal.keeper.write(QStringLiteral("again"), again),
                 qPrintable(journal.keeper.failure));
    }
}

// Opens the window on a file that is no database. The window must still come up, name the file and
// the reason, switch off its search and its commands, and leave the file as it was.
void test_journal_window::unopenableJournalSaysWhichAndWhy() {
    QTemporaryDir folder;
    const QString location = folder.filePath(QStringLiteral("journal.sqlite"));
    const QByteArray bytes("this is no database\n");
    {
        QFile file(location);
        // The file is closed at the end of this scope, so the text is on disk before the window
        // tries to open it.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    journal_window window(location);
    const QLabel* failure = part<QLabel>(window, "journal_failure");
    // The window is never shown, so isHidden is used here and not isVisible.
    QVERIFY(!failure->isHidden());
    QVERIFY2(failure->text().contains(QDir::toNativeSeparators(location)) &&
                 failure->text().contains(QStringLiteral("повреждён")),
             qPrintable(failure->text()));
    QVERIFY(!part<QLineEdit>(window, "journal_search")->isEnabled());
    for (const char* name :
         {"journal_open_folder", "journal_verify", "journal_export", "journal_mark"})
        QVERIFY2(!part<QPushButton>(window, name)->isEnabled(), name);
    QFile file(location);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A failed open must not replace or repair the file: its bytes are compared with those written
    // above.
    QCOMPARE(file.readAll(), bytes);
}

// Opens the journal from the main window by its shortcut, asks for it again and closes it,
// checking that there is at most one journal window at a time.
void test_journal_window::menuOpensTheConfiguredJournal() {
    three_batches journal;
    QVERIFY2(journal.ready(), qPrintable(journal.keeper.failure));
    // The main window is given no location here, so the setting has to be in place before the
    // journal is opened from it.
    configure_journal(journal.keeper.location);
    main_window window;
    window.show();
    // Shortcuts work only in the active window, so the key press below must wait for activation.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QAction* command = widget_named<QAction>(window, "action_journal");
    QCOMPARE(command->text(), QStringLiteral("Журнал…"));
    QCOMPARE(command->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
    const QList<QAction*> menu = widget_named<QMenu>(window, "menu")->actions();
    QVERIFY(menu.contains(command));
    // Above "Выход", below the separator.
    QVERIFY(menu.indexOf(command) < menu.indexOf(widget_named<QAction>(window, "action_4")));

    QTest::keyClick(&window, Qt::Key_J, Qt::ControlModifier);
    // The journal window is a child of the main window, which is how it can be counted here and in
    // the checks below.
    QTRY_COMPARE(window.findChildren<journal_window*>().size(), 1);
    journal_window* shown = window.findChild<journal_window*>();
    QVERIFY(shown->isVisible());
    // Three rows show that the window opened the journal configured above and not another one.
    QCOMPARE(part<QTableWidget>(*shown, "journal_batches")->rowCount(), 3);
    // Asked again, the same window comes forward.
    command->trigger();
    QCOMPARE(window.findChildren<journal_window*>().size(), 1);
    shown->close();
    // Closing must destroy the window and not just hide it. The deletion may be left to the event
    // loop, so the count is checked repeatedly until it reaches zero.
    QTRY_COMPARE(window.findChildren<journal_window*>().size(), 0);
}

// Written out instead of using QTEST_MAIN because the environment has to be set before the
// application object exists. The result of qExec becomes the exit code, so a failed test fails the
// run.
int main(int argc, char** argv) {
    // The window reads the journal's location from the settings: this run's own.
    QTemporaryDir home;
    // Settings and data go to a temporary folder, so the test neither reads nor changes the user's
    // own. The folder is declared before the application and therefore outlives it.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QApplication application(argc, argv);
    test_journal_window test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_journal_window.moc"
