#pragma once

// The registry's own rules for one instrument's result, beyond what the form
// needs to be complete: lengths, the cipher's letters, the sticker number. A
// form can be complete and still give files the registry refuses at upload; the
// window marks such fields amber and asks before writing, the command-line tool
// refuses unless told otherwise. The rules are one table (`registry_rules()`),
// and one pass over the form judges them all. The pass never looks at a record
// of the batch: every record differs only in its number, and the longest number
// of the run is computed from its two ends, so the check takes the same time for
// one instrument as for 500 000.

#include "form_model.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace veltora {

// The registry's namespace name, the root element's xmlns:kvel.
constexpr char registry_namespace[] =
    "urn://fgis-arshin.gost.ru/module-verifications/import/2020-06-19";

// The registry refuses files over 5 MB; the stricter reading, in bytes. The
// table's file-size row; the size hint and the batch tool measure against it.
constexpr qint64 registry_file_limit = 5000000;

enum class registry_rule {
    type_number,              // mitypeNumber
    type_title,               // crtmitypeTitle
    legacy_title,             // milmitypeTitle
    instrument_number,        // manufactureNum / inventoryNum of every record of the run
    modification,             // modification
    sign_cipher,              // signCipher
    owner,                    // miOwner
    sticker_number,           // applicable/stickerNum
    reasons,                  // inapplicable/reasons
    procedure,                // docTitle
    metrologist,              // metrologist
    npe_number,               // npe/number
    uve_number,               // uve/number
    mieta_number,             // mieta/number
    reagent_number,           // reagent/number
    material_type,            // ses/se/typeNum
    material_number,          // ses/se/manufactureNum
    material_characteristics, // ses/se/metroChars
    means_instrument_type,    // mis/mi/typeNum
    means_instrument_number,  // mis/mi/manufactureNum or inventoryNum
    temperature,              // conditions/temperature
    pressure,                 // conditions/pressure
    hymidity,                 // conditions/hymidity
    other,                    // conditions/other
    structure,                // structure
    characteristics,          // brief_procedure/characteristics
    additional_info,          // additional_info
    file_size,                // one file, in bytes
};

// One row of the table: the element it guards, its limit (the most characters,
// or bytes for a file) or its pattern, and the operator's words for the field
// and the rule.
struct registry_rule_row {
    registry_rule rule;
    form_tab tab;
    const char* element; // as the registry's schema names it
    qint64 limit;        // most characters (code points), bytes for a file; 0 for a pattern
    const char* pattern; // nullptr where a limit rules
    const char* field;   // "Шифр знака поверки"
    const char* text;    // "от 1 до 3 заглавных русских букв А–Я"
};

const std::vector<registry_rule_row>& registry_rules();
const registry_rule_row& registry_rule_of(registry_rule rule);

// A broken rule; `page` is the data tab of a means strip, -1 elsewhere; `detail`
// what in the value breaks a pattern, where it can be told (latin_letters_text).
struct registry_problem {
    registry_rule rule;
    int page = -1;
    QString detail = {};
    friend bool operator==(const registry_problem& a, const registry_problem& b) {
        return a.rule == b.rule && a.page == b.page && a.detail == b.detail;
    }
};

// Every rule the files of this form would break, in table order. The fields of
// an alternative that is not chosen, and values the writer leaves out, are not
// judged; a value missing altogether is the completeness check's, not this one's.
// The file-size rule is not judged here: the size hint tells it, as it depends
// on how the batch is cut.
std::vector<registry_problem> registry_problems(const form_model& model);

// The characters a value takes in the file: its written text (text_rules.h),
// counted in code points, each line break one character as a reader sees it.
int registry_length(const QString& value);

// The most characters of a number of the run: the prefix, the widest counter of
// the run (its first or its last value, or the typed width) and the tail.
int longest_number(const QString& prefix, const whole_number& first, int width, const QString& tail,
                   int count);

// "Шифр знака поверки: от 1 до 3 заглавных русских букв А–Я — иначе реестр не
// примет файл": the alert line's words for one broken rule.
QString registry_alert_text(const registry_problem& problem);
// "Сведения о поверке — Шифр знака поверки: от 1 до 3 заглавных русских букв
// А–Я": one line of a list of broken rules (tab, field, rule).
QString registry_problem_line(const registry_problem& problem);

} // namespace veltora
