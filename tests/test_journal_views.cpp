// What the journal's views are built on: a batch's files checked against the
// digests recorded while writing, the facts shown of a batch, and the CSV
// export of them.
#include "batch_export.h"
#include "batch_facts.h"
#include "batch_verification.h"
#include "journal_fixture.h"
#include "postgres_server.h"

#include <QBuffer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <ctime>
#include <unistd.h>

using namespace veltora;

// Makes file_state storable in a QVariant, which addColumn and QFETCH need for the second_file
// column. The macro has to stand outside any namespace, name the type in full and come before the
// first use below.
Q_DECLARE_METATYPE(veltora::file_state)

class test_journal_views : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void files_judged_against_their_digests_data();
    void files_judged_against_their_digests();
    void unknown_batch_is_named();
    void local_time_of_a_stored_instant_data();
    void local_time_of_a_stored_instant();
    void facts_of_each_kind_of_batch_data();
    void facts_of_each_kind_of_batch();
    void csv_field_quoted_only_when_needed_data();
    void csv_field_quoted_only_when_needed();
    void csv_of_chosen_batches();

private:
    postgres_server server; // started by the first PostgreSQL row
};

// QtTest runs this slot once, before the first test function, so every local time formatted later
// sees the fixed zone.
void test_journal_views::initTestCase() {
    // Local time is shown; a fixed zone three hours east of UTC makes it testable.
    qputenv("TZ", "Europe/Moscow");
    // The C library keeps the zone it has already read; tzset makes it read TZ again, so the line
    // above counts even if a time was converted earlier.
    tzset();
}

namespace {

// What is done to the second file before the check. The data table carries it as int, so only
// file_state needs a metatype declaration.
enum damage { none, byte_changed, file_removed, file_grown, directory_in_place, unreadable };

} // namespace

// The damage done and the state the second file must then be judged to have. Three kinds of damage
// end in the same state: a changed byte, a grown file and a folder under the file's name all count
// as changed, while only an absent path counts as missing.
void test_journal_views::files_judged_against_their_digests_data() {
    QTest::addColumn<int>("damage");
    QTest::addColumn<file_state>("second_file");
    QTest::newRow("an untouched batch is as written") << int(none) << file_state::as_written;
    QTest::newRow("one byte changed, size the same") << int(byte_changed) << file_state::changed;
    QTest::newRow("a removed file is missing") << int(file_removed) << file_state::missing;
    QTest::newRow("a grown file is changed") << int(file_grown) << file_state::changed;
    QTest::newRow("a folder in the file's place") << int(directory_in_place) << file_state::changed;
    QTest::newRow("a file nobody may read") << int(unreadable) << file_state::unreadable;
}

// Writes a batch of three files, damages the middle one and verifies the batch. The files on both
// sides must still be as written, so a verdict that leaks from one file to the next fails here.
void test_journal_views::files_judged_against_their_digests() {
    // The local variable hides the enum's name inside this function; its enumerators stay visible
    // and are compared with the int.
    QFETCH(int, damage);
    QFETCH(file_state, second_file);
    // Permission bits do not stop root, so the unreadable row could not produce its state and is
    // skipped.
    if (damage == unreadable && ::geteuid() == 0)
        QSKIP("root reads any file");
    journal_fixture keeper;
    QVERIFY2(keeper.handle, qPrintable(keeper.failure));
    planned_batch planned;
    planned.numbers = numbered(QStringLiteral("A-"), 1, 5);
    QStringList paths;
    const qint64 id = keeper.write(QStringLiteral("out"), planned, &paths);
    QVERIFY2(id != 0, qPrintable(keeper.failure));
    QCOMPARE(paths.size(), 3);

    const QString target = paths.at(1);
    // Each case that opens the file does so in its own scope: the QFile destructor flushes and
    // closes it before verify_batch reads the path.
    switch (damage) {
    case byte_changed: {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(20));
        char byte = 0;
        QVERIFY(file.getChar(&byte));
        // getChar has moved the position to 21, so it is set back for putChar to overwrite the
        // byte just read instead of the next one.
        QVERIFY(file.seek(20));
        // Flipping the lowest bit gives a different byte whatever was there, for example 0x61
        // becomes 0x60, and the length stays the same. Only a comparison of contents can notice
        // it.
        QVERIFY(file.putChar(char(byte ^ 1)));
        break;
    }
    case file_removed:
        QVERIFY(QFile::remove(target));
        break;
    case file_grown: {
        QFile file(target);
        // One byte more at the end; everything written before it is intact.
        QVERIFY(file.open(QIODevice::Append) && file.write("\n") == 1);
        break;
    }
    case directory_in_place:
        // mkdir fails while the name is taken, so the file goes first. The path then exists but is
        // no regular file.
        QVERIFY(QFile::remove(target) && QDir().mkdir(target));
        break;
    case unreadable:
        // The file stays in place with its contents, but even its owner has no right to read it.
        QVERIFY(QFile::setPermissions(target, QFileDevice::WriteOwner));
        break;
    default:
        break;
    }

    const batch_verification checked = verify_batch(*keeper.handle, id);
    // Damage is reported file by file. The failure text of the whole check stays empty even when a
    // file is missing or unreadable.
    QVERIFY2(checked.failure.isEmpty(), qPrintable(checked.failure));
    QCOMPARE(checked.files.size(), std::size_t(3));
    for (std::size_t i = 0; i < 3; ++i) {
        // Files come back in the order they were written, with paths in the platform's own
        // separators.
        QCOMPARE(checked.files[i].path, QDir::toNativeSeparators(paths.at(int(i))));
        QCOMPARE(checked.files[i].state, i == 1 ? second_file : file_state::as_written);
        // A reason is present exactly when the state is changed or unreadable; as_written and
        // missing explain themselves and leave it empty.
        QCOMPARE(checked.files[i].reason.isEmpty(),
                 checked.files[i].state == file_state::as_written ||
                     checked.files[i].state == file_state::missing);
    }
    // One file in any other state is enough for the batch not to be intact, so this is true in the
    // first row alone.
    QCOMPARE(checked.intact(), second_file == file_state::as_written);
}

void test_journal_views::unknown_batch_is_named() {
    journal_fixture keeper;
    QVERIFY2(keeper.handle, qPrintable(keeper.failure));
    // Nothing has been written to this journal, so no batch has the number 42.
    const batch_verification checked = verify_batch(*keeper.handle, 42);
    QVERIFY(checked.files.empty());
    QVERIFY2(checked.failure.contains(QStringLiteral("партии 42 нет")),
             qPrintable(checked.failure));
    // The list of files is empty here, and an empty list must not pass for a batch whose files are
    // all in order.
    QVERIFY(!checked.intact());
}

void test_journal_views::local_time_of_a_stored_instant_data() {
    QTest::addColumn<QString>("utc");
    QTest::addColumn<QString>("shown");
    // 07:30 UTC plus three hours is 10:30; seconds and milliseconds are not shown.
    QTest::newRow("three hours east") << "2026-12-15T07:30:00.123Z"
                                      << "15.12.2026 10:30";
    // 22:10:59.999 plus three hours is 01:10:59.999 on the next day, which is also the next year.
    // The seconds are cut and not rounded, otherwise 01:11 would appear.
    QTest::newRow("into the next year") << "2026-12-31T22:10:59.999Z"
                                        << "01.01.2027 01:10";
    // Text that does not parse as a time is returned unchanged, so the operator still sees what is
    // stored.
    QTest::newRow("not an instant: kept") << "вчера"
                                          << "вчера";
}

void test_journal_views::local_time_of_a_stored_instant() {
    QFETCH(QString, utc);
    QFETCH(QString, shown);
    QCOMPARE(local_time_text(utc), shown);
}

// The ends of a batch are read with SQL of their own: on both backends.
void test_journal_views::facts_of_each_kind_of_batch_data() {
    QTest::addColumn<bool>("postgresql");
    QTest::newRow("SQLite") << false;
    QTest::newRow("PostgreSQL") << true;
}

// Writes three batches that differ in stickers and in how they end, then compares the facts read
// back. The row decides which backend holds the journal; all the checks after that are the same
// for both.
void test_journal_views::facts_of_each_kind_of_batch() {
    QFETCH(bool, postgresql);
    QString location;
    if (postgresql) {
        // Without the server's programs the row is skipped and not failed; the SQLite row still
        // runs.
        if (server.programs_missing())
            QSKIP(qPrintable(postgres_server::missing_text()));
        const QString started = server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QString failure;
        // new_database reports trouble through its argument, so that is checked before the
        // location is used.
        location = server.new_database(&failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    journal_fixture keeper(location);
    QVERIFY2(keeper.handle, qPrintable(keeper.failure));
    planned_batch run;
    run.numbers = numbered(QStringLiteral("R-"), 1, 3);
    // One sticker for each of the three numbers, in the same order.
    run.stickers = QStringList{QStringLiteral("10000000001"), QStringLiteral("10000000002"),
                               QStringLiteral("10000000003")};
    const qint64 with_run = keeper.write(QStringLiteral("run"), run);
    planned_batch single;
    single.numbers = QStringList{QStringLiteral("S-1")};
    // One sticker for the whole batch, in place of a list with one for each number.
    single.single_sticker = QStringLiteral("20000000001");
    const qint64 with_one = keeper.write(QStringLiteral("one"), single);
    planned_batch open;
    open.numbers = numbered(QStringLiteral("W-"), 1, 2);
    // The batch is left unfinished, which gives it the status "пишется" below.
    open.finish = false;
    const qint64 writing = keeper.write(QStringLiteral("open"), open);
    QVERIFY2(with_run && with_one && writing, qPrintable(keeper.failure));
    // An empty string means success. The mark replaces the status "записана" with "не загружена"
    // and records the reason and who gave it.
    QCOMPARE(keeper.handle->mark_not_uploaded(with_one, QStringLiteral("реестр отклонил"),
                                              QStringLiteral("petrov")),
             QString());

    // Called without ids, it returns every batch of the journal.
    const batch_facts_result all = facts_of_batches(*keeper.handle);
    QVERIFY2(all.failure.isEmpty(), qPrintable(all.failure));
    // QCOMPARE leaves the function on a mismatch, so the three indexes below are used only when
    // three batches are there.
    QCOMPARE(all.batches.size(), std::size_t(3));
    // Newest first.
    const batch_facts& open_facts = all.batches[0];
    const batch_facts& one_facts = all.batches[1];
    const batch_facts& run_facts = all.batches[2];
    QCOMPARE(open_facts.id, writing);
    QCOMPARE(open_facts.status, QStringLiteral("пишется"));
    // The first and last numbers are joined by a dash. With a single number, as in S-1 below, the
    // text is that number once and not a range to itself.
    QCOMPARE(open_facts.numbers(), QStringLiteral("W-1 – W-2"));
    QCOMPARE(open_facts.stickers(), QString());

    QCOMPARE(one_facts.id, with_one);
    QCOMPARE(one_facts.status, QStringLiteral("не загружена"));
    QVERIFY(one_facts.not_uploaded);
    QCOMPARE(one_facts.not_uploaded_reason, QStringLiteral("реестр отклонил"));
    QCOMPARE(one_facts.not_uploaded_by, QStringLiteral("petrov"));
    QCOMPARE(one_facts.numbers(), QStringLiteral("S-1"));
    QCOMPARE(one_facts.stickers(), QStringLiteral("20000000001"));

    QCOMPARE(run_facts.id, with_run);
    QCOMPARE(run_facts.status, QStringLiteral("записана"));
    QCOMPARE(run_facts.count, qint64(3));
    // This test sets neither the verifier nor the type number; both are the values the fixture
    // supplies.
    QCOMPARE(run_facts.verifier, QStringLiteral("Иванов И. И."));
    QCOMPARE(run_facts.type_number, QStringLiteral("12345-67"));
    QCOMPARE(run_facts.numbers(), QStringLiteral("R-1 – R-3"));
    QCOMPARE(run_facts.stickers(), QStringLiteral("10000000001 – 10000000003"));
    QCOMPARE(run_facts.folder, QDir::toNativeSeparators(keeper.folder.filePath("run")));
    // The date is the moment of writing and differs from run to run, so only its shape is checked:
    // day, month, year, hours and minutes.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"))
                 .match(run_facts.date)
                 .hasMatch(),
             qPrintable(run_facts.date));

    // Chosen batches come in the order asked; an unknown one is named.
    const batch_facts_result chosen = facts_of_batches(*keeper.handle, {with_run, writing});
    QCOMPARE(chosen.batches.size(), std::size_t(2));
    QCOMPARE(chosen.batches[0].id, with_run);
    QCOMPARE(chosen.batches[1].id, writing);
    // One unknown id fails the request even though the other id exists.
    const batch_facts_result unknown = facts_of_batches(*keeper.handle, {with_run, 99});
    QVERIFY2(unknown.failure.contains(QStringLiteral("партии 99 нет")),
             qPrintable(unknown.failure));
}

// The separator is a semicolon, so a semicolon, a quote, a line break or a leading space calls for
// quotes, while a comma, as in 1,5, does not. Inside a quoted field each quote is doubled: the two
// around Веста become four, and one more at each end encloses the field.
void test_journal_views::csv_field_quoted_only_when_needed_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain text as it is") << "Иванов И. И."
                                         << "Иванов И. И.";
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("a semicolon is quoted") << "a;b"
                                           << "\"a;b\"";
    QTest::newRow("quotes are doubled") << "ООО \"Веста\""
                                        << "\"ООО \"\"Веста\"\"\"";
    QTest::newRow("a line feed is quoted") << "две\nстроки"
                                           << "\"две\nстроки\"";
    QTest::newRow("a lone CR is quoted") << "a\rb"
                                         << "\"a\rb\"";
    QTest::newRow("a CR LF is quoted") << "две\r\nстроки"
                                       << "\"две\r\nстроки\"";
    QTest::newRow("a leading space is kept by quotes") << " 12"
                                                       << "\" 12\"";
    QTest::newRow("a comma needs nothing") << "1,5"
                                           << "1,5";
}

void test_journal_views::csv_field_quoted_only_when_needed() {
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(csv_field(value), field);
}

// Exports two batches whose texts contain separators, quotes and a line break, then checks the
// bytes row by row, the choice of batches and the two ways an export fails.
void test_journal_views::csv_of_chosen_batches() {
    journal_fixture keeper;
    QVERIFY2(keeper.handle, qPrintable(keeper.failure));
    planned_batch first;
    // A semicolon and quotes in one value: the field must be enclosed and its inner quotes
    // doubled.
    first.verifier = QStringLiteral("Петров; \"старший\"");
    first.numbers = numbered(QStringLiteral("N"), 1, 4);
    first.single_sticker = QStringLiteral("30000000001");
    const qint64 one = keeper.write(QStringLiteral("a"), first);
    planned_batch second;
    second.numbers = QStringList{QStringLiteral("M1")};
    const qint64 two = keeper.write(QStringLiteral("b"), second);
    QVERIFY2(one && two, qPrintable(keeper.failure));
    // The reason holds a semicolon and a bare line feed, so this batch takes two lines of text but
    // remains one CSV row.
    QCOMPARE(keeper.handle->mark_not_uploaded(one, QStringLiteral("ошибка в дате;\nповтор"),
                                              QStringLiteral("ivanov")),
             QString());

    QBuffer all;
    QVERIFY(all.open(QIODevice::WriteOnly));
    // An empty list of ids means all batches; an empty result means success.
    QCOMPARE(export_csv(*keeper.handle, {}, all), QString());
    const QByteArray bytes = all.data();
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "no byte order mark");
    // Every row is ended by CR LF, the last one too.
    QVERIFY(bytes.endsWith("\r\n"));
    const QString text = QString::fromUtf8(bytes);
    // Split on CR LF only: the reason's own line break stays inside its quotes.
    const QStringList rows = text.split(QStringLiteral("\r\n"));
    QCOMPARE(rows.size(), 4); // header, two batches, the empty rest after the last CR LF
    QCOMPARE(rows[0], QStringLiteral("Партия;Дата;Поверитель;Тип СИ;Записей;Первый номер;"
                                     "Последний номер;Первая наклейка;Последняя наклейка;Папка;"
                                     "Состояние;Причина"));
    const QString date = QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d");
    // The two empty fields after the numbers are the first and last sticker of a batch without
    // stickers; the empty end is the reason of a batch that was not marked. The folder is escaped
    // because a path may hold characters that mean something in a pattern.
    const QString newest =
        QStringLiteral("^%1;%2;Иванов И. И\\.;12345-67;1;M1;M1;;;%3;записана;$")
            .arg(two)
            .arg(date,
                 QRegularExpression::escape(QDir::toNativeSeparators(keeper.folder.filePath("b"))));
    QVERIFY2(QRegularExpression(newest).match(rows[1]).hasMatch(), qPrintable(rows[1]));
    // The batch's one sticker stands both as first and as last. The folder is matched only as a
    // non-empty field without a semicolon.
    const QString marked =
        QStringLiteral("^%1;%2;\"Петров; \"\"старший\"\"\";12345-67;4;N1;N4;30000000001;"
                       "30000000001;[^;]+;не загружена;\"ошибка в дате;\nповтор\"$")
            .arg(one)
            .arg(date);
    QVERIFY2(QRegularExpression(marked).match(rows[2]).hasMatch(), qPrintable(rows[2]));

    // Only the chosen batch; an unknown one writes nothing at all.
    QBuffer chosen;
    QVERIFY(chosen.open(QIODevice::WriteOnly));
    QCOMPARE(export_csv(*keeper.handle, {two}, chosen), QString());
    // mid(1) drops the header. The remaining row must equal the one from the full export, followed
    // by the empty rest after its CR LF.
    QCOMPARE(QString::fromUtf8(chosen.data()).split(QStringLiteral("\r\n")).mid(1),
             QStringList({rows[1], QString()}));
    QBuffer refused;
    QVERIFY(refused.open(QIODevice::WriteOnly));
    // The known id comes first in the list, yet not even the header may be written. All ids have
    // to be resolved before the first byte goes out.
    QVERIFY(export_csv(*keeper.handle, {two, 77}, refused).contains(QStringLiteral("77")));
    QVERIFY(refused.data().isEmpty());
    // A device that takes nothing is a failure, not silence.
    QBuffer closed;
    // The buffer was never opened, so it refuses every write, and the export must return a text
    // saying so.
    QVERIFY(!export_csv(*keeper.handle, {two}, closed).isEmpty());
}

// Creates only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(test_journal_views)
#include "test_journal_views.moc"
