/*
 * Drives one batch through its states and derives everything the window shows from them. A
 * generation begins, asks its questions, then hands the writer to a worker thread; queued signals
 * bring progress and the thread's end back to this object's thread, where the state changes. Only
 * the hold counter is shared under a lock. The result members are written by the worker and read
 * after it has ended, so they need none.
 */
#include "generation_machine.h"

#include "form_texts.h"

generation_machine::generation_machine(QObject* parent)
    : QObject(parent) {
    completion.setSingleShot(true);
    completion.setInterval(2500);
    connect(&completion, &QTimer::timeout, this, [this] { move_to(state::ready); });
    // Queued: the worker's reports arrive in the order it sent them, each in the
    // window's own event loop, followed by the thread's end.
    connect(
        this, &generation_machine::file_written, this,
        [this](int value) {
            progress = value;
            emit changed();
        },
        Qt::QueuedConnection);
    connect(
        this, &generation_machine::flush_started, this, [this] { move_to(state::flushing); },
        Qt::QueuedConnection);
}

generation_machine::~generation_machine() {
    if (!worker)
        return;
    {
        // Outstanding holds are dropped first: a worker waiting on one would never end, and the
        // wait below would block for good.
        const std::lock_guard<std::mutex> lock(hold_mutex);
        holds = 0;
    }
    hold_released.notify_all();
    worker->wait();
}

bool generation_machine::running() const {
    return now == state::asking || now == state::writing || now == state::flushing;
}

generation_machine::view generation_machine::shown() const {
    view shown;
    // Before the first verdict the create text is shown, but the button stays disabled because
    // only an open gate enables it.
    const char* const gate_text =
        gate == gate_state::closed ? form_text::fill_the_form : form_text::create_button;
    switch (now) {
    case state::ready:
        shown.button_enabled = gate == gate_state::open;
        shown.button_text = gate_text;
        break;
    case state::asking:
        shown.form_enabled = false;
        // Enabled for its look only; a click while asking is turned away by `begin`.
        shown.button_enabled = true;
        shown.button_text = form_text::preparing;
        break;
    case state::writing:
    case state::flushing:
        shown.form_enabled = false;
        shown.button_visible = false;
        shown.button_text = form_text::preparing;
        shown.bar_shown = true;
        shown.bar_value = progress;
        if (now == state::flushing)
            shown.status = form_text::flushing;
        break;
    case state::done:
        shown.form_enabled = false;
        shown.button_enabled = button_given_back && gate == gate_state::open;
        shown.button_text = button_given_back ? gate_text : form_text::file_created;
        shown.status = form_text::files_done;
        break;
    }
    return shown;
}

void generation_machine::gate_evaluated(bool open) {
    gate = open ? gate_state::open : gate_state::closed;
    // Any verdict in Done gives the button back, but it is enabled only if that verdict is open.
    if (now == state::done)
        button_given_back = true;
    emit changed();
}

bool generation_machine::begin() {
    // The state check is needed as well, since the button also counts as enabled while asking.
    if (!shown().button_enabled || (now != state::ready && now != state::done))
        return false;
    // Done's time runs out in the middle of this generation otherwise.
    completion.stop();
    move_to(state::asking);
    return true;
}

bool generation_machine::ask(const std::vector<question>& questions) {
    if (now != state::asking)
        return false;
    for (const question& next : questions) {
        const answer given = next();
        if (given.proceed)
            continue;
        // Already returns the machine to Ready and reports the failure, so the caller has nothing
        // to undo; later questions are not asked.
        stop(given.failure);
        return false;
    }
    return true;
}

void generation_machine::stop(const QString& failure) {
    if (now != state::asking)
        return;
    // The state changes before the message goes out, so a handler that opens a box finds the form
    // usable.
    move_to(state::ready);
    if (!failure.isEmpty())
        emit failed(failure);
    close_if_asked();
}

void generation_machine::write(veltora::batch_writer writer, const QString& directory,
                               const veltora::batch_plan& plan, const flush_runner& run_flush,
                               worker_steps steps) {
    if (now != state::asking)
        return;
    // Cleared before the thread starts, so nothing from an earlier batch can be taken for this
    // one's result.
    progress = 0;
    outcome.reset();
    stopped_before = false;
    removed.clear();
    written.clear();
    worker.reset(QThread::create(
        [this, writer = std::move(writer), directory, plan, run_flush, steps]() mutable {
            writer.after_file = [this](int value) {
                emit file_written(value, QPrivateSignal());
                wait_while_held();
            };
            // The reference is to the closure's own copy of the runner, which lives as long as the
            // worker's code, not to the caller's argument.
            writer.run_flush = [this, &run_flush](const auto& flush) {
                emit flush_started(QPrivateSignal());
                return run_flush ? run_flush(flush) : flush();
            };
            if (steps.before && !steps.before(writer)) {
                stopped_before = true;
                return;
            }
            outcome = writer.write(directory, plan);
            removed = writer.removed_files();
            written = writer.published_names();
            if (steps.after)
                steps.after(outcome);
            // Holds back the thread's end too, so the outcome is not reported while a modal box is
            // open.
            wait_while_held();
        }));
    connect(worker.get(), &QThread::finished, this, &generation_machine::worker_finished,
            Qt::QueuedConnection);
    move_to(state::writing);
    worker->start();
}

void generation_machine::worker_finished() {
    // The finished signal comes from the thread while it is still ending, and destroying a running
    // QThread is fatal, so it is joined before the reset.
    worker->wait();
    worker.reset();
    const std::optional<veltora::write_failure> failure = std::exchange(outcome, std::nullopt);
    // Checked before the failure, as an empty outcome would otherwise pass for success. Asking
    // still counts as running, so a requested close waits for `stop` or another write.
    if (std::exchange(stopped_before, false)) {
        move_to(state::asking);
        emit stopped_before_writing();
        return;
    }
    if (failure) {
        move_to(state::ready);
        emit write_failed(*failure);
    } else {
        move_to(state::done);
        completion.start();
    }
    close_if_asked();
}

bool generation_machine::close_when_finished() {
    if (!running())
        return false;
    // Remembered only while running; otherwise the caller gets false and can close at once.
    close_asked = true;
    return true;
}

void generation_machine::close_if_asked() {
    if (close_asked && !running())
        emit close_now();
}

void generation_machine::move_to(state next) {
    // Each new generation and each new Done must earn the button again through a fresh verdict.
    if (next == state::done || next == state::asking)
        button_given_back = false;
    now = next;
    emit changed();
}

void generation_machine::wait_while_held() {
    std::unique_lock<std::mutex> lock(hold_mutex);
    hold_released.wait(lock, [this] { return holds == 0; });
}

generation_machine::hold::hold(generation_machine& machine)
    : held(machine) {
    const std::lock_guard<std::mutex> lock(held.hold_mutex);
    // A count rather than a flag, so with two overlapping holds the worker goes on only after both
    // are gone.
    ++held.holds;
}

generation_machine::hold::~hold() {
    {
        const std::lock_guard<std::mutex> lock(held.hold_mutex);
        --held.holds;
    }
    held.hold_released.notify_all();
}
