// veltora-journal run as a process, as a script would run it, on a temporary
// journal of batches written as the writer writes them.
#include "batch_export.h"
#include "journal_fixture.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace veltora;

namespace {

struct run_result {
    int status = -1;
    QByteArray out;
    QString err;
    QString text() const { return QString::fromUtf8(out); }
};

run_result run_tool(const QStringList& arguments, const QStringList& variables = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0),
                           variable.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(JOURNAL_TOOL_PATH), arguments);
    run_result result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Two batches: one with a run of stickers over three files, one with the
// batch's one sticker; the verifier of the second carries an escape sequence.
struct two_batches {
    journal_fixture keeper;
    qint64 run = 0;
    qint64 single = 0;
    QStringList run_files;
    two_batches() {
        planned_batch planned;
        planned.numbers = numbered(QStringLiteral("ЗВ-"), 101, 105);
        for (int n = 1; n <= 5; ++n)
            planned.stickers << QStringLiteral("1000000000%1").arg(n);
        run = keeper.write(QStringLiteral("run"), planned, &run_files);
        planned_batch other;
        other.verifier = QStringLiteral("Сидоров\x1b[2J");
        other.numbers = QStringList{QStringLiteral("Х-7")};
        other.single_sticker = QStringLiteral("20000000001");
        single = keeper.write(QStringLiteral("single"), other);
    }
    QStringList on(const QStringList& arguments) const {
        return QStringList{QStringLiteral("--journal"), keeper.location} + arguments;
    }
};

} // namespace

class test_journal_tool : public QObject {
    Q_OBJECT

private slots:
    void usageErrorsOpenNothing_data();
    void usageErrorsOpenNothing();
    void unopenableJournalIsNamedAndLeft_data();
    void unopenableJournalIsNamedAndLeft();
    void listShowsBatchesNewestFirst();
    void defaultIsTheConfiguredJournal();
    void findGivesBatchFileAndPlace_data();
    void findGivesBatchFileAndPlace();
    void showGivesTheBatchAndItsFiles();
    void verifyExitsOneOnAnyDifference_data();
    void verifyExitsOneOnAnyDifference();
    void exportWritesTheCoresCsv();
    void markFreesTheStickersAndRecordsWho();
    void unknownBatchIsNamed_data();
    void unknownBatchIsNamed();
};

void test_journal_tool::usageErrorsOpenNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList() << "не указана команда";
    QTest::newRow("unknown command") << QStringList{"remove", "1"} << "неизвестная команда";
    QTest::newRow("show without a batch") << QStringList{"show"} << "нужен один номер партии";
    QTest::newRow("show with two batches")
        << QStringList{"show", "1", "2"} << "нужен один номер партии";
    QTest::newRow("a batch that is no number")
        << QStringList{"verify", "abc"} << "номер партии — целое число от 1";
    QTest::newRow("batch zero") << QStringList{"verify", "0"} << "номер партии — целое число от 1";
    QTest::newRow("a signed batch")
        << QStringList{"export", "--csv", "+3"} << "номер партии — целое число от 1";
    QTest::newRow("export without a format") << QStringList{"export"} << "укажите формат --csv";
    QTest::newRow("--csv with another command")
        << QStringList{"list", "--csv"} << "--csv: только с командой export";
    QTest::newRow("mark without a reason")
        << QStringList{"mark", "1"} << "нужен --not-uploaded ПРИЧИНА";
    QTest::newRow("mark with a blank reason")
        << QStringList{"mark", "1", "--not-uploaded", "  "} << "причина не может быть пустой";
    QTest::newRow("--not-uploaded with another command")
        << QStringList{"show", "1", "--not-uploaded", "x"} << "только с командой mark";
    QTest::newRow("find without a number") << QStringList{"find"} << "нужен один номер СИ";
    QTest::newRow("list with an argument") << QStringList{"list", "1"} << "лишние аргументы";
    QTest::newRow("an unknown option") << QStringList{"list", "--all"} << "all";
}

void test_journal_tool::usageErrorsOpenNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const QString location = folder.filePath(QStringLiteral("journal.sqlite"));
    const run_result run = run_tool(QStringList{"--journal", location} + arguments);
    QCOMPARE(run.status, 64);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Справка: veltora-journal --help")),
             qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY2(!QFile::exists(location), "a wrong command line must not create the journal");
}

void test_journal_tool::unopenableJournalIsNamedAndLeft_data() {
    QTest::addColumn<QByteArray>("bytes"); // empty: a folder in the journal's place
    QTest::addColumn<QString>("message");
    QTest::newRow("a file that is no database")
        << QByteArray("not a journal at all, just text\n") << "повреждён";
    QTest::newRow("a folder in its place") << QByteArray() << "это не файл";
}

void test_journal_tool::unopenableJournalIsNamedAndLeft() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const QString location = folder.filePath(QStringLiteral("journal.sqlite"));
    if (bytes.isEmpty()) {
        QVERIFY(QDir().mkdir(location));
    } else {
        QFile file(location);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const run_result run = run_tool({"--journal", location, "list"});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(location) && run.err.contains(message), qPrintable(run.err));
    if (!bytes.isEmpty()) {
        QFile file(location);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
}

void test_journal_tool::listShowsBatchesNewestFirst() {
    two_batches journal;
    QVERIFY2(journal.run && journal.single, qPrintable(journal.keeper.failure));
    const run_result run = run_tool(journal.on({"list"}));
    QCOMPARE(run.status, 0);
    const QStringList lines = run.text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith(QStringLiteral("Партия\tДата\tПоверитель")));
    const QStringList single = lines[1].split(QLatin1Char('\t'));
    QCOMPARE(single.size(), 9);
    QCOMPARE(single[0], QString::number(journal.single));
    // The escape sequence reaches the terminal as text, never as a command.
    QCOMPARE(single[2], QStringLiteral("Сидоров\\u001b[2J"));
    QCOMPARE(single[6], QStringLiteral("20000000001"));
    QCOMPARE(single[8], QStringLiteral("записана"));
    const QStringList run_fields = lines[2].split(QLatin1Char('\t'));
    QCOMPARE(run_fields[0], QString::number(journal.run));
    QCOMPARE(run_fields[4], QStringLiteral("5"));
    QCOMPARE(run_fields[5], QStringLiteral("ЗВ-101 – ЗВ-105"));
    QCOMPARE(run_fields[6], QStringLiteral("10000000001 – 10000000005"));
    QCOMPARE(run_fields[7], QDir::toNativeSeparators(journal.keeper.folder.filePath("run")));
    QCOMPARE(lines[3], QString());
}

void test_journal_tool::defaultIsTheConfiguredJournal() {
    two_batches journal;
    QVERIFY2(journal.run, qPrintable(journal.keeper.failure));
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("config/Veltora")));
    QFile settings(home.filePath(QStringLiteral("config/Veltora/veltora.conf")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[journal]\nlocation=" + journal.keeper.location.toUtf8() + "\n");
    settings.close();
    const QStringList variables = {QStringLiteral("XDG_CONFIG_HOME=") + home.filePath("config"),
                                   QStringLiteral("XDG_DATA_HOME=") + home.filePath("data")};
    const run_result configured = run_tool({"find", "ЗВ-103"}, variables);
    QCOMPARE(configured.status, 0);
    QVERIFY2(configured.text().startsWith(QStringLiteral("партия %1:").arg(journal.run)),
             qPrintable(configured.text()));

    // Nothing configured: the default file in the data folder, made on first use.
    QVERIFY(settings.remove());
    const run_result fresh = run_tool({"list"}, variables);
    QCOMPARE(fresh.status, 0);
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("data/Veltora/veltora/journal.sqlite"))));
}

void test_journal_tool::findGivesBatchFileAndPlace_data() {
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line"); // {run}, {single}: the batches; {folder}: theirs
    QTest::newRow("an instrument number, in the second file")
        << "ЗВ-104" << 0
        << "партия {run}: номер СИ, запись 4 партии, файл {folder}/run/part_2.xml, запись 2 в "
           "файле\n";
    QTest::newRow("a sticker of the run, in the third file")
        << "10000000005" << 0
        << "партия {run}: наклейка, запись 5 партии, файл {folder}/run/part_3.xml, запись 1 в "
           "файле\n";
    QTest::newRow("the batch's one sticker")
        << "20000000001" << 0
        << "партия {single}: наклейка, наклейка всей партии, файл {folder}/single/part_1.xml\n";
    QTest::newRow("typed with spaces around") << "  Х-7 " << 0
                                              << "партия {single}: номер СИ, запись 1 партии, файл "
                                                 "{folder}/single/part_1.xml, запись 1 в файле\n";
    QTest::newRow("a number nobody wrote") << "ЗВ-999" << 1 << "";
}

void test_journal_tool::findGivesBatchFileAndPlace() {
    QFETCH(QString, wanted);
    QFETCH(int, status);
    QFETCH(QString, line);
    two_batches journal;
    QVERIFY2(journal.run && journal.single, qPrintable(journal.keeper.failure));
    const run_result run = run_tool(journal.on({"find", wanted}));
    QCOMPARE(run.status, status);
    line.replace(QStringLiteral("{run}"), QString::number(journal.run))
        .replace(QStringLiteral("{single}"), QString::number(journal.single))
        .replace(QStringLiteral("{folder}"),
                 QDir::toNativeSeparators(journal.keeper.folder.path()));
    QCOMPARE(run.text(), line);
    if (status != 0)
        QVERIFY2(run.err.contains(QStringLiteral("не найден")), qPrintable(run.err));
}

void test_journal_tool::showGivesTheBatchAndItsFiles() {
    two_batches journal;
    QVERIFY2(journal.run, qPrintable(journal.keeper.failure));
    const run_result run = run_tool(journal.on({"show", QString::number(journal.run)}));
    QCOMPARE(run.status, 0);
    const QString text = run.text();
    for (const QString& expected :
         {QStringLiteral("Партия: %1\n").arg(journal.run), QStringLiteral("Состояние: записана\n"),
          QStringLiteral("Поверитель: Иванов И. И.\n"), QStringLiteral("Тип СИ: 12345-67\n"),
          QStringLiteral("Номера: ЗВ-101 – ЗВ-105\n"), QStringLiteral("Файлы (3):\n")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
    const journal::files_result files = journal.keeper.handle->files_of(journal.run);
    for (const journal_file& file : files.files)
        QVERIFY2(text.contains(QStringLiteral("%1 байт\tзаписей %2\tSHA-256 %3\n")
                                   .arg(file.size)
                                   .arg(file.record_count)
                                   .arg(file.sha256)),
                 qPrintable(text));
}

void test_journal_tool::verifyExitsOneOnAnyDifference_data() {
    QTest::addColumn<int>("damage"); // 0 none, 1 a byte changed, 2 the file removed
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("second");
    QTest::newRow("untouched") << 0 << 0 << "как записан";
    QTest::newRow("a byte changed") << 1 << 1 << "изменён";
    QTest::newRow("a file removed") << 2 << 1 << "отсутствует";
}

void test_journal_tool::verifyExitsOneOnAnyDifference() {
    QFETCH(int, damage);
    QFETCH(int, status);
    QFETCH(QString, second);
    two_batches journal;
    QVERIFY2(journal.run, qPrintable(journal.keeper.failure));
    const QString target = journal.run_files.at(1);
    if (damage == 1) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(1) && file.putChar('X'));
    } else if (damage == 2) {
        QVERIFY(QFile::remove(target));
    }
    const run_result run = run_tool(journal.on({"verify", QString::number(journal.run)}));
    QCOMPARE(run.status, status);
    const QStringList lines = run.text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0],
             QStringLiteral("как записан\t") + QDir::toNativeSeparators(journal.run_files.at(0)));
    QVERIFY2(lines[1].startsWith(second + QLatin1Char('\t') + QDir::toNativeSeparators(target)),
             qPrintable(lines[1]));
    QCOMPARE(lines[3], QStringLiteral("Файлов: 3, как записаны: %1, с расхождением: %2.")
                           .arg(damage == 0 ? 3 : 2)
                           .arg(damage == 0 ? 0 : 1));
}

void test_journal_tool::exportWritesTheCoresCsv() {
    two_batches journal;
    QVERIFY2(journal.run && journal.single, qPrintable(journal.keeper.failure));
    QBuffer expected;
    QVERIFY(expected.open(QIODevice::WriteOnly));
    QCOMPARE(export_csv(*journal.keeper.handle, {}, expected), QString());
    const run_result all = run_tool(journal.on({"export", "--csv"}));
    QCOMPARE(all.status, 0);
    QCOMPARE(all.out, expected.data());

    QBuffer one;
    QVERIFY(one.open(QIODevice::WriteOnly));
    QCOMPARE(export_csv(*journal.keeper.handle, {journal.run}, one), QString());
    const run_result chosen =
        run_tool(journal.on({"export", "--csv", QString::number(journal.run)}));
    QCOMPARE(chosen.status, 0);
    QCOMPARE(chosen.out, one.data());
}

void test_journal_tool::markFreesTheStickersAndRecordsWho() {
    two_batches journal;
    QVERIFY2(journal.single, qPrintable(journal.keeper.failure));
    planned_batch again;
    again.numbers = QStringList{QStringLiteral("Х-8")};
    again.single_sticker = QStringLiteral("20000000001");
    QCOMPARE(journal.keeper.write(QStringLiteral("again"), again), qint64(0));

    const run_result run = run_tool(journal.on({"mark", QString::number(journal.single),
                                                "--not-uploaded", "реестр отклонил: дата"}),
                                    {QStringLiteral("USER=petrova")});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.text().contains(QStringLiteral("снова свободны")), qPrintable(run.text()));
    const journal::batch_result marked = journal.keeper.handle->batch(journal.single);
    QVERIFY(marked.batch);
    QCOMPARE(marked.batch->not_uploaded_reason, QStringLiteral("реестр отклонил: дата"));
    QCOMPARE(marked.batch->not_uploaded_by, QStringLiteral("petrova"));
    QVERIFY2(journal.keeper.write(QStringLiteral("again"), again) != 0,
             qPrintable(journal.keeper.failure));

    const run_result listed = run_tool(journal.on({"list"}));
    QVERIFY2(listed.text().contains(QStringLiteral("\tне загружена\n")), qPrintable(listed.text()));
}

void test_journal_tool::unknownBatchIsNamed_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("show") << QStringList{"show", "77"};
    QTest::newRow("verify") << QStringList{"verify", "77"};
    QTest::newRow("export, after a known one") << QStringList{"export", "--csv", "1", "77"};
    QTest::newRow("mark") << QStringList{"mark", "77", "--not-uploaded", "x"};
}

void test_journal_tool::unknownBatchIsNamed() {
    QFETCH(QStringList, arguments);
    two_batches journal;
    QVERIFY2(journal.run == 1, qPrintable(journal.keeper.failure));
    const run_result run = run_tool(journal.on(arguments));
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QStringLiteral("партии 77 нет")), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

QTEST_GUILESS_MAIN(test_journal_tool)
#include "test_journal_tool.moc"
