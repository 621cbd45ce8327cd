#include "main_window.h"

#include "batch_job.h"
#include "create_question.h"
#include "form_texts.h"
#include "journal_location.h"
#include "journal_window.h"
#include "style.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

main_window::main_window(QWidget* parent)
    : QMainWindow(parent) {
    ui.setupUi(this);
    // The marks of the fields, as their "mark" property says.
    setStyleSheet(veltora::mark_sheet);
    bind_form();
    // Made with the form, as the form model reads the list in use.
    number_lists.emplace(
        number_list_controls::widgets{this, ui.pushButton_number_list, ui.pushButton_clear_list,
                                      ui.label_number_list, ui.spinBox_3, ui.checkBox_sticker_run},
        choose_number_file);
    make_calendars();
    // Before any check is connected, so that an edit forgets the last round
    // before its check reads the next one.
    watch_for_size(ui.tabWidget);

    connect(this, &main_window::resized, this, &main_window::resizeInstruction);
    // Made after every widget of the form, so it lies above all of them.
    instruction = new Instruction(this);
    instruction->hide();
    connect(instruction, &Instruction::close_clicked, this, &main_window::close_instruction);

    // The form carries one sample page per means strip; the strips start empty.
    delete ui.tabWidget_2->widget(0);
    delete ui.tabWidget_3->widget(0);
    make_means_strips();

    stored_vrf_date = ui.lineEdit_9->text();
    stored_valid_date = ui.lineEdit_10->text();

    for (QWidget* const hidden : alert_widgets())
        hidden->hide();
    choose_directory = [this] {
        return QFileDialog::getExistingDirectory(this, form_text::tr(form_text::directory_caption),
                                                 templates->memory().output_folder());
    };
    // Nothing is replaced by a stray Enter or Escape.
    confirm_replacement = [this](int count, const QString& first_name) {
        return ask_with_cancel_default(
            this, QMessageBox::Question, form_text::tr(form_text::replace_title),
            form_text::tr(form_text::replace_question).arg(count).arg(first_name),
            form_text::tr(form_text::replace_button));
    };
    choose_template_to_open = [this] {
        return QFileDialog::getOpenFileName(this, form_text::tr(form_text::open_template_caption),
                                            templates->memory().template_folder(),
                                            form_text::tr(form_text::template_filter));
    };
    choose_template_to_save = [this] {
        return QFileDialog::getSaveFileName(this, form_text::tr(form_text::save_template_caption),
                                            templates->memory().template_folder(),
                                            form_text::tr(form_text::template_filter));
    };
    // The button is disabled until the gate is first evaluated.
    show_generation();
    connect(&generation, &generation_machine::changed, this, &main_window::show_generation);
    connect(&generation, &generation_machine::failed, this, &main_window::report_failure);
    connect(&generation, &generation_machine::write_failed, this,
            [this](const veltora::write_failure& failure) {
                const QString gap = journal_gap();
                report_failure(failure_text(failure) +
                               (gap.isEmpty() ? QString() : QStringLiteral("\n\n") + gap));
                journal->show_next_sticker();
            });
    connect(&generation, &generation_machine::stopped_before_writing, this,
            &main_window::batch_stopped_by_journal);
    connect(&generation, &generation_machine::close_now, this, &QWidget::close);

    connect(ui.pushButton, &QPushButton::clicked, this, &main_window::create);
    connect(ui.action, &QAction::triggered, this, &main_window::instruction_page_open);
    connect(ui.action_2, &QAction::triggered, this, &main_window::info_page);
    ui.action_open_template->setShortcut(QKeySequence::Open);
    ui.action_save_template->setShortcut(QKeySequence::Save);
    // Spelled out: Qt binds "save as" to no key on some systems.
    ui.action_save_template_as->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    ui.action_new_form->setShortcut(QKeySequence::New);
    connect(ui.action_4, &QAction::triggered, this, &QWidget::close);
    // The journal the batches are written to, once the program or a test gave one.
    add_journal_command(*ui.menu, *this, [this] {
        return journal_location ? journal_location() : veltora::configured_journal();
    });
    connect(ui.radioButton_8, &QRadioButton::toggled, this,
            &main_window::onClicked_applic_inapplic);
    for (QRadioButton* variant : {ui.radioButton, ui.radioButton_2, ui.radioButton_3})
        connect(variant, &QRadioButton::toggled, this, &main_window::onClicked_type_SI);
    for (QRadioButton* mode : {ui.radioButton_4, ui.radioButton_5})
        connect(mode, &QRadioButton::toggled, this, &main_window::onClicked_zavNumber);
    connect(ui.checkBox_4, &QCheckBox::toggled, this, &main_window::onClicked_checkBox_4);
    connect(ui.comboBox, QOverload<int>::of(&QComboBox::activated), this,
            &main_window::onClicked_comboBox);
    connect(ui.tabWidget, &QTabWidget::currentChanged, this, &main_window::test_filled_tabs);

    tabCurrIndex = ui.tabWidget->currentIndex();
    ui.tabWidget->installEventFilter(this);
    ui.tabWidget->tabBar()->installEventFilter(this);

    // The checks are connected only now, so that setting up the form runs none.
    connect_fields();
    make_number_list_controls();
    make_size_hint();
    make_batch_report();
    make_template_session();
    make_number_captions();
    give_tooltips();
    watch_registry_rules();
    make_journal_controls();
    make_check_controls();

    // Setting up the form may switch tabs; the operator has left none yet.
    tab_left = {};
}

// The alert lines over the tabs and the two messages under them, hidden until a
// check shows them.
std::vector<QWidget*> main_window::alert_widgets() const {
    return {ui.line, ui.line_2, ui.line_3, ui.line_4, ui.label_43, ui.label_24};
}

// Every value field of the table runs what its edit needs: a field the tab's
// verdict reads runs the tab's check, one only the registry limits refreshes the
// tab's registry marks. The header's batch sizes belong to no tab: the size hint
// and the registry's own wiring follow them. A typed date counts once its
// editing ends.
void main_window::connect_fields() {
    binding->connect_edits(this, [this](const veltora::field_row& row) {
        const auto tab = veltora::tab_of_section(row.section);
        if (!tab)
            return;
        if (row.rule && !veltora::verdict_reads(row))
            refresh_registry_rules(*read_round(), *tab);
        else
            check(*tab);
    });
    for (QLineEdit* field : {ui.lineEdit_9, ui.lineEdit_10})
        connect(field, &QLineEdit::editingFinished, this, &main_window::dateValidator);
}

void main_window::resizeEvent(QResizeEvent* event) {
    emit resized();
    QMainWindow::resizeEvent(event);
}

bool main_window::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui.lineEdit_9 || watched == ui.lineEdit_10)
        date_field_event(static_cast<QLineEdit*>(watched), event);
    const bool tabs_moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    if (tabs_moved && (watched == ui.tabWidget || watched == ui.tabWidget->tabBar()))
        place_alert_lines();
    return QMainWindow::eventFilter(watched, event);
}

// The alert lines were drawn for the designed font's tab widths; placing each
// from its tab's title keeps it over the right tab whatever font is installed.
void main_window::place_alert_lines() {
    const QTabBar* bar = ui.tabWidget->tabBar();
    QFrame* const lines[] = {ui.line, ui.line_2, ui.line_3, ui.line_4};
    for (int tab = 0; tab < 4; ++tab) {
        QFrame* const alert = lines[tab];
        const QRect title = bar->tabRect(tab);
        const QPoint centre = bar->mapTo(ui.centralwidget, title.center());
        const QPoint top = bar->mapTo(ui.centralwidget, title.topLeft());
        // The 4 px mark is drawn mid-frame; this puts it just above the tab row.
        alert->move(centre.x() - alert->width() / 2, top.y() - alert->height() + 6);
    }
}

// --- Generation ---------------------------------------------------------

bool main_window::generating() const {
    return generation.running();
}

generation_machine::state main_window::generation_state() const {
    return generation.current();
}

void main_window::set_completion_interval(int milliseconds) {
    generation.set_completion_interval(milliseconds);
}

std::unique_ptr<generation_machine::hold> main_window::hold_generation() {
    return std::make_unique<generation_machine::hold>(generation);
}

void main_window::create() {
    if (!generation.begin())
        return;
    // The record text is built once, before the operator is asked anything.
    const veltora::form_model form = capture_form();
    batch_request batch{veltora::batch_job::of(form), QString(), QStringList(), QString()};
    // Asked in this order; each may stop the generation before anything is written.
    // The registry's rules come first, so that the operator can still mend the form.
    const bool confirmed = generation.ask({
        [&] { return ask_registry_rules(form, batch.job); },
        [&] { return ask_directory(batch); },
        [&] { return check_counter(batch); },
        [&] { return check_directory_in_the_way(batch); },
        [&] { return ask_replacement(batch); },
        [&] { return journal->open(batch.journal); },
    });
    if (!confirmed)
        return;
    start_writing(batch, false);
}

void main_window::start_writing(const batch_request& batch, bool allow_repeats) {
    veltora::batch_writer writer = batch.job->writer();
    // Publishing replaces exactly the files the operator agreed to, and the writer
    // removes those of them the new batch does not write over.
    writer.agreed_replacements = batch.agreed;
    if (clock)
        writer.clock = clock;
    batch_handed_over(*batch.job, batch.directory);
    journaled_request.reset();
    if (!batch.journal.isNull())
        journaled_request = batch;
    generation.write(std::move(writer), batch.directory, batch.job->plan, run_flush,
                     journal->steps(*batch.job, batch.directory, batch.journal, templates->path(),
                                    allow_repeats));
}

// The one place that shows a generation: the tabs, opening a template, the
// button, the progress bar and the status line follow the machine's state.
void main_window::show_generation() {
    const generation_machine::view shown = generation.shown();
    ui.tabWidget->setEnabled(shown.form_enabled);
    // A template opened now would rewrite the form under a running batch.
    ui.action_open_template->setEnabled(shown.form_enabled);
    ui.action_new_form->setEnabled(shown.form_enabled);
    if (templates)
        templates->enable_commands(shown.form_enabled);
    ui.pushButton->setText(qstrcmp(shown.button_text, form_text::file_created) == 0
                               ? done_button_text()
                               : form_text::tr(shown.button_text));
    ui.pushButton->setEnabled(shown.button_enabled);
    ui.pushButton->setVisible(shown.button_visible);
    if (shown.bar_shown) {
        if (!progressBar)
            hidePushButtonShowProgressBar();
        progressBar->setValue(shown.bar_value);
    } else if (progressBar) {
        progressBar->close();
        progressBar->deleteLater();
        progressBar.clear();
    }
    // Only the generation's own messages are replaced, so that a template's
    // message stays while a generation starts.
    if (qstrcmp(shown.status, shown_status) != 0) {
        ui.statusbar->clearMessage();
        if (shown.status)
            ui.statusbar->showMessage(form_text::tr(shown.status));
        shown_status = shown.status;
    }
    show_batch_report();
}

generation_machine::answer
main_window::ask_registry_rules(const veltora::form_model& form,
                                const std::optional<veltora::batch_job>& job) {
    return confirm_registry_rules(form, job) ? generation_machine::answer::go_on()
                                             : generation_machine::answer::refused();
}

generation_machine::answer main_window::ask_directory(batch_request& batch) {
    batch.directory = choose_directory();
    if (!batch.directory.isEmpty())
        templates->memory().remember_output_folder(batch.directory);
    return batch.directory.isEmpty() ? generation_machine::answer::refused()
                                     : generation_machine::answer::go_on();
}

generation_machine::answer main_window::check_counter(const batch_request& batch) {
    return batch.job
               ? generation_machine::answer::go_on()
               : generation_machine::answer::failed(form_text::tr(form_text::counter_not_whole));
}

// Before the operator is asked about files: no answer would let a file of the
// batch take the place of a directory.
generation_machine::answer main_window::check_directory_in_the_way(const batch_request& batch) {
    const auto reason = batch.job->writer().directory_in_the_way(batch.directory, batch.job->plan);
    return reason ? generation_machine::answer::failed(*reason)
                  : generation_machine::answer::go_on();
}

generation_machine::answer main_window::ask_replacement(batch_request& batch) {
    const veltora::batch_writer writer = batch.job->writer();
    const QStringList existing =
        writer.existing_files(batch.directory, batch.job->plan, clock ? clock() : writer.clock());
    if (existing.isEmpty())
        return generation_machine::answer::go_on();
    if (!confirm_replacement(existing.size(), existing.first()))
        return generation_machine::answer::refused();
    // The files asked about, and only they: one that appears later is kept.
    batch.agreed = existing;
    return generation_machine::answer::go_on();
}

QString main_window::failure_text(const veltora::write_failure& failure) {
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
void main_window::report_failure(const QString& message) {
    QMessageBox::critical(this, form_text::tr(form_text::write_failed_title), message);
}

void main_window::hidePushButtonShowProgressBar() {
    ui.pushButton->hide();
    progressBar = new QProgressBar(ui.widget_header);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    progressBar->setSizePolicy(policy);
    progressBar->setMaximumSize(QWIDGETSIZE_MAX, 30);
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    ui.gridLayout_2->addWidget(progressBar, 1, 2, 1, 1);
    // Shown now, with the button's hiding, not once the layout gets round to it.
    progressBar->show();
}
