#pragma once

// The main window is the whole program's face: the form (built by uic into a
// private Ui_MainWindow that nothing outside the window reaches), the live
// checks that mark fields and open the generation gate, and the hand-over to the
// core writer. Tests and other files see only the seams, the form model in and
// out, the commands and a read-only view of a generation.
//
// The window reads the whole form as the core's form model (`current_form`),
// through the form's binding (form_binding.h), which walks the core's table of
// fields: each row names its widget, and an edit of a row's widget runs the
// check its row asks for. The window keeps no record of its own: the core
// judges each tab from that model, and the batch job captures the record from
// it when a batch starts. Every edit is one round: the form is read once and
// judged once (all four tabs), and the edited tab's look, the gate, the size
// hint and the title's unsaved star all follow from that round. A tab's look
// is the core's tab view (tab_view.h), computed from the round and from what
// the tab shows as the check starts, and applied in one function; a mark is a
// property the window's style sheet matches. The create button hands over to
// the generation machine, which owns a generation from the click to the ready
// state: the window reads the form again, has the core build the batch (the
// invariant record text once, the cut into files), asks its questions in order
// (the directory, and, when files of the batch's names are there already,
// whether to replace exactly those), and
// the machine's worker thread lets the core's batch writer write the files and
// put them on disk, reporting each file to the progress bar; the agreed files the
// batch did not write over are removed after it, and the batch report says so. What the tabs, the
// button, the bar and the status line show of a generation is set in one
// function, from the machine's state.
//
// The two date fields store their dates as yyyy-MM-dd whether typed or picked
// from their calendar pop-ups, and re-check tab 2. The means strips of tab 3
// grow and shrink as the operator adds and closes tabs; each new tab's fields
// run the tab-3 check, and the capture reads the data tabs in tab order.
//
// The menu opens the instruction overlay (a child covering the whole window)
// and the about box; every close request asks for confirmation first. The menu
// and the keys stay live during a batch; an open box holds the batch, and a
// close confirmed during it hides the window and ends the program after the
// batch's last file and flush.
//
// "Номера из списка…" opens the list dialog; an accepted list replaces the
// counter of the chosen kind of number and fixes the batch size to its length
// until "Очистить список". The list and the sticker mode ("по порядку", or the
// list's stickers) travel in the form model, so the checks, the size hint,
// templates and the batch job all see them without a path of their own.
//
// The journal: before a batch is written the window opens the journal it is
// given (a question when it cannot); the worker opens its own connection, claims
// the batch's stickers and instruments (a refusal for repeats comes back as a
// box, and "Создать" writes the batch again, repeats allowed and recorded), and
// records each file as it is published. "Следующая: N" beside the sticker run
// offers the sticker after the highest this workstation holds.
//
// Templates (template_session.h) keep the whole form as the core's form model:
// saving writes current_form(), opening reads and validates the whole file in
// the core and only then lets show_form() type it in, checks included. While the form is complete,
// the size hint under the create button shows the largest file the batch would
// write, recomputed once after each round of edits.

#include "ui_xml_generator_front.h"

#include "batch_report.h"
#include "calendar.h"
#include "form_binding.h"
#include "instruction.h"
#include "journal_controls.h"
#include "means_strip.h"
#include "number_list_controls.h"
#include "size_hint.h"
#include "template_session.h"

#include "batch_job.h"
#include "form_model.h"
#include "generation_machine.h"
#include "page_fields.h"
#include "registry_rules.h"
#include "tab_view.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QProgressBar;
class TabPage_SI;
class TabPage_SO;
struct means_page_field;

class main_window : public QMainWindow {
    Q_OBJECT
public:
    explicit main_window(QWidget* parent = nullptr);
    ~main_window() override;

    // Asks the operator for the directory of a batch; an empty path means
    // cancelled. Replaceable, so that tests need no modal chooser.
    std::function<QString()> choose_directory;
    // Asks whether `count` existing files, the first named `first_name`, may be
    // replaced. Replaceable, so that tests need no modal box.
    std::function<bool(int count, const QString& first_name)> confirm_replacement;
    // The local time at which the replace question looks for files and each file
    // is started (on the worker thread); empty: the writer's own clock.
    // Replaceable, so that tests can turn the minute.
    std::function<QDateTime()> clock;
    // Runs the flush that ends a batch, on the batch's worker thread, and returns
    // its failure, if any; empty runs it in place. Replaceable, so that tests can
    // make it slow or fail.
    generation_machine::flush_runner run_flush;
    // Ask for the template file to open and to save; an empty path means
    // cancelled. Replaceable, so that tests need no modal chooser.
    std::function<QString()> choose_template_to_open;
    std::function<QString()> choose_template_to_save;
    // The list dialog's file chooser when set (else the dialog's own); replaceable,
    // so that tests need no modal chooser.
    std::function<QString()> choose_number_file;

    // Where the journal of batches is (journal_location::parse), read before each
    // batch; empty: batches are written without a journal. The program gives the
    // settings' journal, tests a file of their own.
    std::function<QString()> journal_location;
    // Asks for the journal's new location, showing the current one; a null text
    // means cancelled. Replaceable, so that tests need no modal box.
    std::function<QString(const QString& current)> ask_journal_location;
    // Asks which application files to check (the menu's "Проверить файлы…");
    // empty: none. Tests give their own.
    std::function<QStringList()> ask_files_to_check;
    // Asks which folder's application files to check (the menu's "Проверить
    // папку…"); empty: none. Tests give their own.
    std::function<QString()> ask_folder_to_check;
    // The last check's dialog, while it lives.
    class check_files_view* check_view = nullptr;
    // Checks the files or folders in a dialog of its own, against the journal.
    void check_files(const QStringList& paths);

    // Everything the operator entered, as the core's form model, and its inverse:
    // every widget set from a model as the operator would type it, then every
    // tab checked in full.
    veltora::form_model current_form() const;
    void show_form(const veltora::form_model& form);

    // Opening a template, chosen or at `path` (the command line), as the menu
    // opens one: the template session asks first when the form holds unsaved work.
    void open_form_template();
    void open_template_file(const QString& path);

    // What a generation is doing, for those that must wait for it (tests, the
    // benchmark); the screen shows the same through the button, bar and status.
    bool generating() const;
    generation_machine::state generation_state() const;
    // Seams of the generation: how long its Done is shown, and a hold that keeps
    // its worker from starting another file, flush or report while it lives.
    void set_completion_interval(int milliseconds);
    std::unique_ptr<generation_machine::hold> hold_generation();

signals:
    void resized();
    // The whole form was read from its widgets, and judged: once per round of an
    // edit, however many of the tab's look, the gate, the size hint and the
    // unsaved star follow from it; those that care how often count them.
    void form_read() const;
    void form_judged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Keeps the alert lines over their tab titles wherever the font puts them,
    // and opens a date field's calendar when the field takes the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The form as uic builds it; only the window reaches its widgets.
    Ui_MainWindow ui;

    QPointer<QProgressBar> progressBar;
    Instruction* instruction = nullptr;
    generation_machine generation;

    // The stored dates behind the two date fields, as yyyy-MM-dd; typed or picked.
    QString stored_vrf_date;
    QString stored_valid_date;

    // The operator's history: the tab now shown, and the tabs left at least once.
    // Whole-tab checking starts for a tab once the operator has left it (tab 3 is
    // always checked whole); until then only the field that changed shows its mark.
    // Whether a tab is complete is never kept: each check reads it from the verdict.
    int tabCurrIndex = 0;
    std::array<bool, 4> tab_left{};
    bool was_left(veltora::form_tab tab) const;

    // Numbers from a list: the dialog, a list taken into use (null: the counter again).
    std::optional<number_list_controls> number_lists;

    // The size hint, shown while the form is complete.
    std::optional<size_hint> hint;
    void show_size_hint();

    // The form as the checks read it; a typed counter that does not convert is
    // marked at once.
    veltora::form_model capture_form();

    // One round per edit: the form read once and judged once, and everything the
    // edit changes shown from it. A round stands until the next edit of a value,
    // so the size hint's pass after a check reads and judges nothing again.
    struct form_round {
        veltora::form_model form;
        std::array<veltora::tab_verdict, 4> verdicts;
        const veltora::tab_verdict& verdict(veltora::form_tab tab) const;
        bool complete() const;
    };
    // Shared, so that a check keeps the round it read whatever an edit during it forgets.
    std::shared_ptr<const form_round> last_round;
    std::shared_ptr<const form_round> read_round();
    std::shared_ptr<const form_round> current_round();
    void forget_round();

    // Checks and the generation gate.
    // Runs the check of `tab`; tabs 1 and 4 share one, as nothing but their
    // fields sets them apart.
    void check(veltora::form_tab tab);
    void check_tab_2();
    void check_tab_3();
    void test_filled_tabs();
    void start_to_create_application();
    void start_to_create_application(const form_round& round);

    // Mode switches.
    void onClicked_type_SI();
    void onClicked_zavNumber();
    void onClicked_applic_inapplic();
    void onClicked_comboBox();
    void onClicked_checkBox_4();

    // Dates, typed or picked from the calendar pop-ups.
    std::unique_ptr<Calendar> calendar_vrf;
    std::unique_ptr<Calendar> calendar_valid;
    void dateValidator();
    void vrf_date();
    void valid_date();
    void vrfDateClear();
    void validDateClear();

    // The means strips of tab 3.
    void create_first_tabs();
    void add_tab_SO();
    void add_tab_SI();
    void closeTab_SO(int index);
    void closeTab_SI(int index);

    // Generation: the click, and what the window shows of the machine's state.
    void create();
    void show_generation();
    void hidePushButtonShowProgressBar();

    // The end of a batch, in the status bar until the next edit.
    batch_report* report = nullptr;

    // Menu commands and the instruction overlay.
    void instruction_page_open();
    void close_instruction();
    void resizeInstruction();
    void info_page();

    // The widgets that show a judged field's mark: one, or for a measuring
    // instrument's number both of its fields. A date conflict and the lack of
    // any means have messages of their own and mark nothing.
    std::vector<QWidget*> widgets_of(const veltora::field_state& state) const;
    QWidget* widget_of(veltora::form_field field) const;
    // The form's widgets bound to the form's table; made once the form is set up.
    std::optional<form_binding> binding;
    void bind_form();
    // The one place that enables a field exactly while its choice is made.
    void enable_chosen_fields();
    // The data tabs of the two means strips, in tab order, as the form model
    // numbers its pages.
    std::vector<TabPage_SO*> reference_material_pages() const;
    std::vector<TabPage_SI*> measuring_instrument_pages() const;
    // The fields of data tab `page` of a strip, with their rows; none past its last tab.
    std::vector<means_page_field> page_fields_of(veltora::means_page kind, int page) const;

    // A tab's look: the core's view of it computed once from the round and from
    // what the tab shows as the check starts (its red marks, its line), then
    // applied in one function. Until the tab was left, only the widget whose
    // signal started the check has its mark decided.
    void show_tab(veltora::form_tab tab, const form_round& round, veltora::view_scope scope);
    void show_tab_view(const veltora::tab_view& view,
                       const std::map<veltora::mark_place, QWidget*>& widgets);
    std::map<veltora::mark_place, QWidget*> widgets_of_places(const veltora::form_model& form,
                                                              veltora::form_tab tab) const;
    // Tab 3's strips mark their pages as they visit them.
    void show_mark(const veltora::field_state& state);
    void make_calendars();
    Calendar& calendar_of(const QLineEdit* date_field) const;
    QString& stored_date_of(const QLineEdit* date_field);
    void date_field_event(QLineEdit* date_field, const QEvent* event);
    void validate_date(QLineEdit* date_field);
    void commit_typed_dates();
    void take_picked_date(QLineEdit* date_field);
    void clear_date(QLineEdit* date_field);
    bool calendar_open = false;
    QLineEdit* focus_returning_from_calendar = nullptr;

    void make_means_strips();
    void rebuild_strips(const veltora::form_model& form);
    void show_date(QLineEdit* date_field, const QString& stored);
    void make_size_hint();
    void watch_for_size(const QWidget* root);
    QTimer size_hint_pass;
    void open_strip(means_strip& strip, void (main_window::*add_tab)());
    void add_means_tab(means_strip& strip, QWidget* page);
    // One path for both kinds of means page the operator adds, and one for the
    // pages of a template; both wire a page's fields the same way.
    template <typename Page> void add_means_page(means_strip& strip);
    void wire_means_page(const std::vector<means_page_field>& fields);
    template <typename Page>
    void show_means_pages(means_strip& strip, const std::vector<typename Page::value_type>& values);
    void connect_page_fields(const std::vector<means_page_field>& fields);
    void close_means_tab(means_strip& strip, int index);
    void strip_emptied();
    void empty_strip(means_strip& strip);
    std::optional<means_strip> strip_SO;
    std::optional<means_strip> strip_SI;
    void check_reference_materials(const veltora::tab_verdict& verdict);
    void check_measuring_instruments(const veltora::form_model& form,
                                     const veltora::tab_verdict& verdict);
    void accept_means_tab(QTabWidget* strip, int index, const char* title);
    void report_means_tab(QTabWidget* strip, int index, const char* title, const char* message);
    void show_tab_3_problem(const QString& message);

    // The registry's rules: the box before writing, and the amber layer of a
    // tab's view when only a field the registry limits changed.
    void clear_registry_line(veltora::form_tab tab);
    QFrame* alert_line_of(veltora::form_tab tab) const;
    bool confirm_registry_rules(const veltora::form_model& form,
                                const std::optional<veltora::batch_job>& job);
    void watch_registry_rules();
    void refresh_registry_rules(const form_round& round, veltora::form_tab tab);
    // One sticker on many fit instruments: its line under the sticker field, with
    // the one click that makes the field the first of a run.
    QWidget* shared_sticker_row = nullptr;
    QLabel* shared_sticker_label = nullptr;
    void make_shared_sticker_row();

    void place_alert_lines();
    void connect_fields();
    // The questions asked before a batch is written, each one step of the machine's
    // Asking state, and what the operator is told when a batch stops.
    struct batch_request {
        std::optional<veltora::batch_job> job;
        QString directory;
        QStringList agreed; // the earlier files the operator agreed to replace
        QString journal;    // the journal's location; null: written without one
    };
    void start_writing(const batch_request& batch, bool allow_repeats);
    generation_machine::answer ask_registry_rules(const veltora::form_model& form,
                                                  const std::optional<veltora::batch_job>& job);
    generation_machine::answer ask_directory(batch_request& batch);
    generation_machine::answer check_counter(const batch_request& batch);
    generation_machine::answer check_directory_in_the_way(const batch_request& batch);
    generation_machine::answer ask_replacement(batch_request& batch);

    // The journal: the question before writing, the worker's steps around the
    // writer, the sticker roll and its location; the batch it last took, to be
    // written again when its repeats are agreed.
    std::optional<journal_controls> journal;
    std::optional<batch_request> journaled_request;
    void batch_stopped_by_journal();
    QString journal_gap() const;
    void report_journal_gap();
    void make_journal_controls();
    void make_check_controls();
    void show_next_sticker();
    void make_number_list_controls();
    void show_sticker_numbers(const veltora::form_model& form);
    // With stickers from the list the row says so in place of the field and its tick.
    QLabel* stickers_listed = nullptr;
    void show_sticker_mode(const veltora::form_model& form);
    static QString failure_text(const veltora::write_failure& failure);
    void report_failure(const QString& message);
    const char* shown_status = nullptr; // the status line the generation last set
    void make_batch_report();
    void batch_handed_over(const veltora::batch_job& job, const QString& directory);
    void show_batch_report();
    QString done_button_text() const;
    std::optional<veltora::batch_summary> written_batch; // the batch last handed to the writer
    QString written_directory;
    bool report_pending = false;

    // The opened template, the recent ones and what the window remembers.
    std::optional<template_session> templates;
    void make_template_session();
    std::vector<QWidget*> alert_widgets() const;

    // Readable fields: tooltips from the rules, captions over the number fields.
    void make_number_captions();
    void give_tooltips();
    void give_page_tooltips(const std::vector<means_page_field>& fields);
    std::vector<QLabel*> number_captions;
};

// A field's mark is its "mark" property, which the window's style sheet
// matches: red, amber for a value the registry would refuse, or none.
void set_mark(QWidget* field, veltora::field_mark mark);
void mark(QWidget* field);
void unmark(QWidget* field);
bool is_marked(const QWidget* field);
void mark_registry(QWidget* field);
bool is_registry_marked(const QWidget* field);
// An alert line's colour is its "alert" property, matched by its own style sheet.
void set_alert_colour(QWidget* alert_line, veltora::alert_colour colour);
veltora::alert_colour alert_colour_of(const QWidget* alert_line);
// A field's own tooltip (its label and rule) is kept on the field: the
// registry's alert takes its place while the value is refused, and it comes back.
void give_readable_tip(QWidget* field, const QString& tip);
void show_readable_tip(QWidget* field);
