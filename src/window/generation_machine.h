#pragma once

// One generation at a time, from the click on the create button back to the
// ready state:
//
//   Ready → Asking → Writing → Flushing → Done → (2500 ms) → Ready
//
// Asking runs the questions put before anything is written, one step each, in
// order; a refusal or a failure returns to Ready. Writing and flushing run on a
// worker thread that reports every finished file, the start of the flush and its
// end through queued signals, so the window never waits inside an event loop of
// its own and nothing the operator does can start a second batch inside the
// first. The machine alone decides what the window shows of a generation
// (`shown()`); the window applies that in one function, whenever `changed` fires.
//
// The worker may run a step of its own before the first file (the journal's
// claim of the batch's numbers, which takes seconds for a large batch): when it
// stops the batch, nothing is written and the machine is back in Asking, so that
// the window can ask once more (write again) or give up (`stop`).

#include "batch_writer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class generation_machine final : public QObject {
    Q_OBJECT
public:
    enum class state { ready, asking, writing, flushing, done };

    // What the window shows of the generation. Texts are the form's texts, to be
    // translated; a null status leaves the status line to others.
    struct view {
        bool form_enabled = true; // the tabs and opening a template
        bool button_visible = true;
        bool button_enabled = false;
        const char* button_text = nullptr;
        bool bar_shown = false;
        int bar_value = 0;
        const char* status = nullptr;
    };

    // What one question before writing decided.
    struct answer {
        bool proceed = true;
        QString failure; // why the generation stops, for the operator; empty for a refusal

        static answer go_on() { return {}; }
        static answer refused() { return {false, QString()}; }
        static answer failed(const QString& why) { return {false, why}; }
    };
    using question = std::function<answer()>;
    using flush_runner =
        std::function<std::optional<QString>(const std::function<std::optional<QString>()>& flush)>;
    // Run on the worker around the writer: `before` may stop the batch before its
    // first file (false); `after` sees how the writer ended. Either may be empty.
    struct worker_steps {
        std::function<bool(veltora::batch_writer& writer)> before;
        std::function<void(const std::optional<veltora::write_failure>& outcome)> after;
    };

    explicit generation_machine(QObject* parent = nullptr);
    // Waits for a running worker: files are never left half written.
    ~generation_machine() override;

    state current() const { return now; }
    view shown() const;
    // Asking, writing or flushing: the form's values are in use.
    bool running() const;

    // The gate's verdict, re-evaluated in any state. In Done it gives the button
    // back before the completion time is over; the tabs stay locked.
    void gate_evaluated(bool open);

    // A click on the create button: from Ready with the gate open, or from Done
    // once the gate has given the button back. Ignored otherwise (false).
    bool begin();
    // Asks each question in order while Asking; false when one stopped the
    // generation, which is then back in Ready.
    bool ask(const std::vector<question>& questions);
    // Asking → Writing: the batch goes to the worker. `run_flush` runs the flush
    // there and may be empty (in place).
    void write(veltora::batch_writer writer, const QString& directory,
               const veltora::batch_plan& plan, const flush_runner& run_flush,
               worker_steps steps = {});
    // Asking → Ready without writing; a non-empty `failure` is told the operator.
    void stop(const QString& failure = QString());

    // A close confirmed while a generation runs: true when the window has to wait
    // for `close_now`, after the last file and the flush (or a failure).
    bool close_when_finished();
    bool closing() const { return close_asked; }

    // Holds the batch while it exists: the worker starts no further file, no flush
    // and no report. A modal box holds the batch while it is open.
    class hold final {
    public:
        explicit hold(generation_machine& machine);
        ~hold();
        hold(const hold&) = delete;
        hold& operator=(const hold&) = delete;

    private:
        generation_machine& held;
    };

    // The earlier files the batch last written removed because it wrote over none
    // of them (its files took a later minute's names), in part order.
    const QStringList& removed_files() const { return removed; }
    // The names of the files the batch last written published, in part order.
    const QStringList& written_files() const { return written; }

    // How long Done is shown; tests shorten it.
    void set_completion_interval(int milliseconds) { completion.setInterval(milliseconds); }

signals:
    void changed();
    // The generation stopped with a message for the operator: the window is
    // usable again before this fires.
    void failed(const QString& message);
    void write_failed(const veltora::write_failure& failure);
    // The worker's `before` stopped the batch, nothing written: back in Asking.
    void stopped_before_writing();
    // The window may close now: a close was confirmed during the generation.
    void close_now();

    // From the worker thread, queued to this object's.
    void file_written(int progress, QPrivateSignal);
    void flush_started(QPrivateSignal);

private:
    void move_to(state next);
    void worker_finished();
    void close_if_asked();
    void wait_while_held();

    state now = state::ready;
    enum class gate_state { not_evaluated, closed, open } gate = gate_state::not_evaluated;
    bool button_given_back = false; // Done: the gate re-opened the button
    bool close_asked = false;
    int progress = 0;
    QTimer completion;

    std::unique_ptr<QThread> worker;
    // Written by the worker before it ends.
    std::optional<veltora::write_failure> outcome;
    bool stopped_before = false;
    QStringList removed;
    QStringList written;
    std::mutex hold_mutex;
    std::condition_variable hold_released;
    int holds = 0;
};
