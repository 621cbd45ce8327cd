/*
 * Turns a change of a switch into two steps: fields are enabled or disabled from a freshly read
 * form model, then, as a rule, a signal asks for a tab's check. The constructor wires the
 * switches, and their handlers share enable_chosen_fields, which runs before the signal so that a
 * listener meets the fields in their new state.
 */
#include "mode_switches.h"

#include "field_marks.h"
#include "form_binding.h"
#include "form_fields.h"
#include "ui_xml_generator_front.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QTextEdit>
#include <QToolBox>

// The values are matched to the struct's members by position, so this order must follow the
// declaration; two swapped labels would still compile.
mode_switches::widgets mode_switches::widgets::of(Ui_MainWindow& ui) {
    return {{ui.radioButton, ui.radioButton_2, ui.radioButton_3},
            {ui.radioButton_4, ui.radioButton_5},
            ui.radioButton_8,
            ui.checkBox_4,
            ui.textEdit_3,
            ui.comboBox,
            ui.toolBox,
            ui.label_24,
            ui.line_3,
            ui.label_9,
            ui.label_10,
            ui.label_30};
}

// The binding is held by reference and must outlive this object. Nothing is enabled or disabled
// here, so the starting state needs a call of enable_chosen_fields.
mode_switches::mode_switches(widgets switches, const form_binding& form,
                             std::function<veltora::form_model()> reader)
    : shown(switches)
    , binding(form)
    , read_form(std::move(reader)) {
    using veltora::form_tab;
    // `toggled` comes on checking and on unchecking, so this one button reports both directions of
    // the choice.
    connect(shown.fit, &QAbstractButton::toggled, this, [this] {
        enable_chosen_fields();
        emit check_asked(form_tab::verification, sender());
    });
    for (QAbstractButton* const variant : shown.variants)
        connect(variant, &QAbstractButton::toggled, this, [this] {
            enable_chosen_fields();
            emit check_asked(form_tab::instrument, sender());
        });
    for (QAbstractButton* const number : shown.numbers)
        connect(number, &QAbstractButton::toggled, this, [this] {
            enable_chosen_fields();
            emit check_asked(form_tab::instrument, sender());
        });
    // Unchecking loses the description on purpose; clearing the field re-checks
    // tab 4 through its change notification.
    connect(shown.reduced_scope, &QAbstractButton::toggled, this, [this] {
        enable_chosen_fields();
        if (shown.reduced_scope->isChecked())
            emit check_asked(form_tab::conditions, sender());
        else
            shown.reduced_scope_text->clear();
    });
    // `activated` comes from the operator's choice, not from setCurrentIndex; code that sets the
    // box must call method_chosen itself.
    connect(shown.method, QOverload<int>::of(&QComboBox::activated), this,
            [this] { method_chosen(sender()); });
}

// A disabled field keeps no red mark; an amber one goes with its tab's next
// check, which also takes its tool tip.
void mode_switches::enable_chosen_fields() {
    const veltora::form_model form = read_form();
    for (const veltora::field_row& row : veltora::form_fields()) {
        // Rows that are always active are passed over, so whatever else disables such a field is
        // not undone here.
        if (row.active == veltora::activation::always)
            continue;
        const bool active = veltora::is_active(form, row);
        for (QWidget* const field : binding.widgets(row)) {
            field->setEnabled(active);
            if (!active && is_marked(field))
                unmark(field);
        }
    }
    using veltora::activation;
    shown.fit_label->setEnabled(veltora::is_active(form, activation::fit));
    shown.unfit_label->setEnabled(veltora::is_active(form, activation::unfit));
    shown.reduced_scope_label->setEnabled(veltora::is_active(form, activation::reduced_scope));
}

void mode_switches::method_chosen(QObject* source) {
    enable_chosen_fields();
    // Index 0 alone unlocks the sections; an empty choice, index -1, locks them like any other
    // method.
    if (shown.method->currentIndex() != 0) {
        shown.means_sections->setEnabled(false);
        shown.means_problem->hide();
        shown.means_line->hide();
    } else {
        shown.means_sections->setEnabled(true);
        emit check_asked(veltora::form_tab::means, source);
    }
}
