// The mode switches: each enables the fields of the chosen alternative,
// disables and unmarks the others, and re-checks the tab whose needs changed.

#include "main_window.h"

namespace {

void set_enabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

} // namespace

void main_window::onClicked_type_SI() {
    QLineEdit* const fields[] = {lineEdit, lineEdit_2, lineEdit_3};
    const int chosen = radioButton->isChecked() ? 0 : radioButton_2->isChecked() ? 1 : 2;
    for (int index = 0; index < 3; ++index) {
        fields[index]->setEnabled(index == chosen);
        if (index != chosen)
            unmark(fields[index]);
    }
    check_tab_1();
}

void main_window::onClicked_zavNumber() {
    const bool serial_numbers = radioButton_4->isChecked();
    // A list in use numbers the chosen kind; its counter fields wait, kept.
    const bool counter = !number_list_in_use;
    set_enabled({lineEdit_5, lineEdit_25, lineEdit_27}, counter && serial_numbers);
    set_enabled({lineEdit_6, lineEdit_26, lineEdit_29}, counter && !serial_numbers);
    unmark(serial_numbers ? lineEdit_29 : lineEdit_27);
    check_tab_1();
}

void main_window::onClicked_applic_inapplic() {
    if (radioButton_8->isChecked()) {
        set_enabled({label_9, lineEdit_12, checkBox_2, checkBox_3}, true);
        lineEdit_13->setEnabled(false);
        unmark(lineEdit_13);
        label_10->setEnabled(false);
        check_tab_2();
    } else {
        check_tab_2();
        set_enabled({label_10, lineEdit_13}, true);
        set_enabled({label_9, lineEdit_12, checkBox_2, checkBox_3}, false);
    }
}

void main_window::onClicked_comboBox() {
    if (comboBox->currentIndex() != 0) {
        toolBox->setEnabled(false);
        label_24->hide();
        line_3->hide();
    } else {
        toolBox->setEnabled(true);
        check_tab_3();
    }
}

// Unchecking loses the description on purpose; clearing the field re-checks
// tab 4 through its change notification.
void main_window::onClicked_checkBox_4() {
    if (checkBox_4->isChecked()) {
        label_30->setEnabled(true);
        textEdit_3->setEnabled(true);
        check_tab_4();
    } else {
        unmark(textEdit_3);
        label_30->setEnabled(false);
        textEdit_3->setEnabled(false);
        textEdit_3->clear();
    }
}
