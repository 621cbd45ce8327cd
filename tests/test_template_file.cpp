/*
 * Checks that form templates survive being written to JSON and read back, and that faulty ones are
 * refused with exact Russian messages. The cases start either from form models built in code or
 * from the shipped sample file, whose JSON is altered in one place and handed to the reader. A
 * read yields either a model or a list of problems, so the tests first check which of the two they
 * hold and then compare the contents. A separate validator process judges the same bytes against
 * the JSON Schema, which ties the documented format to what the reader accepts. The test functions
 * share no state: each builds its own data and, where it needs files, its own temporary directory.
 */
#include "form_fields.h"
#include "numbering.h"
#include "problem_list.h"
#include "template_file.h"
#include "written_files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace veltora;

namespace {

// Reads the file afresh on each call, so a helper may alter the bytes it gets without affecting
// another row.
QByteArray sample_bytes() {
    return written::contents(QStringLiteral(EXAMPLES_DIR "/verification_batch.json"));
}

// A form that uses every kind of value, including the awkward ones.
form_model awkward_model() {
    // The values sit on the edges of what the reader accepts, because roundTrip saves this model
    // and needs it back equal. When a limit is tightened, this model is likely to stop opening.
    form_model model;
    model.total_results = 500000;
    model.results_in_app = 5000;
    model.type = type_variant::legacy_title;
    // Leading and trailing spaces must come back untrimmed, and the quote and backslash need
    // escaping inside a JSON string.
    model.milmitypeTitle = QStringLiteral("  \"кавычки\" \\ и /  ");
    // A form may have no year at all; the file has to keep that apart from any number, or the
    // model read back would differ.
    model.manufactureYear = std::nullopt;
    model.serial_numbers = false;
    model.designation_counter = QStringLiteral("-0_01");
    model.signCipher = QStringLiteral("\tтаб");
    // The year 0999 keeps its leading zero only if the date is handled as text or padded to four
    // digits. 2000-02-29 exists because 2000 is divisible by 400.
    model.vrfDate = QStringLiteral("0999-03-05");
    model.validDate = QStringLiteral("2000-02-29");
    model.primary = false;
    model.fit = false;
    // 1024 Cyrillic letters take 2048 bytes in UTF-8, so a length limit counted in bytes instead
    // of characters would treat this text differently.
    model.reasons = QString(1024, QChar(u'ю'));
    model.oMethod = 4;
    // 1917 and 2060 are the two ends of the year range that the reader names in its message. The
    // U+0001 in the second page may stand in JSON only as an escape.
    model.reference_materials = {{QStringLiteral("a"), 1917, QStringLiteral(" "), {}},
                                 {{}, 2060, {}, QStringLiteral("x\u0001y")}};
    model.measuring_instruments = {{{}, {}, {}}};
    // The emoji is a valid surrogate pair, whereas the 0xD800 before the z is half a pair and has
    // no UTF-8 form. It survives the trip only if the writer escapes it; a plain conversion to
    // UTF-8 would replace it and the models would no longer be equal.
    model.structure = QStringLiteral("строка\r\nещё\n😀") + QChar(0xD800) + QStringLiteral("z");
    model.reduced_scope = true;
    return model;
}

std::shared_ptr<const number_list> list_of(const QStringList& numbers,
                                           const QStringList& stickers = {}) {
    // Each call makes a new list object, so two models built from the same numbers hold different
    // pointers with equal contents. roundTrip relies on this when it tests equality.
    return std::make_shared<const number_list>(listed_entries(numbers, stickers));
}

// Forms that use a list: with a sticker run, and with the list's own stickers.
form_model listed_model(bool with_stickers) {
    form_model model = awkward_model();
    // "0007" shows that numbers are text: stored as a JSON number it would come back as 7. The
    // other two carry characters with a special meaning in JSON or in XML.
    const QStringList numbers = {QStringLiteral("А-1 \"x\""), QStringLiteral("0007"),
                                 QStringLiteral("Б&<>")};
    if (with_stickers) {
        // One sticker for each of the three numbers, 11 digits each. The last one begins with
        // zeros that a numeric type would drop.
        model.numbers = {list_of(numbers, {"12345678901", "12345678902", "00000000001"}),
                         sticker_mode::from_list};
    } else {
        // Here the list has no stickers of its own, so the mode must not be from_list: the reader
        // refuses that pair. The run's sticker goes in stickerNum instead.
        model.numbers = {list_of(numbers), sticker_mode::run};
        model.stickerNum = QStringLiteral("00000000100");
    }
    return model;
}

// A list as a template keeps it.
QJsonObject list_object(const QJsonArray& numbers, const QJsonValue& stickers = {}) {
    // With the default argument the stickers value is null and the key is left out altogether,
    // which differs from writing an empty array.
    QJsonObject list{{"numbers", numbers}};
    if (!stickers.isUndefined() && !stickers.isNull())
        list.insert("stickers", stickers);
    return list;
}

// The sample template with one value replaced (a dotted path; an array index as a number).
QByteArray sample_with(const std::function<void(QJsonObject&)>& change) {
    // The change works on a parsed object, which holds one value per key and is printed anew by Qt
    // with its keys sorted. A fault that lives in the raw text, such as a repeated key or a
    // foreign encoding, therefore cannot be made here; sample_replacing and in_encoding work on
    // the bytes for that.
    QJsonObject root = QJsonDocument::fromJson(sample_bytes()).object();
    change(root);
    return QJsonDocument(root).toJson();
}

void set_in(QJsonObject& root, const QString& section, const QString& key,
            const QJsonValue& value) {
    // toObject() gives a copy, so the edited section has to be inserted into the root again at the
    // end; without that step the template would stay unchanged. An undefined value removes the
    // key, and a key the sample lacks is added.
    QJsonObject object = root.value(section).toObject();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    root.insert(section, object);
}

// The problems of a failed read, for a failure message; empty for a good one.
QString problems_in(const std::variant<form_model, QStringList>& read) {
    // get_if gives a null pointer when the read succeeded, so this can be called on either
    // outcome, as the failure messages of the tests do. Problems are joined by line breaks, which
    // everyFieldNamesItsLabel uses to tell one problem from several.
    const auto* problems = std::get_if<QStringList>(&read);
    return problems ? problems->join(QLatin1Char('\n')) : QString();
}

// The sample's bytes with one piece of text replaced.
QByteArray sample_replacing(const QByteArray& before, const QByteArray& after) {
    // Replaces each occurrence and changes nothing if the text is not found. In the latter case
    // the sample stays valid and the badTemplates row using it fails, so a reformatted sample does
    // not go unnoticed.
    QByteArray bytes = sample_bytes();
    return bytes.replace(before, after);
}

// The sample template with `pages` measuring-instrument pages.
QByteArray sample_with_pages(int pages) {
    // The pages are identical and valid by themselves, so the count is the one thing that can make
    // the reader refuse the result.
    return sample_with([pages](QJsonObject& root) {
        QJsonArray array;
        for (int page = 0; page < pages; ++page)
            array.append(QJsonObject{{"type", "1-1"}, {"serial_number", "1"}, {"designation", ""}});
        set_in(root, "means", "instruments", array);
    });
}

// The codec puts a byte-order mark in front of its output: 2 bytes in UTF-16, 4 in UTF-32. Passing
// false cuts it off. The callers here all pass false, and the row that wants a mark adds its own
// bytes FF FE.
QByteArray in_encoding(const char* name, bool byte_order_mark) {
    const QString text = QString::fromUtf8(sample_bytes());
    QTextCodec* const codec = QTextCodec::codecForName(name);
    return codec->fromUnicode(text).mid(
        byte_order_mark ? 0 : (QByteArray(name).contains("32") ? 4 : 2));
}

// Keeps a validator that could not run apart from one that found a fault. Without the -1, a
// missing interpreter could pass for a refusal in the tests that expect one.
struct schema_verdict {
    int status = -1; // 0 every file conforms, 1 one does not, else the check failed
    QString output;
};

// Our JSON Schema's verdict on the template files, from Debian's validator.
schema_verdict schema_verdict_on(const QStringList& paths) {
    QProcess process;
    // The script comes first, then the schema, then the files to judge. They are passed as
    // separate arguments without a shell, so spaces in a temporary path need no quoting.
    process.start(QStringLiteral(SCHEMA_PYTHON),
                  QStringList{QStringLiteral(SCHEMA_CHECK),
                              QStringLiteral(SCHEMA_DIR "/template.schema.json")} +
                      paths);
    schema_verdict verdict;
    // The wait also returns false when the program could not be started. After a crash the exit
    // code means nothing, so in each of these cases the verdict keeps its -1 and empty output. If
    // the 60 seconds run out, the QProcess destructor kills the child.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return verdict;
    verdict.status = process.exitCode();
    // Standard output is placed before the errors because schemaRefusesWhatTheReaderRefuses
    // expects the text to begin with the path of the refused file.
    verdict.output =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    return verdict;
}

// Gives the full path, or an empty string if the file could not be opened or written. The file is
// closed on return, so its buffered bytes are on disk before the validator is started.
QString written_to(const QTemporaryDir& directory, const QString& name, const QByteArray& bytes) {
    const QString path = directory.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

// Qt Test runs each private slot as a test, in the order of declaration, and calls the slot with
// the _data suffix first to fill the table of rows. A new test must therefore be declared among
// the slots, and its data function must carry the same name plus that suffix.
class test_template_file final : public QObject {
    Q_OBJECT
private slots:
    void sampleIsStable();
    void roundTrip();
    void badTemplates_data();
    void badTemplates();
    void everyFieldNamesItsLabel_data();
    void everyFieldNamesItsLabel();
    void everyKeyOfATemplateHasWords();
    void everyProblemIsListed();
    void manyProblemsAreCounted();
    void pageLimit();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void saveReplacesWholeOrNothing();
    void fullestListOpensAgain();
    void methodByNameOrNumber_data();
    void methodByNameOrNumber();
    void savedTemplatesConformToTheSchema();
    void schemaRefusesWhatTheReaderRefuses_data();
    void schemaRefusesWhatTheReaderRefuses();

private:
    // Declared outside the slots so that Qt Test does not run it as a test. It has to be called
    // while the badTemplates table is being filled, since newRow adds to the current table.
    void add_outside_text_rows();
};

// The shipped sample is a good template and in the exact layout the program writes.
void test_template_file::sampleIsStable() {
    const QByteArray bytes = sample_bytes();
    QVERIFY(!bytes.isEmpty());
    const auto read = read_template(bytes);
    QVERIFY2(std::holds_alternative<form_model>(read), qPrintable(problems_in(read)));
    // A byte comparison, so a change in the writer's key order, indentation or escapes has to be
    // matched by a new sample file.
    QCOMPARE(template_bytes(std::get<form_model>(read)), bytes);
    // Pins the first keys as well as the indentation. Printed by QJsonDocument the keys would be
    // sorted and "batch" would come before "format", so the writer has to keep an order of its
    // own.
    QVERIFY(bytes.startsWith("{\n    \"format\": \"veltora-template\",\n    \"version\": 1,\n"));
}

void test_template_file::roundTrip() {
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("t.json"));
    // All the models go to the same path, so from the second one on the save also replaces an
    // existing file.
    for (const form_model& model :
         {form_model(), awkward_model(), listed_model(false), listed_model(true)}) {
        // save_template reports a failure through its result; a result that tests false means the
        // file was saved.
        QVERIFY(!save_template(path, model));
        const QByteArray first = written::contents(path);
        const auto opened = open_template(path);
        QVERIFY2(std::holds_alternative<form_model>(opened), qPrintable(problems_in(opened)));
        QVERIFY(std::get<form_model>(opened) == model);
        // Saving what was just read must give the same bytes. This catches a loss that the model's
        // equality might not look at.
        QVERIFY(!save_template(path, std::get<form_model>(opened)));
        QCOMPARE(written::contents(path), first);
        // The list comes back whole, as a list the batch can use.
        const numbering& numbers = std::get<form_model>(opened).numbers;
        // Compares presence before contents: a form saved without a list must come back without
        // one, not with an empty one. It also makes the dereferences of both lists below valid.
        QCOMPARE(bool(numbers.list), bool(model.numbers.list));
        if (numbers.list) {
            QVERIFY(numbers.list->usable());
            // The equality above already covers the entries, but comparing the string lists shows
            // in the failure message which entry differs.
            QCOMPARE(numbers.list->numbers.toStringList(),
                     model.numbers.list->numbers.toStringList());
            QCOMPARE(numbers.list->stickers.toStringList(),
                     model.numbers.list->stickers.toStringList());
            QCOMPARE(numbers.stickers, model.numbers.stickers);
        }
    }
    // A form without a list writes neither new key, so older templates stay as they were.
    QVERIFY(!template_bytes(awkward_model()).contains("number_list"));
    QVERIFY(!template_bytes(awkward_model()).contains("sticker_numbers"));
    QVERIFY(template_bytes(listed_model(true)).contains("\"sticker_numbers\": \"from_list\""));
    // Equality looks at the entries, not at where the list was read from.
    form_model other = listed_model(false);
    // The two sides hold separate list objects, so a comparison of the shared pointers would fail
    // here. Below, dropping the third number must make the models unequal.
    QVERIFY(other == listed_model(false));
    other.numbers.list = list_of({QStringLiteral("А-1 \"x\""), QStringLiteral("0007")});
    QVERIFY(!(other == listed_model(false)));
}

// Each row pairs bytes with the one message they must cause, compared in full. A message has the
// label the operator sees, then the dotted path in parentheses, then the reason. Array positions
// in paths are counted from 1, unlike the indexes used in the code here.
void test_template_file::badTemplates_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");

    QTest::newRow("not JSON") << QByteArray("{\n  \"format\": \"veltora-template\",\n  oops\n}")
                              << "не является JSON: объект { … } не закрыт (строка 3, столбец 4)";
    QTest::newRow("an array") << QByteArray("[]")
                              << "ожидается объект JSON { … } на верхнем уровне";
    QTest::newRow("another format")
        << sample_with([](QJsonObject& root) { root.insert("format", "something-else"); })
        << "не шаблон программы: «Формат шаблона» (format) должен быть «veltora-template»";
    QTest::newRow("newer version")
        << sample_with([](QJsonObject& root) { root.insert("version", 2); })
        << "шаблон версии 2 создан более новой программой; эта читает версии до 1";
    // The text "1" is not taken for the number 1: the types in the file have to match exactly.
    QTest::newRow("version not a number")
        << sample_with([](QJsonObject& root) { root.insert("version", "1"); })
        << "«Версия шаблона» (version): ожидается целое число от 1";
    QTest::newRow("missing key") << sample_with([](QJsonObject& root) {
        set_in(root, "instrument", "modification", QJsonValue::Undefined);
    }) << "«Модификация» (instrument.modification): ключ отсутствует";
    QTest::newRow("missing section")
        << sample_with([](QJsonObject& root) { root.remove("conditions"); })
        << "«Прочие сведения» (conditions): ключ отсутствует";
    QTest::newRow("unknown key") << sample_with([](QJsonObject& root) {
        set_in(root, "verification", "colour", "red");
    }) << "«Сведения о поверке» (verification.colour): неизвестный ключ";
    QTest::newRow("text as a number")
        << sample_with([](QJsonObject& root) { set_in(root, "verification", "owner", 5); })
        << "«Владелец СИ» (verification.owner): ожидается текст в кавычках";
    QTest::newRow("flag as text") << sample_with([](QJsonObject& root) {
        set_in(root, "verification", "calibration", "yes");
    })
                                  << "«Использование результатов калибровки» "
                                     "(verification.calibration): ожидается true или false";
    // A fraction has a message of its own and is not rounded to 2 or 3, either of which would lie
    // inside the range.
    QTest::newRow("fractional number")
        << sample_with([](QJsonObject& root) { set_in(root, "batch", "instruments", 2.5); })
        << "«Всего СИ в партии» (batch.instruments): ожидается целое число";
    // 10000000000 is above 2147483647, the largest 32-bit int. The range check must happen before
    // the value is narrowed, and the message must show the number as it was written, without an
    // exponent.
    QTest::newRow("whole number beyond any int")
        << sample_with([](QJsonObject& root) { set_in(root, "batch", "instruments", 1e10); })
        << "«Всего СИ в партии» (batch.instruments): число 10000000000 вне допустимого диапазона "
           "от 1 до 500000";
    // The same below zero: -3000000000 is less than -2147483648, so narrowing it first would
    // report some other number.
    QTest::newRow("negative whole number beyond any int")
        << sample_with(
               [](QJsonObject& root) { set_in(root, "instrument", "manufacture_year", -3e9); })
        << "«Год выпуска» (instrument.manufacture_year): число -3000000000 вне допустимого "
           "диапазона от 1901 до "
           "2200";
    // Made by editing the bytes, as a QJsonObject cannot hold one key twice. The text searched for
    // includes the sample's exact spacing.
    QTest::newRow("repeated key: the parser would keep the last")
        << sample_replacing("\"instruments\": 1000,", "\"instruments\": 1000, \"instruments\": 2,")
        << "«Всего СИ в партии» (batch.instruments): ключ повторяется";
    QTest::newRow("repeated key in a page, once written with an escape")
        << sample_replacing("\"type\": \"66666-17\",",
                            "\"type\": \"66666-17\", \"\\u0074ype\": \"1\", \"type\": \"2\",")
        << "«Вторая страница «СИ», Регистрационный № типа СИ» (means.instruments.2.type): "
           "ключ повторяется";
    QTest::newRow("UTF-16 with a byte-order mark")
        << in_encoding("UTF-16LE", false).prepend("\xFF\xFE")
        << "текст в кодировке UTF-16 LE; шаблон читается только в кодировке UTF-8";
    // Without a mark the text begins with the bytes 00 7B, the opening brace in UTF-16 BE, which
    // leaves the position of the zero bytes as the clue to the encoding.
    QTest::newRow("UTF-16 big-endian without a mark")
        << in_encoding("UTF-16BE", false)
        << "текст в кодировке UTF-16 BE; шаблон читается только в кодировке UTF-8";
    // The text begins 7B 00 00 00. Its first two bytes are also how UTF-16 LE would begin, so a
    // decision made after two bytes would name the wrong encoding.
    QTest::newRow("UTF-32 without a mark")
        << in_encoding("UTF-32LE", false)
        << "текст в кодировке UTF-32 LE; шаблон читается только в кодировке UTF-8";
    // One page over the limit; pageLimit checks that exactly the limit is accepted, and together
    // they pin the boundary.
    QTest::newRow("more pages than a strip may hold")
        << sample_with_pages(template_pages_max + 1)
        << "«СИ, применяемые при поверке» (means.instruments): страниц 301, допускается не больше "
           "300";
    QTest::newRow("batch too large")
        << sample_with([](QJsonObject& root) { set_in(root, "batch", "instruments", 500001); })
        << "«Всего СИ в партии» (batch.instruments): число 500001 вне допустимого диапазона от 1 "
           "до 500000";
    QTest::newRow("no records per file")
        << sample_with([](QJsonObject& root) { set_in(root, "batch", "records_per_file", 0); })
        << "«Поверок в одном файле» (batch.records_per_file): число 0 вне допустимого диапазона от "
           "1 до 5000";
    QTest::newRow("year 1900 is the box's dash")
        << sample_with(
               [](QJsonObject& root) { set_in(root, "instrument", "manufacture_year", 1900); })
        << "«Год выпуска» (instrument.manufacture_year): число 1900 вне допустимого диапазона от "
           "1901 до 2200";
    QTest::newRow("method without means out of range")
        << sample_with([](QJsonObject& root) { set_in(root, "means", "method_without_means", 5); })
        << "«Методы поверки без применения средств поверки» (means.method_without_means): число 5 "
           "вне допустимого диапазона от 0 до 4";
    // Differs from the allowed "calculation" only in its capital letter, so names are matched with
    // regard to case.
    QTest::newRow("method without means by an unknown name")
        << sample_with([](QJsonObject& root) {
               set_in(root, "means", "method_without_means", "Calculation");
           })
        << "«Методы поверки без применения средств поверки» (means.method_without_means): значение "
           "«Calculation» не допускается; допустимы: none, "
           "simulation, self_verification, calculation, primary_reference_procedure или число от 0 "
           "до 4";
    // A JSON true must not be converted to 1, which would be a valid method.
    QTest::newRow("method without means as a flag")
        << sample_with(
               [](QJsonObject& root) { set_in(root, "means", "method_without_means", true); })
        << "«Методы поверки без применения средств поверки» (means.method_without_means): "
           "ожидается целое число или название";
    QTest::newRow("reference material year out of range")
        << sample_with([](QJsonObject& root) {
               // Qt's JSON values are copies at every level, so the page is taken out, changed and
               // put back into the array, the section and the root in turn. Index 1 here is page 2
               // in the message.
               QJsonObject means = root.value("means").toObject();
               QJsonArray pages = means.value("reference_materials").toArray();
               QJsonObject page = pages.at(1).toObject();
               page.insert("year", 1916);
               pages.replace(1, page);
               means.insert("reference_materials", pages);
               root.insert("means", means);
           })
        << "«Вторая страница «Образец», Год выпуска» (means.reference_materials.2.year): число "
           "1916 "
           "вне допустимого диапазона от 1917 "
           "до 2060";
    QTest::newRow("pages not an array")
        << sample_with([](QJsonObject& root) { set_in(root, "means", "instruments", "none"); })
        << "«СИ, применяемые при поверке» (means.instruments): ожидается массив страниц [ … ]";
    QTest::newRow("cipher longer than its field") << sample_with([](QJsonObject& root) {
        set_in(root, "verification", "mark_cipher", QString(33, QLatin1Char('A')));
    }) << "«Условный шифр знака поверки» (verification.mark_cipher): текст длиннее 32 знаков (33)";
    // 257 Cyrillic letters are 514 bytes in UTF-8; the message must say 257, which shows that the
    // length is counted in characters.
    QTest::newRow("modification longer than its field") << sample_with([](QJsonObject& root) {
        set_in(root, "instrument", "modification", QString(257, QChar(u'ж')));
    }) << "«Модификация» (instrument.modification): текст длиннее 256 знаков (257)";
    // The shape is right but the day does not exist, so the reader has to check the calendar and
    // not just the pattern.
    QTest::newRow("31 February") << sample_with([](QJsonObject& root) {
        set_in(root, "verification", "verification_date", "2021-02-31");
    })
                                 << "«Дата поверки» (verification.verification_date): «2021-02-31» "
                                    "не является датой вида ГГГГ-ММ-ДД";
    QTest::newRow("shown form of a date") << sample_with([](QJsonObject& root) {
        set_in(root, "verification", "valid_until", "14.03.2025");
    })
                                          << "«Действительна до» (verification.valid_until): "
                                             "«14.03.2025» не является датой вида ГГГГ-ММ-ДД";
    // The message names both rows: the third entry repeats the first. Rows are counted from 1.
    QTest::newRow("a list with a duplicate") << sample_with([](QJsonObject& root) {
        set_in(root, "instrument", "number_list", list_object({"1", "2", "1"}));
    }) << "«Номера из списка» (instrument.number_list): Строка 3: номер «1» повторяет строку 1";
    QTest::newRow("a list with a number that is not text")
        << sample_with([](QJsonObject& root) {
               set_in(root, "instrument", "number_list", list_object({"1", 2}));
           })
        << "«Номера из списка: номер 2» (instrument.number_list.numbers.2): ожидается текст в "
           "кавычках";
    QTest::newRow("a list of no numbers") << sample_with([](QJsonObject& root) {
        set_in(root, "instrument", "number_list", list_object({}));
    }) << "«Номера из списка» (instrument.number_list): В списке нет ни одного номера";
    // The sticker mode is set to from_list so that the differing counts are the one fault.
    // Otherwise the stickers would also be unused, which is a problem of its own in a row below.
    QTest::newRow("fewer stickers than numbers")
        << sample_with([](QJsonObject& root) {
               set_in(root, "instrument", "number_list",
                      list_object({"1", "2"}, QJsonArray{"12345678901"}));
               set_in(root, "verification", "sticker_numbers", "from_list");
           })
        << "«Номера из списка: номера наклеек» (instrument.number_list.stickers): номеров наклеек "
           "1, а номеров 2";
    QTest::newRow("a sticker of 10 digits")
        << sample_with([](QJsonObject& root) {
               set_in(root, "instrument", "number_list",
                      list_object({"1"}, QJsonArray{"1234567890"}));
               set_in(root, "verification", "sticker_numbers", "from_list");
           })
        << "«Номера из списка» (instrument.number_list): Строка 1: номер наклейки «1234567890» не "
           "из 11 цифр";
    // The list and the mode have to agree both ways: from_list needs a list that has stickers, and
    // a list with stickers needs from_list. This row breaks the first half, the one after it the
    // second.
    QTest::newRow("stickers from a list that has none")
        << sample_with([](QJsonObject& root) {
               set_in(root, "instrument", "number_list", list_object({"1"}));
               set_in(root, "verification", "sticker_numbers", "from_list");
           })
        << "«Номера наклеек» (verification.sticker_numbers): «from_list» возможно только со "
           "списком номеров, в "
           "котором есть номера наклеек: «Номера из списка: номера наклеек» "
           "(instrument.number_list.stickers)";
    QTest::newRow("a list's stickers left unused")
        << sample_with([](QJsonObject& root) {
               set_in(root, "instrument", "number_list",
                      list_object({"1"}, QJsonArray{"12345678901"}));
           })
        << "«Номера из списка: номера наклеек» (instrument.number_list.stickers): номера наклеек "
           "из списка используются только при "
           "«Номера наклеек» (verification.sticker_numbers): «from_list»";
    QTest::newRow("unknown key in a list") << sample_with([](QJsonObject& root) {
        QJsonObject list = list_object({"1"});
        list.insert("column", 2);
        set_in(root, "instrument", "number_list", list);
    }) << "«Номера из списка» (instrument.number_list.column): неизвестный ключ";
    QTest::newRow("unknown sticker mode")
        << sample_with(
               [](QJsonObject& root) { set_in(root, "verification", "sticker_numbers", "roll"); })
        << "«Номера наклеек» (verification.sticker_numbers): значение «roll» не "
           "допускается; допустимы: single, run, "
           "from_list";
    QTest::newRow("unknown choice")
        << sample_with([](QJsonObject& root) { set_in(root, "verification", "verdict", "good"); })
        << "«Пригодно / Непригодно» (verification.verdict): значение «good» не допускается; "
           "допустимы: fit, unfit";
    // The rows join the same table and are checked by the same test; they are kept apart because
    // they deal with what a message may quote from the file.
    add_outside_text_rows();
}

void test_template_file::badTemplates() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);

    const auto read = read_template(bytes);
    QVERIFY(std::holds_alternative<QStringList>(read));
    // The whole list is compared, so a row also fails if its fault causes a second message.
    QCOMPARE(std::get<QStringList>(read), QStringList{problem});
}

// Every row of the form's table: a value of no kind the row takes (an array) is
// reported under the label the operator reads and the key the file holds.
void test_template_file::everyFieldNamesItsLabel_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    // The rows come from the program's own table of fields, so a field added there is tested
    // without a change here.
    for (const field_row& row : form_fields()) {
        const QString section = QString::fromLatin1(row.section);
        const QString key = QString::fromLatin1(row.key);
        // A field without a label still gets a row, with empty text, so that the test fails under
        // that field's name.
        QTest::addRow("%s.%s", row.section, row.key)
            << section << key << (row.label ? QString::fromUtf8(row.label) : QString());
    }
}

void test_template_file::everyFieldNamesItsLabel() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, label);
    QVERIFY2(!label.isEmpty(), "the row has no label");
    // set_in also adds the key where the sample has none, so fields left out of the sample are
    // checked too.
    const auto read = read_template(
        sample_with([&](QJsonObject& root) { set_in(root, section, key, QJsonArray{1}); }));
    const QString problems = problems_in(read);
    // The three texts are filled in by one arg call, which does not look for place markers inside
    // the inserted texts.
    const QString place = QStringLiteral("«%1» (%2.%3): ").arg(label, section, key);
    QVERIFY2(problems.startsWith(place) && !problems.contains(QLatin1Char('\n')),
             qPrintable(problems));
}

// The keys that are no field (sections, means pages and their keys, the number
// list's parts) have words too: a template that holds every kind of key, walked
// whole, names none of them by its key alone.
void test_template_file::everyKeyOfATemplateHasWords() {
    const QJsonObject root = QJsonDocument::fromJson(template_bytes(listed_model(true))).object();
    QStringList paths;
    // Depth-first walk that records a dotted path for each value below the root. It is a
    // std::function captured by reference because a lambda cannot call itself by its own name.
    std::function<void(const QJsonValue&, const QString&)> walk = [&](const QJsonValue& value,
                                                                      const QString& path) {
        if (!path.isEmpty())
            paths.append(path);
        const QString prefix = path.isEmpty() ? path : path + QLatin1Char('.');
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            for (auto member = object.begin(); member != object.end(); ++member)
                walk(member.value(), prefix + member.key());
        } else if (value.isArray()) {
            const QJsonArray array = value.toArray();
            // Counting from 1 matches the paths in the reader's messages: the third sticker, at
            // index 2, becomes instrument.number_list.stickers.3.
            for (int index = 0; index < array.size(); ++index)
                walk(array.at(index), prefix + QString::number(index + 1));
        }
    };
    walk(root, QString());
    // Pages of both strips and a list with its stickers are all there.
    QVERIFY(paths.contains(QStringLiteral("means.reference_materials.2.characteristics")));
    // These checks keep the test from passing on a template that lacks the parts in question,
    // where no path would be left unnamed simply because none was visited.
    QVERIFY(paths.contains(QStringLiteral("means.instruments.1.designation")));
    QVERIFY(paths.contains(QStringLiteral("instrument.number_list.stickers.3")));
    // Collects the unnamed paths before failing, so one run shows every missing label.
    QStringList unnamed;
    for (const QString& path : paths)
        if (template_label(path).isEmpty())
            unnamed.append(path);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

void test_template_file::everyProblemIsListed() {
    // Four independent faults in different parts: a value out of range, a wrong type, a missing
    // key and an unknown one.
    const QByteArray bytes = sample_with([](QJsonObject& root) {
        set_in(root, "batch", "instruments", 0);
        set_in(root, "instrument", "registry_number", true);
        set_in(root, "conditions", "humidity", QJsonValue::Undefined);
        root.insert("extra", 1);
    });
    const auto read = read_template(bytes);
    QVERIFY(std::holds_alternative<QStringList>(read));
    // The order is part of the check. The unknown top-level key comes first and conditions comes
    // after instrument, although the altered file is printed with sorted keys and has conditions
    // earlier. So the problems do not follow the order of the file.
    QCOMPARE(
        std::get<QStringList>(read),
        QStringList(
            {"«extra»: неизвестный ключ",
             "«Всего СИ в партии» (batch.instruments): число 0 вне допустимого диапазона от 1 до "
             "500000",
             "«Тип СИ в реестре ФИФ ОЕИ» (instrument.registry_number): ожидается текст в кавычках",
             "«Относительная влажность» (conditions.humidity): ключ отсутствует"}));
}

// A value or key from the file reaches a terminal or a box only with its
// control characters escaped and cut short.
void test_template_file::add_outside_text_rows() {
    // ESC ]0; up to the bell sets a terminal's title and ESC [2J clears its screen. Printed raw,
    // the message would act on the terminal; escaped, it shows the operator what the file holds.
    QTest::newRow("terminal title and bell in a choice")
        << sample_with([](QJsonObject& root) {
               set_in(root, "verification", "verdict", QStringLiteral("\x1b]0;x\x07\x1b[2J"));
           })
        << "«Пригодно / Непригодно» (verification.verdict): значение "
           "«\\u001b]0;x\\u0007\\u001b[2J» не допускается; "
           "допустимы: fit, unfit";
    // Besides the line feed, U+2028 also breaks a line, U+202E turns the text direction around and
    // 0xD800 is half a surrogate pair. Each would garble the message or split it in two, so each
    // appears as its escape.
    QTest::newRow("line break and separators in a date")
        << sample_with([](QJsonObject& root) {
               set_in(root, "verification", "valid_until",
                      QStringLiteral("1\n2") + QChar(0x2028) + QChar(0x202E) + QChar(0xD800));
           })
        << "«Действительна до» (verification.valid_until): «1\\u000a2\\u2028\\u202e\\ud800» не "
           "является датой вида "
           "ГГГГ-ММ-ДД";
    // Ten million letters come down to the first 80 and an ellipsis, so the size of a message does
    // not depend on the file.
    QTest::newRow("long value cut at 80 characters")
        << sample_with([](QJsonObject& root) {
               set_in(root, "instrument", "number_kind", QString(10000000, QChar(u'я')));
           })
        << "«Заводской № / Буквенно-цифровое обозначение» (instrument.number_kind): значение «" +
               QString(80, QChar(u'я')) +
               "…» не допускается; допустимы: serial_number, designation";
    QTest::newRow("escapes count toward the 80")
        << sample_with([](QJsonObject& root) {
               set_in(root, "verification", "kind", QString(30, QChar(0x1b)));
           })
        << "«Тип поверки» (verification.kind): значение «" + QString("\\u001b").repeated(13) +
               "…» не допускается; допустимы: primary, periodic";
    // Unknown keys are quoted from the file just as values are, so they need the same escaping.
    QTest::newRow("escape sequence in an unknown key")
        << sample_with([](QJsonObject& root) { root.insert("\x1b[31mred", 1); })
        << "«\\u001b[31mred»: неизвестный ключ";
}

// A million problems give a list of 50 and how many more.
void test_template_file::manyProblemsAreCounted() {
    const QByteArray bytes = sample_with([](QJsonObject& root) {
        // Adds 1000 unknown keys padded to four digits, extra_0000 to extra_0999, so that
        // alphabetical order equals numeric order and the expected first and last listed keys are
        // known.
        QJsonObject conditions = root.value("conditions").toObject();
        for (int key = 0; key < 1000; ++key)
            conditions.insert(QStringLiteral("extra_%1").arg(key, 4, 10, QLatin1Char('0')), key);
        root.insert("conditions", conditions);
    });
    const auto read = read_template(bytes);
    QVERIFY(std::holds_alternative<QStringList>(read));
    const QStringList problems = std::get<QStringList>(read);
    // The listed problems plus one closing line. With 50 listed, the last named key is extra_0049
    // and the rest is 1000 - 50 = 950.
    QCOMPARE(problems.size(), listed_problems_max + 1);
    QCOMPARE(problems.first(),
             QStringLiteral("«Прочие сведения» (conditions.extra_0000): неизвестный ключ"));
    QCOMPARE(problems.at(listed_problems_max - 1),
             QStringLiteral("«Прочие сведения» (conditions.extra_0049): неизвестный ключ"));
    QCOMPARE(problems.last(), QStringLiteral("и ещё 950"));
}

void test_template_file::pageLimit() {
    // The largest count still accepted; the row in badTemplates with one page more is refused.
    const auto read = read_template(sample_with_pages(template_pages_max));
    QVERIFY2(std::holds_alternative<form_model>(read), qPrintable(problems_in(read)));
    QCOMPARE(int(std::get<form_model>(read).measuring_instruments.size()), template_pages_max);
}

// A FIFO, a device or a directory given as the template is refused at once
// (a FIFO without a writer would block the open), and a file over the size
// limit is not read whole.
void test_template_file::onlyRegularFilesAreRead_data() {
    // The kind is either a word that tells the test what to create or, for the device, the path
    // itself.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("FIFO") << "fifo"
                          << "не является обычным файлом";
    // Reading this device never reaches an end, so a reader that takes in the whole file first
    // would not return.
    QTest::newRow("endless device") << "/dev/zero"
                                    << "не является обычным файлом";
    QTest::newRow("directory") << "directory"
                               << "не является обычным файлом";
    QTest::newRow("over the size limit")
        << "large"
        << QStringLiteral("файл больше %1 байт; шаблон не может быть так велик")
               .arg(template_size_max);
}

void test_template_file::onlyRegularFilesAreRead() {
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QTemporaryDir directory;
    // Stays as it is for the device; the other kinds replace it with something made in the
    // temporary directory.
    QString path = kind;
    if (kind == QLatin1String("fifo")) {
        path = directory.filePath(QStringLiteral("fifo.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("directory")) {
        path = directory.path();
    } else if (kind == QLatin1String("large")) {
        path = directory.filePath(QStringLiteral("large.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        QVERIFY(file.resize(template_size_max + 1)); // sparse: nothing is written
    }

    // Run on a detached thread so that a blocked open fails the test instead of hanging it. The
    // future of std::async would not do, since its destructor waits for the task. The path is
    // captured by value because the thread may outlive this function.
    std::packaged_task<std::variant<form_model, QStringList>()> task(
        [path] { return open_template(path); });
    auto opened = task.get_future();
    std::thread(std::move(task)).detach();
    // Opening a FIFO for reading waits until someone opens it for writing, so on a timeout the
    // write end is opened briefly to release the stuck thread. O_NONBLOCK keeps this open from
    // blocking in turn if no reader is waiting; it then fails, and closing -1 does no harm.
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let a blocked open go before failing.
        ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
        QFAIL("opening the template blocked");
    }
    const auto read = opened.get();
    QVERIFY(std::holds_alternative<QStringList>(read));
    QCOMPARE(std::get<QStringList>(read), QStringList{problem});
}

// A failed save leaves the former template untouched and names the file.
void test_template_file::saveReplacesWholeOrNothing() {
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("t.json"));
    QVERIFY(!save_template(path, awkward_model()));
    const QByteArray before = written::contents(path);

    // The parent directories do not exist, so the file cannot be created there.
    const QString missing_dir = directory.filePath(QStringLiteral("no/such/t.json"));
    const auto failure = save_template(missing_dir, form_model());
    QVERIFY(failure);
    QCOMPARE(failure->file, missing_dir);
    QVERIFY(!failure->reason.isEmpty());
    QCOMPARE(written::contents(path), before);
    // Hidden files are included in the listing so that a temporary file left behind by either save
    // would show up.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("t.json")});

    // A file that does not exist is reported as a problem like any other failed read, not as an
    // empty form.
    const auto opened = open_template(directory.filePath(QStringLiteral("absent.json")));
    QVERIFY(std::holds_alternative<QStringList>(opened));
}

// A list at its limits (every number as long as a number may be, each with its
// sticker) is saved and opens again as it was; the list takes one line per
// entry, without indentation, and the reader's limit holds the file.
void test_template_file::fullestListOpensAgain() {
    QStringList numbers;
    QStringList stickers;
    numbers.reserve(form_limits::total_results_max);
    stickers.reserve(form_limits::total_results_max);
    // Builds numbers that are unique and have the greatest allowed length: entry 42 becomes the
    // letter N repeated up to two characters short of the limit, then 42. Uniqueness matters
    // because a list with a repeated number is refused.
    for (int entry = 0; entry < form_limits::total_results_max; ++entry) {
        const QString counter = QString::number(entry);
        numbers.append(QString(instrument_number_max - counter.size(), QLatin1Char('N')) + counter);
        // Padded with zeros to the full width: with 11 digits, entry 42 gives 00000000042.
        stickers.append(QStringLiteral("%1").arg(entry, sticker_run::digits, 10, QLatin1Char('0')));
    }
    form_model model;
    model.numbers.list = std::make_shared<number_list>(listed_entries(numbers, stickers));
    QVERIFY(model.numbers.list->usable());
    // Needed for the template to open again: the reader refuses a list whose stickers are not
    // used.
    model.numbers.stickers = sticker_mode::from_list;
    model.total_results = form_limits::total_results_max;

    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("full.json"));
    const auto failure = save_template(path, model);
    // The message can be evaluated on success as well, when there is no failure to take a reason
    // from, hence the condition.
    QVERIFY2(!failure, failure ? qPrintable(failure->reason) : "");
    const QByteArray bytes = written::contents(path);
    QVERIFY(bytes.size() <= template_size_max);
    // A line break directly followed by a quote shows the missing indentation. Each number begins
    // with N, and each sticker with 0 because the counter has far fewer than 11 digits, so the two
    // counts must each equal the number of entries.
    QCOMPARE(bytes.count("\n\"N"), form_limits::total_results_max);
    QCOMPARE(bytes.count("\n\"0"), form_limits::total_results_max);

    const auto opened = open_template(path);
    QVERIFY2(std::holds_alternative<form_model>(opened), qPrintable(problems_in(opened)));
    const form_model& read = std::get<form_model>(opened);
    QCOMPARE(read.numbers.list->numbers.toStringList(), numbers);
    QCOMPARE(read.numbers.list->stickers.toStringList(), stickers);
    QVERIFY(read == model);
}

void test_template_file::methodByNameOrNumber_data() {
    // One row for each number from 0 to 4, the whole range the reader accepts. A method added to
    // the range needs a row here.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");

    QTest::newRow("none") << "none" << 0;
    QTest::newRow("simulation") << "simulation" << 1;
    QTest::newRow("self-verification") << "self_verification" << 2;
    QTest::newRow("calculation") << "calculation" << 3;
    QTest::newRow("primary reference procedure") << "primary_reference_procedure" << 4;
}

// The name reads as its number does, the schema takes both, and saving writes the
// number, so that templates saved before and after stay byte for byte the same.
void test_template_file::methodByNameOrNumber() {
    QFETCH(QString, name);
    QFETCH(int, number);
    // Both templates come from the same sample and differ in this one value, so the models read
    // from them may be compared as a whole.
    const QByteArray by_name = sample_with(
        [&name](QJsonObject& root) { set_in(root, "means", "method_without_means", name); });
    const QByteArray by_number = sample_with(
        [number](QJsonObject& root) { set_in(root, "means", "method_without_means", number); });
    const auto named = read_template(by_name);
    const auto numbered = read_template(by_number);
    QVERIFY2(std::holds_alternative<form_model>(named), qPrintable(problems_in(named)));
    QVERIFY2(std::holds_alternative<form_model>(numbered), qPrintable(problems_in(numbered)));
    QCOMPARE(std::get<form_model>(named).oMethod, number);
    QVERIFY(std::get<form_model>(named) == std::get<form_model>(numbered));
    // Looks for the number in the bytes made from the named form: a template that said
    // "calculation" is saved with 3. The comma and line break rule out a longer number with the
    // same first digit.
    QVERIFY(template_bytes(std::get<form_model>(named))
                .contains(QStringLiteral("\"method_without_means\": %1,\n").arg(number).toUtf8()));

    QTemporaryDir directory;
    const schema_verdict verdict =
        schema_verdict_on({written_to(directory, QStringLiteral("by_name.json"), by_name),
                           written_to(directory, QStringLiteral("by_number.json"), by_number)});
    QVERIFY2(verdict.status == 0, qPrintable(verdict.output));
}

// The sample and templates the program saves, awkward values and an empty form
// among them.
void test_template_file::savedTemplatesConformToTheSchema() {
    QTemporaryDir directory;
    const auto sample = read_template(sample_bytes());
    QVERIFY2(std::holds_alternative<form_model>(sample), qPrintable(problems_in(sample)));
    // Variants of the sample for choices it may not cover itself; 2200 is the last year the reader
    // accepts.
    form_model numbered_by_designation = std::get<form_model>(sample);
    numbered_by_designation.serial_numbers = false;
    numbered_by_designation.type = type_variant::type_title;
    numbered_by_designation.manufactureYear = 2200;
    form_model listed = std::get<form_model>(sample);
    listed.numbers = {list_of({QStringLiteral("ВС-1"), QStringLiteral("ВС-7")},
                              {QStringLiteral("12345678901"), QStringLiteral("12345678902")}),
                      sticker_mode::from_list};
    // Set to the length of the list. The reader does not insist on it: listed_model keeps 500000
    // beside three numbers and still opens in roundTrip.
    listed.total_results = 2;
    // The shipped file is judged as it is on disk; the others are judged after the program has
    // saved them.
    QStringList paths = {QStringLiteral(EXAMPLES_DIR "/verification_batch.json")};
    // The file names identify the model in the validator's output, as all the files are checked in
    // one run.
    const std::vector<std::pair<QString, form_model>> models = {
        {QStringLiteral("empty.json"), form_model()},
        {QStringLiteral("awkward.json"), awkward_model()},
        {QStringLiteral("sample_again.json"), std::get<form_model>(sample)},
        {QStringLiteral("designation.json"), numbered_by_designation},
        {QStringLiteral("listed.json"), listed},
    };
    for (const auto& [name, model] : models) {
        const QString path = directory.filePath(name);
        QVERIFY(!save_template(path, model));
        paths.append(path);
    }
    const schema_verdict verdict = schema_verdict_on(paths);
    QVERIFY2(verdict.status == 0, qPrintable(verdict.output));
}

void test_template_file::schemaRefusesWhatTheReaderRefuses_data() {
    // No message column here: the reader's wording is tested in badTemplates, and this table asks
    // just whether both sides refuse. A row must hold a fault that a schema can express.
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("another format")
        << sample_with([](QJsonObject& root) { root.insert("format", "other"); });
    QTest::newRow("a newer version")
        << sample_with([](QJsonObject& root) { root.insert("version", 2); });
    QTest::newRow("unknown top key")
        << sample_with([](QJsonObject& root) { root.insert("comment", "x"); });
    QTest::newRow("missing part") << sample_with([](QJsonObject& root) { root.remove("batch"); });
    QTest::newRow("missing key") << sample_with(
        [](QJsonObject& root) { set_in(root, "verification", "owner", QJsonValue::Undefined); });
    QTest::newRow("unknown key in a part")
        << sample_with([](QJsonObject& root) { set_in(root, "conditions", "wind", "5 м/с"); });
    QTest::newRow("no records per file")
        << sample_with([](QJsonObject& root) { set_in(root, "batch", "records_per_file", 0); });
    QTest::newRow("a fraction of a batch")
        << sample_with([](QJsonObject& root) { set_in(root, "batch", "instruments", 2.5); });
    QTest::newRow("year 1900") << sample_with(
        [](QJsonObject& root) { set_in(root, "instrument", "manufacture_year", 1900); });
    QTest::newRow("year as text") << sample_with(
        [](QJsonObject& root) { set_in(root, "instrument", "manufacture_year", "2021"); });
    QTest::newRow("unknown choice")
        << sample_with([](QJsonObject& root) { set_in(root, "verification", "verdict", "good"); });
    QTest::newRow("flag as text") << sample_with(
        [](QJsonObject& root) { set_in(root, "verification", "calibration", "да"); });
    QTest::newRow("cipher longer than its field") << sample_with([](QJsonObject& root) {
        set_in(root, "verification", "mark_cipher", QString(33, QChar(u'Г')));
    });
    QTest::newRow("counter longer than its field") << sample_with([](QJsonObject& root) {
        set_in(root, "instrument", "serial_number_counter", QString(65, QLatin1Char('1')));
    });
    QTest::newRow("date as shown on screen") << sample_with(
        [](QJsonObject& root) { set_in(root, "verification", "valid_until", "14.03.2025"); });
    QTest::newRow("method 5") << sample_with(
        [](QJsonObject& root) { set_in(root, "means", "method_without_means", 5); });
    QTest::newRow("method by an unknown name") << sample_with(
        [](QJsonObject& root) { set_in(root, "means", "method_without_means", "самоповерка"); });
    QTest::newRow("pages not an array")
        << sample_with([](QJsonObject& root) { set_in(root, "means", "instruments", "none"); });
    QTest::newRow("more pages than a strip may hold") << sample_with_pages(template_pages_max + 1);
    // The page is changed as a copy and put back level by level, as in badTemplates. The key has
    // to be present even when its text is empty, as it is in the pages of sample_with_pages.
    QTest::newRow("page without a key") << sample_with([](QJsonObject& root) {
        QJsonObject means = root.value("means").toObject();
        QJsonArray pages = means.value("instruments").toArray();
        QJsonObject page = pages.at(0).toObject();
        page.remove("designation");
        pages.replace(0, page);
        means.insert("instruments", pages);
        root.insert("means", means);
    });
    QTest::newRow("reference material year 1916") << sample_with([](QJsonObject& root) {
        QJsonObject means = root.value("means").toObject();
        QJsonArray pages = means.value("reference_materials").toArray();
        QJsonObject page = pages.at(1).toObject();
        page.insert("year", 1916);
        pages.replace(1, page);
        means.insert("reference_materials", pages);
        root.insert("means", means);
    });
}

// The schema documents the format the reader reads: what the reader refuses, the
// schema refuses too (it does not know the calendar: 31 February passes it).
void test_template_file::schemaRefusesWhatTheReaderRefuses() {
    QFETCH(QByteArray, bytes);
    // Checked before the validator is started, so a row that the reader accepts fails here and the
    // two sides cannot be confused.
    QVERIFY(std::holds_alternative<QStringList>(read_template(bytes)));
    QTemporaryDir directory;
    const QString path = written_to(directory, QStringLiteral("refused.json"), bytes);
    const schema_verdict verdict = schema_verdict_on({path});
    // Exactly 1: a check that did not run gives -1 and must not count as a refusal.
    QCOMPARE(verdict.status, 1);
    // An uncaught Python exception also ends a script with code 1, so the output must name the
    // refused file as well.
    QVERIFY2(verdict.output.startsWith(path + QStringLiteral(": ")), qPrintable(verdict.output));
}

// Supplies main with a QCoreApplication, so no display is needed. The moc output is included below
// because the class with Q_OBJECT is defined in this source and not in a header; it has to come
// after the class.
QTEST_GUILESS_MAIN(test_template_file)
#include "test_template_file.moc"
