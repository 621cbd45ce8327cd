#pragma once

// From the create button's click to the hand-over to the generation machine:
// the form read once and the batch built in the core (the invariant record text
// once, the cut into files), then the questions asked in order, each one step
// of the machine's Asking state that may stop the batch before anything is
// written: the registry's rules first, so that the operator can still mend the
// form; the directory; a counter that cuts no batch; a directory in the way of
// one of the batch's files; the files of the batch's names already there; and
// the journal. A batch the journal refused for its repeats is written again,
// repeats recorded, when the operator agrees.
//
// It reaches its window only through what it is given: the window's seams
// (replaceable in tests), the parent of its boxes, and the owned objects it
// hands the batch to.

#include "batch_job.h"
#include "generation_machine.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class generation_view;
class journal_controls;

class batch_start final : public QObject {
    Q_OBJECT
public:
    // The window's seams, read when they are used, so that a test may replace them at any time.
    struct seams {
        const std::function<QString()>& choose_directory;
        const std::function<bool(int count, const QString& first_name)>& confirm_replacement;
        const std::function<QDateTime()>& clock;
        const generation_machine::flush_runner& run_flush;
    };
    struct parts {
        QWidget* window = nullptr; // the parent of the registry's question
        generation_machine* machine = nullptr;
        generation_view* view = nullptr;
        journal_controls* journal = nullptr;
        std::function<veltora::form_model()> read_form;
        // The template behind the form, named in the journal; the folder a batch
        // went to, remembered for the next.
        std::function<QString()> template_path;
        std::function<void(const QString& folder)> remember_folder;
    };
    batch_start(parts given, seams window_seams);

    // The click: nothing, while a generation runs.
    void create();

private:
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
    void stopped_by_journal();

    parts window;
    seams asked;
    // The batch the journal last took, to be written again when its repeats are agreed.
    std::optional<batch_request> journaled_request;
};
