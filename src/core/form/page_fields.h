#pragma once

// The facts of the fields of a means page in one table per kind of page: the
// key in a template, the words on the page, whether the page stars them, the
// field of the tab-3 verdict they show, the registry's rule and the form's
// limit. The template labels, the verdict's words, the page widgets' captions
// and the tooltips all read these rows, so a page field is one row here plus
// its widget on the page.
//
// The rules of the verdict itself (a type must be written, of a serial number
// and a designation one must be) stay in the judge; a row only says which
// verdict field shows on it.

#include "form_model.h"
#include "registry_rules.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace veltora {

enum class means_page { reference_material, measuring_instrument };

enum class page_field_kind { text, year };

struct page_field_row {
    const char* key = nullptr;   // the template's key inside a page
    const char* label = nullptr; // the page's words for the field, without an asterisk
    page_field_kind kind = page_field_kind::text;
    bool starred = false;             // the page marks the label with an asterisk
    std::optional<form_field> judged; // the field of the tab-3 verdict shown on it
    std::optional<registry_rule> rule;
    // A text's length limit is `maximum`; a year's range is both.
    int minimum = 0;
    int maximum = form_limits::page_text_max;
};

// A kind of page's fields, in the page's and the template's order.
const std::vector<page_field_row>& page_fields(means_page page);
// The row of `key` on a kind of page; nullptr when the page has no such field.
const page_field_row* page_field(means_page page, QStringView key);
const page_field_row* page_field(means_page page, const char* key);

// The template's key of a kind of page's list ("reference_materials",
// "instruments"), and the kind of page a list key names.
const char* page_list_key(means_page page);
std::optional<means_page> page_of_list(QStringView list_key);

// The kind of page a verdict field or a registry rule is on; none for the
// fields and rules of the form itself.
std::optional<means_page> page_of(form_field field);
std::optional<means_page> page_of(const registry_rule& rule);

// A page as messages name it, by its place in its strip counted from 1 and the
// title its tab bears: "вторая страница «СИ»" (small letter: it is mostly named
// mid-sentence; capitalized() where it opens one).
QString page_name(means_page page, int index);

// The words of a verdict field shown on one or more page fields: "Заводской
// номер или буквенно-цифровое обозначение" for the number of two fields.
QString verdict_label(means_page page, form_field field);

} // namespace veltora
