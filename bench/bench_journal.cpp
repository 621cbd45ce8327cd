// The journal's figures on both backends (PostgreSQL on a throwaway server with
// its default, durable settings):
//   - a batch of --batch records opened (its stickers and instruments claimed,
//     the claims' unique keys being the check for repeats) and checked again;
//   - a journal of --records records, generated straight into the database,
//     answering a number and a sticker: the median of 100 look-ups each;
//   - the journal's size per 500000 records.
//
//   cmake --build build --target bench_journal
//   build/bench/bench_journal [--batch 500000] [--records 10000000] [--backend sqlite|postgresql]
#include "journal.h"
#include "postgres_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace veltora;

namespace {

// Shared by every helper here, for results and failures alike; Qt::endl and Qt::flush push it out,
// so a line is visible before the next long step starts.
QTextStream out(stdout);

// A batch of `count` records numbered prefix + k with stickers 9<k:10>, k from
// 1 by `step`: step 1 is a counter run with a sticker run, its segments found
// as the writer's batches find them; step 2 a list whose numbers never follow
// each other (a record each, the journal's costliest).
batch_description batch_of(qint64 count, const QString& prefix, int step = 1) {
    batch_description batch;
    batch.verifier = QStringLiteral("Иванова");
    batch.type_number = QStringLiteral("12345-67");
    batch.verification_date = QStringLiteral("2026-12-01");
    batch.stickers = sticker_mode::run;
    batch.record_count = count;
    if (step == 1) {
        record_numbers run(serial_number_run(prefix, whole_number(1), 0, QString()));
        // The first sticker equals what the list form below builds for k = 1: a 9 and then
        // 0000000001.
        run.use_sticker_run(sticker_run(90000000001));
        batch.segments = segments_of(run, count, true);
        return batch;
    }
    batch.segments = segments_of([count, prefix, step](const record_visitor& visit) {
        // The bound scales with the step so that exactly count records come out: count 3 and step
        // 2 visit k = 1, 3, 5, the last with sticker 90000000005.
        for (qint64 k = 1; k <= count * step; k += step)
            visit(prefix + QString::number(k),
                  QStringLiteral("9%1").arg(k, 10, 10, QLatin1Char('0')));
    });
    return batch;
}

// Runs one statement on a connection of the bench's own; stops on failure.
void exec(QSqlDatabase& database, const QString& sql) {
    QSqlQuery query(database);
    if (!query.exec(sql)) {
        out << "failed: " << sql << "\n" << query.lastError().text() << Qt::endl;
        std::exit(1);
    }
}

// Takes a copy, so the caller's samples keep their order. For an even count it gives the upper of
// the two middle values: of 100 samples, index 50, the 51st smallest. The samples must not be
// empty, since at() would throw.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Measures one backend in a fixed order: the two batches through the journal, the bulk fill
// through a second connection to the same database, the size, then the look-ups through the
// journal again. Any failure ends the whole program, so a later figure never rests on a step that
// failed.
void run(const QString& backend, const QString& location, qint64 batch_records,
         qint64 journal_records) {
    out << "== " << backend << " (" << location << ")" << Qt::endl;
    auto opened = journal::open(location);
    if (!opened.handle) {
        out << opened.failure << Qt::endl;
        std::exit(1);
    }
    journal& log = *opened.handle;
    QElapsedTimer timer;

    for (const int step : {1, 2}) {
        const QString prefix = QStringLiteral("B%1-").arg(step);
        const QString kind = step == 1 ? QStringLiteral("a counter run")
                                       : QStringLiteral("a list, no two numbers in turn");
        timer.start();
        // batch_of runs inside the timed span, so the figure includes building the segments as
        // well as opening the batch.
        const auto batch = log.open_batch(batch_of(batch_records, prefix, step));
        const qint64 open_ms = timer.elapsed();
        if (batch.batch == 0) {
            out << batch.failure << Qt::endl;
            std::exit(1);
        }
        out << "open_batch, " << batch_records << " records, " << kind
            << " (entry, records, claims that check): " << open_ms << " ms" << Qt::endl;
        timer.start();
        // Runs while the batch just opened is still unfinished, with an identical description
        // built anew, so its own records are what the check should meet. The number of repeats is
        // printed, not tested.
        const auto again = log.check_repeats(batch_of(batch_records, prefix, step));
        out << "check_repeats of the same batch again (" << again.repeats.total
            << " repeats): " << timer.elapsed() << " ms" << Qt::endl;
        log.finish_batch(batch.batch);
        // Both batches number their stickers from 90000000001, so the list's stickers 1, 3, 5 and
        // so on also occur in the counter run. The first batch is therefore marked before the
        // second is opened; the generated stickers start with 8 and meet neither.
        if (step == 1)
            log.mark_not_uploaded(batch.batch, QStringLiteral("bench"), QStringLiteral("bench"));
    }

    // The rest of the journal straight into the tables, a batch of 500000 at a
    // time, numbers G<batch>-<k> and stickers 8<batch:3><k:7>.
    const QString name = QStringLiteral("bench_fill");
    const journal_location where = journal_location::parse(location);
    {
        // A named connection, apart from whatever the journal uses itself. The handle and its
        // queries live in this inner block so that they are gone before the name is removed.
        QSqlDatabase database =
            QSqlDatabase::addDatabase(backend == QLatin1String("sqlite") ? QStringLiteral("QSQLITE")
                                                                         : QStringLiteral("QPSQL"),
                                      name);
        database.setDatabaseName(where.kind == journal_location::backend::sqlite ? where.path
                                                                                 : where.database);
        // The SQLite driver ignores host and user, so these need no branch.
        database.setHostName(where.host);
        database.setUserName(where.user);
        if (!database.open()) {
            out << database.lastError().text() << Qt::endl;
            std::exit(1);
        }
        const qint64 per_batch = 500000;
        // Rounds up to whole batches after taking off the two opened above. The defaults give
        // (10000000 - 1000000 + 499999) / 500000 = 18; 1200000 records would give 1, and so a
        // journal of 1500000. The look-ups need at least one generated batch, so --records must
        // exceed twice --batch.
        const qint64 batches = (journal_records - 2 * batch_records + per_batch - 1) / per_batch;
        timer.start();
        for (qint64 b = 1; b <= batches; ++b) {
            // One transaction for each generated batch: its rows appear together, and the cost of
            // a durable commit is paid once per 500000 records.
            exec(database, QStringLiteral("BEGIN"));
            exec(database,
                 QStringLiteral("INSERT INTO batches (started_utc, status, host, boot, process_id, "
                                "process_started, workstation, os_user, verifier, template_name, "
                                "template_sha256, type_number, modification, verification_date, "
                                "valid_until, fit, cipher, record_count, numbering, sticker_mode, "
                                "single_sticker, allow_repeats) VALUES ('2026-01-01T00:00:00Z', "
                                "'written', 'h', 'b', 1, '', 'w', 'u', 'Петров', '', '', "
                                "'12345-67', '', '2026-01-01', '', 1, 'A', %1, '', 'run', '', 0)")
                     .arg(per_batch));
            // The backends differ in how they produce k = 1 to 500000 and in taking its length as
            // text. That length becomes number_width, so k = 42 is stored with width 2 and reads
            // G1-42, without padding.
            const bool sqlite = backend == QLatin1String("sqlite");
            // Finds the batches row inserted just above, which holds while ids grow and nothing
            // else adds batches.
            const QString id = QStringLiteral("(SELECT MAX(id) FROM batches)");
            // With seven zeros appended this is the base that k is added to: batch 1 gives
            // 80010000000, and k = 42 gives 80010000042. The fixed width of 11 holds for batch
            // numbers up to 999.
            const QString sticker_prefix = QStringLiteral("8%1").arg(b, 3, 10, QLatin1Char('0'));
            // All generated batches share this type and date, so the first one adds the group and
            // later ones leave it as it is.
            exec(database, QStringLiteral("INSERT INTO claim_groups (type_number, "
                                          "verification_date) VALUES ('12345-67', '2026-01-01') "
                                          "ON CONFLICT DO NOTHING"));
            // Each record a segment of its own, as a list's records are kept: the
            // look-ups' hardest case (a counter run would be one row).
            exec(database,
                 QStringLiteral(
                     "INSERT INTO segments (batch_id, first_position, record_count, number_head, "
                     "number_tail, number_width, number_first, number_last, sticker_head, "
                     "sticker_tail, sticker_width, sticker_first, sticker_last, sticker_claim, "
                     "instrument_claim) %1 SELECT %2, k, 1, 'G%3-', '', %4, k, k, '', '', 11, "
                     "%5 + k, %5 + k, 1, (SELECT id FROM claim_groups WHERE type_number = "
                     "'12345-67' AND verification_date = '2026-01-01') %6")
                     .arg(sqlite ? QStringLiteral("WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL "
                                                  "SELECT k + 1 FROM s WHERE k < %1)")
                                       .arg(per_batch)
                                 : QString(),
                          id, QString::number(b),
                          sqlite ? QStringLiteral("length(k)") : QStringLiteral("length(k::text)"),
                          sticker_prefix + QStringLiteral("0000000"),
                          sqlite ? QStringLiteral("FROM s")
                                 : QStringLiteral("FROM generate_series(1, %1) AS s(k)")
                                       .arg(per_batch)));
            exec(database, QStringLiteral("COMMIT"));
            // The carriage return rewrites the same line; without a newline it needs an explicit
            // flush to show.
            out << "\rgenerated " << (b * per_batch + 2 * batch_records) << " records, "
                << timer.elapsed() / 1000 << " s" << Qt::flush;
        }
        out << Qt::endl;
        // Refreshes the planner's statistics after the bulk load, before any look-up is timed. It
        // must follow the COMMIT, as PostgreSQL refuses VACUUM inside a transaction block.
        exec(database, backend == QLatin1String("sqlite") ? QStringLiteral("ANALYZE")
                                                          : QStringLiteral("VACUUM ANALYZE"));
        if (backend == QLatin1String("sqlite")) {
            // Moves pages still in the write-ahead log into the main file, the only file whose
            // size is read below.
            exec(database, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        // The count really stored, which rounding can put above the number asked for; the size per
        // 500000 records is based on it.
        const qint64 total = batches * per_batch + 2 * batch_records;
        QSqlQuery size(database);
        qint64 bytes = 0;
        if (backend == QLatin1String("sqlite")) {
            bytes = QFileInfo(where.path).size();
        } else if (size.exec(QStringLiteral("SELECT pg_database_size(current_database())")) &&
                   size.next()) {
            bytes = size.value(0).toLongLong();
        }
        out << "journal of " << total << " records: " << bytes / 1048576 << " MiB, "
            << double(bytes) / 1048576 / (double(total) / 500000) << " MiB per 500000 records"
            << Qt::endl;

        std::vector<double> numbers;
        std::vector<double> stickers;
        // A fixed seed, so both backends are asked for the same records when their sizes match.
        QRandomGenerator random(20261215);
        for (int i = 0; i < 100; ++i) {
            // bounded() excludes its upper limit, hence the 1 added: b runs from 1 to batches and
            // k from 1 to 500000. The max keeps the limit positive.
            const qint64 b = 1 + random.bounded(int(std::max<qint64>(batches, 1)));
            const qint64 k = 1 + random.bounded(int(per_batch));
            QElapsedTimer one;
            one.start();
            const auto by_number = log.find(QStringLiteral("G%1-%2").arg(b).arg(k));
            numbers.push_back(one.nsecsElapsed() / 1e6);
            one.start();
            const auto by_sticker = log.find(QStringLiteral("8%1%2")
                                                 .arg(b, 3, 10, QLatin1Char('0'))
                                                 .arg(k, 7, 10, QLatin1Char('0')));
            stickers.push_back(one.nsecsElapsed() / 1e6);
            // Each generated key exists once, so anything but a single hit means the time measured
            // something else.
            if (by_number.hits.size() != 1 || by_sticker.hits.size() != 1) {
                out << "look-up missed: " << by_number.failure << by_sticker.failure << Qt::endl;
                std::exit(1);
            }
        }
        out << "find a number: median " << median(numbers) << " ms, max "
            << *std::max_element(numbers.begin(), numbers.end()) << " ms" << Qt::endl;
        out << "find a sticker: median " << median(stickers) << " ms, max "
            << *std::max_element(stickers.begin(), stickers.end()) << " ms" << Qt::endl;
        database.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, so this stays
    // outside the block.
    QSqlDatabase::removeDatabase(name);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption batch_option(QStringLiteral("batch"), QStringLiteral("records"),
                                          QStringLiteral("records"), QStringLiteral("500000"));
    const QCommandLineOption records_option(QStringLiteral("records"), QStringLiteral("records"),
                                            QStringLiteral("records"), QStringLiteral("10000000"));
    const QCommandLineOption backend_option(QStringLiteral("backend"), QStringLiteral("backend"),
                                            QStringLiteral("backend"), QString());
    parser.addOptions({batch_option, records_option, backend_option});
    parser.process(application);
    const qint64 batch_records = parser.value(batch_option).toLongLong();
    const qint64 journal_records = parser.value(records_option).toLongLong();
    const QString only = parser.value(backend_option);

    // Deleted with the SQLite journal in it when main returns.
    QTemporaryDir folder;
    if (only.isEmpty() || only == QLatin1String("sqlite"))
        run(QStringLiteral("sqlite"), folder.filePath(QStringLiteral("journal.sqlite")),
            batch_records, journal_records);
    if (only.isEmpty() || only == QLatin1String("postgresql")) {
        // Must outlive the run below, which works on this server's database.
        postgres_server server;
        // An empty string means the server started; otherwise it is the reason to print.
        if (const QString failed = server.start(); !failed.isEmpty()) {
            out << failed << Qt::endl;
            return 1;
        }
        QString failure;
        const QString location = server.new_database(&failure);
        if (location.isEmpty()) {
            out << failure << Qt::endl;
            return 1;
        }
        run(QStringLiteral("postgresql"), location, batch_records, journal_records);
    }
    return 0;
}
