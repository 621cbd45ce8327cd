// veltora-check run as a process, with a home of its own: its exit statuses,
// its text and JSON reports, and what a hostile file can make it print.

#include "check_files_fixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The defaults double as the failure value. A run that never ended normally is handed back as
// status -1 with empty texts, and since no test expects -1, a crash or a hang fails the comparison
// of statuses.
struct run_result {
    int status = -1;
    QString out;
    QString err;
};

// Runs the built tool to its end and collects what it wrote. Only HOME and the two XDG folders are
// replaced, so the rest of the system's environment still reaches the tool. The arguments go over
// as a list without a shell, so spaces, quotes or a line break in a path arrive as they are.
run_result run_check(const QStringList& arguments) {
    // Declared before the process, so destroyed after it: the folder is removed only once the
    // process object, which kills a child still running, has gone.
    const QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CHECK_TOOL_PATH), arguments);
    // Two minutes at most. waitForFinished is also false when the program could not be started,
    // and a crash is told apart by the exit status, so all three end in the default result.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Both ends are included: records(3, 5) gives three records. The number goes into the instrument's
// name and picks its sticker, so ranges that don't overlap can share a run without repeating each
// other, while the same range used twice repeats both values in every record.
QString records(int first, int last) {
    QString text;
    for (int n = first; n <= last; ++n)
        text += checked_record_text(QStringLiteral("Ж-%1").arg(n), sticker_of(n));
    return text;
}

} // namespace

class test_check_tool final : public QObject {
    Q_OBJECT
private slots:
    void exitStatusSaysTheWorst_data();
    void exitStatusSaysTheWorst();
    void jsonGivesTheProblemsAndTheirPlaces();
    void hostileValuesAreEscapedAndProblemsCapped();
};

// Each row gives the files to write, the extra arguments, the exit status and one whole line of
// output. The statuses covered are 0 for no problems, 1 for problems found, 2 for something that
// could not be read and 64 for a wrong command line.
void test_check_tool::exitStatusSaysTheWorst_data() {
    QTest::addColumn<QStringList>("files"); // name=content; a name alone: not written
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // a line of stdout, or of stderr for a usage error

    // The broken text puts a digit into the cipher of both records, so it counts as two errors.
    // The replacement works on a copy, because the rows below still need the clean text.
    const QString clean = application_text(records(1, 2));
    const QString broken = QString(clean).replace(QStringLiteral("<kvel:signCipher>ГСЧ"),
                                                  QStringLiteral("<kvel:signCipher>ГС1"));
    QTest::newRow("a folder of clean files")
        << QStringList{QStringLiteral("a.xml=") + clean,
                       QStringLiteral("b.xml=") + application_text(records(3, 5))}
        << QStringList{} << 0
        << QStringLiteral("Файлов: 2, записей: 5, ошибок: 0, не прочитано: 0");
    QTest::newRow("a rule broken twice")
        << QStringList{QStringLiteral("a.xml=") + broken} << QStringList{} << 1
        << QStringLiteral("Файлов: 1, записей: 2, ошибок: 2, не прочитано: 0");
    // The file is named once by itself and once through its folder. The second reading repeats the
    // instrument and the sticker of both records: 2 × 2 = 4 errors.
    QTest::newRow("the same file given twice repeats every record")
        << QStringList{QStringLiteral("a.xml=") + clean} << QStringList{QStringLiteral("@a.xml")}
        << 1 << QStringLiteral("Файлов: 2, записей: 4, ошибок: 4, не прочитано: 0");
    // The missing file still counts among the files and adds one error to the two broken ciphers.
    // Status 2 for the unread file wins over status 1 for the broken rule.
    QTest::newRow("a file that is not there, beside a broken one")
        << QStringList{QStringLiteral("a.xml=") + broken}
        << QStringList{QStringLiteral("@missing.xml")} << 2
        << QStringLiteral("Файлов: 2, записей: 2, ошибок: 3, не прочитано: 1");
    // The journal here is XML text under a database's name. It adds an error and gives status 2,
    // yet the unread count stays 0, as that counts application files only.
    QTest::newRow("a journal that cannot be read")
        << QStringList{QStringLiteral("a.xml=") + clean, QStringLiteral("j.sqlite=") + broken}
        << QStringList{QStringLiteral("--journal"), QStringLiteral("@j.sqlite")} << 2
        << QStringLiteral("Файлов: 1, записей: 2, ошибок: 1, не прочитано: 0");
    QTest::newRow("no file named")
        << QStringList{} << QStringList{} << 64
        << QStringLiteral("veltora-check: не указаны файлы или каталоги");
    QTest::newRow("an unknown format")
        << QStringList{QStringLiteral("a.xml=") + clean}
        << QStringList{QStringLiteral("--format"), QStringLiteral("xml")} << 64
        << QStringLiteral("veltora-check: --format: text или json, а не «xml»");
    QTest::newRow("an unknown option")
        << QStringList{QStringLiteral("a.xml=") + clean} << QStringList{QStringLiteral("--fast")}
        << 64 << QStringLiteral("veltora-check: неизвестный параметр «--fast»");
}

void test_check_tool::exitStatusSaysTheWorst() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, said);
    QTemporaryDir folder;
    const QString data = folder.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    // Only the first equals sign parts the name from the content; the rest of the string is kept
    // whole, so the equals signs in the XML's attributes survive. A journal goes beside the data
    // folder, not into it, so that it is no part of the folder being checked.
    for (const QString& file : files) {
        const QString name = file.section(QLatin1Char('='), 0, 0);
        const QString where = name.endsWith(QLatin1String(".sqlite")) ? folder.path() : data;
        QVERIFY(
            write_bytes(QDir(where).filePath(name), file.section(QLatin1Char('='), 1).toUtf8()));
    }
    // A leading @ marks a name that becomes a full path in this run's temporary folder, which the
    // table of rows cannot know. The other options pass through unchanged.
    QStringList arguments;
    for (const QString& option : options)
        arguments << (option.startsWith(QLatin1Char('@'))
                          ? QDir(option.endsWith(QLatin1String(".sqlite")) ? folder.path() : data)
                                .filePath(option.mid(1))
                          : option);
    // The folder goes last, after the options and their values. With no files it is left out,
    // which is what makes the row without files a usage error.
    if (!files.isEmpty())
        arguments << data;
    const run_result run = run_check(arguments);
    QCOMPARE(run.status, status);
    // The expected text must be a complete line, so a longer line that merely contains it does not
    // pass.
    const QStringList lines = (status == 64 ? run.err : run.out).split(u'\n');
    QVERIFY2(lines.contains(said), qPrintable(run.out + run.err));
    if (status != 64)
        QCOMPARE(run.err, QString()); // no progress drawn where nobody watches
}

void test_check_tool::jsonGivesTheProblemsAndTheirPlaces() {
    // The second file's only record repeats the instrument Ж-2 but carries sticker 9, which the
    // first file does not use, so just one repeat is reported. Its modification has 129
    // characters, one over the limit of 128, which makes the second problem.
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first.xml"));
    const QString second = folder.filePath(QStringLiteral("second.xml"));
    QVERIFY(write_bytes(first, application_text(records(1, 2)).toUtf8()));
    QVERIFY(write_bytes(
        second,
        application_text(with_element(checked_record_text(QStringLiteral("Ж-2"), sticker_of(9)),
                                      QStringLiteral("modification"), QString(129, u'м')))
            .toUtf8()));
    const run_result run =
        run_check({QStringLiteral("--format"), QStringLiteral("json"), first, second});
    QCOMPARE(run.status, 1);
    QJsonParseError error{};
    // The whole of stdout is parsed as one document, so any stray text before or after the JSON
    // fails the test.
    const QJsonObject summary = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(run.out));
    QCOMPARE(summary.value(QStringLiteral("status")).toInt(), 1);
    QCOMPARE(summary.value(QStringLiteral("files")).toInt(), 2);
    QCOMPARE(summary.value(QStringLiteral("records")).toInt(), 3);
    QCOMPARE(summary.value(QStringLiteral("problems")).toInt(), 2);
    const QJsonArray listed = summary.value(QStringLiteral("listed")).toArray();
    QCOMPARE(listed.size(), 2);
    // The broken rule comes first in the list and the repeat after it. Both name the second file;
    // the repeat also points back to where the instrument was first seen.
    const QJsonObject rule = listed.at(0).toObject();
    QCOMPARE(rule.value(QStringLiteral("kind")).toString(), QStringLiteral("schema"));
    QCOMPARE(rule.value(QStringLiteral("file")).toString(), second);
    QCOMPARE(rule.value(QStringLiteral("line")).toInt(), 9);
    QCOMPARE(rule.value(QStringLiteral("record")).toInt(), 1);
    QCOMPARE(rule.value(QStringLiteral("field")).toString(), QStringLiteral("Модификация"));
    QCOMPARE(rule.value(QStringLiteral("rule")).toString(),
             QStringLiteral("не длиннее 128 знаков"));
    const QJsonObject repeat = listed.at(1).toObject();
    QCOMPARE(repeat.value(QStringLiteral("kind")).toString(),
             QStringLiteral("duplicate_instrument"));
    QCOMPARE(repeat.value(QStringLiteral("file")).toString(), second);
    QCOMPARE(repeat.value(QStringLiteral("first_file")).toString(), first);
    QCOMPARE(repeat.value(QStringLiteral("first_record")).toInt(), 2);
    // The first file's second record starts after the prolog's two lines and one record.
    const int record_lines =
        int(checked_record_text(QStringLiteral("Ж-1"), sticker_of(1)).count(u'\n'));
    QCOMPARE(repeat.value(QStringLiteral("first_line")).toInt(), 3 + record_lines);
}

// A value made to drive the terminal is shown escaped, and a file broken in
// every record lists only the first problems, then their count.
void test_check_tool::hostileValuesAreEscapedAndProblemsCapped() {
    QTemporaryDir folder;
    // The line break is part of the file's name. Inside the file the namespace is swapped for one
    // holding a right-to-left override and a zero-width space, so both the path and the content
    // try to upset the report.
    const QString hostile = folder.filePath(QStringLiteral("line\nbreak.xml"));
    QVERIFY(write_bytes(hostile, QString(application_text(records(1, 1)))
                                     .replace(QLatin1String(veltora::registry_namespace),
                                              QStringLiteral("urn:\u202Eevil\u200B"))
                                     .toUtf8()));
    QString broken;
    // Numbers 2 to 80 give 79 records, each with its own instrument and sticker, so the broken
    // cipher is the only problem in each.
    for (int n = 2; n <= 80; ++n)
        broken += with_element(checked_record_text(QStringLiteral("З-%1").arg(n), sticker_of(n)),
                               QStringLiteral("signCipher"), QStringLiteral("ГС1"));
    const QString many = folder.filePath(QStringLiteral("many.xml"));
    QVERIFY(write_bytes(many, application_text(broken).toUtf8()));
    const run_result run = run_check({hostile, many});
    QCOMPARE(run.status, 1);
    QVERIFY2(!run.out.contains(QChar(0x202E)) && !run.out.contains(QChar(0x200B)),
             qPrintable(run.out));
    // Empty parts are dropped so that the output's last line break does not count as a line. A raw
    // break in the file's name would split the first line and fail the check of its start below.
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.at(0).startsWith(folder.filePath(QStringLiteral("line\\u000abreak.xml:2:"))),
             qPrintable(lines.at(0)));
    QVERIFY2(lines.at(0).contains(QStringLiteral("urn:\\u202eevil\\u200b")),
             qPrintable(lines.at(0)));
    // The foreign file's two problems (its URI, its namespace) and 79 broken ciphers: 50
    // lines, the rest counted.
    QCOMPARE(lines.size(), 52);
    // 2 + 79 = 81 problems, of which 50 are listed, leaving 31. The 79 records all come from the
    // second file: the record in the foreign namespace is not counted.
    QCOMPARE(lines.at(50), QStringLiteral("и ещё 31"));
    QCOMPARE(lines.at(51), QStringLiteral("Файлов: 2, записей: 79, ошибок: 81, не прочитано: 0"));
}

// The tool runs in a process of its own and the test shows no widgets, so no GUI application is
// needed.
QTEST_GUILESS_MAIN(test_check_tool)
#include "test_check_tool.moc"
