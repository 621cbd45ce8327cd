// What the window shows of a generation, without the window: a real machine
// writing a small batch drives the view from the click to Done and back, the
// progress bar taking the button's place and the button counting the files;
// the batch's report comes once; "carry on" types the next numbers where the
// form takes them; and a failure reads as the operator is told it.

#include "batch_job.h"
#include "batch_report.h"
#include "complete_form.h"
#include "form_texts.h"
#include "generation_view.h"

#include <QAction>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands in for the main window: plain widgets wired to a real machine and a real view. A test
// acts on the machine, each `changed` signal makes the view redraw, and the test then reads the
// widgets. Member order matters: the view comes last because its initializer uses every widget and
// the machine, and it is therefore also destroyed before them.
struct stand_in {
    QWidget window;
    QWidget* form = new QWidget(&window);
    QWidget* header = new QWidget(&window);
    QGridLayout* header_grid = new QGridLayout(header);
    QPushButton* create = new QPushButton(header);
    QStatusBar* status = new QStatusBar(&window);
    // The two actions are members without a parent, so the window's destructor leaves them to this
    // struct. The widgets made with `new` belong to the window or the header, which delete them.
    QAction open_template{nullptr};
    QAction new_form{nullptr};
    // Both radio buttons have the same parent, so Qt keeps them exclusive: checking one unchecks
    // the other.
    QRadioButton* serial = new QRadioButton(&window);
    QRadioButton* designation = new QRadioButton(&window);
    QLineEdit* serial_counter = new QLineEdit(&window);
    QLineEdit* designation_counter = new QLineEdit(&window);
    QLineEdit* sticker = new QLineEdit(&window);
    generation_machine machine;
    generation_view view{generation_view::widgets{&window, form, &open_template, &new_form, create,
                                                  header_grid, status, serial, serial_counter,
                                                  designation_counter, sticker},
                         machine};

    stand_in() {
        header_grid->addWidget(create, 1, 2);
        serial->setChecked(true);
        // The signal arrives directly in the same thread, so the widgets are up to date as soon as
        // a call on the machine returns. The call to the view's own `show` below draws the first
        // state, for which no signal has come.
        QObject::connect(&machine, &generation_machine::changed, &view, &generation_view::show);
        view.show();
        window.show();
    }
    // Looks the bar up anew at each call, so null means that the header holds no bar at that
    // moment.
    QProgressBar* bar() const {
        return header->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    }
};

} // namespace

class test_generation_view final : public QObject {
    Q_OBJECT
private slots:
    void batchFromClickToDone();
    void carryOnTypesTheNextNumbers_data();
    void carryOnTypesTheNextNumbers();
    void failureAsTold_data();
    void failureAsTold();
};

void test_generation_view::batchFromClickToDone() {
    QTemporaryDir folder;
    stand_in shown;
    // Done stays long enough to be seen between the polls, also on a loaded machine.
    shown.machine.set_completion_interval(2000);
    // The spies exist before the first verdict, so no signal of the batch is missed.
    QSignalSpy enabled(&shown.view, &generation_view::form_enabled);
    QSignalSpy reported(&shown.view, &generation_view::batch_reported);
    QVERIFY(!shown.create->isEnabled()); // no verdict yet
    shown.machine.gate_evaluated(true);
    QVERIFY(shown.create->isEnabled());
    QVERIFY(!shown.bar());

    veltora::form_model form = complete_form();
    // Three records with one to a file give three files, the 3 that the button's text is checked
    // against below.
    form.total_results = 3;
    form.results_in_app = 1;
    const veltora::batch_job job = *veltora::batch_job::of(form);
    QVERIFY(shown.machine.begin());
    // The view gets the job after the click is taken and before the writing starts, so it knows
    // the batch by the time the worker's changes arrive.
    shown.view.handed_over(job, folder.path());
    shown.machine.write(job.writer(), folder.path(), job.plan, {}, {});
    // While the batch runs, the form and the template commands are closed and
    // the bar stands where the button was.
    QVERIFY(!shown.form->isEnabled());
    QVERIFY(!shown.open_template.isEnabled() && !shown.new_form.isEnabled());
    QVERIFY(!enabled.isEmpty() && !enabled.last().at(0).toBool());
    QVERIFY(shown.bar());
    // `isHidden` tells that the button itself was hidden, whatever the state of its parents.
    QVERIFY(shown.create->isHidden());

    QTRY_COMPARE_WITH_TIMEOUT(shown.machine.current(), generation_machine::state::done, 15000);
    // Polled, so the event loop can run until the bar is gone from the header.
    QTRY_VERIFY(!shown.bar());
    QCOMPARE(shown.create->text(), files_created_text(3));
    QVERIFY(!shown.create->isHidden());
    QCOMPARE(reported.count(), 1);
    QCOMPARE(shown.status->currentMessage(), form_text::tr(form_text::files_done));
    // The report is shown once per batch, however often the machine changes in Done.
    shown.machine.gate_evaluated(true);
    // An open gate does not cut Done short; only the completion interval leads back to Ready.
    QCOMPARE(shown.machine.current(), generation_machine::state::done);
    QCOMPARE(reported.count(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(shown.machine.current(), generation_machine::state::ready, 15000);
    QVERIFY(shown.form->isEnabled());
    QVERIFY(shown.open_template.isEnabled());
    QVERIFY(enabled.last().at(0).toBool());
    QCOMPARE(reported.count(), 1);
}

void test_generation_view::carryOnTypesTheNextNumbers_data() {
    QTest::addColumn<bool>("serial_chosen");
    QTest::addColumn<QString>("sticker");
    QTest::newRow("the serial counter, and the next sticker of a run") << true << "00000000012";
    QTest::newRow("the designation counter; no run leaves the sticker") << false << "";
}

void test_generation_view::carryOnTypesTheNextNumbers() {
    QFETCH(bool, serial_chosen);
    QFETCH(QString, sticker);
    stand_in shown;
    (serial_chosen ? shown.serial : shown.designation)->setChecked(true);
    shown.sticker->setText(QStringLiteral("00000000001"));
    // Emits the report's signal directly, so no batch has to be written first.
    emit shown.view.report()->carry_on_asked(QStringLiteral("0042"), sticker);
    QCOMPARE((serial_chosen ? shown.serial_counter : shown.designation_counter)->text(),
             QStringLiteral("0042"));
    // The counter that was not chosen must stay empty.
    QVERIFY((serial_chosen ? shown.designation_counter : shown.serial_counter)->text().isEmpty());
    // An empty next sticker means "leave the field": 00000000001 stays, while 00000000012 replaces
    // it.
    QCOMPARE(shown.sticker->text(), sticker.isEmpty() ? QStringLiteral("00000000001") : sticker);
}

void test_generation_view::failureAsTold_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("flushing");
    QTest::addColumn<bool>("name_taken");
    QTest::addColumn<int>("files_written");
    QTest::addColumn<bool>("earlier_file_left");
    QTest::addColumn<QString>("told");
    const QString reason = QStringLiteral("Нет места на диске");
    QTest::newRow("stopped before any file: the reason alone")
        << "" << false << false << 0 << false << reason;
    QTest::newRow("the first file failed")
        << "a.xml" << false << false << 0 << false
        << form_text::tr(form_text::write_failed).arg(QStringLiteral("a.xml"), reason);
    // Two files already written add the second paragraph; the row above, with none written, has
    // only the first.
    QTest::newRow("a later file failed: the earlier ones are kept")
        << "c.xml" << false << false << 2 << false
        << form_text::tr(form_text::write_failed).arg(QStringLiteral("c.xml"), reason) +
               QStringLiteral("\n\n") + form_text::tr(form_text::earlier_files_kept);
    // This text names the file alone; the reason set in the failure does not appear.
    QTest::newRow("a name taken meanwhile")
        << "b.xml" << false << true << 0 << false
        << form_text::tr(form_text::name_taken).arg(QStringLiteral("b.xml"));
    // Three files were written, yet the note about kept files is not added to a flush failure, nor
    // to the row below.
    QTest::newRow("written but not flushed")
        << "/out" << true << false << 3 << false
        << form_text::tr(form_text::flush_failed).arg(QStringLiteral("/out"), reason);
    QTest::newRow("an agreed earlier file left behind")
        << "old.xml" << false << false << 3 << true
        << form_text::tr(form_text::earlier_file_left).arg(QStringLiteral("old.xml"), reason);
}

void test_generation_view::failureAsTold() {
    QFETCH(QString, file);
    QFETCH(bool, flushing);
    QFETCH(bool, name_taken);
    QFETCH(int, files_written);
    QFETCH(bool, earlier_file_left);
    QFETCH(QString, told);
    veltora::write_failure failure;
    failure.file = file;
    failure.reason = QStringLiteral("Нет места на диске");
    failure.flushing = flushing;
    failure.name_taken = name_taken;
    failure.files_written = files_written;
    failure.earlier_file_left = earlier_file_left;
    // The text depends on the failure alone, so neither a view nor a machine is built.
    QCOMPARE(generation_view::failure_text(failure), told);
}

// Supplies the main function with a QApplication, which widgets need before they can be created.
QTEST_MAIN(test_generation_view)
#include "test_generation_view.moc"
