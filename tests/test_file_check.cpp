// The checker of application files: broken files of every kind it must tell,
// the rules table and the schema in step, its verdicts agreeing with xmllint's
// file by file, repeats across files, and the journal's word on each file.

#include "check_files_fixture.h"
#include "file_check.h"
#include "journal.h"
#include "registry_rules.h"
#include "sha256_digest.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <sys/resource.h>

using namespace veltora;

namespace {

// SCHEMA_DIR has to be a string literal set by the build, since it is joined to the file name at
// compile time.
const QString schema_path = QStringLiteral(SCHEMA_DIR "/registry_import.xsd");

// xmllint's verdict on each file, from one run over all of them: the files it
// says validate.
QSet<QString> xmllint_validates(const QStringList& paths) {
    // The answer is read from xmllint's standard error, where it writes one verdict line per file.
    // --noout keeps it from printing the documents themselves.
    QProcess xmllint;
    xmllint.start(QStringLiteral(XMLLINT_PATH),
                  QStringList{QStringLiteral("--noout"), QStringLiteral("--schema"), schema_path} +
                      paths);
    // After five minutes, or when xmllint never started, the set is empty. The callers then fail,
    // because each of them expects at least one file in it.
    if (!xmllint.waitForFinished(300000))
        return {};
    QSet<QString> valid;
    // A verdict line is the path as it was given, then " validates", which is 10 characters with
    // its space. What is left after chopping is the caller's own path string, so it can be
    // compared directly. Lines ending in "fails to validate" do not match.
    for (const QString& line : QString::fromUtf8(xmllint.readAllStandardError()).split(u'\n'))
        if (line.endsWith(QLatin1String(" validates")))
            valid.insert(line.chopped(10));
    return valid;
}

// Runs the checker as the tests need it: every option at its default but the journal, whose
// location stays empty unless a test is about the journal.
check_report checked(const QStringList& paths, const QString& journal = {}) {
    check_options how;
    how.journal = journal;
    return check_files(paths, how);
}

// Turns problems into their kinds' words, keeping order and repeats, so that one comparison checks
// which problems came, how many and in what sequence, and a failure prints them readably.
QStringList kinds_of(const std::vector<check_problem>& problems) {
    QStringList kinds;
    for (const check_problem& problem : problems)
        kinds << check_kind_text(problem.kind);
    return kinds;
}

// The first problem in words, for a failure's message; empty when there is none.
QString first_line(const std::vector<check_problem>& problems) {
    return problems.empty() ? QString() : check_problem_line(problems.front());
}

// The highest resident size the process has had so far, which Linux counts in kilobytes. It never
// goes down, so only the difference between two readings says anything about the work between
// them.
long peak_resident_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Each entity from b to g refers sixteen times to the one before it. Six such steps make one &g;
// stand for 16^6 = 16,777,216 copies of a, from a text of less than a kilobyte.
const QString laughs =
    QStringLiteral("<!DOCTYPE kvel:application [\n"
                   "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
                   "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                   "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                   "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                   "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                   "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
                   "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
                   "]>\n");

// Builds a file with one record and the given document type. The owner's name is where a caller
// puts its reference to an entity declared there, such as &g;.
QByteArray with_doctype(const QString& doctype, const QString& owner) {
    QString text = application_text(with_element(
        checked_record_text(QStringLiteral("1"), sticker_of(1)), QStringLiteral("miOwner"), owner));
    // XML allows a document type only after the XML declaration and before the root element, so it
    // goes in right before the root's opening tag.
    text.insert(text.indexOf(QLatin1String("<kvel:application")), doctype);
    return text.toUtf8();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills a table first, and the slot of the same name without the ending then runs once per
// row, taking the row's values with QFETCH. Rows share no state on disk: each run makes its own
// temporary folder.
class test_file_check final : public QObject {
    Q_OBJECT
private slots:
    void brokenFileIsTold_data();
    void brokenFileIsTold();
    void entitiesAreNeverExpanded_data();
    void entitiesAreNeverExpanded();
    void tableRuleIsTheSchemasRule_data();
    void tableRuleIsTheSchemasRule();
    void verdictsAgreeWithXmllint();
    void repeatsAreFoundWithBothPlaces_data();
    void repeatsAreFoundWithBothPlaces();
    void journalTellsChangedFilesAndUnknownRecords();
    void directoriesGiveTheirXmlFiles();
};

void test_file_check::brokenFileIsTold_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kind"); // the first problem's; empty: none
    QTest::addColumn<int>("line");     // its line; 0: not compared
    QTest::addColumn<int>("records");  // -1: not compared, the parser stopped

    const QString one = checked_record_text(QStringLiteral("А-1"), sticker_of(1));
    const QString two = one + checked_record_text(QStringLiteral("А-2"), sticker_of(2));
    // The rows below make their faults by replacing text in this file. QString::replace changes
    // every match, so a fault can land in both records, and the line expected is that of the
    // earliest one.
    const QByteArray clean = application_text(two).toUtf8();
    // Adds a row that expects a problem. The rows for clean files bypass it, because they need an
    // empty kind and a check_kind always gives words.
    const auto row = [](const char* name, const QByteArray& bytes, check_kind kind, int line,
                        int records) {
        QTest::newRow(name) << bytes << check_kind_text(kind) << line << records;
    };
    QTest::newRow("a clean file of two records") << clean << QString() << 0 << 2;
    QTest::newRow("a UTF-8 byte order mark is still UTF-8")
        << QByteArray("\xEF\xBB\xBF") + clean << QString() << 0 << 2;
    // The second record's signCipher line: 2 header lines, 61 of the first record.
    row("a mismatched end tag",
        QString(clean)
            .replace(QStringLiteral("ГСЧ</kvel:signCipher>"),
                     QStringLiteral("ГСЧ</kvel:signcipher>"))
            .toUtf8(),
        check_kind::not_well_formed, 12, -1);
    // Where the middle falls depends on the length of the records' text, so neither the line nor
    // the number of records is compared.
    row("a file cut short", clean.left(clean.size() / 2), check_kind::not_well_formed, 0, -1);
    // An empty file is still a readable one: the fault is that XML needs a root element, and there
    // is no line to point at.
    row("an empty file", QByteArray(), check_kind::not_well_formed, 0, 0);
    row("another namespace",
        QString(clean)
            .replace(QLatin1String(registry_namespace), QLatin1String("urn://example/other"))
            .toUtf8(),
        check_kind::wrong_namespace, 2, 0);
    row("no namespace at all", QByteArray("<application><result/></application>"),
        check_kind::wrong_namespace, 1, 0);
    // These two bytes are the little-endian byte order mark. The code units are then copied as
    // they lie in memory, so mark and text agree on a little-endian machine.
    QByteArray utf16 = QByteArray("\xFF\xFE");
    // The declaration is changed too, so that the file is consistent UTF-16 and its encoding is
    // the only thing to object to.
    const QString declared_16 =
        QString(application_text(one)).replace(QLatin1String("utf-8"), QLatin1String("utf-16"));
    utf16.append(reinterpret_cast<const char*>(declared_16.utf16()), declared_16.size() * 2);
    row("UTF-16 with its byte order mark", utf16, check_kind::not_utf8, 1, 0);
    row("windows-1251 declared",
        QTextCodec::codecForName("windows-1251")
            ->fromUnicode(QString(application_text(one))
                              .replace(QLatin1String("utf-8"), QLatin1String("windows-1251"))),
        check_kind::not_utf8, 1, 1);
    // A QString cannot hold broken UTF-8, so a marker goes in first and is swapped for raw bytes
    // after the conversion. 0xC8 opens a two-byte sequence, and 0xCC is not a byte that can
    // continue it.
    row("a byte that is not UTF-8",
        QString(clean)
            .replace(QStringLiteral("ИМ-2"), QLatin1String("@@"))
            .toUtf8()
            .replace("@@", "\xC8\xCC"),
        check_kind::not_utf8, 9, -1);
    row("a missing element",
        QString(clean)
            .replace(QStringLiteral("<kvel:signCipher>ГСЧ</kvel:signCipher>\n"), QString())
            .toUtf8(),
        check_kind::schema, 12, 2);
    // The value has the form of a date, but February has no 30th day, so a check of digits and
    // dashes alone would let it through.
    row("a date that is no date",
        application_text(
            checked_record_text(QStringLiteral("А-1"), sticker_of(1), QStringLiteral("2024-02-30")))
            .toUtf8(),
        check_kind::schema, 14, 1);

    // More than the registry takes, in records that are each fine.
    QString many;
    // Measured in UTF-8 bytes, as the file is on disk: a Cyrillic letter takes two bytes there but
    // counts as one in a QString's size.
    const int record_bytes =
        int(checked_record_text(QStringLiteral("Б-1"), sticker_of(1)).toUtf8().size());
    // Each record gets its own number and sticker, because the test also demands that no repeats
    // are found in the file.
    for (int n = 1; n <= 6000000 / record_bytes; ++n)
        many += checked_record_text(QStringLiteral("Б-%1").arg(n), sticker_of(n));
    const QByteArray large = application_text(many).toUtf8();
    // The expected count comes from the text itself, which requires the checker to go on counting
    // records to the end of a file that is too large.
    row("six megabytes", large, check_kind::too_large, 0,
        int(many.count(QLatin1String("<kvel:result>"))));
}

// Writes the row's bytes as one file, checks it without a journal and compares only the first
// problem, since one fault may bring others after it.
void test_file_check::brokenFileIsTold() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kind);
    QFETCH(int, line);
    QFETCH(int, records);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("file.xml"));
    QVERIFY(write_bytes(path, bytes));
    const check_report report = checked({path});
    QCOMPARE(report.files.size(), std::size_t(1));
    const file_report& file = report.files.front();
    // Readable means that the bytes could be had from disk, whatever they hold, so it is expected
    // even of the empty and the wrongly encoded file.
    QVERIFY(file.readable);
    if (records >= 0)
        QCOMPARE(file.records, qint64(records));
    QVERIFY(report.across.empty());
    // A row without a kind expects a clean file and ends here; past this point front() needs at
    // least one problem.
    if (kind.isEmpty()) {
        QVERIFY2(file.problems.empty(), qPrintable(first_line(file.problems)));
        return;
    }
    QVERIFY(!file.problems.empty());
    const check_problem& first = file.problems.front();
    QVERIFY2(check_kind_text(first.kind) == kind, qPrintable(check_problem_line(first)));
    QCOMPARE(first.place.file, path);
    if (line > 0)
        QCOMPARE(first.place.line, qint64(line));
    if (first.kind == check_kind::too_large) {
        QCOMPARE(file.problems.size(), std::size_t(1)); // nothing else is wrong with it
        // The rule's words must give the file's actual size in bytes, in plain digits without
        // separators.
        QVERIFY(first.rule.contains(QString::number(bytes.size())));
    }
}

// A DTD is refused before any of it is read: no entity is ever expanded, not
// even after a long comment that hides the DOCTYPE from the first bytes read.
void test_file_check::entitiesAreNeverExpanded_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a billion laughs") << with_doctype(laughs, QStringLiteral("&g;"));
    // An XML comment may not contain two dashes in a row, so each pair becomes a dash and a space.
    // The length stays 200,000 characters, and the text ends in a space, which keeps the closing
    // mark valid.
    QTest::newRow("a billion laughs after a long comment") << with_doctype(
        QStringLiteral("<!--") +
            QString(200000, u'-').replace(QLatin1String("--"), QLatin1String("- ")) +
            QStringLiteral("-->\n") + laughs,
        QStringLiteral("&g;"));
    // The entity names a file that really exists, the schema, so if it were ever read its text
    // could turn up in a problem's words. The test looks for that.
    QTest::newRow("an external entity")
        << with_doctype(QStringLiteral("<!DOCTYPE kvel:application [\n<!ENTITY x SYSTEM "
                                       "\"file://" SCHEMA_DIR "/registry_import.xsd\">\n]>\n"),
                        QStringLiteral("&x;"));
    // The owner here refers to no entity: the document type alone must be enough for a refusal.
    // The host is in a range reserved for documentation.
    QTest::newRow("an external DTD")
        << with_doctype(QStringLiteral("<!DOCTYPE kvel:application SYSTEM "
                                       "\"http://192.0.2.1/registry.dtd\">\n"),
                        QStringLiteral("ООО"));
}

void test_file_check::entitiesAreNeverExpanded() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("file.xml"));
    QVERIFY(write_bytes(path, bytes));
    // Taken once the file is built and written, so the memory spent on preparing it is not put
    // down to the checker.
    const long before = peak_resident_kb();
    const check_report report = checked({path});
    // Expanded, the laughs would take gigabytes; refused, they take nothing, and
    // the refusal below names the document type, not a size or a time.
    QVERIFY2(peak_resident_kb() - before < 100 * 1024,
             qPrintable(QString::number(peak_resident_kb() - before)));
    const file_report& file = report.files.front();
    QVERIFY(!file.problems.empty());
    QCOMPARE(check_kind_text(file.problems.front().kind), check_kind_text(check_kind::doctype));
    // The document type comes before the root element, so a reader that stops there has seen no
    // record.
    QCOMPARE(file.records, qint64(0));
    // No problem may quote what an entity stands for: "aaaa" would come from the nested entities,
    // "xs:schema" from the external file.
    for (const check_problem& problem : file.problems)
        QVERIFY2(!problem.rule.contains(QLatin1String("aaaa")) &&
                     !problem.rule.contains(QLatin1String("xs:schema")),
                 qPrintable(problem.rule));
}

// Every row of the rules table is a rule of the schema: a value at the row's
// limit (or matching its pattern) passes both the checker and xmllint, one past
// it fails both, and the checker names it in the row's words.
void test_file_check::tableRuleIsTheSchemasRule_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("keeping");
    QTest::addColumn<QString>("breaking");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("rule");
    // A value that matches and one that does not, for each pattern of the table.
    const QHash<QString, QStringList> samples{
        {QStringLiteral("[А-Я]{1,3}"), {QStringLiteral("АБЯ"), QStringLiteral("АБВГ")}},
        {QStringLiteral("[0-9]{11}"),
         {QStringLiteral("12345678901"), QStringLiteral("1234567890")}},
    };
    // Rows are taken by reference because the file's own rule is told by its address; a copy would
    // never equal it. That row names no element to put a value in, so it is left out.
    for (const registry_rule_row& row : registry_rules()) {
        if (&row == &registry_file_rule())
            continue;
        QStringList values;
        // A row either has a pattern or, when that is null, a limit on length. A pattern added to
        // the table needs its pair of values in samples, or this fails and says which element
        // lacks one.
        if (row.pattern) {
            values = samples.value(QString::fromUtf8(row.pattern));
            if (values.isEmpty())
                QFAIL(qPrintable(QStringLiteral("no sample values for the pattern of ") +
                                 QLatin1String(row.element)));
        } else {
            // With a limit of 10 these are 10 and 11 letters. The letter takes two bytes in UTF-8,
            // so a checker counting bytes instead of characters would reject the first value.
            values = QStringList{QString(int(row.limit), u'ж'), QString(int(row.limit) + 1, u'ж')};
        }
        QTest::newRow(row.element) << QString::fromUtf8(row.element) << values.at(0) << values.at(1)
                                   << QString::fromUtf8(row.field) << QString::fromUtf8(row.text);
    }
}

void test_file_check::tableRuleIsTheSchemasRule() {
    QFETCH(QString, element);
    QFETCH(QString, keeping);
    QFETCH(QString, breaking);
    QFETCH(QString, field);
    QFETCH(QString, rule);
    QTemporaryDir folder;
    const QString record = checked_record_text(QStringLiteral("В-1"), sticker_of(1));
    const QString kept = with_element(record, element, keeping);
    const QString broken = with_element(record, element, breaking);
    // Without this check, an element of the table missing from the sample record would give an
    // empty text, and the test would go on with files that hold no record.
    QVERIFY2(!kept.isEmpty() && !broken.isEmpty(), "the record has no such element");
    const QString kept_path = folder.filePath(QStringLiteral("kept.xml"));
    const QString broken_path = folder.filePath(QStringLiteral("broken.xml"));
    QVERIFY(write_bytes(kept_path, application_text(kept).toUtf8()));
    QVERIFY(write_bytes(broken_path, application_text(broken).toUtf8()));

    // Files are reported in the order of the paths given, which the indexes 0 and 1 below rely on.
    const check_report report = checked({kept_path, broken_path});
    const std::vector<check_problem>& kept_problems = report.files[0].problems;
    QVERIFY2(kept_problems.empty(), qPrintable(first_line(kept_problems)));
    const std::vector<check_problem>& problems = report.files[1].problems;
    // Exactly one: the value must break the row's rule and nothing else, and must not be reported
    // twice.
    QCOMPARE(problems.size(), std::size_t(1));
    QCOMPARE(problems.front().field, field);
    QCOMPARE(problems.front().rule, rule);
    QCOMPARE(problems.front().place.record, qint64(1));
    // Comparing the whole set checks both verdicts at once, and also fails when xmllint gave no
    // answer, as the set is then empty.
    QCOMPARE(xmllint_validates({kept_path, broken_path}), QSet<QString>{kept_path});
}

// On the golden files and on 200 generated files, half of them broken one way
// each, the checker calls a file clean exactly when xmllint says it validates.
void test_file_check::verdictsAgreeWithXmllint() {
    QTemporaryDir folder;
    QStringList paths;
    const QDir golden(QStringLiteral(GOLDEN_DIR));
    for (const QString& name : golden.entryList({QStringLiteral("*.xml")}, QDir::Files))
        paths << golden.filePath(name);
    // The .golden files hold records without the application element around them, so each is
    // wrapped and written to the temporary folder before it can be checked as a file.
    for (const QString& name : golden.entryList({QStringLiteral("*.golden")}, QDir::Files)) {
        QFile fragment(golden.filePath(name));
        QVERIFY(fragment.open(QIODevice::ReadOnly));
        const QString path = folder.filePath(name + QStringLiteral(".xml"));
        QVERIFY(
            write_bytes(path, application_text(QString::fromUtf8(fragment.readAll())).toUtf8()));
        paths << path;
    }

    // One way to break a record per entry: the rules table's rows, then faults
    // of structure, type and form.
    using breaking = std::function<QString(const QString& record)>;
    std::vector<breaking> breaks;
    for (const registry_rule_row& row : registry_rules()) {
        if (&row == &registry_file_rule())
            continue;
        // One value serves both patterns of the table: "Ж1" has a digit where only letters are
        // allowed, and a letter where eleven digits are.
        const QString element = QString::fromUtf8(row.element);
        const QString value =
            row.pattern ? QStringLiteral("Ж1") : QString(int(row.limit) + 1, u'щ');
        breaks.push_back([element, value](const QString& record) {
            return with_element(record, element, value);
        });
    }
    // The result is a function to call later. It keeps only the two pointers, which is enough
    // because they are passed as string literals, and those live as long as the program.
    const auto replaced = [](const char* from, const char* to) {
        return [from, to](const QString& record) {
            return QString(record).replace(QString::fromUtf8(from), QString::fromUtf8(to));
        };
    };
    // No verdict is written down for these faults; xmllint decides, and the checker has to agree
    // with it.
    breaks.push_back(replaced("<kvel:signCipher>ГСЧ</kvel:signCipher>\n", ""));
    breaks.push_back(replaced("<kvel:type>1</kvel:type>", "<kvel:type>3</kvel:type>"));
    breaks.push_back(replaced("false</kvel:calibration>", "нет</kvel:calibration>"));
    breaks.push_back(replaced("<kvel:manufactureYear>2021", "<kvel:manufactureYear>21"));
    breaks.push_back(replaced("<kvel:modification>ИМ-2", "<kvel:modification>"));
    breaks.push_back(replaced("<kvel:docTitle>", "<kvel:remark>x</kvel:remark><kvel:docTitle>"));
    breaks.push_back(replaced("</kvel:npe>", "</kvel:npe><kvel:oMethod>1</kvel:oMethod>"));
    // This wrong end tag and the bare ampersand below break the XML itself, so they are found
    // before the schema has a say.
    breaks.push_back(replaced("</kvel:miOwner>", "</kvel:miOwnr>"));
    breaks.push_back(replaced("&amp;", "&"));
    breaks.push_back(replaced("<kvel:pressure>", "<kvel:pressure attribute=\"x\">"));

    int broken = 0;
    // File n holds records 2n and 2n + 1, so file 3 has Г-6 and Г-7, and no number comes twice
    // among the 400.
    for (int n = 0; n < 200; ++n) {
        const QString first =
            checked_record_text(QStringLiteral("Г-%1").arg(2 * n), sticker_of(2 * n));
        const QString second =
            checked_record_text(QStringLiteral("Г-%1").arg(2 * n + 1), sticker_of(2 * n + 1));
        QString text = application_text(first + second);
        // Even files stay whole. In odd ones the second record is broken, taking the ways in turn
        // and starting over when they run out.
        if (n % 2 == 1) {
            const QString record = breaks[std::size_t(broken % int(breaks.size()))](second);
            // A replacement that matches nothing returns the record as it was. This stops the test
            // then, rather than let a whole file pass for a broken one.
            QVERIFY(!record.isEmpty() && record != second);
            text = application_text(first + record);
            // These come on top of the record's own fault. Among broken = 0 to 99, 14 files are
            // cut short (3, 10, 17 and so on) and 8 get the other namespace: 5, 16, 27 and so on,
            // but not 38, which the first condition takes.
            if (broken % 7 == 3) // some cut short, some in another namespace
                text.truncate(text.size() - 40);
            else if (broken % 11 == 5)
                text.replace(QLatin1String(registry_namespace), QLatin1String("urn://other"));
            ++broken;
        }
        const QString path =
            folder.filePath(QStringLiteral("generated_%1.xml").arg(n, 3, 10, QLatin1Char('0')));
        QVERIFY(write_bytes(path, text.toUtf8()));
        paths << path;
    }

    const check_report report = checked(paths);
    const QSet<QString> valid = xmllint_validates(paths);
    // Guards against an xmllint that did not run: with an empty set, a checker that called every
    // file broken would agree with it.
    QVERIFY(valid.size() >= 100); // the clean half, at least
    int clean = 0;
    for (const file_report& file : report.files) {
        const bool checker_clean = file.problems.empty();
        clean += checker_clean ? 1 : 0;
        QVERIFY2(checker_clean == valid.contains(file.path),
                 qPrintable(file.path + QStringLiteral(": checker ") +
                            (checker_clean ? QStringLiteral("clean") : first_line(file.problems))));
    }
    // The loop goes over the report's files only, so a valid file left out of the report would
    // show up just here, as a smaller count.
    QCOMPARE(clean, int(valid.size()));
}

void test_file_check::repeatsAreFoundWithBothPlaces_data() {
    QTest::addColumn<QStringList>("files");   // the records' texts, one list entry per file
    QTest::addColumn<QStringList>("repeats"); // kind, file index and record of both places

    // Number, sticker and date can each be chosen, so a row can repeat one of them and keep the
    // others apart.
    const auto record = [](const char* number, int sticker, const char* date = "2024-03-15") {
        return checked_record_text(QString::fromUtf8(number), sticker_of(sticker),
                                   QString::fromUtf8(date));
    };
    QTest::newRow("distinct records")
        << QStringList{record("1", 1) + record("2", 2), record("3", 3)} << QStringList{};
    // The places read file:record, files counted from 0 and records from 1. The third record
    // repeats the first one's number under another sticker, so only the instrument is a repeat.
    QTest::newRow("one instrument twice in one file")
        << QStringList{record("1", 1) + record("2", 2) + record("1", 3)}
        << QStringList{QStringLiteral("instrument 0:3 first 0:1")};
    // The date is part of what makes an instrument's record the same: type and number agree here,
    // and still nothing is reported.
    QTest::newRow("one instrument verified on two dates is no repeat")
        << QStringList{record("1", 1) + record("1", 2, "2024-04-01")} << QStringList{};
    const auto typed = [](const char* type, const char* number, int sticker) {
        return with_element(checked_record_text(QString::fromUtf8(number), sticker_of(sticker)),
                            QStringLiteral("mitypeNumber"), QString::fromUtf8(type));
    };
    // Joined without a separator, both pairs would read "12-34", so the type and the number have
    // to be compared apart.
    QTest::newRow("a type and number that only run together alike are no repeat")
        << QStringList{typed("12-3", "4", 1) + typed("12-", "34", 2)} << QStringList{};
    QTest::newRow("one sticker in two files")
        << QStringList{record("1", 7), record("2", 8) + record("3", 7)}
        << QStringList{QStringLiteral("sticker 1:2 first 0:1")};
    // One pair of records can give two problems, and the instrument is expected before the
    // sticker.
    QTest::newRow("both at once, across files")
        << QStringList{record("1", 1), record("1", 1)}
        << QStringList{QStringLiteral("instrument 1:1 first 0:1"),
                       QStringLiteral("sticker 1:1 first 0:1")};
}

// Puts each problem into the row's words, with file names turned back into indexes, and compares
// the whole list, order included.
void test_file_check::repeatsAreFoundWithBothPlaces() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, repeats);
    QTemporaryDir folder;
    QStringList paths;
    for (int index = 0; index < files.size(); ++index) {
        paths << folder.filePath(QStringLiteral("file_%1.xml").arg(index));
        QVERIFY(write_bytes(paths.last(), application_text(files.at(index)).toUtf8()));
    }
    const check_report report = checked(paths);
    QStringList found;
    for (const check_problem& problem : report.across) {
        QVERIFY(problem.kind == check_kind::duplicate_instrument ||
                problem.kind == check_kind::duplicate_sticker);
        found << QStringLiteral("%1 %2:%3 first %4:%5")
                     .arg(problem.kind == check_kind::duplicate_instrument
                              ? QStringLiteral("instrument")
                              : QStringLiteral("sticker"))
                     .arg(paths.indexOf(problem.place.file))
                     .arg(problem.place.record)
                     .arg(paths.indexOf(problem.other.file))
                     .arg(problem.other.record);
        // The line is the repeated record's own.
        QFile file(problem.place.file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Lines are counted from 1 and the list from 0. value() gives an empty array for a line
        // outside the file, so a wrong number fails the comparison instead of ending the program.
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.value(int(problem.place.line) - 1), QByteArray("<kvel:result>"));
    }
    QCOMPARE(found, repeats);
    // Repeats belong to the report as a whole: each file taken alone stays clean, even one that
    // holds both places.
    for (const file_report& file : report.files)
        QVERIFY(file.problems.empty());
}

// Files recorded in a journal: one as written, one changed after it, and one the
// journal never saw, whose record it does not know.
void test_file_check::journalTellsChangedFilesAndUnknownRecords() {
    QTemporaryDir folder;
    const QString location = folder.filePath(QStringLiteral("journal.sqlite"));
    const QString kept = folder.filePath(QStringLiteral("kept.xml"));
    const QString changed = folder.filePath(QStringLiteral("changed.xml"));
    const QString stranger = folder.filePath(QStringLiteral("stranger.xml"));
    const QByteArray kept_bytes =
        application_text(checked_record_text(QStringLiteral("Д-1"), sticker_of(1))).toUtf8();
    const QByteArray changed_bytes =
        application_text(checked_record_text(QStringLiteral("Д-2"), sticker_of(2))).toUtf8();
    {
        // The journal is opened in a block of its own, so this handle is gone before the checker
        // opens the same file by its path.
        auto opened = journal::open(location);
        QVERIFY2(opened.handle, qPrintable(opened.failure));
        batch_description batch;
        batch.verifier = QStringLiteral("Иванов И. И.");
        batch.type_number = QStringLiteral("12345-67");
        batch.verification_date = QStringLiteral("2024-03-15");
        batch.record_count = 2;
        batch.stickers = sticker_mode::run;
        // The batch describes the same two records that the files below hold. These are the
        // numbers the journal will know, and Е-9 is not among them.
        batch.segments = segments_of([](const record_visitor& visit) {
            visit(QStringLiteral("Д-1"), sticker_of(1));
            visit(QStringLiteral("Д-2"), sticker_of(2));
        });
        const auto entry = opened.handle->open_batch(batch);
        QVERIFY2(entry.batch > 0, qPrintable(entry.failure));
        for (const auto& [path, bytes] : {std::pair{kept, kept_bytes}, {changed, changed_bytes}}) {
            QVERIFY(write_bytes(path, bytes));
            // The digest and the size are taken from the very bytes written, so the kept file
            // matches its entry in the journal.
            sha256_digest digest;
            digest.add(bytes.constData(), bytes.size());
            const QFileInfo info(path);
            QCOMPARE(opened.handle->record_file(entry.batch, {info.absolutePath(), info.fileName(),
                                                              bytes.size(), digest.finish(), 1}),
                     QString());
        }
        QCOMPARE(opened.handle->finish_batch(entry.batch), QString());
    }
    // The new text is as long as the old, so the size alone cannot show the change, and the record
    // keeps its number Д-2 and stays valid.
    QVERIFY(write_bytes(changed, QByteArray(changed_bytes).replace("ИМ-2", "ИМ-3")));
    QVERIFY(write_bytes(
        stranger,
        application_text(checked_record_text(QStringLiteral("Е-9"), sticker_of(9))).toUtf8()));

    const check_report report = checked({kept, changed, stranger}, location);
    QStringList found;
    for (const check_problem& problem : report.across)
        found << QFileInfo(problem.place.file).fileName() + QLatin1Char(' ') +
                     check_kind_text(problem.kind);
    // The kept file must not appear at all, and the changed one only once: its record is still
    // known by number, so it is not called unknown as well.
    QCOMPARE(found, (QStringList{QStringLiteral("changed.xml ") +
                                     check_kind_text(check_kind::changed_since_written),
                                 QStringLiteral("stranger.xml ") +
                                     check_kind_text(check_kind::unknown_record)}));
    // The changed file's record is still the journal's; the stranger's is named.
    QVERIFY(report.across.back().rule.contains(QStringLiteral("Е-9")));
    QCOMPARE(report.across.back().place.record, qint64(1));

    // A journal that cannot be opened is said, not taken for an empty one.
    const QString corrupt = folder.filePath(QStringLiteral("corrupt.sqlite"));
    // A file of this content lacks the header by which SQLite knows its databases.
    QVERIFY(write_bytes(corrupt, QByteArray(8192, 'x')));
    const check_report unopened = checked({kept}, corrupt);
    // The failure must be the only problem: with no journal to ask, the file's record may not be
    // called unknown.
    QCOMPARE(kinds_of(unopened.across), QStringList{check_kind_text(check_kind::journal_failure)});

    // A journal without a batch yet (the window makes one as it starts) knows
    // nothing to hold the files against: no record of them is called unknown.
    const QString empty = folder.filePath(QStringLiteral("empty.sqlite"));
    // Opening a location where no file exists makes a new journal; the handle is a temporary and
    // is let go at the end of this line.
    QVERIFY(journal::open(empty).handle);
    QCOMPARE(kinds_of(checked({kept, stranger}, empty).across), QStringList{});
}

void test_file_check::directoriesGiveTheirXmlFiles() {
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("inner"));
    // Names are written out of order, with one of another kind and one in an inner folder, to show
    // the sorting and both exclusions. The contents do not matter for the list.
    for (const char* name : {"b.xml", "a.xml", "notes.txt", "inner/c.xml"})
        QVERIFY(write_bytes(folder.filePath(QString::fromUtf8(name)), "x"));
    const QString missing = folder.filePath(QStringLiteral("missing.xml"));
    // A folder gives its own .xml files by name and does not go into inner ones. A path that does
    // not exist stays in the list, so that the check can report it rather than pass over it.
    QCOMPARE(files_to_check({folder.path(), missing}),
             (QStringList{folder.filePath(QStringLiteral("a.xml")),
                          folder.filePath(QStringLiteral("b.xml")), missing}));
    const check_report report = checked({missing, folder.path()});
    QCOMPARE(report.unreadable_files(), 2);
    // The missing path was given first, so its report is the first one.
    QCOMPARE(kinds_of(report.files[0].problems),
             QStringList{check_kind_text(check_kind::unreadable)});
}

// Makes a main() with a core application only, so the tests need no display. The moc file has to
// be included after it because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(test_file_check)
#include "test_file_check.moc"
