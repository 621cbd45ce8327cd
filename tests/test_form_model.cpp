/*
 * Tests how a form is judged and captured: which fields are reported, on which tab and in what
 * words, and what the record takes from the form. The data-driven tests keep in their rows a
 * function that changes a form; the test body applies it to a fresh complete_model(), so the
 * expected outcome comes from that one change. problems_of and problem_name turn verdicts into
 * short strings, so that a row can state its expected problems as plain text. The later tests
 * follow the same form through capture, collecting_data and problem_text.
 */
#include "complete_form.h"
#include "form_model.h"
#include "record_text.h"

#include <QtTest>

#include <algorithm>
#include <functional>

using namespace veltora;

using model_change = std::function<void(form_model&)>;
// QtTest keeps table cells as QVariant values, so the function type must be a registered metatype
// before addColumn and QFETCH can carry it. The macro has to stand outside any namespace and ahead
// of its first use.
Q_DECLARE_METATYPE(model_change)

namespace {

// Every required value of the four tabs, as fill_complete_form types them.
// A usable list of two numbers, as the list dialog accepts it.
std::shared_ptr<const number_list> two_numbers() {
    // The second argument is the stickers column, left empty here: a row that asks for stickers
    // from this list gets list_without_stickers.
    return std::make_shared<const number_list>(
        listed_entries({QStringLiteral("А-1"), QStringLiteral("Б-2")}, {}));
}

// The baseline of the tests below. It must stay free of problems, since every row's expected list
// names only what its own change causes; the "complete form" row guards this.
form_model complete_model() {
    form_model model = complete_form();
    // Only what the tabs require: no prefix, tail, sticker or metrologist, and
    // the counter with the zeros the operator types.
    model.serial_prefix.clear();
    model.serial_tail.clear();
    // Two leading zeros matter to the capture rows: the typed text stays "0098" with width 4,
    // while the converted number is 98.
    model.serial_counter = QStringLiteral("0098");
    // The sticker may be blank only while no run is asked for; rows that number stickers as a run
    // set their own first sticker.
    model.stickerNum.clear();
    model.metrologist.clear();
    return model;
}

// The names are the ones the tables spell out, so renaming one here means changing the rows too.
// The switch has no default, which lets a compiler warn when a new enumerator is left out.
QString problem_name(field_problem problem) {
    switch (problem) {
    case field_problem::missing:
        return QStringLiteral("missing");
    case field_problem::not_whole_number:
        return QStringLiteral("not_whole_number");
    case field_problem::dates_equal:
        return QStringLiteral("dates_equal");
    case field_problem::valid_before_verification:
        return QStringLiteral("valid_before_verification");
    case field_problem::nothing_entered:
        return QStringLiteral("nothing_entered");
    case field_problem::list_unusable:
        return QStringLiteral("list_unusable");
    case field_problem::list_without_stickers:
        return QStringLiteral("list_without_stickers");
    case field_problem::stickers_without_list:
        return QStringLiteral("stickers_without_list");
    case field_problem::sticker_not_eleven_digits:
        return QStringLiteral("sticker_not_eleven_digits");
    case field_problem::sticker_run_overflow:
        return QStringLiteral("sticker_run_overflow");
    }
    // Reached only for a value outside the cases above; the empty name then shows up as "key=" and
    // fails the comparison.
    return QString();
}

// "key=problem", or "key#page=problem" for a data tab, in the order of the checks.
QStringList problems_of(const form_model& model) {
    QStringList found;
    // The order of tabs, and of fields within a tab, goes straight into the list, and the rows
    // compare it as it stands, without sorting.
    for (const tab_verdict& verdict : judge(model)) {
        for (const field_state& state : verdict.problems()) {
            QString key = field_key(state.field);
            // A negative page means that the field is on no data page. Pages count from 0 here, so
            // "#1" is the second page, although the texts for the operator count from 1.
            if (state.page >= 0)
                key += QLatin1Char('#') + QString::number(state.page);
            // The optional is read without a test, which relies on problems() yielding only states
            // that hold a problem.
            found.append(key + QLatin1Char('=') + problem_name(*state.problem));
            // A problem is reported on the tab that holds its field.
            if (tab_of(state.field) != verdict.tab)
                found.append(QStringLiteral("wrong tab for ") + key);
        }
    }
    return found;
}

} // namespace

// QtTest runs the private slots in the order declared, and calls a slot named with _data first to
// fill the table of the slot it is named after. A renamed test must therefore take its _data slot
// along.
class test_form_model final : public QObject {
    Q_OBJECT
private slots:
    void verdicts_data();
    void verdicts();
    void unchosenAlternativesAreNotJudged();
    void numberingThatCannotWork_data();
    void numberingThatCannotWork();
    void unconvertedCounter_data();
    void unconvertedCounter();
    void capture_data();
    void capture();
    void capturedTextIsTheWindowsText();
    void problemTextsNameTheField();
};

void test_form_model::verdicts_data() {
    QTest::addColumn<model_change>("change");
    QTest::addColumn<QStringList>("problems");

    // The typed parameters turn a bare lambda into model_change and a braced list into
    // QStringList. Streaming a lambda directly would give the cell the lambda's own type, which
    // does not match the column.
    const auto row = [](const char* name, model_change change, QStringList problems) {
        QTest::newRow(name) << change << problems;
    };
    row("complete form", [](form_model&) {}, {});
    // Assigning a default form drops the whole baseline. Only the default choices are judged, so
    // one type and one counter are missing rather than all the alternatives, and the empty pair of
    // dates raises no date conflict.
    row("empty form", [](form_model& m) { m = form_model(); },
        {"mitypeNumber=missing", "modification=missing", "counter_zav_number=missing",
         "method=missing", "vrfDate=missing", "signCipher=missing", "miOwner=missing",
         "means=nothing_entered", "temperature=missing", "pressure=missing", "hymidity=missing"});

    // Tab 1.
    row("type of only spaces keeps the tab incomplete",
        [](form_model& m) { m.mitypeNumber = QStringLiteral("   "); }, {"mitypeNumber=missing"});
    row("modification of a tab and a space", [](form_model& m) { m.modification = "\t "; },
        {"modification=missing"});
    // The registry number is still filled from the baseline, but it does not stand in for the
    // title that the choice asks for.
    row("chosen title empty, registry number filled",
        [](form_model& m) { m.type = type_variant::type_title; }, {"crtmitypeTitle=missing"});
    row("chosen legacy title filled, registry number empty",
        [](form_model& m) {
            m.type = type_variant::legacy_title;
            m.mitypeNumber.clear();
            m.milmitypeTitle = QStringLiteral("Весы");
        },
        {});
    row("counter with a letter", [](form_model& m) { m.serial_counter = QStringLiteral("12a"); },
        {"counter_zav_number=not_whole_number"});
    // A blank counter is missing, not badly typed. unconverted_counter treats the same three
    // spaces differently and marks them.
    row("counter of only spaces", [](form_model& m) { m.serial_counter = QStringLiteral("   "); },
        {"counter_zav_number=missing"});
    // Spaces around, a minus sign and leading zeros all convert, so " -0012 " counts as a whole
    // number.
    row("negative counter with spaces around",
        [](form_model& m) { m.serial_counter = QStringLiteral(" -0012 "); }, {});
    row("designation mode judges its own counter",
        [](form_model& m) {
            m.serial_numbers = false;
            // A single underscore between digits converts, while the doubled one in "1__0" further
            // down does not. The serial counter "x" would be reported if the unchosen kind were
            // judged.
            m.designation_counter = QStringLiteral("1_000");
            m.serial_counter = QStringLiteral("x");
        },
        {});
    // With a list the numbers come from its entries, so the counter, cleared here, is no longer
    // required.
    row("a list in use needs no serial counter",
        [](form_model& m) {
            m.serial_counter.clear();
            m.numbers.list = two_numbers();
        },
        {});
    // Here the counter is filled but malformed: the list switches off the whole-number check as
    // well as the check for a blank.
    row("a list in use needs no designation counter, even one that does not convert",
        [](form_model& m) {
            m.serial_numbers = false;
            m.designation_counter = QStringLiteral("1__0");
            m.numbers.list = two_numbers();
        },
        {});
    row("designation counter not converting",
        [](form_model& m) {
            m.serial_numbers = false;
            m.designation_counter = QStringLiteral("1__0");
        },
        {"counter_inv_number=not_whole_number"});

    // Tab 2.
    row("method empty", [](form_model& m) { m.method.clear(); }, {"method=missing"});
    row("cipher of only spaces", [](form_model& m) { m.signCipher = QStringLiteral("  "); },
        {"signCipher=missing"});
    row("no verification date", [](form_model& m) { m.vrfDate.clear(); }, {"vrfDate=missing"});
    row("unfit without reasons", [](form_model& m) { m.fit = false; }, {"reasons=missing"});
    row("unfit with reasons of only spaces",
        [](form_model& m) {
            m.fit = false;
            m.reasons = QStringLiteral(" ");
        },
        {"reasons=missing"});
    row("fit ignores empty reasons", [](form_model& m) { m.reasons.clear(); }, {});
    // The three date rows rest on a baseline verification date of 2020-06-01: the same day is
    // dates_equal, 05-31 is valid_before_verification and 06-02 passes.
    row("equal dates", [](form_model& m) { m.validDate = QStringLiteral("2020-06-01"); },
        {"validDate=dates_equal"});
    row("valid-until a day earlier",
        [](form_model& m) { m.validDate = QStringLiteral("2020-05-31"); },
        {"validDate=valid_before_verification"});
    row("valid-until later", [](form_model& m) { m.validDate = QStringLiteral("2020-06-02"); }, {});
    // A date conflict does not hide other problems of the tab, nor they it; both come out, the
    // method first.
    row("date conflict and a missing method together",
        [](form_model& m) {
            m.validDate = QStringLiteral("2020-06-01");
            m.method.clear();
        },
        {"method=missing", "validDate=dates_equal"});

    // Tab 3.
    row("no means", [](form_model& m) { m.npe_number.clear(); }, {"means=nothing_entered"});
    row("a method without means needs none",
        [](form_model& m) {
            m.npe_number.clear();
            // Methods 1, 2 and 3 appear in these tests as the ones without means, and 0 as one
            // that uses them.
            m.oMethod = 3;
        },
        {});
    row("a method without means ignores a broken page",
        [](form_model& m) {
            m.oMethod = 1;
            // The inner braces make one page with nothing in it, which would be reported if the
            // method used means.
            m.measuring_instruments = {{}};
        },
        {});
    // The list is split at semicolons and blank items do not count, so " ; ;" holds nothing, while
    // "; ГЭТ 1 ;" in the next row holds one item.
    row("a list of only spaces and separators is no means",
        [](form_model& m) { m.npe_number = QStringLiteral(" ; ;"); }, {"means=nothing_entered"});
    row("a list with one item among separators is a means",
        [](form_model& m) { m.npe_number = QStringLiteral("; ГЭТ 1 ;"); }, {});
    // Merely having the page satisfies the rule that some means be entered, so nothing_entered
    // gives way to a problem on the page itself.
    row("an empty data tab counts as entered but is incomplete",
        [](form_model& m) {
            m.npe_number.clear();
            m.reference_materials = {{}};
        },
        {"reference_material_type#0=missing"});
    // The first page is valid, so the index must come from the faulty page's place in the list:
    // #1, not a count of the faulty pages.
    row("second reference material without a type",
        [](form_model& m) {
            m.reference_materials = {{QStringLiteral("ГСО 1"), 2020, {}, {}},
                                     {QStringLiteral("  "), 2020, {}, {}}};
        },
        {"reference_material_type#1=missing"});
    // One problem covers the pair: the page needs a serial number or a designation, and either is
    // enough. The next three rows show that white space counts as neither.
    row("instrument without serial number or designation",
        [](form_model& m) {
            m.measuring_instruments = {{QStringLiteral("55555-13"), {}, {}}};
        },
        {"measuring_instrument_number#0=missing"});
    row("instrument whose serial number and designation are only white space",
        [](form_model& m) {
            m.measuring_instruments = {
                {QStringLiteral("55555-13"), QStringLiteral(" "), QStringLiteral("\t ")}};
        },
        {"measuring_instrument_number#0=missing"});
    row("instrument whose serial number is spaces but has a designation",
        [](form_model& m) {
            m.measuring_instruments = {
                {QStringLiteral("55555-13"), QStringLiteral("  "), QStringLiteral("И-1")}};
        },
        {});
    row("instrument with a designation only",
        [](form_model& m) {
            m.measuring_instruments = {{QStringLiteral("55555-13"), {}, QStringLiteral("И-1")}};
        },
        {});
    // The number is filled, so only the type is reported: the two checks of a page are
    // independent.
    row("instrument without a type",
        [](form_model& m) {
            m.measuring_instruments = {{QStringLiteral(" "), QStringLiteral("1"), {}}};
        },
        {"measuring_instrument_type#0=missing"});

    // Tab 4.
    row("pressure empty", [](form_model& m) { m.pressure.clear(); }, {"pressure=missing"});
    row("reduced scope without a description", [](form_model& m) { m.reduced_scope = true; },
        {"characteristics=missing"});
    // Line breaks are white space too, so a multi-line field holding nothing else is still blank.
    row("reduced scope with a description of line breaks",
        [](form_model& m) {
            m.reduced_scope = true;
            m.characteristics = QStringLiteral("\n \n");
        },
        {"characteristics=missing"});
    row("full scope ignores the description",
        [](form_model& m) { m.characteristics = QStringLiteral(" "); }, {});
}

void test_form_model::verdicts() {
    QFETCH(model_change, change);
    QFETCH(QStringList, problems);

    form_model model = complete_model();
    change(model);
    QCOMPARE(problems_of(model), problems);
    // is_complete and complete() are separate ways to ask what the problem lists already say; they
    // must agree with them for every row, or a form could pass one question and fail another.
    QCOMPARE(is_complete(model), problems.isEmpty());
    for (const tab_verdict& verdict : judge(model))
        QCOMPARE(verdict.complete(), verdict.problems().empty());
}

// The window must leave such fields unmarked: they are listed, but not judged.
void test_form_model::unchosenAlternativesAreNotJudged() {
    // Each unchosen alternative is left empty or malformed on purpose, and the chosen ones are
    // filled. Any problem in the verdict would thus come from judging a field that the choices
    // leave out.
    form_model model = complete_model();
    model.type = type_variant::type_title;
    model.crtmitypeTitle = QStringLiteral("Весы");
    model.mitypeNumber.clear();
    model.serial_numbers = false;
    model.designation_counter = QStringLiteral("7");
    model.serial_counter = QStringLiteral("bad");

    const tab_verdict verdict = judge(model, form_tab::instrument);
    // The count is checked first because the loop alone would also pass if the unchosen fields
    // were dropped from the verdict instead of being listed as not judged.
    QCOMPARE(int(verdict.fields.size()), 6);
    for (const field_state& state : verdict.fields) {
        const bool chosen = state.field == form_field::crtmitypeTitle ||
                            state.field == form_field::modification ||
                            state.field == form_field::counter_inv_number;
        QCOMPARE(state.judged, chosen);
        QVERIFY(!state.problem);
    }
}

// The two text columns differ only for an overflowing run: numbering_problem gives the first
// sticker and the number of results, while problem_text has just the field's state and leaves the
// figures out.
void test_form_model::numberingThatCannotWork_data() {
    QTest::addColumn<model_change>("change");
    QTest::addColumn<QString>("field"); // empty: the numbering numbers the batch
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("words");  // numbering_problem, with the run's figures
    QTest::addColumn<QString>("listed"); // problem_text, as the batch tool lists it

    // Rows capture this helper by value. They run after this function has returned, so a reference
    // to a local would dangle.
    const auto list_of = [](QStringList numbers, QStringList stickers = {}) {
        return std::make_shared<const number_list>(listed_entries(numbers, stickers));
    };
    const auto run_from = [](const char* first, int total) {
        // Only the pointer is captured, so the argument must outlive the table, as a string
        // literal does. The lambda sets the sticker mode, the first sticker and the batch size,
        // but leaves any list alone.
        return [first, total](form_model& m) {
            m.numbers.stickers = sticker_mode::run;
            m.stickerNum = QString::fromLatin1(first);
            m.total_results = total;
        };
    };
    // The tab column is an int, and a cell's type must match its column, hence the casts.
    const int instrument = int(form_tab::instrument);
    const int verification = int(form_tab::verification);
    const QString not_eleven = QStringLiteral("Номер первой наклейки должен состоять из 11 цифр");

    QTest::newRow("a list with a duplicate cannot number the batch, on tab 1")
        << model_change([=](form_model& m) {
               m.numbers.list = list_of({QStringLiteral("А-1"), QStringLiteral("А-1")});
           })
        << "number_list" << instrument << "list_unusable"
        << "Список номеров нельзя использовать: исправьте ошибки в нём"
        << "Список номеров нельзя использовать: исправьте ошибки в нём";
    QTest::newRow("stickers asked of a list without a stickers column")
        << model_change([=](form_model& m) {
               // This replaces the list and the sticker mode together, in that order of members.
               m.numbers = {two_numbers(), sticker_mode::from_list};
           })
        << "sticker_numbers" << verification << "list_without_stickers"
        << "В списке не выбран столбец номеров наклеек"
        << "В списке не выбран столбец номеров наклеек";
    QTest::newRow("stickers from a list with no list in use")
        << model_change([](form_model& m) { m.numbers.stickers = sticker_mode::from_list; })
        << "sticker_numbers" << verification << "stickers_without_list"
        << "Номера наклеек из списка возможны только со списком номеров"
        << "Номера наклеек из списка возможны только со списком номеров";
    QTest::newRow("a run from 10 digits")
        << model_change(run_from("9999999999", 1)) << "stickerNum" << verification
        << "sticker_not_eleven_digits" << not_eleven << not_eleven;
    QTest::newRow("a run from 11 characters, one a letter")
        << model_change(run_from("1234567890A", 1)) << "stickerNum" << verification
        << "sticker_not_eleven_digits" << not_eleven << not_eleven;
    // An empty sticker field is no problem in the baseline; asking for a run is what makes the
    // first number necessary.
    QTest::newRow("a run from an empty sticker field")
        << model_change(run_from("", 1)) << "stickerNum" << verification
        << "sticker_not_eleven_digits" << not_eleven << not_eleven;
    // The run would be 99999999998, 99999999999 and then 100000000000, which has twelve digits.
    QTest::newRow("a run one sticker past the last")
        << model_change(run_from("99999999998", 3)) << "stickerNum" << verification
        << "sticker_run_overflow"
        << "Номера наклеек с 99999999998 на 3 СИ выходят за 99999999999"
        << "Номера наклеек выходят за 99999999999";
    QTest::newRow("a list's length, not the batch size, decides the run")
        << model_change([=](form_model& m) {
               // The batch size of 1 would fit, but the three listed numbers need three stickers,
               // and the figure 3 in the message comes from the list.
               run_from("99999999998", 1)(m);
               m.numbers.list =
                   list_of({QStringLiteral("А-1"), QStringLiteral("Б-2"), QStringLiteral("В-3")});
           })
        << "stickerNum" << verification << "sticker_run_overflow"
        << "Номера наклеек с 99999999998 на 3 СИ выходят за 99999999999"
        << "Номера наклеек выходят за 99999999999";
    QTest::newRow("an unusable list is told before a run that passes the last sticker")
        << model_change([=](form_model& m) {
               // Taken alone, this run would overflow on tab 2. Only the list's problem on tab 1
               // is expected, so one cause is reported at a time.
               run_from("99999999999", 500)(m);
               m.numbers.list = list_of({QStringLiteral("А-1"), QStringLiteral("А-1")});
           })
        << "number_list" << instrument << "list_unusable"
        << "Список номеров нельзя использовать: исправьте ошибки в нём"
        << "Список номеров нельзя использовать: исправьте ошибки в нём";

    // The stickers end in 98 and 99, so the bound itself is allowed. The tab of -1 is never
    // compared, because a row without problems does not enter the inner loop.
    QTest::newRow("a run that reaches the last sticker exactly")
        << model_change(run_from("99999999998", 2)) << QString() << -1 << QString() << QString()
        << QString();
    QTest::newRow("a list of two within the run, whatever the batch size says")
        << model_change([=](form_model& m) {
               run_from("99999999998", 500)(m);
               m.numbers.list = two_numbers();
           })
        << QString() << -1 << QString() << QString() << QString();
    QTest::newRow("an unfit verdict writes no sticker, so its run is not judged")
        << model_change([=](form_model& m) {
               run_from("123", 1)(m);
               m.fit = false;
               // An unfit form needs reasons; without them the row would report reasons=missing
               // and no longer isolate the sticker rule.
               m.reasons = QStringLiteral("брак");
           })
        << QString() << -1 << QString() << QString() << QString();
    QTest::newRow("stickers from a list that has them") << model_change([=](form_model& m) {
        m.numbers = {list_of({QStringLiteral("А-1")}, {QStringLiteral("12345678901")}),
                     sticker_mode::from_list};
    }) << QString() << -1 << QString() << QString() << QString();
}

// Numbering that cannot number the batch keeps one field of its tab incomplete,
// so the gate, the tab's marks and the batch tool all follow the one verdict.
void test_form_model::numberingThatCannotWork() {
    QFETCH(model_change, change);
    QFETCH(QString, field);
    QFETCH(int, tab);
    QFETCH(QString, problem);
    QFETCH(QString, words);
    QFETCH(QString, listed);

    form_model model = complete_model();
    change(model);
    QStringList found;
    for (const tab_verdict& verdict : judge(model)) {
        for (const field_state& state : verdict.problems()) {
            QCOMPARE(int(verdict.tab), tab);
            QCOMPARE(int(tab_of(state.field)), tab);
            QVERIFY(state.judged);
            // All the states found are checked against the one text of the row, which works
            // because a row expects at most one problem.
            QCOMPARE(problem_text(state), listed);
            found.append(field_key(state.field) + QLatin1Char('=') + problem_name(*state.problem));
        }
    }
    // Comparing the whole list also catches a second problem raised elsewhere by the same cause.
    QCOMPARE(found, field.isEmpty() ? QStringList() : QStringList{field + '=' + problem});
    QCOMPARE(is_complete(model), field.isEmpty());
    // numbering_problem returns no text when the numbering works, which becomes the empty words of
    // such rows.
    QCOMPARE(numbering_problem(model).value_or(QString()), words);
}

void test_form_model::unconvertedCounter_data() {
    QTest::addColumn<model_change>("change");
    QTest::addColumn<QString>("marked"); // field key, empty for none

    const auto row = [](const char* name, model_change change, const char* marked) {
        QTest::newRow(name) << change << QString::fromLatin1(marked);
    };
    row(
        "whole number", [](form_model&) {}, "");
    row(
        "empty: left to the checks", [](form_model& m) { m.serial_counter.clear(); }, "");
    // Spaces are typed text that does not convert, so they are marked, unlike an empty counter.
    // The check of the tab calls the same input missing.
    row(
        "only spaces", [](form_model& m) { m.serial_counter = QStringLiteral("   "); },
        "counter_zav_number");
    row(
        "a letter", [](form_model& m) { m.serial_counter = QStringLiteral("12a"); },
        "counter_zav_number");
    row(
        "designation mode marks its own counter",
        [](form_model& m) {
            m.serial_numbers = false;
            m.designation_counter = QStringLiteral("1.0");
        },
        "counter_inv_number");
    // Without the list "12a" would be marked; with it neither counter is in use.
    row(
        "a list in use: its counter is not marked",
        [](form_model& m) {
            m.serial_counter = QStringLiteral("12a");
            m.numbers.list = two_numbers();
        },
        "");
    row(
        "designation mode ignores the serial counter",
        [](form_model& m) {
            m.serial_numbers = false;
            m.serial_counter = QStringLiteral("bad");
        },
        "");
}

// The capture's own mark: only a typed counter of the chosen kind that does not
// convert, so that an empty one stays unmarked until its tab is checked.
void test_form_model::unconvertedCounter() {
    QFETCH(model_change, change);
    QFETCH(QString, marked);

    form_model model = complete_model();
    change(model);
    const std::optional<form_field> field = unconverted_counter(model);
    QCOMPARE(field ? field_key(*field) : QString(), marked);
    // Whatever the capture marks, the check of its tab marks as well.
    if (field) {
        // The two may name different problems for one counter, so only the presence of a problem
        // on that field is compared, not its kind.
        const tab_verdict verdict = judge(model, form_tab::instrument);
        QVERIFY(std::any_of(
            verdict.fields.begin(), verdict.fields.end(),
            [&](const field_state& state) { return state.field == *field && state.problem; }));
    }
}

void test_form_model::capture_data() {
    QTest::addColumn<model_change>("change");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("tail");
    // The width counts the characters of the trimmed counter, sign included: "0098" gives 4, "
    // -007 " gives 4 from "-007", and "12a" gives 3 although it has no number.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("converted"); // empty: no number

    QTest::newRow("registry number and serial number") << model_change([](form_model& m) {
        // The values "unused" belong to alternatives that are not chosen; either one turning up in
        // the record fails the row.
        m.crtmitypeTitle = QStringLiteral("unused");
        // The outer spaces are there to show that the capture keeps the prefix and tail exactly as
        // typed.
        m.serial_prefix = QStringLiteral(" A-");
        m.serial_tail = QStringLiteral("-B ");
        m.designation_prefix = QStringLiteral("unused");
    }) << "12345-67"
                                                       << " A-"
                                                       << "0098"
                                                       << "-B " << 4 << "98";
    QTest::newRow("title and designation") << model_change([](form_model& m) {
        m.type = type_variant::type_title;
        m.crtmitypeTitle = QStringLiteral(" Весы ");
        m.serial_numbers = false;
        m.designation_prefix = QStringLiteral("И");
        m.designation_counter = QStringLiteral("  -007 ");
        m.designation_tail = QStringLiteral("Я");
    }) << " Весы "
                                           << "И"
                                           << "  -007 "
                                           << "Я" << 4 << "-7";
    QTest::newRow("legacy title, counter not converting") << model_change([](form_model& m) {
        m.type = type_variant::legacy_title;
        m.milmitypeTitle = QStringLiteral("Старые весы");
        m.serial_counter = QStringLiteral("12a");
    }) << "Старые весы"
                                                          << ""
                                                          << "12a"
                                                          << "" << 3 << "";
}

void test_form_model::capture() {
    QFETCH(model_change, change);
    QFETCH(QString, type);
    QFETCH(QString, prefix);
    QFETCH(QString, counter);
    QFETCH(QString, tail);
    QFETCH(int, width);
    QFETCH(QString, converted);

    form_model model = complete_model();
    change(model);
    // The qualification is needed: inside this class the plain name finds the slot capture(),
    // which hides the function of the namespace.
    const verification_record record = veltora::capture(model);
    // The record has a single type field and a single prefix, counter and tail, which hold the
    // chosen alternative whatever its kind. A title therefore arrives in mitypeNumber, and a
    // designation's parts in the _zav_ members.
    QCOMPARE(record.mitypeNumber, type);
    QCOMPARE(record.prefix_zav_number, prefix);
    QCOMPARE(chosen_counter(model), counter);
    QCOMPARE(record.tail_zav_number, tail);
    QCOMPARE(record.zav_len, width);
    QCOMPARE(record.counter_zav_number ? record.counter_zav_number->decimal() : QString(),
             converted);
}

// The record text reads every value from the form as typed (and written trimmed),
// but the cipher, which it upper-cases as the capture does for the file names.
void test_form_model::capturedTextIsTheWindowsText() {
    form_model model = complete_model();
    model.manufactureYear = 2021;
    model.signCipher = QStringLiteral(" гсч ");
    model.validDate = QStringLiteral("2021-05-31");
    // Not primary is what the text writes as type 2.
    model.primary = false;
    model.calibration = true;
    // The reasons are written only for an unfit verdict, as the characteristics below are only for
    // a reduced scope, so both choices must be set for their pieces to appear.
    model.fit = false;
    model.reasons = QStringLiteral(" сломан ");
    model.stickerNum = QStringLiteral("N1");
    model.signPass = model.signMi = true;
    model.metrologist = QStringLiteral("Иванов");
    model.uve_number = QStringLiteral("a;b");
    model.mieta_number = QStringLiteral("c");
    model.reagent_number = QStringLiteral("d");
    model.reference_materials = {{QStringLiteral("ГСО 1"), 2022, QStringLiteral("7"), {}}};
    model.measuring_instruments = {{QStringLiteral("55555-13"), {}, QStringLiteral("И")}};
    model.other = QStringLiteral("o");
    model.structure = QStringLiteral("s\nt");
    model.reduced_scope = true;
    model.characteristics = QStringLiteral("c");
    model.additional_info = QStringLiteral("i");

    // The capture upper-cases the cipher but keeps its spaces; the record text below has it
    // trimmed as well.
    QCOMPARE(veltora::capture(model).signCipher, QStringLiteral(" ГСЧ "));
    const QString text = collecting_data(model).body_part_3;
    // The pieces are looked for one by one, so neither their order nor the elements between them
    // is tested here. They are UTF-8 narrow literals, hence fromUtf8 and not a Latin-1 conversion.
    for (const char* piece :
         {"<kvel:manufactureYear>2021</kvel:manufactureYear>",
          "<kvel:signCipher>ГСЧ</kvel:signCipher>", "<kvel:validDate>2021-05-31</kvel:validDate>",
          "<kvel:type>2</kvel:type>", "<kvel:reasons>сломан</kvel:reasons>",
          "<kvel:metrologist>Иванов</kvel:metrologist>", "<kvel:typeNum>ГСО 1</kvel:typeNum>",
          "<kvel:inventoryNum>И</kvel:inventoryNum>", "<kvel:other>o</kvel:other>",
          "<kvel:characteristics>c</kvel:characteristics>",
          "<kvel:additional_info>i</kvel:additional_info>"})
        QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
}

void test_form_model::problemTextsNameTheField() {
    // Four faults on three tabs, one for each form of words: a blank field, a bad number, a date
    // conflict told without a field name, and a field on a data page.
    form_model model = complete_model();
    model.modification.clear();
    model.serial_counter = QStringLiteral("1x");
    model.validDate = model.vrfDate;
    // The page has index 0 in the state, and the text counts it from 1, as the first page.
    model.measuring_instruments = {{QStringLiteral("5"), {}, {}}};
    QStringList texts;
    for (const tab_verdict& verdict : judge(model))
        for (const field_state& state : verdict.problems())
            texts.append(problem_text(state));
    QCOMPARE(texts, QStringList({
                        QStringLiteral("«Модификация»: не заполнено"),
                        QStringLiteral("«Заводской №: изменяемая часть номера»: не является "
                                       "целым числом"),
                        QStringLiteral("Даты не могут быть одинаковыми"),
                        QStringLiteral("Первая страница «СИ», «Заводской номер или "
                                       "буквенно-цифровое обозначение»: не заполнено"),
                    }));
}

// No application object is created, so tests added here must not need widgets or an event loop.
// The .moc include has to stay after the class, because Q_OBJECT is used in a source file and its
// meta-object code is compiled in from there.
QTEST_APPLESS_MAIN(test_form_model)
#include "test_form_model.moc"
