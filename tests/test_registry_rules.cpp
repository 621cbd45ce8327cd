// The registry's rules: the core's check against the project's own schema of
// the same rules, a row per rule, and files of ordinary batches validated.

#include "batch_job.h"
#include "batch_rules.h"
#include "complete_form.h"
#include "form_model.h"
#include "page_fields.h"
#include "registry_rules.h"
#include "template_file.h"
#include "text_rules.h"
#include "whole_number.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <vector>

using namespace veltora;

using form_change = std::function<void(form_model&)>;
// Lets a std::function travel in a QVariant, which is how Qt Test stores a row's cells. The macro
// specializes a Qt template, so it stands at global scope, outside the unnamed namespace, and
// ahead of the first addColumn<form_change>.
Q_DECLARE_METATYPE(form_change)

namespace {

// SCHEMA_DIR must expand to a string literal: the path is joined to it by the compiler, inside
// QStringLiteral, not at run time.
const QString schema_path = QStringLiteral(SCHEMA_DIR "/registry_import.xsd");

// A complete form whose files the registry takes.
form_model keeping_model() {
    // A fresh form is returned per call, so a row may change it freely without touching the next
    // row.
    form_model model = complete_form();
    // Three results matter to the rows on number length: a run that starts at 98 reaches 100 at
    // its third number and so gains a digit.
    model.total_results = 3;
    model.results_in_app = 2;
    return model;
}

// Writes the batch and returns xmllint's complaints against the schema, empty
// when every file validates; a failure to write is a complaint too, and so is an
// empty element, which the schema would refuse anyway but here is named plainly.
// `first_file` receives the bytes of the batch's first file.
QString schema_complaints(const form_model& model, QByteArray* first_file = nullptr) {
    // The directory is deleted with its contents when the function returns, so what a caller wants
    // from the files must be copied out, as first_file is.
    QTemporaryDir directory;
    const std::optional<batch_job> job = batch_job::of(model);
    // A reason is returned as a complaint here and below instead of failing the test on the spot,
    // since QVERIFY belongs in the test slot; the callers decide what a non-empty string means to
    // them.
    if (!job)
        return QStringLiteral("no batch");
    batch_writer writer = job->writer();
    // The plan comes from the same job as the writer, so the files are those of the batch that the
    // model describes.
    if (const auto failure = writer.write(directory.path(), job->plan))
        return failure->reason;
    // QDir sorts by name unless told otherwise, so files.front() below is the first file by name.
    const QStringList files = QDir(directory.path()).entryList({QStringLiteral("*.xml")});
    // Without this check an empty directory would skip the loop and return no complaints, which
    // reads as a batch that validates.
    if (files.isEmpty())
        return QStringLiteral("no file written");
    // Complaints gather over the whole batch, so one failing file does not hide what is wrong with
    // the next.
    QString complaints;
    for (const QString& name : files) {
        QFile file(directory.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read ") + name;
        // Read as bytes, with no text mode, so the CR LF pairs stay as written and the callers can
        // search for them.
        const QByteArray bytes = file.readAll();
        // Copied before the checks on the file, so the caller has the bytes to show even when the
        // file draws complaints.
        if (first_file && name == files.front())
            *first_file = bytes;
        // A start tag directly followed by a closing one, as in <kvel:other></kvel:other>, is an
        // element with nothing in it. The match begins at the start tag's '>', so searching back
        // for '<' finds that tag's beginning, and 40 bytes from there are enough to recognize the
        // element. One such element is told per file, the first.
        if (const int empty = bytes.indexOf("></kvel:"); empty >= 0)
            complaints += QStringLiteral("an empty element: ") +
                          QString::fromUtf8(bytes.mid(bytes.lastIndexOf('<', empty), 40)) +
                          QLatin1Char('\n');
        // A new process per file, so an exit code and the error text belong to one file alone.
        QProcess xmllint;
        // The arguments go as a list, without a shell, so a path with spaces needs no quoting.
        // With --noout the document is not echoed.
        xmllint.start(QStringLiteral(XMLLINT_PATH),
                      {QStringLiteral("--noout"), QStringLiteral("--schema"), schema_path,
                       directory.filePath(name)});
        // Waits up to a minute. The wait also returns false when the program could not be started,
        // so a wrong XMLLINT_PATH ends here too.
        if (!xmllint.waitForFinished(60000))
            return QStringLiteral("xmllint did not finish");
        // xmllint exits with a code other than zero when the file is malformed or breaks the
        // schema; its error output then says where.
        if (xmllint.exitCode() != 0)
            complaints += QString::fromUtf8(xmllint.readAllStandardError());
    }
    return complaints;
}

// The default letter is Cyrillic and takes two bytes in UTF-8 but one UTF-16 unit. A text of 128
// of them is 256 bytes in the file, so a limit counted in bytes would show up as a failure at the
// exact lengths used below.
QString text_of(int length, QChar character = QChar(u'ж')) {
    return QString(length, character);
}

// Made only of characters the writer drops: controls, a NUL, U+FFFE, U+FFFF and
// lone surrogate halves.
const QString dropped = QStringLiteral("\u0001") + QChar(u'\0') + QChar(char16_t(0xD800)) +
                        QStringLiteral("\u001F\uFFFE\uFFFF") + QChar(char16_t(0xDC00)) +
                        QStringLiteral("\u000B");

// The keys of the fields the judge calls not filled (or incomplete otherwise).
QStringList unfilled_fields(const form_model& model) {
    // The keys of all tabs go into one list, in the judge's order; the tab itself is lost, which
    // the callers do not need.
    QStringList keys;
    for (const tab_verdict& verdict : judge(model))
        for (const field_state& state : verdict.problems())
            keys << field_key(state.field);
    return keys;
}

// Keeps the order in which the problems were found. Tests compare lines rather than problems, so a
// failure prints the operator's wording.
QStringList lines_of(const std::vector<registry_problem>& problems) {
    QStringList lines;
    for (const registry_problem& problem : problems)
        lines << registry_problem_line(problem);
    return lines;
}

} // namespace

// Qt Test runs the private slots in their order here and calls the slot with the suffix _data
// first to fill the table of the slot it is named after. The class has no fields, so tests share
// nothing through it. Because Q_OBJECT stands in a .cpp file, the generated .moc is included at
// the end of the file.
class test_registry_rules final : public QObject {
    Q_OBJECT
private slots:
    // The suffix must match the test's name exactly; otherwise the test runs without its rows and
    // QFETCH finds no data.
    void ruleBrokenInCoreAndSchema_data();
    void ruleBrokenInCoreAndSchema();
    void batchesThatKeepTheRules_data();
    void batchesThatKeepTheRules();
    void goldenFilesOfRuleKeepingForms_data();
    void goldenFilesOfRuleKeepingForms();
    void longestNumberIsComputed_data();
    void longestNumberIsComputed();
    void valueOfDroppedCharactersIsNotWritten_data();
    void valueOfDroppedCharactersIsNotWritten();
    void droppedCharactersDoNotCount_data();
    void droppedCharactersDoNotCount();
    // A test with no _data slot runs once and states its cases in its body.
    void alertTextNamesTheRule();
    void sampleTemplateKeepsEveryRule();
    void latinLettersAreNamed_data();
    void latinLettersAreNamed();
    void oneStickerOnManyInstruments_data();
    void oneStickerOnManyInstruments();
    void pagesAreNamedByTheirPlace_data();
    void pagesAreNamedByTheirPlace();
    void everyRuleHasItsWords();
    void problemsComeInTheTablesOrder();
};

void test_registry_rules::ruleBrokenInCoreAndSchema_data() {
    // The column names are looked up as text by QFETCH, which takes the variable's name, so the
    // two must stay the same.
    QTest::addColumn<form_change>("change");
    QTest::addColumn<QString>("line");

    // The expected line is given as UTF-8 and converted here, which keeps the rows free of
    // QStringLiteral. The rows on length overshoot their limit by a single character, so a limit
    // that is off by one in the core or in the schema shows.
    const auto row = [](const char* name, form_change change, const char* line) {
        QTest::newRow(name) << change << QString::fromUtf8(line);
    };
    row(
        "type number of 33 characters", [](form_model& m) { m.mitypeNumber = text_of(33, u'1'); },
        "Сведения о СИ — Тип СИ в реестре ФИФ ОЕИ: не длиннее 32 знаков");
    row(
        "type title of 513 characters",
        [](form_model& m) {
            // The variant is changed together with the title: the form otherwise identifies the
            // type by mitypeNumber, and the title would not be the value in use.
            m.type = type_variant::type_title;
            m.crtmitypeTitle = text_of(513);
        },
        "Сведения о СИ — Наименование СИ (ГОСТ 8.326): не длиннее 512 знаков");
    row(
        "legacy title of 513 characters",
        [](form_model& m) {
            // The third way to identify the type has its own field and its own wording, though its
            // limit is the same 512.
            m.type = type_variant::legacy_title;
            m.milmitypeTitle = text_of(513);
        },
        "Сведения о СИ — Наименование СИ, поступ. в экспл. до 01.06.1993: не длиннее 512 "
        "знаков");
    // The first number has 128 characters; the third, 100, has one more.
    row(
        "only the run's last number passes 128 characters",
        [](form_model& m) {
            // 64 + 62 characters around the counter leave room for two digits: 98 and 99 make 128,
            // while 100 makes 129. A check of the first number alone would miss it.
            m.serial_prefix = text_of(64, u'П');
            m.serial_tail = text_of(62, u'Х');
        },
        "Сведения о СИ — Номер СИ: каждый номер партии (начало, изменяемая часть и "
        "окончание) не длиннее 128 знаков");
    row(
        "designation of 129 characters",
        [](form_model& m) {
            // Designations use fields of their own for prefix, counter and tail. Here 64 + 1 + 64
            // is 129 for 1, 2 and 3 alike, and still one line is expected, not one per instrument.
            m.serial_numbers = false;
            m.designation_prefix = text_of(64, u'П');
            m.designation_counter = QStringLiteral("1");
            m.designation_tail = text_of(64, u'Х');
        },
        "Сведения о СИ — Номер СИ: каждый номер партии (начало, изменяемая часть и "
        "окончание) не длиннее 128 знаков");
    row(
        "modification of 129 characters", [](form_model& m) { m.modification = text_of(129); },
        "Сведения о СИ — Модификация: не длиннее 128 знаков");
    // Three characters, so the length is allowed and the digit alone breaks the rule.
    row(
        "cipher with a digit", [](form_model& m) { m.signCipher = QStringLiteral("ГС1"); },
        "Сведения о поверке — Шифр знака поверки: от 1 до 3 заглавных русских букв А–Я");
    // The first letter is a Latin A that looks like the Russian one, so the line must name it. The
    // small Russian letter after it draws no remark, as the cipher is upper-cased when written.
    row(
        "cipher with a Latin letter", [](form_model& m) { m.signCipher = QStringLiteral("Aб"); },
        "Сведения о поверке — Шифр знака поверки: от 1 до 3 заглавных русских букв А–Я "
        "(латинская буква A на месте 1)");
    // Ё is a Russian letter but its code lies outside the range А–Я, so it is refused. It is not
    // Latin, hence no letter is named in the line.
    row(
        "cipher with Ё", [](form_model& m) { m.signCipher = QStringLiteral("ёж"); },
        "Сведения о поверке — Шифр знака поверки: от 1 до 3 заглавных русских букв А–Я");
    // One letter more than the pattern allows, with each letter of the right alphabet.
    row(
        "cipher of four letters", [](form_model& m) { m.signCipher = QStringLiteral("АБВГ"); },
        "Сведения о поверке — Шифр знака поверки: от 1 до 3 заглавных русских букв А–Я");
    row(
        "owner of 513 characters", [](form_model& m) { m.miOwner = text_of(513); },
        "Сведения о поверке — Владелец СИ: не длиннее 512 знаков");
    // An empty sticker number is told by the registry's rule and not by the judge: the test also
    // demands that the form still count as complete.
    row(
        "sticker number missing for a fit instrument", [](form_model& m) { m.stickerNum.clear(); },
        "Сведения о поверке — Номер наклейки: для пригодного СИ обязателен, ровно 11 цифр");
    row(
        "sticker number of 10 digits",
        [](form_model& m) { m.stickerNum = QStringLiteral("1234567890"); },
        "Сведения о поверке — Номер наклейки: для пригодного СИ обязателен, ровно 11 цифр");
    row(
        "reasons of 1025 characters",
        [](form_model& m) {
            // The verdict is changed too, since reasons belong to an unfit instrument. The
            // sticker's rule is worded for a fit one and must add no second line here.
            m.fit = false;
            m.reasons = text_of(1025);
        },
        "Сведения о поверке — Причина непригодности: не длиннее 1024 знаков");
    row(
        "procedure of 129 characters", [](form_model& m) { m.method = text_of(129); },
        "Сведения о поверке — Документ на методику поверки: не длиннее 128 знаков");
    row(
        "verifier of 129 characters", [](form_model& m) { m.metrologist = text_of(129); },
        "Сведения о поверке — Поверитель: не длиннее 128 знаков");
    // The limit holds for an item, not for the whole list. The first item is short and the second
    // has 33 characters, so a check that stops at the first item would pass this form.
    row(
        "primary standard of 33 characters",
        [](form_model& m) { m.npe_number = QStringLiteral("ГЭТ 1; ") + text_of(33); },
        "Средства поверки — Эталоны ГПЭ: каждый номер списка не длиннее 32 знаков");
    row(
        "unit standard of 33 characters", [](form_model& m) { m.uve_number = text_of(33); },
        "Средства поверки — Эталоны единиц величин: каждый номер списка не длиннее 32 знаков");
    row(
        "standard instrument of 33 characters", [](form_model& m) { m.mieta_number = text_of(33); },
        "Средства поверки — СИ, применяемые в качестве эталонов: каждый номер списка не длиннее "
        "32 знаков");
    row(
        "substance of 33 characters", [](form_model& m) { m.reagent_number = text_of(33); },
        "Средства поверки — Вещества (материалы): каждый номер списка не длиннее 32 знаков");
    row(
        "reference material type of 129 characters",
        [](form_model& m) {
            // The values stand in the order type, year, number, characteristics. An empty number
            // and empty characteristics are allowed, so the type's length is the one thing wrong.
            m.reference_materials = {{text_of(129), 2020, {}, {}}};
        },
        "Средства поверки — первая страница «Образец», № типа СО по реестру: не длиннее 128 "
        "знаков");
    row(
        "reference material number of 129 characters",
        [](form_model& m) {
            // The first page is in order and the second is not, so the line must say the second
            // page; a count from zero or a check of the first page alone would fail here.
            m.reference_materials = {{QStringLiteral("ГСО 1"), 2020, {}, {}},
                                     {QStringLiteral("ГСО 2"), 2020, text_of(129), {}}};
        },
        "Средства поверки — вторая страница «Образец», Заводской номер (номер партии) СО: не "
        "длиннее 128 знаков");
    row(
        "reference material characteristics of 1025 characters",
        [](form_model& m) {
            // Characteristics have a limit of 1024, unlike the 128 of the type and number on the
            // same page.
            m.reference_materials = {{QStringLiteral("ГСО 1"), 2020, {}, text_of(1025)}};
        },
        "Средства поверки — первая страница «Образец», Метрологические характеристики СО: не "
        "длиннее 1024 знаков");
    row(
        "instrument type of 33 characters",
        [](form_model& m) {
            // An instrument's values stand in the order type, number, designation. The type's
            // limit is 32 here, against 128 for a reference material's type.
            m.measuring_instruments = {{text_of(33, u'1'), "1", {}}};
        },
        "Средства поверки — первая страница «СИ», Регистрационный № типа СИ: не "
        "длиннее 32 знаков");
    row(
        "instrument designation of 129 characters",
        [](form_model& m) {
            // With the number empty the designation is the value that identifies the instrument,
            // and the line is worded for both, as one rule covers whichever is used.
            m.measuring_instruments = {{"1-1", {}, text_of(129)}};
        },
        "Средства поверки — первая страница «СИ», Заводской номер или "
        "буквенно-цифровое обозначение: не длиннее 128 знаков");
    row(
        "temperature of 129 characters", [](form_model& m) { m.temperature = text_of(129); },
        "Прочие сведения — Температура: не длиннее 128 знаков");
    row(
        "pressure of 129 characters", [](form_model& m) { m.pressure = text_of(129); },
        "Прочие сведения — Атмосферное давление: не длиннее 128 знаков");
    row(
        "humidity of 129 characters", [](form_model& m) { m.hymidity = text_of(129); },
        "Прочие сведения — Относительная влажность: не длиннее 128 знаков");
    row(
        "other factors of 129 characters", [](form_model& m) { m.other = text_of(129); },
        "Прочие сведения — Другие влияющие факторы: не длиннее 128 знаков");
    row(
        "composition of 1025 characters", [](form_model& m) { m.structure = text_of(1025); },
        "Прочие сведения — Состав СИ: не длиннее 1024 знаков");
    row(
        "reduced scope of 1025 characters",
        [](form_model& m) {
            // The characteristics count once the scope is marked as reduced, so the flag is set
            // along with the text.
            m.reduced_scope = true;
            m.characteristics = text_of(1025);
        },
        "Прочие сведения — Краткая характеристика объема поверки: не длиннее 1024 знаков");
    row(
        "additional information of 1025 characters",
        [](form_model& m) { m.additional_info = text_of(1025); },
        "Прочие сведения — Дополнительные сведения: не длиннее 1024 знаков");
}

// The core reports exactly the broken rule, and the file written anyway fails
// the schema: the two say the same about the same form.
void test_registry_rules::ruleBrokenInCoreAndSchema() {
    QFETCH(form_change, change);
    QFETCH(QString, line);
    form_model model = keeping_model();
    // The form must be free of problems before the change; otherwise a line found afterwards might
    // not come from the change.
    QVERIFY(registry_problems(model).empty());
    change(model);
    // Completeness and the registry's rules are separate checks. A row must leave the form
    // complete, so that what is tested is the rule and not a missing field.
    QVERIFY(is_complete(model));
    // Compared as a whole list: a missing line, an extra one and a different wording all fail.
    QCOMPARE(lines_of(registry_problems(model)), QStringList{line});
    // The writer is called on the broken form on purpose, so that xmllint gets to see the value
    // the core complained about.
    QVERIFY2(!schema_complaints(model).isEmpty(), "the schema took the file");
}

void test_registry_rules::batchesThatKeepTheRules_data() {
    QTest::addColumn<form_change>("change");
    // These rows need no expected line: the test asks for no problems and no complaints.
    const auto row = [](const char* name, form_change change) { QTest::newRow(name) << change; };
    row("ordinary batch", [](form_model&) {});
    row("longest texts of every field", [](form_model& m) {
        // The values here sit exactly at the limits that the rows above overstep by one, so both
        // sides of each of these limits are pinned.
        m.mitypeNumber = text_of(32, u'1');
        m.modification = text_of(128);
        m.miOwner = text_of(512);
        m.method = text_of(128);
        m.metrologist = text_of(128);
        // The list is 65 characters long but its items have 32 each, which shows that the
        // separator and the rest of the list do not count.
        m.npe_number = text_of(32) + QStringLiteral(";") + text_of(32);
        m.temperature = text_of(128);
        m.other = text_of(128);
        m.structure = text_of(1024);
        m.additional_info = text_of(1024);
        m.reduced_scope = true;
        m.characteristics = text_of(1024);
    });
    // Code points, not UTF-16 units: 128 letters outside the basic plane.
    row("verifier of 128 letters outside the basic plane", [](form_model& m) {
        // Cleared first because the loop appends; the form's own verifier would push the text over
        // 128.
        m.metrologist.clear();
        // Such a letter is a surrogate pair, so the QString ends up 256 units long while the
        // schema counts 128 characters. A core that used QString::size() would refuse what the
        // registry takes.
        for (int letter = 0; letter < 128; ++letter)
            m.metrologist += QString::fromUcs4(U"\U0001D538");
    });
    // A line break reaches the file as CR LF and is read back as one character.
    row("composition of 1024 characters with line breaks",
        [](form_model& m) { m.structure = QString(QStringLiteral("ж\n")).repeated(512); });
    row("numbers growing to 128 characters at the run's end", [](form_model& m) {
        // 64 + 61 characters around the counter: 98 and 99 make 127, and 100 makes exactly 128,
        // the counterpart of the broken row where the tail is one longer.
        m.serial_prefix = text_of(64, u'П');
        m.serial_tail = text_of(61, u'Х');
    });
    row("designations, legacy title, periodic, unfit", [](form_model& m) {
        // Gathers the choices that differ from the ordinary form, so that the writer's other
        // branches are put before the schema as well.
        m.type = type_variant::legacy_title;
        m.milmitypeTitle = QStringLiteral("Весы рычажные");
        m.serial_numbers = false;
        // Seven designations from -2 run through -2, -1, 0 and up to 4, so the sign disappears on
        // the way.
        m.designation_counter = QStringLiteral("-2");
        m.primary = false;
        m.fit = false;
        m.reasons = text_of(1024);
        m.total_results = 7;
    });
    row("every kind of means", [](form_model& m) {
        m.uve_number = QStringLiteral("3.1.ZZZ.0001.2020");
        // A semicolon at the start and at the end leaves empty items around the one number; they
        // must write nothing, or the search for empty elements would report them.
        m.mieta_number = QStringLiteral(";12345.19.РЭ.00012345;");
        m.reagent_number = QStringLiteral("ГСО 1234-78");
        // The first page holds texts at their limits, the second leaves its optional values out,
        // so both a full and a sparse page meet the schema.
        m.reference_materials = {{text_of(128), 2022, text_of(128), text_of(1024)},
                                 {QStringLiteral("ГСО 2"), 2023, {}, {}}};
        // The second instrument's number is a lone space, which counts as not given, and its
        // designation stands in.
        m.measuring_instruments = {{text_of(32, u'1'), text_of(128), {}},
                                   {QStringLiteral("2-2"), QStringLiteral(" "), "ИНВ-2"}};
    });
    row("method without means, blank optionals", [](form_model& m) {
        // The list has a separator but no item. With oMethod at 4 the form is complete all the
        // same; among the rows on dropped characters, a list that holds nothing is reported under
        // "means".
        m.npe_number = QStringLiteral(" ; ");
        m.oMethod = 4;
        // Spaces, a tab and a line break are blank values for optional fields: their elements must
        // be left out rather than written empty.
        m.metrologist = QStringLiteral("  ");
        m.other = QStringLiteral("\t");
        m.structure = QStringLiteral(" \n ");
    });
}

void test_registry_rules::batchesThatKeepTheRules() {
    QFETCH(form_change, change);
    form_model model = keeping_model();
    change(model);
    QVERIFY(is_complete(model));
    // The lines are compared with an empty list instead of testing empty(), so a failure shows
    // which rule was thought broken.
    QCOMPARE(lines_of(registry_problems(model)), QStringList());
    const QString complaints = schema_complaints(model);
    // The text of the complaints is the failure message, as xmllint names the element and the
    // reason.
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
}

void test_registry_rules::goldenFilesOfRuleKeepingForms_data() {
    QTest::addColumn<QString>("golden");
    // The flag tells a complete document from a bare record, which cannot be validated alone.
    QTest::addColumn<bool>("whole_file"); // else one record, framed here
    QTest::newRow("the window's batch with means pages") << "window_means.xml" << true;
    QTest::newRow("unfit verdict record") << "unfit_record.golden" << false;
}

void test_registry_rules::goldenFilesOfRuleKeepingForms() {
    QFETCH(QString, golden);
    QFETCH(bool, whole_file);
    // The golden files are read where they lie and are not written to; what is validated is a copy
    // in a temporary directory.
    QFile source(QStringLiteral(GOLDEN_DIR "/") + golden);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    // A record uses the prefix kvel without declaring it, so it is put inside an application
    // element that binds the prefix to the registry's namespace. Without that binding the prefix
    // means nothing to the schema.
    if (!whole_file)
        bytes = QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<kvel:application "
                           "xmlns:kvel=\"") +
                registry_namespace + "\">\r\n" + bytes + "</kvel:application>\r\n";
    QTemporaryDir directory;
    QFile file(directory.filePath(QStringLiteral("golden.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes to disk; xmllint is another process and could otherwise read a
    // file that is still short.
    file.close();
    QProcess xmllint;
    xmllint.start(
        QStringLiteral(XMLLINT_PATH),
        {QStringLiteral("--noout"), QStringLiteral("--schema"), schema_path, file.fileName()});
    QVERIFY(xmllint.waitForFinished(60000));
    // Here the exit code is the verdict and the error output serves as the message.
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());
}

void test_registry_rules::longestNumberIsComputed_data() {
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("count");
    // The expected width is worked out while the table is filled, by brute force, and the test
    // compares it with the computed one.
    QTest::addColumn<int>("walked");

    // `walked`: the widest counter found by walking every number of the run.
    const auto walk = [](const QString& counter, int count) {
        // Dereferenced without a check, so a row's counter must be text that whole_number can
        // parse.
        whole_number value = *whole_number::from_text(counter);
        // The width of the starting text is kept for the run: 0098 is followed by 0099 and 0100,
        // still four characters.
        const int width = counter_width(counter);
        int widest = 0;
        // Visits count numbers, the first included. The cost grows with the count, which is why
        // the longest runs stop at 500000.
        for (int step = 0; step < count; ++step, value.increment())
            widest = std::max(widest, int(value.zero_filled(width).size()));
        // The widest number is not necessarily the last: a run of negative numbers gets shorter as
        // it climbs towards zero.
        return widest;
    };
    const auto row = [&](const char* name, const QString& counter, int count) {
        // The walk uses the row's own counter and count, so a new row needs no expected width
        // worked out by hand.
        QTest::newRow(name) << counter << count << walk(counter, count);
    };
    // The smallest run: the first number is also the last.
    row("one number", QStringLiteral("0098"), 1);
    // 0098, 0099, 0100 keep four places, so reaching 100 adds nothing.
    row("zero fill wider than the run", QStringLiteral("0098"), 3);
    // The same run without leading zeros grows from two characters to three at its last number.
    row("a new place at 100", QStringLiteral("98"), 3);
    // Runs from 5 to 500004, so the width goes from one digit to six.
    row("a short start run far", QStringLiteral("5"), 500000);
    // Runs from -2 to 997: the widest number, with three characters, is at the far end and has no
    // sign.
    row("negative start crossing zero", QStringLiteral("-2"), 1000);
    // Runs from -1000000 to -999991. The first number has the most characters, since the magnitude
    // shrinks with each step.
    row("negative start staying negative", QStringLiteral("-1000000"), 10);
    // Twenty digits do not fit a 64-bit integer, so a computation that went through one would go
    // wrong here.
    row("long negative start", QStringLiteral("-99999999999999999999"), 500000);
    // The second number is a 1 followed by zeros, one digit longer than the first: a carry has to
    // pass through the whole number.
    row("long run of nines carrying", QStringLiteral("99999999999999999999999999999999"), 2);
    // The second number is all nines, so the width stays. Together with the row above it pins the
    // exact step at which a digit is added.
    row("long run stopping just short of a carry",
        QStringLiteral("99999999999999999999999999999998"), 2);
    // The first step carries through the nines and stops at the leading 1, which becomes 2. A long
    // carry alone therefore does not make the number longer.
    row("long value with a low digit that is not 9", QStringLiteral("19999999999999999999999999"),
        500000);
}

void test_registry_rules::longestNumberIsComputed() {
    QFETCH(QString, counter);
    QFETCH(int, count);
    QFETCH(int, walked);
    // The parsed number and the width are passed separately because parsing keeps the value but
    // not the leading zeros.
    const whole_number first = *whole_number::from_text(counter);
    // The spaces at the outer ends are trimmed and those next to the counter are kept: "ab " and "
    // cd" give three characters on each side. For the row "98" with three numbers that makes 3 + 3
    // + 3 = 9.
    QCOMPARE(longest_number(QStringLiteral("  ab "), first, counter_width(counter),
                            QStringLiteral(" cd  "), count),
             3 + walked + 3);
}

void test_registry_rules::valueOfDroppedCharactersIsNotWritten_data() {
    // A row fills exactly one of the three text columns, and the test chooses its path by which
    // one is not empty.
    QTest::addColumn<form_change>("change");
    // The field the judge calls not filled, or the broken rule's line; neither
    // for an optional value, which then writes no element and keeps the form whole.
    QTest::addColumn<QString>("unfilled");
    QTest::addColumn<QString>("refused");
    // Some rows give a longer piece than a start tag, when the tag alone could rightly appear
    // elsewhere in the file.
    QTest::addColumn<QString>("absent"); // a start tag the file must not hold

    // For required values: the judge's key is enough, since such a form is not written by the
    // test.
    const auto unfilled = [](const char* name, form_change change, const char* key) {
        QTest::newRow(name) << change << QString::fromLatin1(key) << QString() << QString();
    };
    // For optional values: the form must stay whole and its file must lack the given text.
    const auto omitted = [](const char* name, form_change change, const char* absent) {
        QTest::newRow(name) << change << QString() << QString() << QString::fromLatin1(absent);
    };
    unfilled(
        "a type number of dropped characters is not filled",
        [](form_model& m) { m.mitypeNumber = dropped; }, "mitypeNumber");
    unfilled(
        "a type title of dropped characters is not filled",
        [](form_model& m) {
            m.type = type_variant::type_title;
            m.crtmitypeTitle = dropped;
        },
        "crtmitypeTitle");
    unfilled(
        "a modification of dropped characters is not filled",
        [](form_model& m) { m.modification = dropped; }, "modification");
    unfilled(
        "a cipher of dropped characters is not filled",
        [](form_model& m) { m.signCipher = dropped; }, "signCipher");
    unfilled(
        "an owner of dropped characters is not filled", [](form_model& m) { m.miOwner = dropped; },
        "miOwner");
    unfilled(
        "a procedure document of dropped characters is not filled",
        [](form_model& m) { m.method = dropped; }, "method");
    unfilled(
        "reasons of dropped characters are not filled",
        [](form_model& m) {
            // The reasons are required once the verdict is unfit, so the flag has to change for
            // their absence to matter.
            m.fit = false;
            m.reasons = dropped;
        },
        "reasons");
    unfilled(
        "a temperature of dropped characters is not filled",
        [](form_model& m) { m.temperature = dropped; }, "temperature");
    unfilled(
        "a pressure of dropped characters is not filled",
        [](form_model& m) { m.pressure = dropped; }, "pressure");
    unfilled(
        "a humidity of dropped characters is not filled",
        [](form_model& m) { m.hymidity = dropped; }, "hymidity");
    unfilled(
        "characteristics of dropped characters are not filled",
        [](form_model& m) {
            m.reduced_scope = true;
            // Line breaks surround the dropped characters, so what remains after dropping is blank
            // but not empty. It must still count as not filled.
            m.characteristics = QStringLiteral("\n") + dropped + QStringLiteral("\r\n");
        },
        "characteristics");
    // Two items that both come to nothing leave the list empty, and the form then has no means of
    // verification at all, hence the key of the group and not of the list.
    unfilled(
        "a list whose only item is dropped characters enters no means",
        [](form_model& m) { m.npe_number = dropped + QStringLiteral(";") + dropped; }, "means");
    unfilled(
        "a reference material type of dropped characters is not filled",
        [](form_model& m) {
            m.reference_materials = {{dropped, 2020, {}, {}}};
        },
        "reference_material_type");
    unfilled(
        "an instrument type of dropped characters is not filled",
        [](form_model& m) {
            m.measuring_instruments = {{dropped, "1", {}}};
        },
        "measuring_instrument_type");
    unfilled(
        "an instrument's number and designation of dropped characters are not filled",
        [](form_model& m) {
            // Either the number or the designation would do, so both are made of dropped
            // characters; the pair is reported under the number's key.
            m.measuring_instruments = {{"1-1", dropped, dropped}};
        },
        "measuring_instrument_number");
    // Written without the two helpers, as it alone fills the column of the refused rule. The
    // outcome matches that of an empty sticker number: the form is complete but the registry's
    // rule is broken.
    QTest::newRow("a sticker number of dropped characters is refused by the registry's rule")
        << form_change([](form_model& m) { m.stickerNum = dropped; }) << QString()
        << QStringLiteral(
               "Сведения о поверке — Номер наклейки: для пригодного СИ обязателен, ровно 11 цифр")
        << QString();

    omitted(
        "a verifier of dropped characters writes no element",
        [](form_model& m) { m.metrologist = dropped; }, "<kvel:metrologist>");
    // Spaces alone remain once the characters are dropped. If trimming came first, the spaces
    // between them would survive and be written as a value.
    omitted(
        "a verifier of dropped characters between spaces writes no element",
        [](form_model& m) { m.metrologist = QStringLiteral(" ") + dropped + " " + dropped + " "; },
        "<kvel:metrologist>");
    omitted(
        "other factors of dropped characters write no element",
        [](form_model& m) { m.other = dropped; }, "<kvel:other>");
    omitted(
        "a composition of dropped characters writes no element",
        [](form_model& m) { m.structure = dropped + QStringLiteral("\n") + dropped; },
        "<kvel:structure>");
    omitted(
        "additional information of dropped characters writes no element",
        [](form_model& m) { m.additional_info = dropped; }, "<kvel:additional_info>");
    // The form's other means stay, so the form is whole; the list must vanish together with its
    // container, which would otherwise be empty.
    omitted(
        "a list of dropped characters writes no container",
        [](form_model& m) { m.uve_number = dropped + QStringLiteral(" ; ") + dropped; },
        "<kvel:uve>");
    // The first item is real and rightly writes a number, so the mark to look for is one number
    // directly after another, which only a second item could produce.
    omitted(
        "a list item of dropped characters writes no number",
        [](form_model& m) { m.npe_number = QStringLiteral("гэт1-2011; ") + dropped; },
        "</kvel:number>\r\n<kvel:number>");
    omitted(
        "a reference material's characteristics of dropped characters write no element",
        [](form_model& m) {
            m.reference_materials = {{"ГСО 1", 2020, {}, dropped}};
        },
        "<kvel:metroChars>");
    // The element's name also serves the instruments, so the mark includes the year written just
    // before it.
    omitted(
        "a reference material's number of dropped characters writes no element",
        [](form_model& m) {
            m.reference_materials = {{"ГСО 1", 2020, dropped, {}}};
        },
        "<kvel:manufactureYear>2020</kvel:manufactureYear>\r\n<kvel:manufactureNum>");
    // The designation must be used as if no number had been entered, so a number element right
    // after the type's is what must not appear.
    omitted(
        "an instrument number of dropped characters gives way to the designation",
        [](form_model& m) {
            m.measuring_instruments = {{"1-1", dropped, "ИНВ-7"}};
        },
        "<kvel:typeNum>1-1</kvel:typeNum>\r\n<kvel:manufactureNum>");
}

// A value the writer would write as nothing is judged as nothing: the judge
// calls a required one not filled, and an optional one writes no element.
void test_registry_rules::valueOfDroppedCharactersIsNotWritten() {
    QFETCH(form_change, change);
    QFETCH(QString, unfilled);
    QFETCH(QString, refused);
    QFETCH(QString, absent);
    form_model model = keeping_model();
    change(model);
    // The field only has to be among those not filled. Nothing is written for such a form, so the
    // test ends here.
    if (!unfilled.isEmpty()) {
        QVERIFY2(unfilled_fields(model).contains(unfilled),
                 qPrintable(unfilled_fields(model).join(QLatin1Char(','))));
        return;
    }
    // Beyond this point the value is optional or is the sticker, and its loss must not make the
    // form incomplete.
    QCOMPARE(unfilled_fields(model), QStringList());
    QCOMPARE(lines_of(registry_problems(model)),
             refused.isEmpty() ? QStringList() : QStringList{refused});
    // A form that the registry's rule refuses has no place in a check of a file that validates.
    if (refused.isEmpty()) {
        QByteArray first_file;
        const QString complaints = schema_complaints(model, &first_file);
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
        // No complaints means that a file was found and read, so first_file is filled and the
        // absence is not that of an empty buffer.
        QVERIFY2(!first_file.contains(absent.toUtf8()), first_file.constData());
    }
}

void test_registry_rules::droppedCharactersDoNotCount_data() {
    QTest::addColumn<form_change>("change");
    QTest::addColumn<QString>("element"); // as written, with its tags
    const auto row = [](const char* name, form_change change, const QString& element) {
        QTest::newRow(name) << change << element;
    };
    // Captured by value by the lambdas below, since they run after this function has returned.
    const QString control = QStringLiteral("\u0001");
    // 130 characters entered, 128 written: a count of the raw text would refuse it.
    row(
        "128 letters with controls between them make a modification of 128",
        [=](form_model& m) { m.modification = text_of(64) + control + control + text_of(64); },
        "<kvel:modification>" + text_of(128) + "</kvel:modification>");
    // The control must be dropped before the trimming. In the other order it would shield the
    // space, and the value would be 129 characters long with a blank at its end.
    row(
        "a space behind a trailing control is trimmed as the writer trims",
        [=](form_model& m) { m.modification = text_of(128) + QStringLiteral(" ") + control; },
        "<kvel:modification>" + text_of(128) + "</kvel:modification>");
    // The same shielding at the front: trimmed too early, the value would come to 513 characters.
    row(
        "a space after a leading control is trimmed as the writer trims",
        [=](form_model& m) { m.miOwner = control + QStringLiteral(" ") + text_of(512); },
        "<kvel:miOwner>" + text_of(512) + "</kvel:miOwner>");
    // Twelve characters entered, eleven digits written. The NUL is added as a QChar, apart from
    // the literal.
    row(
        "a sticker number behind a NUL keeps the pattern",
        [](form_model& m) { m.stickerNum = QChar(u'\0') + QStringLiteral("12345678901"); },
        QStringLiteral("<kvel:stickerNum>12345678901</kvel:stickerNum>"));
    row(
        "a list item of 32 characters with lone surrogates is 32",
        [](form_model& m) {
            // A low half stands in front and a high half at the end, so neither has a partner to
            // form a character with. Of 34 units 32 are written.
            m.npe_number = QChar(char16_t(0xDC00)) + text_of(32) + QChar(char16_t(0xD800));
        },
        "<kvel:number>" + text_of(32) + "</kvel:number>");
    row(
        "a composition's CR and LF with a control between are one line break",
        [=](form_model& m) {
            // With the control gone, CR and LF become neighbours and count as one break: 511 + 1 +
            // 512 = 1024, exactly the limit. Counted before the dropping they would be two breaks
            // and make 1025.
            m.structure =
                text_of(511) + QStringLiteral("\r") + control + QStringLiteral("\n") + text_of(512);
        },
        "<kvel:structure>" + text_of(511) + "\r\n" + text_of(512) + "</kvel:structure>");
}

// Real text with dropped characters keeps the rules by the characters written,
// and the file holds exactly what was counted.
void test_registry_rules::droppedCharactersDoNotCount() {
    QFETCH(form_change, change);
    QFETCH(QString, element);
    form_model model = keeping_model();
    change(model);
    QCOMPARE(unfilled_fields(model), QStringList());
    QCOMPARE(lines_of(registry_problems(model)), QStringList());
    QByteArray first_file;
    const QString complaints = schema_complaints(model, &first_file);
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
    // The element is searched with both tags, so a leftover space or control inside it would make
    // the match fail.
    QVERIFY2(first_file.contains(element.toUtf8()), first_file.constData());
}

void test_registry_rules::alertTextNamesTheRule() {
    // An alert opens with the field's name and leaves out the tab, unlike a problem's line, and
    // ends with the consequence.
    QCOMPARE(registry_alert_text({registry_rule_of("signCipher")}),
             QStringLiteral("Шифр знака поверки: от 1 до 3 заглавных русских букв А–Я — иначе "
                            "реестр не примет файл"));
    // The page is an index from zero, so 1 is told as the second page; at the start of the
    // sentence its name is capitalized.
    QCOMPARE(registry_alert_text({registry_rule_of("mi/typeNum"), 1}),
             QStringLiteral("Вторая страница «СИ», Регистрационный № типа СИ: не "
                            "длиннее 32 знаков — иначе реестр не примет файл"));
}

// The README's command must write files the registry takes.
void test_registry_rules::sampleTemplateKeepsEveryRule() {
    // The result holds either the form or something else in its place, so the kind is checked
    // before std::get, which throws on the wrong one.
    auto opened = open_template(QStringLiteral(EXAMPLES_DIR "/verification_batch.json"));
    QVERIFY(std::holds_alternative<form_model>(opened));
    const form_model model = std::get<form_model>(opened);
    // The sample is checked as it stands, with no change: complete, free of broken rules and valid
    // against the schema.
    QVERIFY(is_complete(model));
    QCOMPARE(lines_of(registry_problems(model)), QStringList());
    const QString complaints = schema_complaints(model);
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
}

void test_registry_rules::latinLettersAreNamed_data() {
    QTest::addColumn<form_change>("change");
    QTest::addColumn<QString>("line");
    const auto row = [](const char* name, form_change change, const QString& line) {
        QTest::newRow(name) << change << line;
    };
    // The part that the cipher rows share; a row appends the letters to be named, or nothing when
    // none is Latin.
    const QString cipher =
        QStringLiteral("Сведения о поверке — Шифр знака поверки: от 1 до 3 заглавных русских "
                       "букв А–Я");
    // Places count from 1, so the middle letter of three is at place 2.
    row(
        "a Latin C between Russian letters", [](form_model& m) { m.signCipher = "ГCЧ"; },
        cipher + QStringLiteral(" (латинская буква C на месте 2)"));
    // The letters are told in upper case, as they would be written, and each one is named, not
    // just the first.
    row(
        "small Latin letters, upper-cased as written", [](form_model& m) { m.signCipher = "abc"; },
        cipher + QStringLiteral(" (латинская буква A на месте 1, латинская буква B на месте 2, "
                                "латинская буква C на месте 3)"));
    // The place as written: the leading space is not written, a letter outside
    // the basic plane is one character.
    row(
        "counted as written",
        [](form_model& m) { m.signCipher = QString::fromUcs4(U" \U0001D538P"); },
        cipher + QStringLiteral(" (латинская буква P на месте 2)"));
    row(
        "only Russian letters, too many", [](form_model& m) { m.signCipher = "АБВГ"; }, cipher);
    row(
        "a digit, no Latin letter", [](form_model& m) { m.signCipher = "Г1"; }, cipher);
    // The length is right, eleven characters, so the letter at the end is the sole cause and must
    // be pointed out.
    row(
        "a Latin O among the sticker's digits", [](form_model& m) { m.stickerNum = "1234567890O"; },
        QStringLiteral("Сведения о поверке — Номер наклейки: для пригодного СИ обязателен, ровно "
                       "11 цифр (латинская буква O на месте 11)"));
}

// Where Russian letters (or digits) are asked for, a Latin look-alike is named
// with its place in every line that tells the rule.
void test_registry_rules::latinLettersAreNamed() {
    QFETCH(form_change, change);
    QFETCH(QString, line);
    // Nothing is written here, so the plain complete form will do.
    form_model model = complete_form();
    change(model);
    const std::vector<registry_problem> problems = registry_problems(model);
    // Checked before front() is called, which needs a non-empty vector.
    QCOMPARE(int(problems.size()), 1);
    QCOMPARE(registry_problem_line(problems.front()), line);
    // Takes what follows the first colon, that is the rule with the named letters. The alert and
    // the line begin differently but must share this part.
    const QString rule_and_detail = line.section(QStringLiteral(": "), 1);
    QVERIFY2(registry_alert_text(problems.front()).contains(rule_and_detail),
             qPrintable(registry_alert_text(problems.front())));
}

void test_registry_rules::oneStickerOnManyInstruments_data() {
    QTest::addColumn<form_change>("change");
    // How many fit instruments share the one sticker, or 0 when there is nothing to warn about.
    QTest::addColumn<int>("shared");
    const auto row = [](const char* name, form_change change, int shared) {
        QTest::newRow(name) << change << shared;
    };
    row(
        "one instrument, one sticker", [](form_model&) {}, 0);
    row(
        "forty fit instruments, one sticker", [](form_model& m) { m.total_results = 40; }, 40);
    // The smallest batch in which a sticker is shared.
    row(
        "two fit instruments", [](form_model& m) { m.total_results = 2; }, 2);
    row(
        "a sticker run",
        [](form_model& m) {
            m.total_results = 40;
            // With a run the batch does not put one number on all forty, so the count is 0 despite
            // the filled sticker field.
            m.numbers.stickers = sticker_mode::run;
        },
        0);
    row(
        "unfit instruments carry no sticker",
        [](form_model& m) {
            m.total_results = 40;
            // The sticker number stays in the form, but an unfit instrument does not get it, so it
            // must not be counted.
            m.fit = false;
            m.reasons = QStringLiteral("Погрешность");
        },
        0);
    row(
        "a sticker field of spaces writes none",
        [](form_model& m) {
            m.total_results = 40;
            // Not empty as a string, yet blank once trimmed; a test of emptiness alone would warn
            // about a sticker that is not written.
            m.stickerNum = QStringLiteral("   ");
        },
        0);
    row(
        "a list of numbers, one sticker for all",
        [](form_model& m) {
            // The size of the batch comes from the list, three entries, and not from
            // total_results. No stickers are listed, so the form's one number serves for all of
            // them.
            m.numbers.list = std::make_shared<number_list>(listed_entries(
                {QStringLiteral("А1"), QStringLiteral("А2"), QStringLiteral("А3")}, {}));
        },
        3);
    row(
        "a list with its own stickers",
        [](form_model& m) {
            // The listed stickers are matched to the numbers by position, and the mode must be
            // switched as well for them to take the place of the form's one number.
            m.numbers.list = std::make_shared<number_list>(
                listed_entries({QStringLiteral("А1"), QStringLiteral("А2")},
                               {QStringLiteral("11111111111"), QStringLiteral("11111111112")}));
            m.numbers.stickers = sticker_mode::from_list;
        },
        0);
}

// One sticker on many fit instruments: not a rule the registry refuses, so the
// broken rules stay empty, but a warning that names the sticker and the count.
void test_registry_rules::oneStickerOnManyInstruments() {
    QFETCH(form_change, change);
    QFETCH(int, shared);
    form_model model = complete_form();
    change(model);
    QCOMPARE(shared_sticker_count(model), shared);
    const std::optional<batch_job> job = batch_job::of(model);
    QVERIFY(job);
    // Built from the job's own sizes and plan, so the warning is tested by the way that a batch
    // takes and not just through the text function.
    const batch_rules rules = batch_rules::of(model, job->sizes(), job->plan.results_in_app);
    if (shared == 0) {
        // With nothing shared, both the text and the list of warnings must be empty, so that no
        // blank warning is shown.
        QVERIFY(rules.warnings().isEmpty());
        QVERIFY(shared_sticker_text(model).isEmpty());
        return;
    }
    const QString text = QStringLiteral("Номер наклейки 12345678901 — один на все пригодные СИ "
                                        "партии (%1 шт.), а наклейка клеится на один СИ")
                             .arg(shared);
    // The same sentence must come from the function and from the batch's warnings, so the operator
    // does not read two versions of it.
    QCOMPARE(shared_sticker_text(model), text);
    QCOMPARE(rules.warnings(), QStringList{text});
    QVERIFY(rules.broken.empty()); // the registry takes it
}

void test_registry_rules::pagesAreNamedByTheirPlace_data() {
    // The enum is carried as an int, which needs no metatype declaration, and is cast back in the
    // test.
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("name");
    const int material = int(means_page::reference_material);
    const int instrument = int(means_page::measuring_instrument);
    QTest::newRow("first reference material") << material << 1 << "первая страница «Образец»";
    QTest::newRow("second instrument") << instrument << 2 << "вторая страница «СИ»";
    // The tenth is the last place among these rows told by a word; the eleventh is told in digits,
    // so the two rows stand on either side of the switch.
    QTest::newRow("tenth instrument") << instrument << 10 << "десятая страница «СИ»";
    QTest::newRow("eleventh reference material") << material << 11 << "11-я страница «Образец»";
}

// Every page of a strip bears its strip's one title; messages tell them apart by
// their place, as the operator counts the tabs.
void test_registry_rules::pagesAreNamedByTheirPlace() {
    QFETCH(int, page);
    QFETCH(int, place);
    QFETCH(QString, name);
    // page_name counts from 1, as the rows do, whereas a problem's page counts from 0.
    QCOMPARE(page_name(means_page(page), place), name);
    form_model model = complete_form();
    // Both strips get the same number of pages, so a mix-up of the strips would show in the title
    // and not pass by chance. Only the last page of the strip in question is then broken, by 200
    // characters, more than the limits of 32 and 128.
    model.measuring_instruments.assign(std::size_t(place), {QStringLiteral("1-1"), "1", {}});
    model.reference_materials.assign(std::size_t(place), {QStringLiteral("ГСО"), 2020, {}, {}});
    (means_page(page) == means_page::reference_material ? model.reference_materials.back().type
                                                        : model.measuring_instruments.back().type) =
        QString(200, QChar(u'1'));
    const std::vector<registry_problem> problems = registry_problems(model);
    // The pages before the last are valid copies, so a second problem would mean that a wrong page
    // was judged.
    QCOMPARE(int(problems.size()), 1);
    // Opening a sentence the name is capitalized; within one it is not.
    QVERIFY2(
        registry_alert_text(problems.front()).startsWith(capitalized(name) + QStringLiteral(", ")),
        qPrintable(registry_alert_text(problems.front())));
    // After the tab's name the page stands inside the sentence, so the name is compared as it is,
    // without capitalizing.
    QVERIFY2(registry_problem_line(problems.front())
                 .startsWith(QStringLiteral("Средства поверки — ") + name + QStringLiteral(", ")),
             qPrintable(registry_problem_line(problems.front())));
}

// The rules are gathered from the field rows, the page rows and the rules of
// no field: each is told by its own element and in words of its own, and a
// limit without words of its own would leave a message without its rule.
void test_registry_rules::everyRuleHasItsWords() {
    QSet<QString> elements;
    for (const registry_rule_row& row : registry_rules()) {
        QVERIFY(row.element);
        const QString element = QString::fromUtf8(row.element);
        // Two rows with one element would make the lookup by element ambiguous.
        QVERIFY2(!elements.contains(element), row.element);
        elements.insert(element);
        // Checks the pointer before reading through it: a row may have neither a null nor an empty
        // name of the field.
        QVERIFY2(row.field && *row.field, row.element);
        QVERIFY2(row.text && *row.text, row.element);
        // A row has exactly one kind of rule: a length limit above zero or a pattern. Both or
        // neither fails.
        QVERIFY2((row.limit > 0) != (row.pattern != nullptr), row.element);
        // Compares addresses, not contents: the lookup must return this very row and not an equal
        // copy or an earlier match.
        QCOMPARE(registry_rule_of(row.element), &row);
    }
    // An element without a rule gives a null pointer, so a caller with an arbitrary name has to
    // check the result.
    QCOMPARE(registry_rule_of("kvel:result"), nullptr);
    QCOMPARE(QString::fromUtf8(registry_file_rule().element), QStringLiteral("application"));
}

// A form that breaks a rule of every kind on every tab lists them tab by tab,
// each tab's fields in the record's order and its means pages after them,
// whatever order the rows and pages are walked in.
void test_registry_rules::problemsComeInTheTablesOrder() {
    form_model model = complete_form();
    model.mitypeNumber = text_of(33);
    // The prefix alone is over 128, so the run breaks the rule from its first number.
    model.serial_prefix = text_of(130);
    model.modification = text_of(129);
    model.signCipher = QStringLiteral("АБВГ");
    model.miOwner = text_of(513);
    model.stickerNum = QStringLiteral("1");
    model.method = text_of(129);
    model.metrologist = text_of(129);
    model.npe_number = QStringLiteral("ГЭТ 1;") + text_of(33);
    model.reagent_number = text_of(33);
    model.reference_materials = {{text_of(129), 2020, {}, {}}};
    // The pages are broken crosswise: the first in its designation, the second in its type. The
    // type is expected first although it is on the second page, so the order goes by field and
    // then by page.
    model.measuring_instruments = {{QStringLiteral("1-1"), QString(), text_of(129)},
                                   {text_of(33), QStringLiteral("1"), {}}};
    model.temperature = text_of(129);
    model.additional_info = text_of(1025);
    QStringList told;
    // Keeps what precedes the first colon, the tab and the field, so this test is about order and
    // does not depend on the wording of the rules.
    for (const QString& line : lines_of(registry_problems(model)))
        told << line.section(QStringLiteral(": "), 0, 0);
    const QStringList expected = {
        QStringLiteral("Сведения о СИ — Тип СИ в реестре ФИФ ОЕИ"),
        QStringLiteral("Сведения о СИ — Номер СИ"),
        QStringLiteral("Сведения о СИ — Модификация"),
        QStringLiteral("Сведения о поверке — Шифр знака поверки"),
        QStringLiteral("Сведения о поверке — Владелец СИ"),
        QStringLiteral("Сведения о поверке — Номер наклейки"),
        QStringLiteral("Сведения о поверке — Документ на методику поверки"),
        QStringLiteral("Сведения о поверке — Поверитель"),
        QStringLiteral("Средства поверки — Эталоны ГПЭ"),
        QStringLiteral("Средства поверки — Вещества (материалы)"),
        QStringLiteral("Средства поверки — первая страница «Образец», № типа СО по реестру"),
        QStringLiteral("Средства поверки — вторая страница «СИ», Регистрационный № типа СИ"),
        QStringLiteral("Средства поверки — первая страница «СИ», Заводской номер или "
                       "буквенно-цифровое обозначение"),
        QStringLiteral("Прочие сведения — Температура"),
        QStringLiteral("Прочие сведения — Дополнительные сведения"),
    };
    // QCOMPARE on lists is sensitive to order, so the same problems in another sequence fail.
    QCOMPARE(told, expected);
}

// Runs with a QCoreApplication and no GUI, which suffices for QProcess and the files and lets the
// test run without a display.
QTEST_GUILESS_MAIN(test_registry_rules)
#include "test_registry_rules.moc"
