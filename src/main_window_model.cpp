// The form read as one plain value: every widget the operator fills, as typed,
// every choice, the stored dates and the data tabs of both strips in tab order;
// and the way back, from a field the core judged to the widget that shows it.
// The core turns the model into the record and judges it; nothing here decides
// a rule.

#include "main_window.h"

#include "date_text.h"
#include "tab_pages.h"
#include "text_rules.h"

#include <QTextDocument>

namespace {

// The special value text of the year box: no year given.
const QString no_year = QStringLiteral("-");

// Every tab of a means strip but the last, which is the add tab.
template <typename Page> std::vector<Page*> data_tabs(const QTabWidget* strip) {
    std::vector<Page*> pages;
    for (int index = 0; index + 1 < strip->count(); ++index)
        if (auto* page = qobject_cast<Page*>(strip->widget(index)))
            pages.push_back(page);
    return pages;
}

} // namespace

std::vector<TabPage_SO*> main_window::reference_material_pages() const {
    return data_tabs<TabPage_SO>(tabWidget_2);
}

std::vector<TabPage_SI*> main_window::measuring_instrument_pages() const {
    return data_tabs<TabPage_SI>(tabWidget_3);
}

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
    form.numbers = {number_list_in_use, chosen_sticker_mode()};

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
    for (const TabPage_SO* page : reference_material_pages())
        form.reference_materials.push_back(
            {page->lineEditType->text(), page->spinBoxManufYear->value(),
             page->lineEditSerialNumber->text(), page->lineEditSpecifications->text()});
    for (const TabPage_SI* page : measuring_instrument_pages())
        form.measuring_instruments.push_back({page->lineEditTypeSI->text(),
                                              page->lineEditZavNumber->text(),
                                              page->lineEditInventory->text()});

    form.temperature = lineEdit_19->text();
    form.pressure = lineEdit_20->text();
    form.hymidity = lineEdit_21->text();
    form.other = lineEdit_28->text();
    // Not toPlainText(), which turns no-break spaces into spaces and Shift+Enter
    // into a paragraph end: the value keeps what was typed.
    form.structure = veltora::typed_document_text(textEdit_2->document()->toRawText());
    form.reduced_scope = checkBox_4->isChecked();
    form.characteristics = veltora::typed_document_text(textEdit_3->document()->toRawText());
    form.additional_info = veltora::typed_document_text(textEdit_4->document()->toRawText());
    return form;
}

// --- The inverse: a model typed into the form ---------------------------------

// Every widget is set through its own setter, so that each change notification
// runs as if the operator had made it: the mode switches enable their fields and
// the strips grow through their own add mechanism. Choices come before the
// fields they enable, and the reduced-scope box before its description, which
// unchecking clears.
void main_window::show_form(const veltora::form_model& form) {
    spinBox_3->setValue(form.total_results);
    spinBox_4->setValue(form.results_in_app);

    radioButton->setChecked(form.type == veltora::type_variant::registry_number);
    radioButton_2->setChecked(form.type == veltora::type_variant::type_title);
    radioButton_3->setChecked(form.type == veltora::type_variant::legacy_title);
    lineEdit->setText(form.mitypeNumber);
    lineEdit_2->setText(form.crtmitypeTitle);
    lineEdit_3->setText(form.milmitypeTitle);
    lineEdit_4->setText(form.modification);
    spinBox->setValue(form.manufactureYear.value_or(spinBox->minimum()));
    (form.serial_numbers ? radioButton_4 : radioButton_5)->setChecked(true);
    lineEdit_5->setText(form.serial_prefix);
    lineEdit_27->setText(form.serial_counter);
    lineEdit_25->setText(form.serial_tail);
    lineEdit_6->setText(form.designation_prefix);
    lineEdit_29->setText(form.designation_counter);
    lineEdit_26->setText(form.designation_tail);
    use_number_list(form.numbers.list);

    lineEdit_7->setText(form.signCipher);
    lineEdit_8->setText(form.miOwner);
    show_date(lineEdit_9, form.vrfDate);
    show_date(lineEdit_10, form.validDate);
    lineEdit_11->setText(form.method);
    (form.primary ? radioButton_6 : radioButton_7)->setChecked(true);
    checkBox->setChecked(form.calibration);
    (form.fit ? radioButton_8 : radioButton_9)->setChecked(true);
    lineEdit_12->setText(form.stickerNum);
    checkBox_sticker_run->setChecked(form.numbers.stickers == veltora::sticker_mode::run);
    checkBox_2->setChecked(form.signPass);
    checkBox_3->setChecked(form.signMi);
    lineEdit_13->setText(form.reasons);
    lineEdit_14->setText(form.metrologist);

    // A method without means locks the means sections, so the strips are
    // rebuilt with the method cleared and the method chosen last.
    comboBox->setCurrentIndex(0);
    onClicked_comboBox();
    lineEdit_15->setText(form.npe_number);
    lineEdit_16->setText(form.uve_number);
    lineEdit_17->setText(form.mieta_number);
    lineEdit_18->setText(form.reagent_number);
    rebuild_strips(form);
    comboBox->setCurrentIndex(form.oMethod);
    onClicked_comboBox();

    checkBox_4->setChecked(form.reduced_scope);
    lineEdit_19->setText(form.temperature);
    lineEdit_20->setText(form.pressure);
    lineEdit_21->setText(form.hymidity);
    lineEdit_28->setText(form.other);
    textEdit_2->setPlainText(form.structure);
    textEdit_3->setPlainText(form.characteristics);
    textEdit_4->setPlainText(form.additional_info);

    // Every tab is judged in full, as after the operator has visited it, so that
    // marks, alert lines, titles and the gate tell the truth at once.
    indicator_1 = indicator_2 = indicator_4 = true;
    check_tab_1();
    check_tab_2();
    check_tab_3();
    check_tab_4();
}

// The stored date, its shown text and the calendar's selection, as a typed date
// leaves them; an empty date clears the field and keeps the selection, as the
// calendar's clear button does.
void main_window::show_date(QLineEdit* date_field, const QString& stored) {
    stored_date_of(date_field) = stored;
    if (const auto date = veltora::read_stored_date(stored)) {
        date_field->setText(veltora::shown_date(*date));
        calendar_of(date_field).setSelectedDate(*date);
    } else {
        date_field->clear();
    }
}

QWidget* main_window::widget_of(veltora::form_field field) const {
    using veltora::form_field;
    switch (field) {
    case form_field::mitypeNumber:
        return lineEdit;
    case form_field::crtmitypeTitle:
        return lineEdit_2;
    case form_field::milmitypeTitle:
        return lineEdit_3;
    case form_field::modification:
        return lineEdit_4;
    case form_field::counter_zav_number:
        return lineEdit_27;
    case form_field::counter_inv_number:
        return lineEdit_29;
    case form_field::method:
        return lineEdit_11;
    case form_field::vrfDate:
        return lineEdit_9;
    case form_field::signCipher:
        return lineEdit_7;
    case form_field::miOwner:
        return lineEdit_8;
    case form_field::reasons:
        return lineEdit_13;
    case form_field::temperature:
        return lineEdit_19;
    case form_field::pressure:
        return lineEdit_20;
    case form_field::hymidity:
        return lineEdit_21;
    case form_field::characteristics:
        return textEdit_3;
    case form_field::validDate:
    case form_field::means:
    case form_field::reference_material_type:
    case form_field::measuring_instrument_type:
    case form_field::measuring_instrument_number:
        break;
    }
    return nullptr;
}

std::vector<QWidget*> main_window::widgets_of(const veltora::field_state& state) const {
    using veltora::form_field;
    const auto page = std::size_t(state.page);
    switch (state.field) {
    case form_field::reference_material_type: {
        const auto pages = reference_material_pages();
        if (page < pages.size())
            return {pages[page]->lineEditType};
        return {};
    }
    case form_field::measuring_instrument_type:
    case form_field::measuring_instrument_number: {
        const auto pages = measuring_instrument_pages();
        if (page >= pages.size())
            return {};
        if (state.field == form_field::measuring_instrument_type)
            return {pages[page]->lineEditTypeSI};
        return {pages[page]->lineEditZavNumber, pages[page]->lineEditInventory};
    }
    default:
        break;
    }
    if (QWidget* const widget = widget_of(state.field))
        return {widget};
    return {};
}
