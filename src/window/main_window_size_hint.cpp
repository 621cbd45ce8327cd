// The size hint: after each round of edits, the form is judged and, while it is
// complete, the batch's largest file is computed in the core without writing
// anything. One pass per round, however many fields a single action changed.

#include "main_window.h"

#include "batch_job.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

void main_window::make_size_hint() {
    hint.emplace(ui.gridLayout_2);
    // Owned, and named, so that a test can wait for the pass that ends a round.
    size_hint_pass.setParent(this);
    size_hint_pass.setObjectName(QStringLiteral("size_hint_pass"));
    size_hint_pass.setSingleShot(true);
    size_hint_pass.setInterval(0);
    connect(&size_hint_pass, &QTimer::timeout, this, &main_window::show_size_hint);
    // The header's spin boxes run no check; they change only the hint.
    for (QSpinBox* header_box : {ui.spinBox_3, ui.spinBox_4})
        connect(header_box, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
            forget_round();
            size_hint_pass.start();
        });
    // One click sets the records-per-file count that fits; the pass that follows
    // clears the warning.
    connect(hint->fix_button, &QToolButton::clicked, this, [this] {
        if (hint->fitting_count() > 0)
            ui.spinBox_4->setValue(hint->fitting_count());
    });
}

// Every value the operator can change under `root` may change the files, and a
// picked date changes its field before its stored date, so the pass waits for
// the event to end. The edit also ends the last round, whose form it changed.
void main_window::watch_for_size(const QWidget* root) {
    const auto again = [this] {
        forget_round();
        size_hint_pass.start();
    };
    for (const QLineEdit* field : root->findChildren<QLineEdit*>())
        connect(field, &QLineEdit::textChanged, this, again);
    for (const QTextEdit* field : root->findChildren<QTextEdit*>())
        connect(field, &QTextEdit::textChanged, this, again);
    for (const QAbstractButton* choice : root->findChildren<QAbstractButton*>())
        connect(choice, &QAbstractButton::toggled, this, again);
    for (const QComboBox* choice : root->findChildren<QComboBox*>())
        connect(choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this, again);
    for (const QSpinBox* number : root->findChildren<QSpinBox*>())
        connect(number, QOverload<int>::of(&QSpinBox::valueChanged), this, again);
    size_hint_pass.start();
}

void main_window::show_size_hint() {
    const std::shared_ptr<const form_round> round = current_round();
    const veltora::form_model& form = round->form;
    const std::optional<veltora::batch_job> job =
        round->complete() ? veltora::batch_job::of(form) : std::nullopt;
    if (!job) {
        hint->hide();
        return;
    }
    const veltora::batch_size sizes = job->sizes();
    const qint64 largest = sizes.largest_file(job->plan.results_in_app);
    // The fitting count is looked for only when it is needed.
    hint->show(largest, largest > veltora::registry_file_limit ? sizes.largest_fitting() : 0);
}
