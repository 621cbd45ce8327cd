// The generation machine alone, without a window: which clicks it takes, the
// questions before writing in order, the worker's steps around a real batch
// writer, what it shows in each state, a hold that stops the worker between
// files, and every way back to Ready (refusal, failure, a failed flush, a batch
// the worker's own step stopped, a close asked meanwhile).

#include "batch_job.h"
#include "complete_form.h"
#include "generation_machine.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>

using state = generation_machine::state;
using answer = generation_machine::answer;

Q_DECLARE_METATYPE(state)

namespace {

// A complete batch of `records` records, one to a file.
veltora::batch_job batch_of(int records) {
    veltora::form_model form = complete_form();
    form.total_results = records;
    form.results_in_app = 1;
    return *veltora::batch_job::of(form);
}

// Every state the machine moved through, from the `changed` signals.
struct state_trail {
    explicit state_trail(generation_machine& machine) {
        QObject::connect(&machine, &generation_machine::changed, &machine, [this, &machine] {
            if (states.isEmpty() || states.last() != machine.current())
                states << machine.current();
        });
    }
    QList<state> states;
};

int files_in(const QTemporaryDir& folder) {
    return QDir(folder.path()).entryList(QDir::Files).size();
}

} // namespace

class test_generation_machine : public QObject {
    Q_OBJECT
private slots:
    void clickTaken_data();
    void clickTaken();
    void questionsInOrder_data();
    void questionsInOrder();
    void batchWrittenToDoneAndBack();
    void holdStopsTheWorkerBetweenFiles();
    void flushFailureBackToReady();
    void workerStepStopsBeforeWriting();
    void closeWaitsForTheBatch();
};

// The button's click starts a generation only while the gate is open, and from
// Done only once the gate has given the button back.
void test_generation_machine::clickTaken_data() {
    QTest::addColumn<int>("gate"); // 0: never evaluated, 1: closed, 2: open
    QTest::addColumn<bool>("from_done");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("button_text");
    QTest::newRow("before the first verdict the button is off")
        << 0 << false << false << "Создать xml-файл";
    QTest::newRow("a closed gate asks to fill the form")
        << 1 << false << false << "Заполните форму";
    QTest::newRow("an open gate takes the click") << 2 << false << true << "Создать xml-файл";
    QTest::newRow("Done shows the batch written until the gate speaks")
        << 0 << true << false << "Файл создан";
    QTest::newRow("Done gives the button back to an open gate")
        << 2 << true << true << "Создать xml-файл";
}

void test_generation_machine::clickTaken() {
    QFETCH(int, gate);
    QFETCH(bool, from_done);
    QFETCH(bool, taken);
    QFETCH(QString, button_text);
    QTemporaryDir folder;
    generation_machine machine;
    if (from_done) {
        machine.set_completion_interval(60000);
        machine.gate_evaluated(true);
        QVERIFY(machine.begin());
        const veltora::batch_job job = batch_of(1);
        machine.write(job.writer(), folder.path(), job.plan, {});
        QTRY_COMPARE(machine.current(), state::done);
    }
    if (gate > 0)
        machine.gate_evaluated(gate == 2);
    QCOMPARE(QString::fromUtf8(machine.shown().button_text), button_text);
    QCOMPARE(machine.shown().button_enabled, taken);
    QCOMPARE(machine.begin(), taken);
    QCOMPARE(machine.current(), taken ? state::asking : (from_done ? state::done : state::ready));
    // A second click while asking starts nothing more.
    if (taken)
        QVERIFY(!machine.begin());
}

// The questions are asked in order; the first that does not go on ends the
// generation in Ready, and only a failure is told.
void test_generation_machine::questionsInOrder_data() {
    QTest::addColumn<int>("stopping"); // the question that stops; -1: none
    QTest::addColumn<QString>("failure");
    QTest::newRow("all answered, on to writing") << -1 << "";
    QTest::newRow("a refusal stops quietly") << 1 << "";
    QTest::newRow("a failure is told") << 0 << "Счётчик не число";
}

void test_generation_machine::questionsInOrder() {
    QFETCH(int, stopping);
    QFETCH(QString, failure);
    generation_machine machine;
    QSignalSpy failed(&machine, &generation_machine::failed);
    QVERIFY(!machine.ask({[] { return answer::go_on(); }})); // not asking yet
    machine.gate_evaluated(true);
    QVERIFY(machine.begin());
    QVERIFY(!machine.shown().form_enabled);
    QCOMPARE(QString::fromUtf8(machine.shown().button_text), QStringLiteral("Подготовка данных"));
    QList<int> asked;
    std::vector<generation_machine::question> questions;
    for (int index = 0; index < 3; ++index)
        questions.push_back([&, index] {
            asked << index;
            if (index != stopping)
                return answer::go_on();
            return failure.isEmpty() ? answer::refused() : answer::failed(failure);
        });
    QCOMPARE(machine.ask(questions), stopping < 0);
    QCOMPARE(asked.size(), stopping < 0 ? 3 : stopping + 1);
    QCOMPARE(asked.first(), 0);
    QCOMPARE(machine.current(), stopping < 0 ? state::asking : state::ready);
    QCOMPARE(failed.count(), failure.isEmpty() ? 0 : 1);
    if (!failure.isEmpty())
        QCOMPARE(failed.first().first().toString(), failure);
    if (stopping >= 0)
        QVERIFY(machine.shown().form_enabled);
}

// Ready → Asking → Writing → Flushing → Done → Ready, every file reported to the
// bar, the worker's steps around the writer, the files on disk.
void test_generation_machine::batchWrittenToDoneAndBack() {
    QTemporaryDir folder;
    generation_machine machine;
    machine.set_completion_interval(50);
    state_trail trail(machine);
    QList<int> bar;
    QStringList statuses;
    connect(&machine, &generation_machine::changed, this, [&] {
        const generation_machine::view shown = machine.shown();
        if (shown.bar_shown && (bar.isEmpty() || bar.last() != shown.bar_value))
            bar << shown.bar_value;
        if (shown.status && (statuses.isEmpty() || statuses.last() != shown.status))
            statuses << QString::fromUtf8(shown.status);
    });
    std::atomic<int> before_runs{0};
    std::atomic<bool> after_saw_success{false};
    generation_machine::worker_steps steps;
    steps.before = [&](veltora::batch_writer&) {
        ++before_runs;
        return true;
    };
    steps.after = [&](const std::optional<veltora::write_failure>& outcome) {
        after_saw_success = !outcome && files_in(folder) == 4;
    };
    machine.gate_evaluated(true);
    QVERIFY(machine.begin());
    const veltora::batch_job job = batch_of(4);
    machine.write(job.writer(), folder.path(), job.plan, {}, steps);
    QVERIFY(machine.running());
    QTRY_COMPARE(machine.current(), state::done);
    QCOMPARE(files_in(folder), 4);
    QCOMPARE(before_runs.load(), 1);
    QVERIFY(after_saw_success);
    QVERIFY(!machine.running());
    QVERIFY(!machine.shown().form_enabled);
    QCOMPARE(QString::fromUtf8(machine.shown().button_text), QStringLiteral("Файл создан"));
    QTRY_COMPARE(machine.current(), state::ready);
    QVERIFY(machine.shown().form_enabled);
    // The first change is the gate's verdict, still in Ready.
    QCOMPARE(trail.states, (QList<state>{state::ready, state::asking, state::writing,
                                         state::flushing, state::done, state::ready}));
    QVERIFY(!bar.isEmpty());
    QCOMPARE(bar.last(), 100);
    QVERIFY(std::is_sorted(bar.begin(), bar.end()));
    QCOMPARE(statuses,
             (QStringList{"Сохранение файлов на диск...", "Формирование файлов завершено!"}));
}

// While a hold lives the worker starts no further file and no flush; the batch
// goes on once it is released.
void test_generation_machine::holdStopsTheWorkerBetweenFiles() {
    QTemporaryDir folder;
    generation_machine machine;
    std::atomic<int> flushes{0};
    const generation_machine::flush_runner counted = [&](const auto& flush) {
        ++flushes;
        return flush();
    };
    machine.gate_evaluated(true);
    QVERIFY(machine.begin());
    const veltora::batch_job job = batch_of(3);
    {
        const generation_machine::hold held(machine);
        machine.write(job.writer(), folder.path(), job.plan, counted);
        QTRY_VERIFY(machine.shown().bar_value > 0);
        QTest::qWait(100);
        const int value = machine.shown().bar_value;
        QVERIFY(value < 100);
        QCOMPARE(machine.current(), state::writing);
        QCOMPARE(flushes.load(), 0);
        QTest::qWait(50);
        QCOMPARE(machine.shown().bar_value, value);
    }
    QTRY_COMPARE(machine.current(), state::done);
    QCOMPARE(flushes.load(), 1);
}

// A flush that fails ends in Ready with the failure for the operator; the
// window is usable before it is told.
void test_generation_machine::flushFailureBackToReady() {
    QTemporaryDir folder;
    generation_machine machine;
    std::optional<veltora::write_failure> told;
    bool ready_when_told = false;
    connect(&machine, &generation_machine::write_failed, this,
            [&](const veltora::write_failure& failure) {
                told = failure;
                ready_when_told = machine.current() == state::ready;
            });
    machine.gate_evaluated(true);
    QVERIFY(machine.begin());
    const veltora::batch_job job = batch_of(2);
    machine.write(job.writer(), folder.path(), job.plan,
                  [](const auto&) { return std::optional<QString>(QStringLiteral("диск полон")); });
    QTRY_VERIFY(told);
    QVERIFY(ready_when_told);
    QVERIFY(told->flushing);
    QCOMPARE(told->reason, QStringLiteral("диск полон"));
    QVERIFY(machine.shown().form_enabled);
    QVERIFY(!machine.shown().bar_shown);
}

// The worker's own step may stop the batch before its first file: nothing is
// written, and the machine asks again (Asking) until the window writes or stops.
void test_generation_machine::workerStepStopsBeforeWriting() {
    QTemporaryDir folder;
    generation_machine machine;
    QSignalSpy stopped(&machine, &generation_machine::stopped_before_writing);
    std::atomic<bool> after_ran{false};
    generation_machine::worker_steps refusing;
    refusing.before = [](veltora::batch_writer&) { return false; };
    refusing.after = [&](const auto&) { after_ran = true; };
    machine.gate_evaluated(true);
    QVERIFY(machine.begin());
    const veltora::batch_job job = batch_of(2);
    machine.write(job.writer(), folder.path(), job.plan, {}, refusing);
    QTRY_COMPARE(stopped.count(), 1);
    QCOMPARE(machine.current(), state::asking);
    QCOMPARE(files_in(folder), 0);
    QVERIFY(!after_ran);

    // Written again, this time to the end.
    machine.write(job.writer(), folder.path(), job.plan, {});
    QTRY_COMPARE(machine.current(), state::done);
    QCOMPARE(files_in(folder), 2);
    QCOMPARE(stopped.count(), 1);
}

// A close confirmed during a batch waits for its end; one confirmed in Ready
// is the window's own.
void test_generation_machine::closeWaitsForTheBatch() {
    QTemporaryDir folder;
    generation_machine machine;
    QSignalSpy close_now(&machine, &generation_machine::close_now);
    QVERIFY(!machine.close_when_finished());
    machine.gate_evaluated(true);
    QVERIFY(machine.begin());
    const veltora::batch_job job = batch_of(2);
    {
        const generation_machine::hold held(machine);
        machine.write(job.writer(), folder.path(), job.plan, {});
        QVERIFY(machine.close_when_finished());
        QVERIFY(machine.closing());
        QTest::qWait(50);
        QCOMPARE(close_now.count(), 0);
    }
    QTRY_COMPARE(close_now.count(), 1);
    QCOMPARE(machine.current(), state::done);
    QCOMPARE(files_in(folder), 2);
}

QTEST_MAIN(test_generation_machine)
#include "test_generation_machine.moc"
