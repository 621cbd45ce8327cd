// The journal of batches on both backends: a SQLite file, and a PostgreSQL
// database on a throwaway server started for this run (postgres_server.h).
#include "journal.h"
#include "journal_schema.h"
#include "postgres_server.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace veltora;

namespace {

// A batch of the given instrument numbers with stickers per record (or none).
batch_description batch_of(const QString& verifier, const QStringList& numbers,
                           const QStringList& stickers = {},
                           const QString& date = QStringLiteral("2026-12-01"),
                           const QString& type = QStringLiteral("12345-67")) {
    // numbers and stickers run in parallel: record i takes numbers.at(i) and stickers.at(i). A
    // non-empty sticker list must therefore be at least as long as the numbers, or at() goes out
    // of range.
    batch_description batch;
    batch.verifier = verifier;
    batch.type_number = type;
    batch.verification_date = date;
    batch.record_count = numbers.size();
    // An empty sticker list selects the single mode, and single_sticker stays as the struct leaves
    // it. A test that wants one sticker for the whole batch sets that field afterwards, and one
    // that wants from_list overwrites the mode.
    batch.stickers = stickers.isEmpty() ? sticker_mode::single : sticker_mode::run;
    // The lambda captures both lists by value, so it does not lean on the parameters of batch_of,
    // which end when the function returns. Without stickers each record is visited with an empty
    // sticker text.
    batch.segments = segments_of([numbers, stickers](const record_visitor& visit) {
        for (int i = 0; i < numbers.size(); ++i)
            visit(numbers.at(i), stickers.isEmpty() ? QString() : stickers.at(i));
    });
    return batch;
}

// Both ends are included, and width pads the number alone, not the prefix. numbered("N-", 4, 8, 2)
// gives N-04 to N-08, while width 0 pads nothing. The sticker prefixes are chosen to make 11
// digits in all: eight zeros before 101, seven before 1001. A last below first gives an empty
// list.
QStringList numbered(const QString& prefix, int first, int last, int width = 0) {
    QStringList texts;
    for (int n = first; n <= last; ++n)
        texts << prefix + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
    return texts;
}

// A connection of the test's own to the journal's database, past the journal's
// interface: to look at or to spoil what it wrote.
class raw_database final {
public:
    // The location goes through the same journal_location::parse that a caller can use for a
    // journal, so one string leads both to the same database. The result of open() is not kept: a
    // connection that failed to open shows up at the first exec() or value(), which log the error.
    explicit raw_database(const QString& location) {
        const journal_location where = journal_location::parse(location);
        // This handle is local to the constructor on purpose. Qt keeps the connection under its
        // name, and the other methods fetch it by that name. A QSqlDatabase kept as a member would
        // still be alive when the destructor calls removeDatabase, which Qt warns about.
        QSqlDatabase database = QSqlDatabase::addDatabase(
            where.kind == journal_location::backend::sqlite ? QStringLiteral("QSQLITE")
                                                            : QStringLiteral("QPSQL"),
            name);
        if (where.kind == journal_location::backend::sqlite) {
            database.setDatabaseName(where.path);
        } else {
            database.setHostName(where.host);
            database.setDatabaseName(where.database);
            database.setUserName(where.user);
        }
        database.open();
    }
    // Close comes before remove, and both go by name. The temporary handle of the first line is
    // gone at its semicolon, so nothing refers to the connection when it is removed. The false
    // argument keeps database() from opening a closed connection again just to close it.
    ~raw_database() {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    // Returns false after logging the statement and the error, so a caller wraps it in QVERIFY and
    // the log says which statement failed.
    bool exec(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(name, false));
        if (!query.exec(sql)) {
            qWarning() << sql << query.lastError().text();
            return false;
        }
        return true;
    }
    // Gives the first column of the first row. A failed statement and an empty result both give an
    // invalid QVariant, whose toInt() is 0, so a comparison with a schema version of 1 or more
    // fails instead of passing by accident.
    QVariant value(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(name, false));
        if (!query.exec(sql) || !query.next()) {
            qWarning() << sql << query.lastError().text();
            return {};
        }
        return query.value(0);
    }
    QStringList tables() const { return QSqlDatabase::database(name, false).tables(); }

private:
    // The object's address makes the connection name, so two raw_database objects alive together
    // have different connections. The initializer runs before the constructor's body, which
    // already needs the name for addDatabase.
    const QString name = QStringLiteral("raw_%1").arg(quintptr(this));
};

// A file that cannot be opened and an empty file both read as an empty array. A caller comparing
// bytes needs content it knows to be non-empty for the comparison to mean anything.
QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failure is only logged here, and the handle that comes back is then null. The caller has to
// check it with QVERIFY, since that macro can leave only the function it stands in. Tests that
// inspect the failure text call journal::open directly.
std::unique_ptr<journal> opened_or_fail(const QString& location, journal::settings how = {}) {
    journal::opened opened = journal::open(location, how);
    if (!opened.failure.isEmpty())
        qWarning() << opened.failure;
    return std::move(opened.handle);
}

} // namespace

// The tests share the server, the folder and the counter but not their data: each asks
// fresh_location for a database of its own, so a row neither sees nor disturbs what another row
// wrote. Qt Test pairs each test slot with the slot of the same name ending in _data, runs that
// first to build the rows, then calls the test once per row.
class test_journal : public QObject {
    Q_OBJECT

    postgres_server server;
    // Empty as long as nothing went wrong with the server. initTestCase stores the result of
    // start() here, fresh_location passes it to new_database, and FRESH_LOCATION prints it when a
    // PostgreSQL row cannot go on.
    QString server_failure;
    QTemporaryDir files;
    // Counts up through the whole run and is not reset between tests, so the paths are
    // journal_1.sqlite, journal_2.sqlite and so on, and none is handed out twice.
    int sqlite_journals = 0;

    // The row's backend, with a fresh empty journal on it; empty when the
    // server cannot be had (the caller skips or fails).
    QString fresh_location(const QString& backend) {
        // For SQLite this is only a path. No file is there until the first connection opens it,
        // which is the journal in most tests and raw_database in the migration test.
        if (backend == QLatin1String("sqlite"))
            return files.filePath(QStringLiteral("journal_%1.sqlite").arg(++sqlite_journals));
        return server.new_database(&server_failure);
    }

private slots:
    void initTestCase() {
        // Checked before anything else, because the SQLite rows put their files in this folder.
        QVERIFY(files.isValid());
        // A server that fails to start does not fail this slot: the text is kept and the
        // PostgreSQL rows report it, while the SQLite rows still run. Missing programs leave the
        // text empty, and FRESH_LOCATION then skips. Turning off fsync and full_page_writes gives
        // up surviving a crash for speed, which costs nothing on a server that lives for one run.
        if (!server.programs_missing())
            server_failure =
                server.start({QStringLiteral("fsync=off"), QStringLiteral("full_page_writes=off")});
    }

    void schema_created_then_reopened_data();
    void schema_created_then_reopened();
    void newer_schema_refused_untouched_data();
    void newer_schema_refused_untouched();
    void earlier_schema_migrated_with_its_claims_data();
    void earlier_schema_migrated_with_its_claims();
    void typed_characters_kept_in_numbers_data();
    void typed_characters_kept_in_numbers();
    void repeats_named_with_the_earlier_batch_data();
    void repeats_named_with_the_earlier_batch();
    void found_by_number_or_sticker_data();
    void found_by_number_or_sticker();
    void runs_and_listed_numbers_meet_data();
    void runs_and_listed_numbers_meet();
    void every_record_of_a_long_batch_at_its_place_data();
    void every_record_of_a_long_batch_at_its_place();
    void only_one_of_two_processes_takes_a_sticker_data();
    void only_one_of_two_processes_takes_a_sticker();
    void released_when_not_uploaded_or_aborted_without_files_data();
    void released_when_not_uploaded_or_aborted_without_files();
    void repeats_allowed_claim_only_free_numbers_data();
    void repeats_allowed_claim_only_free_numbers();
    void writer_gone_shows_unfinished_with_its_files_data();
    void writer_gone_shows_unfinished_with_its_files();
    void unusable_sqlite_file_refused_untouched_data();
    void unusable_sqlite_file_refused_untouched();
    // This slot and the next two have no _data partner, so each runs once. They ask for a SQLite
    // location directly and need no server.
    void locked_sqlite_file_refused();
    void read_only_sqlite_file_refused();
    void two_journals_open_in_one_process();
    void highest_sticker_of_the_workstation_data();
    void highest_sticker_of_the_workstation();
    void next_sticker_on_the_roll_data();
    void next_sticker_on_the_roll();
};

// Rows: the two backends. A PostgreSQL row skips only when the server's
// programs are missing; a server that does not start fails.
#define BACKEND_ROWS()                                                                             \
    QTest::addColumn<QString>("backend");                                                          \
    QTest::newRow("SQLite") << QStringLiteral("sqlite");                                           \
    QTest::newRow("PostgreSQL") << QStringLiteral("postgresql")

// Declares two variables in the test that uses it: backend, fetched from the row, and the location
// under the name given. It is a series of statements, so it must stand at the top level of the
// function and not under an if without braces. QSKIP and QVERIFY2 return from the test itself,
// which is why this is a macro and not a helper function. The check for missing programs comes
// first so that such a row skips instead of failing.
#define FRESH_LOCATION(name)                                                                       \
    QFETCH(QString, backend);                                                                      \
    if (backend == QLatin1String("postgresql") && server.programs_missing())                       \
        QSKIP(qPrintable(postgres_server::missing_text()));                                        \
    QVERIFY2(backend == QLatin1String("sqlite") || server_failure.isEmpty(),                       \
             qPrintable(server_failure));                                                          \
    const QString name = fresh_location(backend);                                                  \
    QVERIFY2(!name.isEmpty(), qPrintable(server_failure))

void test_journal::schema_created_then_reopened_data() {
    BACKEND_ROWS();
}

void test_journal::schema_created_then_reopened() {
    FRESH_LOCATION(location);
    {
        // The handle lives only in this block. The journal is closed at its end, so the second
        // open below has to find the batch in the database and not in the memory of the first.
        const auto first = opened_or_fail(location);
        QVERIFY(first);
        const auto opened = first->open_batch(
            batch_of(QStringLiteral("Иванова"), numbered(QStringLiteral("A-"), 1, 3)));
        QVERIFY2(opened.batch != 0, qPrintable(opened.failure));
        // The journal's writing calls return a failure text, and an empty string means success.
        // Comparing with QString() instead of testing for emptiness makes Qt Test print the text
        // when there is one.
        QCOMPARE(first->finish_batch(opened.batch), QString());
    }
    const auto again = opened_or_fail(location);
    QVERIFY(again);
    const auto listed = again->list_batches();
    QCOMPARE(listed.failure, QString());
    // QCOMPARE wants both sides of the same type, hence size_t(1) here and qint64(3) below in
    // place of plain literals.
    QCOMPARE(listed.batches.size(), size_t(1));
    QCOMPARE(listed.batches.front().verifier, QStringLiteral("Иванова"));
    QCOMPARE(listed.batches.front().status, batch_status::written);
    QCOMPARE(listed.batches.front().record_count, qint64(3));
    raw_database raw(location);
    // One row in all: a second open that wrote the version again would leave two, and the next
    // query would then read just one of them.
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM journal_schema")).toInt(), 1);
    QCOMPARE(raw.value(QStringLiteral("SELECT version FROM journal_schema")).toInt(),
             journal::schema_version);
    if (backend == QLatin1String("sqlite"))
        QCOMPARE(raw.value(QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("wal"));
}

void test_journal::newer_schema_refused_untouched_data() {
    BACKEND_ROWS();
}

void test_journal::newer_schema_refused_untouched() {
    FRESH_LOCATION(location);
    // Creates the schema and closes at once, because the returned handle is a temporary that ends
    // with this statement. Nothing of the journal is open when the version is changed below.
    QVERIFY(opened_or_fail(location));
    QStringList tables_before;
    {
        // The block closes this connection before the bytes are read. In WAL mode a change may sit
        // in the file beside the database until a checkpoint, and closing the last connection
        // brings it into the main file. Read earlier, the bytes could differ later without the
        // journal having written anything.
        raw_database raw(location);
        QVERIFY(raw.exec(QStringLiteral("UPDATE journal_schema SET version = 99")));
        tables_before = raw.tables();
    }
    const QString path = journal_location::parse(location).path;
    const QByteArray before = backend == QLatin1String("sqlite") ? bytes_of(path) : QByteArray();

    // Opened directly and not through opened_or_fail, since the failure text is what is being
    // tested: it has to name both the schema version found and the database.
    const journal::opened refused = journal::open(location);
    QVERIFY(!refused.handle);
    QVERIFY2(refused.failure.contains(QStringLiteral("схема 99")), qPrintable(refused.failure));
    QVERIFY2(refused.failure.contains(journal_location::parse(location).described()),
             qPrintable(refused.failure));

    // The version and the table list are compared on both backends. The comparison of bytes is for
    // SQLite only, where the whole database is one file that can be read.
    raw_database raw(location);
    QCOMPARE(raw.value(QStringLiteral("SELECT version FROM journal_schema")).toInt(), 99);
    QCOMPARE(raw.tables(), tables_before);
    if (backend == QLatin1String("sqlite"))
        QCOMPARE(bytes_of(path), before);
}

void test_journal::earlier_schema_migrated_with_its_claims_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("version");
    QTest::newRow("SQLite, first version") << QStringLiteral("sqlite") << 1;
    QTest::newRow("SQLite, second version") << QStringLiteral("sqlite") << 2;
    QTest::newRow("PostgreSQL, first version") << QStringLiteral("postgresql") << 1;
    QTest::newRow("PostgreSQL, second version") << QStringLiteral("postgresql") << 2;
}

// A journal of an earlier version, as this program wrote it, migrated on open:
//   1  written: with stickers 201 and 202, one file, all claimed;
//   2  written: B-1 under the batch's one sticker 300, both claimed;
//   3  marked not uploaded: C-1 with sticker 400, nothing claimed;
//   4  written with repeats allowed: A-1 with 201 (held by batch 1), D-1 with 500.
// Each keeps exactly what it held: claims still refuse a repeat, a released
// batch stays free, a hit is still found in its file.
void test_journal::earlier_schema_migrated_with_its_claims() {
    FRESH_LOCATION(location);
    QFETCH(int, version);
    const bool sqlite = backend == QLatin1String("sqlite");
    {
        // Builds the old journal by hand: the first version entries of the schema steps, then the
        // version row. For version 1 only step 0 runs, for version 2 steps 0 and 1. The block ends
        // before the journal opens, so the migration meets no other connection.
        raw_database raw(location);
        // The automatic id is spelled differently on the two backends. Both number the batches 1,
        // 2, 3, 4 in the order of insertion on a fresh table, and the rows below rely on that when
        // they name a batch by its number.
        const QString id_column =
            sqlite ? QStringLiteral("INTEGER PRIMARY KEY")
                   : QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        const std::vector<QStringList> steps = journal_schema_steps(id_column, sqlite);
        for (int step = 0; step < version; ++step)
            for (const QString& statement : steps.at(step))
                QVERIFY(raw.exec(statement));
        QVERIFY(raw.exec(
            QStringLiteral("INSERT INTO journal_schema (version) VALUES (%1)").arg(version)));
        // An empty single makes the batch a run of stickers, any other text makes it a batch of
        // that one sticker. An empty not_uploaded means the batch was not marked.
        const auto add_batch = [&](const QString& verifier, int records, const QString& single,
                                   bool allow_repeats, const QString& not_uploaded) {
            // Each arg() call fills the lowest marker left, so the order of the calls must follow
            // %1 to %6. The call with two texts fills %3 and %4 together. %6 stands without quotes
            // in the statement, because it becomes either the bare word NULL or a text that brings
            // its own quotes; a quoted NULL would read as a reason.
            return raw.exec(
                QStringLiteral(
                    "INSERT INTO batches (started_utc, finished_utc, status, host, boot, "
                    "process_id, process_started, workstation, os_user, verifier, "
                    "template_name, template_sha256, type_number, modification, "
                    "verification_date, valid_until, fit, cipher, record_count, numbering, "
                    "sticker_mode, single_sticker, allow_repeats, not_uploaded_reason) VALUES ("
                    "'2026-11-30T10:00:00.000Z', '2026-11-30T10:01:00.000Z', 'written', 'h', "
                    "'b', 1, '', 'w', 'u', '%1', '', '', '12345-67', '', '2026-12-01', '', 1, "
                    "'A', %2, '', '%3', '%4', %5, %6)")
                    .arg(verifier)
                    .arg(records)
                    .arg(single.isEmpty() ? QStringLiteral("run") : QStringLiteral("single"),
                         single)
                    .arg(allow_repeats ? 1 : 0)
                    .arg(not_uploaded.isEmpty() ? QStringLiteral("NULL")
                                                : QStringLiteral("'%1'").arg(not_uploaded)));
        };
        // The order of these four calls fixes the ids used from here on: 1 is the plain run, 2 the
        // batch of one sticker, 3 the one marked not uploaded, 4 the one with repeats allowed.
        QVERIFY(add_batch(QStringLiteral("Сидорова"), 2, QString(), false, QString()));
        QVERIFY(
            add_batch(QStringLiteral("Быков"), 1, QStringLiteral("00000000300"), false, QString()));
        QVERIFY(add_batch(QStringLiteral("Орлова"), 1, QString(), false, QStringLiteral("нет")));
        QVERIFY(add_batch(QStringLiteral("Зуев"), 2, QString(), true, QString()));
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO files VALUES (1, 1, '/lab/old', 'old_1.xml', "
                                        "100, '', 2, 1)")));
        // B-1 has an empty sticker here because batch 2 keeps its sticker in the batch's own row.
        // A-1 with 201 is recorded twice, under batches 1 and 4: records say what was written,
        // claims say who holds it.
        QVERIFY(raw.exec(QStringLiteral(
            "INSERT INTO records VALUES (1, 1, 'A-1', '00000000201'), (1, 2, 'A-2', "
            "'00000000202'), (2, 1, 'B-1', ''), (3, 1, 'C-1', '00000000400'), (4, 1, 'A-1', "
            "'00000000201'), (4, 2, 'D-1', '00000000500')")));
        // The claims leave out two things on purpose. 00000000400 is missing because batch 3 gave
        // it up, and 00000000201 belongs to batch 1 alone although batch 4 also recorded it. The
        // instrument claims below follow the same pattern, without C-1 and without a second A-1.
        QVERIFY(raw.exec(QStringLiteral(
            "INSERT INTO sticker_claims VALUES ('00000000201', 1), ('00000000202', 1), "
            "('00000000300', 2), ('00000000500', 4)")));
        QVERIFY(raw.exec(QStringLiteral(
            "INSERT INTO instrument_claims VALUES ('12345-67', 'A-1', '2026-12-01', 1), "
            "('12345-67', 'A-2', '2026-12-01', 1), ('12345-67', 'B-1', '2026-12-01', 2), "
            "('12345-67', 'D-1', '2026-12-01', 4)")));
    }
    // Opening runs the migration. The variable hides the class of the same name for the rest of
    // the function, yet journal::schema_version below still compiles, because a name before :: is
    // looked up among types and namespaces only.
    const auto journal = opened_or_fail(location);
    QVERIFY(journal);
    {
        // Read through a separate connection while the journal stays open, so the new version is
        // seen as committed to the database and not just as held by the journal.
        raw_database raw(location);
        QCOMPARE(raw.value(QStringLiteral("SELECT version FROM journal_schema")).toInt(),
                 journal::schema_version);
    }
    QCOMPARE(journal->list_batches().batches.size(), size_t(4));
    // Turns each repeat into a text such as "A-1 1", the number and the batch that holds it, so
    // that one comparison checks what is repeated, by whom, and the order: stickers first, then
    // instruments.
    const auto earlier_batches = [&](const batch_description& batch) {
        const auto checked = journal->check_repeats(batch);
        QStringList earlier;
        for (const journal_repeat& repeat : checked.repeats.first)
            earlier << QStringLiteral("%1 %2").arg(repeat.number).arg(repeat.earlier_batch);
        return earlier;
    };
    QCOMPARE(earlier_batches(batch_of(QStringLiteral("Петров"), {QStringLiteral("A-1")},
                                      {QStringLiteral("00000000201")})),
             QStringList({QStringLiteral("00000000201 1"), QStringLiteral("A-1 1")}));
    // The two records meet different holders: 300 and B-1 are held by batch 2, 500 and D-1 by
    // batch 4. Batch 4 was allowed repeats, but it still holds the numbers that were free when it
    // was written.
    QCOMPARE(earlier_batches(
                 batch_of(QStringLiteral("Петров"), {QStringLiteral("B-1"), QStringLiteral("D-1")},
                          {QStringLiteral("00000000300"), QStringLiteral("00000000500")})),
             QStringList({QStringLiteral("00000000300 2"), QStringLiteral("00000000500 4"),
                          QStringLiteral("B-1 2"), QStringLiteral("D-1 4")}));
    // Batch 3 recorded these two numbers but holds neither, so they count as free after the
    // migration as well.
    QCOMPARE(earlier_batches(batch_of(QStringLiteral("Петров"), {QStringLiteral("C-1")},
                                      {QStringLiteral("00000000400")})),
             QStringList());

    // Pairs numbers from different records of batch 1: A-2 was its second record, 201 the sticker
    // of its first. Sticker and instrument are checked each on its own, so this one record makes
    // two repeats.
    const batch_description again = batch_of(QStringLiteral("Петров"), {QStringLiteral("A-2")},
                                             {QStringLiteral("00000000201")});
    const auto refused = journal->open_batch(again);
    QCOMPARE(refused.batch, qint64(0));
    QCOMPARE(refused.repeats.total, qint64(2));
    QCOMPARE(refused.repeats.first.at(0).earlier_file, QStringLiteral("/lab/old/old_1.xml"));
    const auto found = journal->find(QStringLiteral("A-2"));
    QCOMPARE(found.hits.size(), size_t(1));
    QCOMPARE(found.hits.front().file, QStringLiteral("old_1.xml"));
    // The file holds both records of batch 1, and A-2 is the second of them.
    QCOMPARE(found.hits.front().position_in_file, qint64(2));
    const auto single = journal->find(QStringLiteral("00000000300"));
    QCOMPARE(single.hits.size(), size_t(1));
    QCOMPARE(single.hits.front().batch, qint64(2));
    // Position 0 marks a hit on the batch's own sticker, which belongs to no single record;
    // records count from 1.
    QCOMPARE(single.hits.front().position, qint64(0));
    // Two hits, from batches 1 and 4. The search goes by what was recorded, so it also finds the
    // copy that holds no claim.
    QCOMPARE(journal->find(QStringLiteral("A-1")).hits.size(), size_t(2));

    // Batch 4 never held A-1 and 201: once batch 1 lets them go, they are free.
    QCOMPARE(journal->mark_not_uploaded(1, QStringLiteral("не загружена"), QStringLiteral("u")),
             QString());
    QCOMPARE(earlier_batches(batch_of(QStringLiteral("Петров"), {QStringLiteral("A-1")},
                                      {QStringLiteral("00000000201")})),
             QStringList());
    // The same description that was refused above. Both of its numbers were held by batch 1 alone,
    // so marking that batch is enough to let it open.
    const auto opened = journal->open_batch(again);
    QVERIFY2(opened.batch != 0, qPrintable(opened.failure));
}

void test_journal::typed_characters_kept_in_numbers_data() {
    BACKEND_ROWS();
}

// Numbers as an operator may type them, with what a statement or an array of
// texts would misread: each is found as written, at its place, and repeats itself.
void test_journal::typed_characters_kept_in_numbers() {
    FRESH_LOCATION(location);
    const auto journal = opened_or_fail(location);
    QVERIFY(journal);
    // In the text form of a PostgreSQL array a quote, a backslash, a comma and a brace all have a
    // meaning, outer spaces are dropped and a bare NULL is no text at all. The apostrophe would
    // end a string inside a statement. The tab and the Cyrillic letter must come back unchanged
    // too.
    const QStringList numbers{QStringLiteral("A\"1"),  QStringLiteral("B\\2"),
                              QStringLiteral("C,3"),   QStringLiteral("{D}"),
                              QStringLiteral(" E 5 "), QStringLiteral("NULL"),
                              QStringLiteral("Ж'7"),   QStringLiteral("F\t8")};
    const QStringList stickers = numbered(QStringLiteral("0000000"), 1001, 1008);
    const auto opened = journal->open_batch(batch_of(QStringLiteral("Иванова"), numbers, stickers));
    QVERIFY2(opened.batch != 0, qPrintable(opened.failure));
    // Positions count from 1, so the number at index i is expected at i + 1. The single hit also
    // shows that no number is mistaken for another one of the list.
    for (int i = 0; i < numbers.size(); ++i) {
        const auto found = journal->find(numbers.at(i));
        QCOMPARE(found.failure, QString());
        QCOMPARE(found.hits.size(), size_t(1));
        QCOMPARE(found.hits.front().position, qint64(i + 1));
        QVERIFY(!found.hits.front().sticker);
    }
    // Asked without stickers, so only the instruments can repeat: 8 in all, not 16.
    const auto again = journal->check_repeats(batch_of(QStringLiteral("Петров"), numbers));
    QCOMPARE(again.repeats.total, qint64(numbers.size()));
}

void test_journal::repeats_named_with_the_earlier_batch_data() {
    BACKEND_ROWS();
}

// Batch 1: numbers N-01..N-05 with stickers 101..105 in two files (3 + 2).
// A new batch N-04..N-08 with stickers 104..108 repeats two stickers and two
// instruments, all of them in file 2 of batch 1.
void test_journal::repeats_named_with_the_earlier_batch() {
    FRESH_LOCATION(location);
    const auto journal = opened_or_fail(location);
    QVERIFY(journal);
    // Each of the five records holds two things, its sticker and its instrument, from the moment
    // open_batch succeeds; the files are recorded only afterwards.
    const auto first = journal->open_batch(
        batch_of(QStringLiteral("Иванова"), numbered(QStringLiteral("N-"), 1, 5, 2),
                 numbered(QStringLiteral("00000000"), 101, 105)));
    QVERIFY2(first.batch != 0, qPrintable(first.failure));
    // The last field is the number of records in the file, and files take the batch's records in
    // the order they are recorded. The 3 here cover positions 1 to 3, the 2 of the next file
    // positions 4 and 5, so N-04 and N-05 lie in a_2.xml.
    QCOMPARE(journal->record_file(first.batch, {QStringLiteral("/lab/out"),
                                                QStringLiteral("a_1.xml"), 1000, QString(), 3}),
             QString());
    QCOMPARE(journal->record_file(first.batch, {QStringLiteral("/lab/out"),
                                                QStringLiteral("a_2.xml"), 800, QString(), 2}),
             QString());
    QCOMPARE(journal->finish_batch(first.batch), QString());
    // Kept to compare with the start time a repeat reports. There is one batch so far, so front()
    // can only be this one.
    const QString first_started = journal->list_batches().batches.front().started_utc;

    const batch_description second =
        batch_of(QStringLiteral("Петров"), numbered(QStringLiteral("N-"), 4, 8, 2),
                 numbered(QStringLiteral("00000000"), 104, 108));
    const auto checked = journal->check_repeats(second);
    QCOMPARE(checked.failure, QString());
    QCOMPARE(checked.repeats.total, qint64(4));
    QCOMPARE(checked.repeats.first.size(), size_t(4));
    // The repeats come as 104, 105, N-04, N-05, stickers before instruments and each kind by
    // position. Index 0 is therefore the first sticker and index 3 the last instrument. The
    // position is that in the new batch: N-05 is its second record, though it was the fifth in the
    // old one.
    const journal_repeat& sticker = checked.repeats.first.at(0);
    QCOMPARE(sticker.what, journal_repeat::kind::sticker);
    QCOMPARE(sticker.number, QStringLiteral("00000000104"));
    QCOMPARE(sticker.position, qint64(1));
    QCOMPARE(sticker.earlier_batch, first.batch);
    QCOMPARE(sticker.earlier_verifier, QStringLiteral("Иванова"));
    QCOMPARE(sticker.earlier_started_utc, first_started);
    QCOMPARE(sticker.earlier_file, QStringLiteral("/lab/out/a_2.xml"));
    const journal_repeat& instrument = checked.repeats.first.at(3);
    QCOMPARE(instrument.what, journal_repeat::kind::instrument);
    QCOMPARE(instrument.number, QStringLiteral("N-05"));
    QCOMPARE(instrument.position, qint64(2));
    QCOMPARE(instrument.earlier_file, QStringLiteral("/lab/out/a_2.xml"));

    // The check leaves nothing behind; opening the batch is refused, naming them.
    QCOMPARE(journal->list_batches().batches.size(), size_t(1));
    // check_repeats only reports, while open_batch refuses: batch 0, the same four repeats, and a
    // text for the operator that names the sticker, the earlier verifier and the file.
    const auto refused = journal->open_batch(second);
    QCOMPARE(refused.batch, qint64(0));
    QCOMPARE(refused.repeats.total, qint64(4));
    QVERIFY2(refused.failure.contains(QStringLiteral("наклейка 00000000104")) &&
                 refused.failure.contains(QStringLiteral("Иванова")) &&
                 refused.failure.contains(QStringLiteral("a_2.xml")),
             qPrintable(refused.failure));
    QCOMPARE(journal->list_batches().batches.size(), size_t(1));

    // The instrument key is the type, the number and the date together.
    const auto other_date = journal->check_repeats(batch_of(QStringLiteral("Петров"),
                                                            numbered(QStringLiteral("N-"), 4, 8, 2),
                                                            {}, QStringLiteral("2026-12-02")));
    QCOMPARE(other_date.repeats.total, qint64(0));
    const auto other_type = journal->check_repeats(
        batch_of(QStringLiteral("Петров"), numbered(QStringLiteral("N-"), 4, 8, 2), {},
                 QStringLiteral("2026-12-01"), QStringLiteral("99999-01")));
    QCOMPARE(other_type.repeats.total, qint64(0));
    // N-01 to N-20 without stickers: five of them are held by the first batch and fifteen are new,
    // so the total is 5.
    const auto same_instruments = journal->check_repeats(
        batch_of(QStringLiteral("Петров"), numbered(QStringLiteral("N-"), 1, 20, 2)));
    QCOMPARE(same_instruments.repeats.total, qint64(5));

    // More repeats than are named: the first ones, and how many in all.
    const auto many = journal->open_batch(
        batch_of(QStringLiteral("Сидоров"), numbered(QStringLiteral("M-"), 1, 30),
                 numbered(QStringLiteral("0000000"), 1000, 1029)));
    QVERIFY(many.batch != 0);
    // 30 stickers and 30 instruments repeat, which makes 60. The total counts them all, while the
    // list stops at journal::repeats_named, so a caller must not take the size of the list for the
    // number of repeats.
    const auto over = journal->check_repeats(
        batch_of(QStringLiteral("Петров"), numbered(QStringLiteral("M-"), 1, 30),
                 numbered(QStringLiteral("0000000"), 1000, 1029)));
    QCOMPARE(over.repeats.total, qint64(60));
    QCOMPARE(int(over.repeats.first.size()), journal::repeats_named);
    QCOMPARE(over.repeats.first.back().earlier_file, QString()); // no file written yet
}

void test_journal::found_by_number_or_sticker_data() {
    BACKEND_ROWS();
}

void test_journal::found_by_number_or_sticker() {
    FRESH_LOCATION(location);
    const auto journal = opened_or_fail(location);
    QVERIFY(journal);
    // Seven records, with stickers made of a 10-character prefix and one digit: 50000000001 to
    // 50000000007.
    const auto listed =
        journal->open_batch(batch_of(QStringLiteral("Иванова"), numbered(QStringLiteral("S"), 1, 7),
                                     numbered(QStringLiteral("5000000000"), 1, 7)));
    QVERIFY(listed.batch != 0);
    for (int file = 1; file <= 3; ++file)
        QCOMPARE(journal->record_file(listed.batch,
                                      {QStringLiteral("/out"), QStringLiteral("f%1.xml").arg(file),
                                       10, QString(), 3}),
                 QString());
    // With no sticker list batch_of has already chosen the single mode, so setting the sticker is
    // all that is missing.
    batch_description single = batch_of(QStringLiteral("Петров"), {QStringLiteral("T1")});
    single.single_sticker = QStringLiteral("77777777777");
    const auto one_sticker = journal->open_batch(single);
    QVERIFY(one_sticker.batch != 0);

    const auto by_number = journal->find(QStringLiteral("S5"));
    QCOMPARE(by_number.failure, QString());
    QCOMPARE(by_number.hits.size(), size_t(1));
    QCOMPARE(by_number.hits.front().batch, listed.batch);
    QVERIFY(!by_number.hits.front().sticker);
    // Position 5 in the batch: f1.xml takes the first three records, which leaves S5 as the second
    // of f2.xml, 5 - 3 = 2.
    QCOMPARE(by_number.hits.front().position, qint64(5));
    QCOMPARE(by_number.hits.front().file, QStringLiteral("f2.xml"));
    QCOMPARE(by_number.hits.front().position_in_file, qint64(2));

    // The seventh sticker comes after the six records of the first two files, so it is the first
    // in f3.xml. The sticker flag tells a hit by sticker from a hit by instrument number.
    const auto by_sticker = journal->find(QStringLiteral("50000000007"));
    QCOMPARE(by_sticker.hits.size(), size_t(1));
    QVERIFY(by_sticker.hits.front().sticker);
    QCOMPARE(by_sticker.hits.front().file, QStringLiteral("f3.xml"));
    QCOMPARE(by_sticker.hits.front().position_in_file, qint64(1));

    const auto batch_sticker = journal->find(QStringLiteral("77777777777"));
    QCOMPARE(batch_sticker.hits.size(), size_t(1));
    QCOMPARE(batch_sticker.hits.front().batch, one_sticker.batch);
    QCOMPARE(batch_sticker.hits.front().file, QString()); // no file yet

    QCOMPARE(journal->find(QStringLiteral("S8")).hits.size(), size_t(0));
    // The record T1 was handed over with an empty sticker text, so a search for empty text would
    // have something to match if it were not ruled out.
    QCOMPARE(journal->find(QString()).hits.size(), size_t(0)); // empty stickers are no sticker
}

void test_journal::runs_and_listed_numbers_meet_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QStringList>("named"); // number@position in the new batch, earlier file
    // P-0001 to P-1000, padded to four digits: the long run that is held in one row and asked for
    // in others. With 1000 records held, f1 has the first 500 and P-0700 is in f2.
    const QStringList run = numbered(QStringLiteral("P-"), 1, 1000, 4);
    // A letter and 20 digits. With the five digits added below, the number ends in 25 digits in a
    // row, more than a 64-bit integer can hold, so a run of such numbers cannot be handled by
    // reading all the digits as one integer.
    const QString long_head = QStringLiteral("N12345678901234567890");
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        // addRow takes a printf format and so needs a plain char pointer. The array is a named
        // variable so that the pointer stays valid for all the rows of this pass.
        const QByteArray name = backend.toUtf8();
        QTest::addRow("%s, a listed number inside a held run", name.constData())
            << backend << run << QStringList{QStringLiteral("P-0700")} << qint64(1)
            << QStringList{QStringLiteral("P-0700@1 f2")};
        // The held list is out of order on purpose. Of its three numbers f1 gets the first two,
        // P-0500 and P-0007, and f2 gets P-0999. The repeats are expected in the order of the new
        // batch, so P-0007 comes first.
        QTest::addRow("%s, a run over held listed numbers", name.constData())
            << backend
            << QStringList{QStringLiteral("P-0500"), QStringLiteral("P-0007"),
                           QStringLiteral("P-0999")}
            << run << qint64(3)
            << QStringList{QStringLiteral("P-0007@7 f1"), QStringLiteral("P-0500@500 f1"),
                           QStringLiteral("P-0999@999 f2")};
        // Only the ends overlap: 98, 99 and 100 are held and are the first three records of the
        // new run. The held run has 100 records, 50 in each file, so all three are in f2.
        QTest::addRow("%s, a run reaching into a held run", name.constData())
            << backend << numbered(QStringLiteral("P-"), 1, 100, 4)
            << numbered(QStringLiteral("P-"), 98, 200, 4) << qint64(3)
            << QStringList{QStringLiteral("P-0098@1 f2"), QStringLiteral("P-0099@2 f2"),
                           QStringLiteral("P-0100@3 f2")};
        // The held run lies wholly inside the asked one. Its two records are split one to each
        // file, so neighbouring numbers must be named with different files.
        QTest::addRow("%s, a run around a held run", name.constData())
            << backend << numbered(QStringLiteral("P-"), 50, 51, 4) << run << qint64(2)
            << QStringList{QStringLiteral("P-0050@50 f1"), QStringLiteral("P-0051@51 f2")};
        // 100 and 101 are neighbours but no number is shared, so an error of one at the edge of a
        // run would show here as a repeat.
        QTest::addRow("%s, runs that touch", name.constData())
            << backend << numbered(QStringLiteral("P-"), 1, 100, 4)
            << numbered(QStringLiteral("P-"), 101, 200, 4) << qint64(0) << QStringList();
        // Held are P-001 to P-100. P-0050 has the value of P-050 but is another text, and numbers
        // are compared as written.
        QTest::addRow("%s, the same value at another width", name.constData())
            << backend << numbered(QStringLiteral("P-"), 1, 100, 3)
            << QStringList{QStringLiteral("P-0050")} << qint64(0) << QStringList();
        // Of the two asked numbers only the one padded to five digits is held. It is record 5000
        // of 9999, the last one in f1, since the first half is (9999 + 1) / 2 = 5000.
        QTest::addRow("%s, numbers of 26 digits", name.constData())
            << backend << numbered(long_head, 1, 9999, 5)
            << QStringList{long_head + QStringLiteral("05000"), long_head + QStringLiteral("5000")}
            << qint64(1) << QStringList{long_head + QStringLiteral("05000@1 f1")};
    }
}

// A batch's consecutive numbers are kept as one run, a list's others each on
// its own; a new batch meets the numbers an earlier one holds however each was
// kept, and is refused with exactly the repeated records, each named at its
// place in the new batch and with the earlier file holding it. The earlier
// batch went into two files, its records' first half in f1.
void test_journal::runs_and_listed_numbers_meet() {
    FRESH_LOCATION(location);
    QFETCH(QStringList, held);
    QFETCH(QStringList, asked);
    QFETCH(qint64, total);
    QFETCH(QStringList, named);
    const auto journal = opened_or_fail(location);
    QVERIFY(journal);
    // No stickers on either side, so every repeat counted in this test is an instrument number.
    const auto earlier = journal->open_batch(batch_of(QStringLiteral("Иванова"), held));
    QVERIFY2(earlier.batch != 0, qPrintable(earlier.failure));
    // Rounded up, so an odd count puts the extra record in f1: three records split into 2 and 1.
    // The two counts add up to the size of the batch.
    const int first_half = int(held.size() + 1) / 2;
    for (const auto& [file, records] :
         {std::pair{QStringLiteral("f1"), first_half},
          std::pair{QStringLiteral("f2"), int(held.size()) - first_half}})
        QCOMPARE(journal->record_file(earlier.batch,
                                      {QStringLiteral("/out"), file, 10, QString(), records}),
                 QString());
    QCOMPARE(journal->finish_batch(earlier.batch), QString());

    const auto opened = journal->open_batch(batch_of(QStringLiteral("Петров"), asked));
    QCOMPARE(opened.repeats.total, total);
    QStringList found;
    // Each repeat becomes a text like "P-0700@1 f2", the form used by the rows. Only the file's
    // name is kept, because the journal reports it with its folder.
    for (const journal_repeat& repeat : opened.repeats.first) {
        QCOMPARE(repeat.earlier_batch, earlier.batch);
        found << QStringLiteral("%1@%2 %3")
                     .arg(repeat.number)
                     .arg(repeat.position)
                     .arg(QFileInfo(repeat.earlier_file).fileName());
    }
    QCOMPARE(found, named);
    // Refusal and repeats must go together both ways: a total of 0 has to open the batch, and any
    // other total has to give batch 0.
    QCOMPARE(opened.batch == 0, total > 0);
    if (total > 0) {
        // Every held number is still found where it was written.
        const auto hits = journal->find(named.front().section(QLatin1Char('@'), 0, 0));
        // One hit only: the refused batch left no records behind. The two section() calls take the
        // expected text apart, "P-0700@1 f2" giving the number before the @ and the file after the
        // space.
        QCOMPARE(hits.hits.size(), size_t(1));
        QCOMPARE(hits.hits.front().batch, earlier.batch);
        QCOMPARE(hits.hits.front().file, named.front().section(QLatin1Char(' '), 1));
    }
}

void test_journal::every_record_of_a_long_batch_at_its_place_data() {
    BACKEND_ROWS();
}

// A batch long enough to go to the database in several statements: each record
// is found at its own position, holds its sticker and its instrument, and a
// later batch repeating records from its start, middle and end is refused with
// exactly those.
void test_journal::every_record_of_a_long_batch_at_its_place() {
    FRESH_LOCATION(location);
    const auto journal = opened_or_fail(location);
    QVERIFY(journal);
    constexpr int records = 1237;
    // Instrument numbers are not padded, L-1 to L-1237. The stickers are a 6 and ten padded
    // digits, 60000000001 to 60000001237, which makes 11.
    const auto opened = journal->open_batch(
        batch_of(QStringLiteral("Иванова"), numbered(QStringLiteral("L-"), 1, records),
                 numbered(QStringLiteral("6"), 1, records, 10)));
    QVERIFY2(opened.batch != 0, qPrintable(opened.failure));
    QCOMPARE(journal->record_file(opened.batch, {QStringLiteral("/out"), QStringLiteral("all.xml"),
                                                 10, QString(), records}),
             QString());
    // Every record is looked up instead of a sample, so a record lost, doubled or shifted where
    // one statement ends and the next begins shows up wherever that border lies.
    for (int position = 1; position <= records; ++position) {
        const auto by_number = journal->find(QStringLiteral("L-%1").arg(position));
        QCOMPARE(by_number.hits.size(), size_t(1));
        QCOMPARE(by_number.hits.front().position, qint64(position));
        const auto by_sticker =
            journal->find(QStringLiteral("6%1").arg(position, 10, 10, QLatin1Char('0')));
        QCOMPARE(by_sticker.hits.size(), size_t(1));
        QCOMPARE(by_sticker.hits.front().position, qint64(position));
    }

    const QStringList repeated{QStringLiteral("L-1"), QStringLiteral("L-618"),
                               QStringLiteral("L-1237")};
    // Records 1, 618 and 1237 of the long batch, each with the sticker it had there, are now
    // records 1 to 3 of a short one. The list below expects the three stickers first and then the
    // three instruments.
    const auto refused =
        journal->open_batch(batch_of(QStringLiteral("Петров"), repeated,
                                     {QStringLiteral("60000000001"), QStringLiteral("60000000618"),
                                      QStringLiteral("60000001237")}));
    QCOMPARE(refused.batch, qint64(0));
    QCOMPARE(refused.repeats.total, qint64(6)); // three stickers, three instruments
    QStringList named;
    for (const journal_repeat& repeat : refused.repeats.first)
        named << repeat.number;
    QCOMPARE(named, QStringList() << QStringLiteral("60000000001") << QStringLiteral("60000000618")
                                  << QStringLiteral("60000001237") << repeated);
}

void test_journal::only_one_of_two_processes_takes_a_sticker_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("records");
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        QTest::addRow("%s, one sticker", qPrintable(backend)) << backend << 1;
        // Runs of stickers that overlap, none starting where another does: no
        // unique key meets them, only the check under the writers' lock.
        QTest::addRow("%s, overlapping runs", qPrintable(backend)) << backend << 50;
    }
}

// Workstations in processes of their own, all claiming one sticker for
// different instruments. On PostgreSQL every one is held after its check for
// repeats (none yet) until all have checked, so that only the unique key can
// stop the others; SQLite lets one writer at a time through its check.
void test_journal::only_one_of_two_processes_takes_a_sticker() {
    FRESH_LOCATION(location);
    {
        // The schema and the batches' claim group exist before the race, so
        // that making the group holds no rival back.
        const auto earlier = opened_or_fail(location);
        // The sticker of this batch lies far from those of the race, so it cannot cause a refusal.
        // It does count among the batches listed at the end. The block closes the journal before
        // the claimers start.
        QVERIFY(earlier);
        QVERIFY(earlier
                    ->open_batch(batch_of(QStringLiteral("Иванова"), {QStringLiteral("Z-1")},
                                          {QStringLiteral("99999999990")}))
                    .batch != 0);
    }
    QFETCH(int, records);
    constexpr int workstations = 4;
    std::vector<std::unique_ptr<QProcess>> claimers;
    // For runs the first stickers are 7 apart: 12345678901, 908, 915 and 922 by their last three
    // digits, each run 50 long. Any two of them overlap, and all four hold 922 to 950. Without
    // runs all four ask for 12345678901. The instruments X-0 to X-3 differ, so only a sticker can
    // be the cause of a refusal.
    for (int i = 0; i < workstations; ++i) {
        auto claimer = std::make_unique<QProcess>();
        QStringList arguments{location, QString::number(12345678901 + (records > 1 ? 7 * i : 0)),
                              QStringLiteral("X-%1").arg(i)};
        if (records > 1)
            arguments << QStringLiteral("--records") << QString::number(records);
        claimer->start(QStringLiteral(JOURNAL_CLAIMER), arguments);
        QVERIFY(claimer->waitForStarted());
        claimers.push_back(std::move(claimer));
    }
    // The talk with each claimer goes line by line: it says ready, is told go, says checked, is
    // told claim, and ends with exit code 0 or 3. Waiting for every ready first means that no
    // claimer runs ahead while another is still starting.
    for (auto& claimer : claimers) {
        QTRY_VERIFY_WITH_TIMEOUT(claimer->canReadLine(), 20000);
        QCOMPARE(claimer->readLine().trimmed(), QByteArray("ready"));
    }
    // Written through at once: waiting on one process runs no other's pipe.
    const auto tell = [](QProcess& claimer, const char* line) {
        claimer.write(line);
        claimer.waitForBytesWritten();
    };
    for (auto& claimer : claimers)
        tell(*claimer, "go\n");
    // On PostgreSQL all four can pass their check at the same time, and holding them there makes
    // the race certain. On SQLite the others wait behind the first one's lock, so waiting for all
    // four before letting any go on would end in the timeout.
    const bool hold_all = backend == QLatin1String("postgresql");
    std::vector<bool> checked(workstations, false);
    // Called again and again while the test waits, so the flags make sure that the checked line of
    // each claimer is read once. When claimers are not held, the answer goes out as soon as the
    // line arrives, which lets the one holding the lock finish.
    const auto all_checked = [&] {
        for (int i = 0; i < workstations; ++i) {
            if (!checked[i] && claimers[i]->canReadLine()) {
                QVERIFY(claimers[i]->readLine().startsWith("checked"));
                checked[i] = true;
                if (!hold_all)
                    tell(*claimers[i], "claim\n");
            }
        }
    };
    if (hold_all) {
        // The comma expression polls first and counts after, on each try of the macro. Only when
        // all four have checked, and so have seen no repeat, are they told to claim.
        QTRY_VERIFY_WITH_TIMEOUT(
            (all_checked(), std::count(checked.begin(), checked.end(), true) == workstations),
            20000);
        for (auto& claimer : claimers)
            tell(*claimer, "claim\n");
    } else {
        // One check is enough to go on here: it shows that a writer got through. The line is then
        // sent to the others in advance and waits in their pipes until each one's turn comes.
        QTRY_VERIFY_WITH_TIMEOUT(
            (all_checked(), std::count(checked.begin(), checked.end(), true) >= 1), 20000);
        for (auto& claimer : claimers) // the rest, when each comes through the lock
            tell(*claimer, "claim\n");
    }
    // Each claimer must end in one of two ways: exit code 0, or exit code 3 with the sticker named
    // in its output. Any other ending fails the test, so a timeout or a crash is not taken for a
    // refusal. For runs only the word is looked for, because the first shared number depends on
    // who won.
    int won = 0;
    int refused = 0;
    for (auto& claimer : claimers) {
        QVERIFY(claimer->waitForFinished(60000));
        const QByteArray said = claimer->readAll();
        if (claimer->exitCode() == 0)
            ++won;
        else if (claimer->exitCode() == 3 &&
                 said.contains(records > 1 ? "наклейка" : "наклейка 12345678901"))
            ++refused;
        else
            QFAIL(qPrintable(QStringLiteral("a claimer neither won nor was refused for the "
                                            "sticker: exit %1, %2")
                                 .arg(claimer->exitCode())
                                 .arg(QString::fromUtf8(said))));
    }
    // Exactly one, because any two of the four ask for at least one common sticker.
    QCOMPARE(won, 1);
    QCOMPARE(refused, workstations - 1);
    const auto journal = opened_or_fail(location);
    QVERIFY(journal);
    // The batch made before the race and the winner's. A refused claimer must leave no batch
    // behind.
    QCOMPARE(journal->list_batches().batches.size(), size_t(2));
    // A sticker that every workstation's run holds: written once.
    QCOMPARE(
        journal->find(records > 1 ? QStringLiteral("12345678922") : QStringLiteral("12345678901"))
            .hits.size(),
        size_t(1));
}

void test_journal::released_when_not_uploaded_or_aborted_without_files_data() {
    BACKEND_ROWS();
}

void test_journal::released_when_not_uploaded_or_aborted_without_files() {
    FRESH_LOCATION(location);
    const auto journal = opened_or_fail(location);
    QVERIFY(journal);
    const QStringList numbers = numbered(QStringLiteral("R-"), 1, 4);
    const QStringList stickers = numbered(QStringLiteral("0000000"), 2001, 2004);
    // Each call describes the same four instruments and stickers. Whether open_batch accepts it
    // therefore tells whether the numbers are free at that point, and the test uses it as a probe
    // after every step.
    const auto batch = [&] { return batch_of(QStringLiteral("Иванова"), numbers, stickers); };

    const auto written = journal->open_batch(batch());
    QVERIFY(written.batch != 0);
    // Not while it is being written: its stickers would be free for another
    // batch before its files exist.
    const QString while_writing = journal->mark_not_uploaded(
        written.batch, QStringLiteral("ошибка"), QStringLiteral("оператор"));
    QVERIFY2(while_writing.contains(QStringLiteral("ещё пишется")), qPrintable(while_writing));
    // The refused mark must also change nothing, so the numbers are still held by the batch being
    // written.
    QVERIFY(!journal->open_batch(batch()).repeats.empty());
    QCOMPARE(journal->record_file(written.batch,
                                  {QStringLiteral("/o"), QStringLiteral("w.xml"), 1, QString(), 4}),
             QString());
    QCOMPARE(journal->finish_batch(written.batch), QString());
    // Finishing does not release anything: a written batch holds its numbers until it is marked.
    QCOMPARE(journal->open_batch(batch()).batch, qint64(0));

    QCOMPARE(journal->mark_not_uploaded(written.batch, QStringLiteral("сбой портала"),
                                        QStringLiteral("Петров")),
             QString());
    // The refused attempts above left no batches, so front() is still the written one. The reason
    // and the name are stored as given, and the journal adds the time itself.
    const journal_batch marked = journal->list_batches().batches.front();
    QCOMPARE(marked.not_uploaded_reason, QStringLiteral("сбой портала"));
    QCOMPARE(marked.not_uploaded_by, QStringLiteral("Петров"));
    QVERIFY(!marked.not_uploaded_utc.isEmpty());
    // An id that no batch has gives a failure naming that id, not a silent success.
    QVERIFY(journal->mark_not_uploaded(987654, QStringLiteral("x"), QStringLiteral("y"))
                .contains(QStringLiteral("987654")));

    // Free again; a batch stopped before its first file frees them too...
    const auto aborted_early = journal->open_batch(batch());
    QVERIFY2(aborted_early.batch != 0, qPrintable(aborted_early.failure));
    QCOMPARE(journal->abort_batch(aborted_early.batch), QString());
    // The list starts with the newest batch, so front() is now the one just aborted.
    QCOMPARE(journal->list_batches().batches.front().status, batch_status::aborted);
    // An aborted batch is closed for good: finishing it afterwards is refused and cannot turn it
    // into a written one.
    QVERIFY(journal->finish_batch(aborted_early.batch).contains(QStringLiteral("не пишется")));

    // ...but one stopped after a published file keeps them: that file may be uploaded.
    const auto aborted_late = journal->open_batch(batch());
    QVERIFY2(aborted_late.batch != 0, qPrintable(aborted_late.failure));
    // Two of the four records are in a file when the batch stops. That one recorded file is the
    // difference from the batch aborted before.
    QCOMPARE(journal->record_file(aborted_late.batch,
                                  {QStringLiteral("/o"), QStringLiteral("l.xml"), 1, QString(), 2}),
             QString());
    QCOMPARE(journal->abort_batch(aborted_late.batch), QString());
    const auto refused = journal->open_batch(batch());
    QCOMPARE(refused.batch, qint64(0));
    QCOMPARE(refused.repeats.first.front().earlier_batch, aborted_late.batch);
}

void test_journal::repeats_allowed_claim_only_free_numbers_data() {
    BACKEND_ROWS();
}

void test_journal::repeats_allowed_claim_only_free_numbers() {
    FRESH_LOCATION(location);
    const auto journal = opened_or_fail(location);
    QVERIFY(journal);
    // Takes P-1 to P-3 with stickers 3001 to 3003. The next batch covers P-2 to P-5 with 3002 to
    // 3005, so two of its records repeat and two are new.
    const auto first = journal->open_batch(
        batch_of(QStringLiteral("Иванова"), numbered(QStringLiteral("P-"), 1, 3),
                 numbered(QStringLiteral("0000000"), 3001, 3003)));
    QVERIFY(first.batch != 0);
    batch_description repeating =
        batch_of(QStringLiteral("Петров"), numbered(QStringLiteral("P-"), 2, 5),
                 numbered(QStringLiteral("0000000"), 3002, 3005));
    // With this flag repeats no longer refuse the batch. It is opened with all four records but
    // gets claims only for P-4, P-5 and their stickers.
    repeating.allow_repeats = true;
    const auto allowed = journal->open_batch(repeating);
    QVERIFY2(allowed.batch != 0, qPrintable(allowed.failure));
    QVERIFY(journal->list_batches().batches.front().allow_repeats);

    // Its repeated numbers stay with the first batch, its new ones are its own.
    const auto check = journal->check_repeats(
        batch_of(QStringLiteral("Сидоров"), {QStringLiteral("P-2"), QStringLiteral("P-5")},
                 {QStringLiteral("00000003002"), QStringLiteral("00000003005")}));
    QCOMPARE(check.repeats.total, qint64(4));
    // The check asks for one record from each holder. P-2 with 3002 is at position 1 and must lead
    // to the first batch, P-5 with 3005 is at position 2 and must lead to the second. Two records
    // with two repeats each make the total of 4.
    for (const journal_repeat& repeat : check.repeats.first)
        QCOMPARE(repeat.earlier_batch, repeat.position == 1 ? first.batch : allowed.batch);
}

void test_journal::writer_gone_shows_unfinished_with_its_files_data() {
    BACKEND_ROWS();
}

// A writer killed after two files: its entry stays, "не завершена", with the
// two files; a batch this process is writing still reads "пишется".
void test_journal::writer_gone_shows_unfinished_with_its_files() {
    FRESH_LOCATION(location);
    QProcess writer;
    writer.start(QStringLiteral(JOURNAL_CLAIMER),
                 {location, QStringLiteral("11111111111"), QStringLiteral("K-1"),
                  QStringLiteral("--files"), QStringLiteral("2")});
    QVERIFY(writer.waitForStarted());
    QByteArray said; // gathered: the macro reads its condition once more at the end
    // The wait ends either way: with the word from the writer, or at once if the writer has
    // stopped, without using up the 20 seconds. The comparison after it tells the two apart.
    QTRY_VERIFY_WITH_TIMEOUT((said += writer.readAll()).contains("recorded") ||
                                 writer.state() == QProcess::NotRunning,
                             20000);
    QCOMPARE(writer.state(), QProcess::Running);
    // kill() gives the writer no chance to close its entry. waitForFinished then makes sure that
    // the process is really gone before the journal is asked, since a writer still alive would
    // rightly be listed as writing.
    writer.kill();
    QVERIFY(writer.waitForFinished());

    const auto journal = opened_or_fail(location);
    QVERIFY(journal);
    const auto own =
        journal->open_batch(batch_of(QStringLiteral("Иванова"), {QStringLiteral("K-2")}));
    QVERIFY(own.batch != 0);
    const auto listed = journal->list_batches().batches;
    QCOMPARE(listed.size(), size_t(2));
    // The newest batch comes first: index 0 is this process's own, which it has opened and not
    // finished, and index 1 is that of the killed writer. Neither was ever finished, so only the
    // state of the writing process can tell them apart.
    QCOMPARE(listed.at(0).status, batch_status::writing);
    QCOMPARE(listed.at(1).status, batch_status::unfinished);
    QCOMPARE(status_text(listed.at(1).status), QStringLiteral("не завершена"));
    QCOMPARE(listed.at(1).files, 2);
    QCOMPARE(journal->files_of(listed.at(1).id).files.size(), size_t(2));
    // Its sticker stays taken: its files may have been uploaded.
    QCOMPARE(journal
                 ->check_repeats(batch_of(QStringLiteral("Петров"), {QStringLiteral("K-3")},
                                          {QStringLiteral("11111111111")}))
                 .repeats.total,
             qint64(1));
}

void test_journal::unusable_sqlite_file_refused_untouched_data() {
    QTest::addColumn<QByteArray>("content");
    // The pattern is computed and not random, so a failure can be repeated. 7919 is odd, so each
    // stretch of 256 bytes holds every byte value once, and the product stays far below the limit
    // of int for 8192 bytes.
    QByteArray garbage(8192, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) & 0xff);
    QTest::newRow("garbage bytes") << garbage;
    QTest::newRow("a text file") << QByteArray("номер;наклейка\n1;2\n");
    // The length 16 is given so that the zero byte ending the header is kept: 15 characters and
    // the zero. Taken as a plain C string, it would stop before it.
    QTest::newRow("a SQLite header with garbage after it")
        << QByteArray("SQLite format 3\0", 16) + garbage;
}

// A file that is no journal is named in the failure and left byte for byte,
// with nothing created beside it.
void test_journal::unusable_sqlite_file_refused_untouched() {
    QFETCH(QByteArray, content);
    // A folder for each row, so the listing at the end can be compared with exactly one name.
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    {
        // The block closes the file, which writes out its buffer, before the journal opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const journal::opened refused = journal::open(path);
    QVERIFY(!refused.handle);
    QVERIFY2(refused.failure.contains(QDir::toNativeSeparators(path)), qPrintable(refused.failure));
    // The bytes show that the file was not rewritten, and the listing below that no WAL or
    // rollback file was left beside it.
    QCOMPARE(bytes_of(path), content);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
             QStringList{QStringLiteral("journal.sqlite")});
}

void test_journal::locked_sqlite_file_refused() {
    const QString location = fresh_location(QStringLiteral("sqlite"));
    // Opened before the lock is taken, because the second half of the test needs a journal that
    // was already working when the file became busy.
    const auto open_journal = opened_or_fail(location);
    QVERIFY(open_journal);
    raw_database holder(location);
    // In WAL mode, which the journal sets on its file, this keeps out other writers but not
    // readers. The lock is held until the ROLLBACK below.
    QVERIFY(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")));

    journal::settings quick;
    // Shortens the wait for the lock in the open that is expected to fail. The journal opened
    // above keeps its default setting, so its blocked write waits as long as that allows.
    quick.busy_timeout_ms = 200;
    const journal::opened refused = journal::open(location, quick);
    QVERIFY(!refused.handle);
    QVERIFY2(refused.failure.contains(location) &&
                 refused.failure.contains(QStringLiteral("занят другой программой")),
             qPrintable(refused.failure));
    // A journal already open meets the lock when it writes: refused the same way.
    const auto blocked =
        open_journal->open_batch(batch_of(QStringLiteral("И"), {QStringLiteral("1")}));
    QCOMPARE(blocked.batch, qint64(0));
    QVERIFY2(blocked.failure.contains(QStringLiteral("занят другой программой")),
             qPrintable(blocked.failure));
    QVERIFY(holder.exec(QStringLiteral("ROLLBACK")));
    // The same batch that was blocked goes through once the lock is gone, so the refusal left no
    // claim behind and the open journal is still usable.
    QVERIFY(open_journal->open_batch(batch_of(QStringLiteral("И"), {QStringLiteral("1")})).batch !=
            0);
}

void test_journal::read_only_sqlite_file_refused() {
    const QString location = fresh_location(QStringLiteral("sqlite"));
    // Creates a proper journal and closes it again, so that the later refusal can come only from
    // the permissions and not from the content.
    QVERIFY(opened_or_fail(location));
    const QString beside = files.filePath(QStringLiteral("plain_file"));
    {
        QFile file(beside);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // No folder can be made under a file, whoever runs the test.
    const journal::opened no_folder = journal::open(beside + QStringLiteral("/journal.sqlite"));
    QVERIFY(!no_folder.handle);
    QVERIFY2(no_folder.failure.contains(QStringLiteral("не удаётся создать папку")),
             qPrintable(no_folder.failure));
    // This check stands after the folder case so that root still runs that part. Permission bits
    // do not stop root from writing, and the open below would succeed.
    if (::geteuid() == 0)
        QSKIP("root writes to a read-only file: the read-only case needs an ordinary user");
    // Leaves only the owner's right to read. The folder itself stays writable, so it is the file
    // that causes the refusal.
    QVERIFY(QFile::setPermissions(location, QFile::ReadOwner));
    const journal::opened refused = journal::open(location);
    QVERIFY(!refused.handle);
    QVERIFY2(refused.failure.contains(location) &&
                 refused.failure.contains(QStringLiteral("только для чтения")),
             qPrintable(refused.failure));
}

// Each journal has a connection of its own: closing one leaves the other working.
void test_journal::two_journals_open_in_one_process() {
    const QString location = fresh_location(QStringLiteral("sqlite"));
    // Not const, unlike the second one, because it is reset below.
    auto first = opened_or_fail(location);
    const auto second = opened_or_fail(location);
    QVERIFY(first && second);
    QVERIFY(first->open_batch(batch_of(QStringLiteral("И"), {QStringLiteral("1")})).batch != 0);
    // Closes the first journal while the second is open. With a shared connection name this would
    // take the connection away from the second as well, and the calls after it would fail.
    first.reset();
    QCOMPARE(second->list_batches().batches.size(), size_t(1));
    QVERIFY(
        second->check_repeats(batch_of(QStringLiteral("И"), {QStringLiteral("1")})).repeats.total ==
        1);
}

void test_journal::highest_sticker_of_the_workstation_data() {
    BACKEND_ROWS();
}

// The roll goes on from this workstation's highest sticker still held: another
// workstation's stickers, a list's sticker that is no number, and a batch marked
// not uploaded do not count.
void test_journal::highest_sticker_of_the_workstation() {
    FRESH_LOCATION(location);
    const auto journal = opened_or_fail(location);
    QVERIFY(journal);
    // An empty name asks for this workstation. A journal with no stickers gives an empty sticker
    // and an empty failure, so the caller can tell "nothing yet" from an error.
    QCOMPARE(journal->highest_sticker(QString()).sticker, QString());
    QCOMPARE(journal->highest_sticker(QString()).failure, QString());

    // Takes the batch by value, so setting the workstation does not touch the caller's
    // description. Returns the batch's id, or 0 when it was refused, after logging why.
    const auto open = [&](batch_description batch, const QString& workstation) {
        batch.workstation = workstation;
        const auto opened = journal->open_batch(batch);
        if (opened.batch == 0)
            qWarning() << opened.failure;
        return opened.batch;
    };
    // Here: a run, then a batch of one sticker above it.
    QVERIFY(open(batch_of(QStringLiteral("Иванова"), numbered(QStringLiteral("H-"), 1, 3),
                          numbered(QStringLiteral("0000000"), 5, 7, 4)),
                 QString()) != 0);
    // This sticker is kept with the batch and not with a record, and at 20000000123 it lies above
    // the run 00000000005 to 00000000007. The search for the highest has to look at both kinds.
    batch_description single = batch_of(QStringLiteral("Иванова"), {QStringLiteral("H-9")});
    single.single_sticker = QStringLiteral("20000000123");
    const qint64 single_batch = open(single, QString());
    QVERIFY(single_batch != 0);
    // Here too: a list whose sticker column holds a text of 11 letters, above any digit.
    batch_description listed = batch_of(QStringLiteral("Иванова"), {QStringLiteral("H-10")},
                                        {QStringLiteral("ABCDEFGHIJK")});
    // batch_of chose the run mode because stickers were given, so it is replaced here. Compared as
    // text, letters come after digits, and this sticker would win if it counted.
    listed.stickers = sticker_mode::from_list;
    QVERIFY(open(listed, QString()) != 0);
    // Elsewhere: higher.
    QVERIFY(open(batch_of(QStringLiteral("Петров"), {QStringLiteral("E-1")},
                          {QStringLiteral("99999999990")}),
                 QStringLiteral("lab-2")) != 0);

    // The two workstations get different answers from one journal, and lab-3, which wrote nothing,
    // gets an empty one.
    QCOMPARE(journal->highest_sticker(QString()).sticker, QStringLiteral("20000000123"));
    QCOMPARE(journal->highest_sticker(QStringLiteral("lab-2")).sticker,
             QStringLiteral("99999999990"));
    QCOMPARE(journal->highest_sticker(QStringLiteral("lab-3")).sticker, QString());

    // The batch has to be finished first, since marking is refused while it is still being
    // written.
    QCOMPARE(journal->finish_batch(single_batch), QString());
    QCOMPARE(journal->mark_not_uploaded(single_batch, QStringLiteral("не выгружена"),
                                        QStringLiteral("Иванова")),
             QString());
    // With the batch of one sticker released, the answer falls back to the last sticker of the
    // run, zeros included.
    QCOMPARE(journal->highest_sticker(QString()).sticker, QStringLiteral("00000000007"));
}

void test_journal::next_sticker_on_the_roll_data() {
    QTest::addColumn<QString>("highest");
    QTest::addColumn<QString>("next");
    // An empty text in the next column means that there is no next sticker. The valid rows are
    // texts of exactly 11 digits and keep that length.
    QTest::newRow("one more") << "20000000123"
                              << "20000000124";
    QTest::newRow("carried into the next digit, zeros kept") << "00000000009"
                                                             << "00000000010";
    QTest::newRow("up to the last sticker") << "99999999998"
                                            << "99999999999";
    // One more would need twelve digits, so the roll ends here instead of starting again from
    // zero.
    QTest::newRow("none after the last") << "99999999999"
                                         << "";
    QTest::newRow("none after a short number") << "123"
                                               << "";
    // This text and the one with a sign below both have 11 characters, so the length alone does
    // not rule them out. The one with the sign would even pass as a number in an ordinary
    // conversion, which is why each character has to be a digit.
    QTest::newRow("none after a letter") << "2000000012a"
                                         << "";
    QTest::newRow("none after a sign") << "+2000000012"
                                       << "";
    QTest::newRow("none after nothing") << ""
                                        << "";
}

void test_journal::next_sticker_on_the_roll() {
    QFETCH(QString, highest);
    QFETCH(QString, next);
    QCOMPARE(next_sticker(highest), next);
}

// Makes a main with a QCoreApplication and no GUI, so the tests run without a display while
// QProcess and the SQL drivers have the application object they need. The include after it brings
// in the code moc generates, because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(test_journal)
#include "test_journal.moc"
