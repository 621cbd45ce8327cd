/*
 * Keeps one reading of the form together with its verdicts, and renews it after edits. An edit
 * drops the kept round and starts a single-shot timer of zero interval; further edits before the
 * event loop reaches it restart the same timer, so a burst ends in one pass. The pass updates the
 * size hint, if there is one, and then emits round_ended. The first call of current() after an
 * edit reads the form, and later calls share that round until it is dropped.
 */
#include "edit_rounds.h"

#include "batch_job.h"
#include "registry_rules.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

const veltora::tab_verdict& edit_rounds::round::verdict(veltora::form_tab tab) const {
    return verdicts[std::size_t(tab)];
}

bool edit_rounds::round::complete() const {
    return veltora::is_complete(verdicts);
}

edit_rounds::edit_rounds(QObject* owner, std::function<veltora::form_model()> reader)
    : read_form(std::move(reader)) {
    pass.setParent(owner);
    pass.setObjectName(QStringLiteral("size_hint_pass"));
    pass.setSingleShot(true);
    pass.setInterval(0);
    connect(&pass, &QTimer::timeout, this, [this] {
        if (hint)
            show_size_hint();
        emit round_ended();
    });
}

std::shared_ptr<const edit_rounds::round> edit_rounds::read() {
    veltora::form_model form = read_form();
    std::array<veltora::tab_verdict, 4> verdicts = veltora::judge(form);
    // The round is stored before judged() is emitted, so that a slot calling current() gets this
    // round instead of starting another reading.
    last_round = std::make_shared<const round>(round{std::move(form), std::move(verdicts)});
    emit judged();
    return last_round;
}

std::shared_ptr<const edit_rounds::round> edit_rounds::current() {
    return last_round ? last_round : read();
}

void edit_rounds::forget() {
    last_round.reset();
}

void edit_rounds::edited() {
    forget();
    pass.start();
}

void edit_rounds::pass_later() {
    pass.start();
}

// The search covers the widgets below root at the time of the call: one added later needs another
// call, and a repeated call connects the same widgets twice.
void edit_rounds::watch(const QWidget* root) {
    const auto again = [this] { edited(); };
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
    pass.start();
}

void edit_rounds::show_hint_in(QGridLayout* header, const std::vector<QSpinBox*>& header_boxes,
                               QSpinBox* records_per_file) {
    hint.emplace(header);
    for (QSpinBox* const box : header_boxes)
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { edited(); });
    // One click sets the records-per-file count that fits; the pass that follows
    // clears the warning.
    connect(hint->fix_button, &QToolButton::clicked, records_per_file, [this, records_per_file] {
        if (hint->fitting_count() > 0)
            records_per_file->setValue(hint->fitting_count());
    });
}

void edit_rounds::show_size_hint() {
    const std::shared_ptr<const round> now = current();
    const std::optional<veltora::batch_job> job =
        now->complete() ? veltora::batch_job::of(now->form) : std::nullopt;
    if (!job) {
        hint->hide();
        return;
    }
    const veltora::batch_size sizes = job->sizes();
    // A file of exactly the limit is not too large; a fitting count is sought only above it, and 0
    // is passed otherwise.
    const qint64 largest = sizes.largest_file(job->plan.results_in_app);
    // The fitting count is looked for only when it is needed.
    hint->show(largest, largest > veltora::registry_file_limit ? sizes.largest_fitting() : 0);
}
