/*
 * Keeps the form as one table of rows and answers from it which fields count, which are recorded,
 * whether two models agree on a value, and what words name a template key. Small builders make a
 * row of one kind, all_rows() chains further settings onto them, and ruled_on_their_elements()
 * completes the rules before form_fields() stores the table. Rows hold member pointers rather than
 * values, so one table serves whichever form_model is passed in. Activity is chosen(), the form's
 * own choices, less numbered_instead(), the batch numbering. template_label() looks in the rows,
 * then among the means pages, then in other_keys.
 */
#include "form_fields.h"

#include "page_fields.h"
#include "serial_number.h"
#include "text_rules.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <deque>

namespace veltora {

namespace {

using m = form_model;

// The length given here is separate from the limit a row may get through at_most(): the
// modification has 256 here and 128 there. Changing one does not change the other.
field_row text(const char* section, const char* key, QString m::*member, int max_length,
               const char* widget, const char* label) {
    field_row row(section, key, field_kind::text);
    row.text = member;
    row.max_length = max_length;
    row.widgets = {widget};
    row.label = label;
    return row;
}

field_row date(const char* section, const char* key, QString m::*member, const char* widget,
               const char* label) {
    field_row row(section, key, field_kind::date);
    row.text = member;
    row.widgets = {widget};
    row.label = label;
    return row;
}

field_row flag(const char* section, const char* key, bool m::*member, const char* widget,
               const char* label) {
    field_row row(section, key, field_kind::flag);
    row.flag = member;
    row.widgets = {widget};
    row.label = label;
    return row;
}

field_row whole(const char* section, const char* key, int m::*member, int minimum, int maximum,
                const char* widget, const char* label) {
    field_row row(section, key, field_kind::whole);
    row.number = member;
    row.minimum = minimum;
    row.maximum = maximum;
    row.widgets = {widget};
    row.label = label;
    return row;
}

// A choice's buttons carry their own words; its label names the group, for the
// messages about its key.
field_row choice(const char* section, const char* key, std::vector<const char*> names,
                 std::vector<const char*> buttons, int (*get)(const m&), void (*set)(m&, int),
                 const char* label) {
    // Everything in a choice goes by position: names[i] is the word for index i, get returns that
    // index and set takes it. A row with buttons lists them in the same order. get and set are
    // plain function pointers, so the lambdas passed in cannot capture anything.
    field_row row(section, key, field_kind::choice);
    row.names = std::move(names);
    row.widgets = std::move(buttons);
    row.get = get;
    row.set = set;
    row.label = label;
    return row;
}

field_row year(const char* section, const char* key, std::optional<int> m::*member,
               const char* widget, const char* label) {
    // The bounds come from form_limits rather than from the caller, and the member is an optional,
    // so a year left out is distinct from any number.
    field_row row(section, key, field_kind::optional_year);
    row.optional_number = member;
    row.minimum = form_limits::year_min;
    row.maximum = form_limits::year_max;
    row.widgets = {widget};
    row.label = label;
    return row;
}

// The list in use replaces the counter; the window shows it in a row of its own.
field_row number_list(const char* section, const char* key, numbering m::*member,
                      const char* label) {
    // The member is the whole numbering, sticker mode included, but this row answers for the list
    // alone; the mode belongs to the sticker_numbers row. No widget is named here, so the row's
    // widget list stays as the constructor left it.
    field_row row(section, key, field_kind::number_list);
    row.numbers = member;
    row.label = label;
    row.optional_key = true;
    return row;
}

// The sticker's pattern, from the run's own count of digits; made on first use,
// as the rows are, whatever order the program's statics start in.
const char* sticker_pattern() {
    // The array has to be static because the row keeps the bare pointer. With 11 digits the
    // pattern reads "[0-9]{11}"; the row's message spells out 11 by hand and has to be changed
    // together with sticker_run::digits.
    static const QByteArray pattern = "[0-9]{" + QByteArray::number(sticker_run::digits) + '}';
    return pattern.constData();
}

// These words are both the sections of the rows and the first segment of their template keys.
// Renaming one changes the keys that template_label() recognises.
constexpr char batch[] = "batch";
constexpr char instrument[] = "instrument";
constexpr char verification[] = "verification";
constexpr char means[] = "means";
constexpr char conditions[] = "conditions";
// Shared by the prefix, counter and tail rows of both number kinds, so the two kinds accept parts
// of the same length.
constexpr int part = form_limits::number_part_max;

// The record's containers.
constexpr char single_instrument[] = "kvel:miInfo/kvel:singleMI";
// Rows under this container are active for a fit verdict and rows under the inapplicable one for
// an unfit verdict. Both read the one flag model.fit, so a record cannot draw on the two at once.
// A new row for either container needs the matching activation.
constexpr char applicable[] = "kvel:applicable";
constexpr char inapplicable[] = "kvel:inapplicable";
constexpr char means_element[] = "kvel:means";
constexpr char conditions_element[] = "kvel:conditions";

// Rows that share a number in written() exclude each other: the three ways to name the type all
// have 10 and the two counters 20, and chosen() accepts one of each group for a given model. Those
// numbers do not follow the order of the rows: the modification, with 40, stands before the
// manufacture year, with 30.
std::vector<field_row> all_rows() {
    using f = form_field;
    using a = activation;
    using r = requirement;
    // In choices over a bool, index 0 stands for true, so primary, fit and serial_number come
    // first in their lists; swapping two names would reverse what a template means. The choices
    // over an enum cast the index directly, so their names have to keep the order of the
    // enumerators.
    return {
        whole(batch, "instruments", &m::total_results, 1, form_limits::total_results_max,
              "spinBox_3", "Всего СИ в партии"),
        whole(batch, "records_per_file", &m::results_in_app, 1, form_limits::results_in_app_max,
              "spinBox_4", "Поверок в одном файле"),

        choice(
            instrument, "type_kind", {"registry_number", "type_title", "legacy_title"},
            {"radioButton", "radioButton_2", "radioButton_3"},
            [](const m& model) { return int(model.type); },
            [](m& model, int index) { model.type = type_variant(index); },
            "Тип СИ в реестре ФИФ ОЕИ / Наименование СИ"),
        text(instrument, "registry_number", &m::mitypeNumber, 32, "lineEdit",
             "Тип СИ в реестре ФИФ ОЕИ")
            .judging(f::mitypeNumber, "mitypeNumber", r::filled)
            .written(10, "kvel:mitypeNumber", single_instrument)
            .at_most(32, "Тип СИ в реестре ФИФ ОЕИ")
            .when(a::registry_number),
        text(instrument, "type_title", &m::crtmitypeTitle, 32, "lineEdit_2",
             "Наименование СИ (ГОСТ 8.326)")
            .judging(f::crtmitypeTitle, "crtmitypeTitle", r::filled)
            .written(10, "kvel:crtmitypeTitle", single_instrument)
            .at_most(512, "Наименование СИ (ГОСТ 8.326)")
            .when(a::type_title),
        text(instrument, "legacy_title", &m::milmitypeTitle, 32, "lineEdit_3",
             "Наименование СИ, поступ. в экспл. до 01.06.1993")
            .judging(f::milmitypeTitle, "milmitypeTitle", r::filled)
            .written(10, "kvel:milmitypeTitle", single_instrument)
            .at_most(512, "Наименование СИ, поступ. в экспл. до 01.06.1993")
            .when(a::legacy_title),
        text(instrument, "modification", &m::modification, 256, "lineEdit_4", "Модификация")
            .judging(f::modification, "modification", r::filled)
            .written(40, "kvel:modification", single_instrument)
            .at_most(128, "Модификация"),
        year(instrument, "manufacture_year", &m::manufactureYear, "spinBox", "Год выпуска")
            .written(30, "kvel:manufactureYear", single_instrument)
            .optional(),
        choice(
            instrument, "number_kind", {"serial_number", "designation"},
            {"radioButton_4", "radioButton_5"},
            [](const m& model) { return model.serial_numbers ? 0 : 1; },
            [](m& model, int index) { model.serial_numbers = index == 0; },
            "Заводской № / Буквенно-цифровое обозначение"),
        text(instrument, "serial_number_prefix", &m::serial_prefix, part, "lineEdit_5",
             "Заводской №: начало номера")
            .ruled_by(number_run_rule())
            .when(a::serial_run),
        text(instrument, "serial_number_counter", &m::serial_counter, part, "lineEdit_27",
             "Заводской №: изменяемая часть номера")
            .judging(f::counter_zav_number, "counter_zav_number", r::whole_number)
            .written(20, "kvel:manufactureNum", single_instrument)
            .numbering_record()
            .ruled_by(number_run_rule())
            .when(a::serial_run),
        text(instrument, "serial_number_tail", &m::serial_tail, part, "lineEdit_25",
             "Заводской №: конец номера")
            .ruled_by(number_run_rule())
            .when(a::serial_run),
        text(instrument, "designation_prefix", &m::designation_prefix, part, "lineEdit_6",
             "Буквенно-цифровое обозначение: начало номера")
            .ruled_by(number_run_rule())
            .when(a::designation_run),
        text(instrument, "designation_counter", &m::designation_counter, part, "lineEdit_29",
             "Буквенно-цифровое обозначение: изменяемая часть номера")
            .judging(f::counter_inv_number, "counter_inv_number", r::whole_number)
            .written(20, "kvel:inventoryNum", single_instrument)
            .numbering_record()
            .ruled_by(number_run_rule())
            .when(a::designation_run),
        text(instrument, "designation_tail", &m::designation_tail, part, "lineEdit_26",
             "Буквенно-цифровое обозначение: конец номера")
            .ruled_by(number_run_rule())
            .when(a::designation_run),
        number_list(instrument, "number_list", &m::numbers, "Номера из списка")
            .judging(f::number_list, "number_list", r::numbering),

        text(verification, "mark_cipher", &m::signCipher, 32, "lineEdit_7",
             "Условный шифр знака поверки")
            .judging(f::signCipher, "signCipher", r::filled)
            .written(50, "kvel:signCipher")
            .upper()
            .matching("[А-Я]{1,3}", "Шифр знака поверки", "от 1 до 3 заглавных русских букв А–Я"),
        text(verification, "owner", &m::miOwner, 512, "lineEdit_8", "Владелец СИ")
            .judging(f::miOwner, "miOwner", r::filled)
            .written(60, "kvel:miOwner")
            .at_most(512, "Владелец СИ"),
        date(verification, "verification_date", &m::vrfDate, "lineEdit_9", "Дата поверки")
            .judging(f::vrfDate, "vrfDate", r::filled)
            .written(70, "kvel:vrfDate"),
        date(verification, "valid_until", &m::validDate, "lineEdit_10", "Действительна до")
            .judging(f::validDate, "validDate", r::after_verification)
            .written(80, "kvel:validDate")
            .optional(omission::empty),
        text(verification, "procedure_document", &m::method, 128, "lineEdit_11",
             "Документ на методику поверки")
            .judging(f::method, "method", r::filled)
            .written(150, "kvel:docTitle")
            .at_most(128, "Документ на методику поверки"),
        choice(
            verification, "kind", {"primary", "periodic"}, {"radioButton_6", "radioButton_7"},
            [](const m& model) { return model.primary ? 0 : 1; },
            [](m& model, int index) { model.primary = index == 0; }, "Тип поверки")
            .written(90, "kvel:type")
            .writing({"1", "2"}),
        flag(verification, "calibration", &m::calibration, "checkBox",
             "Использование результатов калибровки")
            .written(100, "kvel:calibration"),
        choice(
            verification, "verdict", {"fit", "unfit"}, {"radioButton_8", "radioButton_9"},
            [](const m& model) { return model.fit ? 0 : 1; },
            [](m& model, int index) { model.fit = index == 0; }, "Пригодно / Непригодно"),
        text(verification, "sticker_number", &m::stickerNum, 128, "lineEdit_12", "Номер наклейки")
            .judging(f::stickerNum, "stickerNum", r::numbering)
            .written(110, "kvel:stickerNum", applicable)
            .optional(omission::empty)
            .matching(sticker_pattern(), "Номер наклейки",
                      "для пригодного СИ обязателен, ровно 11 цифр")
            .when(a::single_sticker),
        [] {
            // Shown by the "по порядку" box and the list together, not by buttons.
            field_row mode = choice(
                verification, "sticker_numbers", {"single", "run", "from_list"}, {},
                [](const m& model) { return int(model.numbers.stickers); },
                [](m& model, int index) { model.numbers.stickers = sticker_mode(index); },
                "Номера наклеек");
            // optional_key is a plain field rather than a chained setter, so the row is built
            // under a name inside a lambda that is called on the spot.
            mode.optional_key = true;
            return mode.judging(f::sticker_numbers, "sticker_numbers", r::numbering);
        }(),
        flag(verification, "mark_in_passport", &m::signPass, "checkBox_2",
             "Знак поверки в паспорте")
            .when(a::fit)
            .written(120, "kvel:signPass", applicable),
        flag(verification, "mark_on_instrument", &m::signMi, "checkBox_3", "Знак поверки на СИ")
            .when(a::fit)
            .written(130, "kvel:signMi", applicable),
        text(verification, "unfitness_reasons", &m::reasons, 1024, "lineEdit_13",
             "Причина непригодности")
            .judging(f::reasons, "reasons", r::filled)
            .written(140, "kvel:reasons", inapplicable)
            .at_most(1024, "Причина непригодности")
            .when(a::unfit),
        text(verification, "verifier", &m::metrologist, 128, "lineEdit_14", "ФИО поверителя")
            .at_most(128, "Поверитель")
            .written(160, "kvel:metrologist")
            .optional(),

        [] {
            // Written as its number, as ever; read by its number or its name.
            field_row method = whole(means, "method_without_means", &m::oMethod, 0,
                                     form_limits::methods_without_means, "comboBox",
                                     "Методы поверки без применения средств поверки");
            // A name's position is its number: "none" is 0 and "calculation" is 3. chosen() takes
            // 0 to mean that means of verification are used, so "none" has to stay first and a new
            // name belongs at the end.
            method.names = {"none", "simulation", "self_verification", "calculation",
                            "primary_reference_procedure"};
            // A method without means stands in the place of the means themselves.
            return method.written(170, "kvel:oMethod", means_element).optional();
        }(),
        text(means, "primary_standards", &m::npe_number, 512, "lineEdit_15", "№ ГПЭ по реестру")
            .listed(32, "Эталоны ГПЭ")
            .written(180, "kvel:npe", means_element)
            .when(a::means_used),
        text(means, "unit_standards", &m::uve_number, 512, "lineEdit_16", "№ эталона по реестру")
            .listed(32, "Эталоны единиц величин")
            .written(190, "kvel:uve", means_element)
            .followed(pages_after::reference_materials)
            .when(a::means_used),
        text(means, "standard_instruments", &m::mieta_number, 512, "lineEdit_17", "№ СИ по перечню")
            .listed(32, "СИ, применяемые в качестве эталонов")
            .written(200, "kvel:mieta", means_element)
            .followed(pages_after::measuring_instruments)
            .when(a::means_used),
        text(means, "substances", &m::reagent_number, 512, "lineEdit_18",
             "Наименование, № по перечню")
            .listed(32, "Вещества (материалы)")
            .written(210, "kvel:reagent", means_element)
            .when(a::means_used),

        text(conditions, "temperature", &m::temperature, 128, "lineEdit_19", "Температура")
            .judging(f::temperature, "temperature", r::filled)
            .written(220, "kvel:temperature", conditions_element)
            .at_most(128, "Температура"),
        text(conditions, "pressure", &m::pressure, 128, "lineEdit_20", "Атмосферное давление")
            .judging(f::pressure, "pressure", r::filled)
            .written(230, "kvel:pressure", conditions_element)
            .at_most(128, "Атмосферное давление"),
        text(conditions, "humidity", &m::hymidity, 128, "lineEdit_21", "Относительная влажность")
            .judging(f::hymidity, "hymidity", r::filled)
            .written(240, "kvel:hymidity", conditions_element)
            .at_most(128, "Относительная влажность"),
        text(conditions, "other_factors", &m::other, 1024, "lineEdit_28", "Другие факторы")
            .at_most(128, "Другие влияющие факторы")
            .written(250, "kvel:other", conditions_element)
            .optional(),
        text(conditions, "composition", &m::structure, unlimited_length, "textEdit_2",
             "Состав СИ, представленного на поверку")
            .at_most(1024, "Состав СИ")
            .written(260, "kvel:structure")
            .optional(),
        flag(conditions, "reduced_scope", &m::reduced_scope, "checkBox_4",
             "Поверка в сокращенном объеме"),
        text(conditions, "scope_description", &m::characteristics, unlimited_length, "textEdit_3",
             "Краткая характеристика объема поверки")
            .judging(f::characteristics, "characteristics", r::filled)
            .written(270, "kvel:characteristics", "kvel:brief_procedure")
            .at_most(1024, "Краткая характеристика объема поверки")
            .when(a::reduced_scope),
        text(conditions, "other_information", &m::additional_info, unlimited_length, "textEdit_4",
             "Прочие сведения")
            .at_most(1024, "Дополнительные сведения")
            .written(280, "kvel:additional_info")
            .optional(),
    };
}

// A field's rule guards the element the row writes, or each item of its list.
std::vector<field_row> ruled_on_their_elements(std::vector<field_row> rows) {
    for (field_row& row : rows) {
        // A rule that already names its element keeps that name; the others take theirs from the
        // row.
        if (!row.rule || row.rule->element)
            continue;
        // The rule stores a bare char pointer, so the strings need static storage to outlive this
        // call. push_back on a deque leaves the existing elements where they are, so pointers
        // handed out earlier stay valid while later names are added.
        static std::deque<QByteArray> names; // the rows keep pointers to them
        // The first five characters are cut without checking what they are, so a row that gets its
        // rule's element here must have one starting with "kvel:". "kvel:npe" becomes "npe", and
        // "npe/number" when the rule applies per item.
        QByteArray name = QByteArray(row.element).mid(int(std::strlen("kvel:")));
        if (row.rule->per_item)
            name += "/number";
        names.push_back(name);
        // The pointer is taken from the stored array, not from the local one, which is gone after
        // this pass of the loop.
        row.rule->element = names.back().constData();
    }
    return rows;
}

} // namespace

const std::vector<field_row>& form_fields() {
    // Built on the first call and unchanged afterwards, so references and row pointers taken from
    // it, such as those row_of() returns, stay valid between calls.
    static const std::vector<field_row> rows = ruled_on_their_elements(all_rows());
    return rows;
}

// Returns null for a field that no row judges. Callers have to check for it: is_active() treats
// that case as a field of the means pages. A form_field is judged by at most one row, so the first
// match is the row; giving one to a second row would hide the later of the two.
const field_row* row_of(form_field field) {
    const std::vector<field_row>& rows = form_fields();
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [field](const field_row& row) { return row.judged == field; });
    return found == rows.end() ? nullptr : &*found;
}

// Outside the means section the requirement decides: a filled or whole-number row counts, while
// valid_until, with after_verification, and the rows with requirement::numbering do not. In the
// means section every row counts, whatever it requires. The batch section has no tab, and an empty
// optional compares unequal to form_tab::means.
bool verdict_reads(const field_row& row) {
    return row.required == requirement::filled || row.required == requirement::whole_number ||
           tab_of_section(row.section) == form_tab::means;
}

// Works for text and date rows, the kinds whose builders set row.text; for any other kind there is
// no member to read. The capitals are made in the returned copy, so the model keeps what was
// typed: "абв" in the cipher field is returned as "АБВ".
QString recorded_value(const field_row& row, const form_model& model) {
    const QString& value = model.*row.text;
    return row.upper_cased ? value.toUpper() : value;
}

namespace {

// Whether the form's buttons and boxes make the choice, however the batch is numbered.
bool chosen(const form_model& model, activation choice) {
    // There is no default label, so a compiler that checks enum switches can point out an
    // activation added without a case. Such a value would otherwise fall through to the final
    // return and count as chosen.
    switch (choice) {
    case activation::always:
        break;
    case activation::registry_number:
        return model.type == type_variant::registry_number;
    case activation::type_title:
        return model.type == type_variant::type_title;
    case activation::legacy_title:
        return model.type == type_variant::legacy_title;
    case activation::serial_run:
        return model.serial_numbers;
    case activation::designation_run:
        return !model.serial_numbers;
    case activation::fit:
    // A fit verdict is all that is asked here. Whether a list supplies the stickers instead is
    // left to numbered_instead(), so that is_recorded() still sees a sticker as written in that
    // case.
    case activation::single_sticker:
        return model.fit;
    case activation::unfit:
        return !model.fit;
    case activation::means_used:
        return model.oMethod == 0;
    case activation::reduced_scope:
        return model.reduced_scope;
    }
    return true;
}

// Whether the numbering stands in for the field: a list in use numbers the batch
// (the prefix, counter and tail then wait, unjudged), and the list's own stickers
// were judged entry by entry when it was read.
bool numbered_instead(const form_model& model, activation choice) {
    switch (choice) {
    // Both number kinds wait while a list is in use, because the list replaces the counter of
    // whichever kind is chosen.
    case activation::serial_run:
    case activation::designation_run:
        return model.numbers.list != nullptr;
    case activation::single_sticker:
        // sticker_mode::run does not count here: the typed sticker is then the first of the run,
        // so the field still has to be judged.
        return model.numbers.stickers == sticker_mode::from_list;
    default:
        break;
    }
    return false;
}

} // namespace

// With serial numbers chosen and a list in use, the serial counter is chosen but numbered instead,
// so it is not active. Without the list it is active, and the designation counter is inactive
// either way because it was not chosen.
bool is_active(const form_model& model, activation choice) {
    return chosen(model, choice) && !numbered_instead(model, choice);
}

bool is_active(const form_model& model, const field_row& row) {
    return is_active(model, row.active);
}

// The means verdict and the fields of the means pages count while means are
// used at all.
bool is_active(const form_model& model, form_field field) {
    if (const field_row* const row = row_of(field))
        return is_active(model, *row);
    return is_active(model, activation::means_used);
}

// Unlike is_active(), this leaves the numbering out. A counter replaced by a list is not judged,
// yet its element is still written with the list's numbers, so the row has to count as recorded.
// Using is_active() here would drop the number's element from such a batch.
bool is_recorded(const form_model& model, const field_row& row) {
    return chosen(model, row.active);
}

// Compares the values as the model holds them, not as they are recorded: "абв" and "АБВ" in the
// cipher field differ here, although recorded_value() gives the same text for both. Inactive rows
// are compared like active ones.
bool same_value(const field_row& row, const form_model& a, const form_model& b) {
    switch (row.kind) {
    case field_kind::text:
    case field_kind::date:
        return a.*row.text == b.*row.text;
    case field_kind::flag:
        return a.*row.flag == b.*row.flag;
    case field_kind::whole:
        return a.*row.number == b.*row.number;
    case field_kind::optional_year:
        return a.*row.optional_number == b.*row.optional_number;
    case field_kind::number_list: // the sticker mode has a row of its own
        // Both sides are rebuilt from the list alone, so they have the same default sticker mode
        // and a change of mode does not make this row differ.
        return numbering{(a.*row.numbers).list} == numbering{(b.*row.numbers).list};
    case field_kind::choice:
        break;
    }
    // Reached by choice rows, the kind whose builder sets get; the cases above return before it.
    return row.get(a) == row.get(b);
}

std::optional<form_tab> tab_of_section(const char* section) {
    // The position is cast to form_tab, so this order has to match the enumerators and the loop's
    // bound has to match the array. "means", for instance, gives form_tab(2). The batch section is
    // absent because it has no tab, so it yields nothing.
    const char* const tabs[] = {instrument, verification, means, conditions};
    for (int index = 0; index < 4; ++index)
        if (std::strcmp(section, tabs[index]) == 0)
            return form_tab(index);
    return std::nullopt;
}

namespace {

// The words of the template's keys that are no row of the form's table and no
// field of a means page. "#" in a path stands for an element, counted from 1,
// and "%1" in its words; a key of an element is named after its element.
struct key_words {
    const char* path;
    const char* words;
};

// Paths are compared segment by segment and must have the same number of segments, so
// "instrument.number_list.numbers" and the path of one of its elements need separate entries. The
// first match wins.
constexpr key_words other_keys[] = {
    {"format", "Формат шаблона"},
    {"version", "Версия шаблона"},
    {"batch", "Партия"},
    {"instrument.number_list.numbers", "Номера из списка: номера"},
    {"instrument.number_list.numbers.#", "Номера из списка: номер %1"},
    {"instrument.number_list.stickers", "Номера из списка: номера наклеек"},
    {"instrument.number_list.stickers.#", "Номера из списка: номер наклейки %1"},
    {"means.reference_materials", "Стандартные образцы, применяемые при поверке"},
    {"means.instruments", "СИ, применяемые при поверке"},
};

// A page's or an element's number as the reader writes it: from 1, no leading zero.
std::optional<int> counted(QStringView segment) {
    // Nine digits at most keep toInt() within range: 999999999 fits in an int, while ten digits
    // may not. "0", "07" and an empty segment are refused, so a number has one spelling.
    if (segment.isEmpty() || segment.front() == u'0' || segment.size() > 9)
        return std::nullopt;
    for (const QChar digit : segment)
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
    return segment.toInt();
}

// A means page, "means.instruments.2", or a field of one,
// "means.instruments.2.type": named after the page, in the page table's words.
QString page_key_words(const QList<QStringView>& segments) {
    // Three segments name a page and four a field of it. Anything else, and an unknown list,
    // number or field, gives an empty string, which tells template_label() to go on to
    // other_key_words().
    if (segments.size() < 3 || segments.size() > 4 || segments.front() != QLatin1String("means"))
        return QString();
    const auto page = page_of_list(segments.at(1));
    const auto number = counted(segments.at(2));
    if (!page || !number)
        return QString();
    const QString name = capitalized(page_name(*page, *number));
    if (segments.size() == 3)
        return name;
    const page_field_row* const row = page_field(*page, segments.at(3));
    return row ? name + QStringLiteral(", ") + QString::fromUtf8(row->label) : QString();
}

// Returns an empty string when no entry fits. The segments are views into the caller's path, so
// the path has to outlive the call.
QString other_key_words(const QList<QStringView>& segments) {
    for (const key_words& entry : other_keys) {
        const QStringList pattern = QString::fromLatin1(entry.path).split(QLatin1Char('.'));
        if (pattern.size() != segments.size())
            continue;
        std::optional<int> number;
        bool matching = true;
        for (int index = 0; matching && index < pattern.size(); ++index) {
            if (pattern.at(index) != QLatin1String("#"))
                matching = pattern.at(index) == segments.at(index);
            else if ((number = counted(segments.at(index))))
                matching = true;
            else
                matching = false;
        }
        if (!matching)
            continue;
        const QString words = QString::fromUtf8(entry.words);
        if (pattern.size() >= 2 && pattern.at(pattern.size() - 2) == QLatin1String("#"))
            return other_key_words(segments.mid(0, segments.size() - 1)) + QStringLiteral(", ") +
                   words;
        // "instrument.number_list.stickers.4" gives "Номера из списка: номер наклейки 4"; an entry
        // without "#" has no number and returns its words as they are.
        return number ? words.arg(*number) : words;
    }
    return QString();
}

} // namespace

// Goes from the form's own rows to the less direct sources and returns an empty string when none
// knows the path, so a caller has to be ready for a key without a label. An empty path is a single
// empty segment, which matches nothing.
QString template_label(QStringView path) {
    const QList<QStringView> segments = path.split(u'.');
    if (segments.size() == 1) {
        for (const field_row& row : form_fields()) {
            if (segments.front() != QLatin1String(row.section))
                continue;
            // A section with a tab takes the tab's title. "batch" has none, so the search stops at
            // its first row and the word comes from other_keys instead.
            if (const auto tab = tab_of_section(row.section))
                return tab_title(*tab);
            break;
        }
    }
    // A pair that matches no row is not an error yet: "means.instruments" is the list of pages, no
    // row has that key, and its words are found in other_keys below.
    if (segments.size() == 2) {
        for (const field_row& row : form_fields())
            if (segments.front() == QLatin1String(row.section) &&
                segments.back() == QLatin1String(row.key))
                return QString::fromUtf8(row.label);
    }
    if (const QString words = page_key_words(segments); !words.isEmpty())
        return words;
    return other_key_words(segments);
}

} // namespace veltora
