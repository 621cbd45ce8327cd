// A batch written with the journal: each file recorded as it stands on disk, with
// the digest computed while writing, and the numbers and stickers the files hold.
#include "complete_form.h"
#include "file_naming.h"
#include "journaled_batch.h"
#include "postgres_server.h"
#include "sha256_digest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace veltora;

// Each slot builds a form, turns it into a batch_job, opens the batch in a journal, writes the
// files into a temporary folder, and then compares the journal's answers with what lies on the
// disk. The slots share nothing but the PostgreSQL server.
class test_journaled_batch : public QObject {
    Q_OBJECT

    postgres_server server;
    // Empty unless the server failed to start. claims_while_writing also passes it to
    // new_database, so a failure there lands in the same string.
    QString server_failure;

private slots:
    // Qt Test runs this once before the other slots. A failed start is only noted here, not
    // reported, so the slots and rows that need no server still run. The two settings give up
    // crash durability for speed, which costs nothing with throwaway databases.
    void initTestCase() {
        if (!server.programs_missing())
            server_failure =
                server.start({QStringLiteral("fsync=off"), QStringLiteral("full_page_writes=off")});
    }

    void digest_of_known_texts_data();
    void digest_of_known_texts();
    void files_recorded_as_written_data();
    void files_recorded_as_written();
    void stopped_batch_keeps_its_published_files();
    void digests_of_files_written_in_many_calls();
    void claims_while_writing_data();
    void claims_while_writing();
};

void test_journaled_batch::digest_of_known_texts_data() {
    QTest::addColumn<QByteArray>("bytes");
    // How many bytes go into each add() call: the digest must not depend on how the text is cut
    // up.
    QTest::addColumn<int>("piece");
    QTest::addColumn<QString>("hex");
    const QString empty =
        QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const QString abc =
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 448 bits: the padding needs a second block.
    const QByteArray two_blocks("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
    const QString two_blocks_hex =
        QStringLiteral("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // With no bytes the loop of add() calls does not run at all, so finish() has to cope with a
    // digest that was never fed.
    QTest::newRow("empty") << QByteArray() << 1 << empty;
    QTest::newRow("abc whole") << QByteArray("abc") << 3 << abc;
    QTest::newRow("abc byte by byte") << QByteArray("abc") << 1 << abc;
    // 56 bytes go in as eight calls of 7. The mark byte and the 8-byte length bring them to 65,
    // one more than a 64-byte block holds.
    QTest::newRow("two blocks in odd pieces") << two_blocks << 7 << two_blocks_hex;
}

void test_journaled_batch::digest_of_known_texts() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, piece);
    QFETCH(QString, hex);
    sha256_digest digest;
    // The minimum keeps the last call inside the text when the piece does not divide its size. Its
    // type is spelled out because piece is an int and the remainder a qsizetype.
    for (int at = 0; at < bytes.size(); at += piece)
        digest.add(bytes.constData() + at, std::min<qsizetype>(piece, bytes.size() - at));
    QCOMPARE(digest.finish(), hex);
    // finish() starts afresh: the same bytes again give the same digest.
    digest.add(bytes.constData(), bytes.size());
    QCOMPARE(digest.finish(), hex);

    // The same bytes read back from a file must give the same digest, since later slots use
    // of_file as the yardstick for what the journal recorded.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("f")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Closing flushes the buffered bytes; read before that, the file could still look empty or
    // short.
    file.close();
    QString failure;
    QCOMPARE(sha256_digest::of_file(file.fileName(), &failure), hex);
    QVERIFY(failure.isEmpty());
}

namespace {

// A SQLite journal in a folder of its own, so no claim from another slot is in the way. The folder
// is declared before the handle and so destroyed after it: the journal is released before its file
// is removed.
struct fresh_journal {
    QTemporaryDir folder;
    std::unique_ptr<journal> handle;
    QString failure;
    // A constructor has no result to return, so a failed open leaves the handle null and the
    // reason in failure. Each user checks the handle first.
    fresh_journal() {
        auto opened = journal::open(folder.filePath(QStringLiteral("journal.sqlite")));
        handle = std::move(opened.handle);
        failure = opened.failure;
    }
};

} // namespace

void test_journaled_batch::files_recorded_as_written_data() {
    QTest::addColumn<QString>("stickers");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QString>("sticker_of_record_5"); // empty: no sticker recorded
    QTest::newRow("one sticker") << "single" << true << QString();
    // The run starts at 12345678901, so record 5 carries 12345678901 + 4 = 12345678905.
    QTest::newRow("sticker run") << "run" << true << QStringLiteral("12345678905");
    QTest::newRow("unfit: no sticker written") << "run" << false << QString();
}

// Takes a batch through the calls in the order they depend on: describe, open in the journal,
// follow the writer, write, end. Then it checks the files, the batch status and the searches by
// number and by sticker.
void test_journaled_batch::files_recorded_as_written() {
    QFETCH(QString, stickers);
    QFETCH(bool, fit);
    QFETCH(QString, sticker_of_record_5);
    fresh_journal keeper;
    QVERIFY2(keeper.handle, qPrintable(keeper.failure));

    form_model model = complete_form();
    // Seven results at three to a file make three files, of 3, 3 and 1 records.
    model.total_results = 7;
    model.results_in_app = 3;
    model.fit = fit;
    model.numbers.stickers =
        stickers == QLatin1String("run") ? sticker_mode::run : sticker_mode::single;
    const auto job = batch_job::of(model);
    QVERIFY(job);
    const batch_description batch =
        describe_batch(*job, QStringLiteral("поверка.json"), QByteArray("abc"));
    // The template's bytes are "abc", so the digest is the known one from
    // digest_of_known_texts_data.
    QCOMPARE(batch.template_sha256,
             QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // The description names one sticker only when the whole batch shares it. A run gives each
    // record its own and an unfit verdict writes none, so both leave the field empty.
    QCOMPARE(batch.single_sticker, stickers == QLatin1String("single") && fit
                                       ? QStringLiteral("12345678901")
                                       : QString());

    // The batch is opened before a file is written, because the files are recorded under its id.
    // An id of 0 means the journal refused, with the reason in failure.
    const auto opened = keeper.handle->open_batch(batch);
    QVERIFY2(opened.batch != 0, qPrintable(opened.failure));
    QTemporaryDir out;
    journaled_batch entry(*keeper.handle, opened.batch, out.path());
    batch_writer writer = job->writer();
    // This has to come before write(), as the entry learns of the files through the writer.
    entry.follow(writer);
    const auto failure = writer.write(out.path(), job->plan);
    QVERIFY2(!failure, failure ? qPrintable(failure->reason) : "");
    // end() is given the writer's result and settles the batch's status. The string it returns
    // speaks only of the journal, and is empty when the journal had no trouble.
    QCOMPARE(entry.end(failure), QString());

    const auto files = keeper.handle->files_of(opened.batch);
    QCOMPARE(files.files.size(), std::size_t(3));
    const QList<int> records{3, 3, 1};
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        const journal_file& recorded = files.files[i];
        const QString path = QDir(out.path()).filePath(recorded.name);
        QVERIFY2(QFile::exists(path), qPrintable(recorded.name));
        // The folder is recorded with the platform's own separators, so the expected path is
        // converted before comparing.
        QCOMPARE(recorded.folder, QDir::toNativeSeparators(out.path()));
        QCOMPARE(recorded.size, QFileInfo(path).size());
        QCOMPARE(recorded.sha256, sha256_digest::of_file(path, nullptr));
        QCOMPARE(recorded.record_count, qint64(records.at(int(i))));
    }
    const auto batches = keeper.handle->list_batches();
    QCOMPARE(batches.batches.front().status, batch_status::written);

    // Record 5 (ЗВ-102-Б) is in the second file, at its second place.
    const auto by_number = keeper.handle->find(QStringLiteral("ЗВ-102-Б"));
    // The first file holds records 1 to 3 and the second 4 to 6, so position 5 in the batch is
    // position 2 in files[1].
    QCOMPARE(by_number.hits.size(), std::size_t(1));
    QCOMPARE(by_number.hits.front().position, qint64(5));
    QCOMPARE(by_number.hits.front().file, files.files[1].name);
    QCOMPARE(by_number.hits.front().position_in_file, qint64(2));
    if (!sticker_of_record_5.isEmpty()) {
        const auto by_sticker = keeper.handle->find(sticker_of_record_5);
        QCOMPARE(by_sticker.hits.size(), std::size_t(1));
        // The flag tells a hit on a sticker from a hit on an instrument number.
        QVERIFY(by_sticker.hits.front().sticker);
        QCOMPARE(by_sticker.hits.front().position, qint64(5));
    }
    // The unfit row asked for a run too, so this number would be found if stickers were claimed
    // without looking at the verdict.
    if (!fit)
        QVERIFY(keeper.handle->find(QStringLiteral("12345678905")).hits.empty());
}

void test_journaled_batch::stopped_batch_keeps_its_published_files() {
    fresh_journal keeper;
    QVERIFY2(keeper.handle, qPrintable(keeper.failure));
    form_model model = complete_form();
    model.total_results = 9;
    model.results_in_app = 3;
    const auto job = batch_job::of(model);
    QVERIFY(job);
    const auto opened = keeper.handle->open_batch(describe_batch(*job, QString(), QByteArray()));
    QVERIFY2(opened.batch != 0, qPrintable(opened.failure));

    // The second file's name is taken by a file nobody agreed to replace: the
    // batch stops after its first file.
    QTemporaryDir out;
    // The writer's clock is fixed to this minute so that the file names can be worked out in
    // advance. With the real clock the blocking file could miss the name by a minute.
    const QDateTime minute(QDate(2026, 12, 15), QTime(10, 0));
    // Nine results at three to a file give three parts; the name taken is that of part 2 of 3.
    QFile taken(QDir(out.path())
                    .filePath(application_file_name(minute, model.mitypeNumber, 2, 3,
                                                    job->record.signCipher)));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    journaled_batch entry(*keeper.handle, opened.batch, out.path());
    batch_writer writer = job->writer();
    writer.clock = [minute] { return minute; };
    entry.follow(writer);
    const auto failure = writer.write(out.path(), job->plan);
    QVERIFY(failure && failure->name_taken);
    // The write failed but the journal did not, so end() has nothing to report. It is the failure
    // passed in that makes the batch aborted and not written.
    QCOMPARE(entry.end(failure), QString());

    const auto batches = keeper.handle->list_batches();
    QCOMPARE(batches.batches.front().status, batch_status::aborted);
    const auto files = keeper.handle->files_of(opened.batch);
    // The first file was already published when the batch stopped, so it stays on record. Parts 2
    // and 3 must not appear.
    QCOMPARE(files.files.size(), std::size_t(1));
    QCOMPARE(files.files.front().name,
             application_file_name(minute, model.mitypeNumber, 1, 3, job->record.signCipher));
}

// Files of several megabytes are written a group of records at a time, the
// group laid out again in the same buffer (and afresh where the counters grow a
// digit): each digest must be that of the bytes on the disk, not of a buffer
// already holding the next group.
void test_journaled_batch::digests_of_files_written_in_many_calls() {
    fresh_journal keeper;
    QVERIFY2(keeper.handle, qPrintable(keeper.failure));
    form_model model = complete_form();
    // From 1, ten thousand records take the counter through 10, 100, 1000 and 10000 within one
    // batch.
    model.serial_counter = QStringLiteral("1");
    model.total_results = 10000;
    model.results_in_app = 4000; // about 4 MB: four write calls a file
    const auto job = batch_job::of(model);
    QVERIFY(job);
    const auto opened = keeper.handle->open_batch(describe_batch(*job, QString(), QByteArray()));
    QVERIFY2(opened.batch != 0, qPrintable(opened.failure));
    QTemporaryDir out;
    journaled_batch entry(*keeper.handle, opened.batch, out.path());
    batch_writer writer = job->writer();
    entry.follow(writer);
    const auto failure = writer.write(out.path(), job->plan);
    QVERIFY2(!failure, failure ? qPrintable(failure->reason) : "");
    QCOMPARE(entry.end(failure), QString());
    const auto files = keeper.handle->files_of(opened.batch).files;
    // 10000 results at 4000 to a file: two full files and a last one of 2000.
    QCOMPARE(files.size(), std::size_t(3));
    for (const journal_file& recorded : files) {
        const QString path = QDir(out.path()).filePath(recorded.name);
        // Guards the premise of the test: if the records became much smaller, a file might fit in
        // one write call and the digests would prove nothing about reused buffers. The last,
        // shorter file is exempt.
        QVERIFY(recorded.record_count < 4000 || QFileInfo(path).size() > 3 * 1024 * 1024);
        QCOMPARE(recorded.sha256, sha256_digest::of_file(path, nullptr));
    }
}

void test_journaled_batch::claims_while_writing_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("written_before");
    // Both backends go through the same two cases, one where the claims succeed and one where an
    // earlier batch already holds the numbers.
    for (const QString& backend : {QStringLiteral("SQLite"), QStringLiteral("PostgreSQL")}) {
        QTest::addRow("%s: claims committed, every file published and recorded",
                      qPrintable(backend))
            << backend << false;
        QTest::addRow("%s: claims refused, no file and no temporary", qPrintable(backend))
            << backend << true;
    }
}

// The claims are held back until the writer has written every file of the
// batch: until they are committed no file stands under its final name, and a
// refusal removes every one of them.
void test_journaled_batch::claims_while_writing() {
    QFETCH(QString, backend);
    QFETCH(bool, written_before);
    QTemporaryDir folder;
    QString location = folder.filePath(QStringLiteral("journal.sqlite"));
    if (backend == QLatin1String("PostgreSQL")) {
        if (server.programs_missing())
            QSKIP(qPrintable(postgres_server::missing_text()));
        QVERIFY2(server_failure.isEmpty(), qPrintable(server_failure));
        // Each PostgreSQL row asks for a new database, so claims committed by one row cannot make
        // the other fail.
        location = server.new_database(&server_failure);
        QVERIFY2(!location.isEmpty(), qPrintable(server_failure));
    }
    // These locals are declared before the journal is opened because its hook captures them by
    // reference, so they must outlive it. The counter and the switch are atomic, as the hook waits
    // on a count that the writer raises meanwhile.
    std::atomic<int> files_written{0};
    std::atomic<bool> hold_claims{false};
    QStringList seen_while_claiming;
    bool all_files_written = false;
    QTemporaryDir out;
    journal::settings how;
    how.between_check_and_claim = [&] {
        if (!hold_claims)
            return;
        // The hook can see three files only if writing goes on while the claims wait. The deadline
        // turns a writer that waits for the claims into a failed check after 20 seconds, not a
        // hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (files_written < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        all_files_written = files_written == 3;
        // Hidden files are listed as well, since the temporary names begin with a dot and would
        // otherwise go unseen.
        seen_while_claiming = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
    };
    auto opened = journal::open(location, how);
    QVERIFY2(opened.handle, qPrintable(opened.failure));
    journal& keeper = *opened.handle;

    form_model model = complete_form();
    model.total_results = 7;
    model.results_in_app = 3;
    model.numbers.stickers = sticker_mode::run;
    const auto job = batch_job::of(model);
    QVERIFY(job);
    const batch_description batch = describe_batch(*job, QString(), QByteArray());
    qint64 earlier = 0;
    // The earlier batch claims the same numbers and stickers and is finished without writing a
    // file. Its claims alone must be enough to refuse the second batch.
    if (written_before) {
        const auto first = keeper.open_batch(batch);
        QVERIFY2(first.batch != 0, qPrintable(first.failure));
        QCOMPARE(keeper.finish_batch(first.batch), QString());
        earlier = first.batch;
    }

    // Switched on only now: while the earlier batch was being opened no writer was running, and
    // the hook would have waited out its whole deadline.
    hold_claims = true;
    batch_writer writer = job->writer();
    writer.after_file = [&](int) { ++files_written; };
    const journaled_write result = write_journaled(keeper, batch, writer, out.path(), job->plan);
    QVERIFY(all_files_written);
    // Written, and waiting unnamed or under hidden temporary names only.
    for (const QString& name : std::as_const(seen_while_claiming))
        QVERIFY2(name.startsWith(QLatin1String(".veltora-")), qPrintable(name));
    // Both hooks must be empty after the call, so that a writer used again is not still tied to
    // this batch.
    QVERIFY(!writer.gate);
    QVERIFY(!writer.after_publish);

    const QStringList left = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
    const auto batches = keeper.list_batches().batches;
    if (written_before) {
        QCOMPARE(result.opened.batch, qint64(0));
        // All seven instrument numbers and all seven stickers repeat, which makes 14.
        QCOMPARE(result.opened.repeats.total, qint64(7 + 7)); // stickers and instruments
        // A refusal is told by the id of 0 and the repeats. It does not count as a write failure.
        QVERIFY(!result.failure);
        QCOMPARE(left, QStringList());
        // The refused batch leaves no entry of its own: only the earlier one is listed.
        QCOMPARE(batches.size(), std::size_t(1));
        QCOMPARE(batches.front().id, earlier);
        return;
    }
    QVERIFY2(result.opened.batch != 0, qPrintable(result.opened.failure));
    QVERIFY2(!result.failure, result.failure ? qPrintable(result.failure->reason) : "");
    QCOMPARE(result.journal_failure, QString());
    QCOMPARE(batches.front().status, batch_status::written);
    const auto files = keeper.files_of(result.opened.batch).files;
    QCOMPARE(files.size(), std::size_t(3));
    QStringList recorded;
    for (const journal_file& file : files) {
        recorded << file.name;
        QCOMPARE(file.folder, QDir::toNativeSeparators(out.path()));
        QCOMPARE(file.sha256,
                 sha256_digest::of_file(QDir(out.path()).filePath(file.name), nullptr));
    }
    QVERIFY2(recorded.at(0).contains(QLatin1String("_part_1_")), qPrintable(recorded.at(0)));
    QVERIFY2(recorded.at(2).contains(QLatin1String("_part_3_")), qPrintable(recorded.at(2)));
    // files_of gives the files in part order and entryList by name, so the names are sorted before
    // comparing. Equality also shows that no temporary file was left behind.
    recorded.sort();
    QCOMPARE(left, recorded);
}

// Runs the slots under a QCoreApplication, so no display is needed. The include below supplies the
// moc output, needed here because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(test_journaled_batch)
#include "test_journaled_batch.moc"
