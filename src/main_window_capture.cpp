// Copying the form into the record. Texts are taken as typed; the fields of an
// alternative are chosen by its radio buttons, never by their enabled state.

#include "main_window.h"

#include "tab_pages.h"

namespace {

// The special value text of the year box: no year given.
const QString no_year = QStringLiteral("-");

} // namespace

QLineEdit* main_window::chosen_counter_field() const {
    return radioButton_4->isChecked() ? lineEdit_27 : lineEdit_29;
}

void main_window::capture_tab_1() {
    if (radioButton->isChecked())
        record.mitypeNumber = lineEdit->text();
    else if (radioButton_2->isChecked())
        record.mitypeNumber = lineEdit_2->text();
    else if (radioButton_3->isChecked())
        record.mitypeNumber = lineEdit_3->text();
    record.modification = lineEdit_4->text();

    const QString year = spinBox->text();
    record.manufactureYear = year == no_year ? std::nullopt : std::optional<int>(year.toInt());

    const bool serial_numbers = radioButton_4->isChecked();
    QLineEdit* const counter_field = chosen_counter_field();
    record.prefix_zav_number = (serial_numbers ? lineEdit_5 : lineEdit_6)->text();
    record.counter_text = counter_field->text();
    record.counter_zav_number.reset();
    record.zav_len = veltora::counter_width(record.counter_text);
    if (!record.counter_text.isEmpty())
        check_zav_number_is_int(counter_field);
    record.tail_zav_number = (serial_numbers ? lineEdit_25 : lineEdit_26)->text();
}

void main_window::check_zav_number_is_int(QLineEdit* counter_field) {
    record.counter_zav_number = veltora::whole_number::from_text(record.counter_text);
    if (!record.counter_zav_number)
        mark(counter_field);
}

void main_window::capture_tab_2() {
    record.signCipher = lineEdit_7->text().toUpper();
    record.miOwner = lineEdit_8->text();
    record.method = lineEdit_11->text();
    record.metrologist = lineEdit_14->text();
    record.calibration = checkBox->isChecked();
    record.stickerNum = lineEdit_12->text();
    record.signPass = checkBox_2->isChecked();
    record.signMi = checkBox_3->isChecked();
    record.reasons = lineEdit_13->text();
}

void main_window::capture_tab_3() {
    record.npe_number = lineEdit_15->text();
    record.uve_number = lineEdit_16->text();
    record.mieta_number = lineEdit_17->text();
    record.reagent_number = lineEdit_18->text();
    record.oMethod = comboBox->currentIndex();
}

void main_window::capture_tab_4() {
    record.temperature = lineEdit_19->text();
    record.pressure = lineEdit_20->text();
    record.hymidity = lineEdit_21->text();
    record.other = lineEdit_28->text();
    record.structure = textEdit_2->toPlainText();
    record.characteristics = textEdit_3->toPlainText();
    record.additional_info = textEdit_4->toPlainText();
}

void main_window::update_data() {
    capture_tab_1();
    capture_tab_2();
    capture_tab_3();
    capture_tab_4();
}

namespace {

// Every tab of a means strip but the last, which is the add tab.
template <typename Page> std::vector<const Page*> data_tabs(const QTabWidget* strip) {
    std::vector<const Page*> pages;
    for (int index = 0; index + 1 < strip->count(); ++index)
        if (const auto* page = qobject_cast<const Page*>(strip->widget(index)))
            pages.push_back(page);
    return pages;
}

} // namespace

veltora::record_choices main_window::record_choices() const {
    veltora::record_choices choices;
    choices.type = radioButton->isChecked()     ? veltora::type_variant::registry_number
                   : radioButton_2->isChecked() ? veltora::type_variant::type_title
                                                : veltora::type_variant::legacy_title;
    choices.serial_numbers = radioButton_4->isChecked();
    choices.primary = radioButton_6->isChecked();
    choices.fit = radioButton_8->isChecked();
    choices.reduced_scope = checkBox_4->isChecked();
    for (const TabPage_SO* page : data_tabs<TabPage_SO>(tabWidget_2))
        choices.reference_materials.push_back(
            {page->lineEditType->text(), page->spinBoxManufYear->value(),
             page->lineEditSerialNumber->text(), page->lineEditSpecifications->text()});
    for (const TabPage_SI* page : data_tabs<TabPage_SI>(tabWidget_3))
        choices.measuring_instruments.push_back({page->lineEditTypeSI->text(),
                                                 page->lineEditZavNumber->text(),
                                                 page->lineEditInventory->text()});
    return choices;
}

void main_window::collecting_data() {
    record_text = veltora::collecting_data(record, record_choices());
}
