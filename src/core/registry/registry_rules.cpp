#include "registry_rules.h"

#include "form_fields.h"
#include "page_fields.h"
#include "serial_number.h"
#include "text_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <map>

namespace veltora {

namespace {

// The words of a limit, one per limit the registry sets, so that a rule's words
// are never written beside a number of their own.
const char* limit_words(qint64 limit, bool per_item) {
    if (per_item)
        return limit == 32 ? "каждый номер списка не длиннее 32 знаков" : nullptr;
    switch (limit) {
    case 32:
        return "не длиннее 32 знаков";
    case 128:
        return "не длиннее 128 знаков";
    case 512:
        return "не длиннее 512 знаков";
    case 1024:
        return "не длиннее 1024 знаков";
    }
    return nullptr;
}

registry_rule_row on_tab(const registry_rule& rule, form_tab tab) {
    registry_rule_row row;
    static_cast<registry_rule&>(row) = rule;
    row.tab = tab;
    return row;
}

void add_rule(std::vector<registry_rule_row>& rows, const registry_rule& rule, form_tab tab) {
    if (std::find(rows.begin(), rows.end(), rule) == rows.end())
        rows.push_back(on_tab(rule, tab));
}

// The fields' rules in the record's order, tab by tab; a tab's means pages after
// its fields, as the operator reaches them; the file's rule last.
std::vector<registry_rule_row> all_rules() {
    std::vector<const field_row*> written;
    for (const field_row& row : form_fields())
        if (row.rule)
            written.push_back(&row);
    std::stable_sort(written.begin(), written.end(), [](const field_row* a, const field_row* b) {
        return a->element && (!b->element || a->place < b->place);
    });
    std::vector<registry_rule_row> rows;
    for (const form_tab tab :
         {form_tab::instrument, form_tab::verification, form_tab::means, form_tab::conditions}) {
        for (const field_row* const row : written)
            if (tab_of_section(row->section) == tab)
                add_rule(rows, *row->rule, tab);
        if (tab == form_tab::means)
            for (const means_page page :
                 {means_page::reference_material, means_page::measuring_instrument})
                for (const page_field_row& row : page_fields(page))
                    if (row.rule)
                        add_rule(rows, *row.rule, tab);
    }
    // The file's rule is no field's; its line names the first tab, as the operator knows it.
    rows.push_back(
        on_tab({"application", registry_file_limit, nullptr, "Файл", "не больше 5 000 000 байт"},
               form_tab::instrument));
    return rows;
}

// The table's row of a rule some field carries.
const registry_rule_row* told(const registry_rule& rule) {
    const std::vector<registry_rule_row>& rows = registry_rules();
    return &*std::find(rows.begin(), rows.end(), rule);
}

bool matches(const registry_rule& rule, const QString& written) {
    // Compiled once per pattern, from the rows that carry it: the check runs on
    // every edit.
    static const std::map<QByteArray, QRegularExpression> patterns = [] {
        std::map<QByteArray, QRegularExpression> compiled;
        for (const registry_rule_row& each : registry_rules())
            if (each.pattern)
                compiled.emplace(
                    each.pattern,
                    QRegularExpression(
                        QStringLiteral("\\A(?:%1)\\z").arg(QString::fromUtf8(each.pattern))));
        return compiled;
    }();
    return patterns.at(rule.pattern).match(written).hasMatch();
}

class judge_rules final {
public:
    std::vector<registry_problem> found;

    // A value under its rule: its written text against the pattern, or every
    // item of a list, or the whole value, against the limit.
    void value(const registry_rule& rule, const QString& value, int page = -1) {
        if (rule.pattern) {
            const QString written = written_text(value);
            if (!matches(rule, written))
                found.push_back({told(rule), page, latin_letters_text(written)});
            return;
        }
        if (rule.per_item) {
            const QStringList items = list_items(value);
            if (std::any_of(items.begin(), items.end(), [&rule](const QString& item) {
                    return registry_length(item) > rule.limit;
                }))
                found.push_back({told(rule), page});
            return;
        }
        if (registry_length(value) > rule.limit)
            found.push_back({told(rule), page});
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

bool operator==(const registry_rule& a, const registry_rule& b) {
    // A field's rule has no element until its row is in the form's table.
    if (!a.element || !b.element)
        return a.element == b.element;
    return std::strcmp(a.element, b.element) == 0;
}

registry_rule at_most(qint64 limit, const char* field, bool per_item) {
    return {nullptr, limit, nullptr, field, limit_words(limit, per_item), per_item};
}

registry_rule matching(const char* pattern, const char* field, const char* text) {
    return {nullptr, 0, pattern, field, text};
}

const registry_rule& number_run_rule() {
    // The rules that are no field's: this one, judged from a number's three
    // pieces, and the file's, judged once the batch is cut (all_rules).
    static const registry_rule rule{
        "manufactureNum", instrument_number_max, nullptr, "Номер СИ",
        "каждый номер партии (начало, изменяемая часть и окончание) не длиннее 128 знаков"};
    return rule;
}

const std::vector<registry_rule_row>& registry_rules() {
    static const std::vector<registry_rule_row> rows = all_rules();
    return rows;
}

const registry_rule_row* registry_rule_of(const char* element) {
    const std::vector<registry_rule_row>& rows = registry_rules();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [element](const registry_rule_row& row) {
            return std::strcmp(row.element, element) == 0;
        });
    return found == rows.end() ? nullptr : &*found;
}

const registry_rule_row& registry_file_rule() {
    return registry_rules().back();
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
    for (const field_row& row : form_fields())
        if (row.rule && *row.rule != number_run_rule() && is_active(model, row))
            judge.value(*row.rule, recorded_value(row, model));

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
        if (longest > number_run_rule().limit)
            judge.found.push_back({told(number_run_rule())});
    }
    if (is_active(model, activation::means_used)) {
        // Each page's fields under their rows' rules; of an instrument's two
        // numbers only the one written.
        const auto judge_page = [&judge](means_page kind, int page, const char* key,
                                         const QString& value) {
            if (const page_field_row* const row = page_field(kind, key); row && row->rule)
                judge.value(*row->rule, value, page);
        };
        for (int page = 0; page < int(model.reference_materials.size()); ++page) {
            const reference_material& material = model.reference_materials[std::size_t(page)];
            const means_page kind = means_page::reference_material;
            judge_page(kind, page, "type", material.type);
            judge_page(kind, page, "serial_number", material.serial_number);
            judge_page(kind, page, "characteristics", material.metrological_characteristics);
        }
        for (int page = 0; page < int(model.measuring_instruments.size()); ++page) {
            const measuring_instrument& instrument = model.measuring_instruments[std::size_t(page)];
            const means_page kind = means_page::measuring_instrument;
            judge_page(kind, page, "type", instrument.type);
            switch (chosen_number(instrument)) {
            case instrument_number::serial_number:
                judge_page(kind, page, "serial_number", instrument.serial_number);
                break;
            case instrument_number::designation:
                judge_page(kind, page, "designation", instrument.inventory);
                break;
            case instrument_number::none:
                break;
            }
        }
    }

    // The table's order, whatever order the form was walked in.
    std::stable_sort(
        judge.found.begin(), judge.found.end(),
        [](const registry_problem& a, const registry_problem& b) { return a.rule < b.rule; });
    return judge.found;
}

namespace {

QString field_words(const registry_problem& problem) {
    const QString field = QString::fromUtf8(problem.rule->field);
    const auto page = page_of(*problem.rule);
    if (!page || problem.page < 0)
        return field;
    return QStringLiteral("%1, %2").arg(page_name(*page, problem.page + 1), field);
}

// The rule, and what in the value breaks it when that can be told.
QString rule_words(const registry_problem& problem) {
    const QString rule = QString::fromUtf8(problem.rule->text);
    return problem.detail.isEmpty() ? rule : QStringLiteral("%1 (%2)").arg(rule, problem.detail);
}

} // namespace

QString registry_alert_text(const registry_problem& problem) {
    return QStringLiteral("%1: %2 — иначе реестр не примет файл")
        .arg(capitalized(field_words(problem)), rule_words(problem));
}

QString registry_problem_line(const registry_problem& problem) {
    return QStringLiteral("%1 — %2: %3")
        .arg(tab_title(problem.rule->tab), field_words(problem), rule_words(problem));
}

} // namespace veltora
