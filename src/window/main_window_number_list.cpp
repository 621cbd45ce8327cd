// Numbers from a list (number_list_controls.h): what the window does when a list
// is taken into use or cleared, and the sticker numbers of tab 2 (one for
// all, a run from the sticker field, or the list's own). What makes a list or a
// run usable is the core's; here is only how it shows.

#include "main_window.h"

#include "form_texts.h"
#include "number_list_dialog.h"

void main_window::make_number_list_controls() {
    ui.label_sticker_problem->hide();
    // While a list is in use the counter fields wait unmarked, and the number
    // row shows the list's kind of number.
    connect(&*number_lists, &number_list_controls::list_changed, this, [this] {
        if (number_lists->list()) {
            unmark(ui.lineEdit_27);
            unmark(ui.lineEdit_29);
        }
        onClicked_zavNumber();
        check(veltora::form_tab::instrument);
        check_tab_2();
        size_hint_pass.start();
    });
    connect(ui.checkBox_sticker_run, &QCheckBox::toggled, this, &main_window::check_tab_2);
    // The run's first sticker and the batch size decide whether a run fits; they
    // are re-checked only while a run is asked for, as before otherwise.
    const auto run_changed = [this] {
        if (ui.checkBox_sticker_run->isChecked())
            check_tab_2();
    };
    connect(ui.lineEdit_12, &QLineEdit::textChanged, this, run_changed);
    connect(ui.spinBox_3, QOverload<int>::of(&QSpinBox::valueChanged), this, run_changed);
}

// Part of tab 2's check: stickers from the list leave the sticker field out of
// use. A run the core refuses (not from 11 digits, or past 99999999999) is
// marked at once by the tab's view, its reason under the field.
void main_window::show_sticker_numbers(const veltora::form_model& form) {
    const bool from_list = form.numbers.stickers == veltora::sticker_mode::from_list;
    ui.checkBox_sticker_run->setEnabled(form.fit && !from_list);
    if (form.fit)
        ui.lineEdit_12->setEnabled(!from_list);
    // "Следующая" types into the sticker field, only while it takes a number.
    ui.pushButton_next_sticker->setEnabled(form.fit && !from_list);
    ui.lineEdit_12->setPlaceholderText(from_list ? form_text::tr(form_text::stickers_from_list)
                                                 : QString());
    show_sticker_mode(form);
}

// The field's own number and the "по порядку" tick are not in use while the
// stickers come from the list: greyed, they would still read as the mode in
// use. In their place the row names the list's first and last sticker.
void main_window::show_sticker_mode(const veltora::form_model& form) {
    const bool from_list = form.numbers.stickers == veltora::sticker_mode::from_list &&
                           form.numbers.list && form.numbers.list->has_stickers() &&
                           form.numbers.list->size() > 0;
    if (!stickers_listed) {
        stickers_listed = new QLabel(ui.widget_sticker);
        stickers_listed->setObjectName(QStringLiteral("stickers_listed"));
        stickers_listed->setFont(ui.lineEdit_12->font());
        stickers_listed->setMinimumHeight(ui.lineEdit_12->minimumHeight());
        ui.horizontalLayout_sticker->insertWidget(0, stickers_listed, 1);
    }
    if (from_list)
        stickers_listed->setText(
            form_text::tr(form_text::stickers_listed)
                .arg(form.numbers.list->stickers.at(0), form.numbers.list->stickers.last()));
    stickers_listed->setVisible(from_list);
    ui.lineEdit_12->setVisible(!from_list);
    ui.checkBox_sticker_run->setVisible(!from_list);
}
