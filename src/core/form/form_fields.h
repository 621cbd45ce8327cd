#pragma once

// The facts of every field of the form in one table: where the value sits in the
// form model, which widget shows it, its key in a template, the words the
// operator reads for it, the form's length limit, the field the tab checks judge
// (where they judge one) and how, the registry's rule for it, which choice makes
// it count, and its element and place in the record. The template reader and
// writer, the model's comparison, the tab checks, the registry check, the record
// text, the problem texts and the window's binding of the form all walk this
// table, so a new field is one row here plus its widget in the form.
//
// The data tabs of the two means strips are pages of their own kinds, with a
// table of their own (page_fields.h); they are not rows here. The words of the
// template's other keys that are no field are the small table of
// `template_label` below.

#include "form_model.h"
#include "registry_rules.h"

#include <optional>
#include <vector>

namespace veltora {

enum class field_kind { text, date, flag, whole, optional_year, choice, number_list };

// The choice that makes a field count. A field whose choice is not made is
// disabled in the window, never judged and never written.
enum class activation {
    always,
    registry_number, // radioButton
    type_title,      // radioButton_2
    legacy_title,    // radioButton_3
    serial_run,      // radioButton_4, while the counter run numbers the batch (no list)
    designation_run, // radioButton_5, while the counter run numbers the batch (no list)
    fit,             // radioButton_8
    single_sticker,  // radioButton_8, while the stickers do not come from the list
    unfit,           // radioButton_9
    means_used,      // comboBox at its empty item: no method without means
    reduced_scope,   // checkBox_4
};

// How the tab checks judge a field.
enum class requirement {
    none,
    filled,             // writes something besides white space
    whole_number,       // a counter: filled, and converts to a whole number
    after_verification, // the valid-until date: empty, or later than the verification
    numbering,          // the list, the sticker mode, the sticker run: can number the batch
};

// When a field written to the record gives no element.
enum class omission {
    never,
    blank, // blank as written; a year without a value, a number at 0
    empty, // empty as typed: the sticker, whose place stays for the list's stickers
};

// The data tabs of a means strip the record writes right after a field.
enum class pages_after { none, reference_materials, measuring_instruments };

// No limit: a multi-line field of the form takes any length.
constexpr int unlimited_length = -1;

struct field_row {
    field_row(const char* section, const char* key, field_kind kind)
        : section(section)
        , key(key)
        , kind(kind) {}

    const char* section; // the template's object that holds the key
    const char* key;
    field_kind kind;

    // The value in the model, by kind: text and date, flag, whole, optional_year;
    // a choice is read and set through its index.
    QString form_model::*text = nullptr;
    bool form_model::*flag = nullptr;
    int form_model::*number = nullptr;
    std::optional<int> form_model::*optional_number = nullptr;
    int (*get)(const form_model&) = nullptr;
    void (*set)(form_model&, int) = nullptr;
    std::vector<const char*> names;           // a choice's values in a template, by index (a whole
                                              // number may be named too)
    numbering form_model::*numbers = nullptr; // a number list in use, kept inline
    // A key that a form holding its default does not write, so that templates
    // saved before it existed open unchanged.
    bool optional_key = false;

    // The widget's object name; a choice's buttons by index.
    std::vector<const char*> widgets; // none: the window shows the value its own way
    const char* label = nullptr;      // the form's words, without an asterisk; a choice's
                                      // the words of its buttons' group
    int max_length = unlimited_length;
    int minimum = 0; // the range of a number
    int maximum = 0;

    std::optional<form_field> judged;  // the field the tab checks judge
    const char* judged_name = nullptr; // its stable name (field_key)
    requirement required = requirement::none;
    std::optional<registry_rule> rule; // the registry's rule for the value, on its element
    bool separated_list = false;       // items separated by ";", each its own element
    bool upper_cased = false;          // the file carries the value upper-cased
    activation active = activation::always;

    // The record: the element, its place among the record's elements (the order
    // of the places, not of the rows, is the file's), the elements it sits in,
    // from the outside in ("kvel:miInfo/kvel:singleMI"; none: the result itself),
    // and when it writes nothing. A field that counts opens its containers even
    // when it writes nothing itself. The number's place is the chosen counter's.
    const char* element = nullptr;
    int place = 0;
    const char* container = nullptr;
    omission omitted = omission::never;
    bool record_number = false;          // the run's number stands here, built per record
    std::vector<const char*> written_as; // a choice's values in the record, by index
    pages_after followed_by = pages_after::none;

    field_row& judging(form_field field, const char* name, requirement how) {
        judged = field;
        judged_name = name;
        required = how;
        return *this;
    }
    field_row& written(int at, const char* name, const char* within = nullptr) {
        place = at;
        element = name;
        container = within;
        return *this;
    }
    field_row& numbering_record() {
        record_number = true;
        return *this;
    }
    field_row& writing(std::vector<const char*> values) {
        written_as = std::move(values);
        return *this;
    }
    field_row& followed(pages_after pages) {
        followed_by = pages;
        return *this;
    }
    field_row& upper() {
        upper_cased = true;
        return *this;
    }
    // A field the record may go without: no element while it writes nothing.
    field_row& optional(omission when = omission::blank) {
        omitted = when;
        return *this;
    }
    // The registry's most characters for the value.
    field_row& at_most(qint64 limit, const char* words) {
        rule = veltora::at_most(limit, words);
        return *this;
    }
    // The registry's pattern for the value as written.
    field_row& matching(const char* pattern, const char* words, const char* rule_words) {
        rule = veltora::matching(pattern, words, rule_words);
        return *this;
    }
    // A rule the field shares with others: a number's pieces share the number's.
    field_row& ruled_by(const registry_rule& shared) {
        rule = shared;
        return *this;
    }
    // Items separated by ";", each its own element under the registry's limit.
    field_row& listed(qint64 limit, const char* words) {
        separated_list = true;
        rule = veltora::at_most(limit, words, true);
        return *this;
    }
    field_row& when(activation choice) {
        active = choice;
        return *this;
    }
};

// Every field of the form, in the template's order (which is the form's order).
const std::vector<field_row>& form_fields();

// The row of a judged field; nullptr for the fields of the means pages and the
// tab's "any means" verdict, which have no row.
const field_row* row_of(form_field field);

// Whether the tab's verdict reads the field's value on every edit: a field that
// must be filled or must count, and every field of the means tab (any means at
// all). The sticker is judged only as the first of a run, whose controls re-judge it.
bool verdict_reads(const field_row& row);

// The row's value as the record carries it (the cipher upper-cased); a text or date row.
QString recorded_value(const field_row& row, const form_model& model);

// Whether the form's choices make a field count.
bool is_active(const form_model& model, activation choice);
bool is_active(const form_model& model, const field_row& row);
bool is_active(const form_model& model, form_field field);
// Whether the record carries the field: its choice made, however the batch is
// numbered. A list's numbers and stickers stand in the places of the counter's
// and the sticker's, which the record text keeps for them.
bool is_recorded(const form_model& model, const field_row& row);

// The row's value of two models compared.
bool same_value(const field_row& row, const form_model& a, const form_model& b);

// The tab a section's fields are on; the header's batch sizes are on none.
std::optional<form_tab> tab_of_section(const char* section);

// The operator's words for a place in a template, by its path of keys:
// "verification.mark_cipher" is its row's label, "means.instruments.2.type"
// "Вторая страница «СИ», Регистрационный № типа СИ". A means page and
// its keys take their words from the page table; another key that is no row (a
// section, the number list's parts, the format and version) from one small
// table; a page or an element is counted from 1. Empty for a path the template
// does not hold.
QString template_label(QStringView path);

} // namespace veltora
