// The questions before a batch without the window: a real machine, writer and
// view, the window's seams answered by the test. The directory asked first
// (cancelled: nothing more is asked), a counter that cuts no batch stopping it
// next, the files of the batch's names already there asked about once with
// their count, and only an agreed batch written; the folder remembered once
// chosen.

#include "batch_start.h"
#include "complete_form.h"
#include "form_texts.h"
#include "generation_view.h"
#include "journal_controls.h"

#include <QAction>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a real machine, view, journal controls and batch_start over bare widgets. Members are
// built in the order written, and the wiring needs it: window before its children, machine before
// view, and both before start. The widgets made with new are children of window and go with it,
// after the objects declared below them have gone.
struct stand_in {
    QWidget window;
    QWidget* header = new QWidget(&window);
    QGridLayout* header_grid = new QGridLayout(header);
    QPushButton* create = new QPushButton(header);
    QStatusBar* status = new QStatusBar(&window);
    QAction open_template{nullptr};
    QAction new_form{nullptr};
    QAction journal_location_command{nullptr};
    QRadioButton* serial = new QRadioButton(&window);
    QLineEdit* serial_counter = new QLineEdit(&window);
    QLineEdit* designation_counter = new QLineEdit(&window);
    QLineEdit* sticker = new QLineEdit(&window);
    QPushButton* next_sticker = new QPushButton(&window);

    // The window's seams: no journal, and the test's answers.
    std::function<QString()> journal_location;
    // These are empty when start is built with them, and the test assigns them afterwards, so it
    // relies on start meeting the later assignment.
    std::function<QString(const QString&)> ask_journal_location;
    std::function<QString()> choose_directory;
    std::function<bool(int, const QString&)> confirm_replacement;
    // Fixed, so that two batches in one test get the same file names even if a minute turns
    // between them.
    std::function<QDateTime()> clock = [] { return QDateTime(QDate(2024, 5, 6), QTime(10, 30)); };
    generation_machine::flush_runner run_flush;

    veltora::form_model form = complete_form();
    QStringList remembered;
    int reads = 0;

    generation_machine machine;
    generation_view view{generation_view::widgets{&window, header, &open_template, &new_form,
                                                  create, header_grid, status, serial,
                                                  serial_counter, designation_counter, sticker},
                         machine};
    journal_controls journal{journal_controls::widgets{&window, next_sticker, sticker,
                                                       &journal_location_command, status},
                             journal_location, ask_journal_location};
    // The lambdas hold this, so a stand_in has to stay where it was built. The first counts the
    // readings of the form, the last collects the folders remembered.
    batch_start start{batch_start::parts{&window, &machine, &view, &journal,
                                         [this] {
                                             ++reads;
                                             return form;
                                         },
                                         [] { return QString(); },
                                         [this](const QString& folder) { remembered << folder; }},
                      batch_start::seams{choose_directory, confirm_replacement, clock, run_flush}};

    stand_in() {
        // Three records at one a file make three files, the 3 that the rows below expect.
        form.total_results = 3;
        form.results_in_app = 1;
        // A sticker each, so that the registry has nothing to ask about.
        form.numbers.stickers = veltora::sticker_mode::run;
        machine.set_completion_interval(10);
        machine.gate_evaluated(true);
    }
    // One click, run until the machine is back in Ready.
    bool click_through() {
        // A cancelled click is expected to leave the machine in Ready, so the wait ends at once. A
        // batch is waited for up to the five seconds qWaitFor allows by default, and false then
        // fails the test.
        start.create();
        return QTest::qWaitFor(
            [this] { return machine.current() == generation_machine::state::ready; });
    }
};

int files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files).size();
}

} // namespace

class test_batch_start final : public QObject {
    Q_OBJECT
private slots:
    void questionsInOrder_data();
    void questionsInOrder();
};

void test_batch_start::questionsInOrder_data() {
    QTest::addColumn<bool>("directory_chosen");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<bool>("files_there");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("asked_to_replace"); // the count asked about; 0: not asked
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("failure");
    QTest::newRow("no directory: nothing else is asked")
        << false << "98" << false << false << 0 << false << "";
    QTest::newRow("a counter that cuts no batch stops after the directory")
        << true << "9x8" << false << false << 0 << false
        << form_text::tr(form_text::counter_not_whole);
    QTest::newRow("a fresh folder is written without a question")
        << true << "98" << false << false << 0 << true << "";
    // The operator's no is not a failure, so no message is expected.
    QTest::newRow("files there already, kept") << true << "98" << true << false << 3 << false << "";
    QTest::newRow("files there already, replaced")
        << true << "98" << true << true << 3 << true << "";
}

// Rows with files_there run two batches: the first puts three files in the folder, and the second
// is the one checked.
void test_batch_start::questionsInOrder() {
    QFETCH(bool, directory_chosen);
    QFETCH(QString, counter);
    QFETCH(bool, files_there);
    QFETCH(bool, replace);
    QFETCH(int, asked_to_replace);
    QFETCH(bool, written);
    QFETCH(QString, failure);
    QTemporaryDir folder;
    stand_in batch;
    batch.choose_directory = [&] { return folder.path(); };
    batch.confirm_replacement = [](int, const QString&) { return true; };
    if (files_there) {
        QVERIFY(batch.click_through());
        QCOMPARE(files_in(folder.path()), 3);
        // The gate is opened again for the second click.
        batch.machine.gate_evaluated(true);
    }
    // The earlier batch's files, to tell them from the new ones.
    const QDateTime before = QDateTime::currentDateTime();
    // A file counts as new when its time is strictly later than before, so the pause keeps the
    // earlier files and the new ones apart.
    QTest::qWait(20);
    batch.remembered.clear();
    batch.reads = 0;

    batch.form.serial_counter = counter;
    if (!directory_chosen)
        batch.choose_directory = [] { return QString(); };
    QList<int> asked;
    QStringList first_names;
    batch.confirm_replacement = [&](int count, const QString& first) {
        asked << count;
        first_names << first;
        return replace;
    };
    // Set up after the first batch, so that it records the second one's failures alone.
    QSignalSpy failed(&batch.machine, &generation_machine::failed);
    QVERIFY(batch.click_through());

    // The form is read once, before anything is asked.
    QCOMPARE(batch.reads, 1);
    // A chosen folder is remembered even when the counter or the operator then stops the batch.
    QCOMPARE(batch.remembered, directory_chosen ? QStringList{folder.path()} : QStringList{});
    QCOMPARE(asked, asked_to_replace ? QList<int>{asked_to_replace} : QList<int>{});
    if (asked_to_replace)
        QVERIFY(QFile::exists(QDir(folder.path()).filePath(first_names.first())));
    QCOMPARE(failed.isEmpty() ? QString() : failed.first().first().toString(), failure);
    int new_files = 0;
    // A replaced file keeps its name and the total stays 3, so the modification time is what shows
    // that it was written again.
    for (const QFileInfo& file : QDir(folder.path()).entryInfoList(QDir::Files))
        if (file.lastModified() > before)
            ++new_files;
    QCOMPARE(new_files, written ? 3 : 0);
    QCOMPARE(files_in(folder.path()), files_there || written ? 3 : 0);
}

QTEST_MAIN(test_batch_start)
#include "test_batch_start.moc"
