#include "main_window.h"

#include "batch_job.h"
#include "batch_report.h"
#include "create_question.h"
#include "form_texts.h"
#include "journal_location.h"
#include "journal_window.h"
#include "number_captions.h"
#include "readable_tips.h"
#include "style.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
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
    dates.emplace(ui.lineEdit_9, ui.lineEdit_10);
    // The form as the checks read it; a typed counter that does not convert is
    // marked at once.
    rounds.emplace(this, [this] { return capture_form(); });
    connect(&*rounds, &edit_rounds::judged, this, &main_window::form_judged);
    // Before any check is connected, so that an edit forgets the last round
    // before its check reads the next one.
    rounds->watch(ui.tabWidget);

    // Made after every widget of the form, so it lies above all of them.
    instruction = new Instruction(this);
    instruction->hide();
    commands.emplace(menu_commands::widgets{this, ui.menubar, instruction, ui.action, ui.action_2},
                     generation);
    connect(this, &main_window::resized, &*commands, &menu_commands::window_resized);

    strips.emplace(means_strips::widgets{this, ui.toolBox, ui.tabWidget_2, ui.tabWidget_3,
                                         ui.comboBox, ui.label_24, ui.line_3});
    // A judged field of a page runs the tab-3 check; an optional one only the
    // registry's rules, which still limit it.
    connect(&*strips, &means_strips::field_edited, this, [this](QWidget* field, bool judged) {
        if (judged)
            check_tab_3(field);
        else
            show_tab(veltora::form_tab::means, *rounds->read(), veltora::view_scope::registry_only,
                     field);
    });
    // A page the operator adds is empty, so the gate closes at once; every page's
    // values end the rounds they change, before the page's own checks run.
    connect(&*strips, &means_strips::page_added, this, [this](QWidget* page, bool by_operator) {
        if (by_operator)
            start_to_create_application();
        rounds->watch(page);
    });
    // A closed page takes its fields with it without a change notification.
    connect(&*strips, &means_strips::closing, &*rounds, &edit_rounds::edited);
    connect(&*strips, &means_strips::closed, this, &main_window::check_tab_3);

    painter.emplace(tab_painter::widgets::of(ui), *binding, *strips);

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
    generation_shown.emplace(
        generation_view::widgets{this, ui.tabWidget, ui.action_open_template, ui.action_new_form,
                                 ui.pushButton, ui.gridLayout_2, ui.statusbar, ui.radioButton_4,
                                 ui.lineEdit_27, ui.lineEdit_29, ui.lineEdit_12},
        generation);
    // The button is disabled until the gate is first evaluated.
    generation_shown->show();
    connect(&generation, &generation_machine::changed, &*generation_shown, &generation_view::show);
    connect(&generation, &generation_machine::failed, &*generation_shown,
            &generation_view::report_failure);
    connect(&generation, &generation_machine::write_failed, this,
            [this](const veltora::write_failure& failure) {
                const QString gap = journal->gap();
                generation_shown->report_failure(
                    generation_view::failure_text(failure) +
                    (gap.isEmpty() ? QString() : QStringLiteral("\n\n") + gap));
                journal->show_next_sticker();
            });
    connect(&generation, &generation_machine::close_now, this, &QWidget::close);
    // After a batch's report, the next sticker; a gap in the journal is told
    // after the machine has shown Done, not from inside its change.
    connect(&*generation_shown, &generation_view::batch_reported, this, [this] {
        journal->show_next_sticker();
        if (!journal->gap().isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { journal->report_gap(); }, Qt::QueuedConnection);
    });

    connect(ui.pushButton, &QPushButton::clicked, this, [this] { batches->create(); });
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
    switches.emplace(mode_switches::widgets::of(ui), *binding, [this] { return current_form(); });
    connect(&*switches, &mode_switches::check_asked, this, &main_window::check);
    connect(ui.tabWidget, &QTabWidget::currentChanged, this, &main_window::test_filled_tabs);

    tabCurrIndex = ui.tabWidget->currentIndex();

    // The checks are connected only now, so that setting up the form runs none.
    connect_fields();
    make_number_list_controls();
    rounds->show_hint_in(ui.gridLayout_2, {ui.spinBox_3, ui.spinBox_4}, ui.spinBox_4);
    // The files just written, in the same dialog as the menu's check; the report
    // follows the same rounds of edits as the size hint.
    connect(generation_shown->report(), &batch_report::check_asked, this,
            &main_window::check_files);
    connect(&*rounds, &edit_rounds::round_ended, generation_shown->report(),
            &batch_report::form_edited);
    make_template_session();
    // Over the serial number's row; the designation's row below shares the columns.
    add_caption_row(ui.gridLayout, 5, 1,
                    {form_text::tr(form_text::caption_prefix),
                     form_text::tr(form_text::caption_counter),
                     form_text::tr(form_text::caption_tail)});
    give_form_tips(*binding, {
                                 {ui.lineEdit_5, form_text::tip_prefix},
                                 {ui.lineEdit_25, form_text::tip_tail},
                                 {ui.lineEdit_6, form_text::tip_prefix},
                                 {ui.lineEdit_26, form_text::tip_tail},
                                 {ui.spinBox_3, form_text::tip_total},
                                 {ui.spinBox_4, form_text::tip_per_file},
                                 {ui.spinBox, form_text::tip_year},
                                 {ui.lineEdit_9, form_text::tip_date},
                                 {ui.lineEdit_10, form_text::tip_valid_date},
                                 {ui.comboBox, form_text::tip_method},
                             });
    // The batch size in the header decides the longest number of the run and
    // whether one sticker goes on many instruments.
    connect(ui.spinBox_3, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
        const std::shared_ptr<const edit_rounds::round> round = rounds->read();
        show_tab(veltora::form_tab::instrument, *round, veltora::view_scope::registry_only,
                 sender());
        show_tab(veltora::form_tab::verification, *round, veltora::view_scope::registry_only,
                 sender());
    });
    make_journal_controls();
    make_check_controls();
    batches.emplace(batch_start::parts{this, &generation, &*generation_shown, &*journal,
                                       [this] { return capture_form(); },
                                       [this] { return templates->path(); },
                                       [this](const QString& folder) {
                                           templates->memory().remember_output_folder(folder);
                                       }},
                    batch_start::seams{choose_directory, confirm_replacement, clock, run_flush});

    // Setting up the form may switch tabs; the operator has left none yet.
    tab_left = {};
}

main_window::~main_window() {
    // Hidden while every member still lives: a date field that holds the focus
    // checks its text as the focus leaves it, and the check reads every part.
    hide();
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
            show_tab(*tab, *rounds->read(), veltora::view_scope::registry_only, sender());
        else
            check(*tab, sender());
    });
    connect(&*dates, &date_fields::date_changed, this, &main_window::check_tab_2);
}

void main_window::resizeEvent(QResizeEvent* event) {
    emit resized();
    QMainWindow::resizeEvent(event);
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
