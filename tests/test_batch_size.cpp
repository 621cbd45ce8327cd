/*
 * Checks the file sizes that batch_size computes against the files batch_writer really produces
 * and against a plain count made record by record. A small form becomes a batch_job, which
 * supplies both the writer and the sizes, for numbers that come from a counter or from a list.
 * Other tests check the largest count of records per file that stays under a byte limit, and the
 * numbering problems that keep a job from being made. The data rows gather around the places where
 * a counter gains or loses a character, since there the sizes of files with equally many records
 * differ.
 */
#include "batch_job.h"
#include "batch_size.h"
#include "complete_form.h"
#include "form_model.h"
#include "number_list.h"
#include "serial_number.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace veltora;

namespace {

form_model small_model(const QString& counter, int total, int per_file) {
    form_model model = complete_form();
    // Short texts, so that the counter's width weighs in the sizes, and a
    // structure of two lines.
    model.serial_counter = counter;
    model.signCipher = QStringLiteral("ГСЧ");
    model.miOwner = QStringLiteral("ООО");
    model.method = QStringLiteral("МП");
    model.npe_number = QStringLiteral("гэт1");
    // Left blank here; the tests that need a first or single sticker set it themselves.
    model.stickerNum.clear();
    model.metrologist.clear();
    model.structure = QStringLiteral("две\nстроки");
    model.total_results = total;
    model.results_in_app = per_file;
    return model;
}

// The sizes a record at a time, with the counter advanced and zero-filled as the
// writer does: the plain reading the computation must agree with.
std::vector<qint64> counted_sizes(qint64 frame, qint64 record, const QString& counter, int width,
                                  int total, int per_file) {
    // Dereferenced unchecked, so the counter must be text that whole_number can parse.
    whole_number value = *whole_number::from_text(counter);
    std::vector<qint64> sizes;
    for (int done = 0; done < total;) {
        // The last file takes what is left: 25 records by 10 give files of 10, 10 and 5.
        const int records = std::min(per_file, total - done);
        qint64 size = frame;
        // The counter runs on from file to file and is not reset. From 95 at width 2, a first file
        // of 7 holds 95 to 99, 100 and 101, whose counters add 5 × 2 + 2 × 3 = 16 to the size.
        for (int index = 0; index < records; ++index, value.increment())
            size += record + value.zero_filled(width).size();
        sizes.push_back(size);
        done += records;
    }
    return sizes;
}

// Builds a list with the numbers in column 0 and, when stickers are given, those in column 1; a
// sticker column of -1 means there is none. A non-empty sticker list must be at least as long as
// the numbers, because it is read by the same index.
std::shared_ptr<const number_list> list_of(const QStringList& numbers,
                                           const QStringList& stickers = {}) {
    number_table table;
    for (int index = 0; index < numbers.size(); ++index)
        table.rows.push_back(stickers.isEmpty() ? QStringList{numbers.at(index)}
                                                : QStringList{numbers.at(index), stickers.at(index)});
    return std::make_shared<const number_list>(
        make_number_list(table, list_columns{0, stickers.isEmpty() ? -1 : 1, false}));
}

// Writes the job into a temporary directory and returns the sizes in order of part. A failed write
// gives an empty vector, which the caller has to check for before taking the largest.
std::vector<qint64> written_sizes(const batch_job& job) {
    QTemporaryDir directory;
    batch_writer writer = job.writer();
    writer.clock = [] { return QDateTime(QDate(2020, 6, 1), QTime(12, 30)); };
    if (writer.write(directory.path(), job.plan))
        return {};
    // Keyed by the number in the file name, so the order does not depend on how the directory is
    // listed. A name without a part number, hidden files included, falls under key 0 and shows up
    // as an extra size.
    std::map<int, qint64> written; // by part
    const QRegularExpression part(QStringLiteral("_part_(\\d+)_"));
    for (const QFileInfo& file : QDir(directory.path()).entryInfoList(QDir::Files | QDir::Hidden))
        written[part.match(file.fileName()).captured(1).toInt()] = file.size();
    std::vector<qint64> sizes;
    for (const auto& [number, size] : written)
        sizes.push_back(size);
    return sizes;
}

// Needs at least one size: for an empty vector the end iterator would be dereferenced.
qint64 largest(const std::vector<qint64>& sizes) {
    return *std::max_element(sizes.begin(), sizes.end());
}

} // namespace

// Qt Test feeds each row of a slot ending in `_data` to the slot of the same name without that
// ending.
class test_batch_size final : public QObject {
    Q_OBJECT
private slots:
    void computedEqualsWritten_data();
    void computedEqualsWritten();
    void automaticCountIsTheLargestThatFits_data();
    void automaticCountIsTheLargestThatFits();
    void richRecordAtTheRegistryLimit();
    void listComputedEqualsWritten_data();
    void listComputedEqualsWritten();
    void numberingProblems_data();
    void numberingProblems();
};

void test_batch_size::computedEqualsWritten_data() {
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("per_file");
    QTest::addColumn<int>("width"); // -1: as typed

    // A typed counter is never shorter than its width, so only a width given
    // directly lets a negative counter's length shrink.
    QTest::newRow("plain") << "1" << 25 << 10 << -1;
    // The counter grows after the fifth of the seven records in the first file, so that file mixes
    // both lengths and the later ones hold only three-digit counters.
    QTest::newRow("a digit more inside a part") << "95" << 20 << 7 << -1;
    // Runs from 95 to 114 and stays within four characters, so files with equally many records are
    // equally large.
    QTest::newRow("zero-filled width holds") << "0095" << 20 << 7 << -1;
    // The files hold 9998 and 9999, then 10000 and 10001, then 10002: 8, 10 and 5 characters of
    // counters.
    QTest::newRow("width overtaken") << "9998" << 5 << 2 << -1;
    QTest::newRow("negative through zero, typed width") << "-12" << 30 << 8 << -1;
    QTest::newRow("negative through zero, no width") << "-12" << 30 << 8 << 0;
    QTest::newRow("negative zero-filled through zero") << "-005" << 12 << 5 << -1;
    // Only -1000 has five characters; -999 to -996 have four, so the three files hold 9, 8 and 4
    // characters of counters.
    QTest::newRow("negative loses a digit") << "-1000" << 5 << 2 << 0;
    // -3, -2 and -1 take two characters, 0 to 2 take one: 7 in the first file of four and 2 in the
    // second.
    QTest::newRow("negative one digit to zero") << "-3" << 6 << 4 << 1;
    // Too large for a 64-bit integer, so the place where the length changes has to be found with
    // whole_number arithmetic.
    QTest::newRow("twenty digits gain one") << "99999999999999999998" << 5 << 2 << -1;
    QTest::newRow("twenty-one characters lose one") << "-10000000000000000001" << 4 << 3 << 0;
    QTest::newRow("far from any change") << "-52345678901234567890" << 7 << 3 << 0;
    QTest::newRow("sign and underscores in the width") << "+1_000" << 9 << 4 << -1;
    QTest::newRow("one record per file") << "5" << 12 << 1 << -1;
    QTest::newRow("one file for the batch") << "7" << 3 << 5000 << -1;
    // 99 is alone in the first file and 100 opens the second, so the change of length falls
    // exactly between two files.
    QTest::newRow("part ends at the change") << "99" << 4 << 1 << -1;
}

// Compares three results for one row: the computed sizes, the files on disk and the
// record-by-record count.
void test_batch_size::computedEqualsWritten() {
    QFETCH(QString, counter);
    QFETCH(int, total);
    QFETCH(int, per_file);
    QFETCH(int, width);

    const auto job = batch_job::of(small_model(counter, total, per_file));
    QVERIFY(job);
    if (width < 0)
        width = job->record.zav_len;
    // Builds the writer by hand because the row may ask for a width other than the job's own. Two
    // equal writers are made: one is asked for its frame and record sizes, the other writes the
    // files.
    const auto writer_at = [&job, width] {
        return batch_writer(job->text,
                            serial_number_run(job->record.prefix_zav_number,
                                              *job->record.counter_zav_number, width,
                                              job->record.tail_zav_number),
                            job->record.mitypeNumber, job->record.signCipher);
    };
    const batch_writer fresh = writer_at();
    const batch_size sizes(fresh.frame_size(), fresh.record_size_without_counter(),
                           *job->record.counter_zav_number, width, total);
    const std::vector<qint64> computed = sizes.file_sizes(per_file);
    // The job's own sizes are based on its own width, so they can be compared only when the row
    // uses that one.
    if (width == job->record.zav_len)
        QCOMPARE(job->sizes().file_sizes(per_file), computed);

    QTemporaryDir directory;
    batch_writer writer = writer_at();
    writer.clock = [] { return QDateTime(QDate(2020, 6, 1), QTime(12, 30)); };
    // A result that tests true is a failure, hence the negation.
    QVERIFY(!writer.write(directory.path(), job->plan));
    std::map<int, qint64> written; // by part
    const QRegularExpression part(QStringLiteral("_part_(\\d+)_"));
    for (const QFileInfo& file : QDir(directory.path()).entryInfoList(QDir::Files | QDir::Hidden))
        written[part.match(file.fileName()).captured(1).toInt()] = file.size();
    std::vector<qint64> written_sizes;
    for (const auto& [number, size] : written)
        written_sizes.push_back(size);

    QCOMPARE(computed, written_sizes);
    QCOMPARE(computed, counted_sizes(fresh.frame_size(), fresh.record_size_without_counter(),
                                     counter, width, total, per_file));
    QCOMPARE(sizes.largest_file(per_file), largest(written_sizes));
}

void test_batch_size::automaticCountIsTheLargestThatFits_data() {
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("total");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("expected"); // -1: only the property is checked
    QTest::addColumn<int>("width");    // -1: as typed
    // Zero asks for no filling, whereas the width as typed keeps counters from becoming shorter
    // than the text entered.
    const int width = 0;               // lets every counter length change

    // frame 100 and 10 bytes a record besides the counter throughout.
    QTest::newRow("everything fits in one file") << "1" << 40 << qint64(10000) << 5000 << -1;
    // A file with a single record takes 100 + 10 + 1 = 111 bytes, over the limit of 105, and the
    // answer for that is 0.
    QTest::newRow("one record alone is too big") << "1" << 40 << qint64(105) << 0 << -1;
    // With 8 per file the third one holds 17 to 24, eight records of 12 bytes, and reaches 196
    // exactly. With 9 the second holds 10 to 18 and takes 208.
    QTest::newRow("a file exactly at the limit") << "1" << 40 << qint64(100 + 12 * 8) << 8 << -1;
    // The limit is 191. Seven records with three-digit counters take 7 × 13 = 91 bytes beside the
    // frame and just fit; an eighth does not.
    QTest::newRow("digit change decides")
        << "95" << 40 << qint64(100 + 11 * 5 + 12 * 3) << -1 << -1;
    QTest::newRow("negative counters, typed width") << "-120" << 300 << qint64(1000) << -1 << -1;
    // The first file decides: -120 to -100 are 21 records of 14 bytes, and 46 more of 13 bring it
    // to 892 of the 900 bytes beside the frame. One more would pass them, so 67 fit.
    QTest::newRow("negative counters shrinking") << "-120" << 300 << qint64(1000) << -1 << width;
    QTest::newRow("wide batch") << "0" << 200000 << qint64(60000) << -1 << -1;
    // Even 5000 records of 16 bytes stay far below the limit, so the answer stops at 5000, the
    // highest count.
    QTest::newRow("larger than any count") << "0" << 200000 << qint64(10000000) << 5000 << -1;
}

void test_batch_size::automaticCountIsTheLargestThatFits() {
    QFETCH(QString, counter);
    QFETCH(int, total);
    QFETCH(qint64, limit);
    QFETCH(int, expected);
    QFETCH(int, width);

    constexpr qint64 frame = 100;
    constexpr qint64 record = 10;
    if (width < 0)
        width = counter_width(counter);
    const batch_size sizes(frame, record, *whole_number::from_text(counter), width, total);
    const int fitting = sizes.largest_fitting(limit);
    if (expected >= 0)
        QCOMPARE(fitting, expected);
    // Zero must be skipped: with no records per file, counted_sizes would never advance and never
    // end.
    if (fitting > 0)
        QVERIFY(largest(counted_sizes(frame, record, counter, width, total, fitting)) <= limit);
    // At 5000 there is no larger count to try, so a limit that is not reached proves nothing
    // there.
    if (fitting < 5000)
        QVERIFY(largest(counted_sizes(frame, record, counter, width, total, fitting + 1)) > limit);
    // No smaller count fits while a larger one does not: nothing is skipped.
    if (total <= 300) {
        // Counts above the total all give the same single file, so the search can stop at the
        // total. Larger batches skip this loop, which recounts every record for each count.
        for (int count = fitting + 1; count <= std::min(total, 5000); ++count)
            QVERIFY(largest(counted_sizes(frame, record, counter, width, total, count)) > limit);
    }
}

// The benchmark's record: about 3 kB, so some 1600 of them fill 5 MB.
void test_batch_size::richRecordAtTheRegistryLimit() {
    form_model model = small_model(QStringLiteral("0000001"), 5000, 5000);
    model.structure = QString(2900, QChar(u'ж'));
    const auto job = batch_job::of(model);
    QVERIFY(job);
    const batch_size sizes = job->sizes();
    const int fitting = sizes.largest_fitting();
    // Both bounds matter: the limit itself must have decided the result, and the next count tried
    // below must still be an allowed one.
    QVERIFY(fitting > 1 && fitting < 5000);
    QVERIFY(sizes.largest_file(fitting) <= registry_file_limit);
    QVERIFY(sizes.largest_file(fitting + 1) > registry_file_limit);
}

void test_batch_size::listComputedEqualsWritten_data() {
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("stickers");
    QTest::addColumn<int>("mode"); // sticker_mode
    QTest::addColumn<bool>("fit");
    QTest::addColumn<int>("per_file");

    // Lengths that change from record to record and one number needing escapes (a
    // list refuses a number with a line break: the file would not show it as read).
    const QStringList numbers{"1", "ЖЖЖЖЖЖ", "a&b", "две строки", "12345678901234567890", "x", "y"};
    const QStringList stickers{"00000000001", "00000000002", "00000000003", "00000000004",
                               "00000000005", "00000000006", "00000000007"};
    // The modes travel through the table as int and are turned back into sticker_mode by the test.
    const int single = int(sticker_mode::single);
    const int run = int(sticker_mode::run);
    const int from_list = int(sticker_mode::from_list);
    QTest::newRow("one sticker for all, 3 per file") << numbers << QStringList{} << single << true << 3;
    QTest::newRow("a sticker run, 2 per file") << numbers << QStringList{} << run << true << 2;
    QTest::newRow("stickers from the list, 1 per file") << numbers << stickers << from_list << true << 1;
    QTest::newRow("stickers from the list, unfit: none written")
        << numbers << stickers << from_list << false << 4;
    QTest::newRow("the list's stickers unused") << numbers << stickers << single << true << 5000;
}

void test_batch_size::listComputedEqualsWritten() {
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, stickers);
    QFETCH(int, mode);
    QFETCH(bool, fit);
    QFETCH(int, per_file);

    // Neither the counter "x" nor the total of 1 may have any effect, which the check of the
    // plan's total below confirms.
    form_model model = small_model(QStringLiteral("x"), 1, per_file); // the list replaces the counter
    model.fit = fit;
    model.reasons = QStringLiteral("брак");
    model.stickerNum = QStringLiteral("00000000090");
    model.numbers = numbering{list_of(numbers, stickers), sticker_mode(mode)};
    const auto job = batch_job::of(model);
    QVERIFY(job);
    QCOMPARE(job->plan.total_results, numbers.size());

    const batch_size sizes = job->sizes();
    const std::vector<qint64> written = written_sizes(*job);
    QVERIFY(!written.empty());
    QCOMPARE(sizes.file_sizes(per_file), written);
    QCOMPARE(sizes.largest_file(per_file), largest(written));

    // The count to suggest: the largest whose files all fit under a limit set
    // between two counts' largest files.
    model.results_in_app = 3;
    // Taken from files really written with 3 records each, plus one byte, so 3 is known to fit and
    // the suggested count can be no smaller.
    const qint64 limit = largest(written_sizes(*batch_job::of(model))) + 1;
    const int fitting = sizes.largest_fitting(limit);
    QVERIFY(fitting >= 3);
    QVERIFY(sizes.largest_file(fitting) <= limit);
    if (fitting < 5000)
        QVERIFY(sizes.largest_file(fitting + 1) > limit);
}

// An empty problem means that the numbering is accepted and a batch must come out of it.
void test_batch_size::numberingProblems_data() {
    QTest::addColumn<bool>("with_list");
    QTest::addColumn<bool>("list_stickers");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("sticker_field");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QString>("problem");

    const int run = int(sticker_mode::run);
    const int from_list = int(sticker_mode::from_list);
    QTest::newRow("counter with a run") << false << false << run << "00000000001" << true << "";
    QTest::newRow("a run from a sticker of 10 digits")
        << false << false << run << "0000000001" << true
        << "Номер первой наклейки должен состоять из 11 цифр";
    // Ten stickers remain from 99999999990 on, while the form asks for 20 records.
    QTest::newRow("a run of 20 from 99999999990 passes the last sticker")
        << false << false << run << "99999999990" << true
        << "Номера наклеек с 99999999990 на 20 СИ выходят за 99999999999";
    QTest::newRow("an unfit verdict carries no stickers, so no run")
        << false << false << run << "" << false << "";
    QTest::newRow("unfit: a run past the last sticker is never started")
        << false << false << run << "99999999999" << false << "";
    // The stickers end exactly at 99999999999. The row passes only if the run is measured by the
    // list's 3 numbers and not by the form's total of 20.
    QTest::newRow("a list's 3 numbers fit the last stickers")
        << true << false << run << "99999999997" << true << "";
    QTest::newRow("stickers from a list without that column")
        << true << false << from_list << "" << true << "В списке не выбран столбец номеров наклеек";
    QTest::newRow("stickers from a list, no list")
        << false << false << from_list << "" << true
        << "Номера наклеек из списка возможны только со списком номеров";
    // The stickers "1", "2" and "3" lack the 11 digits, so the list itself carries errors.
    QTest::newRow("a list with bad stickers")
        << true << true << from_list << "" << true
        << "Список номеров нельзя использовать: исправьте ошибки в нём";
}

void test_batch_size::numberingProblems() {
    QFETCH(bool, with_list);
    QFETCH(bool, list_stickers);
    QFETCH(int, mode);
    QFETCH(QString, sticker_field);
    QFETCH(bool, fit);
    QFETCH(QString, problem);

    form_model model = small_model(QStringLiteral("1"), 20, 5);
    model.stickerNum = sticker_field;
    model.fit = fit;
    model.reasons = QStringLiteral("брак");
    // A null list stands for numbering by the counter.
    model.numbers = numbering{nullptr, sticker_mode(mode)};
    if (with_list)
        model.numbers.list =
            list_of({"А", "Б", "В"}, list_stickers ? QStringList{"1", "2", "3"} : QStringList{});
    QCOMPARE(numbering_problem(model).value_or(QString()), problem);
    const auto job = batch_job::of(model);
    // A job must exist exactly when no problem is reported, so the message and the refusal cannot
    // drift apart.
    QCOMPARE(job.has_value(), problem.isEmpty());
    // A batch the numbering allows is written, not refused by the writer.
    if (job) {
        QTemporaryDir directory;
        batch_writer writer = job->writer();
        const auto failure = writer.write(directory.path(), job->plan);
        QVERIFY2(!failure, qPrintable(failure ? failure->reason : QString()));
    }
}

// Creates no application object, so tests added here cannot count on an event loop.
QTEST_APPLESS_MAIN(test_batch_size)
#include "test_batch_size.moc"
