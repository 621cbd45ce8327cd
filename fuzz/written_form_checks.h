#pragma once

// The property both targets that write a form's files check on the first record
// of a file: the checks agree with the written bytes. Every value under a
// registry rule reads back as its written text, and the registry check counted
// exactly the characters the file holds; an optional value is written exactly
// when it is not blank as written; and a form the judge calls complete writes no
// empty element (a missing sticker number aside, which the registry check refuses).

#include "fuzz_support.h"

#include "form_fields.h"
#include "form_model.h"
#include "page_fields.h"
#include "registry_rules.h"
#include "text_rules.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace fuzz {

// An element of the first record that holds text only, with the element it sits
// in (`parent_index` tells apart two data tabs of the same kind).
struct written_leaf {
    QString name;
    QString parent;
    int parent_index = 0;
    QString text; // as a reader gets it back: each line break one LF
};

inline std::vector<written_leaf> first_record_leaves(const QByteArray& file) {
    struct open_element {
        QString name;
        int index;
        bool has_child = false;
        QString text;
    };
    std::vector<written_leaf> leaves;
    std::vector<open_element> open;
    int elements = 0;
    QXmlStreamReader reader(file);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (!open.empty())
                open.back().has_child = true;
            open.push_back({reader.name().toString(), elements++, false, QString()});
        } else if (token == QXmlStreamReader::Characters && !open.empty()) {
            open.back().text += reader.text();
        } else if (token == QXmlStreamReader::EndElement && !open.empty()) {
            const open_element element = open.back();
            open.pop_back();
            if (element.name == QLatin1String("result"))
                break;
            if (!element.has_child && !open.empty())
                leaves.push_back(
                    {element.name, open.back().name, open.back().index,
                     QString(element.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))});
        }
    }
    FUZZ_CHECK(!reader.hasError(), reader.errorString());
    return leaves;
}

inline std::vector<const written_leaf*> leaves_named(const std::vector<written_leaf>& leaves,
                                                     QStringView name, QStringView parent = {}) {
    std::vector<const written_leaf*> found;
    for (const written_leaf& leaf : leaves)
        if (leaf.name == name && (parent.isEmpty() || leaf.parent == parent))
            found.push_back(&leaf);
    return found;
}

// One value's element: written as the text the checks judged, of the length the
// registry check counted.
inline void check_written_value(const written_leaf& leaf, const QString& value) {
    const QString written = veltora::written_text(value);
    FUZZ_CHECK(leaf.text == written,
               leaf.name + QStringLiteral(": «%1», judged «%2»").arg(leaf.text, written));
    FUZZ_CHECK(veltora::code_point_count(leaf.text) == veltora::registry_length(value),
               leaf.name + QStringLiteral(": %1 characters written, %2 counted")
                               .arg(veltora::code_point_count(leaf.text))
                               .arg(veltora::registry_length(value)));
}

// An optional value: one element exactly when it is not blank as written.
inline void check_optional_value(const std::vector<const written_leaf*>& found,
                                 const QString& value, const QString& name) {
    const bool expected = !veltora::blank_as_written(value);
    FUZZ_CHECK(int(found.size()) == (expected ? 1 : 0),
               name + QStringLiteral(": %1 elements").arg(found.size()));
    if (expected)
        check_written_value(*found.front(), value);
}

inline void check_written_form(const veltora::form_model& model, const QByteArray& file) {
    using namespace veltora;
    const std::vector<written_leaf> leaves = first_record_leaves(file);

    for (const field_row& row : form_fields()) {
        if (!row.rule || *row.rule == number_run_rule() || !is_active(model, row))
            continue;
        const QString& value = model.*row.text;
        const QString element = QString::fromLatin1(row.rule->element);
        if (row.separated_list) {
            // "npe/number": the container holds the items as written, in order.
            const QString container = element.section(QLatin1Char('/'), 0, 0);
            const auto numbers = leaves_named(leaves, u"number", container);
            const QStringList items = list_items(value);
            FUZZ_CHECK(
                int(numbers.size()) == items.size(),
                container +
                    QStringLiteral(": %1 numbers, %2 items").arg(numbers.size()).arg(items.size()));
            for (int index = 0; index < items.size(); ++index)
                check_written_value(*numbers[std::size_t(index)], items.at(index));
            continue;
        }
        const auto found = leaves_named(leaves, element);
        if (row.upper_cased) {
            FUZZ_CHECK(found.size() == 1, element);
            check_written_value(*found.front(), value.toUpper());
        } else if (row.judged == form_field::stickerNum) {
            // A single sticker number is written as typed when there is one; a run's
            // and a list's are the writer's own.
            if (model.numbers.stickers == sticker_mode::single)
                FUZZ_CHECK(found.size() == (value.isEmpty() ? 0u : 1u), element);
            if (model.numbers.stickers == sticker_mode::single && !found.empty())
                check_written_value(*found.front(), value);
        } else if (row.judged) {
            FUZZ_CHECK(found.size() == 1, element); // required: always written
            check_written_value(*found.front(), value);
        } else {
            check_optional_value(found, value, element);
        }
    }

    if (is_active(model, activation::means_used)) {
        std::vector<int> pages;
        for (const written_leaf* type : leaves_named(leaves, u"typeNum", u"se"))
            pages.push_back(type->parent_index);
        FUZZ_CHECK(pages.size() == model.reference_materials.size(), QStringLiteral("se"));
        for (std::size_t page = 0; page < pages.size(); ++page) {
            std::vector<written_leaf> on_page;
            std::copy_if(
                leaves.begin(), leaves.end(), std::back_inserter(on_page),
                [&](const written_leaf& leaf) { return leaf.parent_index == pages[page]; });
            const reference_material& material = model.reference_materials[page];
            check_written_value(*leaves_named(on_page, u"typeNum").front(), material.type);
            check_optional_value(leaves_named(on_page, u"manufactureNum"), material.serial_number,
                                 QStringLiteral("se/manufactureNum"));
            check_optional_value(leaves_named(on_page, u"metroChars"),
                                 material.metrological_characteristics,
                                 QStringLiteral("se/metroChars"));
        }
        pages.clear();
        for (const written_leaf* type : leaves_named(leaves, u"typeNum", u"mi"))
            pages.push_back(type->parent_index);
        FUZZ_CHECK(pages.size() == model.measuring_instruments.size(), QStringLiteral("mi"));
        for (std::size_t page = 0; page < pages.size(); ++page) {
            std::vector<written_leaf> on_page;
            std::copy_if(
                leaves.begin(), leaves.end(), std::back_inserter(on_page),
                [&](const written_leaf& leaf) { return leaf.parent_index == pages[page]; });
            const measuring_instrument& instrument = model.measuring_instruments[page];
            check_written_value(*leaves_named(on_page, u"typeNum").front(), instrument.type);
            const instrument_number chosen = chosen_number(instrument);
            const auto serial = leaves_named(on_page, u"manufactureNum");
            const auto designation = leaves_named(on_page, u"inventoryNum");
            FUZZ_CHECK(serial.size() == (chosen == instrument_number::serial_number ? 1u : 0u) &&
                           designation.size() ==
                               (chosen == instrument_number::designation ? 1u : 0u),
                       QStringLiteral("mi numbers"));
            if (!serial.empty())
                check_written_value(*serial.front(), instrument.serial_number);
            if (!designation.empty())
                check_written_value(*designation.front(), instrument.inventory);
        }
    }

    // The run's number: never longer than the registry check's longest.
    const QString& counter = chosen_counter(model);
    const auto first = whole_number::from_text(counter);
    if (!model.numbers.list && first) {
        const auto numbers = leaves_named(
            leaves, model.serial_numbers ? u"manufactureNum" : u"inventoryNum", u"singleMI");
        FUZZ_CHECK(numbers.size() == 1, QStringLiteral("the record's number"));
        const int longest = longest_number(
            model.serial_numbers ? model.serial_prefix : model.designation_prefix, *first,
            counter_width(counter),
            model.serial_numbers ? model.serial_tail : model.designation_tail, model.total_results);
        FUZZ_CHECK(code_point_count(numbers.front()->text) <= longest,
                   QStringLiteral("a number of %1 characters, longest counted %2")
                       .arg(code_point_count(numbers.front()->text))
                       .arg(longest));
    }

    if (!is_complete(model))
        return;
    const std::vector<registry_problem> problems = registry_problems(model);
    const bool sticker_refused =
        std::any_of(problems.begin(), problems.end(), [](const registry_problem& problem) {
            return problem.rule == registry_rule_of("stickerNum");
        });
    for (const written_leaf& leaf : leaves)
        FUZZ_CHECK(!leaf.text.isEmpty() ||
                       (leaf.name == QLatin1String("stickerNum") && sticker_refused),
                   QStringLiteral("a complete form wrote an empty ") + leaf.name);
}

} // namespace fuzz
