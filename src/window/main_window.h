#pragma once

// The main window is the whole program's face: the form (built by uic into a
// private Ui_MainWindow that nothing outside the window reaches), composed of
// small objects it owns and wires together. Tests and other files see only the
// seams, the form model in and out, the commands and a read-only view of a
// generation.
//
// What each owned object does, each free of the window's class:
// - form_binding: the form's widgets bound to the core's table of fields; the
//   whole form read as the core's form model (`current_form`) and typed back.
// - edit_rounds: one round per edit, the form read once and judged once (all
//   four tabs), and the size hint shown after each round.
// - mode_switches: the switches that enable the fields their choices make count.
// - date_fields: the two date fields, typed or picked from their calendars,
//   stored as yyyy-MM-dd.
// - means_strips: the means strips of tab 3, their pages and their verdict.
// - tab_painter: a tab's look, the core's tab view (tab_view.h) applied in one
//   function; a mark is a property the window's style sheet matches.
// - number_list_controls: numbers from a list in place of the counter.
// - generation_view and batch_start: what the window shows of the generation
//   machine, the end-of-batch report, and the questions before a batch is
//   handed to the machine, whose worker writes the files.
// - template_session (with window_memory), journal_controls: templates, the
//   recent ones and what the window remembers; the journal of batches.
// - menu_commands: the instruction overlay and the about box.
//
// What stays here is the wiring: which check an edit runs (an edit of a row's
// widget runs the check its row asks for), the operator's history of tabs left,
// the generation gate, and the close question. Every close request asks for
// confirmation first; the menu and the keys stay live during a batch, an open
// box holds the batch, and a close confirmed during it hides the window and
// ends the program after the batch's last file and flush.

#include "ui_xml_generator_front.h"

#include "batch_start.h"
#include "date_fields.h"
#include "edit_rounds.h"
#include "field_marks.h"
#include "form_binding.h"
#include "generation_view.h"
#include "instruction.h"
#include "journal_controls.h"
#include "means_strips.h"
#include "menu_commands.h"
#include "mode_switches.h"
#include "number_list_controls.h"
#include "tab_painter.h"
#include "template_session.h"

#include "batch_job.h"
#include "form_model.h"
#include "generation_machine.h"
#include "tab_view.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

private:
    // The form as uic builds it; only the window reaches its widgets.
    Ui_MainWindow ui;

    Instruction* instruction = nullptr;
    generation_machine generation;

    // The objects the window is composed of, made in the constructor in the
    // order their wiring needs. The form's widgets bound to the form's table.
    std::optional<form_binding> binding;
    // Numbers from a list: the dialog, a list taken into use (null: the counter again).
    std::optional<number_list_controls> number_lists;
    // The mode switches, which enable the fields their choices make count.
    std::optional<mode_switches> switches;
    // The two date fields and their calendars.
    std::optional<date_fields> dates;
    // One round per edit, and the size hint shown after each.
    std::optional<edit_rounds> rounds;
    // The means strips of tab 3.
    std::optional<means_strips> strips;
    // What the checks show on the tabs.
    std::optional<tab_painter> painter;
    // What the window shows of a generation, and the end-of-batch report.
    std::optional<generation_view> generation_shown;
    // The opened template, the recent ones and what the window remembers.
    std::optional<template_session> templates;
    // The journal: the question before writing, the worker's steps around the
    // writer, the sticker roll and its location.
    std::optional<journal_controls> journal;
    // The help menu: the instruction overlay and the about box.
    std::optional<menu_commands> commands;
    // The click on the create button, the questions before a batch, the hand-over.
    std::optional<batch_start> batches;

    void bind_form();
    void connect_fields();
    // The form as the checks read it; a typed counter that does not convert is
    // marked at once.
    veltora::form_model capture_form();
    void make_number_list_controls();
    void make_template_session();
    void make_journal_controls();
    void make_check_controls();

    // The operator's history: the tab now shown, and the tabs left at least once.
    // Whole-tab checking starts for a tab once the operator has left it (tab 3 is
    // always checked whole); until then only the field that changed shows its mark.
    // Whether a tab is complete is never kept: each check reads it from the verdict.
    int tabCurrIndex = 0;
    std::array<bool, 4> tab_left{};
    void test_filled_tabs();

    // Checks and the generation gate. Each check reads a round and shows the
    // tab's view; `source` is the widget whose signal started it, if any.
    // Tabs 1 and 4 share one check, as nothing but their fields sets them apart.
    void check(veltora::form_tab tab, QObject* source);
    void check_tab_2(QObject* source);
    void check_tab_3(QObject* source);
    void show_tab(veltora::form_tab tab, const edit_rounds::round& round, veltora::view_scope scope,
                  QObject* source);
    void start_to_create_application();
    void start_to_create_application(const edit_rounds::round& round);
};
