/*
 * Checks files on a worker thread and shows the outcome in a dialog: a progress bar while it runs,
 * then a summary and, when there are problems, a table of them. `start` resets the widgets and
 * launches the thread, which touches no widget itself: progress and the final report come back as
 * queued calls that run on the dialog's own thread. The `stop` flag is shared with the running
 * check and is raised on close, on destruction and before a new start.
 */
#include "check_files_view.h"

#include "problem_list.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The dialog's texts, marked where they are written.
struct texts {
    // The context given here must stay equal to the one in the QT_TRANSLATE_NOOP marks below:
    // those only mark the source strings, and `texts::tr` looks them up under this class's context
    // when they are used.
    Q_DECLARE_TR_FUNCTIONS(check_files_view)
};

const char* const title = QT_TRANSLATE_NOOP("check_files_view", "Проверка файлов");
const char* const checking = QT_TRANSLATE_NOOP("check_files_view", "Проверено файлов: %1 из %2");
const char* const clean = QT_TRANSLATE_NOOP(
    "check_files_view", "Файлов: %1, записей: %2 — ошибок нет, реестр их примет.");
const char* const found =
    QT_TRANSLATE_NOOP("check_files_view", "Файлов: %1, записей: %2, ошибок: %3, не прочитано: %4.");
const char* const more = QT_TRANSLATE_NOOP("check_files_view", "Показаны первые %1 ошибок из %2.");
const char* const open_folder_text = QT_TRANSLATE_NOOP("check_files_view", "Открыть папку");
const char* const column_file = QT_TRANSLATE_NOOP("check_files_view", "Файл");
const char* const column_line = QT_TRANSLATE_NOOP("check_files_view", "Строка");
const char* const column_record = QT_TRANSLATE_NOOP("check_files_view", "Запись");
const char* const column_field = QT_TRANSLATE_NOOP("check_files_view", "Поле");
const char* const column_rule = QT_TRANSLATE_NOOP("check_files_view", "Правило");

// Rows shown: a table of a million rows helps nobody, and the core keeps only
// the first problems of each file anyway.
constexpr int rows_max = 1000;

} // namespace

check_files_view::check_files_view(QWidget* parent)
    : QDialog(parent)
    , progress(new QProgressBar(this))
    , summary(new QLabel(this))
    , problems(new QTableWidget(0, 5, this))
    , open_folder(new QPushButton(texts::tr(open_folder_text), this)) {
    setObjectName(QStringLiteral("check_files_view"));
    setWindowTitle(texts::tr(title));
    progress->setObjectName(QStringLiteral("check_progress"));
    summary->setObjectName(QStringLiteral("check_summary"));
    summary->setWordWrap(true);
    problems->setObjectName(QStringLiteral("check_problems"));
    problems->setHorizontalHeaderLabels({texts::tr(column_file), texts::tr(column_line),
                                         texts::tr(column_record), texts::tr(column_field),
                                         texts::tr(column_rule)});
    problems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    problems->setSelectionBehavior(QAbstractItemView::SelectRows);
    problems->setSelectionMode(QAbstractItemView::SingleSelection);
    problems->setWordWrap(false);
    problems->verticalHeader()->hide();
    problems->horizontalHeader()->setStretchLastSection(true);
    problems->hide();
    open_folder->setObjectName(QStringLiteral("check_open_folder"));
    open_folder->setEnabled(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(open_folder, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(progress);
    layout->addWidget(problems, 1);
    layout->addWidget(buttons);
    resize(900, 420);

    open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(problems, &QTableWidget::itemSelectionChanged, this,
            [this] { open_folder->setEnabled(!problems->selectedItems().isEmpty()); });
    connect(open_folder, &QPushButton::clicked, this, [this] {
        const int row = problems->currentRow();
        // `currentRow` is -1 when the table has no current cell, and `item` would then return
        // null.
        if (row < 0)
            return;
        // The full path travels in the first cell's user data, since the cell itself shows only
        // the file name.
        const QString file = problems->item(row, 0)->data(Qt::UserRole).toString();
        open_url(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
    });
}

check_files_view::~check_files_view() {
    // The thread uses `stop` and posts to this object, so it must end before the members go;
    // destroying a std::thread that is still joinable would also terminate the program.
    stop_worker();
}

void check_files_view::stop_worker() {
    // The flag goes up before the join, so that the wait need not last for the whole list. A
    // thread that was never started, or is already joined, is not joinable and is passed over.
    stop = true;
    if (worker.joinable())
        worker.join();
}

void check_files_view::closeEvent(QCloseEvent* event) {
    // Files already in hand are finished; the rest are left unread.
    stop = true;
    // Closing does not wait for the thread; the join is left to `show_report`, the next `start` or
    // the destructor.
    QDialog::closeEvent(event);
}

void check_files_view::start(const QStringList& paths, const QString& journal) {
    stop_worker();
    // Lowered only after the old thread has been joined, otherwise that thread could miss the
    // request to stop.
    stop = false;
    finished_shown = false;
    report.reset();
    problems->setRowCount(0);
    problems->hide();
    open_folder->setEnabled(false);
    const QStringList files = veltora::files_to_check(paths);
    // Qt draws a 0 to 0 range as an endless busy bar, so an empty list gets the range 0 to 1.
    progress->setRange(0, std::max(1, int(files.size())));
    progress->setValue(0);
    progress->show();
    summary->setText(texts::tr(checking).arg(0).arg(files.size()));

    veltora::check_options how;
    how.journal = journal;
    how.stop = &stop;
    const QPointer<check_files_view> self(this);
    how.progress = [this, self](int done, int total) {
        // Queued, because widgets may be touched only on the GUI thread; the worker goes on
        // without waiting for the repaint.
        QMetaObject::invokeMethod(
            this,
            [this, self, done, total] {
                if (self)
                    show_progress(done, total);
            },
            Qt::QueuedConnection);
    };
    // The list and the options are copied into the thread, as the locals of `start` are gone while
    // it runs. `how.stop` still points at the member, which outlives the thread because the
    // destructor joins it.
    worker = std::thread([this, files, how] {
        auto result = std::make_unique<veltora::check_report>(veltora::check_files(files, how));
        QMetaObject::invokeMethod(
            this,
            [this, finished = std::shared_ptr<veltora::check_report>(std::move(result))] {
                report = std::make_unique<veltora::check_report>(std::move(*finished));
                show_report();
            },
            Qt::QueuedConnection);
    });
}

void check_files_view::show_progress(int done, int total) {
    // Progress arriving after the report would overwrite the summary with a running count.
    if (finished_shown)
        return;
    progress->setValue(done);
    summary->setText(texts::tr(checking).arg(done).arg(total));
}

void check_files_view::show_report() {
    // Posting the report is the thread's last step, so this join waits only for it to wind up.
    if (worker.joinable())
        worker.join();
    finished_shown = true;
    progress->hide();
    const qint64 count = report->problem_count();
    if (count == 0) {
        summary->setText(texts::tr(clean).arg(report->files.size()).arg(report->record_count()));
        emit check_finished();
        return;
    }
    const std::vector<veltora::check_problem> all = report->all_problems();
    // The total in `count` can exceed the problems kept: with 5000 counted and 1200 kept, 1000
    // rows are shown and the summary adds that these are the first 1000 of 5000.
    const int rows = int(std::min<std::size_t>(all.size(), rows_max));
    QString text = texts::tr(found)
                       .arg(report->files.size())
                       .arg(report->record_count())
                       .arg(count)
                       .arg(report->unreadable_files());
    if (rows < count)
        text += QLatin1Char(' ') + texts::tr(more).arg(rows).arg(count);
    summary->setText(text);
    problems->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const veltora::check_problem& problem = all[std::size_t(row)];
        const auto number = [](qint64 value) {
            // A place without a line or record number leaves its cell blank instead of showing 0.
            return value > 0 ? QString::number(value) : QString();
        };
        // Joins up to three parts: the kind, then ": " and the rule if there is one, then the
        // other place involved, such as " (b.xml:12)".
        const QString rule =
            veltora::check_kind_text(problem.kind) +
            (problem.rule.isEmpty() ? QString() : QStringLiteral(": ") + problem.rule) +
            (problem.other.file.isEmpty() ? QString()
                                          : QStringLiteral(" (%1:%2)")
                                                .arg(QFileInfo(problem.other.file).fileName())
                                                .arg(problem.other.line));
        const QStringList cells{QFileInfo(problem.place.file).fileName(),
                                number(problem.place.line), number(problem.place.record),
                                problem.field.isEmpty() ? problem.element : problem.field, rule};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(veltora::shown_value(cells.at(column), 300));
            item->setToolTip(veltora::shown_value(
                column == 0 ? QDir::toNativeSeparators(problem.place.file) : cells.at(column),
                1000));
            problems->setItem(row, column, item);
        }
        problems->item(row, 0)->setData(Qt::UserRole, problem.place.file);
    }
    problems->resizeColumnsToContents();
    problems->show();
    // Selecting a row fires `itemSelectionChanged`, which enables the folder button for the first
    // problem's file.
    problems->selectRow(0);
    emit check_finished();
}
