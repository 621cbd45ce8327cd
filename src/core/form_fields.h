#pragma once

// The facts of every field of the form in one table: where the value sits in the
// form model, which widget shows it, its key in a template, the words the
// operator reads for it, the form's length limit, the field the tab checks judge
// (where they judge one), the registry's rule for it, and which choice makes it
// count. The template reader and writer, the model's comparison, the problem
// texts and the window's reading and typing of the form all walk this table, so
// a new field is one row here plus its widget in the form.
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
    serial_run,          // radioButton_4, while the counter run numbers the batch (no list)
    designation_run,     // radioButton_5, while the counter run numbers the batch (no list)
    fit,                 // radioButton_8
    single_sticker,      // radioButton_8, while the stickers do not come from the list
    unfit,           // radioButton_9
    means_used,      // comboBox at its empty item: no method without means
    reduced_scope,   // checkBox_4
};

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
    std::vector<const char*> names; // a choice's values in a template, by index (a whole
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
    std::optional<registry_rule> rule; // the registry's rule for the value
    bool separated_list = false;       // items separated by ";", each its own element
    activation active = activation::always;

    field_row& judging(form_field field, const char* name) {
        judged = field;
        judged_name = name;
        return *this;
    }
    field_row& ruled_by(registry_rule registry) {
        rule = registry;
        return *this;
    }
    field_row& listed() {
        separated_list = true;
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

// Whether the form's choices make a field count.
bool is_active(const form_model& model, activation choice);
bool is_active(const form_model& model, const field_row& row);
bool is_active(const form_model& model, form_field field);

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
