#include "tab_view.h"

#include "batch_rules.h"
#include "registry_rules.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace veltora {

namespace {

std::size_t page_count(const form_model& form, means_page kind) {
    return kind == means_page::reference_material ? form.reference_materials.size()
                                                  : form.measuring_instruments.size();
}

// The fields of data tab `page` whose rows say `shows`.
template <typename Shows>
void add_page_places(std::vector<mark_place>& places, const form_model& form, means_page kind,
                     int page, Shows shows) {
    if (page < 0 || std::size_t(page) >= page_count(form, kind))
        return;
    for (const page_field_row& row : page_fields(kind))
        if (shows(row))
            places.push_back({nullptr, &row, kind, page});
}

// The places that show a judged field: its row's widget, or the page fields
// whose rows name it. A date conflict has a message of its own and marks none.
std::vector<mark_place> places_of(const form_model& form, const field_state& state) {
    std::vector<mark_place> places;
    if (const auto kind = page_of(state.field)) {
        add_page_places(places, form, *kind, state.page,
                        [&](const page_field_row& row) { return row.judged == state.field; });
        return places;
    }
    if (state.field == form_field::validDate)
        return places;
    if (const field_row* const row = row_of(state.field); row && !row->widgets.empty())
        places.push_back(mark_place::of(row));
    return places;
}

// The places under a broken rule: the form's fields the form's choices make
// count (for a run's number, any of its three pieces may be the one to
// shorten), or the page fields whose rows carry the rule.
std::vector<mark_place> places_of(const form_model& form, const registry_problem& problem) {
    std::vector<mark_place> places;
    const registry_rule& rule = *problem.rule;
    if (const auto kind = page_of(rule)) {
        add_page_places(places, form, *kind, problem.page,
                        [&](const page_field_row& row) { return row.rule == rule; });
        return places;
    }
    for (const field_row& row : form_fields())
        if (row.rule == rule && is_active(form, row) && !row.widgets.empty())
            places.push_back(mark_place::of(&row));
    return places;
}

// The view being built: decisions by place, in the order first decided.
class view_builder {
public:
    explicit view_builder(const tab_view_input& input)
        : red(input.red) {}

    void decide_mark(const mark_place& place, field_mark mark) {
        entry(place).mark = mark;
        if (mark == field_mark::red)
            red.insert(place);
        else
            red.erase(place);
    }
    void decide_tip(const mark_place& place, tip_change tip, const QString& alert = QString()) {
        place_view& view = entry(place);
        view.tip = tip;
        view.alert = alert;
    }
    bool is_red(const mark_place& place) const { return red.count(place) > 0; }

    std::vector<place_view> places() && { return std::move(decided); }

private:
    std::set<mark_place> red;
    std::vector<place_view> decided;
    std::map<mark_place, std::size_t> index;

    place_view& entry(const mark_place& place) {
        const auto [at, added] = index.emplace(place, decided.size());
        if (added)
            decided.push_back({place, std::nullopt, tip_change::keep, QString()});
        return decided[at->second];
    }
};

// A field is red exactly while it keeps its tab incomplete; a field of an
// alternative that is not chosen is never judged, so never red. Until the tab
// was left only the sender's mark is decided.
void decide_verdict_marks(const tab_view_input& input, view_builder& view) {
    if (input.whole_tab) {
        for (const field_state& state : input.verdict.fields)
            for (const mark_place& place : places_of(input.form, state))
                view.decide_mark(place, state.problem ? field_mark::red : field_mark::none);
        return;
    }
    if (!input.sender)
        return;
    for (const field_state& state : input.verdict.fields) {
        const std::vector<mark_place> places = places_of(input.form, state);
        if (std::find(places.begin(), places.end(), *input.sender) != places.end()) {
            view.decide_mark(*input.sender, state.problem ? field_mark::red : field_mark::none);
            return;
        }
    }
    view.decide_mark(*input.sender, field_mark::none);
}

bool only_numbering_or_dates_missing(const tab_verdict& verdict) {
    const std::vector<field_state> problems = verdict.problems();
    return std::all_of(problems.begin(), problems.end(), [](const field_state& state) {
        return state.field == form_field::validDate || state.field == form_field::stickerNum ||
               state.field == form_field::sticker_numbers;
    });
}

// Tab 2: the date conflict waits only for the fields above it and shows in both
// modes; a sticker run or mode that cannot number the batch is marked at once,
// its reason under the field, and a complete tab shows no line in either mode.
void decide_verification(const tab_view_input& input, view_builder& view, tab_view& result) {
    const form_model& form = input.form;
    const tab_verdict& verdict = input.verdict;
    if (only_numbering_or_dates_missing(verdict)) {
        const auto conflict = date_conflict_of(form.vrfDate, form.validDate);
        result.date_conflict = conflict ? std::optional<QString>(date_conflict_text(*conflict))
                                        : std::optional<QString>();
        result.line.shown = conflict.has_value();
    } else if (input.whole_tab) {
        result.line.shown = true;
    }

    const field_state* const run = verdict.find(form_field::stickerNum);
    const field_state* const mode = verdict.find(form_field::sticker_numbers);
    const mark_place sticker = mark_place::of(row_of(form_field::stickerNum));
    view.decide_mark(sticker, run && run->problem ? field_mark::red : field_mark::none);
    const bool refused = (run && run->problem) || (mode && mode->problem);
    result.sticker_problem =
        refused ? std::optional<QString>(numbering_problem(form).value_or(QString()))
                : std::optional<QString>();
    if (refused)
        result.line.shown = true;
    else if (verdict.complete())
        result.line.shown = false;
}

// The registry's layer: amber only where no red mark is, an amber mark that no
// rule asks for any more taken off, and every field not amber shows its own
// tooltip again (also where a red mark took an amber one's place).
QStringList decide_registry(const tab_view_input& input, view_builder& view, tab_view& result) {
    const form_model& form = input.form;
    const form_tab tab = input.verdict.tab;
    std::set<mark_place> amber;
    QStringList alerts;
    const auto lay_amber = [&](const mark_place& place, const QString& tip) {
        amber.insert(place);
        if (view.is_red(place))
            return;
        view.decide_mark(place, field_mark::amber);
        view.decide_tip(place, tip_change::alert, tip);
    };
    if (tab == form_tab::verification) {
        const QString shared = shared_sticker_text(form);
        result.shared_sticker = shared;
        if (!shared.isEmpty()) {
            alerts << shared;
            lay_amber(mark_place::of(row_of(form_field::stickerNum)),
                      shared + input.shared_sticker_advice);
        }
    }
    for (const registry_problem& problem : registry_problems(form)) {
        if (problem.rule->tab != tab)
            continue;
        const QString alert = registry_alert_text(problem);
        alerts << alert;
        for (const mark_place& place : places_of(form, problem))
            lay_amber(place, alert);
    }
    for (const mark_place& place : places_of(form, tab)) {
        if (amber.count(place))
            continue;
        if (!view.is_red(place))
            view.decide_mark(place, field_mark::none);
        view.decide_tip(place, tip_change::own);
    }
    return alerts;
}

} // namespace

std::vector<mark_place> places_of(const form_model& form, form_tab tab) {
    std::vector<mark_place> places;
    for (const field_row& row : form_fields())
        if (!row.widgets.empty() && tab_of_section(row.section) == tab)
            places.push_back(mark_place::of(&row));
    if (tab == form_tab::means)
        for (const means_page kind :
             {means_page::reference_material, means_page::measuring_instrument})
            for (std::size_t page = 0; page < page_count(form, kind); ++page)
                add_page_places(places, form, kind, int(page),
                                [](const page_field_row&) { return true; });
    return places;
}

const place_view* tab_view::find(const mark_place& place) const {
    const auto found = std::find_if(places.begin(), places.end(),
                                    [&](const place_view& view) { return view.place == place; });
    return found == places.end() ? nullptr : &*found;
}

tab_view view_of(const tab_view_input& input) {
    tab_view result;
    result.tab = input.verdict.tab;
    result.line = input.line;
    // An amber line comes down first, so that the check shows its red line on a
    // clean slate and the amber one comes back only if due.
    if (result.line.colour == alert_colour::amber) {
        result.line = {false, alert_colour::red};
        result.line_tip = QString();
    }

    view_builder view(input);
    if (input.scope == view_scope::whole_check && result.tab != form_tab::means) {
        decide_verdict_marks(input, view);
        if (result.tab == form_tab::verification)
            decide_verification(input, view, result);
        else if (input.whole_tab)
            result.line.shown = !input.verdict.complete();
    }
    const QStringList alerts = decide_registry(input, view, result);
    result.places = std::move(view).places();

    // A red line says more: what keeps the tab incomplete, in the words the
    // command-line tool uses.
    if (result.line.shown) {
        QStringList missing;
        for (const field_state& state : input.verdict.problems())
            missing << problem_text(state);
        missing.removeDuplicates();
        result.line_tip = missing.join(QLatin1Char('\n'));
    } else if (!alerts.isEmpty()) {
        result.line = {true, alert_colour::amber};
        result.line_tip = alerts.join(QLatin1Char('\n'));
    }
    return result;
}

} // namespace veltora
