#pragma once

// One round per edit: the form read once and judged once (all four tabs), and
// that round standing for everything the edit shows until the next edit of a
// value forgets it. Every value widget the window watches ends the round it
// changes; one pass follows each round of edits, however many fields a single
// action changed (a picked date changes its field before its stored date, so
// the pass waits for the event to end). The pass shows the size hint under the
// create button, the largest file the batch would write while the form is
// complete, computed in the core without writing anything, and then tells
// whoever else follows the rounds (the template's changed mark, the batch
// report). Reading the form is the window's; judging it is the core's.

#include "form_model.h"
#include "size_hint.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGridLayout;
class QSpinBox;

class edit_rounds final : public QObject {
    Q_OBJECT
public:
    struct round {
        veltora::form_model form;
        std::array<veltora::tab_verdict, 4> verdicts;
        const veltora::tab_verdict& verdict(veltora::form_tab tab) const;
        bool complete() const;
    };

    // `read_form` reads the whole form; the pass's timer is a child of `owner`,
    // named "size_hint_pass", so that a test can wait for the pass that ends a round.
    edit_rounds(QObject* owner, std::function<veltora::form_model()> read_form);

    // A check runs because something changed: it always reads afresh, and the
    // round it reads stands for those that follow it within the same edit.
    // Shared, so that a check keeps the round it read whatever an edit during it forgets.
    std::shared_ptr<const round> read();
    // The round of the last check, unless a value was edited since.
    std::shared_ptr<const round> current();
    // A value changed without a notification the rounds watch (a closed page).
    void forget();
    // The last round is over: forgotten, and a pass asked for.
    void edited();
    // A pass asked for without forgetting the round.
    void pass_later();
    // Every value the operator can change under `root` ends the round it changes.
    void watch(const QWidget* root);
    // The size hint in the header's grid; the header's spin boxes (the batch
    // size, the records per file) change nothing but the files, and the hint's
    // fix button sets the records per file that fits.
    void show_hint_in(QGridLayout* header, const std::vector<QSpinBox*>& header_boxes,
                      QSpinBox* records_per_file);

signals:
    // A round was read and judged.
    void judged();
    // The pass after a round of edits ran, the size hint shown.
    void round_ended();

private:
    void show_size_hint();

    std::function<veltora::form_model()> read_form;
    std::shared_ptr<const round> last_round;
    QTimer pass;
    std::optional<size_hint> hint;
};
