// The form's one table of fields: each row reaches its own value, the choices
// make the fields count that the checks judge, and names never repeat; and the
// checks, the registry's rules and the record text walk the rows, so that a
// field is one row: its requirement, its rule and its element act from there.

#include "complete_form.h"
#include "field_values.h"
#include "form_fields.h"
#include "page_fields.h"
#include "record_forms.h"
#include "record_text.h"
#include "registry_rules.h"
#include "template_file.h"
#include "text_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

using namespace veltora;

Q_DECLARE_METATYPE(std::function<void(form_model&)>)

namespace {

using change = std::function<void(form_model&)>;

const form_model& read_back(const std::variant<form_model, QStringList>& read) {
    if (const auto* problems = std::get_if<QStringList>(&read))
        qFatal("template not read: %s", qPrintable(problems->join(QLatin1Char('\n'))));
    return std::get<form_model>(read);
}

} // namespace

class test_form_fields final : public QObject {
    Q_OBJECT
private slots:
    void eachRowHoldsItsOwnValue_data();
    void eachRowHoldsItsOwnValue();
    void namesAreUnique();
    void choicesMakeFieldsCount_data();
    void choicesMakeFieldsCount();
    void templatePlacesHaveWords_data();
    void templatePlacesHaveWords();
    void templatePagesHoldTheirTablesKeys();
    void writtenRowsReachTheRecord_data();
    void writtenRowsReachTheRecord();
    void requiredRowsKeepTheirTabIncomplete_data();
    void requiredRowsKeepTheirTabIncomplete();
    void ruledRowsAreJudgedByTheirRule_data();
    void ruledRowsAreJudgedByTheirRule();
};

void test_form_fields::eachRowHoldsItsOwnValue_data() {
    QTest::addColumn<int>("index");
    const std::vector<field_row>& rows = form_fields();
    for (int index = 0; index < int(rows.size()); ++index)
        QTest::newRow(rows[std::size_t(index)].key) << index;
}

// Two rows on one member, or a row the comparison or the template skips, show
// here: changing one row's value changes that row alone, and survives a template.
void test_form_fields::eachRowHoldsItsOwnValue() {
    QFETCH(int, index);
    const std::vector<field_row>& rows = form_fields();
    const form_model plain;
    form_model changed;
    change_value(rows[std::size_t(index)], changed);

    QVERIFY(!(changed == plain));
    for (int other = 0; other < int(rows.size()); ++other)
        QCOMPARE(same_value(rows[std::size_t(other)], changed, plain), other != index);
    QVERIFY(read_back(read_template(template_bytes(changed))) == changed);
}

void test_form_fields::namesAreUnique() {
    QSet<QString> keys;
    QSet<QString> widgets;
    QSet<QString> judged;
    for (const field_row& row : form_fields()) {
        const QString key =
            QStringLiteral("%1.%2").arg(QLatin1String(row.section), QLatin1String(row.key));
        QVERIFY2(!keys.contains(key), qPrintable(key));
        keys.insert(key);
        // Only the keys added for number lists are shown by widgets of their own.
        QVERIFY2(!row.widgets.empty() || row.optional_key, row.key);
        for (const char* widget : row.widgets) {
            QVERIFY2(!widgets.contains(QLatin1String(widget)), widget);
            widgets.insert(QLatin1String(widget));
        }
        if (row.judged) {
            QVERIFY(row.judged_name);
            QCOMPARE(field_key(*row.judged), QLatin1String(row.judged_name));
            QVERIFY(!judged.contains(QLatin1String(row.judged_name)));
            judged.insert(QLatin1String(row.judged_name));
        }
        QVERIFY2(row.kind == field_kind::choice && !row.optional_key
                     ? row.names.size() == row.widgets.size()
                     : row.label != nullptr,
                 row.key);
    }
}

void test_form_fields::choicesMakeFieldsCount_data() {
    QTest::addColumn<change>("choose");
    QTest::addColumn<QStringList>("inactive");
    const QStringList unfit_off = {"lineEdit_13", "lineEdit_2",  "lineEdit_3", "lineEdit_6",
                                   "lineEdit_29", "lineEdit_26", "textEdit_3"};
    QTest::newRow("the plain form leaves the other alternatives out")
        << change([](form_model&) {}) << unfit_off;
    QTest::newRow("a type title makes only its own field count")
        << change([](form_model& m) { m.type = type_variant::type_title; })
        << QStringList{"lineEdit",    "lineEdit_3",  "lineEdit_13", "lineEdit_6",
                       "lineEdit_29", "lineEdit_26", "textEdit_3"};
    QTest::newRow("designations take the place of serial numbers")
        << change([](form_model& m) { m.serial_numbers = false; })
        << QStringList{"lineEdit_2",  "lineEdit_3",  "lineEdit_13", "lineEdit_5",
                       "lineEdit_27", "lineEdit_25", "textEdit_3"};
    QTest::newRow("unfit takes the sticker and the marks out, the reasons in")
        << change([](form_model& m) { m.fit = false; })
        << QStringList{"lineEdit_2",  "lineEdit_3", "lineEdit_6", "lineEdit_29", "lineEdit_26",
                       "lineEdit_12", "checkBox_2", "checkBox_3", "textEdit_3"};
    QTest::newRow("a method without means takes every means list out")
        << change([](form_model& m) { m.oMethod = 2; })
        << QStringList{"lineEdit_2",  "lineEdit_3",  "lineEdit_13", "lineEdit_6",
                       "lineEdit_29", "lineEdit_26", "textEdit_3",  "lineEdit_15",
                       "lineEdit_16", "lineEdit_17", "lineEdit_18"};
    QTest::newRow("a reduced scope makes its description count")
        << change([](form_model& m) { m.reduced_scope = true; })
        << QStringList{"lineEdit_2", "lineEdit_3",  "lineEdit_13",
                       "lineEdit_6", "lineEdit_29", "lineEdit_26"};
}

// The table's choices, and the checks judge exactly the fields the choices make count.
void test_form_fields::choicesMakeFieldsCount() {
    QFETCH(change, choose);
    QFETCH(QStringList, inactive);
    form_model model;
    choose(model);
    QStringList found;
    for (const field_row& row : form_fields())
        if (!is_active(model, row))
            found.append(QLatin1String(row.widgets.front()));
    found.sort();
    inactive.sort();
    QCOMPARE(found, inactive);

    for (const tab_verdict& verdict : judge(model))
        for (const field_state& state : verdict.fields)
            QCOMPARE(state.judged, is_active(model, state.field));
}

void test_form_fields::templatePlacesHaveWords_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("words");
    QTest::newRow("a field is its row's label") << "verification.mark_cipher"
                                                << "Условный шифр знака поверки";
    QTest::newRow("a choice names its buttons' group") << "verification.kind"
                                                       << "Тип поверки";
    QTest::newRow("a section is its tab") << "means"
                                          << "Средства поверки";
    QTest::newRow("the sizes above the tabs") << "batch"
                                              << "Партия";
    QTest::newRow("a page is counted from 1") << "means.instruments.12"
                                              << "12-я страница «СИ»";
    QTest::newRow("a page's key is named after its page")
        << "means.reference_materials.3.serial_number"
        << "Третья страница «Образец», Заводской №/№ партии";
    QTest::newRow("an element of the list") << "instrument.number_list.stickers.2"
                                            << "Номера из списка: номер наклейки 2";
    QTest::newRow("a key under the wrong section") << "instrument.mark_cipher"
                                                   << "";
    QTest::newRow("a key of the other strip's pages") << "means.instruments.1.year"
                                                      << "";
    QTest::newRow("no page 0") << "means.instruments.0"
                               << "";
    QTest::newRow("no leading zero") << "means.instruments.01.type"
                                     << "";
    QTest::newRow("no page under a field") << "verification.owner.1"
                                           << "";
    QTest::newRow("an empty path") << ""
                                   << "";
}

void test_form_fields::templatePlacesHaveWords() {
    QFETCH(QString, path);
    QFETCH(QString, words);
    QCOMPARE(template_label(path), words);
}

// A page in a template holds exactly the keys of its kind's rows, and each key
// has the row's words.
void test_form_fields::templatePagesHoldTheirTablesKeys() {
    form_model model;
    model.reference_materials = {
        {QStringLiteral("ГСО 1"), 2000, QStringLiteral("П-1"), QStringLiteral("0,1 %")}};
    model.measuring_instruments = {
        {QStringLiteral("12345-01"), QStringLiteral("1"), QStringLiteral("ИНВ-1")}};
    const QJsonObject means = QJsonDocument::fromJson(template_bytes(model))
                                  .object()
                                  .value(QStringLiteral("means"))
                                  .toObject();
    for (const means_page kind :
         {means_page::reference_material, means_page::measuring_instrument}) {
        const QString list = QString::fromLatin1(page_list_key(kind));
        const QJsonArray pages = means.value(list).toArray();
        QCOMPARE(pages.size(), 1);
        QStringList keys;
        for (const page_field_row& row : page_fields(kind)) {
            keys << QString::fromLatin1(row.key);
            QCOMPARE(template_label(QStringLiteral("means.%1.1.%2").arg(list, keys.last())),
                     capitalized(page_name(kind, 1)) + QStringLiteral(", ") +
                         QString::fromUtf8(row.label));
        }
        QStringList written = pages.at(0).toObject().keys();
        written.sort();
        keys.sort();
        QCOMPARE(written, keys);
    }
}

QTEST_APPLESS_MAIN(test_form_fields)
namespace {

// The choices that make a row count, or not, as the operator makes them.
void choose(form_model& model, activation choice, bool counting) {
    switch (choice) {
    case activation::always:
        break;
    case activation::registry_number:
        model.type = counting ? type_variant::registry_number : type_variant::type_title;
        break;
    case activation::type_title:
        model.type = counting ? type_variant::type_title : type_variant::legacy_title;
        break;
    case activation::legacy_title:
        model.type = counting ? type_variant::legacy_title : type_variant::registry_number;
        break;
    case activation::serial_run:
        model.serial_numbers = counting;
        break;
    case activation::designation_run:
        model.serial_numbers = !counting;
        break;
    case activation::fit:
    case activation::single_sticker:
        model.fit = counting;
        break;
    case activation::unfit:
        model.fit = !counting;
        break;
    case activation::means_used:
        model.oMethod = counting ? 0 : 2;
        break;
    case activation::reduced_scope:
        model.reduced_scope = counting;
        break;
    }
}

// The whole record of one instrument, numbered "N-1".
QString record_of(const form_model& model) {
    return whole_record(collecting_data(model), QStringLiteral("N-1"));
}

// Whether `element` stands in `record` inside each of `containers`, outer first.
bool stands_inside(const QString& record, const QString& element, const char* containers) {
    const int at = int(record.indexOf(element));
    if (at < 0)
        return false;
    if (!containers)
        return true;
    for (const QByteArray& name : QByteArray(containers).split('/')) {
        const QString open = QLatin1Char('<') + QLatin1String(name) + QLatin1Char('>');
        const QString close = QLatin1String("</") + QLatin1String(name) + QLatin1Char('>');
        const int opened = int(record.lastIndexOf(open, at));
        const int closed = int(record.lastIndexOf(close, at));
        if (opened < 0 || closed > opened)
            return false;
    }
    return true;
}

} // namespace

// The rows of the table that `applies` to, by their keys.
static void rows_where(const std::function<bool(const field_row&)>& applies) {
    QTest::addColumn<int>("index");
    const std::vector<field_row>& rows = form_fields();
    for (int index = 0; index < int(rows.size()); ++index)
        if (applies(rows[std::size_t(index)]))
            QTest::newRow(rows[std::size_t(index)].key) << index;
}

void test_form_fields::writtenRowsReachTheRecord_data() {
    rows_where([](const field_row& row) { return row.element != nullptr; });
}

// A row with an element is written there, inside its containers, while its
// choice makes it count, and not otherwise; an optional one writes nothing blank.
// That the places and containers are the registry's is for the golden files and
// the schema (test_record_text, test_registry_rules); here, that each row's
// facts act, so that a new row is written without a line of the writer's own.
void test_form_fields::writtenRowsReachTheRecord() {
    QFETCH(int, index);
    const field_row& row = form_fields()[std::size_t(index)];
    form_model model = complete_form();
    choose(model, row.active, true);
    const QString tag = QLatin1String(row.element);
    QString value;
    switch (row.kind) {
    case field_kind::text:
        // Of no letter case, so that it is written exactly as typed.
        value = row.required == requirement::whole_number
                    ? QStringLiteral("7")
                    : QStringLiteral("%1-%2").arg(index).arg(index * 7);
        model.*row.text = value;
        break;
    case field_kind::date:
        value = QStringLiteral("2031-02-03");
        model.*row.text = value;
        break;
    case field_kind::flag:
        model.*row.flag = true;
        value = QStringLiteral("true");
        break;
    case field_kind::whole:
        model.*row.number = 2;
        value = QStringLiteral("2");
        break;
    case field_kind::optional_year:
        model.*row.optional_number = 2001;
        value = QStringLiteral("2001");
        break;
    case field_kind::choice:
        row.set(model, 1);
        value = QStringLiteral("2"); // a periodic verification
        break;
    case field_kind::number_list:
        QFAIL("a number list has no element of its own");
    }
    const QString record = record_of(model);
    QString written;
    if (row.record_number)
        written = QStringLiteral("<%1>N-1</%1>").arg(tag);
    else if (row.separated_list)
        written = QStringLiteral("<%1>\n<kvel:number>%2</kvel:number>\n</%1>").arg(tag, value);
    else
        written = QStringLiteral("<%1>%2</%1>").arg(tag, value);
    QVERIFY2(stands_inside(record, written, row.container), qPrintable(record));

    if (row.active != activation::always) {
        choose(model, row.active, false);
        QVERIFY2(!record_of(model).contains(QLatin1Char('<') + tag + QLatin1Char('>')),
                 qPrintable(record_of(model)));
    }
    if (row.omitted == omission::blank && row.kind == field_kind::text) {
        choose(model, row.active, true);
        model.*row.text = QStringLiteral(" \t ");
        QVERIFY(!record_of(model).contains(QLatin1Char('<') + tag + QLatin1Char('>')));
    }
}

// A row the checks require keeps its tab incomplete while blank and while its
// choice makes it count; another choice leaves it unjudged.
void test_form_fields::requiredRowsKeepTheirTabIncomplete_data() {
    rows_where([](const field_row& row) {
        return row.required == requirement::filled || row.required == requirement::whole_number;
    });
}

void test_form_fields::requiredRowsKeepTheirTabIncomplete() {
    QFETCH(int, index);
    const field_row& row = form_fields()[std::size_t(index)];
    const form_tab tab = *tab_of_section(row.section);
    form_model model = complete_form();
    choose(model, row.active, true);
    model.*row.text = QStringLiteral("7");
    QVERIFY(judge(model, tab).complete());

    model.*row.text = QStringLiteral("  ");
    const tab_verdict blank = judge(model, tab);
    QVERIFY(!blank.complete());
    QCOMPARE(blank.find(*row.judged)->problem,
             std::optional<field_problem>(field_problem::missing));
    QVERIFY(!is_complete(model));

    if (row.required == requirement::whole_number) {
        model.*row.text = QStringLiteral("7a");
        QCOMPARE(judge(model, tab).find(*row.judged)->problem,
                 std::optional<field_problem>(field_problem::not_whole_number));
    }
    if (row.active != activation::always) {
        choose(model, row.active, false);
        const tab_verdict unchosen = judge(model, tab);
        const field_state* const state = unchosen.find(*row.judged);
        QVERIFY(state);
        QVERIFY(!state->judged && !state->problem);
    }
}

// A row under a registry rule is judged by it: one character past the limit,
// or a value off the pattern, is reported; the limit itself, or a value on the
// pattern, is not.
void test_form_fields::ruledRowsAreJudgedByTheirRule_data() {
    rows_where([](const field_row& row) { return row.rule.has_value(); });
}

void test_form_fields::ruledRowsAreJudgedByTheirRule() {
    QFETCH(int, index);
    const field_row& row = form_fields()[std::size_t(index)];
    const registry_rule& rule = *row.rule;
    form_model model = complete_form();
    choose(model, row.active, true);
    const auto reported = [&](const QString& value) {
        model.*row.text = value;
        const std::vector<registry_problem> problems = registry_problems(model);
        return std::any_of(problems.begin(), problems.end(),
                           [&](const registry_problem& problem) { return *problem.rule == rule; });
    };
    if (rule.pattern) {
        // The cipher is judged as the file writes it, upper-cased.
        const QString on_pattern =
            row.upper_cased ? QStringLiteral("абв") : QStringLiteral("12345678901");
        QVERIFY(!reported(on_pattern));
        QVERIFY(reported(QStringLiteral("1A")));
        return;
    }
    // A counter's characters are digits; the other pieces of a number, and any
    // other value, take letters. The pieces of a number share one limit.
    const QChar filler = row.required == requirement::whole_number ? u'1' : u'Я';
    int others = 0;
    if (rule == number_run_rule()) {
        // A run of one, the other pieces a one-digit counter alone.
        for (QString* piece : {&model.serial_prefix, &model.serial_tail, &model.designation_prefix,
                               &model.designation_tail})
            piece->clear();
        model.serial_counter = model.designation_counter = QStringLiteral("1");
        others = row.required == requirement::whole_number ? 0 : 1;
    }
    const int limit = int(rule.limit) - others;
    QVERIFY(!reported(QString(limit, filler)));
    QVERIFY(reported(QString(limit + 1, filler)));
}

#include "test_form_fields.moc"
