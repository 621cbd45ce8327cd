// The form's one table of fields: each row reaches its own value, the choices
// make the fields count that the checks judge, and names never repeat.

#include "field_values.h"
#include "form_fields.h"
#include "page_fields.h"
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
#include "test_form_fields.moc"
