/*
 * Runs batch_writer against temporary directories and checks the files it leaves, the failure it
 * returns and the callbacks it makes. A typical test builds a writer from small_text and
 * number_run, fixes its clock, sets hooks such as after_file, run_flush, agreed_replacements or
 * gate, calls write with a batch_plan, and then compares directory listing, bytes and
 * write_failure fields with the expected ones. The hooks are set before write, and they also let a
 * test act in the middle of a batch. Methods ending in _data fill tables whose columns the test of
 * the same name reads with QFETCH. Process-wide state such as resource limits, the time zone and
 * injected system errors is changed under scope guards, so that one test does not disturb the
 * next.
 */
#include "batch_writer.h"
#include "file_naming.h"
#include "platform_file.h"
#include "publish_gate.h"
#include "record_forms.h"
#include "record_text.h"
#include "serial_number.h"
#include "system_call_faults.h"
#include "system_error.h"
#include "text_rules.h"
#include "written_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using namespace veltora;

// Lets a test column carry a list of lists, as numbers_continue_across_files needs. The macro
// specialises a Qt template and so has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

// The seconds are zero, and tests rely on it: addSecs(59) is still stamped 202006011230, while
// addSecs(60) gives 202006011231.
const QDateTime fixed_start(QDate(2020, 6, 1), QTime(12, 30));

// A short hand-made record, so that these tests pin the writer and not the record text.
record_text small_text() {
    record_text text;
    // A record is this part, then the element with the serial number, then body_part_3; the outer
    // parts are the same for each record of a batch. Breaks are a bare \n here, while numbers_in
    // expects \r\n, because the writer converts them on the way to the file.
    text.body_part_1 = QStringLiteral("<kvel:result>\n<kvel:miInfo>\n<kvel:singleMI>\n"
                                      "<kvel:mitypeNumber>12345-67</kvel:mitypeNumber>\n");
    // The bare element name, without brackets. numbers_in has the same name in its pattern, so a
    // test that uses another element cannot count its records with that helper.
    text.number_element = QStringLiteral("kvel:manufactureNum");
    // The structure value has a line break inside it, so the conversion of line ends is also
    // exercised in the middle of an element's text.
    text.body_part_3 = QStringLiteral("<kvel:modification>М-1</kvel:modification>\n"
                                      "</kvel:singleMI>\n</kvel:miInfo>\n"
                                      "<kvel:signCipher>ГСЧ</kvel:signCipher>\n"
                                      "<kvel:vrfDate>2020-06-01</kvel:vrfDate>\n"
                                      "<kvel:structure>блок питания\nкабель</kvel:structure>\n"
                                      "</kvel:result>\n");
    return text;
}

using written::contents;
using written::entries;
using written::xmllint_complaint;

// Builds a run of prefix, counter and tail that goes up by one with each record. The width pads
// the counter with zeros: 98 with width 4 gives 0098, 0099, 0100, and 0 with width 2 gives 00,
// while -2 with width 2 stays -2. With width 0 the counters come out unpadded.
serial_number_run number_run(const QString& prefix, long long counter, int width,
                             const QString& tail) {
    return serial_number_run(prefix, whole_number(counter), width, tail);
}

// The serial numbers as they stand in the file, still escaped.
QStringList numbers_in(const QByteArray& bytes) {
    QStringList numbers;
    // Static, so that the pattern is compiled once for the many files read. The closing \r\n
    // belongs to the match: an element followed by a bare \n is not found, and the counts in the
    // tests then come out short. The dot does not match a line feed, so a number with a break
    // inside it is not found either.
    static const QRegularExpression pattern(
        QStringLiteral("<kvel:manufactureNum>(.*?)</kvel:manufactureNum>\r\n"));
    auto match = pattern.globalMatch(QString::fromUtf8(bytes));
    // Matches come in file order, so callers can compare the sequence of numbers and notice a swap
    // as well as a gap.
    while (match.hasNext())
        numbers.append(match.next().captured(1));
    return numbers;
}

// Spells the expected name out by itself instead of calling application_file_name, so a change in
// the writer's naming shows up. The type 12345-67 and the cipher ГСЧ are fixed here, so it fits
// only writers built with those two. For example, part 2 with 1 record ends in
// _part_2_notes_1_cifer_ГСЧ.xml.
QString file_name(const QString& stamp, int part, int records) {
    return QStringLiteral("%1_12345-67_part_%2_notes_%3_cifer_ГСЧ.xml")
        .arg(stamp)
        .arg(part)
        .arg(records);
}

// A small file-size limit with SIGXFSZ ignored, so writing past it fails with EFBIG
// as on a full disk; both are restored however the test ends.
class file_size_limit final {
public:
    // Only remembers the old state and ignores the signal; the limit stays as it was until set is
    // called, so files can be written at full size while the guard already exists. With the
    // default action SIGXFSZ would end the test process instead of letting the write return EFBIG.
    file_size_limit() {
        getrlimit(RLIMIT_FSIZE, &saved_limit);
        saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~file_size_limit() {
        // The limit goes back before the handler. In the other order there would be a moment with
        // the low limit in force and the signal able to end the process.
        setrlimit(RLIMIT_FSIZE, &saved_limit);
        std::signal(SIGXFSZ, saved_handler);
    }
    // A copy would put the limit and the handler back a second time, at the end of its own life
    // and perhaps in the middle of another guard's scope.
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

    // Lowers only the soft limit and leaves rlim_max alone, because an unprivileged process may
    // raise the soft limit again but not the hard one. The limit holds for files written anywhere
    // in the process, so guards are kept in short blocks. Returns false when the system refuses,
    // which callers must check.
    bool set(rlim_t bytes) {
        rlimit limit = saved_limit;
        limit.rlim_cur = bytes;
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

private:
    rlimit saved_limit{};
    void (*saved_handler)(int) = SIG_DFL;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it fills the table for the slot of the same name, which then runs once per
// row. A new test needs its declaration here, or it is not run.
class test_batch_writer : public QObject {
    Q_OBJECT

private slots:
    void file_name_pieces_data();
    void file_name_pieces();
    void separator_in_name_data();
    void separator_in_name();

    void splits_data();
    void splits();
    void numbers_continue_across_files_data();
    void numbers_continue_across_files();
    void golden_bytes_data();
    void golden_bytes();
    void hostile_values_stay_well_formed();
    void time_stamp_per_file_data();
    void time_stamp_per_file();
    void same_minute_replaces_earlier_minute_stays();
    void longest_name_is_written_and_replaced();
    void default_clock_is_local_time();

    void unwritable_target_data();
    void unwritable_target();
    void full_disk_data();
    void full_disk();
    void failed_replacement_keeps_earlier_file();
    void name_too_long_is_refused_up_front_data();
    void name_too_long_is_refused_up_front();
    void failing_flush_is_a_failure();
    void flush_runs_after_the_last_file();
    void existing_files_data();
    void existing_files();
    void name_taken_after_the_check_is_kept_data();
    void name_taken_after_the_check_is_kept();
    void replacing_leaves_the_new_batch_only_data();
    void replacing_leaves_the_new_batch_only();
    void agreed_file_that_stays_is_said();
    void directory_under_a_name_is_refused_up_front_data();
    void directory_under_a_name_is_refused_up_front();
    void unlistable_directory_is_refused_up_front_data();
    void unlistable_directory_is_refused_up_front();
    void names_compare_as_stored();
    void temporary_file_follows_no_link();
    void leftovers_of_our_pattern_are_removed_data();
    void leftovers_of_our_pattern_are_removed();
    void flush_failure_is_a_write_failure_data();
    void flush_failure_is_a_write_failure();
    void every_line_ends_in_cr_lf_data();
    void every_line_ends_in_cr_lf();
    void files_wait_for_the_gate_data();
    void files_wait_for_the_gate();
    void held_files_stay_within_the_open_file_limit();
    void a_batch_flushed_while_written_comes_out_whole();
};

void test_batch_writer::file_name_pieces_data() {
    QTest::addColumn<QDateTime>("started");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<QString>("expected");

    // The stamp is year, month, day, hour and minute without separators, so 2020-06-01 12:30
    // becomes 202006011230. Part and record count follow as plain numbers.
    QTest::newRow("example of the form") << fixed_start << "ТИП-1" << 2 << 5000 << "ШФР"
                                         << "202006011230_ТИП-1_part_2_notes_5000_cifer_ШФР.xml";
    // Only the space character is trimmed. The type loses two spaces at each end and then begins
    // with a tab, which stays, whereas QString::trimmed would have taken the tab too.
    QTest::newRow("spaces trimmed, tab and inner space kept")
        << fixed_start << "  \tТ 1  " << 1 << 3 << "  А Б "
        << "202006011230_\tТ 1_part_1_notes_3_cifer_А Б.xml";
    // The 59 seconds are cut off and do not round the minute up: 03:04:59 is stamped 0304. Part 10
    // also shows that the part number is not padded.
    QTest::newRow("small hour and month zero-filled")
        << QDateTime(QDate(2021, 1, 2), QTime(3, 4, 59)) << "X" << 10 << 1 << "C"
        << "202101020304_X_part_10_notes_1_cifer_C.xml";
    QTest::newRow("evening on the 24-hour clock")
        << QDateTime(QDate(2020, 12, 31), QTime(23, 59)) << "X" << 100 << 4999 << "C"
        << "202012312359_X_part_100_notes_4999_cifer_C.xml";
    // Empty pieces keep their underscores: the one after the stamp and the one before part then
    // stand side by side, and the name ends in cifer_.xml.
    QTest::newRow("empty after trimming") << fixed_start << "   " << 1 << 1 << ""
                                          << "202006011230__part_1_notes_1_cifer_.xml";
}

void test_batch_writer::file_name_pieces() {
    QFETCH(QDateTime, started);
    QFETCH(QString, type);
    QFETCH(int, part);
    QFETCH(int, records);
    QFETCH(QString, cipher);
    QFETCH(QString, expected);

    QCOMPARE(application_file_name(started, type, part, records, cipher), expected);
}

void test_batch_writer::separator_in_name_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cipher");
    // The full text expected, naming the field and the first offending character; a slash or
    // backslash is shown as itself and a control character or line separator as U+ with four
    // hexadecimal digits. An empty message marks a row whose values are allowed.
    QTest::addColumn<QString>("message");

    QTest::newRow("slash in type") << "../ТИП"
                                   << "ШФР"
                                   << "Тип СИ содержит недопустимый в имени файла символ «/»";
    QTest::newRow("backslash in type") << "ТИП\\1"
                                       << "ШФР"
                                       << "Тип СИ содержит недопустимый в имени файла символ «\\»";
    QTest::newRow("slash in cipher")
        << "ТИП"
        << "Ш/Р"
        << "Условный шифр знака поверки содержит недопустимый в имени файла символ «/»";
    QTest::newRow("backslash in cipher")
        << "ТИП"
        << "\\"
        << "Условный шифр знака поверки содержит недопустимый в имени файла символ «\\»";
    // The type is checked before the cipher, so with both wrong the message speaks of the type's
    // backslash and says nothing of the slash.
    QTest::newRow("both: the type is named")
        << "A\\B"
        << "/"
        << "Тип СИ содержит недопустимый в имени файла символ «\\»";
    // Built from a QChar because a plain literal starting with NUL would be read as an empty
    // string.
    QTest::newRow("NUL in cipher")
        << "ТИП" << QString(QChar::Null) + "X"
        << "Условный шифр знака поверки содержит недопустимый в имени файла символ «U+0000»";
    // Two characters are refused here, U+001B at the start and U+0007 at the end; the first one
    // met is the one reported.
    QTest::newRow("escape sequence in type")
        << "\x1b]0;title\x07"
        << "ШФР"
        << "Тип СИ содержит недопустимый в имени файла символ «U+001b»";
    QTest::newRow("line feed in cipher")
        << "ТИП"
        << "Ш\nР"
        << "Условный шифр знака поверки содержит недопустимый в имени файла символ «U+000a»";
    QTest::newRow("tab in type") << "12\t34"
                                 << "ШФР"
                                 << "Тип СИ содержит недопустимый в имени файла символ «U+0009»";
    QTest::newRow("DEL in cipher")
        << "ТИП"
        << "Ш\x7f"
        << "Условный шифр знака поверки содержит недопустимый в имени файла символ «U+007f»";
    // Added as a QChar because the literals are read as UTF-8, where a lone byte 9B is not a valid
    // character.
    QTest::newRow("C1 control in type")
        << QString("ТИП") + QChar(0x9B) << "ШФР"
        << "Тип СИ содержит недопустимый в имени файла символ «U+009b»";
    QTest::newRow("line separator in type")
        << QString("ТИП") + QChar(0x2028) << "ШФР"
        << "Тип СИ содержит недопустимый в имени файла символ «U+2028»";
    QTest::newRow("no-break space and other letters are allowed")
        << QString("ТИП") + QChar(0xA0) + "1"
        << "ÆØ€"
        << "";
    // Two dots are harmless as a type because the stamp stands before them and _part_ after them
    // in the same name, so they never form a path component of their own.
    QTest::newRow("dots, markup and quotes are allowed") << ".."
                                                         << "<&>\"'"
                                                         << "";
}

// A separator stops the batch before any file, temporary or final, is opened.
void test_batch_writer::separator_in_name() {
    QFETCH(QString, type);
    QFETCH(QString, cipher);
    QFETCH(QString, message);

    const auto problem = file_name_problem(type, cipher);
    // QCOMPARE takes a null and an empty QString as equal, so a check that finds no problem
    // matches the empty message of the allowed rows.
    QCOMPARE(problem.value_or(QString()), message);
    // Allowed values are done at this point. The rest shows that the writer applies the same check
    // by itself, so a caller that skips file_name_problem is still refused.
    if (message.isEmpty())
        return;

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // The constructor accepts the bad values without complaint; the refusal comes from write and
    // applic_constructor.
    batch_writer writer(small_text(), number_run("", 1, 1, ""), type, cipher);
    int clock_calls = 0;
    int files_reported = 0;
    writer.clock = [&] {
        ++clock_calls;
        return fixed_start;
    };
    writer.after_file = [&](int) { ++files_reported; };

    const auto failure = writer.write(directory.path(), batch_plan{3, 2});
    QVERIFY(failure);
    QCOMPARE(failure->reason, message);
    // An empty file tells the caller that the batch as a whole was refused and no single file is
    // to blame.
    QVERIFY(failure->file.isEmpty());

    // The method that writes one part can be called without going through write, so it has to
    // refuse the same names with the same reason.
    const auto direct = writer.applic_constructor(directory.path(), 2, 1);
    QVERIFY(direct);
    QCOMPARE(direct->reason, message);

    QCOMPARE(entries(directory.path()), QStringList());
    QCOMPARE(clock_calls, 0); // refused before any file was started
    QCOMPARE(files_reported, 0);
}

void test_batch_writer::splits_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("per_file");
    QTest::addColumn<QList<int>>("records");
    // What after_file receives: the share of all records written so far, in whole percent. For 7
    // by 2 the counts 2, 4, 6 and 7 give 28.6, 57.1, 85.7 and 100, rounded to 29, 57, 86 and 100.
    QTest::addColumn<QList<int>>("progress");

    QTest::newRow("10 by 3") << 10 << 3 << QList<int>{3, 3, 3, 1} << QList<int>{30, 60, 90, 100};
    // One of 8 is 12.5 percent and goes down to 12, three of 8 is 37.5 and goes up to 38; likewise
    // 62.5 gives 62 and 87.5 gives 88. Rounding halves upwards would give 13 and 63.
    QTest::newRow("8 by 1: halves go to even") << 8 << 1 << QList<int>{1, 1, 1, 1, 1, 1, 1, 1}
                                               << QList<int>{12, 25, 38, 50, 62, 75, 88, 100};
    QTest::newRow("7 by 2") << 7 << 2 << QList<int>{2, 2, 2, 1} << QList<int>{29, 57, 86, 100};
    // A file size larger than the batch gives one file holding the whole batch, and its name
    // carries the real count 1, not 5000.
    QTest::newRow("1 by 5000") << 1 << 5000 << QList<int>{1} << QList<int>{100};
    QTest::newRow("6 by 3: no remainder") << 6 << 3 << QList<int>{3, 3} << QList<int>{50, 100};
    QTest::newRow("3 by 1: thirds") << 3 << 1 << QList<int>{1, 1, 1} << QList<int>{33, 67, 100};
    // Files bigger than one write, with counters gaining digits inside a file.
    QTest::newRow("12000 by 5000")
        << 12000 << 5000 << QList<int>{5000, 5000, 2000} << QList<int>{42, 83, 100};
}

void test_batch_writer::splits() {
    QFETCH(int, total);
    QFETCH(int, per_file);
    QFETCH(QList<int>, records);
    QFETCH(QList<int>, progress);

    const batch_plan plan{total, per_file};
    // Checked before anything else because the loops below read records by part - 1. A mismatch
    // ends the test here and does not lead to a read past the end of the list.
    QCOMPARE(plan.parts(), records.size());
    for (int part = 1; part <= plan.parts(); ++part)
        QCOMPARE(plan.records_in_part(part), records.at(part - 1));

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    batch_writer writer(small_text(), number_run("", 1, 0, ""), "12345-67", "ГСЧ");
    // A standing clock puts all parts in one minute, so one stamp serves for every expected name.
    writer.clock = [] { return fixed_start; };
    QList<int> seen;
    writer.after_file = [&](int value) { seen.append(value); };

    const auto failure = writer.write(directory.path(), plan);
    QVERIFY2(!failure, qPrintable(failure ? failure->file + ": " + failure->reason : QString()));
    QCOMPARE(seen, progress);

    QStringList expected_names;
    for (int part = 1; part <= records.size(); ++part)
        expected_names.append(file_name("202006011230", part, records.at(part - 1)));
    // Both lists are sorted before comparing, since a listing's order is not the order of parts.
    // The listing includes hidden entries, so a temporary file left behind would fail the
    // comparison too.
    QStringList listed = entries(directory.path());
    QStringList sorted_expected = expected_names;
    listed.sort();
    sorted_expected.sort();
    QCOMPARE(listed, sorted_expected);

    // Read in part order, the numbers run 1, 2, ... total without a gap or a repeat.
    QStringList all_numbers;
    for (int part = 1; part <= records.size(); ++part) {
        const QString path = directory.filePath(expected_names.at(part - 1));
        const QStringList numbers = numbers_in(contents(path));
        QCOMPARE(numbers.size(), records.at(part - 1));
        all_numbers += numbers;
        const QString complaint = xmllint_complaint(path);
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
    }
    QStringList expected_numbers;
    // The run starts at 1 with width 0, so the expected numbers are plain decimals; for 12000
    // records they gain digits at 10, 100, 1000 and 10000, all within the first two files.
    for (int number = 1; number <= total; ++number)
        expected_numbers.append(QString::number(number));
    QCOMPARE(all_numbers, expected_numbers);
}

void test_batch_writer::numbers_continue_across_files_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<int>("per_file");
    // The numbers expected in each file, in part order. The test takes the total from these lists,
    // so a row does not state it separately.
    QTest::addColumn<QList<QStringList>>("files");

    QTest::newRow("0098, 3 by 2") << "" << 98 << 4 << "" << 2
                                  << QList<QStringList>{{"0098", "0099"}, {"0100"}};
    // The minus sign counts towards the width, so -2 needs no zero, while 0 and 1 become 00 and
    // 01. The sign disappears exactly where the second file begins.
    QTest::newRow("negative crossing zero")
        << "" << -2 << 2 << "" << 2 << QList<QStringList>{{"-2", "-1"}, {"00", "01"}};
    // The first file's counters run 3, 2, 1 and 2 characters long, the second's all 3.
    QStringList shrinking;
    QStringList growing;
    // From -10 to 99 there are 110 numbers, and from 100 to 209 another 110. With 110 records per
    // file the split therefore falls exactly between 99 and 100.
    for (int number = -10; number < 100; ++number)
        shrinking.append(QString::number(number));
    for (int number = 100; number < 210; ++number)
        growing.append(QString::number(number));
    QTest::newRow("counters shrink, then grow back to their first length")
        << "" << -10 << 0 << "" << 110 << QList<QStringList>{shrinking, growing};
    // Only the outermost spaces go: the one before the counter and the one after it stay. The
    // expected texts are in escaped form because numbers_in does not undo the escaping. The
    // counter gains a digit between the two files.
    QTest::newRow("outer spaces dropped, markup escaped")
        << "  A&< " << 9 << 1 << " >B  " << 1
        << QList<QStringList>{{"A&amp;&lt; 9 &gt;B"}, {"A&amp;&lt; 10 &gt;B"}};
}

void test_batch_writer::numbers_continue_across_files() {
    QFETCH(QString, prefix);
    QFETCH(int, counter);
    QFETCH(int, width);
    QFETCH(QString, tail);
    QFETCH(int, per_file);
    QFETCH(QList<QStringList>, files);

    int total = 0;
    for (const QStringList& file : files)
        total += file.size();

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    batch_writer writer(small_text(), number_run(prefix, counter, width, tail), "12345-67", "ГСЧ");
    writer.clock = [] { return fixed_start; };
    QVERIFY(!writer.write(directory.path(), batch_plan{total, per_file}));

    // The number of files is checked as well as the names below, so an extra file would not go
    // unnoticed.
    QCOMPARE(entries(directory.path()).size(), files.size());
    for (int part = 1; part <= files.size(); ++part) {
        const QString name = file_name("202006011230", part, files.at(part - 1).size());
        QCOMPARE(numbers_in(contents(directory.filePath(name))), files.at(part - 1));
    }
}

void test_batch_writer::golden_bytes_data() {
    QTest::addColumn<QString>("golden");
    QTest::addColumn<QString>("number_element");
    QTest::addColumn<QString>("body_part_1");
    QTest::addColumn<QString>("body_part_3");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<int>("records");

    const record_text text = small_text();
    // Counter 7 with width 3 makes the serial number SN-007.
    QTest::newRow("one record, two-line value")
        << "writer_one_record.xml" << text.number_element << text.body_part_1 << text.body_part_3
        << "SN-" << 7 << 3 << "" << 1;
    // Starts at 99 with width 2, so the second number, 100, is a character longer than the first.
    // The number stands in another element than in the first row, which shows that the element's
    // name is taken from the record text.
    QTest::newRow("two records, designations with markup and a control character")
        << "writer_two_records.xml"
        << "kvel:inventoryNum"
        << "<kvel:result>\n<kvel:miInfo>\n<kvel:singleMI>\n"
           "<kvel:crtmitypeTitle>Весы &amp; гири</kvel:crtmitypeTitle>\n"
        << "<kvel:modification>ВК-&lt;3&gt;</kvel:modification>\n</kvel:singleMI>\n"
           "</kvel:miInfo>\n</kvel:result>\n"
        << QStringLiteral("  Б&\u0001< ") << 99 << 2 << " >\"  " << 2;
}

void test_batch_writer::golden_bytes() {
    QFETCH(QString, golden);
    QFETCH(QString, number_element);
    QFETCH(QString, body_part_1);
    QFETCH(QString, body_part_3);
    QFETCH(QString, prefix);
    QFETCH(int, counter);
    QFETCH(int, width);
    QFETCH(QString, tail);
    QFETCH(int, records);

    const QByteArray expected = contents(QStringLiteral(GOLDEN_DIR "/") + golden);
    // Without this a golden file that gave no bytes would show up only later, as a puzzling
    // difference.
    QVERIFY(!expected.isEmpty());

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // The members are filled by position, so the element name stands between the two body parts
    // here, although the table lists it before them.
    const record_text text{body_part_1, number_element, body_part_3};
    batch_writer writer(text, number_run(prefix, counter, width, tail), "T", "C");
    writer.clock = [] { return fixed_start; };
    // Using the record count as the file size as well keeps the whole batch in one file, which is
    // then compared with one golden file.
    QVERIFY(!writer.write(directory.path(), batch_plan{records, records}));

    const QStringList written = entries(directory.path());
    QCOMPARE(written.size(), 1);
    const QByteArray actual = contents(directory.filePath(written.first()));
    QCOMPARE(actual, expected);
}

// Values pasted with markup, quotes and control characters still give files that
// parse, and the writer's pre-encoded pieces give the same bytes as the record text.
// (Control characters never reach a file name: see separator_in_name.)
void test_batch_writer::hostile_values_stay_well_formed() {
    // Carries spaces at both ends, all the markup characters and quotes, and four control
    // characters that XML 1.0 does not allow in a document. The &amp; already looks escaped, and
    // ]]> may not stand unescaped in XML text.
    const QString nasty = QStringLiteral(" a&b<c>d\"e'f\u0001g\u0008h\u000Bi\u001Fj&amp;]]> ");
    // Starts from a form built from this value and then sets the fields that need a shape of their
    // own: a year, two dates, a list of numbers joined by a semicolon, a text of two lines and the
    // two tables.
    form_model form = every_text(nasty);
    form.manufactureYear = 2020;
    form.vrfDate = "2020-06-01";
    form.validDate = "2021-05-31";
    form.npe_number = nasty + ";" + nasty;
    form.structure = nasty + "\n" + nasty;
    form.reduced_scope = true;
    form.reference_materials = {{nasty, 2019, nasty, nasty}};
    form.measuring_instruments = {{nasty, nasty, nasty}};
    const record_text text = collecting_data(form);

    // The three records get the counters -1, 0 and 1, so the sign disappears inside the first
    // file.
    const serial_number_run first(nasty, whole_number(-1), 3, nasty);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // The type is a milder value than the others, since control characters in it would stop the
    // batch; markup and quotes are allowed in a name.
    batch_writer writer(text, first, "<&>\"'", "ШФР");
    writer.clock = [] { return fixed_start; };
    const auto failure = writer.write(directory.path(), batch_plan{3, 2});
    QVERIFY2(!failure, qPrintable(failure ? failure->file + ": " + failure->reason : QString()));

    // A copy is stepped along beside the writer's own run. It is not started again for part 2,
    // because the numbers go on across files.
    serial_number_run numbers = first;
    const QStringList names = {
        "202006011230_<&>\"'_part_1_notes_2_cifer_ШФР.xml",
        "202006011230_<&>\"'_part_2_notes_1_cifer_ШФР.xml",
    };
    for (int part = 1; part <= 2; ++part) {
        const QString path = directory.filePath(names.at(part - 1));
        const QString complaint = xmllint_complaint(path);
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));

        QString records;
        // Three records at two per file: 3 - part gives 2 for part 1 and 1 for part 2.
        for (int record_index = 0; record_index < 3 - part; ++record_index) {
            records += whole_record(text, numbers.current());
            numbers.advance();
        }
        // whole_record builds each record in one go, as a second opinion on what the writer puts
        // together from prepared pieces. The comparison runs backwards from the end of the file,
        // so the opening lines before the first record are not covered here.
        QVERIFY(contents(path).endsWith(file_bytes(records + "</kvel:application>\n")));
    }
}

void test_batch_writer::time_stamp_per_file_data() {
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<int>("seconds_between_files");
    QTest::addColumn<QStringList>("stamps");

    QTest::newRow("within one minute")
        << QDateTime(QDate(2020, 6, 1), QTime(12, 30, 0)) << 20
        << QStringList{"202006011230", "202006011230", "202006011230"};
    // The files start at 12:29:40, 12:29:55 and 12:30:10, so only the third one gets the next
    // minute.
    QTest::newRow("crossing a minute")
        << QDateTime(QDate(2020, 6, 1), QTime(12, 29, 40)) << 15
        << QStringList{"202006011229", "202006011229", "202006011230"};
    // The second file starts at exactly 00:00:00 on 1 January, so year, month, day and time all
    // change between parts 1 and 2.
    QTest::newRow("crossing a year") << QDateTime(QDate(2020, 12, 31), QTime(23, 59, 30)) << 30
                                     << QStringList{"202012312359", "202101010000", "202101010000"};
}

// The clock is read once as each file is started, never per record or once per batch.
void test_batch_writer::time_stamp_per_file() {
    QFETCH(QDateTime, first);
    QFETCH(int, seconds_between_files);
    QFETCH(QStringList, stamps);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    batch_writer writer(small_text(), number_run("", 1, 1, ""), "12345-67", "ГСЧ");
    int calls = 0;
    // Each reading moves the time on, beginning with an offset of 0. A second reading for the same
    // file would therefore shift the later stamps and also fail the count of calls.
    writer.clock = [&] { return first.addSecs(qint64(seconds_between_files) * calls++); };
    QVERIFY(!writer.write(directory.path(), batch_plan{6, 2}));
    QCOMPARE(calls, 3);

    for (int part = 1; part <= 3; ++part) {
        const QString name = file_name(stamps.at(part - 1), part, 2);
        QVERIFY2(QFile::exists(directory.filePath(name)), qPrintable(name));
    }
    QCOMPARE(entries(directory.path()).size(), 3);
}

void test_batch_writer::same_minute_replaces_earlier_minute_stays() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const auto run_batch = [&](const QString& prefix, const QDateTime& started) {
        batch_writer writer(small_text(), number_run(prefix, 1, 1, ""), "12345-67", "ГСЧ");
        writer.clock = [started] { return started; };
        // The caller's side of replacing files: ask which names are taken, then agree to them.
        // Without this the second batch of the same minute would stop with name_taken.
        writer.agreed_replacements =
            writer.existing_files(directory.path(), batch_plan{3, 2}, started);
        return !writer.write(directory.path(), batch_plan{3, 2});
    };
    const QString part_1 = directory.filePath(file_name("202006011230", 1, 2));
    const QString part_2 = directory.filePath(file_name("202006011230", 2, 1));

    // The longer first batch also shows that a replaced file holds no stale tail.
    QVERIFY(run_batch("ПЕРВАЯ-ПАРТИЯ-", fixed_start.addSecs(10)));
    // The starts at 12:30:10 and 12:30:50 share a stamp, so the second batch has the same two
    // names. Its file contents are shorter, so bytes of the first batch left behind the new end
    // would be seen.
    QVERIFY(run_batch("B", fixed_start.addSecs(50)));
    QCOMPARE(entries(directory.path()),
             (QStringList{file_name("202006011230", 1, 2), file_name("202006011230", 2, 1)}));
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as
    // another macro argument.
    QCOMPARE(numbers_in(contents(part_1)), (QStringList{"B1", "B2"}));
    const QByteArray second = contents(part_2);
    QCOMPARE(numbers_in(second), QStringList{"B3"});
    QVERIFY(!second.contains("ПЕРВАЯ"));
    QVERIFY(xmllint_complaint(part_2).isEmpty());

    // 60 seconds on is 12:31, so the names are new, nothing is agreed to, and both older files
    // have to stay as they are beside the two new ones.
    QVERIFY(run_batch("C", fixed_start.addSecs(60)));
    QCOMPARE(entries(directory.path()).size(), 4);
    QCOMPARE(numbers_in(contents(part_1)), (QStringList{"B1", "B2"}));
    QCOMPARE(contents(part_2), second);
}

// A final name at the file system's limit is legal, also when it replaces a file of
// that name; only a name built by adding to it would be refused.
void test_batch_writer::longest_name_is_written_and_replaced() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const int limit = platform::longest_name(directory.path());
    QVERIFY(limit < 1000);
    const QString frame = file_name("202006011230", 1, 1);
    // The frame already contains the eight characters of 12345-67, which this type replaces.
    // Lengths are counted in encoded bytes, where ГСЧ takes six in UTF-8. With a limit of 255 the
    // frame is 53 bytes, so 255 - 53 + 8 = 210 letters bring the name to exactly 255.
    const QString type = QString(limit - QFile::encodeName(frame).size() + 8, QLatin1Char('T'));
    // The first pass creates the file and the second replaces it; only in the second does
    // existing_files have a name to return.
    for (const QString prefix : {"A", "B"}) {
        batch_writer writer(small_text(), number_run(prefix, 1, 1, ""), type, "ГСЧ");
        writer.clock = [] { return fixed_start; };
        writer.agreed_replacements =
            writer.existing_files(directory.path(), batch_plan{1, 1}, fixed_start);
        const auto failure = writer.write(directory.path(), batch_plan{1, 1});
        QVERIFY2(!failure,
                 qPrintable(failure ? failure->file + ": " + failure->reason : QString()));
    }

    const QStringList written = entries(directory.path());
    QCOMPARE(written.size(), 1);
    // Confirms that the name really reached the limit; with a shorter one the test would prove
    // little.
    QCOMPARE(QFile::encodeName(written.first()).size(), limit);
    const QString path = directory.filePath(written.first());
    QCOMPARE(numbers_in(contents(path)), QStringList{"B1"});
    QVERIFY(xmllint_complaint(path).isEmpty());
}

// Without a clock of its own the writer stamps files with the local wall time,
// offset included; a zone far from UTC shows a lost offset.
void test_batch_writer::default_clock_is_local_time() {
    // Local date-times work out their offset when asked, so every check runs in the zone.
    const QByteArray saved_zone = qgetenv("TZ");
    const bool had_zone = qEnvironmentVariableIsSet("TZ");
    // A guard and not plain code at the end, because a failing check returns from the test early
    // and the later tests would then run in the wrong zone. An unset variable is removed again
    // rather than set to an empty text.
    const auto restore_zone = qScopeGuard([&] {
        if (had_zone)
            qputenv("TZ", saved_zone);
        else
            qunsetenv("TZ");
        tzset();
    });
    // In this POSIX form the sign is turned round: -05:30 means five and a half hours ahead of
    // UTC, which the check below expects as 19800 seconds.
    qputenv("TZ", "XYZ-05:30");
    tzset();

    batch_writer writer(small_text(), number_run("", 1, 1, ""), "12345-67", "ГСЧ");
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime stamped = writer.clock();
    const QDateTime after = QDateTime::currentDateTime();

    // Makes sure the zone took effect. Were local time still UTC, a clock that lost its offset
    // would pass the next comparison.
    QCOMPARE(before.offsetFromUtc(), 5 * 3600 + 30 * 60);
    QCOMPARE(stamped.offsetFromUtc(), before.offsetFromUtc());
    QVERIFY(before <= stamped && stamped <= after);
    // Rebuilds the time from the bare date and hour, so that the figures that go into a name are
    // compared and not just the moment. A clock giving the same moment in UTC would be five and a
    // half hours off here.
    const QDateTime wall(stamped.date(), stamped.time());
    QVERIFY(QDateTime(before.date(), before.time()) <= wall);
    QVERIFY(wall <= QDateTime(after.date(), after.time()));
}

// The ways in which the target directory is made unusable; parent_is_file means that the path
// given as the directory is itself a regular file.
enum class obstacle { parent_is_file, missing_directory, read_only };
Q_DECLARE_METATYPE(obstacle)

void test_batch_writer::unwritable_target_data() {
    // Tells where the refusal is expected: true means before the first file, with an empty file
    // and the directory inside the reason, false means at part 1 with that file's path.
    QTest::addColumn<obstacle>("kind");
    QTest::addColumn<bool>("up_front");
    QTest::addColumn<QString>("reason");

    // A directory that cannot be listed is refused before any file.
    QTest::newRow("path through a regular file")
        << obstacle::parent_is_file << true << system_error_text(ENOTDIR);
    QTest::newRow("directory does not exist")
        << obstacle::missing_directory << true << system_error_text(ENOENT);
    // The directory can still be listed and entered, so the check before writing passes and the
    // error comes from creating the first file.
    QTest::newRow("directory without write access")
        << obstacle::read_only << false << system_error_text(EACCES);
}

// Each obstacle stops the batch at its first file with the file's path and the
// system's reason, or before it with the directory's, and leaves nothing
// behind, temporary files included.
void test_batch_writer::unwritable_target() {
    QFETCH(obstacle, kind);
    QFETCH(bool, up_front);
    QFETCH(QString, reason);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QString directory = root.path();
    const QString type = "12345-67";
    QStringList before;

    switch (kind) {
    case obstacle::parent_is_file: {
        QFile plain(root.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        directory = plain.fileName();
        break;
    }
    case obstacle::missing_directory:
        // Two levels are absent, and both stay absent: the writer does not create the target
        // directory.
        directory = root.filePath("absent/deeper");
        break;
    case obstacle::read_only: {
        directory = root.filePath("locked");
        QVERIFY(QDir(root.path()).mkdir("locked"));
        // Read and execute without write: listing the directory and looking up its entries work,
        // creating an entry does not.
        QVERIFY(QFile::setPermissions(directory, QFile::ReadOwner | QFile::ExeOwner));
        // Permission bits do not stop a privileged user; then this way cannot be provoked.
        QFile probe(directory + "/probe");
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QSKIP("permission bits do not stop writes for this user");
        }
        break;
    }
    }
    // Taken after the obstacle is in place, so that the comparison at the end measures only what
    // the writer did.
    before = entries(directory);

    batch_writer writer(small_text(), number_run("", 1, 1, ""), type, "ГСЧ");
    writer.clock = [] { return fixed_start; };
    int files_reported = 0;
    writer.after_file = [&](int) { ++files_reported; };
    const auto failure = writer.write(directory, batch_plan{3, 2});

    QVERIFY(failure);
    const QString name = QStringLiteral("202006011230_%1_part_1_notes_2_cifer_ГСЧ.xml").arg(type);
    if (up_front) {
        QCOMPARE(failure->file, QString());
        QVERIFY2(failure->reason.contains(QDir::toNativeSeparators(directory) + ": " + reason),
                 qPrintable(failure->reason));
    } else {
        QCOMPARE(failure->file, QDir::toNativeSeparators(directory + "/" + name));
        QCOMPARE(failure->reason, reason);
    }
    QCOMPARE(failure->files_written, 0);
    QCOMPARE(files_reported, 0);
    QCOMPARE(entries(directory), before);
    // Gives the owner write access again before the temporary directory is cleaned up.
    if (kind == obstacle::read_only)
        QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void test_batch_writer::full_disk_data() {
    QTest::addColumn<int>("records_per_file");
    QTest::addColumn<int>("failing_part");
    // The number of bytes a file may grow to. 100 is less than a single record needs, while 3 <<
    // 20 is 3 MiB, a little over half of a file of 12000 records.
    QTest::addColumn<int>("limit");

    QTest::newRow("first file, at its first write") << 2 << 1 << 100;
    QTest::newRow("third file, at its first write") << 2 << 3 << 100;
    // About 5 MiB per file: the limit falls after whole chunks already went out.
    QTest::newRow("second file, after several chunks") << 12000 << 2 << (3 << 20);
}

// The limit is put in place just before the failing part starts, so the parts before it are
// written at full size. Five files are planned, which leaves parts after the failing one that must
// not be started.
void test_batch_writer::full_disk() {
    QFETCH(int, records_per_file);
    QFETCH(int, failing_part);
    QFETCH(int, limit);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    batch_writer writer(small_text(), number_run("", 1, 0, ""), "12345-67", "ГСЧ");
    int clock_calls = 0;
    writer.clock = [&] {
        ++clock_calls;
        return fixed_start;
    };

    // Declared outside the block so that the result can be checked after the guard has put the
    // normal limit back.
    std::optional<write_failure> failure;
    bool limited = false;
    {
        file_size_limit guard;
        const auto limit_now = [&] { limited = guard.set(rlim_t(limit)); };
        int files_done = 0;
        writer.after_file = [&](int) {
            // For failing part 3 this is true after the second file. For failing part 1 it would
            // have to be true after zero files, which the counter never shows, so that case sets
            // the limit before write.
            if (++files_done == failing_part - 1)
                limit_now();
        };
        if (failing_part == 1)
            limit_now();
        failure =
            writer.write(directory.path(), batch_plan{records_per_file * 5, records_per_file});
    }
    QVERIFY(limited);
    QVERIFY(failure);
    QCOMPARE(failure->file, QDir::toNativeSeparators(directory.filePath(
                                file_name("202006011230", failing_part, records_per_file))));
    QCOMPARE(failure->reason, system_error_text(EFBIG));
    // The clock is read as each file is started, so this shows that no further part was begun
    // after the failure.
    QCOMPARE(clock_calls, failing_part);

    // The files before the failing one are complete; the failing one left no trace.
    QStringList expected;
    for (int part = 1; part < failing_part; ++part)
        expected.append(file_name("202006011230", part, records_per_file));
    QCOMPARE(entries(directory.path()), expected);
    for (const QString& name : expected) {
        const QString path = directory.filePath(name);
        QCOMPARE(numbers_in(contents(path)).size(), records_per_file);
        const QString complaint = xmllint_complaint(path);
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
    }
}

// A file is only ever replaced whole: when the second batch of a minute fails, the
// first batch's file of that name is still there, complete.
void test_batch_writer::failed_replacement_keeps_earlier_file() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(file_name("202006011230", 1, 2));
    {
        batch_writer earlier(small_text(), number_run("A", 1, 1, ""), "12345-67", "ГСЧ");
        earlier.clock = [] { return fixed_start; };
        QVERIFY(!earlier.write(directory.path(), batch_plan{2, 2}));
    }
    const QByteArray complete = contents(path);

    std::optional<write_failure> failure;
    {
        file_size_limit guard;
        QVERIFY(guard.set(100));
        batch_writer later(small_text(), number_run("B", 1, 1, ""), "12345-67", "ГСЧ");
        later.clock = [] { return fixed_start.addSecs(30); };
        // The question is asked for 12:30:00 and the batch starts at 12:30:30; the minute is the
        // same, so the name agreed to is the name written.
        later.agreed_replacements =
            later.existing_files(directory.path(), batch_plan{2, 2}, fixed_start);
        // With the name agreed to, the batch gets past the check for taken names and fails on the
        // data, which is the case this test is about.
        QCOMPARE(later.agreed_replacements.size(), 1);
        failure = later.write(directory.path(), batch_plan{2, 2});
    }
    QVERIFY(failure);
    QCOMPARE(failure->file, QDir::toNativeSeparators(path));
    QCOMPARE(entries(directory.path()), QStringList{file_name("202006011230", 1, 2)});
    QCOMPARE(contents(path), complete);
    QCOMPARE(numbers_in(complete), (QStringList{"A1", "A2"}));
}

void test_batch_writer::name_too_long_is_refused_up_front_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("per_file");
    // Letters taken from the type, each making room for one more digit; a negative value makes the
    // type longer.
    QTest::addColumn<int>("shorter_by");
    // The part named in the refusal, or 0 when the batch has to succeed.
    QTest::addColumn<int>("refused_part");

    // The type leaves room for exactly two digits of part number and record count
    // (one more when shorter by one): part 10 is the first name too long.
    QTest::newRow("only the last part") << 20 << 2 << 0 << 10;
    QTest::newRow("parts 1 to 9 fit") << 18 << 2 << 0 << 0;
    // The room is three digits. Parts 1 to 9 with 10 records need 1 + 2, part 10 needs 2 + 2, and
    // part 11 with its single record needs 2 + 1 and fits again. Looking at the last part alone
    // would miss the name that is too long.
    QTest::newRow("the part before the shorter last one") << 101 << 10 << 1 << 10;
    // The type is 300 letters longer than would fit, so both names are refused alike; the message
    // then speaks of part 2 and not of part 1.
    QTest::newRow("every part") << 3 << 2 << -300 << 2;
}

// A name the file system would refuse stops the batch before any file is opened,
// not at the part where the name first grows too long.
void test_batch_writer::name_too_long_is_refused_up_front() {
    QFETCH(int, total);
    QFETCH(int, per_file);
    QFETCH(int, shorter_by);
    QFETCH(int, refused_part);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const int limit = platform::longest_name(directory.path());
    QVERIFY(limit < 1000);
    // The length of everything but the type, with one digit each for part and record count; the 8
    // is the length of 12345-67. A type of limit - frame letters therefore gives names of exactly
    // the limit for parts 1 to 9.
    const int frame = platform::name_length(file_name("202006011230", 9, 2)) - 8;
    const QString type(limit - frame - shorter_by, QLatin1Char('T'));
    batch_writer writer(small_text(), number_run("", 1, 1, ""), type, "ГСЧ");
    writer.clock = [] { return fixed_start; };
    int files_reported = 0;
    writer.after_file = [&](int) { ++files_reported; };

    const auto failure = writer.write(directory.path(), batch_plan{total, per_file});
    if (refused_part == 0) {
        QVERIFY2(!failure,
                 qPrintable(failure ? failure->file + ": " + failure->reason : QString()));
        // The parentheses round the second argument protect the comma inside the braces from the
        // macro.
        QCOMPARE(entries(directory.path()).size(), (batch_plan{total, per_file}.parts()));
        return;
    }
    QVERIFY(failure);
    QVERIFY(failure->file.isEmpty());
    QVERIFY2(failure->reason.startsWith(QStringLiteral("Имя файла части %1 ").arg(refused_part)),
             qPrintable(failure->reason));
    // The message has to state the limit itself, so that the user can tell how much to shorten.
    QVERIFY2(failure->reason.contains(QString::number(limit)), qPrintable(failure->reason));
    // The name shown is the one the batch would have written, stamped with its minute.
    QVERIFY2(failure->reason.contains("\n202006011230_TTT"), qPrintable(failure->reason));
    QCOMPARE(files_reported, 0);
    QCOMPARE(entries(directory.path()), QStringList());
}

// A flush that fails is a failure of the batch: the directory and the system's
// reason, though every file was written.
void test_batch_writer::failing_flush_is_a_failure() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    batch_writer writer(small_text(), number_run("", 1, 1, ""), "12345-67", "ГСЧ");
    writer.clock = [] { return fixed_start; };
    int files_reported = 0;
    writer.after_file = [&](int) { ++files_reported; };
    // Stands in for the flush without calling the function it is handed, so the real flush does
    // not run and its answer is replaced by an input/output error.
    writer.run_flush = [](const std::function<std::optional<QString>()>&) {
        return std::optional<QString>(system_error_text(EIO));
    };

    const auto failure = writer.write(directory.path(), batch_plan{3, 2});
    QVERIFY(failure);
    // This flag separates a failed flush from a failed file; the file member then holds the
    // directory, since no single file is at fault.
    QVERIFY(failure->flushing);
    QCOMPARE(failure->file, QDir::toNativeSeparators(directory.path()));
    QCOMPARE(failure->reason, system_error_text(EIO));
    QCOMPARE(files_reported, 2);
}

// The flush is run once, after the last file is published, and its own answer
// on a sound disk is success.
void test_batch_writer::flush_runs_after_the_last_file() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    batch_writer writer(small_text(), number_run("", 1, 1, ""), "12345-67", "ГСЧ");
    writer.clock = [] { return fixed_start; };
    QStringList seen_by_flush;
    int flushes = 0;
    writer.run_flush = [&](const std::function<std::optional<QString>()>& flush) {
        ++flushes;
        // The listing is taken before the flush is passed on, so it shows what was already under
        // its final name at that moment.
        seen_by_flush = entries(directory.path());
        return flush();
    };

    const auto failure = writer.write(directory.path(), batch_plan{3, 2});
    QVERIFY2(!failure, qPrintable(failure ? failure->file + ": " + failure->reason : QString()));
    QCOMPARE(flushes, 1);
    QCOMPARE(seen_by_flush,
             (QStringList{file_name("202006011230", 1, 2), file_name("202006011230", 2, 1)}));
}

void test_batch_writer::existing_files_data() {
    QTest::addColumn<QDateTime>("earlier_start");
    QTest::addColumn<int>("earlier_total");
    QTest::addColumn<QString>("earlier_cipher");
    QTest::addColumn<QStringList>("existing");

    // The names of the batch asked about: five records at two per file give parts of 2, 2 and 1.
    const QStringList all{file_name("202006011230", 1, 2), file_name("202006011230", 2, 2),
                          file_name("202006011230", 3, 1)};
    QTest::newRow("same minute and plan") << fixed_start.addSecs(40) << 5 << "ГСЧ" << all;
    // Three records give parts of 2 and 1. Part 2 then has notes_1 in its name where the new batch
    // has notes_2, so only part 1 is shared.
    QTest::newRow("same minute, fewer parts")
        << fixed_start << 3 << "ГСЧ" << QStringList{file_name("202006011230", 1, 2)};
    // One second earlier is 12:29:59, which already makes a different stamp.
    QTest::newRow("earlier minute") << fixed_start.addSecs(-1) << 5 << "ГСЧ" << QStringList();
    QTest::newRow("other cipher") << fixed_start << 5 << "ГСЧЧ" << QStringList();
    // Seven records give parts of 2, 2, 2 and 1. Parts 1 and 2 share their names with the new
    // batch; part 3 holds 2 records instead of 1, and part 4 has no counterpart.
    QTest::newRow("more parts, other counts")
        << fixed_start << 7 << "ГСЧ"
        << QStringList{file_name("202006011230", 1, 2), file_name("202006011230", 2, 2)};
}

// The check lists exactly the files that writing the batch would replace, in part
// order; nothing is written by asking.
void test_batch_writer::existing_files() {
    QFETCH(QDateTime, earlier_start);
    QFETCH(int, earlier_total);
    QFETCH(QString, earlier_cipher);
    QFETCH(QStringList, existing);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    {
        batch_writer earlier(small_text(), number_run("A", 1, 1, ""), "12345-67", earlier_cipher);
        earlier.clock = [earlier_start] { return earlier_start; };
        QVERIFY(!earlier.write(directory.path(), batch_plan{earlier_total, 2}));
    }
    // Unrelated entries that share the beginning of the names.
    QVERIFY(QDir(directory.path()).mkdir(file_name("202006011230", 3, 1) + ".d"));
    // This name and the directory above it differ from real ones by a letter for the part number
    // and by an ending. A comparison by prefix or a loose pattern would list them wrongly.
    QFile near(directory.filePath("202006011230_12345-67_part_x_notes_2_cifer_ГСЧ.xml"));
    QVERIFY(near.open(QIODevice::WriteOnly));
    near.close();
    const QStringList before = entries(directory.path());

    batch_writer later(small_text(), number_run("B", 1, 1, ""), "12345-67", "ГСЧ");
    // The time is passed in, so the writer's own clock does not matter for the question. A caller
    // has to pass the time it expects the batch to start.
    QCOMPARE(later.existing_files(directory.path(), batch_plan{5, 2}, fixed_start), existing);
    QCOMPARE(entries(directory.path()), before);
}

void test_batch_writer::every_line_ends_in_cr_lf_data() {
    QTest::addColumn<QString>("value");
    // The expected text with \n for each break; file_bytes turns it into the bytes of the file, so
    // one column serves all the places checked.
    QTest::addColumn<QString>("lines");

    QTest::newRow("LF") << "a\nb"
                        << "a\nb";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a\nb";
    QTest::newRow("lone CR") << "a\rb"
                             << "a\nb";
    // The first CR is a break by itself and the CR LF after it is another, so two line ends come
    // out. In LF CR the two characters likewise count as two breaks.
    QTest::newRow("CR CR LF") << "a\r\r\nb"
                              << "a\n\nb";
    QTest::newRow("LF CR") << "a\n\rb"
                           << "a\n\nb";
    QTest::newRow("trailing CR") << "a\r"
                                 << "a\n";
}

// A line break pasted into a single-line value or typed into a text of several
// lines reaches the file as exactly one CR LF: no bare CR, no CR CR LF.
void test_batch_writer::every_line_ends_in_cr_lf() {
    QFETCH(QString, value);
    QFETCH(QString, lines);

    form_model form = plain_record_form();
    form.modification = value; // a line edit
    form.miOwner = value;
    form.structure = value; // a text edit
    form.additional_info = value;
    form.measuring_instruments = {{value, value, QString()}};
    // The value stands before and after the counter. In the trailing CR row the number ends in a
    // line break, and that break is kept: only spaces are dropped from the ends.
    const serial_number_run first(value, whole_number(1), 1, value);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    batch_writer writer(collecting_data(form), first, "12345-67", "ГСЧ");
    writer.clock = [] { return fixed_start; };
    QVERIFY(!writer.write(directory.path(), batch_plan{2, 2}));

    const QString path = directory.filePath(file_name("202006011230", 1, 2));
    const QByteArray bytes = contents(path);
    QVERIFY(bytes.endsWith("\r\n"));
    // Looks in both directions: a CR needs an LF after it and an LF needs a CR before it. Together
    // they also rule out CR CR LF, because its first CR is followed by another CR.
    for (int index = 0; index < bytes.size(); ++index) {
        if (bytes.at(index) == '\r')
            QVERIFY2(index + 1 < bytes.size() && bytes.at(index + 1) == '\n',
                     qPrintable(QStringLiteral("bare CR at byte %1").arg(index)));
        if (bytes.at(index) == '\n')
            QVERIFY2(index > 0 && bytes.at(index - 1) == '\r',
                     qPrintable(QStringLiteral("bare LF at byte %1").arg(index)));
    }
    const QByteArray expected = file_bytes(lines);
    QVERIFY(bytes.contains("<kvel:modification>" + expected + "</kvel:modification>\r\n"));
    QVERIFY(bytes.contains("<kvel:structure>" + expected + "</kvel:structure>\r\n"));
    // A counter of 1 with width 1 stands between two copies of the value, so for LF the bytes are
    // a, CR LF, b1a, CR LF, b.
    QVERIFY(bytes.contains("<kvel:manufactureNum>" + expected + "1" + expected +
                           "</kvel:manufactureNum>\r\n"));
    QVERIFY(xmllint_complaint(path).isEmpty());
}

void test_batch_writer::name_taken_after_the_check_is_kept_data() {
    // Chooses how the data is kept before it gets its final name: in a file without a name, or in
    // a temporary file with one. The two ways publish differently, and neither may overwrite a
    // name that was not agreed to.
    QTest::addColumn<bool>("unnamed_files");
    QTest::addColumn<bool>("earlier_batch_agreed");

    QTest::newRow("unnamed files, nothing to replace") << true << false;
    QTest::newRow("named temporaries, nothing to replace") << false << false;
    QTest::newRow("unnamed files, an earlier part 1 agreed") << true << true;
    QTest::newRow("named temporaries, an earlier part 1 agreed") << false << true;
}

// Another run takes part 2's name after this batch was checked and part 1
// written. That name was not among the files agreed to, so the file stays as it
// is and the batch stops there, also when an earlier part 1 was agreed to and
// replaced; agreed files are only ever removed after the whole batch.
void test_batch_writer::name_taken_after_the_check_is_kept() {
    QFETCH(bool, unnamed_files);
    QFETCH(bool, earlier_batch_agreed);
#ifdef VELTORA_PORTABLE_WRITER
    if (!unnamed_files)
        QSKIP("Qt chooses between unnamed and named temporary files itself");
#endif
    system_call_faults faults;
    // EOPNOTSUPP is the answer of a file system without unnamed files and sends the writer to
    // named temporaries; 0 injects no error.
    faults.unnamed_file_error = unnamed_files ? 0 : EOPNOTSUPP;
    const scoped_faults injected(faults);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString part_1 = file_name("202006011230", 1, 2);
    const QString part_2 = file_name("202006011230", 2, 1);
    // The earlier batch has two records and so just a part 1. The question for three records then
    // finds that one name, and part 2 is still free.
    if (earlier_batch_agreed) {
        batch_writer earlier(small_text(), number_run("A", 1, 1, ""), "12345-67", "ГСЧ");
        earlier.clock = [] { return fixed_start; };
        QVERIFY(!earlier.write(directory.path(), batch_plan{2, 2}));
    }
    batch_writer writer(small_text(), number_run("B", 1, 1, ""), "12345-67", "ГСЧ");
    writer.clock = [] { return fixed_start; };
    writer.agreed_replacements =
        writer.existing_files(directory.path(), batch_plan{3, 2}, fixed_start);
    QCOMPARE(writer.agreed_replacements,
             earlier_batch_agreed ? QStringList{part_1} : QStringList());
    // Runs after part 1 is written, between the check and part 2, and takes part 2's name there.
    // Looking first whether the file exists keeps a later call from writing over it.
    writer.after_file = [&](int) {
        QFile other(directory.filePath(part_2));
        if (!other.exists() && other.open(QIODevice::WriteOnly))
            other.write("another run's file");
    };

    const auto failure = writer.write(directory.path(), batch_plan{3, 2});
    // The complete listing: neither a temporary file nor the data meant for part 2 is left behind.
    QCOMPARE(entries(directory.path()), (QStringList{part_1, part_2}));
    QCOMPARE(numbers_in(contents(directory.filePath(part_1))), (QStringList{"B1", "B2"}));
    QVERIFY(failure);
    QVERIFY(failure->name_taken);
    QVERIFY(!failure->flushing);
    QCOMPARE(failure->file, QDir::toNativeSeparators(directory.filePath(part_2)));
    // The final step has to fail on an existing name. A plain rename would replace the other run's
    // file without a word.
    QCOMPARE(failure->reason, system_error_text(EEXIST));
    QCOMPARE(failure->files_written, 1);
    QVERIFY(!failure->earlier_file_left);
    QCOMPARE(contents(directory.filePath(part_2)), QByteArray("another run's file"));
    QCOMPARE(writer.removed_files(), QStringList());
}

void test_batch_writer::replacing_leaves_the_new_batch_only_data() {
    QTest::addColumn<int>("earlier_total");
    // The clock reading for each new file, in seconds after 12:30:00, so 59 is still 12:30, 60 and
    // 61 are 12:31, and 120 is 12:32.
    QTest::addColumn<QList<int>>("seconds_of_files");
    QTest::addColumn<QStringList>("left");
    // Files the writer has to remove by itself at the end. Names that the new batch wrote over are
    // not among them.
    QTest::addColumn<QStringList>("removed");
    // Only the last row leaves any: its old part 3 holds 2 records and its old part 4 holds 1,
    // which makes 3.
    QTest::addColumn<int>("earlier_records_left");

    // The earlier batch at 12:30:30: 2 + 2 + 1 records; asked about at 12:30:59.
    const QString old_1 = file_name("202006011230", 1, 2);
    const QString old_2 = file_name("202006011230", 2, 2);
    const QString old_3 = file_name("202006011230", 3, 1);
    QTest::newRow("the minute turns after part 1")
        << 5 << QList<int>{59, 60, 61}
        << QStringList{old_1, file_name("202006011231", 2, 2), file_name("202006011231", 3, 1)}
        << QStringList{old_2, old_3} << 0;
    // No new file has an old name in this row, so all three old ones have to be removed. Replacing
    // by name alone would leave the batch there twice.
    QTest::newRow("the minute turns between the question and part 1")
        << 5 << QList<int>{60, 60, 120}
        << QStringList{file_name("202006011231", 1, 2), file_name("202006011231", 2, 2),
                       file_name("202006011232", 3, 1)}
        << QStringList{old_1, old_2, old_3} << 0;
    QTest::newRow("the whole batch within the minute")
        << 5 << QList<int>{59, 59, 59} << QStringList{old_1, old_2, old_3} << QStringList() << 0;
    // 2 + 2 + 2 + 1 records: its parts 3 and 4 carry other names than any of the
    // new batch's, were never agreed to, and stay.
    QTest::newRow("an earlier batch of other parts")
        << 7 << QList<int>{59, 60, 60}
        << QStringList{old_1, file_name("202006011230", 3, 2), file_name("202006011230", 4, 1),
                       file_name("202006011231", 2, 2), file_name("202006011231", 3, 1)}
        << QStringList{old_2} << 3;
}

// A batch replacing an earlier one while the minute turns: the earlier files
// agreed to that the new batch did not write over are removed once it is on
// stable storage, so the folder never holds the same batch twice.
void test_batch_writer::replacing_leaves_the_new_batch_only() {
    QFETCH(int, earlier_total);
    QFETCH(QList<int>, seconds_of_files);
    QFETCH(QStringList, left);
    QFETCH(QStringList, removed);
    QFETCH(int, earlier_records_left);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    {
        batch_writer earlier(small_text(), number_run("A", 1, 1, ""), "12345-67", "ГСЧ");
        earlier.clock = [] { return fixed_start.addSecs(30); };
        QVERIFY(!earlier.write(directory.path(), batch_plan{earlier_total, 2}));
    }
    batch_writer later(small_text(), number_run("B", 1, 1, ""), "12345-67", "ГСЧ");
    // Asked at 12:30:59, so the names carry the stamp of 12:30 whatever minute the parts are
    // started in later.
    later.agreed_replacements =
        later.existing_files(directory.path(), batch_plan{5, 2}, fixed_start.addSecs(59));
    int file = 0;
    // There is one reading per part, so the list needs as many entries as the batch has parts;
    // another reading would run past its end.
    later.clock = [&] { return fixed_start.addSecs(seconds_of_files.at(file++)); };
    QStringList seen_by_flush;
    later.run_flush = [&](const auto& flush) {
        seen_by_flush = entries(directory.path());
        return flush();
    };
    const auto failure = later.write(directory.path(), batch_plan{5, 2});
    QVERIFY2(!failure, qPrintable(failure ? failure->file + ": " + failure->reason : ""));

    left.sort();
    QCOMPARE(entries(directory.path()), left);
    // The writer reports what it removed, in part order, so that the user can be told.
    QCOMPARE(later.removed_files(), removed);
    // Nothing agreed to is removed before the new batch is on stable storage.
    for (const QString& name : removed)
        QVERIFY2(seen_by_flush.contains(name), qPrintable(name));
    // Every record of the new batch once; of the earlier one only what was never agreed to.
    QStringList numbers;
    for (const QString& name : left)
        numbers += numbers_in(contents(directory.filePath(name)));
    numbers.sort();
    // The old batch numbers its records A and the new one B, so the letter tells whose record it
    // is. Each B number has to appear exactly once, wherever the minute turned.
    QCOMPARE(numbers.filter("B"), (QStringList{"B1", "B2", "B3", "B4", "B5"}));
    QCOMPARE(numbers.filter("A").size(), earlier_records_left);
}

// An agreed file that cannot be removed after the batch is written is a failure
// that names it: the new batch stays, the other agreed files are removed.
void test_batch_writer::agreed_file_that_stays_is_said() {
    // The batch starts a minute after the earlier one, so neither old name is written over and
    // both are left for the removal at the end.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    {
        batch_writer earlier(small_text(), number_run("A", 1, 1, ""), "12345-67", "ГСЧ");
        earlier.clock = [] { return fixed_start; };
        QVERIFY(!earlier.write(directory.path(), batch_plan{3, 2}));
    }
    const QString old_1 = file_name("202006011230", 1, 2);
    const QString old_2 = file_name("202006011230", 2, 1);
    batch_writer later(small_text(), number_run("B", 1, 1, ""), "12345-67", "ГСЧ");
    later.agreed_replacements =
        later.existing_files(directory.path(), batch_plan{3, 2}, fixed_start);
    QCOMPARE(later.agreed_replacements, (QStringList{old_1, old_2}));
    later.clock = [] { return fixed_start.addSecs(60); };
    // While the batch is written, something puts a directory in old part 1's place.
    later.after_file = [&](int) {
        // True only after the first file: from then on the name belongs to a directory and the
        // hook does nothing.
        if (QFileInfo(directory.filePath(old_1)).isFile()) {
            QVERIFY(QFile::remove(directory.filePath(old_1)));
            // The directory is given something inside, so that neither removing a file nor
            // removing an empty directory gets rid of it.
            QVERIFY(QDir(directory.path()).mkpath(old_1 + "/inside"));
        }
    };
    const auto failure = later.write(directory.path(), batch_plan{3, 2});

    QVERIFY(failure);
    // The three flags tell the caller which stage failed; here the batch itself is complete, and
    // files_written counts both parts.
    QVERIFY(failure->earlier_file_left);
    QVERIFY(!failure->flushing);
    QVERIFY(!failure->name_taken);
    QCOMPARE(failure->file, QDir::toNativeSeparators(directory.filePath(old_1)));
    QVERIFY(!failure->reason.isEmpty());
    QCOMPARE(failure->files_written, 2);
    // Old part 1 comes first and cannot be removed, yet old part 2 is gone: one failure does not
    // end the removal.
    QCOMPARE(later.removed_files(), QStringList{old_2});
    QCOMPARE(entries(directory.path()), (QStringList{old_1, file_name("202006011231", 1, 2),
                                                     file_name("202006011231", 2, 1)}));
    QVERIFY(QFileInfo::exists(directory.filePath(old_1 + "/inside")));
}

void test_batch_writer::directory_under_a_name_is_refused_up_front_data() {
    QTest::addColumn<QString>("directory_name");
    // The batch is five records at two per file, so its parts are 2, 2 and 1. A directory blocks
    // it when part and record count fit together, even with the stamp of the next minute.
    QTest::addColumn<bool>("refused");

    QTest::newRow("part 1 of this minute") << file_name("202006011230", 1, 2) << true;
    QTest::newRow("the last part of this minute") << file_name("202006011230", 3, 1) << true;
    // A part's minute is known only when it starts.
    QTest::newRow("part 2 of a later minute") << file_name("202006011231", 2, 2) << true;
    // Part 2 of this batch holds 2 records, so a name with notes_1 is not one it could write.
    QTest::newRow("a record count the batch does not have")
        << file_name("202006011230", 2, 1) << false;
    QTest::newRow("a part the batch does not have") << file_name("202006011230", 4, 1) << false;
}

// No file can be published over a directory: one under a name of the batch
// stops it before its first file, and the check before writing says the same.
void test_batch_writer::directory_under_a_name_is_refused_up_front() {
    QFETCH(QString, directory_name);
    QFETCH(bool, refused);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // The inner directory shows later that what is in the way was left alone, contents included.
    QVERIFY(QDir(directory.path()).mkpath(directory_name + "/kept"));
    const QStringList before = entries(directory.path());
    batch_writer writer(small_text(), number_run("B", 1, 1, ""), "12345-67", "ГСЧ");
    writer.clock = [] { return fixed_start; };
    // Takes no start time, unlike existing_files, because parts may begin in later minutes than
    // the first.
    const std::optional<QString> in_the_way =
        writer.directory_in_the_way(directory.path(), batch_plan{5, 2});
    // A directory is not offered as a file to replace, even when its name fits; agreeing to it
    // would promise something that cannot be done.
    QCOMPARE(writer.existing_files(directory.path(), batch_plan{5, 2}, fixed_start), QStringList());
    int files_reported = 0;
    writer.after_file = [&](int) { ++files_reported; };
    const auto failure = writer.write(directory.path(), batch_plan{5, 2});

    QVERIFY(QFileInfo::exists(directory.filePath(directory_name + "/kept")));
    if (!refused) {
        QVERIFY(!in_the_way);
        QVERIFY2(!failure, qPrintable(failure ? failure->file + ": " + failure->reason : ""));
        // A directory that does not block stays, and the three parts are written beside it.
        QCOMPARE(entries(directory.path()).size(), before.size() + 3);
        return;
    }
    QVERIFY(in_the_way);
    QVERIFY2(in_the_way->contains(directory_name), qPrintable(*in_the_way));
    QVERIFY2(in_the_way->contains(QDir::toNativeSeparators(directory.path())),
             qPrintable(*in_the_way));
    QVERIFY(failure);
    QCOMPARE(failure->file, QString());
    // Both ways of asking give the same text, so a caller that checks before writing and one that
    // just writes show the same message.
    QCOMPARE(failure->reason, *in_the_way);
    QCOMPARE(failure->files_written, 0);
    QCOMPARE(files_reported, 0);
    QCOMPARE(entries(directory.path()), before);
}

// Two ways to the same refusal: real permission bits, which do not hold back root, and an injected
// error, which does not depend on the user.
enum class unlistable { mode_0333, refused_by_the_system };
Q_DECLARE_METATYPE(unlistable)

void test_batch_writer::unlistable_directory_is_refused_up_front_data() {
    QTest::addColumn<unlistable>("kind");
    QTest::newRow("writable but not readable (mode 0333)") << unlistable::mode_0333;
    QTest::newRow("listing refused by the system") << unlistable::refused_by_the_system;
}

// Nothing can be known of the files a directory that cannot be listed holds, so
// nothing is written into it: an earlier batch of the same names there stays.
void test_batch_writer::unlistable_directory_is_refused_up_front() {
    QFETCH(unlistable, kind);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    {
        batch_writer earlier(small_text(), number_run("A", 1, 1, ""), "12345-67", "ГСЧ");
        earlier.clock = [] { return fixed_start; };
        QVERIFY(!earlier.write(directory.path(), batch_plan{3, 2}));
    }
    // Names and bytes are recorded while the directory can still be read; they are needed once
    // access is back.
    const QStringList before = entries(directory.path());
    const QByteArray first_before = contents(directory.filePath(before.first()));

    system_call_faults faults;
    // A guard, so that the directory becomes readable again even when a check fails or the row is
    // skipped.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(directory.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (kind == unlistable::mode_0333) {
        QVERIFY(::chmod(QFile::encodeName(directory.path()).constData(), 0333) == 0);
        if (::access(QFile::encodeName(directory.path()).constData(), R_OK) == 0)
            QSKIP("this user reads any directory (root); the injected row stands for it");
    } else {
#ifdef VELTORA_PORTABLE_WRITER
        QSKIP("the portable unit lists through Qt, whose calls are not injected");
#endif
        // The same error that mode 0333 gives, so both rows expect the same reason.
        faults.listing_error = EACCES;
    }
    std::optional<write_failure> failure;
    QStringList existing;
    {
        // The injected error must end with this block, or the checks below might meet it as well.
        const scoped_faults injected(faults);
        batch_writer later(small_text(), number_run("B", 1, 1, ""), "12345-67", "ГСЧ");
        later.clock = [] { return fixed_start; };
        // The list comes back empty although files are there, so an empty answer alone does not
        // prove that nothing would be replaced. The refusal in write is what protects them.
        existing = later.existing_files(directory.path(), batch_plan{3, 2}, fixed_start);
        failure = later.write(directory.path(), batch_plan{3, 2});
    }
    restore.~QScopeGuard();

    QCOMPARE(existing, QStringList());
    QVERIFY(failure);
    QCOMPARE(failure->file, QString());
    QVERIFY2(failure->reason.contains(QDir::toNativeSeparators(directory.path()) + ": " +
                                      system_error_text(EACCES)),
             qPrintable(failure->reason));
    QCOMPARE(failure->files_written, 0);
    QCOMPARE(entries(directory.path()), before);
    QCOMPARE(contents(directory.filePath(before.first())), first_before);
}

// A lone surrogate in the type is written as whatever the encoder makes of it
// ("?" or a replacement character); the earlier batch is still recognised.
void test_batch_writer::names_compare_as_stored() {
    // Half of a surrogate pair has no valid UTF-8 form, so the name on disk differs from the
    // string it was made from. Comparing the two directly would miss the earlier files.
    const QString type = QStringLiteral("12345") + QChar(0xD800) + QStringLiteral("-67");
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    {
        batch_writer earlier(small_text(), number_run("A", 1, 1, ""), type, "ГСЧ");
        earlier.clock = [] { return fixed_start; };
        QVERIFY(!earlier.write(directory.path(), batch_plan{3, 2}));
    }
    const QStringList before = entries(directory.path());
    QCOMPARE(before.size(), 2);
    QVERIFY(!before.first().contains(QChar(0xD800)));

    batch_writer later(small_text(), number_run("B", 1, 1, ""), type, "ГСЧ");
    later.clock = [] { return fixed_start.addSecs(20); };
    const QStringList existing =
        later.existing_files(directory.path(), batch_plan{3, 2}, fixed_start);
    QCOMPARE(existing.size(), 2);
    // The name comes back in the form application_file_name builds, surrogate included, not as the
    // directory stores it. That form is also what agreed_replacements takes below.
    QCOMPARE(existing.first(), application_file_name(fixed_start, type, 1, 2, "ГСЧ"));

    // Nothing has been agreed to on this writer, and 12:30:20 gives the same names, so part 1
    // already stops it.
    const auto refused = later.write(directory.path(), batch_plan{3, 2});
    QVERIFY(refused);
    QVERIFY(refused->name_taken);
    QCOMPARE(refused->files_written, 0);
    QCOMPARE(numbers_in(contents(directory.filePath(before.first()))), (QStringList{"A1", "A2"}));

    batch_writer allowed(small_text(), number_run("C", 1, 1, ""), type, "ГСЧ");
    allowed.clock = [] { return fixed_start.addSecs(40); };
    allowed.agreed_replacements = existing;
    QVERIFY(!allowed.write(directory.path(), batch_plan{3, 2}));
    // The same two stored names as before: the third batch replaced the files and did not add
    // others beside them.
    QCOMPARE(entries(directory.path()), before);
    QCOMPARE(numbers_in(contents(directory.filePath(before.first()))), (QStringList{"C1", "C2"}));
}

// Without unnamed files the data goes into a named temporary file. A link that
// another user planted under its name is not followed: the file it points to
// keeps its bytes, and every final name holds a plain, complete file.
void test_batch_writer::temporary_file_follows_no_link() {
#ifdef VELTORA_PORTABLE_WRITER
    QSKIP("the portable unit's temporary files are created by Qt, whose calls are not injected");
#endif
    QTemporaryDir directory;
    // A second directory for the file the link points to, so that writing through the link would
    // show in a place the batch has no business with.
    QTemporaryDir elsewhere;
    QVERIFY(directory.isValid() && elsewhere.isValid());
    const QString victim = elsewhere.filePath("victim");
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("someone else's data");
    }
    system_call_faults faults;
    // Without unnamed files the writer has to use a temporary file with a name, and only a name
    // can be taken by a link.
    faults.unnamed_file_error = EOPNOTSUPP;
    faults.plant_link_to = QFile::encodeName(victim);
    QByteArray planted_at;
    std::optional<write_failure> failure;
    {
        const scoped_faults injected(faults);
        batch_writer writer(small_text(), number_run("", 1, 1, ""), "12345-67", "ГСЧ");
        writer.clock = [] { return fixed_start; };
        failure = writer.write(directory.path(), batch_plan{3, 2});
        planted_at = injected.current().planted_at;
    }
    QVERIFY2(!failure, qPrintable(failure ? failure->file + ": " + failure->reason : ""));
    // Proves that a link really was planted in the target directory; otherwise the test would pass
    // without having tried anything.
    QVERIFY2(planted_at.startsWith(QFile::encodeName(directory.path()) + "/"), planted_at);
    QCOMPARE(contents(victim), QByteArray("someone else's data"));
    const QString link = QFile::decodeName(planted_at.mid(planted_at.lastIndexOf('/') + 1));
    // The link is still there beside the two parts: the writer neither followed it nor removed it,
    // and finished under another temporary name.
    QStringList expected{file_name("202006011230", 1, 2), file_name("202006011230", 2, 1), link};
    expected.sort();
    QCOMPARE(entries(directory.path()), expected);
    QVERIFY(QFileInfo(directory.filePath(link)).isSymLink());
    for (int part = 1; part <= 2; ++part) {
        const QFileInfo written(directory.filePath(file_name("202006011230", part, 3 - part)));
        // A final name that was itself a link would mean the data had gone somewhere else.
        QVERIFY(!written.isSymLink() && written.isFile());
        QVERIFY(xmllint_complaint(written.filePath()).isEmpty());
    }
}

enum class planted { file, link, directory };
Q_DECLARE_METATYPE(planted)

void test_batch_writer::leftovers_of_our_pattern_are_removed_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<planted>("kind");
    // Whether the entry's times are set two hours back. A fresh file may belong to a run that is
    // still writing, so it is left alone.
    QTest::addColumn<bool>("old");
    // The accepted pattern is .veltora-, sixteen letters or digits, then .part, with nothing
    // before or after; the entry must also be old and a regular file. The rows break one of these
    // conditions at a time.
    QTest::addColumn<bool>("removed");

    QTest::newRow("ours, left long ago")
        << ".veltora-0123456789abcdef.part" << planted::file << true << true;
    QTest::newRow("ours, upper case, left long ago")
        << ".veltora-ABCDEFGHIJKLMNOP.part" << planted::file << true << true;
    QTest::newRow("ours, still being written by another run")
        << ".veltora-0123456789abcdef.part" << planted::file << false << false;
    QTest::newRow("ours, a link") << ".veltora-0123456789abcdef.part" << planted::link << true
                                  << false;
    QTest::newRow("ours, a directory")
        << ".veltora-0123456789abcdef.part" << planted::directory << true << false;
    QTest::newRow("one letter short")
        << ".veltora-0123456789abcde.part" << planted::file << true << false;
    QTest::newRow("one letter more")
        << ".veltora-0123456789abcdefg.part" << planted::file << true << false;
    QTest::newRow("not hidden") << "veltora-0123456789abcdef.part" << planted::file << true
                                << false;
    QTest::newRow("another character")
        << ".veltora-0123456789abcde-.part" << planted::file << true << false;
    QTest::newRow("something after")
        << ".veltora-0123456789abcdef.part~" << planted::file << true << false;
    QTest::newRow("an application file's old temporary name")
        << ".202006011230_12345-67_part_1_notes_2_cifer_ГСЧ.xml.part" << planted::file << true
        << false;
}

// A run killed while writing leaves its temporary file; the next batch in that
// directory removes exactly such files, and nothing else.
void test_batch_writer::leftovers_of_our_pattern_are_removed() {
    QFETCH(QString, name);
    QFETCH(planted, kind);
    QFETCH(bool, old);
    QFETCH(bool, removed);

    QTemporaryDir directory;
    QTemporaryDir elsewhere;
    QVERIFY(directory.isValid() && elsewhere.isValid());
    const QString victim = elsewhere.filePath("victim");
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    const QByteArray path = QFile::encodeName(directory.filePath(name));
    switch (kind) {
    case planted::file: {
        QFile file(directory.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<kvel:application>half a file");
        break;
    }
    case planted::link:
        QVERIFY(::symlink(QFile::encodeName(victim).constData(), path.constData()) == 0);
        break;
    case planted::directory:
        QVERIFY(QDir(directory.path()).mkdir(name));
        break;
    }
    if (old) {
        // The first value is the access time and the second the modification time, each 7200
        // seconds back.
        const timeval two_hours_ago[2] = {{std::time(nullptr) - 7200, 0},
                                          {std::time(nullptr) - 7200, 0}};
        // lutimes changes the link itself, utimes the file it points to. With both of them old,
        // the link stays because it is a link and not because it looks recent.
        QVERIFY(::lutimes(path.constData(), two_hours_ago) == 0);
        QVERIFY(::utimes(QFile::encodeName(victim).constData(), two_hours_ago) == 0);
    }

    batch_writer writer(small_text(), number_run("", 1, 1, ""), "12345-67", "ГСЧ");
    writer.clock = [] { return fixed_start; };
    QVERIFY(!writer.write(directory.path(), batch_plan{1, 1}));

    QStringList expected{file_name("202006011230", 1, 1)};
    // An entry that is not to be removed stays under its own name beside the one file of the
    // batch.
    if (!removed)
        expected.append(name);
    expected.sort();
    QCOMPARE(entries(directory.path()), expected);
    QCOMPARE(contents(victim), QByteArray("kept"));
}

void test_batch_writer::flush_failure_is_a_write_failure_data() {
    QTest::addColumn<bool>("file_flush");
    QTest::addColumn<bool>("directory_flush");

#ifdef VELTORA_PORTABLE_WRITER
    QTest::newRow("a file's flush before its rename") << true << false;
    QTest::newRow("the directory's flush after the renames") << false << true;
#else
    // This build flushes the file system once after the last file, so there is no row for a flush
    // of a single file.
    QTest::newRow("the file system's flush after the last file") << false << true;
#endif
}

// A disk that reports an input/output error while the files are put on stable
// storage fails the batch with that reason, whichever flush meets it.
void test_batch_writer::flush_failure_is_a_write_failure() {
    QFETCH(bool, file_flush);
    QFETCH(bool, directory_flush);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    system_call_faults faults;
    faults.file_flush_error = file_flush ? EIO : 0;
    faults.directory_flush_error = directory_flush ? EIO : 0;
    std::optional<write_failure> failure;
    {
        const scoped_faults injected(faults);
        batch_writer writer(small_text(), number_run("", 1, 1, ""), "12345-67", "ГСЧ");
        writer.clock = [] { return fixed_start; };
        failure = writer.write(directory.path(), batch_plan{3, 2});
    }
    QVERIFY(failure);
    QCOMPARE(failure->reason, system_error_text(EIO));
    // At this point the files already have their final names, so they stay and are counted, and
    // the failure names the directory.
    if (directory_flush) {
        QVERIFY(failure->flushing);
        QCOMPARE(failure->file, QDir::toNativeSeparators(directory.path()));
        QCOMPARE(failure->files_written, 2);
        QCOMPARE(entries(directory.path()).size(), 2);
    } else {
        // Not published: the final name never held a file that may not be on disk.
        QVERIFY(!failure->flushing);
        // Here the flush comes before the rename, so the failure names part 1 and its final name
        // never appears.
        QCOMPARE(failure->file,
                 QDir::toNativeSeparators(directory.filePath(file_name("202006011230", 1, 2))));
        QCOMPARE(failure->files_written, 0);
        QCOMPARE(entries(directory.path()), QStringList());
    }
}

// How many complete files the writer below keeps waiting for the gate.
constexpr int files_held = 8;

void test_batch_writer::files_wait_for_the_gate_data() {
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("settled_after"); // files written when the gate is settled
    // True opens the gate and lets the files be published; false refuses, which ends the batch.
    QTest::addColumn<bool>("opened");
    // Needed when the writer itself is waiting: after_file is then not called again, so only
    // another thread can settle the gate.
    QTest::addColumn<bool>("from_another_thread");

    QTest::newRow("opened after three files of five") << 5 << 3 << true << false;
    QTest::newRow("refused after three files of five: stops at once") << 5 << 3 << false << false;
    QTest::newRow("refused before the first file") << 5 << 0 << false << false;
    QTest::newRow("more files than may wait: the writer waits for the gate")
        << files_held + 20 << files_held - 1 << true << true;
}

// Files complete before the gate opens wait under temporary names, and are
// published in part order once it opens; a refusal stops the batch and leaves
// nothing in the directory. At most held_max files wait: the writer then waits.
void test_batch_writer::files_wait_for_the_gate() {
    QFETCH(int, parts);
    QFETCH(int, settled_after);
    QFETCH(bool, opened);
    QFETCH(bool, from_another_thread);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    batch_writer writer(small_text(), number_run("", 1, 1, ""), "12345-67", "ГСЧ");
    // A count of files begun, to be compared with the count of files finished: after a refusal the
    // two must agree.
    std::atomic<int> started{0}; // the clock is read as each file is started
    writer.clock = [&] {
        ++started;
        return fixed_start;
    };
    publish_gate gate;
    writer.gate = &gate;
    writer.held_max = files_held;
    // Atomic because the opener thread reads it while the writer counts it up.
    std::atomic<int> written{0};
    QStringList visible_before_settling;
    // The listing is taken first: up to the moment the gate is settled no entry may be visible in
    // the directory, and the check on this list comes after write returns.
    const auto settle = [&] {
        visible_before_settling = entries(directory.path());
        opened ? gate.open() : gate.refuse();
    };
    writer.after_file = [&](int) {
        if (++written == settled_after && !from_another_thread)
            settle();
    };
    QStringList published;
    writer.after_publish = [&](const published_file& file) { published << file.name; };
    // Settled before write is called, so the writer meets a refused gate from the start and must
    // not begin a file.
    if (settled_after == 0)
        settle();
    int written_when_opened = -1;
    std::thread opener;
    if (from_another_thread)
        opener = std::thread([&] {
            // The deadline keeps a writer that stops short from hanging the test: the gate is
            // settled anyway and the count compared below then shows the error.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (written < settled_after && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Were the writer not waiting, it would have gone on by now.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            written_when_opened = written;
            settle();
        });

    const auto failure = writer.write(directory.path(), batch_plan{parts, 1});
    // Joined before the checks, because they read what the thread wrote and a failing check would
    // return while it still runs.
    if (opener.joinable())
        opener.join();
    QVERIFY2(visible_before_settling.isEmpty(), qPrintable(visible_before_settling.join(", ")));
    QStringList left = entries(directory.path());
    left.sort();
    if (!opened) {
        QVERIFY(failure);
        QVERIFY(failure->refused);
        QCOMPARE(failure->files_written, 0);
        // Neither finished nor begun files go beyond the refusal: with three of five done, the
        // fourth is not started.
        QCOMPARE(int(written), settled_after);
        QCOMPARE(int(started), settled_after);
        QCOMPARE(published, QStringList());
        QCOMPARE(left, QStringList());
        return;
    }
    QVERIFY2(!failure, failure ? qPrintable(failure->reason) : "");
    if (from_another_thread)
        QCOMPARE(written_when_opened, settled_after);
    QStringList expected;
    for (int part = 1; part <= parts; ++part)
        expected << file_name("202006011230", part, 1);
    // Compared before sorting, so this checks the order of publishing. The sort afterwards is for
    // the listing, where part_10 comes before part_2.
    QCOMPARE(published, expected);
    expected.sort();
    QCOMPARE(left, expected);
}

// Files waiting for the gate are open files: a batch of more files than the
// process may open waits for the gate instead of failing to open the next one.
void test_batch_writer::held_files_stay_within_the_open_file_limit() {
#ifdef VELTORA_PORTABLE_WRITER
    QSKIP("The portable writer keeps a fixed number of files waiting.");
#else
    rlimit before{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &before) == 0);
    // The soft limit cannot be set above the hard one, so a process with a hard limit under 400
    // cannot run this test as written.
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < 400)
        QSKIP("The open file limit is already below what this test sets.");
    rlimit lowered = before;
    // 400 open files against a batch of 500 parts: if each waiting file were held open without a
    // bound, opening the next one would fail before the end.
    lowered.rlim_cur = 400;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);
    // The limit belongs to the whole process, so it has to go back even when a check fails.
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &before); });

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    batch_writer writer(small_text(), number_run("", 1, 1, ""), "12345-67", "ГСЧ");
    writer.clock = [] { return fixed_start; };
    publish_gate gate;
    writer.gate = &gate;
    const int parts = 500;
    std::atomic<int> written{0};
    writer.after_file = [&](int) { ++written; };
    int written_when_opened = -1;
    std::thread opener([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The file that fills the waiting room is counted once the gate settles.
        while (written < writer.held_max - 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Were the writer not waiting, it would have gone on, up to the limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        written_when_opened = written;
        gate.open();
    });
    const auto failure = writer.write(directory.path(), batch_plan{parts, 1});
    // Has to come before the first check: a failing one returns, and destroying a thread that is
    // still joinable ends the program.
    opener.join();
    QVERIFY2(!failure, failure ? qPrintable(failure->reason) : "");
    // The test leaves held_max to the writer. The file that fills the last place is reported only
    // after the gate settles, so one fewer than held_max has been counted while the writer waits.
    QCOMPARE(written_when_opened, writer.held_max - 1);
    QCOMPARE(entries(directory.path()).size(), parts);
#endif
}

// A batch of many megabytes is flushed in steps while it is written, beside
// the digests and behind a gate: every file still comes out whole, each with the
// digest and size of its bytes on disk, the batch's own flush once at the end.
void test_batch_writer::a_batch_flushed_while_written_comes_out_whole() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    record_text text = small_text();
    // About 8 KB a record, so that 9000 records pass the flushes' step of 64 MiB.
    text.body_part_3.prepend(QStringLiteral("<kvel:additional_info>%1</kvel:additional_info>\n")
                                 .arg(QString(4000, QChar(0x0416))));
    // Width 5 keeps all the counters equally long, from 00001 to 09000.
    batch_writer writer(text, number_run("", 1, 5, ""), "12345-67", "ГСЧ");
    writer.clock = [] { return fixed_start; };
    publish_gate gate;
    writer.gate = &gate;
    std::vector<published_file> published;
    writer.after_publish = [&](const published_file& file) { published.push_back(file); };
    int final_flushes = 0;
    // Counts only the flush at the end of the batch; the steps taken while writing do not pass
    // through this hook.
    writer.run_flush = [&](const std::function<std::optional<QString>()>& flush) {
        ++final_flushes;
        return flush();
    };
    // The gate opens while the batch is being written, so some files may wait for it and later
    // ones may pass straight on. The checks hold for either timing.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.open();
    });
    // 9000 records at 600 per file make 15 parts. 4000 Cyrillic letters take 8000 bytes in UTF-8,
    // so the batch has at least 72,000,000 bytes, above the 67,108,864 of 64 MiB.
    const batch_plan plan{9000, 600};
    const auto failure = writer.write(directory.path(), plan);
    opener.join();
    QVERIFY2(!failure, failure ? qPrintable(failure->file + ": " + failure->reason) : "");
    QCOMPARE(final_flushes, 1);
    QCOMPARE(int(published.size()), plan.parts());
    qint64 total = 0;
    int part = 0;
    for (const published_file& file : published) {
        // In part order, though a file may wait for its digest past the next one's end.
        QVERIFY2(file.name.contains(QStringLiteral("_part_%1_").arg(++part)),
                 qPrintable(file.name));
        const QByteArray bytes = contents(directory.filePath(file.name));
        // Size and digest are reported by the writer while it works; here both are worked out
        // again from the bytes on disk, so a lost or doubled piece would show.
        QCOMPARE(qint64(bytes.size()), file.size);
        QCOMPARE(file.sha256,
                 QString::fromLatin1(
                     QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(numbers_in(bytes).size(), file.records);
        total += file.size;
    }
    // Guards the test's own premise: a smaller batch would not reach the step at which flushing
    // during the writing begins.
    QVERIFY2(total > (qint64(64) << 20), qPrintable(QString::number(total)));
}

// Supplies a main with a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(test_batch_writer)
#include "test_batch_writer.moc"
