// Numbers from a list: the dialog that reads it, the number row that shows it
// in use, the batch size it fixes, and the sticker numbers of tab 2 (one for
// all, a run from the sticker field, or the list's own). What makes a list or a
// run usable is the core's; here is only how it shows.

#include "main_window.h"

#include "form_texts.h"
#include "number_list_dialog.h"

void main_window::make_number_list_controls() {
    ui.label_number_list->hide();
    ui.pushButton_clear_list->hide();
    ui.label_sticker_problem->hide();
    connect(ui.pushButton_number_list, &QPushButton::clicked, this, &main_window::open_number_list);
    connect(ui.pushButton_clear_list, &QPushButton::clicked, this, &main_window::clear_number_list);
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

void main_window::open_number_list() {
    number_list_dialog dialog(this);
    if (choose_number_file)
        dialog.choose_file = choose_number_file;
    if (dialog.exec() != QDialog::Accepted || !dialog.list() || !dialog.list()->usable())
        return;
    use_number_list(dialog.list());
}

void main_window::clear_number_list() {
    use_number_list(nullptr);
}

void main_window::use_number_list(std::shared_ptr<const veltora::number_list> list) {
    number_list_in_use = std::move(list);
    show_number_source();
    check(veltora::form_tab::instrument);
    check_tab_2();
    size_hint_pass.start();
}

// While a list is in use the batch holds exactly its numbers: the batch size
// shows its length and cannot be changed, and the counter fields wait unmarked.
void main_window::show_number_source() {
    const bool listed = number_list_in_use != nullptr;
    ui.label_number_list->setVisible(listed);
    ui.pushButton_clear_list->setVisible(listed);
    // The summary may name numbers too long for the row; the tip shows it whole.
    const QString summary = listed ? number_list_in_use->summary() : QString();
    ui.label_number_list->setText(summary);
    ui.label_number_list->setToolTip(summary);
    if (listed) {
        ui.spinBox_3->setValue(number_list_in_use->size());
        unmark(ui.lineEdit_27);
        unmark(ui.lineEdit_29);
    }
    ui.spinBox_3->setEnabled(!listed);
    onClicked_zavNumber();
}

veltora::sticker_mode main_window::chosen_sticker_mode() const {
    if (number_list_in_use && number_list_in_use->has_stickers())
        return veltora::sticker_mode::from_list;
    return ui.checkBox_sticker_run->isChecked() ? veltora::sticker_mode::run
                                                : veltora::sticker_mode::single;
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
