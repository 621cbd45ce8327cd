/*
 * Takes a batch through the journal and keeps the next sticker number on offer. open() tries the
 * location on the window's thread; steps() then packs the batch into a shared run and returns two
 * functions for the worker, which claim the batch before its files and end it after them. Results
 * come back through that run: repeats_agreed() reads why a claim was refused, gap() what failed
 * during writing, so both must wait for the worker to end. Separately, show_next_sticker() reads
 * the roll on a thread of its own, and a change of location starts that reading again.
 */
#include "journal_controls.h"

#include "batch_job.h"
#include "create_question.h"
#include "form_texts.h"
#include "journal.h"
#include "journaled_batch.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QThread>

#include <algorithm>

// One batch's journal, shared by the window and the worker. The connection is
// opened, used and closed on the worker alone; the window reads the results
// only after the worker has ended.
struct journal_controls::run {
    QString location;
    veltora::batch_description batch;
    QString directory;

    std::unique_ptr<veltora::journal> keeper;
    // Built on a reference to the keeper, so it must go first: declared after it, it is also
    // destroyed before it when the run is dropped.
    std::unique_ptr<veltora::journaled_batch> entry;
    QString open_failure; // the journal could not be opened on the worker
    // A batch of 0 means the claim was refused; the repeats, or else the failure text, say why.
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
        // Qt reads the text as UTC only if it carries the mark: 09:30 with a trailing Z shows as
        // 12:30 at UTC+3, while an unmarked time would be taken as local and stay 09:30.
        const QDateTime started =
            QDateTime::fromString(repeat.earlier_started_utc, Qt::ISODateWithMs).toLocalTime();
        const char* const line = repeat.what == veltora::journal_repeat::kind::sticker
                                     ? form_text::repeat_sticker
                                     : form_text::repeat_instrument;
        // The values go in with one arg() call, so a "%1" inside a file path is not taken for a
        // placeholder.
        lines << form_text::tr(line).arg(
            repeat.number, started.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
            repeat.earlier_verifier,
            repeat.earlier_file.isEmpty() ? form_text::tr(form_text::repeat_no_file)
                                          : QDir::toNativeSeparators(repeat.earlier_file));
    }
    // Counted from the lines really shown, not from the limit: a total of 12 with five named
    // leaves 7, with only three in the list it leaves 9.
    const qint64 more = repeats.total - qint64(named);
    if (more > 0)
        lines << form_text::tr(form_text::repeats_more).arg(more);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

journal_controls::journal_controls(widgets row, const std::function<QString()>& where,
                                   const std::function<QString(const QString& current)>& ask_where)
    : shown(row)
    , location(where)
    , ask_location(ask_where) {
    // Stays hidden until a reading finds a number; show_next_sticker() decides its visibility from
    // then on.
    shown.next_sticker->hide();
    shown.next_sticker->setToolTip(form_text::tr(form_text::next_sticker_tip));
    connect(shown.next_sticker, &QAbstractButton::clicked, this, [this] {
        if (!next_sticker.isEmpty())
            shown.sticker_field->setText(next_sticker);
    });
    connect(shown.change_location, &QAction::triggered, this, &journal_controls::change_location);
    // Once the program has said where the journal is.
    QMetaObject::invokeMethod(this, &journal_controls::show_next_sticker, Qt::QueuedConnection);
}

journal_controls::~journal_controls() {
    if (sticker_reader)
        sticker_reader->wait();
}

generation_machine::answer journal_controls::open(QString& journal) {
    journal = QString();
    if (!location)
        return generation_machine::answer::go_on();
    // The handle opened here is a trial and closes on return; the worker opens its own. If the
    // operator agrees to go on after a failure, the journal text stays null and the batch is
    // written without a journal.
    const QString where = location();
    const veltora::journal::opened opened = veltora::journal::open(where);
    if (!opened.failure.isEmpty())
        return ask_to_create(shown.window, QMessageBox::Warning,
                             form_text::tr(form_text::journal_unreachable_title),
                             form_text::tr(form_text::journal_unreachable).arg(opened.failure))
                   ? generation_machine::answer::go_on()
                   : generation_machine::answer::refused();
    // An empty location is still a journal, and steps() tells "no journal" by a null text, so a
    // null location is turned into an empty one that is not null.
    journal = where.isNull() ? QStringLiteral("") : where;
    return generation_machine::answer::go_on();
}

generation_machine::worker_steps
journal_controls::steps(const veltora::batch_job& job, const QString& directory,
                        const QString& journal, const QString& template_path, bool allow_repeats) {
    // Dropped before the early return too, so that gap() and repeats_agreed() can't speak of the
    // previous batch when this one has no journal.
    journaling.reset();
    if (journal.isNull())
        return {};
    // Both functions hold the run and not this object, so it lives until the worker is done with
    // it, even if the window lets go of its own share.
    auto batch_run = std::make_shared<run>();
    batch_run->location = journal;
    batch_run->directory = directory;
    QByteArray template_bytes;
    if (!template_path.isEmpty()) {
        QFile file(template_path);
        if (file.open(QIODevice::ReadOnly))
            template_bytes = file.readAll();
    }
    batch_run->batch = veltora::describe_batch(
        job, template_path.isEmpty() ? QString() : QFileInfo(template_path).fileName(),
        template_bytes);
    batch_run->batch.allow_repeats = allow_repeats;
    journaling = batch_run;

    generation_machine::worker_steps steps;
    // Claiming a large batch takes seconds: on the worker, with the bar shown.
    steps.before = [batch_run](veltora::batch_writer& writer) {
        veltora::journal::opened opened = veltora::journal::open(batch_run->location);
        if (!opened.handle) {
            batch_run->open_failure = opened.failure;
            return false;
        }
        batch_run->keeper = std::move(opened.handle);
        batch_run->opened = batch_run->keeper->open_batch(batch_run->batch);
        // Closed here because the second step relies on an entry, which a refused claim never
        // gets; the connection must also end on the worker that opened it.
        if (batch_run->opened.batch == 0) {
            batch_run->keeper.reset();
            return false;
        }
        batch_run->entry = std::make_unique<veltora::journaled_batch>(
            *batch_run->keeper, batch_run->opened.batch, batch_run->directory);
        batch_run->entry->follow(writer);
        return true;
    };
    steps.after = [batch_run](const std::optional<veltora::write_failure>& outcome) {
        // Needs the entry made by the first step, so it may run only after that step returned
        // true. The entry goes before the keeper it refers to.
        batch_run->end_failure = batch_run->entry->end(outcome);
        batch_run->entry.reset();
        batch_run->keeper.reset();
    };
    return steps;
}

// The repeats are put to the operator, any other refusal is told.
bool journal_controls::repeats_agreed(QString& failure) {
    failure = QString();
    // Taking the run out makes the answer good for one call: a second one returns false with an
    // empty failure.
    const std::shared_ptr<run> stopped = std::exchange(journaling, nullptr);
    if (!stopped)
        return false;
    if (!stopped->open_failure.isEmpty()) {
        failure = form_text::tr(form_text::journal_refused).arg(stopped->open_failure);
        return false;
    }
    if (stopped->opened.repeats.empty()) {
        failure = form_text::tr(form_text::journal_refused).arg(stopped->opened.failure);
        return false;
    }
    // Agreement writes nothing by itself; the batch has to be claimed again through steps() with
    // repeats allowed.
    return ask_to_create(shown.window, QMessageBox::Warning,
                         form_text::tr(form_text::repeats_title),
                         repeats_text(stopped->opened.repeats));
}

// The run is kept after the batch, so this can be asked repeatedly until the next steps() or
// repeats_agreed() drops it.
QString journal_controls::gap() const {
    return journaling && !journaling->end_failure.isEmpty()
               ? form_text::tr(form_text::journal_gap).arg(journaling->end_failure)
               : QString();
}

void journal_controls::report_gap() {
    const QString text = gap();
    if (!text.isEmpty())
        QMessageBox::warning(shown.window, form_text::tr(form_text::journal_gap_title), text);
}

// Another workstation's batches never move this one's roll.
void journal_controls::show_next_sticker() {
    // Requests made during a reading collapse into one: three of them lead to a single further
    // reading, which asks for the location afresh.
    if (sticker_reader) {
        read_again = true;
        return;
    }
    if (!location)
        return;
    const QString where = location();
    // Written by the reader and read by the window after the thread has ended, so it needs no
    // lock. It stays empty if the journal can't be opened, which hides the button without a
    // message.
    auto found = std::make_shared<QString>();
    sticker_reader.reset(QThread::create([where, found] {
        const veltora::journal::opened opened = veltora::journal::open(where);
        if (opened.handle)
            *found = veltora::next_sticker(opened.handle->highest_sticker(QString()).sticker);
    }));
    connect(
        sticker_reader.get(), &QThread::finished, this,
        [this, found] {
            // The finished signal is emitted while the thread is still winding up, and destroying
            // a running QThread aborts the program.
            sticker_reader->wait();
            // Must be cleared before the repeat below, or show_next_sticker() would take the old
            // reader for a running one and only set the flag again.
            sticker_reader.reset();
            next_sticker = *found;
            if (!next_sticker.isEmpty())
                shown.next_sticker->setText(
                    form_text::tr(form_text::next_sticker).arg(next_sticker));
            shown.next_sticker->setVisible(!next_sticker.isEmpty());
            if (std::exchange(read_again, false))
                show_next_sticker();
        },
        Qt::QueuedConnection);
    sticker_reader->start();
}

void journal_controls::change_location() {
    const QString text = ask_location(veltora::configured_journal());
    // Null is a cancelled question; an empty text that is not null goes on to the parser as an
    // answer.
    if (text.isNull())
        return;
    const veltora::journal_location parsed = veltora::journal_location::parse(text);
    if (!parsed.failure.isEmpty()) {
        QMessageBox::warning(
            shown.window, form_text::tr(form_text::journal_location_refused_title),
            form_text::tr(form_text::journal_location_refused).arg(text, parsed.failure));
        return;
    }
    veltora::configure_journal(text.trimmed());
    shown.status->showMessage(
        form_text::tr(form_text::journal_location_saved).arg(parsed.described()), 2500);
    // If a reading of the former location is under way, this one follows it and replaces its
    // number.
    show_next_sticker();
}
