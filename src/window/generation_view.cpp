#include "generation_view.h"

#include "batch_job.h"
#include "batch_report.h"
#include "form_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

generation_view::generation_view(widgets parts, const generation_machine& generation)
    : shown(parts)
    , machine(generation) {
    batch = new batch_report(shown.status);
    // Carrying the counter on types the next free number into the counter in use
    // (the typed width is kept by the summary), and a sticker run's next sticker
    // into the sticker field: the next batch must not take the same stickers.
    connect(batch, &batch_report::carry_on_asked, this,
            [this](const QString& counter, const QString& sticker) {
                (shown.serial_chosen->isChecked() ? shown.serial_counter
                                                  : shown.designation_counter)
                    ->setText(counter);
                if (!sticker.isEmpty())
                    shown.sticker->setText(sticker);
            });
}

// The one place that shows a generation: the tabs, opening a template, the
// button, the progress bar and the status line follow the machine's state.
void generation_view::show() {
    const generation_machine::view view = machine.shown();
    shown.form->setEnabled(view.form_enabled);
    // A template opened now would rewrite the form under a running batch.
    shown.open_template->setEnabled(view.form_enabled);
    shown.new_form->setEnabled(view.form_enabled);
    emit form_enabled(view.form_enabled);
    shown.create->setText(qstrcmp(view.button_text, form_text::file_created) == 0
                              ? done_button_text()
                              : form_text::tr(view.button_text));
    shown.create->setEnabled(view.button_enabled);
    shown.create->setVisible(view.button_visible);
    if (view.bar_shown) {
        if (!bar)
            show_progress_bar();
        bar->setValue(view.bar_value);
    } else if (bar) {
        bar->close();
        bar->deleteLater();
        bar.clear();
    }
    // Only the generation's own messages are replaced, so that a template's
    // message stays while a generation starts.
    if (qstrcmp(view.status, shown_status) != 0) {
        shown.status->clearMessage();
        if (view.status)
            shown.status->showMessage(form_text::tr(view.status));
        shown_status = view.status;
    }
    show_batch_report();
}

void generation_view::show_progress_bar() {
    shown.create->hide();
    QWidget* const header = shown.header->parentWidget();
    bar = new QProgressBar(header);
    bar->setObjectName(QStringLiteral("progressBar"));
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    bar->setSizePolicy(policy);
    bar->setMaximumSize(QWIDGETSIZE_MAX, 30);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    shown.header->addWidget(bar, 1, 2, 1, 1);
    // Shown now, with the button's hiding, not once the layout gets round to it.
    bar->show();
}

void generation_view::handed_over(const veltora::batch_job& job, const QString& directory) {
    written_batch = veltora::batch_summary::of(job);
    written_directory = directory;
    report_pending = true;
    // The last batch's report would speak of files that are no longer the latest.
    batch->withdraw();
}

QString generation_view::done_button_text() const {
    const int files = written_batch ? written_batch->files : 1;
    return files == 1 ? form_text::tr(form_text::file_created) : files_created_text(files);
}

void generation_view::show_batch_report() {
    // Shown once per batch: the machine reports changes throughout Done.
    if (machine.current() != generation_machine::state::done || !report_pending)
        return;
    report_pending = false;
    QStringList written;
    for (const QString& name : machine.written_files())
        written << QDir(written_directory).filePath(name);
    batch->show_batch(*written_batch, written_directory, written, machine.removed_files());
    emit batch_reported();
}

QString generation_view::failure_text(const veltora::write_failure& failure) {
    // A failure without a file stopped the batch before anything was written.
    if (failure.file.isEmpty())
        return failure.reason;
    if (failure.earlier_file_left)
        return form_text::tr(form_text::earlier_file_left).arg(failure.file, failure.reason);
    if (failure.flushing)
        return form_text::tr(form_text::flush_failed).arg(failure.file, failure.reason);
    QString message =
        failure.name_taken
            ? form_text::tr(form_text::name_taken).arg(failure.file)
            : form_text::tr(form_text::write_failed).arg(failure.file, failure.reason);
    if (failure.files_written > 0)
        message += QStringLiteral("\n\n") + form_text::tr(form_text::earlier_files_kept);
    return message;
}

// The machine is back in Ready before this runs: the window is usable again
// before the operator reads why nothing or only part of the batch was written.
void generation_view::report_failure(const QString& message) {
    QMessageBox::critical(shown.window, form_text::tr(form_text::write_failed_title), message);
}
