// veltora-batch run as a process, as a script would run it, and compared with the
// window writing the same form.

#include "batch_job.h"
#include "complete_form.h"
#include "journal.h"
#include "system_error.h"
#include "template_file.h"
#include "window_fixture.h"
#include "window_widgets.h"
#include "written_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace veltora;

// The data tables pass whole forms as a column, and QtTest keeps them in a QVariant, which needs
// the type declared. The macro specialises a Qt template, so it has to stand outside any namespace
// and before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(veltora::form_model)

namespace {

// What came of one run. A tool that did not finish in time or was ended by a signal keeps status
// at -1 and both texts empty, so a comparison with a real exit code fails instead of passing by
// chance.
struct run_result {
    int status = -1;
    bool killed = false; // ended by a signal
    QString out;
    QString err;
};

// `variables`: NAME=value pairs for the tool's environment (the preloaded
// library's, or XDG_DATA_HOME and XDG_CONFIG_HOME in place of the fresh ones).
run_result run_tool(const QStringList& arguments, const QString& shell_prefix = QString(),
                    const QString& preload = QString(), const QStringList& variables = {}) {
    // The process is started straight from its path, or through /bin/sh when shell_prefix sets
    // limits first. In both cases the run is waited for here, so callers get a finished result and
    // can look at the folders at once.
    QProcess process;
    // The user's own settings and journal are never touched: a run that gives no
    // --journal keeps its batch in a default journal of its own.
    const QTemporaryDir user_folders;
    // The test's own environment is the base, so that the tool finds its libraries and locale as
    // the test does; what follows replaces single entries.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       user_folders.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       user_folders.filePath(QStringLiteral("config")));
    // Applied after the fresh folders, so that a caller's XDG_DATA_HOME takes the place of the one
    // above. The text is cut at the first equals sign: NAME=a=b sets NAME to a=b.
    for (const QString& variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0),
                           variable.section(QLatin1Char('='), 1));
    // QProcess takes a copy, so the preload branch below has to hand over the environment again
    // after changing it.
    process.setProcessEnvironment(environment);
    if (!preload.isEmpty()) {
        environment.insert(QStringLiteral("LD_PRELOAD"), preload);
        // A sanitized tool would otherwise refuse a library loaded before its runtime.
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        // Options already set are kept and joined with a colon: detect_leaks=0 becomes
        // detect_leaks=0:verify_asan_link_order=0. Replacing the value would silently drop what
        // the caller of the tests had asked of the sanitizer.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizer + (sanitizer.isEmpty() ? "" : ":") +
                               QStringLiteral("verify_asan_link_order=0"));
        process.setProcessEnvironment(environment);
    }
    if (shell_prefix.isEmpty()) {
        process.start(QStringLiteral(BATCH_TOOL_PATH), arguments);
    } else {
        // Limits set by the shell are inherited by the tool it turns into.
        QStringList quoted;
        // Single quotes keep spaces and shell characters in the temporary paths literal, so the
        // tool gets the same arguments as when started directly.
        for (const QString& argument : arguments)
            quoted.append(QLatin1Char('\'') + argument + QLatin1Char('\''));
        // With exec the shell is replaced by the tool, so the exit status and a fatal signal are
        // the tool's own and not the shell's account of them. The prefix has to end its last
        // command itself, as in "ulimit -f 9;", since exec follows right after it.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), shell_prefix + QStringLiteral(" exec '") +
                                                 QStringLiteral(BATCH_TOOL_PATH) +
                                                 QStringLiteral("' ") + quoted.join(' ')});
    }
    run_result result;
    // A minute is the bound for one run. When it passes, the default result is returned and the
    // QProcess, destroyed on the way out, kills the tool and waits for it, so no run is left
    // behind to disturb the next test.
    if (!process.waitForFinished(60000))
        return result;
    // On Unix, CrashExit means that a signal ended the process. exitCode says nothing useful then,
    // so killed is set and status keeps its -1.
    if (process.exitStatus() != QProcess::NormalExit) {
        result.killed = true;
        return result;
    }
    result.status = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The form fill_complete_form types, with a few more values the window test sets.
form_model typed_model() {
    // Twelve records at five a file make files of 5, 5 and 2 records. Many expectations below rest
    // on that: three files, names with notes_5, notes_5 and notes_2, and the numbers ЗВ-98-Б to
    // ЗВ-109-Б. Changing the counts here changes those tests too.
    form_model model = complete_form();
    model.structure = QStringLiteral("две\nстроки");
    model.total_results = 12;
    model.results_in_app = 5;
    return model;
}

// The tool's line for one sticker on `instruments` fit instruments.
QString shared_sticker_warning(int instruments) {
    // Holds the whole line with its newline, since several tests compare it with everything on
    // stderr. The sticker number is the one that typed_model carries, so the text fits batches of
    // that template alone.
    return QStringLiteral("Предупреждение: Номер наклейки 12345678901 — один на все пригодные СИ "
                          "партии (%1 шт.), а наклейка клеится на один СИ. Каждому СИ свою "
                          "наклейку по порядку даёт --sticker-run.\n")
        .arg(instruments);
}

// The name is fixed, so a second call on the same directory writes over the first template; tests
// that try several models in turn use that and need no clean-up. save_template gives a value that
// counts as true when it fails, and the caller then gets an empty path.
QString saved(const QTemporaryDir& directory, const form_model& model) {
    const QString path = directory.filePath(QStringLiteral("template.json"));
    return save_template(path, model) ? QString() : path;
}

// Names of this batch's part under the minutes now and next, so that the tool
// meets them whichever minute it starts in.
QStringList names_of_part(const QString& part_and_count) {
    // For "2_notes_5" at 10:30 on 6 May 2024 this gives
    // 202405061030_12345-67_part_2_notes_5_cifer_АБВ.xml and the same with 1031. Two names cover
    // one turn of the minute between this call and the tool's start.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList names;
    for (const QDateTime& minute : {now, now.addSecs(60)})
        names.append(minute.toString(QStringLiteral("yyyyMMddHHmm")) +
                     QStringLiteral("_12345-67_part_%1_cifer_АБВ.xml").arg(part_and_count));
    return names;
}

// Hidden entries and directories are listed too, so that a temporary file left behind or a folder
// made by mistake shows up in a comparison that expects nothing new.
QStringList entries_of(const QString& directory) {
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The tool's sentence for a batch that broke off with files standing. Tests of such a batch look
// for it, and tests of a refusal before the first file check that it is missing.
const QString earlier_kept = QStringLiteral("Файлы, записанные до него, сохранены.");

// A short write counts as a failure as well as a file that does not open; both give an empty path.
// The file is closed as the function returns, so its bytes have left Qt's buffer before the tool
// is started on it.
QString written_file(const QTemporaryDir& directory, const QString& name, const QByteArray& bytes) {
    const QString path = directory.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A file that cannot be opened gives the same empty array as an empty file. Where two readings are
// compared, at least one has to be checked some other way, or two failed readings would pass as
// equal.
QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The journal's batches as another program reads them, newest first.
std::vector<journal_batch> batches_in(const QString& location) {
    // The journal is opened anew through the same code that the tool uses, after the tool has
    // gone. A failure prints its reason and gives an empty list, so the count compared by the
    // caller fails with the cause beside it in the log.
    const journal::opened opened = journal::open(location);
    if (!opened.handle) {
        qWarning("%s", qPrintable(opened.failure));
        return {};
    }
    return opened.handle->list_batches().batches;
}

// The batch is named by the id that batches_in returns. A journal that does not open gives no
// files, which the callers' comparisons with the folder's contents then show.
std::vector<journal_file> files_in_journal(const QString& location, qint64 batch) {
    const journal::opened opened = journal::open(location);
    return opened.handle ? opened.handle->files_of(batch).files : std::vector<journal_file>();
}

// Runs `statements` on a SQLite file of the test's own, outside the journal.
bool run_sql(const QString& path, const QStringList& statements) {
    // One fixed connection name is enough, because the connection is removed again before the
    // function returns. Two calls at once would collide on it.
    const QString name = QStringLiteral("test_batch_tool_raw");
    bool ok = true;
    {
        // The inner block ends the database object, and with it the use of the connection, before
        // removeDatabase is called. Qt warns that a connection is still in use when a handle to it
        // outlives that call.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        ok = database.open();
        // The && stops at the first failure: later statements are not sent once one has failed or
        // the file did not open, and the caller gets false.
        for (const QString& statement : statements)
            ok = ok && QSqlQuery(database).exec(statement);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

// Most tests follow one pattern: a form is saved as a template in a temporary folder, the tool is
// run on it, and its exit status, its two texts and the folder are compared. The statuses expected
// are 0 for done, 1 for a refusal or a gap in the journal, 2 for a failed write or flush and 64
// for a wrong command line. Where the window or the core can give the expected value, it is taken
// from there.
class test_batch_tool final : public QObject {
    Q_OBJECT
private slots:
    void writesTheWindowsBytes();
    void typedCharactersReachBothAlike();
    void summaryAndOverrides();
    void stickerRunNamedWithItsNext_data();
    void stickerRunNamedWithItsNext();
    void incompleteTemplateWritesNothing();
    void unreadableTemplate();
    void failingDirectoryKeepsCompletedFiles();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void oneStickerOnManyIsWarnedNotRefused_data();
    void oneStickerOnManyIsWarnedNotRefused();
    void automaticCountAndSizeWarning();
    void existingBatchIsReplacedOnlyWhenAsked();
    void replacingAcrossMinutesLeavesTheNewBatchOnly();
    void nameTakenWhileWritingIsKept_data();
    void nameTakenWhileWritingIsKept();
    void directoryUnderANameIsRefusedUpFront_data();
    void directoryUnderANameIsRefusedUpFront();
    void registryBoxAndToolListTheSameRules_data();
    void registryBoxAndToolListTheSameRules();
    void sameNamesAsStoredAreFound();
    void refusedBeforeAnyFile_data();
    void refusedBeforeAnyFile();
    void failingFlushSaysSo();
    void registryRulesRefuseUnlessIgnored_data();
    void registryRulesRefuseUnlessIgnored();
    void numbersFromAFile();
    void listProblemsWriteNothing_data();
    void listProblemsWriteNothing();
    void listProblemsEscapedAndCapped();
    void listFromAFifoRefused();
    void listHeaderIsNeverGuessed_data();
    void listHeaderIsNeverGuessed();
    void summaryJsonMatchesTheFiles_data();
    void summaryJsonMatchesTheFiles();
    void summaryJsonTellsWhyNot_data();
    void summaryJsonTellsWhyNot();
    void summaryJsonListsTheFilesThatStand();
    void missingOutputDirectoryIsMade();
    void notEnoughSpaceRefusedUpFront_data();
    void notEnoughSpaceRefusedUpFront();
    void dryRunWritesNothingAndSizesMatch_data();
    void dryRunWritesNothingAndSizesMatch();
    void parserMessagesInRussian_data();
    void parserMessagesInRussian();
    void repeatsRefusedBeforeAnyFile_data();
    void repeatsRefusedBeforeAnyFile();
    void allowedRepeatIsWrittenAndRecorded();
    void journalDefaultConfiguredOrNone_data();
    void journalDefaultConfiguredOrNone();
    void unreachableJournalRefusedAndLeftAsItWas_data();
    void unreachableJournalRefusedAndLeftAsItWas();
    void killedAfterSecondFileLeavesEntryUnfinished();
    void journalFailingMidBatchKeepsTheFiles();
};

void test_batch_tool::writesTheWindowsBytes() {
    QTemporaryDir by_window;
    QTemporaryDir by_tool;
    QTemporaryDir work;

    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fill_complete_form(window);
    // These values repeat by hand what typed_model sets, field by field, because the window has to
    // be filled by typing. A value changed in one place has to be changed in the other, or the two
    // folders differ.
    type_into(widget_named<QLineEdit>(window, "lineEdit_27"), QStringLiteral("98"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_5"), QStringLiteral("ЗВ-"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_25"), QStringLiteral("-Б"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_14"), QStringLiteral("Иванов"));
    widget_named<QTextEdit>(window, "textEdit_2")->setPlainText(QStringLiteral("две\nстроки"));
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(12);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(5);
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    // The seam stands in for the folder dialog, which would otherwise wait for a person.
    window.choose_directory = [&by_window] { return by_window.path(); };
    // One sticker on twelve instruments is asked about, and written as asked.
    modal_answers sticker_box({click_button(QStringLiteral("Создать"))});
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QVERIFY(sticker_box.all_answered());
    QVERIFY(generation_ended(window));

    const QString path = saved(work, typed_model());
    QVERIFY(!path.isEmpty());
    const run_result result = run_tool({path, QStringLiteral("--output"), by_tool.path()});
    QCOMPARE(result.status, 0);

    // files_in gives the contents under names without their leading minute, as the last check
    // shows: the first key starts with the underscore after the stamp. The window and the tool may
    // therefore run in different minutes and still be compared key by key and byte by byte.
    const auto window_files = written::files_in(by_window.path());
    QCOMPARE(window_files.size(), 3);
    QCOMPARE(written::files_in(by_tool.path()), window_files);
    QVERIFY(window_files.firstKey().startsWith(QStringLiteral("_12345-67_part_1_notes_5_")));
}

// A no-break space ("220 В" is ordinary Russian typing) and Shift+Enter's line
// separator in a template: the window opens it and saves it unchanged, and
// writes the same bytes as the tool, the separator as a line break.
void test_batch_tool::typedCharactersReachBothAlike() {
    QTemporaryDir work;
    QTemporaryDir by_window;
    QTemporaryDir by_tool;
    form_model model = typed_model();
    model.numbers.stickers = sticker_mode::run; // a sticker each: no question stops the window
    model.other = QStringLiteral("сеть 220\u00a0В");
    model.structure = QStringLiteral("весы\u00a0ВК-600\u2028блок питания\nкабель");
    model.additional_info = QStringLiteral("a\u00a0b\u2028c");
    const QString path = saved(work, model);
    QVERIFY(!path.isEmpty());
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The exact bytes are kept, and not the model read back from them, so that the comparison
    // after saving again also catches a change in order, spacing or escapes.
    const QByteArray template_text = original.readAll();

    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.choose_template_to_open = [path] { return path; };
    widget_named<QAction>(window, "action_open_template")->trigger();
    // Compared before saving, so that a character lost while opening the template is told apart
    // from one lost while writing it.
    QVERIFY(window.current_form() == model);
    const QString again = work.filePath(QStringLiteral("again.json"));
    window.choose_template_to_save = [again] { return again; };
    widget_named<QAction>(window, "action_save_template_as")->trigger();
    QFile saved_again(again);
    QVERIFY(saved_again.open(QIODevice::ReadOnly));
    QCOMPARE(saved_again.readAll(), template_text);

    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    window.choose_directory = [&by_window] { return by_window.path(); };
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    const run_result result = run_tool({path, QStringLiteral("--output"), by_tool.path()});
    QCOMPARE(result.status, 0);

    const auto window_files = written::files_in(by_window.path());
    QCOMPARE(window_files.size(), 3);
    QCOMPARE(written::files_in(by_tool.path()), window_files);
    const QByteArray first = window_files.first();
    // C2 A0 is the no-break space in UTF-8: it has to arrive as itself and not as an ordinary
    // space.
    QVERIFY(first.contains("<kvel:other>сеть 220\xC2\xA0В</kvel:other>"));
    // The line separator and the plain newline both come out as CR LF, so three lines typed in two
    // ways look the same in the file.
    QVERIFY(first.contains("<kvel:structure>весы\xC2\xA0ВК-600\r\nблок питания\r\nкабель"
                           "</kvel:structure>"));
    // The literal is split because a hex escape takes as many hex digits as follow it: written
    // together, the b after A0 would be read as part of the escape.
    QVERIFY(first.contains("<kvel:additional_info>a\xC2\xA0"
                           "b\r\nc</kvel:additional_info>"));
}

void test_batch_tool::summaryAndOverrides() {
    QTemporaryDir work;
    QTemporaryDir output;
    const QString path = saved(work, typed_model());
    // The template says 12 records at 5 a file; the options make it 7 at 3, so files of 3, 3 and
    // 1. From -0002 the seven numbers run to 4.
    const run_result result =
        run_tool({path, QStringLiteral("-o"), output.path(), QStringLiteral("--instruments"),
                  QStringLiteral("7"), QStringLiteral("--per-file"), QStringLiteral("3"),
                  QStringLiteral("--counter"), QStringLiteral("-0002")});
    QCOMPARE(result.status, 0);
    // Not a terminal: no progress bar; one sticker on seven instruments is told.
    QCOMPARE(result.err, shared_sticker_warning(7));

    const QDir dir(output.path());
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(names.size(), 3);
    qint64 bytes = 0;
    // The sizes are added up from the disk, so the byte count in the summary is checked against
    // what was really stored and not against the tool's own plan.
    for (const QString& name : names) {
        bytes += QFileInfo(dir.filePath(name)).size();
        QVERIFY(written::well_formed(dir.filePath(name)));
    }
    // The summary, then the ends of the batch: its numbers and its one sticker.
    const QRegularExpression summary(
        QStringLiteral("^Файлов: 3, записей: 7, байт: (\\d+), секунд: \\d+\\.\\d\\d\n"
                       "Номера: ЗВ--0002-Б – ЗВ-00004-Б\nНаклейка: 12345678901\n$"));
    const auto match = summary.match(result.out);
    QVERIFY2(match.hasMatch(), qPrintable(result.out));
    QCOMPARE(match.captured(1).toLongLong(), bytes);

    // The overridden counter runs from -0002 through zero, zero-filled to its width.
    QFile first(dir.filePath(names.first()));
    QVERIFY(first.open(QIODevice::ReadOnly));
    const QByteArray text = first.readAll();
    QVERIFY(text.contains("<kvel:manufactureNum>ЗВ--0002-Б</kvel:manufactureNum>"));
    QVERIFY(text.contains("<kvel:manufactureNum>ЗВ-00000-Б</kvel:manufactureNum>"));
}

// A sticker run is named by its ends and the sticker after it, after a real run
// and a dry run alike, so that the next batch can go on from there.
void test_batch_tool::stickerRunNamedWithItsNext_data() {
    QTest::addColumn<bool>("dry");
    QTest::newRow("written") << false;
    QTest::newRow("dry run") << true;
}

void test_batch_tool::stickerRunNamedWithItsNext() {
    QFETCH(bool, dry);
    QTemporaryDir work;
    QTemporaryDir output;
    const QString path = saved(work, typed_model());
    // Four instruments take stickers 998 to 1001 and numbers 98 to 101, so the next sticker is
    // 1002. Without a journal the run depends on the template and these options alone.
    QStringList arguments{path,
                          QStringLiteral("-o"),
                          output.path(),
                          QStringLiteral("--instruments"),
                          QStringLiteral("4"),
                          QStringLiteral("--sticker-run"),
                          QStringLiteral("00000000998"),
                          QStringLiteral("--no-journal")};
    if (dry)
        arguments << QStringLiteral("--dry-run");
    const run_result result = run_tool(arguments);
    QCOMPARE(result.status, 0);
    // The lines before these differ between a real run and a dry one, so the end of the text is
    // compared; it also proves that nothing follows the next sticker.
    QVERIFY2(result.out.endsWith(QStringLiteral("Номера: ЗВ-98-Б – ЗВ-101-Б\n"
                                                "Наклейки: 00000000998 – 00000001001\n"
                                                "Следующая наклейка: 00000001002\n")),
             qPrintable(result.out));
}

void test_batch_tool::incompleteTemplateWritesNothing() {
    QTemporaryDir work;
    QTemporaryDir output;
    form_model model = typed_model();
    // Three gaps at once: a field of spaces counts as empty, an unfit result needs its reason, and
    // the two dates are equal. The report has to list them together, grouped by the window's tabs,
    // so that one run tells the operator everything to fill in.
    model.modification = QStringLiteral("   ");
    model.fit = false;
    model.validDate = model.vrfDate;
    const QString path = saved(work, model);

    const run_result result = run_tool({path, QStringLiteral("--output"), output.path()});
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, QStringLiteral("Шаблон заполнен не полностью; файлы не записаны.\n"
                                        "Вкладка «Сведения о СИ»:\n"
                                        "  - «Модификация»: не заполнено\n"
                                        "Вкладка «Сведения о поверке»:\n"
                                        "  - «Причина непригодности»: не заполнено\n"
                                        "  - Даты не могут быть одинаковыми\n"));
    // Asked with hidden entries and directories, so that a temporary file begun before the check
    // would be found as well.
    QCOMPARE(QDir(output.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    // A type that cannot be part of a file name stops the batch before any file.
    form_model slashed = typed_model();
    // The slash separates directories, so a name with it would point into another folder. The
    // message names the field and the character, since the operator knows the field and not the
    // file name built from it.
    slashed.mitypeNumber = QStringLiteral("12/34");
    const run_result name = run_tool({saved(work, slashed), QStringLiteral("-o"), output.path()});
    QCOMPARE(name.status, 1);
    QCOMPARE(name.err, QStringLiteral("Файлы не записаны: Тип СИ содержит недопустимый в имени "
                                      "файла символ «/»\n"));
    QCOMPARE(QDir(output.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    // Nor can an escape sequence, which would reach every listing of the directory.
    form_model escaped = typed_model();
    // The sequence clears a terminal's screen when printed. The refusal has to show the character
    // as its code U+001b, or the message itself would do what is being refused.
    escaped.signCipher = QStringLiteral("аб\x1b[2Jв");
    const run_result control =
        run_tool({saved(work, escaped), QStringLiteral("-o"), output.path()});
    QCOMPARE(control.status, 1);
    QCOMPARE(control.err, QStringLiteral("Файлы не записаны: Условный шифр знака поверки содержит "
                                         "недопустимый в имени файла символ «U+001b»\n"));
    QCOMPARE(QDir(output.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    // Sixty pages without their type: the first fifty, then how many more.
    form_model pages = typed_model();
    // Sixty entries without their type give sixty problems of one kind, ten more than the report
    // lists one by one.
    for (int page = 0; page < 60; ++page)
        pages.measuring_instruments.push_back({QString(), QStringLiteral("1"), QString()});
    const run_result many = run_tool({saved(work, pages), QStringLiteral("-o"), output.path()});
    QCOMPARE(many.status, 1);
    const QStringList lines = many.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The heading and the tab's name, fifty problems and the closing count make 53 lines; 60 - 50
    // leaves the 10 named in the last.
    QCOMPARE(lines.size(), 2 + 50 + 1);
    QCOMPARE(lines.at(2), QStringLiteral("  - Первая страница «СИ», «Регистрационный № типа "
                                         "СИ»: не заполнено"));
    QCOMPARE(lines.last(), QStringLiteral("  - и ещё 10"));
}

void test_batch_tool::unreadableTemplate() {
    QTemporaryDir work;
    QTemporaryDir output;
    const QString path = work.filePath(QStringLiteral("broken.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Well-formed JSON with the right format name, so the version number is what the tool has to
    // refuse. The message must name both the path and the version found.
    file.write("{\"format\": \"veltora-template\", \"version\": 7}");
    file.close();

    const run_result result = run_tool({path, QStringLiteral("--output"), output.path()});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(path) && result.err.contains(QStringLiteral("версии 7")),
             qPrintable(result.err));
    QCOMPARE(QDir(output.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// The file-size limit of the shell stands for a disk that fills during part 2:
// part 1 stays, part 2 leaves nothing behind, and the message names it.
void test_batch_tool::failingDirectoryKeepsCompletedFiles() {
    QTemporaryDir work;
    QTemporaryDir output;
    form_model model = typed_model();
    // Part 1 holds 1 to 1000 and part 2 holds 1001 to 2000. Against its counterpart, 9 numbers
    // gain three digits, 90 gain two and 900 gain one: 27 + 180 + 900 = 1107 characters more for
    // the numbers alone. That is what lets one size limit pass part 1 and stop part 2.
    model.serial_counter = QStringLiteral("1"); // part 2's counters are longer
    model.total_results = 3000;
    model.results_in_app = 1000;
    const QString path = saved(work, model);
    const std::vector<qint64> sizes = batch_job::of(model)->sizes().file_sizes(1000);
    // The limit below is part 1's size rounded up to a whole block, so up to 511 bytes above it.
    // Part 2 has to be larger by more than a block, or it could slip under the limit and the test
    // would prove nothing.
    QVERIFY(sizes[1] - sizes[0] > 512);
    // Rounded up, so that part 1 fits: 1000 bytes give (1000 + 511) / 512 = 2 blocks, a limit of
    // 1024 bytes.
    const qint64 blocks = (sizes[0] + 511) / 512; // ulimit -f counts 512-byte blocks in sh

    // Writing past the limit raises SIGXFSZ, which would kill the tool. An ignored signal stays
    // ignored across exec, so the write fails with an error instead and the tool has to deal with
    // it as with a full disk.
    const run_result result = run_tool({path, QStringLiteral("--output"), output.path()},
                                       QStringLiteral("trap '' XFSZ; ulimit -f %1;").arg(blocks));
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.startsWith(QStringLiteral("Не удалось записать файл ") + output.path()),
             qPrintable(result.err));
    QVERIFY(result.err.contains(QStringLiteral("_part_2_notes_1000_")));
    // Hidden files are listed too: a half-written part 2 under a temporary name would make the
    // count 2.
    const QStringList left = QDir(output.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), 1);
    QVERIFY(left.first().contains(QStringLiteral("_part_1_notes_1000_")));
    // Part 1 has to be whole and not just present, so its size is compared with the one computed
    // beforehand.
    QCOMPARE(QFileInfo(output.filePath(left.first())).size(), sizes[0]);

    QVERIFY(result.err.contains(earlier_kept));
}

// The templates and lists named here are not made by the test, so these rows also show that the
// command line is judged before a file is looked for: a missing template would otherwise be what
// the tool complains about.
void test_batch_tool::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no template") << QStringList{"-o", "/tmp"} << "нужен ровно один файл шаблона";
    QTest::newRow("two templates")
        << QStringList{"a.json", "b.json", "-o", "/tmp"} << "нужен ровно один файл шаблона";
    QTest::newRow("no output") << QStringList{"a.json"} << "не указан каталог";
    QTest::newRow("unknown option") << QStringList{"a.json", "-o", "/tmp", "--colour"} << "colour";
    // The largest count allowed is 5000, so 5001 is the first value refused.
    QTest::newRow("per-file out of range")
        << QStringList{"a.json", "-o", "/tmp", "--per-file", "5001"} << "--per-file";
    QTest::newRow("per-file not a number")
        << QStringList{"a.json", "-o", "/tmp", "--per-file", "many"} << "--per-file";
    QTest::newRow("no instruments")
        << QStringList{"a.json", "-o", "/tmp", "--instruments", "0"} << "--instruments";
    // 65 digits are one more than the field takes. The value is a whole number, so the length is
    // the sole reason to refuse it.
    QTest::newRow("counter longer than its field")
        << QStringList{"a.json", "-o", "/tmp", "--counter", QString(65, QLatin1Char('1'))}
        << "--counter";
    QTest::newRow("empty counter")
        << QStringList{"a.json", "-o", "/tmp", "--counter", ""} << "--counter: нужно целое число";
    QTest::newRow("counter with a letter")
        << QStringList{"a.json", "-o", "/tmp", "--counter", "12a"}
        << "--counter: нужно целое число";
    QTest::newRow("a column without a list")
        << QStringList{"a.json", "-o", "/tmp", "--numbers-column", "2"} << "--numbers-column";
    QTest::newRow("a header without a list")
        << QStringList{"a.json", "-o", "/tmp", "--header"} << "--header: только вместе с --numbers";
    QTest::newRow("no header without a list") << QStringList{"a.json", "-o", "/tmp", "--no-header"}
                                              << "--no-header: только вместе с --numbers";
    QTest::newRow("a header and no header")
        << QStringList{"a.json", "-o", "/tmp", "--numbers", "n.csv", "--header", "--no-header"}
        << "--header и --no-header: взаимоисключающие параметры";
    // A list fixes how many instruments there are, so a second size could contradict it. The tool
    // refuses the pair and does not choose one of the two.
    QTest::newRow("a list and a batch size")
        << QStringList{"a.json", "-o", "/tmp", "--numbers", "n.csv", "--instruments", "5"}
        << "с --numbers размер партии задаёт список";
    QTest::newRow("column 0") << QStringList{"a.json",    "-o",    "/tmp",
                                             "--numbers", "n.csv", "--stickers-column",
                                             "0"}
                              << "--stickers-column: нужно целое число от 1";
    // Two sources for the same sticker numbers. As above, the choice is left to the operator.
    QTest::newRow("stickers both from a run and from the list")
        << QStringList{"a.json",     "-o",
                       "/tmp",       "--numbers",
                       "n.csv",      "--stickers-column",
                       "2",          "--sticker-run",
                       "00000000001"}
        << "либо по порядку, либо из списка";
}

void test_batch_tool::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const run_result result = run_tool(arguments);
    // 64 is the usual Unix status for a wrong command line. It differs from the 1 of a refused
    // batch, so that a script can tell its own mistake from a problem with the data.
    QCOMPARE(result.status, 64);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

void test_batch_tool::helpAndVersion() {
    const run_result help = run_tool({QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.contains(QStringLiteral("--per-file <ЧИСЛО|auto>")));
    QVERIFY(help.out.contains(QStringLiteral("Параметры:")));
    QVERIFY(help.out.contains(QStringLiteral("--ignore-registry-rules")));
    QVERIFY(help.out.contains(QStringLiteral("--dry-run")));
    // Every exit status, after the options.
    const int statuses = help.out.indexOf(QStringLiteral("\nКоды завершения:\n"));
    QVERIFY2(statuses > help.out.indexOf(QStringLiteral("Параметры:")), qPrintable(help.out));
    // The spaces and the line break are part of the search, so that a digit elsewhere in the help
    // is not taken for a status line.
    for (const char* status : {"\n  0   ", "\n  1   ", "\n  2   ", "\n  64  "})
        QVERIFY2(help.out.indexOf(QString::fromLatin1(status)) > statuses, status);
    const run_result version = run_tool({QStringLiteral("--version")});
    QCOMPARE(version.status, 0);
    QVERIFY(version.out.startsWith(QStringLiteral("veltora-batch ")));
}

// About 5 kB a record, within the registry's rules: 5000 in one file pass the
// limit and get a warning; auto gives the count that fits.
void test_batch_tool::oneStickerOnManyIsWarnedNotRefused_data() {
    QTest::addColumn<QStringList>("options");
    // Whether a file is expected afterwards; the status and the warning are the same in the three
    // rows.
    QTest::addColumn<bool>("writes");
    QTest::newRow("written") << QStringList() << true;
    QTest::newRow("dry run") << QStringList{QStringLiteral("--dry-run")} << false;
    QTest::newRow("registry rules waived")
        << QStringList{QStringLiteral("--ignore-registry-rules")} << true;
}

// The registry takes one sticker on every instrument, so the tool writes and
// exits 0, as a script expects; but it says so on stderr whatever the options,
// since --ignore-registry-rules waives only what the registry refuses.
void test_batch_tool::oneStickerOnManyIsWarnedNotRefused() {
    QFETCH(QStringList, options);
    QFETCH(bool, writes);
    QTemporaryDir work;
    QTemporaryDir output;
    const QString path = saved(work, typed_model());
    // Forty records at forty a file make one file, so a count of 1 or 0 tells a written batch from
    // a tried one.
    const run_result result =
        run_tool(QStringList{path, QStringLiteral("-o"), output.path(), QStringLiteral("-n"),
                             QStringLiteral("40"), QStringLiteral("-p"), QStringLiteral("40"),
                             QStringLiteral("--no-journal")} +
                 options);
    QCOMPARE(result.status, 0);
    // Compared with the whole of stderr: the warning comes once, and the waived rules add nothing
    // of their own.
    QCOMPARE(result.err, shared_sticker_warning(40));
    QCOMPARE(QDir(output.path()).entryList(QDir::Files).size(), writes ? 1 : 0);

    // One instrument, or a run: nothing to say.
    const run_result one =
        run_tool(QStringList{path, QStringLiteral("--dry-run"), QStringLiteral("-n"),
                             QStringLiteral("1"), QStringLiteral("--no-journal")});
    QCOMPARE(one.err, QString());
    // The run starts at the number that caused the warning above. With forty different stickers
    // the same size of batch passes without a word.
    const run_result run =
        run_tool(QStringList{path, QStringLiteral("--dry-run"), QStringLiteral("-n"),
                             QStringLiteral("40"), QStringLiteral("--sticker-run"),
                             QStringLiteral("12345678901"), QStringLiteral("--no-journal")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QString());
}

void test_batch_tool::automaticCountAndSizeWarning() {
    QTemporaryDir work;
    QTemporaryDir over;
    QTemporaryDir fitting;
    form_model model = typed_model();
    // The letter takes two bytes in UTF-8, so the two fields alone add 4096 bytes to a record, and
    // a thousand or so records reach the limit of 5 000 000 bytes.
    model.structure = QString(1024, QChar(u'ж'));
    model.additional_info = QString(1024, QChar(u'ж'));
    model.total_results = 5000;
    model.results_in_app = 5000;
    model.numbers.stickers = sticker_mode::run; // a sticker each, as the tool advises
    const QString path = saved(work, model);
    // Taken from the core and not written out as a number, so that a change in the record's text
    // does not break the test. The check after it makes sure that one file of 5000 is really too
    // large and that there is something to divide.
    const int count = batch_job::of(model)->sizes().largest_fitting();
    QVERIFY(count > 1 && count < 5000);

    // A file over the registry's limit is a broken rule like any other: refused
    // before anything is written, unless the operator waives the rules.
    const run_result refused = run_tool({path, QStringLiteral("-o"), over.path()});
    QCOMPARE(refused.status, 1);
    QCOMPARE(refused.err,
             QStringLiteral("Реестр не примет эти файлы; файлы не записаны:\n"
                            "  - Сведения о СИ — Файл: не больше 5 000 000 байт (больше: 1 из "
                            "1; уместится при %1 записях в файле)\n"
                            "Число записей в файле, при котором файлы уместятся, выбирает "
                            "--per-file auto.\n"
                            "Чтобы записать их всё равно, добавьте --ignore-registry-rules.\n")
                 .arg(count));
    QVERIFY(QDir(over.path()).entryList(QDir::Files).isEmpty());

    const run_result too_big = run_tool(
        {path, QStringLiteral("-o"), over.path(), QStringLiteral("--ignore-registry-rules")});
    // The waived rule becomes a warning with the same count that fits, and the run ends as a
    // success.
    QCOMPARE(too_big.status, 0);
    QCOMPARE(too_big.err, QStringLiteral("Предупреждение: файлов больше 5 000 000 байт: 1 (реестр "
                                         "такие не принимает); уместится при %1 записях в файле.\n")
                              .arg(count));

    const run_result automatic = run_tool(
        {path, QStringLiteral("-o"), fitting.path(), QStringLiteral("-p"), QStringLiteral("auto")});
    QCOMPARE(automatic.status, 0);
    QCOMPARE(automatic.err, QString());
    const QDir dir(fitting.path());
    const QStringList names = dir.entryList(QDir::Files);
    // The number of files is rounded up: if 970 records fitted, 5000 would need (5000 + 969) / 970
    // = 6.
    QCOMPARE(names.size(), (5000 + count - 1) / count);
    // A file's name carries its own number of records. The last file has fewer than the others
    // unless the count divides 5000 exactly, so either one name lacks the full count or the
    // remainder is zero.
    QVERIFY(names.filter(QStringLiteral("_notes_%1_").arg(count)).size() == names.size() - 1 ||
            5000 % count == 0);
    for (const QString& name : names)
        QVERIFY(QFileInfo(dir.filePath(name)).size() <= registry_file_limit);
}

// A file of this batch left by an earlier run, planted under the names of this
// minute and the next, so that the tool meets it whichever minute it starts in.
void test_batch_tool::existingBatchIsReplacedOnlyWhenAsked() {
    QTemporaryDir work;
    QTemporaryDir output;
    const QString path = saved(work, typed_model());
    const QDateTime now = QDateTime::currentDateTime();
    QStringList planted;
    // Only part 2 is planted. Part 1 is free, so a tool that looked at names one at a time while
    // writing would leave a new part 1 behind, and the comparison of entries below would show it.
    for (const QDateTime& minute : {now, now.addSecs(60)}) {
        const QString name = minute.toString(QStringLiteral("yyyyMMddHHmm")) +
                             QStringLiteral("_12345-67_part_2_notes_5_cifer_АБВ.xml");
        QFile file(QDir(output.path()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("earlier batch") > 0);
        planted.append(name);
    }

    const run_result refused = run_tool({path, QStringLiteral("-o"), output.path()});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("--replace")), qPrintable(refused.err));
    // Which of the two names was in the way depends on the minute in which the tool ran, so either
    // is accepted.
    QVERIFY2(refused.err.contains(planted.first()) || refused.err.contains(planted.last()),
             qPrintable(refused.err));
    QDir dir(output.path());
    // The folder holds the two planted files and nothing else. The later minute sorts after the
    // earlier, so the sorted listing has the order in which they were planted.
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), planted);
    for (const QString& name : planted) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier batch"));
    }

    const run_result replaced =
        run_tool({path, QStringLiteral("-o"), output.path(), QStringLiteral("--replace")});
    QCOMPARE(replaced.status, 0);
    int replaced_files = 0;
    for (const QString& name : planted) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The planted text marks the files that are still the old ones. A file whose text has
        // changed must be a complete document, not the old file partly written over.
        if (file.readAll() != "earlier batch") {
            ++replaced_files;
            QVERIFY(written::well_formed(dir.filePath(name)));
        }
    }
    // The tool writes part 2 under one minute, so one planted name is taken over and the other,
    // which is not a name of this batch, stays.
    QCOMPARE(replaced_files, 1);
    // The batch's three parts beside the planted file it did not replace.
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden).size(), 4);
}

namespace {

// A batch whose every file is started a minute after the one before (the
// clock turns with each file started), so that its parts carry successive minutes.
const QString minute_per_file = QStringLiteral(MINUTE_PER_FILE_PATH);

QString stamp_of(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyyMMddHHmm"));
}

// For the stamp 202405061030, part 2 and 5 records this gives
// 202405061030_12345-67_part_2_notes_5_cifer_АБВ.xml. The fixed middle and end come from
// typed_model, so a test that changes the type or the cipher cannot use it.
QString tool_part_name(const QString& stamp, int part, int records) {
    return QStringLiteral("%1_12345-67_part_%2_notes_%3_cifer_АБВ.xml")
        .arg(stamp)
        .arg(part)
        .arg(records);
}

} // namespace

// The same batch twice in a minute, the second time with --replace and a
// minute passing with each file: the agreed files of the later parts, which the
// new batch did not write over, are removed after it, and said so.
void test_batch_tool::replacingAcrossMinutesLeavesTheNewBatchOnly() {
    QTemporaryDir work;
    QTemporaryDir output;
    const QString path = saved(work, typed_model());
    // Both runs have to begin in the minute noted below, so the test starts with at least ten
    // seconds of it left. The longest wait is from second 50 to the full minute, about ten
    // seconds, well under the timeout of fifteen.
    QTRY_VERIFY_WITH_TIMEOUT(QTime::currentTime().second() < 50, 15000);
    const QDateTime now = QDateTime::currentDateTime();
    QCOMPARE(run_tool({path, QStringLiteral("-o"), output.path()}).status, 0);
    const QStringList earlier = entries_of(output.path());
    // The order is that of the parts, because the names share the stamp and differ first in the
    // part number. The message checked below counts on earlier[1] being part 2.
    QCOMPARE(earlier,
             (QStringList{tool_part_name(stamp_of(now), 1, 5), tool_part_name(stamp_of(now), 2, 5),
                          tool_part_name(stamp_of(now), 3, 2)}));

    const run_result replaced =
        run_tool({path, QStringLiteral("-o"), output.path(), QStringLiteral("--replace")},
                 QString(), minute_per_file);
    QCOMPARE(replaced.status, 0);
    // Part 1 has the same minute as before and is written over. Parts 2 and 3 come one and two
    // minutes later, so their old files are not touched by the writing and have to be removed
    // afterwards.
    QStringList expected{tool_part_name(stamp_of(now), 1, 5),
                         tool_part_name(stamp_of(now.addSecs(60)), 2, 5),
                         tool_part_name(stamp_of(now.addSecs(120)), 3, 2)};
    QCOMPARE(entries_of(output.path()), expected);
    // Two files were left to remove, parts 2 and 3, and the first of them is named. Part 1 is not
    // counted, since its name was used again.
    QVERIFY2(replaced.out.contains(QStringLiteral("не перезаписанные новой (её файлы получили "
                                                  "имена следующей минуты): 2, первый: ") +
                                   earlier[1]),
             qPrintable(replaced.out));
    for (const QString& name : expected)
        QVERIFY(written::well_formed(output.filePath(name)));
}

void test_batch_tool::nameTakenWhileWritingIsKept_data() {
    QTest::addColumn<bool>("earlier_batch");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("nothing to replace") << false << QStringList();
    // The agreement covers the files found before writing. The name planted for the later minute
    // was not among them, so the option must not extend to it.
    QTest::newRow("--replace agreed to an earlier batch")
        << true << QStringList{QStringLiteral("--replace")};
}

// Part 2 is started a minute after part 1, under a name that another run took
// after the tool looked (planted in advance under that later minute). That name
// was never agreed to: it is kept, the batch stops there, part 1 stays, and the
// earlier batch agreed to stays whole, as it is only removed after a whole batch.
void test_batch_tool::nameTakenWhileWritingIsKept() {
    QFETCH(bool, earlier_batch);
    QFETCH(QStringList, options);
    QTemporaryDir work;
    QTemporaryDir output;
    const QString path = saved(work, typed_model());
    // As in the test above, the names expected are counted from the minute noted here, so the runs
    // need to begin well before it ends.
    QTRY_VERIFY_WITH_TIMEOUT(QTime::currentTime().second() < 50, 15000);
    const QDateTime now = QDateTime::currentDateTime();
    if (earlier_batch)
        QCOMPARE(run_tool({path, QStringLiteral("-o"), output.path()}).status, 0);
    const QStringList earlier = entries_of(output.path());
    // The name that part 2 will get: one minute after the start. It is planted before the tool
    // runs, but the names checked at the start carry the first minute, so the tool meets it only
    // when it comes to part 2.
    const QString taken = tool_part_name(stamp_of(now.addSecs(60)), 2, 5);
    QVERIFY(!written_file(output, taken, "another run's file").isEmpty());

    const run_result result =
        run_tool(QStringList{path, QStringLiteral("-o"), output.path()} + options, QString(),
                 minute_per_file);
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(QStringLiteral("появился в каталоге во время записи")),
             qPrintable(result.err));
    QVERIFY2(result.err.contains(taken), qPrintable(result.err));
    // Unlike a refusal at the start, part 1 is already there, so the message must say that it was
    // kept.
    QVERIFY2(result.err.contains(earlier_kept), qPrintable(result.err));
    QCOMPARE(written::contents(output.filePath(taken)), QByteArray("another run's file"));
    QStringList expected = earlier + QStringList{taken};
    // With an earlier batch, its part 1 has the same name as the new one and is already in the
    // list. Without one, the new part 1 is an entry more.
    if (!earlier_batch)
        expected << tool_part_name(stamp_of(now), 1, 5);
    // The planted name was added at the end and part 1 may follow it, while entries_of lists by
    // name; both sides need the same order.
    expected.sort();
    QCOMPARE(entries_of(output.path()), expected);
}

void test_batch_tool::directoryUnderANameIsRefusedUpFront_data() {
    QTest::addColumn<QString>("part_and_count");
    QTest::addColumn<QStringList>("options");

    // The first part and the last. Part 3 holds the 2 records left over, hence notes_2. A
    // directory in its way must stop the batch before part 1 is written, so the tool has to look
    // at the names of the whole batch first.
    for (const QString& part : {QStringLiteral("1_notes_5"), QStringLiteral("3_notes_2")}) {
        const QByteArray row = "part " + part.left(1).toLatin1();
        QTest::newRow(row) << part << QStringList();
        QTest::newRow(row + ", dry run") << part << QStringList{QStringLiteral("--dry-run")};
        QTest::newRow(row + ", --replace") << part << QStringList{QStringLiteral("--replace")};
    }
}

// A directory under a name of the batch: refused before the first file, with
// the directory named, whether writing, trying or replacing.
void test_batch_tool::directoryUnderANameIsRefusedUpFront() {
    QFETCH(QString, part_and_count);
    QFETCH(QStringList, options);
    QTemporaryDir work;
    QTemporaryDir output;
    const QString path = saved(work, typed_model());
    const QStringList in_the_way = names_of_part(part_and_count);
    // The folder inside makes the directory non-empty, so it can be neither replaced by a rename
    // nor taken away by a plain rmdir.
    for (const QString& name : in_the_way)
        QVERIFY(QDir(output.path()).mkpath(name + QStringLiteral("/inside")));
    const QStringList before = entries_of(output.path());

    const run_result result =
        run_tool(QStringList{path, QStringLiteral("-o"), output.path()} + options);
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("Файлы не записаны: ")), qPrintable(result.err));
    QVERIFY2(result.err.contains(in_the_way.first()) || result.err.contains(in_the_way.last()),
             qPrintable(result.err));
    QVERIFY2(!result.err.contains(earlier_kept), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    // Compared with the listing taken before the run: the directories stand as they were and no
    // part was added beside them.
    QCOMPARE(entries_of(output.path()), before);
}

void test_batch_tool::registryBoxAndToolListTheSameRules_data() {
    QTest::addColumn<form_model>("model");
    QTest::addColumn<QString>("size_line");

    // About 5 kB a record.
    // A sticker each: the rules the registry refuses, and nothing else, are listed.
    form_model big = typed_model();
    big.numbers.stickers = sticker_mode::run;
    // Two fields of 1024 two-byte letters make 4096 bytes, and the rest of the record brings it to
    // the 5 kB named above.
    big.structure = QString(1024, QChar(u'ж'));
    big.additional_info = QString(1024, QChar(u'ж'));
    big.total_results = 5000;
    big.results_in_app = 1500;
    const int fitting = batch_job::of(big)->sizes().largest_fitting();
    // Files of 1500, 1500, 1500 and 500 records: the first three over the limit.
    QVERIFY2(fitting >= 500 && fitting < 1500, qPrintable(QString::number(fitting)));
    const QString size_line = QStringLiteral("Сведения о СИ — Файл: не больше 5 000 000 байт "
                                             "(больше: 3 из 4; уместится при %1 записях в файле)")
                                  .arg(fitting);
    QTest::newRow("three files of four over the limit") << big << size_line;
    // A copy of the large form with a digit in the cipher. The batch now breaks two rules, and
    // neither side may stop at the first.
    form_model cipher = big;
    cipher.signCipher = QStringLiteral("гс1");
    QTest::newRow("a broken cipher and files over the limit") << cipher << size_line;
    form_model small = typed_model();
    small.numbers.stickers = sticker_mode::run;
    small.signCipher = QStringLiteral("гс1");
    QTest::newRow("files within the limit") << small << QString();
}

// The box before writing lists every rule the tool refuses the same batch for,
// the size of its files among them with the records per file that fit.
void test_batch_tool::registryBoxAndToolListTheSameRules() {
    QFETCH(form_model, model);
    QFETCH(QString, size_line);
    QTemporaryDir work;
    QTemporaryDir by_tool;
    QTemporaryDir by_window;

    // The tool gets the form through a saved template and the window gets the model itself, so the
    // two lists are compared for the same values.
    const run_result result = run_tool({saved(work, model), QStringLiteral("-o"), by_tool.path()});
    QCOMPARE(result.status, 1);
    QStringList tool_lines;
    // Keeps the listed rules and drops the heading and the advice about options, which belong to
    // the command line and have no match in the box. The four characters of the bullet are cut
    // off.
    for (const QString& line : result.err.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("  - ")))
            tool_lines << line.mid(4);

    main_window window;
    window.show();
    window.show_form(model);
    window.choose_directory = [&] { return by_window.path(); };
    // Cancelling answers the one box that is expected, and no file may follow; the folder is
    // checked at the end.
    modal_answers boxes({click_button(QStringLiteral("Отмена"))});
    // The button is waited for and not assumed, as it may be enabled a little after the form has
    // been shown.
    QTRY_VERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QVERIFY(generation_ended(window));
    QVERIFY(boxes.all_answered());
    QStringList box_lines = boxes.seen.front().text.split(QLatin1Char('\n'));
    QCOMPARE(box_lines.takeFirst(), QStringLiteral("Реестр не примет эти файлы:"));

    // The lists are compared as they come, so the order of the rules must agree as well as their
    // words.
    QCOMPARE(box_lines, tool_lines);
    // Guards against both lists lacking the size rule together: the line has to be there in the
    // rows that name one and absent in the row that does not.
    QCOMPARE(box_lines.contains(size_line), !size_line.isEmpty());
    QVERIFY(entries_of(by_window.path()).isEmpty());
    QVERIFY(entries_of(by_tool.path()).isEmpty());
}

// A lone surrogate in the type (our template writer keeps one) becomes whatever
// the encoder makes of it in the file name; a second run still sees the first.
void test_batch_tool::sameNamesAsStoredAreFound() {
    QTemporaryDir work;
    QTemporaryDir output;
    form_model model = typed_model();
    // Half of a surrogate pair stands for no character, so the stored name differs from the string
    // that the tool built. A check that compared the built string with the directory's listing
    // could miss the file.
    model.mitypeNumber = QStringLiteral("12345") + QChar(0xD800) + QStringLiteral("-67");
    const QString path = saved(work, model);
    QVERIFY(!path.isEmpty());
    // The second run finds the first one's files only if both fall in the same minute, since the
    // names begin with it.
    QTRY_VERIFY_WITH_TIMEOUT(QTime::currentTime().second() < 50, 15000);

    QCOMPARE(run_tool({path, QStringLiteral("-o"), output.path()}).status, 0);
    const QStringList first = entries_of(output.path());
    QCOMPARE(first.size(), 3);
    QMap<QString, QByteArray> before;
    // files_in gives its contents under names without the stamp, and the stamp yyyyMMddHHmm is 12
    // characters long, so mid(12) turns a full name into its key.
    for (const QString& name : first)
        before.insert(name, written::files_in(output.path()).value(name.mid(12)));

    // The same template and folder without --replace: the tool has to recognise its own names as
    // stored and refuse.
    const run_result again = run_tool({path, QStringLiteral("-o"), output.path()});
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(QStringLiteral("--replace")), qPrintable(again.err));
    QCOMPARE(entries_of(output.path()), first);
    for (const QString& name : first)
        QCOMPARE(written::files_in(output.path()).value(name.mid(12)), before.value(name));
}

void test_batch_tool::refusedBeforeAnyFile_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("message");

    // The words begin with the name of the file in the way, so these rows also check that the tool
    // points at that file and not at the longer path asked for.
    QTest::newRow("output is a file") << "file"
                                      << "plain не является каталогом.\n";
    QTest::newRow("output under a file") << "under a file"
                                         << "plain не является каталогом.\n";
    // A link to nowhere is no directory to write into, nor a name to create one under.
    QTest::newRow("a dangling link in the path") << "dangling link"
                                                 << "не удалось создать каталог ";
    QTest::newRow("name longer than the file system allows")
        << "long type"
        << "длиннее, чем допускает файловая система";
}

// Refused before any file: status 1, the reason, and no word of files kept.
void test_batch_tool::refusedBeforeAnyFile() {
    QFETCH(QString, obstacle);
    QFETCH(QString, message);

    // The obstacle is built first and the folder listed after it, so that before holds the
    // obstacle itself and the final comparison covers just what the tool did.
    QTemporaryDir work;
    QTemporaryDir output;
    form_model model = typed_model();
    QString directory = output.path();
    QString preload;
    if (obstacle == QLatin1String("file")) {
        directory = output.filePath(QStringLiteral("plain"));
        QFile plain(directory);
        // Opening for writing is enough to create the file. It stays empty, which is checked again
        // at the end.
        QVERIFY(plain.open(QIODevice::WriteOnly));
    } else if (obstacle == QLatin1String("dangling link")) {
        // The link's target is not created. Asking whether the link exists says no, since Qt
        // follows it, yet its name is taken, so making a directory there fails.
        QVERIFY(QFile::link(output.filePath(QStringLiteral("nowhere")),
                            output.filePath(QStringLiteral("link"))));
        directory = output.filePath(QStringLiteral("link/inner"));
    } else if (obstacle == QLatin1String("under a file")) {
        QFile plain(output.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        // Two levels below the file, so that the tool has to look up along the path to find what
        // really stands in the way.
        directory = output.filePath(QStringLiteral("plain/inner/deeper"));
    } else {
        // 77 bytes on a file system of 64-byte names.
        model.mitypeNumber = QString(32, QLatin1Char('T'));
        preload = QStringLiteral(SHORT_NAMES_PATH);
    }
    const QStringList before = entries_of(output.path());
    // Taken before and after the run, so that the name in the message can be accepted in either
    // minute when the minute turns during the run.
    const QString stamp_now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"));
    const run_result result =
        run_tool({saved(work, model), QStringLiteral("-o"), directory}, QString(), preload);
    const QString stamp_after =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"));

    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("Файлы не записаны: ")), qPrintable(result.err));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY2(!result.err.contains(earlier_kept), qPrintable(result.err));
    QCOMPARE(entries_of(output.path()), before);
    if (obstacle == QLatin1String("long type")) {
        // The name shown carries the time the batch ran, not a made-up one.
        QVERIFY2(result.err.contains(QLatin1Char('\n') + stamp_now + QLatin1Char('_')) ||
                     result.err.contains(QLatin1Char('\n') + stamp_after + QLatin1Char('_')),
                 qPrintable(result.err));
    } else if (obstacle == QLatin1String("dangling link")) {
        // The link itself is named, one level above the directory that was asked for, followed by
        // the reason.
        QVERIFY2(result.err.contains(output.filePath(QStringLiteral("link: "))),
                 qPrintable(result.err));
    } else {
        // Named as the path in the way, and that file left empty as it was.
        QVERIFY2(result.err.contains(output.filePath(QStringLiteral("plain"))),
                 qPrintable(result.err));
        QCOMPARE(QFileInfo(output.filePath(QStringLiteral("plain"))).size(), 0);
    }
}

// A flush that fails reports the directory as such, and never calls the files safe.
void test_batch_tool::failingFlushSaysSo() {
    QTemporaryDir work;
    QTemporaryDir output;
    // The preloaded library makes the flush fail after the files have been written. Status 2 is
    // the one used for a failed write, although the files are complete in the folder.
    const run_result result =
        run_tool({saved(work, typed_model()), QStringLiteral("-o"), output.path()}, QString(),
                 QStringLiteral(FAILING_FLUSH_PATH));
    QCOMPARE(result.status, 2);
    // The reason is put together from EIO by the same function that the program uses, so the
    // expected text follows the system's language.
    QCOMPARE(result.err,
             QStringLiteral("Файлы записаны в каталог %1, но не сохранены на диск надёжно: %2\n"
                            "При сбое питания они могут оказаться неполными.\n")
                 .arg(QDir::toNativeSeparators(output.path()), system_error_text(EIO)));
    QCOMPARE(entries_of(output.path()).size(), 3);
}

void test_batch_tool::registryRulesRefuseUnlessIgnored_data() {
    QTest::addColumn<form_model>("model");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("lines");

    form_model cipher = typed_model();
    cipher.signCipher = QStringLiteral("гс1");
    QTest::newRow("cipher with a digit")
        << cipher << QStringList()
        << QStringList{
               "Сведения о поверке — Шифр знака поверки: от 1 до 3 заглавных русских букв А–Я"};

    // Two rules from two groups of fields. The sticker is empty though the instrument is fit, and
    // the second entry after the semicolon has 33 characters, one more than allowed; the first
    // entry is short and must not be blamed.
    form_model two = typed_model();
    two.stickerNum.clear();
    two.npe_number = QStringLiteral("ГЭТ 1;") + QString(33, QChar(u'э'));
    QTest::newRow("every broken rule listed")
        << two << QStringList()
        << QStringList{"Сведения о поверке — Номер наклейки: для пригодного СИ обязателен, "
                       "ровно 11 цифр",
                       "Средства поверки — Эталоны ГПЭ: каждый номер списка не длиннее 32 "
                       "знаков"};

    // Only the batch size given on the command line makes the numbers too long.
    form_model numbers = typed_model();
    numbers.serial_prefix = QString(64, QChar(u'П'));
    numbers.serial_tail = QString(62, QChar(u'Х')); // 64 + 2 + 62 = 128 up to 99
    QTest::newRow("numbers too long for the overridden batch size")
        << numbers << QStringList{QStringLiteral("-n"), QStringLiteral("3")}
        << QStringList{"Сведения о СИ — Номер СИ: каждый номер партии (начало, изменяемая часть "
                       "и окончание) не длиннее 128 знаков"};
}

void test_batch_tool::registryRulesRefuseUnlessIgnored() {
    QFETCH(form_model, model);
    QFETCH(QStringList, options);
    QFETCH(QStringList, lines);
    // Overrides the count that the rows inherit from typed_model, which keeps the files small and
    // the counter at two digits unless an option says otherwise.
    model.total_results = 2;
    QTemporaryDir work;
    QTemporaryDir refused;
    QTemporaryDir written;
    const QString path = saved(work, model);

    const run_result result =
        run_tool(QStringList{path, QStringLiteral("-o"), refused.path()} + options);
    QCOMPARE(result.status, 1);
    // The whole of stderr is compared, so a rule reported twice, out of order or beyond those
    // listed fails the row.
    QCOMPARE(result.err, QStringLiteral("Реестр не примет эти файлы; файлы не записаны:\n  - ") +
                             lines.join(QStringLiteral("\n  - ")) +
                             QStringLiteral("\nЧтобы записать их всё равно, добавьте "
                                            "--ignore-registry-rules.\n"));
    QVERIFY(written::files_in(refused.path()).isEmpty());

    // The same template and options with the rules waived. That files now appear shows that the
    // rules alone had stopped the first run.
    const run_result ignored = run_tool(QStringList{path, QStringLiteral("-o"), written.path(),
                                                    QStringLiteral("--ignore-registry-rules")} +
                                        options);
    QCOMPARE(ignored.status, 0);
    QVERIFY(!written::files_in(written.path()).isEmpty());
}

// A CSV with a header, its numbers in the second column and stickers in the
// third: the tool writes exactly what the core writes for that list.
void test_batch_tool::numbersFromAFile() {
    QTemporaryDir work;
    QTemporaryDir by_tool;
    QTemporaryDir by_core;
    // The list covers the cases that a careless reader would get wrong: a quoted cell holding the
    // separator, an ampersand, an empty row in the middle, CR LF line ends and a number whose
    // leading zeros have to stay.
    const QString csv = written_file(work, QStringLiteral("список.csv"),
                                     "п/п;Заводской номер;Наклейка\r\n"
                                     "1;\"А-1; первый\";12345678901\r\n"
                                     "2;Б&2;12345678902\r\n"
                                     ";;\r\n"
                                     "3;0007;12345678903\r\n");
    const QString path = saved(work, typed_model());
    const run_result result =
        run_tool({path, QStringLiteral("-o"), by_tool.path(), QStringLiteral("--numbers"), csv,
                  QStringLiteral("--numbers-column"), QStringLiteral("2"),
                  QStringLiteral("--stickers-column"), QStringLiteral("3"),
                  QStringLiteral("--header"), QStringLiteral("--per-file"), QStringLiteral("2")});
    QCOMPARE(result.status, 0);
    // The skipped blank row is a warning that names its row.
    QVERIFY2(result.err.contains(QStringLiteral("Строка 4: нет номера, строка пропущена")),
             qPrintable(result.err));
    // Three instruments in files of two, so two files. The 12 records of the template give way to
    // the length of the list.
    QVERIFY(result.out.startsWith(QStringLiteral("Файлов: 2, записей: 3,")));

    form_model model = typed_model();
    // The same batch put together without reading a file: the three entries are written out by
    // hand and passed to the writer directly. Equal files then show that the tool read the list as
    // meant.
    model.numbers.list = std::make_shared<const number_list>(listed_entries(
        {QStringLiteral("А-1; первый"), QStringLiteral("Б&2"), QStringLiteral("0007")},
        {QStringLiteral("12345678901"), QStringLiteral("12345678902"),
         QStringLiteral("12345678903")}));
    model.numbers.stickers = sticker_mode::from_list;
    model.results_in_app = 2;
    const auto job = batch_job::of(model);
    QVERIFY(job);
    // The writer's result counts as true when something went wrong, as the negation shows.
    QVERIFY(!job->writer().write(by_core.path(), job->plan));
    const auto tool_files = written::files_in(by_tool.path());
    QCOMPARE(tool_files.size(), 2);
    QCOMPARE(tool_files, written::files_in(by_core.path()));
    const QByteArray first = tool_files.first();
    // The ampersand has to be escaped in XML. A raw one would make the document unreadable for a
    // parser.
    QVERIFY(first.contains("<kvel:manufactureNum>Б&amp;2</kvel:manufactureNum>"));
    QVERIFY(first.contains("<kvel:stickerNum>12345678902</kvel:stickerNum>"));

    // A sticker run over the counter batch: one sticker more per record.
    QTemporaryDir run_output;
    // The template's own 12 records are used here, without the list. At 5000 a file they fall into
    // one file, so the first and the last sticker can be looked for in the same text.
    const run_result run = run_tool({path, QStringLiteral("-o"), run_output.path(),
                                     QStringLiteral("--sticker-run"), QStringLiteral("09999999999"),
                                     QStringLiteral("--per-file"), QStringLiteral("5000")});
    QCOMPARE(run.status, 0);
    const QByteArray text = written::files_in(run_output.path()).first();
    // 09999999999 + 11 = 10000000010: the leading zero gives way to a digit and the length stays
    // at eleven. The number after it would be a thirteenth sticker and must not appear.
    QVERIFY(text.contains("<kvel:stickerNum>09999999999</kvel:stickerNum>"));
    QVERIFY(text.contains("<kvel:stickerNum>10000000010</kvel:stickerNum>")); // the 12th
    QVERIFY(!text.contains("<kvel:stickerNum>10000000011</kvel:stickerNum>"));
}

void test_batch_tool::listProblemsWriteNothing_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");

    // The empty line counts as row 3, so the repeat is reported in row 4, where the operator finds
    // it in the file.
    QTest::newRow("a duplicate, named by its rows")
        << QByteArray("A-1\nA-2\n\nA-1\n") << QStringList{}
        << "ошибка: Строка 4: номер «A-1» повторяет строку 1";
    QTest::newRow("a sticker of 10 digits")
        << QByteArray("A-1,12345678901\nA-2,1234567890\n") << QStringList{"--stickers-column", "2"}
        << "ошибка: Строка 2: номер наклейки «1234567890» не из 11 цифр";
    QTest::newRow("a number over 128 characters") << QByteArray(129, 'N') + "\n"
                                                  << QStringList{} << "Строка 1: номер длиннее 128";
    QTest::newRow("only a header")
        << QByteArray("Номер\n") << QStringList{"--header"} << "В списке нет ни одного номера";
    QTest::newRow("a column the file lacks")
        << QByteArray("A-1;1\n") << QStringList{"--numbers-column", "3"}
        << "нет столбца 3 (столбцов: 2)";
    // The third sticker would be 99999999998 + 2 = 100000000000, which has twelve digits. The run
    // is measured against the length of the list before anything is written.
    QTest::newRow("a sticker run past 99999999999")
        << QByteArray("A-1\nA-2\nA-3\n") << QStringList{"--sticker-run", "99999999998"}
        << "Номера наклеек с 99999999998 на 3 СИ выходят за 99999999999";
    // The length is given because a NUL ends a plain literal: 4 + 1 + 1 + 4 = 10 bytes.
    QTest::newRow("a cell of only NUL")
        << QByteArray("A-1\n\0\nA-3\n", 10) << QStringList{}
        << "ошибка: Строка 2: в номере «\\u0000» управляющий знак U+0000";
    QTest::newRow("a UTF-8 list with one row in Windows-1251")
        << QByteArray("ЗВ-001\n\xC7\xC2-002\n") << QStringList{}
        << "не прочитан: Строка 2: текст не в кодировке UTF-8";
    // Two lines of a digit, CR and LF with two bytes to a character: 12 bytes, again with the
    // length given because of the zeros.
    QTest::newRow("UTF-16 without its mark")
        << QByteArray("1\0\r\0\n\0"
                      "2\0\r\0\n\0",
                      12)
        << QStringList{} << "не прочитан: текст в кодировке UTF-16 LE без метки порядка байтов";
    QTest::newRow("a sticker run from 10 digits")
        << QByteArray("A-1\n") << QStringList{"--sticker-run", "9999999999"}
        << "Номер первой наклейки должен состоять из 11 цифр";
}

// Every refusal of a list is decided before anything is written.
void test_batch_tool::listProblemsWriteNothing() {
    QFETCH(QByteArray, list);
    QFETCH(QStringList, options);
    QFETCH(QString, message);

    QTemporaryDir work;
    QTemporaryDir output;
    const QString csv = written_file(work, QStringLiteral("numbers.csv"), list);
    // The fixed arguments are the same for the rows, and the row's options come last, so a row
    // changes nothing but the way its list is read or numbered.
    const run_result result =
        run_tool(QStringList{saved(work, typed_model()), QStringLiteral("-o"), output.path(),
                             QStringLiteral("--numbers"), csv} +
                 options);
    // A fault in the list is a refusal with status 1. The same goes for a first sticker of the
    // wrong length, though it is given on the command line; the usage status 64 is not used here.
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(QDir(output.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QCOMPARE(result.out, QString());
}

// A hostile list can neither drive the terminal nor flood it: values are shown
// escaped, errors come before warnings, and each kind stops after 50 lines.
void test_batch_tool::listProblemsEscapedAndCapped() {
    QTemporaryDir work;
    QTemporaryDir output;
    QByteArray list = "\n\n"; // two skipped rows: warnings, listed after the errors
    // Sixty equal rows with an escape and a bell in them. They follow the two empty rows, so the
    // first one is row 3.
    for (int row = 0; row < 60; ++row)
        list += "\x1b[2J\x1b[31mA\x07\n";
    const QString csv = written_file(work, QStringLiteral("numbers.csv"), list);
    const run_result result = run_tool({saved(work, typed_model()), QStringLiteral("-o"),
                                        output.path(), QStringLiteral("--numbers"), csv});
    QCOMPARE(result.status, 1);
    QVERIFY2(!result.err.contains(QChar(0x1b)) && !result.err.contains(QChar(0x07)),
             qPrintable(result.err));
    const QStringList lines = result.err.split(u'\n');
    QCOMPARE(lines.at(1), QStringLiteral("  - ошибка: Строка 3: в номере "
                                         "«\\u001b[2J\\u001b[31mA\\u0007» управляющий знак "
                                         "U+001B; исправьте его в файле"));
    // 60 rows with the escape, 59 of them repeating the first: 119 errors.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^  - ошибка: "))).size(), 50);
    // 119 - 50 = 69. The count is given for the errors alone, and the warnings then start on the
    // next line with a limit of their own.
    QCOMPARE(lines.at(51), QStringLiteral("  - и ещё 69"));
    QCOMPARE(lines.at(52),
             QStringLiteral("  - предупреждение: Строка 1: нет номера, строка пропущена"));
    QVERIFY(written::files_in(output.path()).isEmpty());
}

// A FIFO named as the list would wait for a writer for ever.
void test_batch_tool::listFromAFifoRefused() {
#ifdef Q_OS_UNIX
    QTemporaryDir work;
    QTemporaryDir output;
    const QString fifo = work.filePath(QStringLiteral("numbers.csv"));
    // The pipe exists under the list's name and nobody opens it for writing. A tool that simply
    // opened it would hang until run_tool gives up after a minute and returns status -1.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const run_result result = run_tool({saved(work, typed_model()), QStringLiteral("-o"),
                                        output.path(), QStringLiteral("--numbers"), fifo});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(QStringLiteral("Файл numbers.csv: не является обычным файлом")),
             qPrintable(result.err));
#else
    QSKIP("FIFOs are POSIX");
#endif
}

// The README's first command: a directory that does not exist yet, parents and all.
// A delivery note as the office exports it: captions, a running index, the
// instruments' serial numbers and their stickers.
QByteArray delivery_note(int rows) {
    QByteArray note = "№ п/п;Заводской номер;Номер наклейки\r\n";
    // The index and the serial number grow together: row 1 gives 1;ЗВ-001;12345678901 and row 40
    // gives 40;ЗВ-040;12345678940. The sticker has nine fixed digits and two from the row, so it
    // keeps its eleven digits up to 99 rows.
    for (int row = 1; row <= rows; ++row)
        note += QStringLiteral("%1;ЗВ-%2;123456789%3\r\n")
                    .arg(row)
                    .arg(row, 3, 10, QLatin1Char('0'))
                    .arg(row, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    return note;
}

// The first row of a list is a header or a number only as the operator says when
// it looks like a header; a column running 1…N is written only with a warning.
void test_batch_tool::listHeaderIsNeverGuessed_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");     // a line stderr holds, or "" for nothing at all
    QTest::addColumn<QStringList>("out"); // lines stdout holds
    QTest::addColumn<QString>("first");   // the first number written, "" for none

    // Both ways out are offered, since the tool cannot know whether the caption is meant as a
    // number. The first row expects the advice right after the line that names the cell.
    const QString advice =
        "Если это заголовок, добавьте --header; если это номер, добавьте --no-header.";
    // Without an option for the column the first one is read, whose caption is the index's.
    QTest::newRow("the index caption, no option: refused, row named")
        << QStringList{} << 1
        << "строка 1 похожа на заголовок: «№ п/п» в столбце 1; файлы не записаны.\n" + advice
        << QStringList{} << "";
    QTest::newRow("the serial caption, no option: refused, row named")
        << QStringList{"--numbers-column", "2"} << 1
        << "строка 1 похожа на заголовок: «Заводской номер» в столбце 2" << QStringList{} << "";
    // The sticker column gives every instrument its own sticker, so even the warning about a
    // shared one is absent and stderr has to be empty.
    QTest::newRow("header and serial column: written, nothing said")
        << QStringList{"--header", "--numbers-column", "2", "--stickers-column", "3"} << 0 << ""
        << QStringList{"Номера: ЗВ-001 – ЗВ-040", "Наклейки: 12345678901 – 12345678940"}
        << "ЗВ-001";
    QTest::newRow("the dry run names the ends as well")
        << QStringList{"--header", "--numbers-column", "2", "--stickers-column", "3", "--dry-run"}
        << 0 << "" << QStringList{"Номера: ЗВ-001 – ЗВ-040", "Наклейки: 12345678901 – 12345678940"}
        << "";
    // With --header alone the first column is read, so the index 1 to 40 is taken for the numbers.
    // It could be right, so the batch is written, and the operator is told what it looks like.
    QTest::newRow("the running index: written with a warning")
        << QStringList{"--header"} << 0
        << "  - предупреждение: Номера от 1 до 40 подряд — похоже на № п/п, а не на заводские "
           "номера\n"
        << QStringList{"Номера: 1 – 40"} << "1";
    // The template's one sticker goes on all 41 instruments, which is said.
    QTest::newRow("no header: the caption is the operator's first number")
        << QStringList{"--no-header", "--numbers-column", "2"} << 0
        << "Номер наклейки 12345678901 — один на все пригодные СИ партии (41 шт.)"
        << QStringList{"Номера: Заводской номер – ЗВ-040"} << "Заводской номер";
}

void test_batch_tool::listHeaderIsNeverGuessed() {
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, err);
    QFETCH(QStringList, out);
    QFETCH(QString, first);
    QTemporaryDir work;
    QTemporaryDir output;
    const QString csv = written_file(work, QStringLiteral("поставка.csv"), delivery_note(40));
    // At 5000 a file the whole list falls into one file, so the first number written can be
    // checked in a single text.
    const run_result result =
        run_tool(QStringList{saved(work, typed_model()), QStringLiteral("-o"), output.path(),
                             QStringLiteral("--numbers"), csv, QStringLiteral("--per-file"),
                             QStringLiteral("5000"), QStringLiteral("--no-journal")} +
                 options);
    QCOMPARE(result.status, status);
    if (err.isEmpty())
        QCOMPARE(result.err, QString());
    else
        QVERIFY2(result.err.contains(err), qPrintable(result.err));
    // The line break is added to the text searched for, so that a longer number with the same
    // beginning does not pass for the end expected.
    for (const QString& line : out)
        QVERIFY2(result.out.contains(line + QLatin1Char('\n')), qPrintable(result.out));
    // A refusal leaves stdout empty, so a script that reads the summary does not mistake part of
    // one for a result.
    if (status != 0)
        QCOMPARE(result.out, QString());
    const auto files = written::files_in(output.path());
    QCOMPARE(files.size(), first.isEmpty() ? 0 : 1);
    if (!first.isEmpty()) {
        const QByteArray text = files.first();
        QCOMPARE(text.count("<kvel:manufactureNum>"), first == "Заводской номер" ? 41 : 40);
        QVERIFY(text.contains("<kvel:manufactureNum>" + first.toUtf8() + "</kvel:manufactureNum>"));
        const int first_at = text.indexOf("<kvel:manufactureNum>");
        // The opening tag is 21 characters long, so the text after it is the first number in the
        // file. The check above finds the number somewhere; this one makes sure that it comes
        // first.
        QCOMPARE(text.mid(first_at + 21, first.toUtf8().size()), first.toUtf8());
    }
}

// What --summary-json says of the files, read as a script reads it and compared
// with the files on disk.
void test_batch_tool::summaryJsonMatchesTheFiles_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("dry");
    QTest::addColumn<QStringList>("ends"); // first and last number, first, last and next sticker
    QTest::addColumn<QString>("next_counter");

    // Seven records: the numbers run from 98 to 98 + 6 = 104 and the stickers from 998 to 1004, so
    // the next ones are 105 and 1005. At three a file the sizes are 3, 3 and 1.
    QTest::newRow("a counter batch with a sticker run, three files")
        << QStringList{"--instruments", "7", "--per-file", "3", "--sticker-run", "00000000998"}
        << false << QStringList{"ЗВ-98-Б", "ЗВ-104-Б", "00000000998", "00000001004", "00000001005"}
        << "105";
    // The same ends are expected from a plan as from a real run, so a script can take the next
    // counter from either.
    QTest::newRow("the same planned by a dry run")
        << QStringList{"--instruments", "7",           "--per-file", "3",
                       "--sticker-run", "00000000998", "--dry-run"}
        << true << QStringList{"ЗВ-98-Б", "ЗВ-104-Б", "00000000998", "00000001004", "00000001005"}
        << "105";
    QTest::newRow("one sticker on every record: no next one")
        << QStringList{"--instruments", "2"} << false
        << QStringList{"ЗВ-98-Б", "ЗВ-99-Б", "12345678901", "12345678901", ""} << "100";
    // LIST and JOURNAL stand for paths inside the test's temporary folder, which does not exist
    // yet when the rows are made. A list gives neither a next sticker nor a next counter, so both
    // are null in the object.
    QTest::newRow("a list with its stickers, journal kept")
        << QStringList{"--numbers", "LIST",
                       "--header",  "--numbers-column",
                       "2",         "--stickers-column",
                       "3",         "--per-file",
                       "2",         "--journal",
                       "JOURNAL"}
        << false << QStringList{"ЗВ-001", "ЗВ-005", "12345678901", "12345678905", ""} << "";
}

void test_batch_tool::summaryJsonMatchesTheFiles() {
    QFETCH(QStringList, options);
    QFETCH(bool, dry);
    QFETCH(QStringList, ends);
    QFETCH(QString, next_counter);
    QTemporaryDir work;
    QTemporaryDir output;
    form_model model = typed_model();
    model.serial_counter = QStringLiteral("98");
    const QString list = written_file(work, QStringLiteral("list.csv"), delivery_note(5));
    // The placeholders are replaced wherever they occur in an option. The search respects case, so
    // the file name list.csv put in here is not touched again.
    options.replaceInStrings(QStringLiteral("LIST"), list);
    options.replaceInStrings(QStringLiteral("JOURNAL"), work.filePath(QStringLiteral("j.sqlite")));
    const run_result result =
        run_tool(QStringList{saved(work, model), QStringLiteral("-o"), output.path(),
                             QStringLiteral("--summary-json")} +
                 options);
    QCOMPARE(result.status, 0);
    // One sticker on several instruments is said, and the JSON repeats it.
    const bool one_sticker_on_many = ends.at(2) == ends.at(3) && ends.at(0) != ends.at(1);
    const QString sticker_warning =
        QStringLiteral("Номер наклейки %1 — один на все").arg(ends.at(2));
    if (one_sticker_on_many)
        QVERIFY2(result.err.contains(sticker_warning), qPrintable(result.err));
    else
        QCOMPARE(result.err, QString());
    // One object, one line, and nothing else on stdout.
    QVERIFY(result.out.endsWith(QLatin1Char('\n')) && result.out.count(QLatin1Char('\n')) == 1);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(),
             qPrintable(result.out));
    const QJsonObject summary = document.object();
    // The default of -1 matters: a missing status would otherwise read as 0, which means success.
    QCOMPARE(summary.value("status").toInt(-1), 0);
    QCOMPARE(summary.value("outcome").toString(), dry ? "planned" : "written");
    QCOMPARE(summary.value("dry_run").toBool(), dry);
    // The text for a person and the text in the object have to be the same words. Only the white
    // space at the ends of stderr is cut off.
    QCOMPARE(summary.value("message").toString(), result.err.trimmed());
    QCOMPARE(summary.value("directory").toString(), QDir(output.path()).absolutePath());
    const auto text_or_null = [&summary](const char* key) {
        // A null becomes the empty text used in the rows. A number, or a key that is missing,
        // becomes "not text" and fails the comparison, so a value left out is not mistaken for one
        // that is null on purpose.
        const QJsonValue value = summary.value(QLatin1String(key));
        return value.isNull() ? QString() : value.toString(QStringLiteral("not text"));
    };
    QCOMPARE((QStringList{text_or_null("first_number"), text_or_null("last_number"),
                          text_or_null("first_sticker"), text_or_null("last_sticker"),
                          text_or_null("next_sticker")}),
             ends);
    QCOMPARE(text_or_null("next_counter"), next_counter);

    const QJsonArray files = summary.value("files").toArray();
    const QStringList on_disk = written::entries(output.path());
    // A dry run lists files and leaves the folder empty; a real run has as many files on disk as
    // the object lists. Together with the look-up of each name below, this excludes a file that
    // the object does not mention.
    QCOMPARE(on_disk.size(), dry ? 0 : files.size());
    int records = 0;
    qint64 bytes = 0;
    QString first_file;
    QString last_file;
    for (const QJsonValue& value : files) {
        const QJsonObject file = value.toObject();
        const QString name = file.value("name").toString();
        const QString path = file.value("path").toString();
        QCOMPARE(path, QDir(output.path()).absoluteFilePath(name));
        records += file.value("records").toInt();
        // JSON numbers are read as double, which holds whole numbers exactly up to 2^53, far above
        // these sizes.
        bytes += qint64(file.value("size").toDouble());
        if (dry) {
            // Nothing was written, so there is no digest to give. Null is expected, not an empty
            // text or a digest of the planned bytes.
            QVERIFY(file.value("sha256").isNull());
            continue;
        }
        QVERIFY2(on_disk.contains(name), qPrintable(name));
        // Size, records and digest are worked out again from the bytes on disk, so the object is
        // checked against the files and not against itself.
        const QByteArray bytes_on_disk = written::contents(path);
        QCOMPARE(qint64(file.value("size").toDouble()), qint64(bytes_on_disk.size()));
        QCOMPARE(file.value("records").toInt(), bytes_on_disk.count("<kvel:manufactureNum>"));
        QCOMPARE(file.value("sha256").toString(),
                 QString::fromLatin1(
                     QCryptographicHash::hash(bytes_on_disk, QCryptographicHash::Sha256).toHex()));
        // The files come in the order of the parts, so the first path holds the batch's first
        // number and the last path its last, which is checked after the loop.
        if (first_file.isEmpty())
            first_file = path;
        last_file = path;
    }
    QCOMPARE(summary.value("records").toInt(), records);
    QCOMPARE(qint64(summary.value("bytes").toDouble()), bytes);
    // The row's options tell how many records to expect: 5 from the list, 7 where that count is
    // given, and 2 otherwise.
    QCOMPARE(records, options.contains("--numbers") ? 5 : options.contains("7") ? 7 : 2);
    // The number of files follows from the object's own records and per_file, rounded up: 7 at 3 a
    // file gives (7 + 2) / 3 = 3.
    QCOMPARE(files.size(),
             (records + summary.value("per_file").toInt() - 1) / summary.value("per_file").toInt());
    if (!dry) {
        QVERIFY(written::contents(first_file)
                    .contains("<kvel:manufactureNum>" + ends.at(0).toUtf8() + "<"));
        QVERIFY(written::contents(last_file).contains("<kvel:manufactureNum>" +
                                                      ends.at(1).toUtf8() + "<"));
    }
}

// A refusal too gives a script one object: the exit status, its meaning and
// the words a person would read on stderr.
void test_batch_tool::summaryJsonTellsWhyNot_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("message");

    QTest::newRow("a list whose first row reads as a header")
        << QStringList{"--numbers", "LIST"} << 1 << "refused"
        << "строка 1 похожа на заголовок: «№ п/п»";
    // EXISTING is not an option of the tool. The test takes it out of the list and runs the batch
    // once beforehand, so that its files are in the way.
    QTest::newRow("the batch's files already there") << QStringList{"EXISTING"} << 1 << "refused"
                                                     << "Чтобы заменить их, добавьте --replace.";
    // A dry run would otherwise list planned files. After a refusal the list has to be empty, and
    // the outcome is refused and not planned.
    QTest::newRow("a refused dry run plans no files")
        << QStringList{"--numbers", "LIST", "--dry-run"} << 1 << "refused"
        << "Если это заголовок, добавьте --header";
    QTest::newRow("a wrong command line") << QStringList{"--per-file", "0"} << 64 << "usage"
                                          << "--per-file: нужно целое число от 1 до 5000";
}

void test_batch_tool::summaryJsonTellsWhyNot() {
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    QFETCH(QString, message);
    QTemporaryDir work;
    QTemporaryDir output;
    const QString path = saved(work, typed_model());
    options.replaceInStrings(QStringLiteral("LIST"),
                             written_file(work, QStringLiteral("list.csv"), delivery_note(3)));
    // removeAll gives the number of entries removed, so one call both recognises the mark and
    // keeps it from reaching the tool. The first run uses no journal, so that the second is
    // refused for the files and not for repeated numbers.
    if (options.removeAll(QStringLiteral("EXISTING")) > 0)
        QCOMPARE(
            run_tool({path, QStringLiteral("-o"), output.path(), QStringLiteral("--no-journal")})
                .status,
            0);
    // Taken after the optional first run, so that its files belong to the state which the refusal
    // has to leave alone.
    const QStringList before = written::entries(output.path());
    const run_result result =
        run_tool(QStringList{path, QStringLiteral("-o"), output.path(),
                             QStringLiteral("--no-journal"), QStringLiteral("--summary-json")} +
                 options);
    QCOMPARE(result.status, status);
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8());
    QVERIFY2(document.isObject(), qPrintable(result.out));
    const QJsonObject summary = document.object();
    QCOMPARE(summary.value("status").toInt(-1), status);
    QCOMPARE(summary.value("outcome").toString(), outcome);
    // The wording is left free, but a script's log should not get an empty explanation of the
    // status.
    QVERIFY(!summary.value("meaning").toString().isEmpty());
    QVERIFY2(summary.value("message").toString().contains(message), qPrintable(result.out));
    QCOMPARE(summary.value("message").toString(), result.err.trimmed());
    QCOMPARE(summary.value("files").toArray().size(), 0);
    QCOMPARE(written::entries(output.path()), before);
}

// A write that fails midway: the object names the files that stand, as on disk.
void test_batch_tool::summaryJsonListsTheFilesThatStand() {
    QTemporaryDir work;
    QTemporaryDir output;
    form_model model = typed_model();
    // The same arrangement as in failingDirectoryKeepsCompletedFiles: the limit is part 1's size
    // in whole blocks, part 1 has the shorter numbers and fits, and part 2 runs into the limit.
    model.serial_counter = QStringLiteral("1"); // part 2's counters are longer
    model.total_results = 3000;
    model.results_in_app = 1000;
    const QString path = saved(work, model);
    const std::vector<qint64> sizes = batch_job::of(model)->sizes().file_sizes(1000);
    const qint64 blocks = (sizes[0] + 511) / 512; // ulimit -f counts 512-byte blocks in sh
    const run_result result = run_tool(
        {path, QStringLiteral("--output"), output.path(), QStringLiteral("--summary-json")},
        QStringLiteral("trap '' XFSZ; ulimit -f %1;").arg(blocks));
    QCOMPARE(result.status, 2);
    const QJsonObject summary = QJsonDocument::fromJson(result.out.toUtf8()).object();
    QCOMPARE(summary.value("status").toInt(-1), 2);
    QCOMPARE(summary.value("outcome").toString(), QStringLiteral("write_failed"));
    QCOMPARE(summary.value("message").toString(), result.err.trimmed());
    // The message names the failure and also says that the earlier files stay, in step with the
    // one file listed below.
    QVERIFY(summary.value("message").toString().contains(earlier_kept));
    const QJsonArray files = summary.value("files").toArray();
    const QStringList left = written::entries(output.path());
    QCOMPARE(left.size(), 1);
    // One file of the three planned is listed, part 1. The failed part 2 and the part 3 not begun
    // must be absent from the object as they are from the folder.
    QCOMPARE(files.size(), 1);
    const QJsonObject file = files.first().toObject();
    QCOMPARE(file.value("name").toString(), left.first());
    QCOMPARE(qint64(file.value("size").toDouble()),
             QFileInfo(output.filePath(left.first())).size());
    QCOMPARE(file.value("records").toInt(), 1000);
    // The total counts the records that stand on disk, 1000, and not the 3000 that were asked for.
    QCOMPARE(summary.value("records").toInt(), 1000);
}

void test_batch_tool::missingOutputDirectoryIsMade() {
    QTemporaryDir work;
    QTemporaryDir output;
    // Neither level exists, so the tool has to make the parent as well as the directory itself.
    const QString directory = output.filePath(QStringLiteral("new/applications"));
    const run_result result =
        run_tool({saved(work, typed_model()), QStringLiteral("-o"), directory});
    QCOMPARE(result.status, 0);
    // Making the directory is not worth a message: stderr holds the sticker warning for the 12
    // instruments and nothing more.
    QCOMPARE(result.err, shared_sticker_warning(12));
    QVERIFY(QFileInfo(directory).isDir());
    const QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(names.size(), 3);
    for (const QString& name : names)
        QVERIFY(written::well_formed(QDir(directory).filePath(name)));
}

void test_batch_tool::notEnoughSpaceRefusedUpFront_data() {
    QTest::addColumn<bool>("missing");      // the output directory is still to be made
    QTest::addColumn<qint64>("difference"); // free bytes minus the batch's bytes

    // One byte short and exactly enough stand on either side of the limit, so a comparison that is
    // off by one, or a reserve added to the need, fails one of the rows.
    QTest::newRow("one byte short") << false << qint64(-1);
    QTest::newRow("one byte short, the directory not made") << true << qint64(-1);
    QTest::newRow("exactly enough") << false << qint64(0);
    QTest::newRow("exactly enough, the directory made") << true << qint64(0);
}

// The disk says how much is free; the batch's exact size decides before the first byte.
void test_batch_tool::notEnoughSpaceRefusedUpFront() {
    QFETCH(bool, missing);
    QFETCH(qint64, difference);
    QTemporaryDir work;
    QTemporaryDir output;
    const form_model model = typed_model();
    // The exact size of the batch, added up from the sizes that the core computes for the files of
    // 5, 5 and 2 records without writing them.
    qint64 bytes = 0;
    for (const qint64 size : batch_job::of(model)->sizes().file_sizes(model.results_in_app))
        bytes += size;
    const QString directory =
        missing ? output.filePath(QStringLiteral("to_be_made")) : output.path();
    const qint64 available = bytes + difference;

    // The preloaded library reports the number of free bytes given in the variable, so the test
    // needs no disk that is really small.
    const run_result result = run_tool({saved(work, model), QStringLiteral("-o"), directory},
                                       QString(), QStringLiteral(SMALL_DISK_PATH),
                                       {QStringLiteral("SMALL_DISK_FREE_BYTES=%1").arg(available)});
    if (difference < 0) {
        QCOMPARE(result.status, 1);
        QCOMPARE(result.err, QStringLiteral("Файлы не записаны: недостаточно места: нужно %1 "
                                            "байт, свободно %2 (каталог %3).\n")
                                 .arg(bytes)
                                 .arg(available)
                                 .arg(directory));
        // Also shows that the missing directory was not made before the space was judged.
        QCOMPARE(entries_of(output.path()), QStringList());
    } else {
        QCOMPARE(result.status, 0);
        // The bytes on disk have to equal the sum worked out beforehand. The up-front check is
        // only as good as that computation, and this is where it is proved.
        qint64 written = 0;
        const QDir dir(directory);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
            written += QFileInfo(dir.filePath(name)).size();
        QCOMPARE(written, bytes);
    }
}

void test_batch_tool::dryRunWritesNothingAndSizesMatch_data() {
    QTest::addColumn<form_model>("model");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("with_output");

    QTest::newRow("the template's count, into an existing directory")
        << typed_model() << QStringList() << true;
    // About 5 kB a record: auto cuts 2000 records into three files.
    form_model large = typed_model();
    large.structure = QString(1024, QChar(u'ж'));
    large.additional_info = QString(1024, QChar(u'ж'));
    large.total_results = 2000;
    large.results_in_app = 2000;
    QTest::newRow("auto, without a directory")
        << large << QStringList{QStringLiteral("-p"), QStringLiteral("auto")} << false;
    QTest::newRow("auto, into a directory not made yet")
        << large << QStringList{QStringLiteral("--per-file"), QStringLiteral("auto")} << true;
}

// A dry run lists the files a run writes, name for name and byte for byte, and
// touches nothing: a missing directory stays missing.
void test_batch_tool::dryRunWritesNothingAndSizesMatch() {
    QFETCH(form_model, model);
    QFETCH(QStringList, options);
    QFETCH(bool, with_output);
    QTemporaryDir work;
    QTemporaryDir output;
    QTemporaryDir written;
    const QString path = saved(work, model);
    const bool automatic = options.contains(QStringLiteral("auto"));
    const QString missing = output.filePath(QStringLiteral("not_yet"));
    // In the automatic rows the directory is one that does not exist. The row without an output
    // passes none at all, so a dry run has to do without it.
    const QString directory = automatic ? missing : output.path();

    QStringList arguments = QStringList{path, QStringLiteral("--dry-run")} + options;
    if (with_output)
        arguments += QStringList{QStringLiteral("-o"), directory};
    const run_result dry = run_tool(arguments);
    QCOMPARE(dry.status, 0);
    // Nothing but the one sticker on every instrument of the template.
    QCOMPARE(dry.err, shared_sticker_warning(model.total_results));
    // The listing covers directories too, so a not_yet folder made by the dry run would be found
    // here.
    QCOMPARE(entries_of(output.path()), QStringList());

    const int count =
        automatic ? batch_job::of(model)->sizes().largest_fitting() : model.results_in_app;
    // Several files are needed for the comparison of names and sizes to say much, so a count that
    // holds the whole batch fails here.
    QVERIFY(count < model.total_results);
    QStringList lines = dry.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line tells the records per file, and for auto also that the tool chose the number,
    // which the operator did not type.
    QCOMPARE(lines.takeFirst(),
             automatic ? QStringLiteral("Записей в файле: %1 (выбрано --per-file auto)").arg(count)
                       : QStringLiteral("Записей в файле: %1").arg(count));
    // The ends of the batch follow its summary.
    QVERIFY2(lines.takeLast().startsWith(QStringLiteral("Наклейка: ")), qPrintable(dry.out));
    QVERIFY2(lines.takeLast().startsWith(QStringLiteral("Номера: ")), qPrintable(dry.out));
    const QString summary = lines.takeLast();

    const run_result real =
        run_tool(QStringList{path, QStringLiteral("-o"), written.path()} + options);
    QCOMPARE(real.status, 0);
    QMap<QString, qint64> listed;
    qint64 bytes = 0;
    for (const QString& line : lines) {
        // Each of the remaining lines is a name and a size with a tab between them. The first 12
        // characters of the name are the minute, cut off because the dry run and the real one may
        // fall in different minutes.
        const QStringList columns = line.split(QLatin1Char('\t'));
        QCOMPARE(columns.size(), 2);
        listed.insert(columns.at(0).mid(12), columns.at(1).toLongLong());
        bytes += columns.at(1).toLongLong();
    }
    QMap<QString, qint64> sizes;
    const QDir dir(written.path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        sizes.insert(name.mid(12), QFileInfo(dir.filePath(name)).size());
    // Both maps are keyed by the name without its minute, so a missing part, a part too many or a
    // size off by a byte all show here.
    QCOMPARE(listed, sizes);
    QCOMPARE(listed.size(), (model.total_results + count - 1) / count);
    // The totals in the summary have to agree with the list above it: the number of lines, and the
    // sum of their sizes.
    QCOMPARE(summary, QStringLiteral("Файлов: %1, записей: %2, байт: %3; пробный запуск, ничего "
                                     "не записано.")
                          .arg(listed.size())
                          .arg(model.total_results)
                          .arg(bytes));
}

void test_batch_tool::parserMessagesInRussian_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown option") << QStringList{"a.json", "-o", "/tmp", "--colour"}
                                    << QStringLiteral("неизвестный параметр «--colour»");
    // The option comes last, so there is no word after it that could be taken for its value.
    QTest::newRow("missing value")
        << QStringList{"a.json", "--output"} << QStringLiteral("после «--output» нет значения");
}

// The parser's refusals in the program's words, options named with their
// dashes, whether or not Qt's catalogue is installed.
void test_batch_tool::parserMessagesInRussian() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const run_result result = run_tool(arguments);
    QCOMPARE(result.status, 64);
    // The whole of stderr is compared, so Qt's own English wording cannot appear beside the
    // program's. The second line tells where to find help.
    QCOMPARE(result.err,
             QStringLiteral("veltora-batch: %1\nСправка: veltora-batch --help\n").arg(message));
}

// A second batch holding a sticker or an instrument (with its date) of the first
// is refused before anything is made, and the words name the earlier batch; a
// dry run says the same and keeps nothing in the journal.
void test_batch_tool::repeatsRefusedBeforeAnyFile_data() {
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("not_named");
    // From 500 the twelve numbers are 500 to 511, clear of the first batch's 98 to 109, so the
    // sticker is the sole repeat and the words must not mention a number.
    QTest::newRow("sticker") << QStringList{QStringLiteral("--counter"), QStringLiteral("500")}
                             << QStringLiteral("наклейка 12345678901 — партия 1 от ")
                             << QStringLiteral("номер ");
    // 12 instruments: the first 10 named, then how many more.
    QTest::newRow("instrument") << QStringList{QStringLiteral("--sticker-run"),
                                               QStringLiteral("55500000001")}
                                << QStringLiteral("номер ЗВ-98-Б — партия 1 от ")
                                << QStringLiteral("наклейка ");
    QTest::newRow("dry run") << QStringList{QStringLiteral("--dry-run"),
                                            QStringLiteral("--counter"), QStringLiteral("500")}
                             << QStringLiteral("наклейка 12345678901 — партия 1 от ")
                             << QStringLiteral("номер ");
}

void test_batch_tool::repeatsRefusedBeforeAnyFile() {
    QFETCH(QStringList, second);
    QFETCH(QString, named);
    QFETCH(QString, not_named);
    QTemporaryDir work;
    const QString path = saved(work, typed_model());
    const QString location = work.filePath(QStringLiteral("journal.sqlite"));
    const QString first_output = work.filePath(QStringLiteral("first"));
    // The first batch fills a journal of the test's own. Both runs name it, so the second can find
    // what the first one took.
    QCOMPARE(
        run_tool({path, QStringLiteral("-o"), first_output, QStringLiteral("--journal"), location})
            .status,
        0);
    // The whole file is kept for comparison, because an entry opened and taken back would leave
    // the same list of batches but different bytes.
    const QByteArray journal_before = bytes_of(location);

    const QString second_output = work.filePath(QStringLiteral("second"));
    const run_result refused = run_tool(QStringList{path, QStringLiteral("-o"), second_output,
                                                    QStringLiteral("--journal"), location} +
                                        second);
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(named), qPrintable(refused.err));
    QVERIFY2(!refused.err.contains(not_named), qPrintable(refused.err));
    // The words lead the operator to the earlier batch: who signed it and in which file the
    // repeated value lies. The folder named has to be the first one.
    QVERIFY2(refused.err.contains(QStringLiteral("поверитель Иванов, файл ") + first_output +
                                  QLatin1Char('/')),
             qPrintable(refused.err));
    QVERIFY(refused.err.contains(QStringLiteral("--allow-repeats")));
    // Twelve repeated numbers with ten of them named leave two to count. The row is recognised by
    // its option, since with the shared sticker there is one repeat and nothing to shorten.
    if (second.contains(QStringLiteral("--sticker-run")))
        QVERIFY2(refused.err.contains(QStringLiteral("\nи ещё 2.\n")), qPrintable(refused.err));
    // The directory is missing before the run, and a refusal must come early enough that it is not
    // even created.
    QVERIFY(!QFileInfo::exists(second_output));
    // Refused or checked, the journal holds the first batch only, as it was.
    QCOMPARE(bytes_of(location), journal_before);
    const std::vector<journal_batch> batches = batches_in(location);
    QCOMPARE(batches.size(), std::size_t(1));
    QCOMPARE(batches.front().status, batch_status::written);
}

// --allow-repeats writes the batch and the entry says so, with each file's size
// and the digest of its bytes as they lie on the disk.
void test_batch_tool::allowedRepeatIsWrittenAndRecorded() {
    QTemporaryDir work;
    const QString path = saved(work, typed_model());
    const QString location = work.filePath(QStringLiteral("journal.sqlite"));
    QCOMPARE(run_tool({path, QStringLiteral("-o"), work.filePath(QStringLiteral("first")),
                       QStringLiteral("--journal"), location})
                 .status,
             0);
    const QString second_output = work.filePath(QStringLiteral("second"));
    const run_result allowed =
        run_tool({path, QStringLiteral("-o"), second_output, QStringLiteral("--journal"), location,
                  QStringLiteral("--allow-repeats")});
    QCOMPARE(allowed.status, 0);
    QCOMPARE(entries_of(second_output).size(), 3);

    // The newest batch comes first, so index 0 is the repeated one and index 1 the first. The mark
    // for allowed repeats belongs to the second batch alone.
    const std::vector<journal_batch> batches = batches_in(location);
    QCOMPARE(batches.size(), std::size_t(2));
    QVERIFY(batches.at(0).allow_repeats);
    QVERIFY(!batches.at(1).allow_repeats);
    QCOMPARE(batches.at(0).status, batch_status::written);
    QCOMPARE(batches.at(0).template_name, QStringLiteral("template.json"));
    // The digest in the entry is that of the template file as it lies on disk, so the form used
    // for a batch can be recognised later even when the name is used again.
    QCOMPARE(batches.at(0).template_sha256,
             QString::fromLatin1(
                 QCryptographicHash::hash(bytes_of(path), QCryptographicHash::Sha256).toHex()));
    const std::vector<journal_file> files = files_in_journal(location, batches.at(0).id);
    QCOMPARE(files.size(), std::size_t(3));
    QStringList recorded;
    // Folder, size and digest are compared with the files themselves, read back after the run.
    for (const journal_file& file : files) {
        QCOMPARE(file.folder, second_output);
        const QByteArray bytes = bytes_of(QDir(second_output).filePath(file.name));
        QCOMPARE(file.size, qint64(bytes.size()));
        QCOMPARE(file.sha256,
                 QString::fromLatin1(
                     QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        recorded << file.name;
    }
    // Same names in the same order: the journal gives the files by part, and the folder's listing
    // by name comes to the same while the batch stays within its minute.
    QCOMPARE(recorded, entries_of(second_output));
}

// Without --journal the batch goes into the journal the settings name, else the
// default file in the user's data folder; --no-journal writes a batch that would
// repeat and leaves that journal byte for byte as it was.
void test_batch_tool::journalDefaultConfiguredOrNone_data() {
    QTest::addColumn<bool>("configured");
    QTest::newRow("default file") << false;
    QTest::newRow("named in the settings") << true;
}

void test_batch_tool::journalDefaultConfiguredOrNone() {
    QFETCH(bool, configured);
    QTemporaryDir work;
    const QString path = saved(work, typed_model());
    const QString data = work.filePath(QStringLiteral("data"));
    const QString config = work.filePath(QStringLiteral("config"));
    // Both places lie under the work folder because of the two variables passed below, so the
    // user's own journal is out of reach. The name with a space checks that the setting is read to
    // the end of the line.
    const QString default_file = data + QStringLiteral("/Veltora/veltora/journal.sqlite");
    const QString configured_file = work.filePath(QStringLiteral("lab journal.sqlite"));
    if (configured) {
        QVERIFY(QDir().mkpath(config + QStringLiteral("/Veltora")));
        // The block ends before the tool is started, which closes the settings file and brings its
        // text to the disk.
        QFile settings(config + QStringLiteral("/Veltora/veltora.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[journal]\nlocation=" + configured_file.toUtf8() + "\n");
    }
    // Passed to run_tool in both runs. Without them each run would get fresh folders, and the
    // second would not see the first one's journal.
    const QStringList folders{QStringLiteral("XDG_DATA_HOME=") + data,
                              QStringLiteral("XDG_CONFIG_HOME=") + config};
    const QString location = configured ? configured_file : default_file;

    QCOMPARE(run_tool({path, QStringLiteral("-o"), work.filePath(QStringLiteral("first"))},
                      QString(), QString(), folders)
                 .status,
             0);
    // The default file exists just when nothing was configured: a journal named in the settings
    // takes its place and does not come in addition.
    QCOMPARE(QFileInfo::exists(default_file), !configured);
    QCOMPARE(batches_in(location).size(), std::size_t(1));
    // The journal and whatever SQLite keeps beside it (-wal, -shm).
    const auto journal_files = [&location] {
        // The star after the name takes in what stands beside the journal, so a companion file
        // made or removed by the second run is noticed too.
        return QDir(QFileInfo(location).absolutePath())
            .entryList({QFileInfo(location).fileName() + QLatin1Char('*')}, QDir::Files);
    };
    const QStringList journal_folder = journal_files();
    const QByteArray journal_before = bytes_of(location);

    const QString second_output = work.filePath(QStringLiteral("second"));
    // The same template again, whose numbers and sticker are already in the journal. That it
    // succeeds shows that the journal was not asked, and the comparisons below show that it was
    // not written to.
    const run_result unjournaled =
        run_tool({path, QStringLiteral("-o"), second_output, QStringLiteral("--no-journal")},
                 QString(), QString(), folders);
    QCOMPARE(unjournaled.status, 0);
    QCOMPARE(entries_of(second_output).size(), 3);
    QCOMPARE(bytes_of(location), journal_before);
    QCOMPARE(journal_files(), journal_folder);
}

// A journal that cannot be opened refuses the batch before anything is made, the
// message names it and the way round it, and the file is left exactly as it was.
void test_batch_tool::unreachableJournalRefusedAndLeftAsItWas_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("words");
    QTest::newRow("corrupt") << QStringLiteral("corrupt") << QStringLiteral("повреждён");
    QTest::newRow("newer schema") << QStringLiteral("newer")
                                  << QStringLiteral("более новой версией программы");
    QTest::newRow("locked by another writer")
        << QStringLiteral("locked") << QStringLiteral("занят другой программой");
    QTest::newRow("read-only") << QStringLiteral("read-only")
                               << QStringLiteral("только для чтения");
}

void test_batch_tool::unreachableJournalRefusedAndLeftAsItWas() {
    QFETCH(QString, state);
    QFETCH(QString, words);
    // Permissions do not bind root, so the tool would open the file and the row would fail for a
    // reason that has nothing to do with it.
    if (state == QLatin1String("read-only") && ::geteuid() == 0)
        QSKIP("root writes to a read-only file: this case needs an ordinary user");
    QTemporaryDir work;
    const QString path = saved(work, typed_model());
    const QString location = work.filePath(QStringLiteral("journal.sqlite"));
    std::optional<QSqlDatabase> holder;
    const QString holder_name = QStringLiteral("test_batch_tool_holder");
    if (state == QLatin1String("corrupt")) {
        // Plain text repeated to several kilobytes: a file that exists and has a size but does not
        // begin as a SQLite database.
        QVERIFY(!written_file(work, QStringLiteral("journal.sqlite"),
                              QByteArray("batch 1: 12 records\n").repeated(300))
                     .isEmpty());
    } else if (state == QLatin1String("newer")) {
        // A proper database with a version number of 99, so the file is readable and the version
        // is what stops the tool.
        QVERIFY(run_sql(location, {QStringLiteral("CREATE TABLE journal_schema (version INTEGER)"),
                                   QStringLiteral("INSERT INTO journal_schema VALUES (99)")}));
    } else {
        // The read-only and locked rows need a good journal first, so one is made through the
        // program's own code. The handle is a temporary and is gone by the end of the statement,
        // before the permissions are changed or the lock is taken.
        QVERIFY(journal::open(location).handle);
        if (state == QLatin1String("read-only"))
            QVERIFY(QFile::setPermissions(location, QFile::ReadOwner));
        if (state == QLatin1String("locked")) {
            holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder_name);
            holder->setDatabaseName(location);
            QVERIFY(holder->open());
            // BEGIN IMMEDIATE takes SQLite's write lock at once, while a plain BEGIN would wait
            // for the first statement. The transaction is kept open while the tool runs.
            QVERIFY(QSqlQuery(*holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
    }
    const QByteArray before = bytes_of(location);
    // bytes_of gives an empty array for a file it cannot read. This check keeps the last
    // comparison from passing on two empty readings.
    QVERIFY(!before.isEmpty());

    const QString output = work.filePath(QStringLiteral("output"));
    const run_result refused =
        run_tool({path, QStringLiteral("-o"), output, QStringLiteral("--journal"), location});
    // Released before the checks, because a failing QCOMPARE leaves the function at once and would
    // leave the connection registered. The handle has to be reset before removeDatabase, or Qt
    // finds the connection still in use.
    if (holder) {
        QSqlQuery(*holder).exec(QStringLiteral("ROLLBACK"));
        holder->close();
        holder.reset();
        QSqlDatabase::removeDatabase(holder_name);
    }
    QCOMPARE(refused.status, 1);
    // The heading says that no file was written, and the next line names the journal by its path,
    // so the operator knows which file to look after.
    QVERIFY2(refused.err.startsWith(QStringLiteral("Файлы не записаны: журнал партий недоступен.\n"
                                                   "Журнал ") +
                                    location),
             qPrintable(refused.err));
    QVERIFY2(refused.err.contains(words), qPrintable(refused.err));
    // The way round the obstacle has to be named too, since the batch itself is sound.
    QVERIFY(refused.err.contains(QStringLiteral("--no-journal")));
    QVERIFY(!QFileInfo::exists(output));
    QCOMPARE(bytes_of(location), before);
}

// Killed as it publishes file 3 of 5: the entry stays, "не завершена", with the
// two files published before, as they lie in the folder.
void test_batch_tool::killedAfterSecondFileLeavesEntryUnfinished() {
    QTemporaryDir work;
    const QString location = work.filePath(QStringLiteral("journal.sqlite"));
    const QString output = work.filePath(QStringLiteral("output"));
    // One record a file makes five files, and the variable has the preloaded library end the tool
    // at the third. The first two are then complete, in the folder and in the journal.
    const run_result killed =
        run_tool({saved(work, typed_model()), QStringLiteral("-o"), output,
                  QStringLiteral("--journal"), location, QStringLiteral("--instruments"),
                  QStringLiteral("5"), QStringLiteral("--per-file"), QStringLiteral("1")},
                 QString(), QStringLiteral(BATCH_INTERRUPTED_PATH),
                 {QStringLiteral("VELTORA_KILLED_AT_FILE=3")});
    // Checked first: if the tool had run to its end, the counts below would fail without showing
    // why.
    QVERIFY2(killed.killed, "the tool was to be killed as it published file 3");

    const QStringList left = QDir(output).entryList(QDir::Files);
    QCOMPARE(left.size(), 2);
    const std::vector<journal_batch> batches = batches_in(location);
    QCOMPARE(batches.size(), std::size_t(1));
    // The entry is written before the files and closed after them. A killed tool cannot close it,
    // so it is left as unfinished, which tells a later reader that the folder may lack parts.
    QCOMPARE(batches.front().status, batch_status::unfinished);
    QCOMPARE(status_text(batches.front().status), QStringLiteral("не завершена"));
    QCOMPARE(batches.front().files, 2);
    // The entry carries the five records planned, while its files count the two that were
    // published, so the gap can be read from the journal alone.
    QCOMPARE(batches.front().record_count, qint64(5));
    QStringList recorded;
    for (const journal_file& file : files_in_journal(location, batches.front().id))
        recorded << file.name;
    QCOMPARE(recorded, left);
}

// The journal's disk fails as file 3 of 5 is published: the batch is still
// written whole, and the tool says which files the journal lacks and exits 1.
void test_batch_tool::journalFailingMidBatchKeepsTheFiles() {
    QTemporaryDir work;
    const QString location = work.filePath(QStringLiteral("journal.sqlite"));
    const QString output = work.filePath(QStringLiteral("output"));
    // The same five files as in the test above, but here the library lets the tool live and makes
    // the journal's writes fail from the third file on.
    const run_result result =
        run_tool({saved(work, typed_model()), QStringLiteral("-o"), output,
                  QStringLiteral("--journal"), location, QStringLiteral("--instruments"),
                  QStringLiteral("5"), QStringLiteral("--per-file"), QStringLiteral("1")},
                 QString(), QStringLiteral(BATCH_INTERRUPTED_PATH),
                 {QStringLiteral("VELTORA_JOURNAL_FAILS_AT_FILE=3")});
    // Status 1 although the files are whole, so that a script does not take the journal for
    // complete. The summary is still printed, since the batch was written.
    QCOMPARE(result.status, 1);
    QVERIFY2(result.out.startsWith(QStringLiteral("Файлов: 5, записей: 5,")),
             qPrintable(result.out));
    // The sticker warning comes first and the trouble with the journal after it, with the number
    // of the batch and the journal's path, so that the entry can be found.
    QVERIFY2(
        result.err.startsWith(
            shared_sticker_warning(5) +
            QStringLiteral("Журнал партий не записал эту партию полностью (партия 1): Журнал ") +
            location),
        qPrintable(result.err));
    QVERIFY2(result.err.endsWith(QStringLiteral("Файлы оставлены как есть, но в журнале их нет или "
                                                "есть не все.\n")),
             qPrintable(result.err));
    // All five files stand: a batch is not broken off or taken back because of its journal.
    QCOMPARE(QDir(output).entryList(QDir::Files).size(), 5);

    // What the journal took before its disk failed stays: the entry, never
    // closed, and the two files recorded before.
    const std::vector<journal_batch> batches = batches_in(location);
    QCOMPARE(batches.size(), std::size_t(1));
    QCOMPARE(batches.front().status, batch_status::unfinished);
    QCOMPARE(batches.front().files, 2);
}

// The tests that compare with the window create widgets, so a full QApplication is needed, unlike
// for a test of the tool alone.
QTEST_MAIN(test_batch_tool)
#include "test_batch_tool.moc"
