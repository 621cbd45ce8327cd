#include "registry_rules.h"

#include "form_fields.h"
#include "page_fields.h"
#include "serial_number.h"
#include "text_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace veltora {

namespace {

using tab = form_tab;
using rule = registry_rule;

const char* const at_most_32 = "не длиннее 32 знаков";
const char* const at_most_128 = "не длиннее 128 знаков";
const char* const at_most_512 = "не длиннее 512 знаков";
const char* const at_most_1024 = "не длиннее 1024 знаков";
const char* const item_at_most_32 = "каждый номер списка не длиннее 32 знаков";

// The sticker's pattern, from the run's own count of digits.
const QByteArray sticker_pattern = "[0-9]{" + QByteArray::number(sticker_run::digits) + '}';

// The registry's import schema restated, one row per rule; schema/ holds the same
// rules as an XML Schema, and a test keeps the two in step.
const std::vector<registry_rule_row> rules = {
    {rule::type_number, tab::instrument, "mitypeNumber", 32, nullptr, "Тип СИ в реестре ФИФ ОЕИ",
     at_most_32},
    {rule::type_title, tab::instrument, "crtmitypeTitle", 512, nullptr,
     "Наименование СИ (ГОСТ 8.326)", at_most_512},
    {rule::legacy_title, tab::instrument, "milmitypeTitle", 512, nullptr,
     "Наименование СИ, поступ. в экспл. до 01.06.1993", at_most_512},
    {rule::instrument_number, tab::instrument, "manufactureNum", 128, nullptr, "Номер СИ",
     "каждый номер партии (начало, изменяемая часть и окончание) не длиннее 128 знаков"},
    {rule::modification, tab::instrument, "modification", 128, nullptr, "Модификация", at_most_128},
    {rule::sign_cipher, tab::verification, "signCipher", 0, "[А-Я]{1,3}", "Шифр знака поверки",
     "от 1 до 3 заглавных русских букв А–Я"},
    {rule::owner, tab::verification, "miOwner", 512, nullptr, "Владелец СИ", at_most_512},
    {rule::sticker_number, tab::verification, "stickerNum", 0, sticker_pattern.constData(),
     "Номер наклейки", "для пригодного СИ обязателен, ровно 11 цифр"},
    {rule::reasons, tab::verification, "reasons", 1024, nullptr, "Причина непригодности",
     at_most_1024},
    {rule::procedure, tab::verification, "docTitle", 128, nullptr, "Документ на методику поверки",
     at_most_128},
    {rule::metrologist, tab::verification, "metrologist", 128, nullptr, "Поверитель", at_most_128},
    {rule::npe_number, tab::means, "npe/number", 32, nullptr, "Эталоны ГПЭ", item_at_most_32},
    {rule::uve_number, tab::means, "uve/number", 32, nullptr, "Эталоны единиц величин",
     item_at_most_32},
    {rule::mieta_number, tab::means, "mieta/number", 32, nullptr,
     "СИ, применяемые в качестве эталонов", item_at_most_32},
    {rule::reagent_number, tab::means, "reagent/number", 32, nullptr, "Вещества (материалы)",
     item_at_most_32},
    {rule::material_type, tab::means, "se/typeNum", 128, nullptr, "№ типа СО по реестру",
     at_most_128},
    {rule::material_number, tab::means, "se/manufactureNum", 128, nullptr,
     "Заводской номер (номер партии) СО", at_most_128},
    {rule::material_characteristics, tab::means, "se/metroChars", 1024, nullptr,
     "Метрологические характеристики СО", at_most_1024},
    {rule::means_instrument_type, tab::means, "mi/typeNum", 32, nullptr,
     "Регистрационный № типа СИ", at_most_32},
    {rule::means_instrument_number, tab::means, "mi/manufactureNum", 128, nullptr,
     "Заводской номер или буквенно-цифровое обозначение", at_most_128},
    {rule::temperature, tab::conditions, "temperature", 128, nullptr, "Температура", at_most_128},
    {rule::pressure, tab::conditions, "pressure", 128, nullptr, "Атмосферное давление",
     at_most_128},
    {rule::hymidity, tab::conditions, "hymidity", 128, nullptr, "Относительная влажность",
     at_most_128},
    {rule::other, tab::conditions, "other", 128, nullptr, "Другие влияющие факторы", at_most_128},
    {rule::structure, tab::conditions, "structure", 1024, nullptr, "Состав СИ", at_most_1024},
    {rule::characteristics, tab::conditions, "characteristics", 1024, nullptr,
     "Краткая характеристика объема поверки", at_most_1024},
    {rule::additional_info, tab::conditions, "additional_info", 1024, nullptr,
     "Дополнительные сведения", at_most_1024},
    {rule::file_size, tab::instrument, "application", registry_file_limit, nullptr, "Файл",
     "не больше 5 000 000 байт"},
};

bool matches(const registry_rule_row& row, const QString& written) {
    // Compiled once per rule, from its row: the check runs on every edit.
    static const std::map<registry_rule, QRegularExpression> patterns = [] {
        std::map<registry_rule, QRegularExpression> compiled;
        for (const registry_rule_row& each : rules)
            if (each.pattern)
                compiled.emplace(
                    each.rule,
                    QRegularExpression(
                        QStringLiteral("\\A(?:%1)\\z").arg(QString::fromUtf8(each.pattern))));
        return compiled;
    }();
    return patterns.at(row.rule).match(written).hasMatch();
}

class judge_rules final {
public:
    std::vector<registry_problem> found;

    void length(rule which, const QString& value, int page = -1) {
        if (registry_length(value) > registry_rule_of(which).limit)
            found.push_back({which, page});
    }
    void pattern(rule which, const QString& value) {
        const QString written = written_text(value);
        if (!matches(registry_rule_of(which), written))
            found.push_back({which, -1, latin_letters_text(written)});
    }
    // Every item of a list is its own element; the longest decides.
    void list(rule which, const QString& value) {
        const QStringList items = list_items(value);
        const bool too_long = std::any_of(items.begin(), items.end(), [which](const QString& item) {
            return registry_length(item) > registry_rule_of(which).limit;
        });
        if (too_long)
            found.push_back({which});
    }
};

// The decimal length of first + steps, for a step count below 10^9, without
// walking the run: a short value is simply added up; in a long one only the
// lowest nine digits change, and they carry into a new place only when all the
// digits above them are 9.
int decimal_length_after(const whole_number& first, int steps) {
    const QString digits = first.decimal();
    if (digits.size() <= 10)
        return int(QString::number(digits.toLongLong() + steps).size());
    if (first.is_negative())
        return int(digits.size()); // a long negative value only shrinks toward zero
    constexpr int low_size = 9;
    const QStringView high = QStringView(digits).left(digits.size() - low_size);
    const bool high_all_nines =
        std::all_of(high.begin(), high.end(), [](QChar digit) { return digit == u'9'; });
    const long long low = QStringView(digits).right(low_size).toLongLong();
    return int(digits.size()) + (high_all_nines && low + steps >= 1000000000LL ? 1 : 0);
}

} // namespace

const std::vector<registry_rule_row>& registry_rules() {
    return rules;
}

const registry_rule_row& registry_rule_of(registry_rule which) {
    return *std::find_if(rules.begin(), rules.end(),
                         [which](const registry_rule_row& row) { return row.rule == which; });
}

int registry_length(const QString& value) {
    return code_point_count(written_text(value));
}

int longest_number(const QString& prefix, const whole_number& first, int width, const QString& tail,
                   int count) {
    // Decimal length grows with the distance from zero, so the widest counter of
    // a run is at one of its ends.
    const int counter = std::max(
        {width, int(first.decimal().size()), decimal_length_after(first, std::max(count - 1, 0))});
    // The pieces as the writer writes them: trimmed on their outer side only.
    return code_point_count(kept_characters(without_leading_spaces(prefix))) + counter +
           code_point_count(kept_characters(without_trailing_spaces(tail)));
}

std::vector<registry_problem> registry_problems(const form_model& model) {
    judge_rules judge;
    // Every field of the form's table under a rule, while its choice makes it
    // count; the run's number is judged once below, from its pieces.
    for (const field_row& row : form_fields()) {
        if (!row.rule || *row.rule == rule::instrument_number || !is_active(model, row))
            continue;
        const QString value = recorded_value(row, model);
        if (registry_rule_of(*row.rule).pattern)
            judge.pattern(*row.rule, value);
        else if (row.separated_list)
            judge.list(*row.rule, value);
        else
            judge.length(*row.rule, value);
    }

    const bool serial = model.serial_numbers;
    const QString& counter = chosen_counter(model);
    // A list's numbers and stickers were judged, entry by entry, when it was read:
    // a list with a number or sticker the registry refuses is never in use.
    const bool listed = model.numbers.list != nullptr;
    const auto first = listed ? std::nullopt : whole_number::from_text(counter);
    if (first) {
        const int longest = longest_number(
            serial ? model.serial_prefix : model.designation_prefix, *first, counter_width(counter),
            serial ? model.serial_tail : model.designation_tail, model.total_results);
        if (longest > registry_rule_of(rule::instrument_number).limit)
            judge.found.push_back({rule::instrument_number});
    }
    if (is_active(model, activation::means_used)) {
        for (int page = 0; page < int(model.reference_materials.size()); ++page) {
            const reference_material& material = model.reference_materials[std::size_t(page)];
            judge.length(rule::material_type, material.type, page);
            judge.length(rule::material_number, material.serial_number, page);
            judge.length(rule::material_characteristics, material.metrological_characteristics,
                         page);
        }
        for (int page = 0; page < int(model.measuring_instruments.size()); ++page) {
            const measuring_instrument& instrument = model.measuring_instruments[std::size_t(page)];
            judge.length(rule::means_instrument_type, instrument.type, page);
            const instrument_number chosen = chosen_number(instrument);
            if (chosen != instrument_number::none)
                judge.length(rule::means_instrument_number,
                             chosen == instrument_number::serial_number ? instrument.serial_number
                                                                        : instrument.inventory,
                             page);
        }
    }

    // Table order, whatever order the form was walked in.
    std::stable_sort(
        judge.found.begin(), judge.found.end(),
        [](const registry_problem& a, const registry_problem& b) { return a.rule < b.rule; });
    return judge.found;
}

namespace {

QString field_words(const registry_problem& problem) {
    const registry_rule_row& row = registry_rule_of(problem.rule);
    const QString field = QString::fromUtf8(row.field);
    const auto page = page_of(problem.rule);
    if (!page || problem.page < 0)
        return field;
    return QStringLiteral("%1, %2").arg(page_name(*page, problem.page + 1), field);
}

// The rule, and what in the value breaks it when that can be told.
QString rule_words(const registry_problem& problem) {
    const QString rule = QString::fromUtf8(registry_rule_of(problem.rule).text);
    return problem.detail.isEmpty() ? rule : QStringLiteral("%1 (%2)").arg(rule, problem.detail);
}

} // namespace

QString registry_alert_text(const registry_problem& problem) {
    return QStringLiteral("%1: %2 — иначе реестр не примет файл")
        .arg(capitalized(field_words(problem)), rule_words(problem));
}

QString registry_problem_line(const registry_problem& problem) {
    const registry_rule_row& row = registry_rule_of(problem.rule);
    return QStringLiteral("%1 — %2: %3")
        .arg(tab_title(row.tab), field_words(problem), rule_words(problem));
}

} // namespace veltora
