#include "batch_start.h"

#include "batch_rules.h"
#include "create_question.h"
#include "form_texts.h"
#include "generation_view.h"
#include "journal_controls.h"
#include "registry_rules.h"

#include <QMessageBox>

batch_start::batch_start(parts given, seams window_seams)
    : window(std::move(given))
    , asked(window_seams) {
    connect(window.machine, &generation_machine::stopped_before_writing, this,
            &batch_start::stopped_by_journal);
}

void batch_start::create() {
    if (!window.machine->begin())
        return;
    // The record text is built once, before the operator is asked anything.
    const veltora::form_model form = window.read_form();
    batch_request batch{veltora::batch_job::of(form), QString(), QStringList(), QString()};
    // Asked in this order; each may stop the generation before anything is written.
    // The registry's rules come first, so that the operator can still mend the form.
    const bool confirmed = window.machine->ask({
        [&] { return ask_registry_rules(form, batch.job); },
        [&] { return ask_directory(batch); },
        [&] { return check_counter(batch); },
        [&] { return check_directory_in_the_way(batch); },
        [&] { return ask_replacement(batch); },
        [&] { return window.journal->open(batch.journal); },
    });
    if (!confirmed)
        return;
    start_writing(batch, false);
}

void batch_start::start_writing(const batch_request& batch, bool allow_repeats) {
    veltora::batch_writer writer = batch.job->writer();
    // Publishing replaces exactly the files the operator agreed to, and the writer
    // removes those of them the new batch does not write over.
    writer.agreed_replacements = batch.agreed;
    if (asked.clock)
        writer.clock = asked.clock;
    window.view->handed_over(*batch.job, batch.directory);
    journaled_request.reset();
    if (!batch.journal.isNull())
        journaled_request = batch;
    window.machine->write(std::move(writer), batch.directory, batch.job->plan, asked.run_flush,
                          window.journal->steps(*batch.job, batch.directory, batch.journal,
                                                window.template_path(), allow_repeats));
}

generation_machine::answer batch_start::ask_directory(batch_request& batch) {
    batch.directory = asked.choose_directory();
    if (!batch.directory.isEmpty())
        window.remember_folder(batch.directory);
    return batch.directory.isEmpty() ? generation_machine::answer::refused()
                                     : generation_machine::answer::go_on();
}

generation_machine::answer batch_start::check_counter(const batch_request& batch) {
    return batch.job
               ? generation_machine::answer::go_on()
               : generation_machine::answer::failed(form_text::tr(form_text::counter_not_whole));
}

// Before the operator is asked about files: no answer would let a file of the
// batch take the place of a directory.
generation_machine::answer batch_start::check_directory_in_the_way(const batch_request& batch) {
    const auto reason = batch.job->writer().directory_in_the_way(batch.directory, batch.job->plan);
    return reason ? generation_machine::answer::failed(*reason)
                  : generation_machine::answer::go_on();
}

generation_machine::answer batch_start::ask_replacement(batch_request& batch) {
    const veltora::batch_writer writer = batch.job->writer();
    const QStringList existing = writer.existing_files(
        batch.directory, batch.job->plan, asked.clock ? asked.clock() : writer.clock());
    if (existing.isEmpty())
        return generation_machine::answer::go_on();
    if (!asked.confirm_replacement(existing.size(), existing.first()))
        return generation_machine::answer::refused();
    // The files asked about, and only they: one that appears later is kept.
    batch.agreed = existing;
    return generation_machine::answer::go_on();
}

// The registry's rules before writing: files the registry would refuse are
// written only when the operator agrees. The amber marks that follow edits are
// the tab's view (tab_painter.h); the gate is not touched.
generation_machine::answer
batch_start::ask_registry_rules(const veltora::form_model& form,
                                const std::optional<veltora::batch_job>& job) {
    // The size of the files as the batch is cut, as the command-line tool judges
    // it; a counter that does not convert cuts no batch, and stops it next.
    const veltora::batch_rules rules =
        job ? veltora::batch_rules::of(form, job->sizes(), job->plan.results_in_app)
            : veltora::batch_rules{veltora::registry_problems(form)};
    // The registry takes one sticker on many instruments, but the operator is asked all the same.
    const QString shared = veltora::shared_sticker_text(form);
    if (rules.broken.empty() && shared.isEmpty())
        return generation_machine::answer::go_on();
    QStringList lines;
    if (!rules.broken.empty())
        lines << form_text::tr(form_text::registry_refuses) << rules.lines();
    if (!shared.isEmpty())
        lines << shared + form_text::tr(form_text::shared_sticker_advice);
    return ask_to_create(window.window, QMessageBox::Warning,
                         form_text::tr(form_text::registry_title), lines.join(QLatin1Char('\n')))
               ? generation_machine::answer::go_on()
               : generation_machine::answer::refused();
}

// The machine is in Asking again, nothing written: repeats the operator agrees
// to are written again, recorded as repeats; any other refusal is told.
void batch_start::stopped_by_journal() {
    const std::optional<batch_request> batch = std::exchange(journaled_request, std::nullopt);
    QString failure;
    if (batch && !window.machine->closing() && window.journal->repeats_agreed(failure)) {
        start_writing(*batch, true);
        return;
    }
    window.machine->stop(failure);
}
