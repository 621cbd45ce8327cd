/*
 * Judges a filled-in form and turns the verdicts into words for the operator. Judging a tab walks
 * the field table, or for the means tab the model's pages, and gives a list of field states, each
 * with a problem or none; a tab or the form is complete when no state carries one. The numbering
 * of the batch has a single check, which the tab verdict and the numbering message both read, so
 * they agree. Capturing the form copies the chosen alternatives into a record without judging
 * them. The functions keep no state of their own: results follow from the model passed in.
 */
#include "form_model.h"

#include "form_fields.h"
#include "page_fields.h"
#include "serial_number.h"
#include "text_rules.h"

#include <algorithm>
#include <iterator>

namespace veltora {

// The form's comparison reaches the pages through this operator and the next, so a member added to
// either page type must be added here too, or two forms that differ only in it compare equal.
bool operator==(const reference_material& a, const reference_material& b) {
    return a.type == b.type && a.year == b.year && a.serial_number == b.serial_number &&
           a.metrological_characteristics == b.metrological_characteristics;
}

bool operator==(const measuring_instrument& a, const measuring_instrument& b) {
    return a.type == b.type && a.serial_number == b.serial_number && a.inventory == b.inventory;
}

// A form member takes part only through a row of the table, the two page lists apart. Pages are
// compared in order, so the same pages in another order make a different form.
bool operator==(const form_model& a, const form_model& b) {
    const std::vector<field_row>& rows = form_fields();
    return std::all_of(rows.begin(), rows.end(),
                       [&](const field_row& row) { return same_value(row, a, b); }) &&
           a.reference_materials == b.reference_materials &&
           a.measuring_instruments == b.measuring_instruments;
}

namespace {

// Returns a reference into the model, so the model must outlive it. The registry number case
// leaves the switch and shares the last return, which also serves as the fallback.
const QString& chosen_type(const form_model& model) {
    switch (model.type) {
    case type_variant::registry_number:
        break;
    case type_variant::type_title:
        return model.crtmitypeTitle;
    case type_variant::legacy_title:
        return model.milmitypeTitle;
    }
    return model.mitypeNumber;
}

// The red mark's rule, which is also the completeness rule of a required text:
// judged as written, so a value of only characters the file cannot carry is missing.
std::optional<field_problem> missing_if_blank(const QString& text) {
    if (blank_as_written(text))
        return field_problem::missing;
    return std::nullopt;
}

// Blank is tested before conversion, so that an untouched counter is told as missing and not as a
// bad number.
std::optional<field_problem> counter_problem(const QString& counter) {
    if (blank_as_written(counter))
        return field_problem::missing;
    if (!whole_number::from_text(counter))
        return field_problem::not_whole_number;
    return std::nullopt;
}

// A field of an alternative: judged only while the choice that makes it count is made.
field_state alternative(const form_model& model, form_field field,
                        std::optional<field_problem> problem) {
    // A field whose choice is not made stays in the list, marked as not chosen and without a
    // problem. It can still be found in the verdict, yet it never keeps a tab from being complete.
    const bool chosen = is_active(model, field);
    return {field, -1, chosen, chosen ? problem : std::nullopt};
}

// The field is the one the problem is shown on, which need not be the control the operator changed
// last.
struct numbering_fault {
    form_field field;
    field_problem problem;
};

// The one verdict on the numbering: the first thing that keeps the list, the
// sticker mode or the sticker run from numbering the batch. A run is looked at
// only under a fit verdict, which alone writes stickers.
std::optional<numbering_fault> numbering_fault_of(const form_model& model) {
    // The order of the checks matters: a list is asked for its stickers and its size only once it
    // is known to be usable.
    const numbering& numbers = model.numbers;
    // The batch size typed in the form holds only without a list. With 5 typed and a list of 3
    // numbers in use, the sticker run is checked for 3.
    int total = model.total_results;
    if (numbers.list) {
        if (!numbers.list->usable())
            return numbering_fault{form_field::number_list, field_problem::list_unusable};
        if (numbers.stickers == sticker_mode::from_list && !numbers.list->has_stickers())
            return numbering_fault{form_field::sticker_numbers,
                                   field_problem::list_without_stickers};
        total = numbers.list->size();
    } else if (numbers.stickers == sticker_mode::from_list) {
        return numbering_fault{form_field::sticker_numbers, field_problem::stickers_without_list};
    }
    if (numbers.stickers == sticker_mode::run && model.fit) {
        const auto run = sticker_run::from_text(model.stickerNum);
        if (!run)
            return numbering_fault{form_field::stickerNum,
                                   field_problem::sticker_not_eleven_digits};
        // The run must hold a sticker for each instrument of the batch. Starting at 99999999998,
        // two instruments still fit, while a third would need a number past 99999999999.
        if (!run->covers(total))
            return numbering_fault{form_field::stickerNum, field_problem::sticker_run_overflow};
    }
    return std::nullopt;
}

// A numbering field is listed only while the numbering uses it (a list in use,
// stickers from a list, a sticker run), so that a form numbered by its counter
// is judged as it always was.
void add_numbering_field(std::vector<field_state>& fields, const form_model& model,
                         form_field field, bool in_use) {
    if (!in_use)
        return;
    // Only the first fault is known, so it goes to the field it belongs to and the other numbering
    // fields in use are listed without a problem. With an unusable list and stickers taken from
    // it, the list is marked and the sticker mode is not, until the list is mended.
    const auto fault = numbering_fault_of(model);
    fields.push_back(alternative(model, field,
                                 fault && fault->field == field
                                     ? std::optional<field_problem>(fault->problem)
                                     : std::nullopt));
}

// Whether the numbering uses a field now: the list while one is in use, the
// sticker run and the sticker mode while they are chosen.
bool numbering_uses(const form_model& model, form_field field) {
    // Tells only what the numbering uses; whether the field's own choice is made, such as the fit
    // verdict for a sticker run, is added later by the alternative check. The sticker mode field
    // takes the last return.
    switch (field) {
    case form_field::number_list:
        return model.numbers.list != nullptr;
    case form_field::stickerNum:
        return model.numbers.stickers == sticker_mode::run;
    default:
        break;
    }
    return model.numbers.stickers == sticker_mode::from_list;
}

// The judged rows of a tab, in the order of their fields, each as its row says.
std::vector<field_state> row_fields(const form_model& model, form_tab tab) {
    std::vector<field_state> fields;
    // The order of the states is that of the enumeration, not of the table. The walk ends at
    // characteristics, so a judged field declared after it in the enumeration would never be
    // reached.
    for (int each = 0; each <= int(form_field::characteristics); ++each) {
        const auto field = form_field(each);
        const field_row* const row = row_of(field);
        // The section's tab is optional, and an empty one equals no tab, so a row whose section is
        // on no tab is passed over here.
        if (!row || tab_of_section(row->section) != tab)
            continue;
        switch (row->required) {
        case requirement::none:
            break;
        case requirement::filled:
            // The row's text member is read without a test, here and in the two cases below, so a
            // row judged in any of these ways must have its text set; a flag or a choice cannot
            // use them.
            fields.push_back(alternative(model, field, missing_if_blank(model.*row->text)));
            break;
        case requirement::whole_number:
            fields.push_back(alternative(model, field, counter_problem(model.*row->text)));
            break;
        case requirement::after_verification: {
            // The date is judged under no choice, so it is always marked as counting. An empty one
            // stays without a problem.
            field_state dates{field, -1, true, std::nullopt};
            if (const auto conflict = date_conflict_of(model.vrfDate, model.*row->text))
                dates.problem = *conflict == date_conflict::dates_equal
                                    ? field_problem::dates_equal
                                    : field_problem::valid_before_verification;
            fields.push_back(dates);
            break;
        }
        case requirement::numbering:
            add_numbering_field(fields, model, field, numbering_uses(model, field));
            break;
        }
    }
    return fields;
}

// Any means at all, even a data tab whose fields are still empty; a list counts
// once it holds an item, as a list of only separators or spaces writes nothing.
bool any_means_entered(const form_model& model) {
    const std::vector<field_row>& rows = form_fields();
    return std::any_of(rows.begin(), rows.end(),
                       [&model](const field_row& row) {
                           // The list test comes first because rows of other kinds may have no
                           // text member to read.
                           return row.separated_list && !list_items(model.*row.text).isEmpty();
                       }) ||
           !model.reference_materials.empty() || !model.measuring_instruments.empty();
}

// An empty result means a complete tab, which is how a method without means passes. Otherwise the
// tab's own verdict comes first with page -1, followed by the pages, counted from 0. A freshly
// added empty page settles the first verdict but brings its own missing fields.
std::vector<field_state> means_fields(const form_model& model) {
    std::vector<field_state> fields;
    if (!is_active(model, form_field::means))
        return fields; // a method without means: nothing else is examined
    fields.push_back({form_field::means, -1, true,
                      any_means_entered(model)
                          ? std::nullopt
                          : std::optional<field_problem>(field_problem::nothing_entered)});
    for (int page = 0; page < int(model.reference_materials.size()); ++page)
        fields.push_back({form_field::reference_material_type, page, true,
                          missing_if_blank(model.reference_materials[std::size_t(page)].type)});
    for (int page = 0; page < int(model.measuring_instruments.size()); ++page) {
        const measuring_instrument& instrument = model.measuring_instruments[std::size_t(page)];
        fields.push_back(
            {form_field::measuring_instrument_type, page, true, missing_if_blank(instrument.type)});
        // A number of only white space is as good as none.
        fields.push_back({form_field::measuring_instrument_number, page, true,
                          chosen_number(instrument) == instrument_number::none
                              ? std::optional<field_problem>(field_problem::missing)
                              : std::nullopt});
    }
    return fields;
}

} // namespace

// The one place that picks between the two counters; the capture and the conversion check both
// rely on it. The reference points into the model. A number list in use makes no difference here.
const QString& chosen_counter(const form_model& model) {
    return model.serial_numbers ? model.serial_counter : model.designation_counter;
}

// Nothing is judged here: a counter that does not convert goes into the record as the conversion
// left it, and unconverted_counter is the way to learn of that.
verification_record capture(const form_model& model) {
    verification_record record;
    record.mitypeNumber = chosen_type(model);

    const bool serial = model.serial_numbers;
    const QString& counter = chosen_counter(model);
    record.prefix_zav_number = serial ? model.serial_prefix : model.designation_prefix;
    record.counter_zav_number = whole_number::from_text(counter);
    // The width is taken from the typed text and not from the number, because a number cannot tell
    // 007 from 7.
    record.zav_len = counter_width(counter);
    record.tail_zav_number = serial ? model.serial_tail : model.designation_tail;

    // The value is taken through its row so that the record gets the same upper-cased cipher as
    // the file. The row is used without a test, so the field must keep one in the table.
    record.signCipher = recorded_value(*row_of(form_field::signCipher), model);
    return record;
}

// Names the chosen counter's field when its text does not convert. An empty counter is let
// through, as is any counter while a list numbers the batch. The test is for empty, not blank, so
// a counter of only spaces still goes on to the conversion.
std::optional<form_field> unconverted_counter(const form_model& model) {
    const QString& counter = chosen_counter(model);
    if (model.numbers.list || counter.isEmpty() || whole_number::from_text(counter))
        return std::nullopt;
    return model.serial_numbers ? form_field::counter_zav_number : form_field::counter_inv_number;
}

// The serial number wins when both are filled; the inventory number counts only while the serial
// number is blank as written.
instrument_number chosen_number(const measuring_instrument& instrument) {
    if (!blank_as_written(instrument.serial_number))
        return instrument_number::serial_number;
    if (!blank_as_written(instrument.inventory))
        return instrument_number::designation;
    return instrument_number::none;
}

// The dates are compared as text, which follows the calendar only when they are written year first
// with leading zeros, as 2024-09-30 sorts before 2024-10-01. An empty verification date gives no
// conflict, since an empty text is never greater than another.
std::optional<date_conflict> date_conflict_of(const QString& vrfDate, const QString& validDate) {
    if (validDate.isEmpty())
        return std::nullopt;
    if (validDate == vrfDate)
        return date_conflict::dates_equal;
    if (vrfDate > validDate)
        return date_conflict::valid_before_verification;
    return std::nullopt;
}

bool tab_verdict::complete() const {
    return std::none_of(fields.begin(), fields.end(),
                        [](const field_state& state) { return state.problem.has_value(); });
}

std::vector<field_state> tab_verdict::problems() const {
    std::vector<field_state> found;
    std::copy_if(fields.begin(), fields.end(), std::back_inserter(found),
                 [](const field_state& state) { return state.problem.has_value(); });
    return found;
}

// The pointer leads into this verdict's own list and must not outlive it. Fields without pages are
// found under page -1. A numbering field not in use is not listed, so it gives nullptr.
const field_state* tab_verdict::find(form_field field, int page) const {
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const field_state& state) {
        return state.field == field && state.page == page;
    });
    return found == fields.end() ? nullptr : &*found;
}

// The means tab goes its own way because its pages have no rows. A requirement set on a row of
// that tab therefore has no effect here.
tab_verdict judge(const form_model& model, form_tab tab) {
    if (tab == form_tab::means)
        return {tab, means_fields(model)};
    return {tab, row_fields(model, tab)};
}

std::array<tab_verdict, 4> judge(const form_model& model) {
    return {judge(model, form_tab::instrument), judge(model, form_tab::verification),
            judge(model, form_tab::means), judge(model, form_tab::conditions)};
}

bool is_complete(const std::array<tab_verdict, 4>& verdicts) {
    return std::all_of(verdicts.begin(), verdicts.end(),
                       [](const tab_verdict& verdict) { return verdict.complete(); });
}

// Judges the whole form anew; a caller that already holds the verdicts can pass them to the
// overload above instead.
bool is_complete(const form_model& model) {
    return is_complete(judge(model));
}

namespace {

// The verdict fields that have no row of the form's table: the tab's "any means"
// verdict and the fields of the means pages, whose words are the pages' own.
struct verdict_field {
    form_field field;
    const char* key;
};

constexpr verdict_field verdict_fields[] = {
    {form_field::means, "means"},
    {form_field::reference_material_type, "reference_material_type"},
    {form_field::measuring_instrument_type, "measuring_instrument_type"},
    {form_field::measuring_instrument_number, "measuring_instrument_number"},
};

// The search result is used without a test, so a field with neither a row nor an entry in this
// small table must not be passed. A new verdict field without a row needs its entry here first.
const verdict_field& verdict_field_of(form_field field) {
    return *std::find_if(std::begin(verdict_fields), std::end(verdict_fields),
                         [field](const verdict_field& row) { return row.field == field; });
}

// The row's label is preferred, then the page table's words; what remains is the verdict on any
// means, which goes by its tab's title.
QString label_of(form_field field) {
    if (const field_row* const row = row_of(field))
        return QString::fromUtf8(row->label);
    if (const auto page = page_of(field))
        return verdict_label(*page, field);
    return tab_title(form_tab::means);
}

} // namespace

QString field_key(form_field field) {
    if (const field_row* const row = row_of(field))
        return QString::fromLatin1(row->judged_name);
    return QString::fromLatin1(verdict_field_of(field).key);
}

form_tab tab_of(form_field field) {
    // The tab is taken without a test, so a judged row must belong to a section that is on a tab.
    if (const field_row* const row = row_of(field))
        return *tab_of_section(row->section);
    return form_tab::means;
}

QString tab_title(form_tab tab) {
    switch (tab) {
    case form_tab::instrument:
        break;
    case form_tab::verification:
        return QStringLiteral("Сведения о поверке");
    case form_tab::means:
        return QStringLiteral("Средства поверки");
    case form_tab::conditions:
        return QStringLiteral("Прочие сведения");
    }
    return QStringLiteral("Сведения о СИ");
}

QString date_conflict_text(date_conflict conflict) {
    return conflict == date_conflict::dates_equal
               ? QStringLiteral("Даты не могут быть одинаковыми")
               : QStringLiteral(
                     "Окончание действия поверки не может наступать раньше ее проведения");
}

namespace {

// The words of a numbering problem; a run that passes the last sticker is told
// with its figures where the model is at hand.
QString numbering_words(field_problem problem) {
    // The overflow problem has no case and takes the last return, as would any problem added
    // without a case of its own.
    switch (problem) {
    case field_problem::list_unusable:
        return QStringLiteral("Список номеров нельзя использовать: исправьте ошибки в нём");
    case field_problem::list_without_stickers:
        return QStringLiteral("В списке не выбран столбец номеров наклеек");
    case field_problem::stickers_without_list:
        return QStringLiteral("Номера наклеек из списка возможны только со списком номеров");
    case field_problem::sticker_not_eleven_digits:
        return QStringLiteral("Номер первой наклейки должен состоять из 11 цифр");
    default:
        break;
    }
    return QStringLiteral("Номера наклеек выходят за 99999999999");
}

} // namespace

std::optional<QString> numbering_problem(const form_model& model) {
    const auto fault = numbering_fault_of(model);
    if (!fault)
        return std::nullopt;
    if (fault->problem != field_problem::sticker_run_overflow)
        return numbering_words(fault->problem);
    // The run can be read again without a test, because an overflow is only found after the same
    // text gave a run. The count is chosen as in numbering_fault_of, the list's size before the
    // typed one, and the two must stay alike for the figures to match the verdict.
    return QStringLiteral("Номера наклеек с %1 на %2 СИ выходят за 99999999999")
        .arg(sticker_run::from_text(model.stickerNum)->current())
        .arg(model.numbers.list ? model.numbers.list->size() : model.total_results);
}

QString problem_text(const field_state& state) {
    QString label = QStringLiteral("«%1»").arg(label_of(state.field));
    // Pages are stored from 0 and told from 1, so page 0 is named as the first. A state outside
    // the pages has page -1 and keeps its bare label.
    if (const auto page = page_of(state.field); page && state.page >= 0)
        label = QStringLiteral("%1, %2").arg(capitalized(page_name(*page, state.page + 1)), label);
    // A state without a problem would read as not filled, so only states that carry one should be
    // passed.
    switch (state.problem.value_or(field_problem::missing)) {
    case field_problem::missing:
        break;
    case field_problem::not_whole_number:
        return label + QStringLiteral(": не является целым числом");
    case field_problem::dates_equal:
        // The date texts and the one on missing means are whole sentences, so the label is left
        // out of them.
        return date_conflict_text(date_conflict::dates_equal);
    case field_problem::valid_before_verification:
        return date_conflict_text(date_conflict::valid_before_verification);
    case field_problem::nothing_entered:
        return QStringLiteral("Не указано ни одно средство поверки и не выбран метод поверки "
                              "без средств");
    case field_problem::list_unusable:
    case field_problem::list_without_stickers:
    case field_problem::stickers_without_list:
    case field_problem::sticker_not_eleven_digits:
    case field_problem::sticker_run_overflow:
        // The problem is certain to be present here, because an absent one was replaced by missing
        // and left the switch at the first case.
        return numbering_words(*state.problem);
    }
    return label + QStringLiteral(": не заполнено");
}

} // namespace veltora
