// The live checks: each tab check captures its tab, marks fields, sets the
// tab's counter and alert line and ends with the generation gate.

#include "main_window.h"

#include "form_texts.h"
#include "tab_pages.h"
#include "text_rules.h"

#include <QToolButton>

// --- Field highlighting ---------------------------------------------------

bool main_window::is_missing(const field_check& entry) const {
    if (entry.judged_while && !entry.judged_while->isChecked())
        return false;
    return veltora::is_blank(entry.value) || (entry.is_counter && !record.counter_zav_number);
}

void main_window::universal_fields_checker(const field_table& table) {
    for (const field_check& entry : table) {
        const bool missing = is_missing(entry);
        if (missing)
            mark(entry.field);
        else
            unmark(entry.field);
        entry.alert_line->setVisible(missing);
    }
}

void main_window::universal_fields_checker_with_sender() {
    QObject* const source = sender();
    auto* const field = qobject_cast<QWidget*>(source);
    if (!field)
        return;
    const auto* const line_edit = qobject_cast<QLineEdit*>(field);
    const auto* const text_edit = qobject_cast<QTextEdit*>(field);
    if (line_edit && veltora::is_blank(line_edit->text()))
        mark(field);
    else if (text_edit && checkBox_4->isChecked() && veltora::is_blank(text_edit->toPlainText()))
        mark(field);
    else
        unmark(field);

    if ((field == lineEdit_27 || field == lineEdit_29) && !record.counter_zav_number) {
        check_zav_number_is_int(static_cast<QLineEdit*>(field));
        mark(field);
    }
    if (field == lineEdit_10)
        unmark(field);
}

main_window::field_table main_window::tab_1_fields() const {
    // The counter entries judge the typed text; one that converts is never blank.
    const QString& counter = record.counter_text;
    return {
        {QStringLiteral("mitypeNumber"), record.mitypeNumber, lineEdit, line, radioButton},
        {QStringLiteral("crtmitypeTitle"), record.mitypeNumber, lineEdit_2, line, radioButton_2},
        {QStringLiteral("milmitypeTitle"), record.mitypeNumber, lineEdit_3, line, radioButton_3},
        {QStringLiteral("modification"), record.modification, lineEdit_4, line},
        {QStringLiteral("counter_zav_number"), counter, lineEdit_27, line, radioButton_4, true},
        {QStringLiteral("counter_inv_number"), counter, lineEdit_29, line, radioButton_5, true},
    };
}

main_window::field_table main_window::tab_2_fields() const {
    return {
        {QStringLiteral("method"), record.method, lineEdit_11, line_2},
        {QStringLiteral("vrfDate"), record.vrfDate, lineEdit_9, line_2},
        {QStringLiteral("signCipher"), record.signCipher, lineEdit_7, line_2},
        {QStringLiteral("miOwner"), record.miOwner, lineEdit_8, line_2},
        {QStringLiteral("reasons"), record.reasons, lineEdit_13, line_2, radioButton_9},
    };
}

main_window::field_table main_window::tab_4_fields() const {
    return {
        {QStringLiteral("temperature"), record.temperature, lineEdit_19, line_4},
        {QStringLiteral("pressure"), record.pressure, lineEdit_20, line_4},
        {QStringLiteral("hymidity"), record.hymidity, lineEdit_21, line_4},
        {QStringLiteral("characteristics"), record.characteristics, textEdit_3, line_4, checkBox_4},
    };
}

// --- Completeness rules (filled = not the empty text) -----------------------

bool main_window::tab_1_complete() const {
    return !record.mitypeNumber.isEmpty() && !record.modification.isEmpty() &&
           record.counter_zav_number.has_value();
}

bool main_window::tab_2_filled() const {
    const bool common = !record.method.isEmpty() && !record.signCipher.isEmpty() &&
                        !record.miOwner.isEmpty() && !record.vrfDate.isEmpty();
    return common && (radioButton_8->isChecked() || !record.reasons.isEmpty());
}

bool main_window::tab_4_complete() const {
    const bool conditions =
        !record.temperature.isEmpty() && !record.pressure.isEmpty() && !record.hymidity.isEmpty();
    return conditions && (!checkBox_4->isChecked() || !record.characteristics.isEmpty());
}

// Dates are stored as yyyy-MM-dd, so comparing the texts compares the days.
void main_window::apply_date_rule() {
    const QString& valid = record.validDate;
    const char* problem = nullptr;
    if (!valid.isEmpty() && valid == record.vrfDate)
        problem = form_text::dates_equal;
    else if (!valid.isEmpty() && record.vrfDate > valid)
        problem = form_text::valid_before_verification;

    if (problem)
        label_43->setText(form_text::tr(problem));
    label_43->setVisible(problem != nullptr);
    line_2->setVisible(problem != nullptr);
    count_2 = problem ? 0 : 1;
}

// --- Tab checks -------------------------------------------------------------

void main_window::check_tab_1() {
    capture_tab_1();
    if (!indicator_1) {
        universal_fields_checker_with_sender();
        count_1 = tab_1_complete() ? 1 : 0;
    } else {
        const field_table table = tab_1_fields();
        check_zav_number_is_int(chosen_counter_field());
        universal_fields_checker(table);
        const bool complete = tab_1_complete();
        line->setVisible(!complete);
        count_1 = complete ? 1 : 0;
    }
    start_to_create_application();
}

void main_window::check_tab_2() {
    capture_tab_2();
    if (!indicator_2) {
        universal_fields_checker_with_sender();
        if (tab_2_filled())
            apply_date_rule();
        else
            count_2 = 0;
    } else {
        universal_fields_checker(tab_2_fields());
        if (tab_2_filled()) {
            line_2->hide();
            apply_date_rule();
        } else {
            line_2->show();
            count_2 = 0;
        }
    }
    start_to_create_application();
}

void main_window::check_tab_4() {
    capture_tab_4();
    if (!indicator_4) {
        universal_fields_checker_with_sender();
    } else {
        universal_fields_checker(tab_4_fields());
        line_4->setVisible(!tab_4_complete());
    }
    count_4 = tab_4_complete() ? 1 : 0;
    start_to_create_application();
}

namespace {

// The last tab of a strip is the add tab, which lists nothing.
bool holds_data_tabs(const QTabWidget* strip) {
    return strip->count() > 1;
}

} // namespace

// An open data tab counts even while empty; its own check then fails it.
bool main_window::any_means_entered() const {
    return !record.npe_number.isEmpty() || !record.uve_number.isEmpty() ||
           !record.mieta_number.isEmpty() || !record.reagent_number.isEmpty() ||
           holds_data_tabs(tabWidget_2) || holds_data_tabs(tabWidget_3);
}

void main_window::show_tab_3_problem(const QString& message) {
    label_24->setText(message);
    label_24->show();
    line_3->show();
}

void main_window::check_tab_3() {
    capture_tab_3();
    if (comboBox->currentIndex() != 0) {
        line_3->hide();
        label_24->hide();
        count_3 = 1;
        start_to_create_application();
        return;
    }

    const bool entered = any_means_entered();
    comboBox->setEnabled(!entered);
    line_3->setVisible(!entered);
    label_24->setVisible(!entered);
    // A message left by a tab that is gone must not stand for "nothing entered".
    if (!entered)
        label_24->setText(form_text::tr(form_text::fill_at_least_one));
    count_3 = entered ? 1 : 0;
    count_3_1 = count_3_2 = entered;

    check_reference_materials();
    check_measuring_instruments();

    if (count_3_1 && count_3_2) {
        count_3 = 1;
    } else {
        line_3->show();
        label_24->show();
        count_3 = 0;
    }
    start_to_create_application();
}

namespace {

void set_add_button_enabled(const QTabWidget* strip, bool enabled) {
    if (QToolButton* const add_button = means_strip::add_button_of(strip))
        add_button->setEnabled(enabled);
}

} // namespace

// A failing tab of a means strip: reported, titled, and the add button held
// back until the tab is filled.
void main_window::report_means_tab(QTabWidget* strip, int index, const char* title,
                                   const char* message) {
    set_add_button_enabled(strip, false);
    show_tab_3_problem(form_text::tr(message));
    strip->setTabText(index, form_text::tr(title));
}

// A filled tab of a means strip: plain title, the add button free again.
void main_window::accept_means_tab(QTabWidget* strip, int index, const char* title) {
    strip->setTabText(index, form_text::tr(title));
    set_add_button_enabled(strip, true);
    line_3->hide();
    label_24->hide();
}

// Visits the reference-material tabs up to the first one without a type.
void main_window::check_reference_materials() {
    for (int index = 0; index + 1 < tabWidget_2->count(); ++index) {
        auto* const page = qobject_cast<TabPage_SO*>(tabWidget_2->widget(index));
        if (!page)
            continue;
        if (veltora::is_blank(page->lineEditType->text())) {
            mark(page->lineEditType);
            report_means_tab(tabWidget_2, index, form_text::reference_material_tab_incomplete,
                             form_text::check_reference_materials);
            count_3_1 = false;
            start_to_create_application();
            return;
        }
        unmark(page->lineEditType);
        accept_means_tab(tabWidget_2, index, form_text::reference_material_tab);
        count_3_1 = true;
        start_to_create_application();
    }
}

// Visits the measuring-instrument tabs up to the first incomplete one; of a
// serial number and a designation, the one filled disables the other.
void main_window::check_measuring_instruments() {
    for (int index = 0; index + 1 < tabWidget_3->count(); ++index) {
        auto* const page = qobject_cast<TabPage_SI*>(tabWidget_3->widget(index));
        if (!page)
            continue;
        if (veltora::is_blank(page->lineEditTypeSI->text())) {
            mark(page->lineEditTypeSI);
            report_means_tab(tabWidget_3, index, form_text::measuring_instrument_tab_incomplete,
                             form_text::check_measuring_instruments);
            count_3_2 = false;
            start_to_create_application();
            return;
        }
        unmark(page->lineEditZavNumber);
        unmark(page->lineEditInventory);
        unmark(page->lineEditTypeSI);
        accept_means_tab(tabWidget_3, index, form_text::measuring_instrument_tab);
        count_3_2 = true;
        start_to_create_application();

        const bool has_serial = !page->lineEditZavNumber->text().isEmpty();
        const bool has_designation = !page->lineEditInventory->text().isEmpty();
        if (!has_serial && !has_designation) {
            page->lineEditZavNumber->setEnabled(true);
            page->lineEditInventory->setEnabled(true);
            mark(page->lineEditZavNumber);
            mark(page->lineEditInventory);
            report_means_tab(tabWidget_3, index, form_text::measuring_instrument_tab_incomplete,
                             form_text::serial_or_designation);
            count_3_2 = false;
            start_to_create_application();
            return;
        }
        if (has_serial)
            page->lineEditInventory->setEnabled(false);
        else
            page->lineEditZavNumber->setEnabled(false);
    }
}

void main_window::test_filled_tabs() {
    switch (tabCurrIndex) {
    case 0:
        indicator_1 = true;
        check_tab_1();
        break;
    case 1:
        indicator_2 = true;
        check_tab_2();
        break;
    case 2:
        check_tab_3();
        break;
    case 3:
        indicator_4 = true;
        check_tab_4();
        break;
    }
    tabCurrIndex = tabWidget->currentIndex();
}

void main_window::start_to_create_application() {
    const bool complete = count_1 + count_2 + count_3 + count_4 == 4;
    pushButton->setText(
        form_text::tr(complete ? form_text::create_button : form_text::fill_the_form));
    pushButton->setEnabled(complete);
}
