// The form read as one plain value: every widget the operator fills, as typed,
// every choice, the stored dates and the data tabs of both strips in tab order.
// The core turns it into the record and judges it; nothing here decides a rule.

#include "main_window.h"

#include "tab_pages.h"

namespace {

// The special value text of the year box: no year given.
const QString no_year = QStringLiteral("-");

// Every tab of a means strip but the last, which is the add tab.
template <typename Page> std::vector<const Page*> data_tabs(const QTabWidget* strip) {
    std::vector<const Page*> pages;
    for (int index = 0; index + 1 < strip->count(); ++index)
        if (const auto* page = qobject_cast<const Page*>(strip->widget(index)))
            pages.push_back(page);
    return pages;
}

} // namespace

veltora::form_model main_window::current_form() const {
    veltora::form_model form;
    form.total_results = spinBox_3->value();
    form.results_in_app = spinBox_4->value();

    form.type = radioButton->isChecked()     ? veltora::type_variant::registry_number
                : radioButton_2->isChecked() ? veltora::type_variant::type_title
                                             : veltora::type_variant::legacy_title;
    form.mitypeNumber = lineEdit->text();
    form.crtmitypeTitle = lineEdit_2->text();
    form.milmitypeTitle = lineEdit_3->text();
    form.modification = lineEdit_4->text();
    const QString year = spinBox->text();
    form.manufactureYear = year == no_year ? std::nullopt : std::optional<int>(spinBox->value());
    form.serial_numbers = radioButton_4->isChecked();
    form.serial_prefix = lineEdit_5->text();
    form.serial_counter = lineEdit_27->text();
    form.serial_tail = lineEdit_25->text();
    form.designation_prefix = lineEdit_6->text();
    form.designation_counter = lineEdit_29->text();
    form.designation_tail = lineEdit_26->text();

    form.signCipher = lineEdit_7->text();
    form.miOwner = lineEdit_8->text();
    form.vrfDate = record.vrfDate;
    form.validDate = record.validDate;
    form.method = lineEdit_11->text();
    form.primary = radioButton_6->isChecked();
    form.calibration = checkBox->isChecked();
    form.fit = radioButton_8->isChecked();
    form.stickerNum = lineEdit_12->text();
    form.signPass = checkBox_2->isChecked();
    form.signMi = checkBox_3->isChecked();
    form.reasons = lineEdit_13->text();
    form.metrologist = lineEdit_14->text();

    form.oMethod = comboBox->currentIndex();
    form.npe_number = lineEdit_15->text();
    form.uve_number = lineEdit_16->text();
    form.mieta_number = lineEdit_17->text();
    form.reagent_number = lineEdit_18->text();
    for (const TabPage_SO* page : data_tabs<TabPage_SO>(tabWidget_2))
        form.reference_materials.push_back(
            {page->lineEditType->text(), page->spinBoxManufYear->value(),
             page->lineEditSerialNumber->text(), page->lineEditSpecifications->text()});
    for (const TabPage_SI* page : data_tabs<TabPage_SI>(tabWidget_3))
        form.measuring_instruments.push_back({page->lineEditTypeSI->text(),
                                              page->lineEditZavNumber->text(),
                                              page->lineEditInventory->text()});

    form.temperature = lineEdit_19->text();
    form.pressure = lineEdit_20->text();
    form.hymidity = lineEdit_21->text();
    form.other = lineEdit_28->text();
    form.structure = textEdit_2->toPlainText();
    form.reduced_scope = checkBox_4->isChecked();
    form.characteristics = textEdit_3->toPlainText();
    form.additional_info = textEdit_4->toPlainText();
    return form;
}
