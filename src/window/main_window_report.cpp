// The end of a batch: the report in the status bar and the create button's
// count. The summary is taken when the batch is handed over, from the same job
// the writer writes, and shown once the machine reaches Done.

#include "main_window.h"

#include "form_texts.h"

#include <QDir>

void main_window::make_batch_report() {
    report = new batch_report(ui.statusbar);
    // Carrying the counter on types the next free number into the counter in use
    // (the typed width is kept by the summary), and a sticker run's next sticker
    // into the sticker field: the next batch must not take the same stickers.
    connect(report, &batch_report::carry_on_asked, this,
            [this](const QString& counter, const QString& sticker) {
                (ui.radioButton_4->isChecked() ? ui.lineEdit_27 : ui.lineEdit_29)->setText(counter);
                if (!sticker.isEmpty())
                    ui.lineEdit_12->setText(sticker);
            });
    // The files just written, in the same dialog as the menu's check.
    connect(report, &batch_report::check_asked, this, &main_window::check_files);
    // One pass per round of edits, the same rounds as the size hint's.
    connect(&size_hint_pass, &QTimer::timeout, report, &batch_report::form_edited);
}

void main_window::batch_handed_over(const veltora::batch_job& job, const QString& directory) {
    written_batch = veltora::batch_summary::of(job);
    written_directory = directory;
    report_pending = true;
    // The last batch's report would speak of files that are no longer the latest.
    report->withdraw();
}

QString main_window::done_button_text() const {
    const int files = written_batch ? written_batch->files : 1;
    return files == 1 ? form_text::tr(form_text::file_created) : files_created_text(files);
}

void main_window::show_batch_report() {
    // Shown once per batch: the machine reports changes throughout Done.
    if (generation.current() != generation_machine::state::done || !report_pending)
        return;
    report_pending = false;
    QStringList written;
    for (const QString& name : generation.written_files())
        written << QDir(written_directory).filePath(name);
    report->show_batch(*written_batch, written_directory, written, generation.removed_files());
    show_next_sticker();
    // Told after the machine has shown Done, not from inside its change.
    if (!journal_gap().isEmpty())
        QMetaObject::invokeMethod(this, &main_window::report_journal_gap, Qt::QueuedConnection);
}
