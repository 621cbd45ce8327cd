// The journal in the window: the question before writing when it cannot be
// opened, the worker's steps that claim the batch and record its files, the box
// when the batch repeats numbers already written, the sticker roll continued by
// "Следующая", and where the journal lives. What the journal keeps and refuses
// is the core's (journal.h, journaled_batch.h).

#include "main_window.h"

#include "create_question.h"
#include "form_texts.h"
#include "journal.h"
#include "journaled_batch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <algorithm>

// One batch's journal, shared by the window and the worker. The connection is
// opened, used and closed on the worker alone; the window reads the results
// only after the worker has ended.
struct main_window::journal_run {
    QString location;
    veltora::batch_description batch;
    QString directory;

    std::unique_ptr<veltora::journal> keeper;
    std::unique_ptr<veltora::journaled_batch> entry;
    QString open_failure; // the journal could not be opened on the worker
    veltora::journal::open_result opened;
    QString end_failure; // the journal failed while the batch was written
};

namespace {

// Each repeat takes three lines of the box with its file's path: five say
// enough, the count says the rest.
constexpr std::size_t repeats_in_box = 5;

QString repeats_text(const veltora::journal_repeats& repeats) {
    QStringList lines{form_text::tr(form_text::repeats_found)};
    const std::size_t named = std::min(repeats.first.size(), repeats_in_box);
    for (std::size_t index = 0; index < named; ++index) {
        const veltora::journal_repeat& repeat = repeats.first[index];
        const QDateTime started =
            QDateTime::fromString(repeat.earlier_started_utc, Qt::ISODateWithMs).toLocalTime();
        const char* const line = repeat.what == veltora::journal_repeat::kind::sticker
                                     ? form_text::repeat_sticker
                                     : form_text::repeat_instrument;
        lines << form_text::tr(line).arg(
            repeat.number, started.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
            repeat.earlier_verifier,
            repeat.earlier_file.isEmpty() ? form_text::tr(form_text::repeat_no_file)
                                          : QDir::toNativeSeparators(repeat.earlier_file));
    }
    const qint64 more = repeats.total - qint64(named);
    if (more > 0)
        lines << form_text::tr(form_text::repeats_more).arg(more);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Quick, on the window's thread: a journal that cannot be opened is known
// before the worker starts, and the operator decides.
generation_machine::answer main_window::open_journal(batch_request& batch) {
    batch.journal = QString();
    if (!journal_location)
        return generation_machine::answer::go_on();
    const QString location = journal_location();
    const veltora::journal::opened opened = veltora::journal::open(location);
    if (!opened.failure.isEmpty())
        return ask_to_write_without_journal(opened.failure) ? generation_machine::answer::go_on()
                                                            : generation_machine::answer::refused();
    batch.journal = location.isNull() ? QStringLiteral("") : location;
    return generation_machine::answer::go_on();
}

bool main_window::ask_to_write_without_journal(const QString& why) {
    return ask_to_create(this, QMessageBox::Warning,
                         form_text::tr(form_text::journal_unreachable_title),
                         form_text::tr(form_text::journal_unreachable).arg(why));
}

generation_machine::worker_steps main_window::journal_steps(const batch_request& batch,
                                                            bool allow_repeats) {
    journaling.reset();
    journaled_request.reset();
    if (batch.journal.isNull())
        return {};
    journaled_request = batch;
    auto run = std::make_shared<journal_run>();
    run->location = batch.journal;
    run->directory = batch.directory;
    QByteArray template_bytes;
    const QString template_path = templates->path();
    if (!template_path.isEmpty()) {
        QFile file(template_path);
        if (file.open(QIODevice::ReadOnly))
            template_bytes = file.readAll();
    }
    run->batch = veltora::describe_batch(
        *batch.job, template_path.isEmpty() ? QString() : QFileInfo(template_path).fileName(),
        template_bytes);
    run->batch.allow_repeats = allow_repeats;
    journaling = run;

    generation_machine::worker_steps steps;
    // Claiming a large batch takes seconds: on the worker, with the bar shown.
    steps.before = [run](veltora::batch_writer& writer) {
        veltora::journal::opened opened = veltora::journal::open(run->location);
        if (!opened.handle) {
            run->open_failure = opened.failure;
            return false;
        }
        run->keeper = std::move(opened.handle);
        run->opened = run->keeper->open_batch(run->batch);
        if (run->opened.batch == 0) {
            run->keeper.reset();
            return false;
        }
        run->entry = std::make_unique<veltora::journaled_batch>(*run->keeper, run->opened.batch,
                                                                run->directory);
        run->entry->follow(writer);
        return true;
    };
    steps.after = [run](const std::optional<veltora::write_failure>& outcome) {
        run->end_failure = run->entry->end(outcome);
        run->entry.reset();
        run->keeper.reset();
    };
    return steps;
}

// The machine is in Asking again, nothing written: the repeats are put to the
// operator, any other refusal is told.
void main_window::batch_stopped_by_journal() {
    const std::shared_ptr<journal_run> run = std::exchange(journaling, nullptr);
    const std::optional<batch_request> batch = std::exchange(journaled_request, std::nullopt);
    if (!run || !batch || generation.closing()) {
        generation.stop();
        return;
    }
    if (!run->open_failure.isEmpty()) {
        generation.stop(form_text::tr(form_text::journal_refused).arg(run->open_failure));
        return;
    }
    if (run->opened.repeats.empty()) {
        generation.stop(form_text::tr(form_text::journal_refused).arg(run->opened.failure));
        return;
    }
    if (!confirm_repeats(repeats_text(run->opened.repeats))) {
        generation.stop();
        return;
    }
    start_writing(*batch, true);
}

bool main_window::confirm_repeats(const QString& text) {
    return ask_to_create(this, QMessageBox::Warning, form_text::tr(form_text::repeats_title), text);
}

QString main_window::journal_gap() const {
    return journaling && !journaling->end_failure.isEmpty()
               ? form_text::tr(form_text::journal_gap).arg(journaling->end_failure)
               : QString();
}

void main_window::report_journal_gap() {
    const QString gap = journal_gap();
    if (!gap.isEmpty())
        QMessageBox::warning(this, form_text::tr(form_text::journal_gap_title), gap);
}

void main_window::make_journal_controls() {
    ui.pushButton_next_sticker->hide();
    ui.pushButton_next_sticker->setToolTip(form_text::tr(form_text::next_sticker_tip));
    connect(ui.pushButton_next_sticker, &QPushButton::clicked, this, [this] {
        if (!next_sticker.isEmpty())
            ui.lineEdit_12->setText(next_sticker);
    });
    connect(ui.action_journal_location, &QAction::triggered, this,
            &main_window::change_journal_location);
    ask_journal_location = [this](const QString& current) {
        bool given = false;
        const QString text = QInputDialog::getText(
            this, form_text::tr(form_text::journal_location_title),
            form_text::tr(form_text::journal_location_label)
                .arg(QDir::toNativeSeparators(veltora::default_journal_path())),
            QLineEdit::Normal, current, &given);
        return given ? (text.isNull() ? QStringLiteral("") : text) : QString();
    };
    // Once the program has said where the journal is.
    QMetaObject::invokeMethod(this, &main_window::show_next_sticker, Qt::QueuedConnection);
}

main_window::~main_window() {
    // Hidden while every member still lives: a date field that holds the focus
    // checks its text as the focus leaves it, which after this body would write
    // to the window's stored dates already destroyed.
    hide();
    if (sticker_reader)
        sticker_reader->wait();
}

// Read again after each batch and each change of the journal, one reading at a
// time: another workstation's batches never move this one's roll.
void main_window::show_next_sticker() {
    if (sticker_reader) {
        sticker_read_again = true;
        return;
    }
    if (!journal_location)
        return;
    const QString location = journal_location();
    auto found = std::make_shared<QString>();
    sticker_reader.reset(QThread::create([location, found] {
        const veltora::journal::opened opened = veltora::journal::open(location);
        if (opened.handle)
            *found = veltora::next_sticker(opened.handle->highest_sticker(QString()).sticker);
    }));
    connect(
        sticker_reader.get(), &QThread::finished, this,
        [this, found] {
            sticker_reader->wait();
            sticker_reader.reset();
            next_sticker = *found;
            if (!next_sticker.isEmpty())
                ui.pushButton_next_sticker->setText(
                    form_text::tr(form_text::next_sticker).arg(next_sticker));
            ui.pushButton_next_sticker->setVisible(!next_sticker.isEmpty());
            if (std::exchange(sticker_read_again, false))
                show_next_sticker();
        },
        Qt::QueuedConnection);
    sticker_reader->start();
}

void main_window::change_journal_location() {
    const QString text = ask_journal_location(veltora::configured_journal());
    if (text.isNull())
        return;
    const veltora::journal_location parsed = veltora::journal_location::parse(text);
    if (!parsed.failure.isEmpty()) {
        QMessageBox::warning(
            this, form_text::tr(form_text::journal_location_refused_title),
            form_text::tr(form_text::journal_location_refused).arg(text, parsed.failure));
        return;
    }
    veltora::configure_journal(text.trimmed());
    ui.statusbar->showMessage(
        form_text::tr(form_text::journal_location_saved).arg(parsed.described()), 2500);
    show_next_sticker();
}
