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

void mark_registry(QWidget* field) {
    field->setStyleSheet(veltora::style_registry);
}

bool is_registry_marked(const QWidget* field) {
    return field->styleSheet() == veltora::style_registry;
}

// The fields of the form's table under the rule that the form's choices make
// count (for a run's number, any of its three pieces may be the one to shorten),
// or the fields of the means page whose rows carry the rule.
std::vector<QWidget*> main_window::widgets_of(const veltora::registry_problem& problem,
                                              const veltora::form_model& form) const {
    std::vector<QWidget*> widgets;
    if (const auto kind = veltora::page_of(problem.rule)) {
        for (const means_page_field& field : page_fields_of(*kind, problem.page))
            if (field.row->rule == problem.rule)
                widgets.push_back(field.widget);
        return widgets;
    }
    for (const veltora::field_row& row : veltora::form_fields())
        if (row.rule == problem.rule && veltora::is_active(form, row))
            widgets.push_back(binding->widgets(row).front());
    return widgets;
}

// Runs after the tab's red marks and alert line are settled: red stays red,
// amber goes only where red is not, and an amber mark that no rule asks for
// any more is taken off.
void main_window::show_registry_rules(const veltora::form_model& form, veltora::form_tab tab) {
    QWidget* const page = ui.tabWidget->widget(int(tab));
    std::vector<QWidget*> amber;
    QStringList alerts;
    if (tab == veltora::form_tab::verification)
        show_shared_sticker(form, amber, alerts);
    for (const veltora::registry_problem& problem : veltora::registry_problems(form)) {
        if (veltora::registry_rule_of(problem.rule).tab != tab)
            continue;
        const QString alert = veltora::registry_alert_text(problem);
        alerts << alert;
        for (QWidget* const field : widgets_of(problem, form)) {
            amber.push_back(field);
            if (!is_marked(field)) {
                mark_registry(field);
                field->setToolTip(alert);
            }
        }
    }
    for (QWidget* const field : page->findChildren<QWidget*>()) {
        if (std::find(amber.begin(), amber.end(), field) != amber.end())
            continue;
        if (is_registry_marked(field)) {
            unmark(field);
            field->setToolTip(QString());
        }
        // Also where a red mark took the amber one's place and left its alert behind.
        show_readable_tip(field);
    }

    QFrame* const alert_line = alert_line_of(tab);
    // A line the tab's check left showing is red, and red says more: what keeps
    // the tab incomplete, in the words the command-line tool uses.
    if (!alert_line->isHidden()) {
        QStringList missing;
        for (const veltora::field_state& state : veltora::judge(form, tab).problems())
            missing << veltora::problem_text(state);
        missing.removeDuplicates();
        alert_line->setToolTip(missing.join(QLatin1Char('\n')));
        return;
    }
    if (alerts.isEmpty())
        return;
    alert_line->setStyleSheet(veltora::alert_line_amber);
    alert_line->setToolTip(alerts.join(QLatin1Char('\n')));
    alert_line->show();
}

QFrame* main_window::alert_line_of(veltora::form_tab tab) const {
    QFrame* const lines[] = {ui.line, ui.line_2, ui.line_3, ui.line_4};
    return lines[int(tab)];
}

// Before a tab's check: an amber line is taken down, so that the check shows
// its own red line on a clean slate and the amber one comes back only if due.
void main_window::clear_registry_line(veltora::form_tab tab) {
    QFrame* const alert_line = alert_line_of(tab);
    if (alert_line->styleSheet() != veltora::alert_line_amber)
        return;
    alert_line->setStyleSheet(veltora::alert_line_red);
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

void main_window::refresh_registry_rules(veltora::form_tab tab) {
    clear_registry_line(tab);
    show_registry_rules(current_form(), tab);
}

// The fields the registry limits follow their edits through the form's binding;
// the batch size in the header decides the longest number of the run and
// whether one sticker goes on many instruments.
void main_window::watch_registry_rules() {
    using veltora::form_tab;
    connect(ui.spinBox_3, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
        refresh_registry_rules(form_tab::instrument);
        refresh_registry_rules(form_tab::verification);
    });
    make_shared_sticker_row();
    // The lines' red as the form gives it, with a tooltip as readable as the line.
    for (const form_tab tab :
         {form_tab::instrument, form_tab::verification, form_tab::means, form_tab::conditions})
        alert_line_of(tab)->setStyleSheet(veltora::alert_line_red);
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

void main_window::show_shared_sticker(const veltora::form_model& form, std::vector<QWidget*>& amber,
                                      QStringList& alerts) {
    const QString shared = veltora::shared_sticker_text(form);
    shared_sticker_row->setVisible(!shared.isEmpty());
    if (shared.isEmpty())
        return;
    const QString& alert = shared;
    shared_sticker_label->setText(alert);
    alerts << alert;
    amber.push_back(ui.lineEdit_12);
    if (!is_marked(ui.lineEdit_12)) {
        mark_registry(ui.lineEdit_12);
        ui.lineEdit_12->setToolTip(alert + form_text::tr(form_text::shared_sticker_advice));
    }
}
