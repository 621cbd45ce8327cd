/*
 * Builds one constant table of field rows per kind of means page and answers lookups on them. The
 * small builders in the unnamed namespace assemble the rows; page_fields picks the table, and the
 * lookups by key, verdict field or registry rule scan it. Nothing is stored per page, so a row's
 * key, judged field and rule are what tie it to the template, the verdict and the registry. The
 * remaining functions put a page's place or a field's labels into words.
 */
#include "page_fields.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace veltora {

namespace {

using f = form_field;
// The kind and limits stay at the row's defaults, so a text row accepts up to
// form_limits::page_text_max characters even where its registry rule has a lower limit, such as
// 128.
page_field_row text(const char* key, const char* label, const registry_rule& registry) {
    page_field_row row;
    row.key = key;
    row.label = label;
    row.rule = registry;
    return row;
}

page_field_row required(page_field_row row, form_field judged) {
    row.starred = true;
    row.judged = judged;
    return row;
}

// A year is always given by its box, so it is starred and never judged.
page_field_row year(const char* key, const char* label) {
    page_field_row row;
    row.key = key;
    row.label = label;
    row.kind = page_field_kind::year;
    row.starred = true;
    row.minimum = form_limits::issue_year_min;
    row.maximum = form_limits::issue_year_max;
    return row;
}

// The registry's rule of a page's value, on its element inside the page's.
registry_rule at_most(const char* element, qint64 limit, const char* words) {
    // The qualification is needed: inside the unnamed namespace a bare at_most would find only
    // this three-argument helper, which hides the registry's own.
    registry_rule rule = veltora::at_most(limit, words);
    rule.element = element;
    return rule;
}

const std::vector<page_field_row>& material_rows() {
    // Built on the first call and kept for the program's life, so the row pointers that page_field
    // hands out stay valid.
    static const std::vector<page_field_row> rows = {
        required(text("type", "№ типа СО по реестру",
                      at_most("se/typeNum", 128, "№ типа СО по реестру")),
                 f::reference_material_type),
        year("year", "Год выпуска"),
        text("serial_number", "Заводской №/№ партии",
             at_most("se/manufactureNum", 128, "Заводской номер (номер партии) СО")),
        text("characteristics", "Метрологические характеристики СО",
             at_most("se/metroChars", 1024, "Метрологические характеристики СО")),
    };
    return rows;
}

// Both numbers show the one verdict on the number written of the two, and
// share the one rule of the element either is written as.
const std::vector<page_field_row>& instrument_rows() {
    // One rule object is copied into both rows below, so page_of and any comparison by rule match
    // the two number fields together.
    static const registry_rule number =
        at_most("mi/manufactureNum", 128, "Заводской номер или буквенно-цифровое обозначение");
    static const std::vector<page_field_row> rows = {
        required(text("type", "Регистрационный № типа СИ",
                      at_most("mi/typeNum", 32, "Регистрационный № типа СИ")),
                 f::measuring_instrument_type),
        required(text("serial_number", "Заводской номер", number), f::measuring_instrument_number),
        required(text("designation", "Буквенно-цифровое обозначение", number),
                 f::measuring_instrument_number),
    };
    return rows;
}

constexpr means_page both_pages[] = {means_page::reference_material,
                                     means_page::measuring_instrument};

// Pages are tried in the order of both_pages and the first match wins, so a field or rule carried
// by both kinds would resolve to the reference material.
template <typename Match> std::optional<means_page> page_with(Match match) {
    for (const means_page page : both_pages) {
        const std::vector<page_field_row>& rows = page_fields(page);
        if (std::any_of(rows.begin(), rows.end(), match))
            return page;
    }
    return std::nullopt;
}

} // namespace

const std::vector<page_field_row>& page_fields(means_page page) {
    // Any value other than reference_material gets the instrument rows, so a further kind of page
    // needs its own branch here and an entry in both_pages.
    return page == means_page::reference_material ? material_rows() : instrument_rows();
}

const page_field_row* page_field(means_page page, QStringView key) {
    const std::vector<page_field_row>& rows = page_fields(page);
    const auto found = std::find_if(rows.begin(), rows.end(), [key](const page_field_row& row) {
        return key == QLatin1String(row.key);
    });
    return found == rows.end() ? nullptr : &*found;
}

const page_field_row* page_field(means_page page, const char* key) {
    const std::vector<page_field_row>& rows = page_fields(page);
    const auto found = std::find_if(rows.begin(), rows.end(), [key](const page_field_row& row) {
        // The key must be a non-null, terminated string, as strcmp reads it directly.
        return std::strcmp(row.key, key) == 0;
    });
    return found == rows.end() ? nullptr : &*found;
}

const char* page_list_key(means_page page) {
    return page == means_page::reference_material ? "reference_materials" : "instruments";
}

std::optional<means_page> page_of_list(QStringView list_key) {
    // Searching through page_list_key keeps the two directions in step, with the key texts written
    // only once.
    for (const means_page page : both_pages)
        if (list_key == QLatin1String(page_list_key(page)))
            return page;
    return std::nullopt;
}

std::optional<means_page> page_of(form_field field) {
    // An empty judged never equals a field, so unjudged rows such as the year are passed over.
    return page_with([field](const page_field_row& row) { return row.judged == field; });
}

std::optional<means_page> page_of(const registry_rule& registry) {
    return page_with([registry](const page_field_row& row) { return row.rule == registry; });
}

QString page_name(means_page page, int index) {
    // The pages all bear the one title of their strip, so only the place tells
    // them apart: counted as the operator counts the tabs, left to right.
    static const char* const ordinals[] = {"первая", "вторая",  "третья",  "четвёртая", "пятая",
                                           "шестая", "седьмая", "восьмая", "девятая",   "десятая"};
    // Index 10 reads the last ordinal, ordinals[9]; 11 gives "11-я", as does any index outside 1
    // to 10 in its own digits.
    const QString place = index >= 1 && index <= 10 ? QString::fromUtf8(ordinals[index - 1])
                                                    : QStringLiteral("%1-я").arg(index);
    return QStringLiteral("%1 страница «%2»")
        .arg(place, page == means_page::reference_material ? QStringLiteral("Образец")
                                                           : QStringLiteral("СИ"));
}

QString verdict_label(means_page page, form_field field) {
    QStringList labels;
    for (const page_field_row& row : page_fields(page)) {
        if (row.judged != field)
            continue;
        // Labels must not be empty, since the first character is accessed below. A field that no
        // row of this page shows leaves the list empty and the result an empty string.
        QString label = QString::fromUtf8(row.label);
        // The later words continue the sentence begun by the first.
        if (!labels.isEmpty())
            label[0] = label[0].toLower();
        labels << label;
    }
    return labels.join(QStringLiteral(" или "));
}

} // namespace veltora
