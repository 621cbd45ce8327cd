#pragma once

#include "generation_machine.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QLineEdit;
class QStatusBar;
class QThread;
class QWidget;
namespace veltora {
struct batch_job;
}

// The journal as the window uses it: the question before writing when it cannot
// be opened, the worker's steps that claim a batch and record its files, the box
// when the batch repeats numbers already written, the sticker roll continued by
// "Следующая: N", and where the journal lives. What the journal keeps and
// refuses is the core's (journal.h, journaled_batch.h).
class journal_controls final : public QObject {
    Q_OBJECT
public:
    struct widgets {
        QWidget* window = nullptr; // the parent of every box
        QAbstractButton* next_sticker = nullptr;
        QLineEdit* sticker_field = nullptr; // where "Следующая" types
        QAction* change_location = nullptr;
        QStatusBar* status = nullptr;
    };

    // `location` and `ask_location` are the window's seams, read when used: where
    // the journal is (empty function: no journal), and the question for a new
    // location (a null text: cancelled).
    journal_controls(widgets shown, const std::function<QString()>& location,
                     const std::function<QString(const QString& current)>& ask_location);
    // Waits for the reader of the sticker roll.
    ~journal_controls() override;

    // Quick, on the window's thread, before a batch: sets `journal` to the
    // location the batch is recorded in (null: written without one), asking
    // first when the journal cannot be opened.
    generation_machine::answer open(QString& journal);
    // The worker's steps for a batch recorded in `journal` (null: none steps). The
    // batch's template is named and kept with it.
    generation_machine::worker_steps steps(const veltora::batch_job& job, const QString& directory,
                                           const QString& journal, const QString& template_path,
                                           bool allow_repeats);
    // After the journal stopped the last batch before its first file: true when
    // the operator agreed to write its repeats; else `failure` says why it stopped
    // (empty: the operator declined).
    bool repeats_agreed(QString& failure);
    // A journal that failed while the last batch was written, for the operator.
    QString gap() const;
    void report_gap();
    // Reads the roll again: after each batch and each change of the journal, one
    // reading at a time.
    void show_next_sticker();

private:
    struct run;
    void change_location();

    widgets shown;
    const std::function<QString()>& location;
    const std::function<QString(const QString& current)>& ask_location;
    std::shared_ptr<run> journaling; // the batch last handed to the worker
    QString next_sticker;            // the sticker "Следующая" types; empty: none known
    // The roll is read on a thread of its own: in a shared journal the query may
    // take a while, and the window never waits for it.
    std::unique_ptr<QThread> sticker_reader;
    bool read_again = false;
};
