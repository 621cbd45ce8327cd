// A batch written through the window against the writer alone, in one run.
//
//   bench_window [directory]
//
// 500000 records at 1500 per file, every optional element present: the seconds
// of the core's batch writer called directly, and of the same form's generation
// through the main window, from the click to Done (capture, questions, the worker
// thread and its queued progress reports). Both skip the final flush, as the
// writer's own page-cache figure does, so that the disk's flush time does not
// hide the difference. Target: the window within 1.1 times the writer.

#include "batch_job.h"
#include "batch_rules.h"
#include "main_window.h"
#include "registry_rules.h"
#include "rich_form.h"
#include "window_widgets.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace veltora;

namespace {

constexpr int rounds = 3;

const auto skip_flush = [](const std::function<std::optional<QString>()>&) {
    return std::optional<QString>();
};

qint64 remove_all(const QString& directory) {
    qint64 bytes = 0;
    QDir dir(directory);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        bytes += file.size();
        QFile::remove(file.filePath());
    }
    ::sync();
    return bytes;
}

double time_writer(const form_model& form, const QString& directory) {
    const std::optional<batch_job> job = batch_job::of(form);
    QElapsedTimer timer;
    timer.start();
    batch_writer writer = job->writer();
    writer.run_flush = skip_flush;
    const auto failure = writer.write(directory, job->plan);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (failure) {
        std::fprintf(stderr, "writer failed: %s\n", qPrintable(failure->reason));
        std::exit(2);
    }
    return seconds;
}

// From the click to Done; then waits for Ready, outside the measurement. The
// worker's reports are queued, so waiting for events is waiting for the batch.
double time_window(main_window& window) {
    QElapsedTimer timer;
    timer.start();
    widget_named<QPushButton>(window, "pushButton")->click();
    while (window.generating())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (window.generation_state() != generation_machine::state::done) {
        std::fprintf(stderr, "the window's batch did not complete\n");
        std::exit(2);
    }
    while (window.generation_state() != generation_machine::state::ready)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString base = arguments.size() > 1 ? arguments.at(1) : QDir::tempPath();
    QTemporaryDir directory(base + QStringLiteral("/bench_window-XXXXXX"));
    if (!directory.isValid()) {
        std::fprintf(stderr, "cannot create a directory under %s\n", qPrintable(base));
        return 2;
    }

    form_model form = rich_form();
    // The window asks before writing files the registry would refuse and before
    // one sticker on many instruments: here each file stays within the registry's
    // size and each instrument has a sticker of its own, so that nothing asks.
    form.results_in_app = 1500;
    form.numbers.stickers = sticker_mode::run;
    // A batch the registry would refuse (a field, or a file's size) would stop at
    // the warning box and time nothing.
    const std::optional<batch_job> job = batch_job::of(form);
    const batch_rules rules = batch_rules::of(form, job->sizes(), job->plan.results_in_app);
    for (const QString& line : rules.lines())
        std::fprintf(stderr, "%s\n", qPrintable(line));
    if (!rules.broken.empty())
        return 2;
    main_window window;
    window.show();
    window.show_form(form);
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(form.total_results);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(form.results_in_app);
    window.choose_directory = [&directory] { return directory.path(); };
    window.confirm_replacement = [](int, const QString&) { return true; };
    window.run_flush = skip_flush;
    window.set_completion_interval(1);
    if (!widget_named<QPushButton>(window, "pushButton")->isEnabled()) {
        std::fprintf(stderr, "the form is not complete\n");
        return 2;
    }

    std::printf("500000 records, %d per file, every optional element, page cache\n",
                form.results_in_app);
    double best_writer = 1e300;
    double best_window = 1e300;
    qint64 writer_bytes = 0;
    qint64 window_bytes = 0;
    // Alternated, so that neither always runs on a cache the other warmed.
    for (int round = 1; round <= rounds; ++round) {
        const double writer_seconds = time_writer(form, directory.path());
        writer_bytes = remove_all(directory.path());
        const double window_seconds = time_window(window);
        window_bytes = remove_all(directory.path());
        std::printf("  round %d: writer %.3f s, window %.3f s\n", round, writer_seconds,
                    window_seconds);
        std::fflush(stdout);
        best_writer = std::min(best_writer, writer_seconds);
        best_window = std::min(best_window, window_seconds);
    }
    if (writer_bytes != window_bytes) {
        std::fprintf(stderr, "the two wrote different sizes: %lld and %lld bytes\n",
                     static_cast<long long>(writer_bytes), static_cast<long long>(window_bytes));
        return 2;
    }
    const double ratio = best_window / best_writer;
    std::printf("  %.1f MB each; writer %.3f s, window %.3f s, ratio %.3f (target <= 1.1: %s)\n",
                writer_bytes / 1e6, best_writer, best_window, ratio,
                ratio <= 1.1 ? "met" : "MISSED");
    return ratio <= 1.1 ? 0 : 1;
}
