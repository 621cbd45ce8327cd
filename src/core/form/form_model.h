#pragma once

// Everything the operator enters, as one plain value, and the rules that turn it
// into a verification record and judge whether each tab is complete. The window
// and the command-line tool both go through these functions, so that a field's
// rule is written once and the two cannot disagree.
//
// A window maps its widgets one to one onto these members (each widget named
// beside its member): texts as typed, radio buttons as the enum or flag they
// choose, the stored dates (not the shown ones), and every data tab of the two
// means strips in tab order. It then calls `capture` at generation, which
// derives what the files need besides the form, and `judge` in its tab checks;
// each judged field carries a stable `form_field` that the window maps back to
// its widget (a page index says which data tab), and `field_key` gives the same
// field as text.

#include "numbering.h"
#include "verification_record.h"
#include "whole_number.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace veltora {

enum class type_variant { registry_number, type_title, legacy_title };

// A reference-material tab of the means section.
struct reference_material {
    QString type;
    int year = 0;
    QString serial_number;
    QString metrological_characteristics;
};

// A measuring-instrument tab of the means section.
struct measuring_instrument {
    QString type;
    QString serial_number;
    QString inventory;
};

// Each value as the operator typed it: trimming happens only when the file is written.
struct form_model {
    // The header.
    int total_results = 1;  // spinBox_3, 1..500000: instruments in the batch
    int results_in_app = 1; // spinBox_4, 1..5000: records per file

    // Tab 1 "Сведения о СИ".
    type_variant type = type_variant::registry_number; // radioButton, _2, _3
    QString mitypeNumber;                              // lineEdit
    QString crtmitypeTitle;                            // lineEdit_2
    QString milmitypeTitle;                            // lineEdit_3
    QString modification;                              // lineEdit_4
    std::optional<int> manufactureYear;                // spinBox; none while it shows "-"
    bool serial_numbers = true;                        // radioButton_4, else radioButton_5
    QString serial_prefix;                             // lineEdit_5
    QString serial_counter;                            // lineEdit_27
    QString serial_tail;                               // lineEdit_25
    QString designation_prefix;                        // lineEdit_6
    QString designation_counter;                       // lineEdit_29
    QString designation_tail;                          // lineEdit_26
    // "Номера из списка…": a list in use replaces the counter of the chosen kind
    // of number (its counter field is then not required); with the sticker mode
    // ("по порядку" beside lineEdit_12, or the list's stickers column).
    numbering numbers;

    // Tab 2 "Сведения о поверке".
    QString signCipher;       // lineEdit_7, as typed (upper-cased only as written)
    QString miOwner;          // lineEdit_8
    QString vrfDate;          // lineEdit_9's stored date: empty or yyyy-MM-dd
    QString validDate;        // lineEdit_10's stored date: empty or yyyy-MM-dd
    QString method;           // lineEdit_11
    bool primary = true;      // radioButton_6, else radioButton_7
    bool calibration = false; // checkBox
    bool fit = true;          // radioButton_8, else radioButton_9
    QString stickerNum;       // lineEdit_12
    bool signPass = false;    // checkBox_2
    bool signMi = false;      // checkBox_3
    QString reasons;          // lineEdit_13
    QString metrologist;      // lineEdit_14

    // Tab 3 "Средства поверки".
    int oMethod = 0;                                         // comboBox's current index, 0 for none
    QString npe_number;                                      // lineEdit_15
    QString uve_number;                                      // lineEdit_16
    QString mieta_number;                                    // lineEdit_17
    QString reagent_number;                                  // lineEdit_18
    std::vector<reference_material> reference_materials;     // tabWidget_2's data tabs
    std::vector<measuring_instrument> measuring_instruments; // tabWidget_3's data tabs

    // Tab 4 "Прочие сведения".
    QString temperature;        // lineEdit_19
    QString pressure;           // lineEdit_20
    QString hymidity;           // lineEdit_21
    QString other;              // lineEdit_28
    QString structure;          // textEdit_2
    bool reduced_scope = false; // checkBox_4
    QString characteristics;    // textEdit_3
    QString additional_info;    // textEdit_4

    friend bool operator==(const form_model& a, const form_model& b);
};

bool operator==(const reference_material& a, const reference_material& b);
bool operator==(const measuring_instrument& a, const measuring_instrument& b);

// The limits of the form's fields, shared by the template reader.
namespace form_limits {
constexpr int total_results_max = 500000;
constexpr int results_in_app_max = 5000;
constexpr int year_min = 1901; // 1900 is the year box's "-"
constexpr int year_max = 2200;
constexpr int issue_year_min = 1917;
constexpr int issue_year_max = 2060;
constexpr int methods_without_means = 4; // comboBox items after the empty one
constexpr int page_text_max = 32767;     // Qt's own limit for a line field
constexpr int number_part_max = 64;      // prefix, counter and tail of a number
} // namespace form_limits

// The counter as typed for the chosen kind of number (serial number or designation).
const QString& chosen_counter(const form_model& model);

// What the batch's files need besides the form, derived from it once.
verification_record capture(const form_model& model);

// Of a measuring instrument's serial number and designation, the one written:
// the serial number unless it is blank as written, else the designation unless it is.
enum class instrument_number { serial_number, designation, none };
instrument_number chosen_number(const measuring_instrument& instrument);

// Dates are stored as yyyy-MM-dd, so comparing the texts compares the days; an
// empty valid-until date never conflicts.
enum class date_conflict { dates_equal, valid_before_verification };
std::optional<date_conflict> date_conflict_of(const QString& vrfDate, const QString& validDate);

enum class form_tab { instrument, verification, means, conditions };

enum class form_field {
    // tab 1
    mitypeNumber,
    crtmitypeTitle,
    milmitypeTitle,
    modification,
    counter_zav_number, // lineEdit_27
    counter_inv_number, // lineEdit_29
    number_list,        // the list in use, shown by its own row under the numbers
    // tab 2
    method,
    vrfDate,
    signCipher,
    miOwner,
    reasons,
    validDate,       // carries the date conflict
    stickerNum,      // lineEdit_12, the first sticker of a run
    sticker_numbers, // the sticker mode, shown by "по порядку" and the list together
    // tab 3
    means,                       // no means and no method without means
    reference_material_type,     // lineEditType of data tab `page`
    measuring_instrument_type,   // lineEditTypeSI of data tab `page`
    measuring_instrument_number, // lineEditZavNumber and lineEditInventory of data tab `page`
    // tab 4
    temperature,
    pressure,
    hymidity,
    characteristics,
};

// The counter field the capture marks at once: the chosen one, when its text is
// not empty and does not convert. An empty counter is left to the tab checks.
std::optional<form_field> unconverted_counter(const form_model& model);

enum class field_problem {
    missing,          // writes nothing but white space (or, on a means tab, see chosen_number)
    not_whole_number, // a counter that is not blank but does not convert
    dates_equal,
    valid_before_verification,
    nothing_entered, // tab 3 without any means
    // Numbering that cannot number the batch: such a batch is never written.
    list_unusable,             // a list with blocking problems
    list_without_stickers,     // stickers from a list that has no stickers column
    stickers_without_list,     // stickers from a list, and no list
    sticker_not_eleven_digits, // a sticker run must start from 11 digits
    sticker_run_overflow,      // a sticker run that would pass 99999999999
};

// One required field of a tab as its check sees it. `judged` is false for a
// field of an alternative that is not chosen (it must be left unmarked);
// `problem` is set when the field keeps its tab incomplete.
struct field_state {
    form_field field;
    int page = -1; // data tab index for the means strips
    bool judged = true;
    std::optional<field_problem> problem;
};

// A tab's verdict: its required fields in the order the tab's check visits them,
// and whether the tab is complete (no field with a problem). The window marks
// each judged field by `problem` (unmarks the others), shows the alert line
// while the tab is incomplete and applies a date conflict only when no other
// field of tab 2 has a problem; on tab 3 it reports the first page with a
// problem in each strip and leaves later pages as they are. Numbering that
// cannot number the batch is a field state too (the list on tab 1, the sticker
// run or mode on tab 2), so `is_complete` alone says whether a batch may be written.
struct tab_verdict {
    form_tab tab;
    std::vector<field_state> fields;
    bool complete() const;
    std::vector<field_state> problems() const;
    // The state of `field` (on data tab `page`), when the tab lists it.
    const field_state* find(form_field field, int page = -1) const;
};

tab_verdict judge(const form_model& model, form_tab tab);
std::array<tab_verdict, 4> judge(const form_model& model);
bool is_complete(const form_model& model);
// The same, from the four verdicts already taken.
bool is_complete(const std::array<tab_verdict, 4>& verdicts);

// Stable names for the window's mapping and for messages.
QString field_key(form_field field);
form_tab tab_of(form_field field);

// Texts an operator understands, for the command-line tool: the tab's title and
// one line per problem ("«Модификация»: не заполнено").
QString tab_title(form_tab tab);
QString problem_text(const field_state& state);
QString date_conflict_text(date_conflict conflict);

// Why the model's numbering cannot number the batch the form describes, in the
// words of its field's problem and with the run's figures (which problem_text,
// having no model, leaves out); nothing when it can. The same verdict keeps the
// numbering's field incomplete in `judge`.
std::optional<QString> numbering_problem(const form_model& model);

} // namespace veltora
