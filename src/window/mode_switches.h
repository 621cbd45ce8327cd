#pragma once

// The form's mode switches: the instrument's variant, the kind of its number,
// fit or unfit, the reduced scope and the method of verification. Each switch
// enables exactly the fields its choice makes count (the core's table says
// which, from the form model), disables the others and takes their red marks
// off, and asks for the check of the tab whose needs changed. A method without
// means locks the means sections and takes tab 3's line down.

#include "form_model.h"

#include <QObject>

#include <array>
#include <functional>

class QAbstractButton;
class QComboBox;
class QFrame;
class QLabel;
class QTextEdit;
class QToolBox;
class Ui_MainWindow;
class form_binding;

class mode_switches final : public QObject {
    Q_OBJECT
public:
    struct widgets {
        std::array<QAbstractButton*, 3> variants{}; // the instrument's type
        std::array<QAbstractButton*, 2> numbers{};  // serial number or designation
        QAbstractButton* fit = nullptr;
        QAbstractButton* reduced_scope = nullptr;
        QTextEdit* reduced_scope_text = nullptr; // cleared when the scope is full again
        QComboBox* method = nullptr;
        QToolBox* means_sections = nullptr;
        QLabel* means_problem = nullptr;
        QFrame* means_line = nullptr;
        // The labels that grey with their field.
        QLabel* fit_label = nullptr;
        QLabel* unfit_label = nullptr;
        QLabel* reduced_scope_label = nullptr;

        // The form's own widgets in these roles.
        static widgets of(Ui_MainWindow& form);
    };
    mode_switches(widgets shown, const form_binding& binding,
                  std::function<veltora::form_model()> read_form);

    // The one place that enables a field exactly while its choice is made.
    void enable_chosen_fields();
    // The method's choice shown, as its box's activation shows it; `source`
    // started it, if anything did.
    void method_chosen(QObject* source);

signals:
    // The tab whose needs a switch changed is to be checked; `source` is the switch.
    void check_asked(veltora::form_tab tab, QObject* source);

private:
    widgets shown;
    const form_binding& binding;
    std::function<veltora::form_model()> read_form;
};
