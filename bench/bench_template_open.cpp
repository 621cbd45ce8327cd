// Opening a template with many means pages into a fresh window, in one run.
//
//   bench_template_open [pages...]
//
// For each page count (by default a quarter of the limit and the limit) a
// template whose two strips hold that many pages each is opened into a new,
// shown window, several times; the best and every round are printed. Opening
// should grow with the pages: four times the pages, about four times the time.
// The tests count the work instead (judgements, tab measurements, pages built);
// a time belongs here, where a busy machine fails nothing.

#include "main_window.h"
#include "paged_form.h"
#include "template_file.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace veltora;

namespace {

constexpr int rounds = 3;

// Milliseconds from the request to the form shown and judged; -1 on failure.
double open_time(const QString& path, const form_model& form) {
    main_window window;
    window.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    window.open_template_file(path);
    QApplication::processEvents();
    const double milliseconds = timer.nsecsElapsed() / 1e6;
    return window.current_form() == form ? milliseconds : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList counts = application.arguments().mid(1);
    if (counts.isEmpty())
        counts = QStringList{QString::number(template_pages_max / 4),
                             QString::number(template_pages_max)};
    QTemporaryDir directory;
    if (!directory.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory\n");
        return 2;
    }
    for (const QString& count : counts) {
        const int pages = count.toInt();
        const form_model form = form_with_pages(pages);
        const QString path = directory.filePath(QStringLiteral("pages_%1.json").arg(pages));
        if (const auto failure = save_template(path, form)) {
            std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(failure->file),
                         qPrintable(failure->reason));
            return 2;
        }
        double best = 1e300;
        std::printf("2 x %d pages:", pages);
        for (int round = 0; round < rounds; ++round) {
            const double milliseconds = open_time(path, form);
            if (milliseconds < 0) {
                std::fprintf(stderr, "\nthe opened form differs from the template\n");
                return 2;
            }
            std::printf(" %.0f ms", milliseconds);
            std::fflush(stdout);
            best = std::min(best, milliseconds);
        }
        std::printf("; best %.0f ms\n", best);
    }
    return 0;
}
