// The registry's rules in the window: a field whose value the registry would
// refuse is marked amber while it keeps no red mark, its tab's alert line turns
// amber and names the rules, and the create button asks before writing such
// files, the size of the files as the batch is cut among the rules. What the
// rules are is the core's (registry_rules.h, batch_rules.h); the gate is not
// touched: a form the registry would refuse can still be written.

#include "main_window.h"

#include "batch_rules.h"
#include "create_question.h"
#include "form_fields.h"
#include "form_texts.h"
#include "registry_rules.h"
#include "style.h"
#include "tab_pages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

#include <algorithm>

QFrame* main_window::alert_line_of(veltora::form_tab tab) const {
    QFrame* const lines[] = {ui.line, ui.line_2, ui.line_3, ui.line_4};
    return lines[int(tab)];
}

// Before tab 3's walk of its strips: an amber line is taken down, so that the
// walk shows its own red line on a clean slate and the amber one comes back
// only if due. The other tabs' views do this themselves.
void main_window::clear_registry_line(veltora::form_tab tab) {
    QFrame* const alert_line = alert_line_of(tab);
    if (alert_colour_of(alert_line) != veltora::alert_colour::amber)
        return;
    set_alert_colour(alert_line, veltora::alert_colour::red);
    alert_line->setToolTip(QString());
    alert_line->hide();
}

bool main_window::confirm_registry_rules(const veltora::form_model& form,
                                         const std::optional<veltora::batch_job>& job) {
    // The size of the files as the batch is cut, as the command-line tool judges
    // it; a counter that does not convert cuts no batch, and stops it next.
    const veltora::batch_rules rules =
        job ? veltora::batch_rules::of(form, job->sizes(), job->plan.results_in_app)
            : veltora::batch_rules{veltora::registry_problems(form)};
    // The registry takes one sticker on many instruments, but the operator is asked all the same.
    const QString shared = veltora::shared_sticker_text(form);
    if (rules.broken.empty() && shared.isEmpty())
        return true;
    QStringList lines;
    if (!rules.broken.empty())
        lines << form_text::tr(form_text::registry_refuses) << rules.lines();
    if (!shared.isEmpty())
        lines << shared + form_text::tr(form_text::shared_sticker_advice);
    return ask_to_create(this, QMessageBox::Warning, form_text::tr(form_text::registry_title),
                         lines.join(QLatin1Char('\n')));
}

void main_window::refresh_registry_rules(const form_round& round, veltora::form_tab tab) {
    show_tab(tab, round, veltora::view_scope::registry_only);
}

// The fields the registry limits follow their edits through the form's binding;
// the batch size in the header decides the longest number of the run and
// whether one sticker goes on many instruments.
void main_window::watch_registry_rules() {
    using veltora::form_tab;
    connect(ui.spinBox_3, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
        const std::shared_ptr<const form_round> round = read_round();
        refresh_registry_rules(*round, form_tab::instrument);
        refresh_registry_rules(*round, form_tab::verification);
    });
    make_shared_sticker_row();
    // The lines' red as the form gives it, amber by their property, with a
    // tooltip as readable as the line.
    for (const form_tab tab :
         {form_tab::instrument, form_tab::verification, form_tab::means, form_tab::conditions}) {
        alert_line_of(tab)->setStyleSheet(veltora::alert_line);
        set_alert_colour(alert_line_of(tab), veltora::alert_colour::red);
    }
}

// In the place of the run's own problem line, which shows only in a run, when
// this one never does; the button types nothing and only ticks "по порядку".
void main_window::make_shared_sticker_row() {
    shared_sticker_row = new QWidget(ui.label_sticker_problem->parentWidget());
    shared_sticker_row->setObjectName(QStringLiteral("shared_sticker_row"));
    shared_sticker_label = new QLabel(shared_sticker_row);
    shared_sticker_label->setObjectName(QStringLiteral("shared_sticker_label"));
    shared_sticker_label->setWordWrap(true);
    shared_sticker_label->setFont(ui.label_sticker_problem->font());
    shared_sticker_label->setStyleSheet(veltora::amber_words);
    auto* const button = new QToolButton(shared_sticker_row);
    button->setObjectName(QStringLiteral("shared_sticker_button"));
    button->setText(form_text::tr(form_text::shared_sticker_run));
    button->setToolTip(form_text::tr(form_text::shared_sticker_run_tip));
    button->setFont(ui.label_sticker_problem->font());
    button->setCursor(Qt::PointingHandCursor);
    auto* const row = new QHBoxLayout(shared_sticker_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(shared_sticker_label, 1);
    row->addWidget(button);
    connect(button, &QToolButton::clicked, ui.checkBox_sticker_run,
            [this] { ui.checkBox_sticker_run->setChecked(true); });
    auto* const grid =
        qobject_cast<QGridLayout*>(ui.label_sticker_problem->parentWidget()->layout());
    int row_at = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(ui.label_sticker_problem), &row_at, &column, &rows,
                          &columns);
    grid->addWidget(shared_sticker_row, row_at, column, rows, columns);
    shared_sticker_row->hide();
}
