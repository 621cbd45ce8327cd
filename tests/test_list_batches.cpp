// Batches numbered from a list and batches whose instruments each carry their own
// sticker number, written by the batch writer and read back byte for byte.

#include "batch_writer.h"
#include "form_model.h"
#include "number_list.h"
#include "record_numbers.h"
#include "record_text.h"
#include "serial_number.h"
#include "text_rules.h"
#include "written_files.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace veltora;

namespace {

// write_batch sets the writer's clock to this moment and looks for files whose names begin with
// 202006011230; the two must be changed together.
const QDateTime fixed_start(QDate(2020, 6, 1), QTime(12, 30));

enum class stickers_by { single, run, column };

// A fit verdict with a sticker number, so that the sticker line sits inside the record.
form_model fit_form(const QString& stickerNum) {
    form_model form;
    form.mitypeNumber = QStringLiteral("12345-67");
    form.modification = QStringLiteral("М-1");
    form.manufactureYear = 2021;
    form.signCipher = QStringLiteral("ГСЧ");
    // The ampersand has to be escaped in the XML, so the xmllint checks cover a field of the form
    // as well as the numbers.
    form.miOwner = QStringLiteral("ООО «Ромашка» & К");
    form.vrfDate = QStringLiteral("2020-06-01");
    form.stickerNum = stickerNum;
    form.signPass = true;
    form.method = QStringLiteral("МП");
    form.npe_number = QStringLiteral("ГЭТ 1");
    form.temperature = QStringLiteral("20 °C");
    form.pressure = QStringLiteral("101 кПа");
    form.hymidity = QStringLiteral("50 %");
    form.structure = QStringLiteral("две\nстроки");
    return form;
}

// The form is taken by value, so setting the verdict here leaves the caller's form as it was.
record_text text_of(form_model form, bool fit = true) {
    form.fit = fit;
    return collecting_data(form);
}

// Builds a list as if read from a table: numbers in column 0 and, if given, stickers in column 1.
// The stickers must be at least as many as the numbers, since they are taken by the same index.
std::shared_ptr<const number_list> list_of(const QStringList& numbers,
                                           const QStringList& stickers = {}) {
    number_table table;
    for (int index = 0; index < numbers.size(); ++index) {
        QStringList row{numbers.at(index)};
        if (!stickers.isEmpty())
            row.append(stickers.at(index));
        table.rows.push_back(row);
    }
    // A sticker column of -1 says that the table has none.
    return std::make_shared<const number_list>(
        make_number_list(table, list_columns{0, stickers.isEmpty() ? -1 : 1, false}));
}

// The files of a batch in part order, read back.
QList<QByteArray> write_batch(batch_writer writer, const QString& directory, int total,
                              int per_file, std::optional<write_failure>* failure = nullptr) {
    writer.clock = [] { return fixed_start; };
    const auto result = writer.write(directory, batch_plan{total, per_file});
    // Assigned on success too, which clears a failure left from an earlier call with the same
    // variable.
    if (failure)
        *failure = result;
    QList<QByteArray> files;
    const batch_plan plan{total, per_file};
    // The names are built from the plan and not listed from the directory, where part 10 would
    // sort before part 2. For 12000 records by 5000 the counts in the names are 5000, 5000 and
    // 2000.
    for (int part = 1; part <= plan.parts(); ++part) {
        const QString name = QStringLiteral("202006011230_12345-67_part_%1_notes_%2_cifer_ГСЧ.xml")
                                 .arg(part)
                                 .arg(plan.records_in_part(part));
        files.append(written::contents(directory + QLatin1Char('/') + name));
    }
    return files;
}

// Returns the values as they stand in the file, escapes included, in record order when the files
// are in part order. The pattern asks for CRLF after the closing tag, so an element ending in a
// bare line feed is not counted.
QStringList captured(const QList<QByteArray>& files, const QString& element) {
    const QRegularExpression pattern(QStringLiteral("<%1>(.*?)</%1>\r\n").arg(element));
    QStringList values;
    for (const QByteArray& file : files) {
        auto match = pattern.globalMatch(QString::fromUtf8(file));
        while (match.hasNext())
            values.append(match.next().captured(1));
    }
    return values;
}

} // namespace

// Each slot pairs a record text with a source of numbers, a counter or a list, and passes both
// through write_batch. The results are checked against a second writer, against records put
// together by hand, or against a stored file.
class test_list_batches final : public QObject {
    Q_OBJECT
private slots:
    void list_equal_to_a_counter_run_writes_the_same_bytes_data();
    void list_equal_to_a_counter_run_writes_the_same_bytes();
    void sticker_run_across_files_data();
    void sticker_run_across_files();
    void sticker_run_past_the_last_sticker_is_refused();
    void list_shorter_than_the_batch_is_refused();
    void unfit_verdict_writes_no_sticker();
    void golden_list_with_sticker_column();
};

void test_list_batches::list_equal_to_a_counter_run_writes_the_same_bytes_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("per_file");
    QTest::addColumn<bool>("sticker_run");

    // Gives 0098, 0099 and 0100: the counter gains a digit inside its padded width, and the third
    // record opens a second file.
    QTest::newRow("prefix and tail with markup, 3 by 2")
        << "  ЗВ&<" << 98 << 4 << "> -Б  " << 3 << 2 << false;
    // Files larger than one write call, numbers gaining a digit inside a file.
    QTest::newRow("12000 by 5000, a digit more at 10000")
        << "" << 1 << 0 << "" << 12000 << 5000 << false;
    // Seven records count from -3 to 3 in files of 3, 3 and 1, so zero is the first record of the
    // second file. The stickers run alongside from 100 to 106.
    QTest::newRow("negative through zero, with a sticker run")
        << "N" << -3 << 2 << "" << 7 << 3 << true;
}

// A list is the counter's numbers in another form: the same bytes, file for file.
void test_list_batches::list_equal_to_a_counter_run_writes_the_same_bytes() {
    QFETCH(QString, prefix);
    QFETCH(int, counter);
    QFETCH(int, width);
    QFETCH(QString, tail);
    QFETCH(int, total);
    QFETCH(int, per_file);
    QFETCH(bool, sticker_run);

    const form_model form = fit_form(QStringLiteral("00000000100"));
    const record_text text = text_of(form);
    const serial_number_run run(prefix, whole_number(counter), width, tail);

    QStringList numbers;
    // Walks a copy, so that run still stands at its first number when by_counter is made from it.
    serial_number_run walk = run;
    for (int index = 0; index < total; ++index, walk.advance())
        numbers.append(walk.current());

    record_numbers by_counter(run);
    // With false the list supplies instrument numbers only, and stickers come from the record text
    // or from a run.
    record_numbers by_list(list_of(numbers), false);
    if (sticker_run) {
        by_counter.use_sticker_run(sticker_run::from_text(form.stickerNum).value());
        by_list.use_sticker_run(sticker_run::from_text(form.stickerNum).value());
    }

    // Both writers produce the same file names, so each needs a directory of its own.
    QTemporaryDir counter_directory;
    QTemporaryDir list_directory;
    const QList<QByteArray> counter_files =
        write_batch(batch_writer(text, by_counter, form.mitypeNumber, form.signCipher),
                    counter_directory.path(), total, per_file);
    const QList<QByteArray> list_files =
        write_batch(batch_writer(text, by_list, form.mitypeNumber, form.signCipher),
                    list_directory.path(), total, per_file);
    QCOMPARE(written::entries(list_directory.path()), written::entries(counter_directory.path()));
    QCOMPARE(list_files.size(), counter_files.size());
    for (int part = 0; part < counter_files.size(); ++part) {
        // Two empty results would compare equal, so the counter's file must hold something first.
        QVERIFY(!counter_files.at(part).isEmpty());
        // The files can be large, so a mismatch reports only the index of the part, not the
        // contents.
        QVERIFY2(list_files.at(part) == counter_files.at(part), qPrintable(QString::number(part)));
    }
    // Equal files could still both lack records; this counts one number for each of them.
    QCOMPARE(captured(list_files, QStringLiteral("kvel:manufactureNum")).size(), total);
}

void test_list_batches::sticker_run_across_files_data() {
    QTest::addColumn<QString>("sticker_field");
    QTest::addColumn<QString>("first_sticker");

    // The stickers go from 998 to 1004, gaining a digit at the third record while the width stays
    // 11. The field itself has spaces around the number, and its line must be replaced, not kept
    // beside the new one.
    QTest::newRow("the field's sticker line gives way") << " 00000000998 "
                                                        << "00000000998";
    // A run needs no sticker line in the record text: its place is still known.
    QTest::newRow("no sticker line in the record text") << ""
                                                        << "09999999998";
}

// Record k gets first + k - 1, 11 digits, continuing from file to file; every
// other byte of the record is the record text's.
void test_list_batches::sticker_run_across_files() {
    QFETCH(QString, sticker_field);
    QFETCH(QString, first_sticker);

    const form_model form = fit_form(sticker_field);
    const record_text text = text_of(form);
    record_numbers numbers(serial_number_run(QStringLiteral("ЗВ-"), whole_number(1), 3, QString()));
    numbers.use_sticker_run(sticker_run::from_text(first_sticker).value());

    QTemporaryDir directory;
    const QList<QByteArray> files = write_batch(
        batch_writer(text, numbers, form.mitypeNumber, form.signCipher), directory.path(), 7, 3);
    QCOMPARE(files.size(), 3);

    const qint64 first = first_sticker.toLongLong();
    QStringList expected_stickers;
    // Worked out with plain integers and not with sticker_run, so a mistake in the run cannot hide
    // in the expected values.
    for (int index = 0; index < 7; ++index)
        expected_stickers.append(QStringLiteral("%1").arg(first + index, 11, 10, QLatin1Char('0')));
    QCOMPARE(captured(files, QStringLiteral("kvel:stickerNum")), expected_stickers);

    // The record text with its sticker line, if any, replaced by each record's.
    const QString before = text.body_part_3.left(text.sticker_at);
    const QString after = text.body_part_3.mid(text.sticker_at + text.sticker_length);
    // These two checks pin the place itself: straight after the opening applicable tag and before
    // signPass. Without them a wrong sticker_at would shift the expected text along with the
    // written one.
    QVERIFY(before.endsWith(QLatin1String("<kvel:applicable>\n")));
    QVERIFY(after.startsWith(QLatin1String("<kvel:signPass>")));
    int record_index = 0;
    for (int part = 0; part < files.size(); ++part) {
        QString records;
        // The third file holds only record 7. record_index is not reset between files, so numbers
        // and stickers carry on from one to the next.
        for (int in_file = 0; in_file < (part < 2 ? 3 : 1); ++in_file, ++record_index)
            records += text.body_part_1 +
                       body_part_2(text, QStringLiteral("ЗВ-%1").arg(record_index + 1, 3, 10,
                                                                     QLatin1Char('0'))) +
                       before +
                       QStringLiteral("<kvel:stickerNum>%1</kvel:stickerNum>\n")
                           .arg(expected_stickers.at(record_index)) +
                       after;
        // Only the end of the file is compared, from the first record on, which leaves out the
        // heading. file_bytes turns the expected text into the form it has on disk.
        QVERIFY(files.at(part).endsWith(file_bytes(records + "</kvel:application>\n")));
    }
    for (const QString& name : written::entries(directory.path())) {
        const QString complaint = written::xmllint_complaint(directory.filePath(name));
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
    }
}

void test_list_batches::sticker_run_past_the_last_sticker_is_refused() {
    const form_model form = fit_form(QStringLiteral("99999999998"));
    const record_text text = text_of(form);
    // Makes a new source for each write, so the second batch also begins at 99999999998.
    const auto numbers_from = [&] {
        record_numbers numbers(serial_number_run(QString(), whole_number(1), 1, QString()));
        numbers.use_sticker_run(sticker_run::from_text(form.stickerNum).value());
        return numbers;
    };

    QTemporaryDir directory;
    std::optional<write_failure> failure;
    // The third record would need 100000000000, which has 12 digits. With one record to a file,
    // the first two files could have been written, yet the whole batch must be refused beforehand.
    write_batch(batch_writer(text, numbers_from(), form.mitypeNumber, form.signCipher),
                directory.path(), 3, 1, &failure);
    QVERIFY(failure);
    // No file is named, because the refusal concerns the batch and not one of its files.
    QVERIFY(failure->file.isEmpty());
    QCOMPARE(failure->reason,
             QStringLiteral("Номера наклеек с 99999999998 на 3 СИ выходят за 99999999999"));
    QCOMPARE(written::entries(directory.path()), QStringList());

    // Two records reach the last sticker exactly.
    const QList<QByteArray> files =
        write_batch(batch_writer(text, numbers_from(), form.mitypeNumber, form.signCipher),
                    directory.path(), 2, 1, &failure);
    QVERIFY(!failure);
    QCOMPARE(captured(files, QStringLiteral("kvel:stickerNum")),
             (QStringList{"99999999998", "99999999999"}));
}

void test_list_batches::list_shorter_than_the_batch_is_refused() {
    const form_model form = fit_form(QString());
    QTemporaryDir directory;
    std::optional<write_failure> failure;
    // Two numbers would fill the first file of two, and only the second would run short. The empty
    // directory shows that the length is checked before writing starts.
    write_batch(batch_writer(text_of(form), record_numbers(list_of({"А", "Б"}), false),
                             form.mitypeNumber, form.signCipher),
                directory.path(), 3, 2, &failure);
    QVERIFY(failure);
    QCOMPARE(failure->reason, QStringLiteral("В списке 2 номеров, а в партии 3 СИ"));
    QCOMPARE(written::entries(directory.path()), QStringList());
}

void test_list_batches::unfit_verdict_writes_no_sticker() {
    form_model form = fit_form(QStringLiteral("12345678901"));
    form.reasons = QStringLiteral("не прошёл");
    const record_text text = text_of(form, false);
    // An unfit text has no place for a sticker at all. That differs from a fit text with an empty
    // field, where the place is known and a run can still fill it.
    QCOMPARE(text.sticker_at, -1);

    QTemporaryDir directory;
    const QList<QByteArray> files = write_batch(
        batch_writer(text,
                     record_numbers(list_of({"А", "Б"}, {"12345678901", "12345678902"}), true),
                     form.mitypeNumber, form.signCipher),
        directory.path(), 2, 2);
    QCOMPARE(captured(files, QStringLiteral("kvel:manufactureNum")), (QStringList{"А", "Б"}));
    QCOMPARE(captured(files, QStringLiteral("kvel:stickerNum")), QStringList());
    QCOMPARE(captured(files, QStringLiteral("kvel:reasons")),
             (QStringList{"не прошёл", "не прошёл"}));
}

// Numbers of different lengths, one needing escapes, with the stickers of their
// rows: the exact bytes, pinned.
void test_list_batches::golden_list_with_sticker_column() {
    const form_model form = fit_form(QStringLiteral("00000000001"));
    // The stickers are out of order and none equals the form's 00000000001, so a sticker taken
    // from the field, or counted on from the first, would show up as a difference.
    const auto list =
        list_of({"А-1", "Б&2<3>", "1234567"}, {"00000000017", "00000000003", "12345678901"});
    QVERIFY(list->usable());

    QTemporaryDir directory;
    std::optional<write_failure> failure;
    const QList<QByteArray> files = write_batch(
        batch_writer(text_of(form), record_numbers(list, true), form.mitypeNumber, form.signCipher),
        directory.path(), 3, 3, &failure);
    QVERIFY(!failure);
    QCOMPARE(files.size(), 1);
    // Three records at three to a file give one file, so the first entry is the only one.
    const QString path = directory.filePath(written::entries(directory.path()).first());
    const QString complaint = written::xmllint_complaint(path);
    QVERIFY2(complaint.isEmpty(), qPrintable(complaint));

    // GOLDEN_DIR must be defined by the build as a string literal, since it is joined to the file
    // name at compile time.
    const QByteArray expected =
        written::contents(QStringLiteral(GOLDEN_DIR "/writer_list_with_stickers.xml"));
    // Stops here if the stored file could not be read, before the comparison blames the writer.
    QVERIFY(!expected.isEmpty());
    const QList<QByteArray> actual_lines = files.first().split('\n');
    const QList<QByteArray> expected_lines = expected.split('\n');
    // Going line by line first makes a failure show the first line that differs. The loop ends
    // with the shorter file, so the full comparison after it is what catches missing or extra
    // lines.
    for (int line = 0; line < std::min(actual_lines.size(), expected_lines.size()); ++line)
        QCOMPARE(actual_lines.at(line), expected_lines.at(line));
    QCOMPARE(files.first(), expected);
}

QTEST_GUILESS_MAIN(test_list_batches)
#include "test_list_batches.moc"
