#pragma once

// The registry's own rules for one instrument's result, beyond what the form
// needs to be complete: lengths, the cipher's letters, the sticker number. A
// form can be complete and still give files the registry refuses at upload; the
// window marks such fields amber and asks before writing, the command-line tool
// refuses unless told otherwise. A field's rule is a fact of its row
// (form_fields.h, page_fields.h); the rules that are no field's (a number of the
// run, made of three fields, and the size of a file) are the small table here.
// `registry_rules()` gathers them all in the order problems are told, and one
// pass over the form judges them. The pass never looks at a record of the batch:
// every record differs only in its number, and the longest number of the run is
// computed from its two ends, so the check takes the same time for one
// instrument as for 500 000.

#include "form_model.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace veltora {

// The registry's namespace name, the root element's xmlns:kvel.
constexpr char registry_namespace[] =
    "urn://fgis-arshin.gost.ru/module-verifications/import/2020-06-19";

// The registry refuses files over 5 MB; the stricter reading, in bytes. The
// file rule's limit; the size hint and the batch tool measure against it.
constexpr qint64 registry_file_limit = 5000000;

// The registry refuses an instrument's number longer than this, in characters:
// the run's rule, and the reader of a list of numbers.
constexpr int instrument_number_max = 128;

// One rule of the registry's for a value: the most characters it may take, or
// the pattern its written text must match, and the operator's words for the
// value and the rule.
struct registry_rule {
    // As the registry's schema names it, inside its parent where the name alone
    // is not enough ("npe/number", "se/typeNum"). A form's field leaves it
    // unset: its rule guards the element the row writes.
    const char* element = nullptr;
    // The most characters (code points), bytes for a file; 0 where a pattern rules.
    qint64 limit = 0;
    const char* pattern = nullptr;
    const char* field = nullptr; // "Шифр знака поверки"
    const char* text = nullptr; // "от 1 до 3 заглавных русских букв А–Я"
    bool per_item = false;      // every item of a ";"-separated list is its own element

    // One rule, however many fields carry it (a number's three pieces).
    friend bool operator==(const registry_rule& a, const registry_rule& b);
    friend bool operator!=(const registry_rule& a, const registry_rule& b) { return !(a == b); }
};

// A field's rule of a limit, in the words the limit has ("не длиннее 128
// знаков"), for every item of a list when `per_item`.
registry_rule at_most(qint64 limit, const char* field, bool per_item = false);
// A field's rule of a pattern, with its own words.
registry_rule matching(const char* pattern, const char* field, const char* text);

// The rule of a number of the run, carried by its prefix, counter and tail.
const registry_rule& number_run_rule();

// A rule as problems are told: with its tab, in the table's order.
struct registry_rule_row : registry_rule {
    form_tab tab = form_tab::instrument;
};

// Every rule: the form's fields' in the order the record writes them, tab by
// tab, each tab's means pages after its fields; then the file's.
const std::vector<registry_rule_row>& registry_rules();
// The row of an element's rule ("stickerNum", "mi/typeNum"); nullptr for none.
const registry_rule_row* registry_rule_of(const char* element);
// The rule of a whole file's size.
const registry_rule_row& registry_file_rule();

// A broken rule; `page` is the data tab of a means strip, -1 elsewhere; `detail`
// what in the value breaks a pattern, where it can be told (latin_letters_text).
struct registry_problem {
    const registry_rule_row* rule;
    int page = -1;
    QString detail = {};
    friend bool operator==(const registry_problem& a, const registry_problem& b) {
        return a.rule == b.rule && a.page == b.page && a.detail == b.detail;
    }
};

// Every rule the files of this form would break, in the table's order. The fields of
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
