#pragma once

// What the window shows of a generation, applied in one function from the
// machine's view (generation_machine.h): the form and the template commands
// enabled or not, the create button's text and state, the progress bar that
// takes the button's place while files are written, and the generation's own
// status line. The end of a batch is the batch report in the status bar: its
// summary is taken when the batch is handed over, from the same job the writer
// writes, and shown once the machine reaches Done, with the button counting the
// files. A failed batch is told in a box, after the machine is Ready again.

#include "batch_summary.h"
#include "generation_machine.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QAbstractButton;
class QAction;
class QGridLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class batch_report;

namespace veltora {
struct batch_job;
}

class generation_view final : public QObject {
    Q_OBJECT
public:
    struct widgets {
        QWidget* window = nullptr; // the parent of the failure box
        QWidget* form = nullptr;   // the tabs, disabled while a batch runs
        QAction* open_template = nullptr;
        QAction* new_form = nullptr;
        QPushButton* create = nullptr;
        QGridLayout* header = nullptr; // where the progress bar takes the button's place
        QStatusBar* status = nullptr;
        // Where "carry on" types the next numbers: the counter of the number
        // kind chosen, and the sticker field.
        QAbstractButton* serial_chosen = nullptr;
        QLineEdit* serial_counter = nullptr;
        QLineEdit* designation_counter = nullptr;
        QLineEdit* sticker = nullptr;
    };
    generation_view(widgets shown, const generation_machine& machine);

    // The report in the status bar; the window connects its "check" and sets its opener.
    batch_report* report() const { return batch; }
    // Applies the machine's view; the window calls it whenever the machine changes.
    void show();
    // The batch just given to the writer, reported once the machine reaches Done;
    // the last batch's report is withdrawn.
    void handed_over(const veltora::batch_job& job, const QString& directory);
    // A failure as the operator reads it, and the box that tells it.
    static QString failure_text(const veltora::write_failure& failure);
    void report_failure(const QString& message);

signals:
    // Whether the form may be rewritten now, each time the view is applied.
    void form_enabled(bool enabled);
    // A batch's report was shown, once per batch.
    void batch_reported();

private:
    void show_progress_bar();
    void show_batch_report();
    QString done_button_text() const;

    widgets shown;
    const generation_machine& machine;
    batch_report* batch = nullptr;
    QPointer<QProgressBar> bar;
    const char* shown_status = nullptr;                  // the status line the generation last set
    std::optional<veltora::batch_summary> written_batch; // the batch last handed to the writer
    QString written_directory;
    bool report_pending = false;
};
