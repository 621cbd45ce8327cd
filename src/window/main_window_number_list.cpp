// Numbers from a list (number_list_controls.h) and the sticker mode: what the
// window re-checks when a list is taken into use or cleared, or the run's tick,
// first sticker or length changes. What makes a list or a run usable is the
// core's; how the sticker row shows it is the tab painter's.

#include "main_window.h"

void main_window::make_number_list_controls() {
    // While a list is in use the counter fields wait unmarked, and the number
    // row shows the list's kind of number.
    connect(&*number_lists, &number_list_controls::list_changed, this, [this] {
        if (number_lists->list()) {
            unmark(ui.lineEdit_27);
            unmark(ui.lineEdit_29);
        }
        // As the number-mode switch does (the row's fields follow the list), then
        // the tabs the list changes.
        switches->enable_chosen_fields();
        check(veltora::form_tab::instrument, sender());
        check_tab_2(sender());
        rounds->pass_later();
    });
    connect(ui.checkBox_sticker_run, &QCheckBox::toggled, this, [this] { check_tab_2(sender()); });
    // The run's first sticker and the batch size decide whether a run fits; they
    // are re-checked only while a run is asked for, as before otherwise.
    const auto run_changed = [this] {
        if (ui.checkBox_sticker_run->isChecked())
            check_tab_2(sender());
    };
    connect(ui.lineEdit_12, &QLineEdit::textChanged, this, run_changed);
    connect(ui.spinBox_3, QOverload<int>::of(&QSpinBox::valueChanged), this, run_changed);
}
