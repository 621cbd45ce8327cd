#include "journal.h"
#include "system_error.h"

#include "journal_schema.h"
#include "record_segments.h"
#include "serial_number.h"
#include "writing_process.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <array>

namespace veltora {

namespace {

const QString status_writing = QStringLiteral("writing");
const QString status_written = QStringLiteral("written");
const QString status_aborted = QStringLiteral("aborted");

// Qt binds a null QString as NULL; the journal's texts are never NULL.
QVariant text(const QString& value) {
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}

QString now_utc() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString sticker_mode_name(sticker_mode mode) {
    switch (mode) {
    case sticker_mode::single:
        return QStringLiteral("single");
    case sticker_mode::run:
        return QStringLiteral("run");
    case sticker_mode::from_list:
        return QStringLiteral("from_list");
    }
    return {};
}

QString unique_connection_name() {
    static QAtomicInteger<quint64> opened = 0;
    return QStringLiteral("veltora_journal_%1").arg(++opened);
}

} // namespace

QString status_text(batch_status status) {
    switch (status) {
    case batch_status::writing:
        return QStringLiteral("пишется");
    case batch_status::written:
        return QStringLiteral("записана");
    case batch_status::aborted:
        return QStringLiteral("прервана");
    case batch_status::unfinished:
        return QStringLiteral("не завершена");
    }
    return {};
}

segment_walk segments_of(record_walk walk) {
    return [walk](const segment_visitor& visit) {
        segment_builder segments(visit);
        qint64 position = 0;
        walk([&](const QString& number, const QString& sticker) {
            segments.add(++position, number, sticker, 0);
        });
        segments.finish();
    };
}

namespace {

// The segments of a counter run, found without walking its records: from a
// segment's first record, the run is looked at 1, 2, 4… records on, then
// halfway between the last record that still counts on and the first that
// does not. A counter run's numbers stop counting on only where they grow a
// digit (or past 18 digits carry into the head), and never count on from the
// same first again, so each segment costs a few dozen numbers made, not one
// per record.
void each_run_segment(const record_numbers& first, qint64 count, bool with_stickers,
                      const segment_visitor& visit) {
    for (qint64 start = 0; start < count;) {
        const record_numbers numbers = *first.run_after(start);
        record_segment segment;
        segment.first_position = start + 1;
        segment.number = counted_text::of(numbers.current_number());
        if (with_stickers)
            segment.sticker = counted_text::of(numbers.current_sticker());
        const auto counts_on = [&](qint64 step) {
            const record_numbers later = *first.run_after(start + step);
            return segment.number->followed_by(later.current_number(), step) &&
                   (!with_stickers || segment.sticker->followed_by(later.current_sticker(), step));
        };
        const qint64 last = count - 1 - start; // the furthest step in the batch
        qint64 good = 0;                       // counts on this far
        qint64 bad = last + 1;                 // and not from here
        for (qint64 step = 1; good + step < bad; step *= 2) {
            if (!counts_on(good + step)) {
                bad = good + step;
                break;
            }
            good += step;
        }
        while (bad - good > 1) {
            const qint64 middle = good + (bad - good) / 2;
            (counts_on(middle) ? good : bad) = middle;
        }
        segment.count = good + 1;
        visit(segment);
        start += segment.count;
    }
}

} // namespace

segment_walk segments_of(const record_numbers& first, qint64 count, bool with_stickers) {
    if (first.run_after(0))
        return [first, count, with_stickers](const segment_visitor& visit) {
            each_run_segment(first, count, with_stickers, visit);
        };
    return segments_of([first, count, with_stickers](const record_visitor& visit) {
        record_numbers numbers = first;
        for (qint64 record = 0; record < count; ++record) {
            visit(numbers.current_number(), with_stickers ? numbers.current_sticker() : QString());
            numbers.advance();
        }
    });
}

// One named Qt SQL connection and the statements both backends run through it.
class journal::connection final {
public:
    connection(QString name, journal_location where)
        : name(std::move(name))
        , where(std::move(where)) {}
    ~connection() {
        {
            QSqlDatabase database = QSqlDatabase::database(name, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    QSqlDatabase database() const { return QSqlDatabase::database(name, false); }
    bool sqlite() const { return where.kind == journal_location::backend::sqlite; }

    // The reason in words, the location first.
    QString failure(const QString& doing, const QSqlError& error) const {
        QString reason = error.text().trimmed();
        if (sqlite()) {
            const QString code = error.nativeErrorCode();
            if (code == QLatin1String("5") || code == QLatin1String("6"))
                reason = QStringLiteral("файл занят другой программой (%1)").arg(reason);
            else if (code == QLatin1String("8"))
                reason = QStringLiteral("файл только для чтения (%1)").arg(reason);
        }
        return QStringLiteral("Журнал %1: %2: %3").arg(where.described(), doing, reason);
    }

    // Runs `sql` with `values` bound in order; false with `failed` set on error.
    bool run(QSqlQuery& query, const QString& sql, const QVariantList& values, QString& failed,
             const QString& doing) const {
        query = QSqlQuery(database());
        // QPSQL prepares on the server, which takes no BEGIN or COMMIT that way.
        if (values.isEmpty()) {
            if (!query.exec(sql)) {
                failed = failure(doing, query.lastError());
                return false;
            }
            return true;
        }
        if (!query.prepare(sql)) {
            failed = failure(doing, query.lastError());
            return false;
        }
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        if (!query.exec()) {
            failed = failure(doing, query.lastError());
            return false;
        }
        return true;
    }
    bool run(const QString& sql, const QVariantList& values, QString& failed,
             const QString& doing) const {
        QSqlQuery query(database());
        return run(query, sql, values, failed, doing);
    }

    // SQLite takes its write lock at once, so that a second writer waits its turn
    // (busy timeout) instead of failing when it upgrades from reading.
    bool begin(QString& failed) const {
        return run(sqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), {},
                   failed, QStringLiteral("начало записи"));
    }
    bool commit(QString& failed) const {
        return run(QStringLiteral("COMMIT"), {}, failed, QStringLiteral("завершение записи"));
    }
    void rollback() const {
        QSqlQuery query(database());
        query.exec(QStringLiteral("ROLLBACK"));
    }

    // The schema's version, 0 for a database without a journal.
    std::optional<int> version(QString& failed) const {
        const QStringList tables = database().tables();
        if (database().lastError().isValid()) {
            failed = failure(QStringLiteral("чтение списка таблиц"), database().lastError());
            return std::nullopt;
        }
        if (!tables.contains(QStringLiteral("journal_schema")))
            return 0;
        QSqlQuery query(database());
        if (!run(query, QStringLiteral("SELECT MAX(version) FROM journal_schema"), {}, failed,
                 QStringLiteral("чтение версии")))
            return std::nullopt;
        return query.next() ? query.value(0).toInt() : 0;
    }

    const QString name;
    const journal_location where;
};

namespace {

QString newer_schema(const journal_location& where, int version) {
    return QStringLiteral("Журнал %1 записан более новой версией программы (схема %2, эта "
                          "программа знает схему до %3). Журнал оставлен как есть: обновите "
                          "программу.")
        .arg(where.described())
        .arg(version)
        .arg(journal::schema_version);
}

QString move_records_into_segments(const journal::connection& session);

// Creates or migrates the schema in one transaction; refuses a newer one.
QString prepare_schema(const journal::connection& session) {
    QString failed;
    if (!session.begin(failed))
        return failed;
    const std::optional<int> found = session.version(failed);
    if (!found) {
        session.rollback();
        return failed;
    }
    if (*found > journal::schema_version) {
        session.rollback();
        return newer_schema(session.where, *found);
    }
    if (*found == journal::schema_version) {
        session.rollback();
        return {};
    }
    const QString id_column =
        session.sqlite() ? QStringLiteral("INTEGER PRIMARY KEY")
                         : QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    const std::vector<QStringList> steps = journal_schema_steps(id_column, session.sqlite());
    for (int step = *found; step < journal::schema_version; ++step) {
        for (const QString& statement : steps.at(step))
            if (!session.run(statement, {}, failed, QStringLiteral("создание таблиц"))) {
                session.rollback();
                return failed;
            }
        if (step == 3 && !(failed = move_records_into_segments(session)).isEmpty()) {
            session.rollback();
            return failed;
        }
    }
    if (!session.run(QStringLiteral("DELETE FROM journal_schema"), {}, failed,
                     QStringLiteral("запись версии")) ||
        !session.run(QStringLiteral("INSERT INTO journal_schema (version) VALUES (?)"),
                     {journal::schema_version}, failed, QStringLiteral("запись версии"))) {
        session.rollback();
        return failed;
    }
    return session.commit(failed) ? QString() : failed;
}

// A SQLite file is opened only when it is one: anything else is left untouched
// for the operator, never handed to SQLite to overwrite.
QString refuse_sqlite_path(const journal_location& where) {
    const QFileInfo file(where.path);
    const QString shown = QDir::toNativeSeparators(where.path);
    if (file.exists() && !file.isFile())
        return QStringLiteral("Журнал %1: это не файл.").arg(shown);
    if (!file.exists()) {
        if (!QDir().mkpath(file.absolutePath()))
            return QStringLiteral("Журнал %1: не удаётся создать папку %2.")
                .arg(shown, QDir::toNativeSeparators(file.absolutePath()));
        return {};
    }
    QFile bytes(where.path);
    if (!bytes.open(QIODevice::ReadOnly))
        return QStringLiteral("Журнал %1: файл не открывается для чтения: %2.")
            .arg(shown, system_error_text(bytes.errorString()));
    const QByteArray header = bytes.read(16);
    if (!header.isEmpty() && header != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("Журнал %1: файл повреждён или это не журнал (не база SQLite). "
                              "Он оставлен как есть; переименуйте или восстановите его.")
            .arg(shown);
    // WAL keeps its -wal and -shm files beside the journal.
    if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("Журнал %1: файл или его папка только для чтения.").arg(shown);
    return {};
}

} // namespace

journal::journal(journal_location where, settings how, std::unique_ptr<connection> session)
    : where(std::move(where))
    , how(std::move(how))
    , session(std::move(session)) {}

journal::~journal() = default;

journal::opened journal::open(const QString& text, settings how) {
    const journal_location where = journal_location::parse(text);
    if (!where.failure.isEmpty())
        return {nullptr, QStringLiteral("Журнал «%1»: %2.").arg(text, where.failure)};
    const bool sqlite = where.kind == journal_location::backend::sqlite;
    if (sqlite) {
        if (const QString refused = refuse_sqlite_path(where); !refused.isEmpty())
            return {nullptr, refused};
    }
    const QString driver = sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return {nullptr, QStringLiteral("Журнал %1: нет драйвера Qt SQL %2 (пакет %3).")
                             .arg(where.described(), driver,
                                  sqlite ? QStringLiteral("libqt5sql5-sqlite")
                                         : QStringLiteral("libqt5sql5-psql"))};

    auto session = std::make_unique<connection>(unique_connection_name(), where);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(driver, session->name);
        if (sqlite) {
            database.setDatabaseName(where.path);
            database.setConnectOptions(
                QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(how.busy_timeout_ms));
        } else {
            database.setHostName(where.host);
            database.setPort(where.port);
            database.setDatabaseName(where.database);
            database.setUserName(where.user);
            database.setPassword(where.password);
            database.setConnectOptions(where.connect_options());
        }
        if (!database.open())
            return {nullptr, session->failure(sqlite ? QStringLiteral("не открывается")
                                                     : QStringLiteral("сервер недоступен"),
                                              database.lastError())};
    }
    QString failed;
    // The version is read before anything is set, so that a newer journal is
    // left exactly as it was.
    const std::optional<int> found = session->version(failed);
    if (!found)
        return {nullptr, failed};
    if (*found > schema_version)
        return {nullptr, newer_schema(where, *found)};
    if (sqlite) {
        // A new journal takes pages of 16 KiB: a batch's records then cost a
        // quarter of the page writes and tree steps they take on 4 KiB pages. A
        // journal that has pages keeps its size (SQLite ignores the setting).
        if (*found == 0 && !session->run(QStringLiteral("PRAGMA page_size=16384"), {}, failed,
                                         QStringLiteral("настройка страниц")))
            return {nullptr, failed};
        // A laboratory record: every commit on stable storage before it returns.
        QSqlQuery mode(session->database());
        if (!session->run(mode, QStringLiteral("PRAGMA journal_mode=WAL"), {}, failed,
                          QStringLiteral("включение WAL")))
            return {nullptr, failed};
        if (!mode.next() ||
            mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return {nullptr,
                    QStringLiteral("Журнал %1: не удаётся включить WAL.").arg(where.described())};
        if (!session->run(QStringLiteral("PRAGMA synchronous=FULL"), {}, failed,
                          QStringLiteral("настройка записи")))
            return {nullptr, failed};
        // A batch's records and claims are written in one transaction, in the
        // order of their keys, so the pages it still changes are few: a cache of
        // 4 MiB spills the finished ones to the WAL as it goes. A cache holding
        // the whole batch took fresh memory for every page, and cost more time
        // in the kernel than the spills save (and 50 MB more at 500000 records).
        if (!session->run(QStringLiteral("PRAGMA cache_size=-4096"), {}, failed,
                          QStringLiteral("настройка записи")))
            return {nullptr, failed};
    }
    // Two workstations creating a shared journal at once: the second finds the
    // tables made by the first on its second try.
    QString schema_failure = prepare_schema(*session);
    if (!schema_failure.isEmpty() && !sqlite)
        schema_failure = prepare_schema(*session);
    if (!schema_failure.isEmpty())
        return {nullptr, schema_failure};
    return {std::unique_ptr<journal>(new journal(where, how, std::move(session))), QString()};
}

namespace {

// What a staged segment holds, as segment_builder carries it: its claim group
// times two (0: its numbers are not held), plus one when it holds its stickers.
qint64 claims_code(bool sticker_held, qint64 group) {
    return group * 2 + (sticker_held ? 1 : 0);
}
bool holds_stickers(const record_segment& segment) {
    return segment.sticker && segment.claims % 2 == 1;
}
qint64 number_group(const record_segment& segment) {
    return segment.number && segment.first_position > 0 ? segment.claims / 2 : 0;
}

// The columns of a segment, in the order both backends insert them.
const QString segment_columns = QStringLiteral(
    "batch_id, first_position, record_count, number_head, number_tail, number_width, "
    "number_first, number_last, sticker_head, sticker_tail, sticker_width, sticker_first, "
    "sticker_last, sticker_claim, instrument_claim");

// SQLite: the segments go in statements of `rows_per_insert` rows, prepared once
// and stepped over and over, straight through SQLite's own interface (the handle
// of Qt's connection, whose driver is the system's SQLite, as ours is): a list's
// segment then costs little beyond SQLite's insert.
class sqlite_segments final {
public:
    explicit sqlite_segments(const journal::connection& session)
        : session(session) {
        const QVariant handle = session.database().driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            database = *static_cast<sqlite3* const*>(handle.constData());
        many = prepare(rows_per_insert);
        one = prepare(1);
    }
    ~sqlite_segments() {
        sqlite3_finalize(many);
        sqlite3_finalize(one);
    }
    sqlite_segments(const sqlite_segments&) = delete;
    sqlite_segments& operator=(const sqlite_segments&) = delete;

    bool add(qint64 id, const record_segment& segment, QString& failed) {
        if (!many || !one)
            return fail(failed);
        pending.push_back(segment);
        return int(pending.size()) < rows_per_insert || insert(id, many, failed);
    }
    bool finish(qint64 id, QString& failed) {
        std::vector<record_segment> rest;
        rest.swap(pending);
        for (const record_segment& segment : rest) {
            pending = {segment};
            if (!insert(id, one, failed))
                return false;
        }
        return true;
    }

private:
    static constexpr int columns = 15;
    static constexpr int rows_per_insert = 100;

    void bind_counted(sqlite3_stmt* statement, int first, const std::optional<counted_text>& text,
                      qint64 count) {
        if (!text) {
            for (int column = 0; column < 5; ++column)
                sqlite3_bind_null(statement, first + column);
            return;
        }
        const QByteArray head = text->head.toUtf8();
        const QByteArray tail = text->tail.toUtf8();
        sqlite3_bind_text(statement, first, head.constData(), head.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, first + 1, tail.constData(), tail.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, first + 2, text->width);
        sqlite3_bind_int64(statement, first + 3, text->value);
        sqlite3_bind_int64(statement, first + 4, text->value + count - 1);
    }

    // Binds the pending segments to `statement`'s places and steps it.
    bool insert(qint64 id, sqlite3_stmt* statement, QString& failed) {
        for (std::size_t row = 0; row < pending.size(); ++row) {
            const record_segment& segment = pending[row];
            const int first = int(row) * columns + 1;
            sqlite3_bind_int64(statement, first, id);
            sqlite3_bind_int64(statement, first + 1, segment.first_position);
            sqlite3_bind_int64(statement, first + 2, segment.count);
            bind_counted(statement, first + 3, segment.number, segment.count);
            bind_counted(statement, first + 8, segment.sticker, segment.count);
            if (holds_stickers(segment))
                sqlite3_bind_int(statement, first + 13, 1);
            else
                sqlite3_bind_null(statement, first + 13);
            if (const qint64 group = number_group(segment))
                sqlite3_bind_int64(statement, first + 14, group);
            else
                sqlite3_bind_null(statement, first + 14);
        }
        pending.clear();
        const bool ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return ok || fail(failed);
    }

    sqlite3_stmt* prepare(int rows) const {
        if (!database)
            return nullptr;
        QByteArray sql = "INSERT INTO segments (" + segment_columns.toUtf8() + ") VALUES ";
        const QByteArray places = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        for (int row = 0; row < rows; ++row)
            sql += row == 0 ? places : ", " + places;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v3(database, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr);
        return statement;
    }

    // SQLite's words for the last failure, as the journal words those of Qt.
    bool fail(QString& failed) const {
        const int code = database ? sqlite3_errcode(database) & 0xff : SQLITE_MISUSE;
        const QString words = database ? QString::fromUtf8(sqlite3_errmsg(database))
                                       : QStringLiteral("соединение без SQLite");
        failed = session.failure(
            QStringLiteral("запись номеров"),
            QSqlError(QString(), words, QSqlError::StatementError, QString::number(code)));
        return false;
    }

    const journal::connection& session;
    sqlite3* database = nullptr;
    sqlite3_stmt* many = nullptr;
    sqlite3_stmt* one = nullptr;
    std::vector<record_segment> pending;
};

// PostgreSQL: the segments go in chunks of `array_rows`, each column of a chunk
// one bound array literal that the server unnests: a few statements for a list
// of any length, and no value bound per segment.
class postgres_segments final {
public:
    explicit postgres_segments(const journal::connection& session)
        : session(session) {}

    bool add(qint64 id, const record_segment& segment, QString& failed) {
        append(0, QString::number(segment.first_position));
        append(1, QString::number(segment.count));
        append_counted(2, segment.number);
        append_counted(6, segment.sticker);
        append(10, holds_stickers(segment) ? QStringLiteral("1") : QStringLiteral("NULL"));
        const qint64 group = number_group(segment);
        append(11, group != 0 ? QString::number(group) : QStringLiteral("NULL"));
        return ++rows < array_rows || finish(id, failed);
    }
    bool finish(qint64 id, QString& failed) {
        if (rows == 0)
            return true;
        QVariantList values = {id};
        for (QString& array : arrays) {
            values << QStringLiteral("{%1}").arg(array);
            array.clear();
        }
        rows = 0;
        return session.run(
            QStringLiteral(
                "INSERT INTO segments (%1) SELECT ?, r.p, r.c, r.nh, r.nt, r.nw, r.nf, r.nf + "
                "r.c - 1, r.sh, r.st, r.sw, r.sf, r.sf + r.c - 1, r.sk, r.nk FROM "
                "unnest(CAST(? AS BIGINT[]), CAST(? AS BIGINT[]), CAST(? AS TEXT[]), CAST(? AS "
                "TEXT[]), CAST(? AS INTEGER[]), CAST(? AS BIGINT[]), CAST(? AS TEXT[]), CAST(? "
                "AS TEXT[]), CAST(? AS INTEGER[]), CAST(? AS BIGINT[]), CAST(? AS SMALLINT[]), "
                "CAST(? AS BIGINT[])) AS r(p, c, nh, nt, nw, nf, sh, st, sw, sf, sk, nk)")
                .arg(segment_columns),
            values, failed, QStringLiteral("запись номеров"));
    }

private:
    static constexpr int array_rows = 50000;

    void append(int column, const QString& element) {
        QString& array = arrays[std::size_t(column)];
        if (rows > 0)
            array += QLatin1Char(',');
        array += element;
    }
    // An element of a text array: quoted, its quote and backslash escaped.
    void append_text(int column, const QString& value) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : value) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        append(column, quoted + QLatin1Char('"'));
    }
    void append_counted(int column, const std::optional<counted_text>& text) {
        if (!text) {
            for (int each = 0; each < 4; ++each)
                append(column + each, QStringLiteral("NULL"));
            return;
        }
        append_text(column, text->head);
        append_text(column + 1, text->tail);
        append(column + 2, QString::number(text->width));
        append(column + 3, QString::number(text->value));
    }

    const journal::connection& session;
    std::array<QString, 12> arrays;
    int rows = 0;
};

// Writes segments to either backend, in the caller's transaction.
class segment_rows final {
public:
    segment_rows(const journal::connection& session, qint64 id)
        : id(id) {
        if (session.sqlite())
            sqlite.emplace(session);
        else
            postgres.emplace(session);
    }
    bool add(const record_segment& segment, QString& failed) {
        return sqlite ? sqlite->add(id, segment, failed) : postgres->add(id, segment, failed);
    }
    bool finish(QString& failed) {
        return sqlite ? sqlite->finish(id, failed) : postgres->finish(id, failed);
    }

private:
    const qint64 id;
    std::optional<sqlite_segments> sqlite;
    std::optional<postgres_segments> postgres;
};

// The batch's records as segments, each holding its stickers and its numbers
// (in `group`) when `held`; the batch's one sticker is the segment at position
// 0, without a number.
bool stage_segments(const journal::connection& session, qint64 id, const batch_description& batch,
                    bool held, qint64 group, QString& failed) {
    segment_rows rows(session, id);
    const qint64 claims = held ? claims_code(true, group) : 0;
    bool ok = true;
    if (batch.stickers == sticker_mode::single && !batch.single_sticker.isEmpty()) {
        record_segment one;
        one.count = 1;
        one.sticker = counted_text::of(batch.single_sticker);
        one.claims = claims;
        ok = rows.add(one, failed);
    }
    batch.segments([&](const record_segment& segment) {
        if (!ok)
            return;
        record_segment holding = segment;
        holding.claims = claims;
        ok = rows.add(holding, failed);
    });
    return ok && rows.finish(failed);
}

// The batch's entry, inside the caller's transaction. Returns the new id, or 0
// with `failed` set.
qint64 stage_entry(const journal::connection& session, const batch_description& batch,
                   QString& failed) {
    const writing_process process = writing_process::current();
    QSqlQuery insert(session.database());
    if (!session.run(
            insert,
            QStringLiteral(
                "INSERT INTO batches (started_utc, status, host, boot, process_id, "
                "process_started, workstation, os_user, verifier, template_name, "
                "template_sha256, type_number, modification, verification_date, valid_until, "
                "fit, cipher, record_count, numbering, sticker_mode, single_sticker, "
                "allow_repeats) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?) RETURNING id"),
            {now_utc(),
             status_writing,
             text(process.host),
             text(process.boot),
             process.id,
             text(process.started),
             text(batch.workstation.isEmpty() ? process.host : batch.workstation),
             text(batch.os_user),
             text(batch.verifier),
             text(batch.template_name),
             text(batch.template_sha256),
             text(batch.type_number),
             text(batch.modification),
             text(batch.verification_date),
             text(batch.valid_until),
             batch.fit ? 1 : 0,
             text(batch.cipher),
             batch.record_count,
             text(batch.numbering),
             sticker_mode_name(batch.stickers),
             text(batch.stickers == sticker_mode::single ? batch.single_sticker : QString()),
             batch.allow_repeats ? 1 : 0},
            failed, QStringLiteral("запись партии")))
        return 0;
    if (!insert.next()) {
        failed = session.failure(QStringLiteral("запись партии"), insert.lastError());
        return 0;
    }
    return insert.value(0).toLongLong();
}

// The claim group of the batch's type and verification date: made when
// `create`, else 0 when no batch has had it yet. Two workstations making one
// group at once: the second waits on the unique key and then reads the first's.
qint64 claim_group(const journal::connection& session, const batch_description& batch, bool create,
                   QString& failed) {
    const QVariantList key = {text(batch.type_number), text(batch.verification_date)};
    const QString doing = QStringLiteral("группа номеров");
    if (create && !session.run(QStringLiteral("INSERT INTO claim_groups (type_number, "
                                              "verification_date) VALUES (?, ?) ON CONFLICT DO "
                                              "NOTHING"),
                               key, failed, doing))
        return -1;
    QSqlQuery query(session.database());
    if (!session.run(query,
                     QStringLiteral("SELECT id FROM claim_groups WHERE type_number = ? AND "
                                    "verification_date = ?"),
                     key, failed, doing))
        return -1;
    return query.next() ? query.value(0).toLongLong() : 0;
}

// The file of `batch` that holds `position` (0: the batch's one sticker, its
// first file), as folder/name; empty when no file was recorded.
QString file_holding(const journal::connection& session, qint64 batch, qint64 position) {
    QSqlQuery query(session.database());
    QString failed;
    if (!session.run(query,
                     QStringLiteral("SELECT folder, name FROM files WHERE batch_id = ? AND "
                                    "first_position <= ? AND first_position + record_count > ?"),
                     {batch, std::max<qint64>(position, 1), std::max<qint64>(position, 1)}, failed,
                     QString()) ||
        !query.next())
        return {};
    return QDir(query.value(0).toString()).filePath(query.value(1).toString());
}

// One of the two things a batch holds, as the segments' columns name them:
// its stickers (held by any batch) or its numbers (held within a claim group).
struct held_kind {
    journal_repeat::kind what;
    QString column; // number_… or sticker_…
    QString claim;  // the column that says a segment holds it
    qint64 group;   // the numbers' claim group

    static held_kind stickers() {
        return {journal_repeat::kind::sticker, QStringLiteral("sticker"),
                QStringLiteral("sticker_claim"), 0};
    }
    static held_kind numbers(qint64 group) {
        return {journal_repeat::kind::instrument, QStringLiteral("number"),
                QStringLiteral("instrument_claim"), group};
    }

    // The SQL of this kind, its columns named with `%1_` and `%c` standing for
    // the claim column, `%h` for "c holds it" and `%r` for "c is a held run",
    // spelt as the indexes of held runs are, so that every look-up uses them.
    QString sql(QString text) const {
        const QString held = what == journal_repeat::kind::sticker
                                 ? QStringLiteral("c.sticker_claim = 1")
                                 : QStringLiteral("c.instrument_claim = %1").arg(group);
        return text
            .replace(QLatin1String("%r"),
                     QLatin1String("%h AND c.%c IS NOT NULL AND c.record_count > 1"))
            .replace(QLatin1String("%h"), held)
            .replace(QLatin1String("%c"), claim)
            .replace(QLatin1String("%1"), column);
    }
    // Segment s has something of this kind.
    QString staged() const {
        return sql(what == journal_repeat::kind::sticker
                       ? QStringLiteral("s.%1_head IS NOT NULL")
                       : QStringLiteral("s.first_position > 0 AND s.%1_head IS NOT NULL"));
    }
    // The held segments c other than s that start within s…
    QString starting_within() const {
        return sql(QStringLiteral(
            "FROM segments c WHERE c.%1_head = s.%1_head AND c.%1_tail = s.%1_tail AND "
            "c.%1_width = s.%1_width AND c.%1_first BETWEEN s.%1_first AND s.%1_last AND %h AND "
            "NOT (c.batch_id = s.batch_id AND c.first_position = s.first_position)"));
    }
    // … and the held run that starts last before s: the only one that may reach
    // into it, as held segments never overlap.
    QString reaching_into() const {
        return sql(QStringLiteral(
            "FROM segments c WHERE %r AND "
            "c.%1_head = s.%1_head AND c.%1_tail = s.%1_tail AND c.%1_width = s.%1_width AND "
            "c.%1_first < s.%1_first ORDER BY c.%1_first DESC LIMIT 1"));
    }
    // Whether another segment holds some of what s has.
    QString taken() const {
        return QStringLiteral("(EXISTS (SELECT 1 %1) OR COALESCE((SELECT c.%2_last %3), -1) >= "
                              "s.%2_first)")
            .arg(starting_within(), column, reaching_into());
    }
    // How many records of the staged batch `?` other segments hold: a single
    // record when a held single starts alike or a held run covers it, the
    // latter counted from the held runs, which are few; a run by its overlaps.
    QString taken_total() const {
        return sql(QStringLiteral(
                       "SELECT (SELECT COUNT(*) FROM segments s WHERE s.batch_id = ? AND "
                       "s.record_count = 1 AND %2 AND EXISTS (SELECT 1 FROM segments c WHERE "
                       "c.%1_head = s.%1_head AND c.%1_tail = s.%1_tail AND c.%1_width = "
                       "s.%1_width AND c.%1_first = s.%1_first AND %h AND c.record_count = 1)) + "
                       "(SELECT COALESCE(SUM((SELECT COUNT(*) FROM segments s WHERE s.batch_id = ? "
                       "AND s.record_count = 1 AND s.first_position > 0 AND s.%1_head = c.%1_head "
                       "AND s.%1_tail = c.%1_tail AND s.%1_width = c.%1_width AND s.%1_first "
                       "BETWEEN c.%1_first AND c.%1_last)), 0) FROM segments c WHERE %r) + "
                       "(SELECT COALESCE(SUM(%3), 0) "
                       "FROM segments s WHERE s.batch_id = ? AND s.record_count > 1 AND %2)"))
            .arg(staged(), taken_count());
    }
    // How many of s's records another segment holds.
    QString taken_count() const {
        const QString least = sql(
            QStringLiteral("CASE WHEN c.%1_last < s.%1_last THEN c.%1_last ELSE s.%1_last END"));
        return QStringLiteral("(SELECT COALESCE(SUM(%1 - c.%2_first + 1), 0) %3) + "
                              "COALESCE((SELECT CASE WHEN c.%2_last >= s.%2_first THEN %1 - "
                              "s.%2_first + 1 ELSE 0 END %4), 0)")
            .arg(least, column, starting_within(), reaching_into());
    }
};

// A held segment met by a staged one.
struct held_run {
    qint64 batch = 0;
    qint64 first_position = 0;
    qint64 first = 0; // its counting values
    qint64 last = 0;
};

// The held segments of `kind` that overlap the `count` texts from `first`, in
// order; `most` of them at most (0: all). The staged segment holds nothing, so
// it is never among them.
bool held_overlapping(const journal::connection& session, const held_kind& kind,
                      const counted_text& first, qint64 count, int most,
                      std::vector<held_run>& found, QString& failed) {
    found.clear();
    const QString doing = QStringLiteral("поиск повторов");
    const QVariantList key = {text(first.head), text(first.tail), first.width};
    const auto read = [&](QSqlQuery& query) {
        while (query.next())
            found.push_back({query.value(0).toLongLong(), query.value(1).toLongLong(),
                             query.value(2).toLongLong(), query.value(3).toLongLong()});
    };
    QSqlQuery reaching(session.database());
    if (!session.run(reaching,
                     kind.sql(QStringLiteral(
                         "SELECT c.batch_id, c.first_position, c.%1_first, c.%1_last FROM "
                         "segments c WHERE %r AND "
                         "c.%1_head = ? AND c.%1_tail = ? AND c.%1_width = ? AND c.%1_first < ? "
                         "ORDER BY c.%1_first DESC LIMIT 1")),
                     key + QVariantList{first.value}, failed, doing))
        return false;
    read(reaching);
    if (!found.empty() && found.front().last < first.value)
        found.clear();
    QSqlQuery within(session.database());
    if (!session.run(
            within,
            kind.sql(QStringLiteral("SELECT c.batch_id, c.first_position, c.%1_first, c.%1_last "
                                    "FROM segments c WHERE %h AND c.%1_head = ? AND c.%1_tail = ? "
                                    "AND c.%1_width = ? AND c.%1_first BETWEEN ? AND ? ORDER BY "
                                    "c.%1_first%2"))
                .arg(most > 0 ? QStringLiteral(" LIMIT %1").arg(most) : QString()),
            key + QVariantList{first.value, first.value + count - 1}, failed, doing))
        return false;
    read(within);
    if (most > 0 && int(found.size()) > most)
        found.resize(std::size_t(most));
    return true;
}

// A staged segment as its columns give it, from `column` on: first_position,
// record_count, then head, tail, width and first of its numbers and stickers.
record_segment staged_segment(const QSqlQuery& query, int column) {
    record_segment segment;
    segment.first_position = query.value(column).toLongLong();
    segment.count = query.value(column + 1).toLongLong();
    for (std::optional<counted_text>* text : {&segment.number, &segment.sticker}) {
        column += 4;
        if (query.isNull(column - 2))
            continue;
        text->emplace();
        (*text)->head = query.value(column - 2).toString();
        (*text)->tail = query.value(column - 1).toString();
        (*text)->width = query.value(column).toInt();
        (*text)->value = query.value(column + 1).toLongLong();
    }
    return segment;
}
const QString staged_columns = QStringLiteral(
    "s.first_position, s.record_count, s.number_head, s.number_tail, s.number_width, "
    "s.number_first, s.sticker_head, s.sticker_tail, s.sticker_width, s.sticker_first");

// The earlier batch's date, verifier and the file holding the repeated number
// at `earlier_position` in it.
void add_earlier_facts(const journal::connection& session, journal_repeat& repeat,
                       qint64 earlier_position) {
    QSqlQuery batch(session.database());
    QString failed;
    if (session.run(batch, QStringLiteral("SELECT started_utc, verifier FROM batches WHERE id = ?"),
                    {repeat.earlier_batch}, failed, QString()) &&
        batch.next()) {
        repeat.earlier_started_utc = batch.value(0).toString();
        repeat.earlier_verifier = batch.value(1).toString();
    }
    repeat.earlier_file = file_holding(session, repeat.earlier_batch, earlier_position);
}

// The repeats of `kind` among the staged batch's records: how many, and the
// first of them (up to repeats_named in all) with the earlier batch's facts.
bool collect_repeats(const journal::connection& session, qint64 id, const held_kind& kind,
                     journal_repeats& found, QString& failed) {
    const QString doing = QStringLiteral("поиск повторов");
    QSqlQuery count(session.database());
    if (!session.run(count, kind.taken_total(), {id, id, id}, failed, doing) || !count.next())
        return false;
    found.total += count.value(0).toLongLong();
    const int room = journal::repeats_named - int(found.first.size());
    if (room <= 0)
        return true;
    QSqlQuery staged(session.database());
    if (!session.run(staged,
                     QStringLiteral("SELECT %1 FROM segments s WHERE s.batch_id = ? AND %2 AND %3 "
                                    "ORDER BY s.first_position LIMIT %4")
                         .arg(staged_columns, kind.staged(), kind.taken())
                         .arg(room),
                     {id}, failed, doing))
        return false;
    std::vector<record_segment> segments;
    while (staged.next())
        segments.push_back(staged_segment(staged, 0));
    staged.finish();
    std::vector<std::pair<journal_repeat, qint64>> named; // with the earlier position
    for (const record_segment& segment : segments) {
        const counted_text& first =
            kind.what == journal_repeat::kind::sticker ? *segment.sticker : *segment.number;
        std::vector<held_run> held;
        if (!held_overlapping(session, kind, first, segment.count, room, held, failed))
            return false;
        for (const held_run& run : held) {
            const qint64 from = std::max(first.value, run.first);
            const qint64 to = std::min(first.value + segment.count - 1, run.last);
            for (qint64 value = from; value <= to && value < from + room; ++value) {
                journal_repeat repeat;
                repeat.what = kind.what;
                repeat.position = segment.first_position + (value - first.value);
                repeat.number = first.text_after(value - first.value);
                repeat.earlier_batch = run.batch;
                named.emplace_back(repeat, run.first_position + (value - run.first));
            }
        }
        if (int(named.size()) >= room)
            break;
    }
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return a.first.position < b.first.position; });
    if (int(named.size()) > room)
        named.resize(std::size_t(room));
    for (auto& [repeat, earlier_position] : named) {
        add_earlier_facts(session, repeat, earlier_position);
        found.first.push_back(repeat);
    }
    return true;
}

// The staged batch's numbers that other batches hold; `group` is the batch's
// claim group, 0 when no batch has had one. Stickers come first.
bool find_repeats(const journal::connection& session, qint64 id, qint64 group,
                  journal_repeats& found, QString& failed) {
    found = {};
    return collect_repeats(session, id, held_kind::stickers(), found, failed) &&
           (group == 0 || collect_repeats(session, id, held_kind::numbers(group), found, failed));
}

// Whether a segment of the staged batch, which holds its numbers, meets another
// held segment, of another batch or of this one. Two segments meet when one
// starts inside the other: a staged segment inside a held run is looked for
// from the held runs, which are few; a held segment inside a staged run from
// the staged runs, also few. A staged single record and a held one starting
// alike are refused by the unique indexes as the single is written, so that a
// list's records cost no look-up each.
bool meets_held(const journal::connection& session, qint64 id, qint64 group, QString& failed) {
    for (const held_kind& kind : {held_kind::stickers(), held_kind::numbers(group)}) {
        QSqlQuery inside_held(session.database());
        if (!session.run(
                inside_held,
                kind.sql(QStringLiteral(
                    "SELECT 1 FROM segments c WHERE %r AND EXISTS (SELECT 1 FROM segments s WHERE "
                    "s.%1_head = c.%1_head AND s.%1_tail = c.%1_tail AND s.%1_width = "
                    "c.%1_width AND s.%1_first BETWEEN c.%1_first AND c.%1_last AND "
                    "s.batch_id = ? AND NOT (s.batch_id = c.batch_id AND s.first_position "
                    "= c.first_position)) LIMIT 1")),
                {id}, failed, QStringLiteral("поиск повторов")))
            return false;
        if (inside_held.next())
            return true;
        QSqlQuery over_held(session.database());
        if (!session.run(
                over_held,
                QStringLiteral("SELECT 1 FROM segments s WHERE s.batch_id = ? AND "
                               "s.record_count > 1 AND %1 AND EXISTS (SELECT 1 %2) LIMIT 1")
                    .arg(kind.staged(), kind.starting_within()),
                {id}, failed, QStringLiteral("поиск повторов")))
            return false;
        if (over_held.next())
            return true;
    }
    return false;
}

// Version 4 keeps a batch's records as segments: the records of version 3 move
// into them in pages, each segment holding what its records held. Their table
// goes after.
QString move_records_into_segments(const journal::connection& session) {
    constexpr int page_rows = 50000;
    QString failed;
    std::optional<segment_rows> rows;
    bool ok = true;
    segment_builder segments([&](const record_segment& segment) {
        if (ok)
            ok = rows->add(segment, failed);
    });
    const auto end_batch = [&] {
        segments.finish();
        if (rows && ok)
            ok = rows->finish(failed);
    };
    struct record {
        qint64 batch, position;
        QString number, sticker;
        qint64 claims;
    };
    qint64 batch = -1;
    qint64 position = -1;
    for (;;) {
        QSqlQuery page(session.database());
        if (!session.run(page,
                         QStringLiteral("SELECT batch_id, position, instrument_number, "
                                        "sticker_number, sticker_claim, instrument_claim FROM "
                                        "records WHERE batch_id > ? OR (batch_id = ? AND position "
                                        "> ?) ORDER BY batch_id, position LIMIT %1")
                             .arg(page_rows),
                         {batch, batch, position}, failed, QStringLiteral("перенос номеров")))
            return failed;
        std::vector<record> read;
        while (page.next())
            read.push_back({page.value(0).toLongLong(), page.value(1).toLongLong(),
                            page.value(2).toString(), page.value(3).toString(),
                            claims_code(!page.isNull(4) && !page.value(3).toString().isEmpty(),
                                        page.isNull(5) ? 0 : page.value(5).toLongLong())});
        page.finish();
        if (read.empty())
            break;
        for (const record& each : read) {
            if (each.batch != batch) {
                end_batch();
                rows.emplace(session, each.batch);
            }
            batch = each.batch;
            position = each.position;
            if (position > 0) {
                segments.add(position, each.number, each.sticker, each.claims);
                continue;
            }
            record_segment one;
            one.count = 1;
            one.sticker = counted_text::of(each.sticker);
            one.claims = each.claims;
            if (ok)
                ok = rows->add(one, failed);
        }
        if (!ok)
            return failed;
    }
    end_batch();
    if (!ok)
        return failed;
    session.run(QStringLiteral("DROP TABLE records"), {}, failed,
                QStringLiteral("перенос номеров"));
    return failed;
}

} // namespace

QString repeats_text(const journal_location& where, const journal_repeats& repeats) {
    QStringList named;
    for (const journal_repeat& repeat : repeats.first)
        named << QStringLiteral("%1 %2 — партия %3 от %4, поверитель %5, файл %6")
                     .arg(repeat.what == journal_repeat::kind::sticker ? QStringLiteral("наклейка")
                                                                       : QStringLiteral("номер"),
                          repeat.number)
                     .arg(repeat.earlier_batch)
                     .arg(repeat.earlier_started_utc, repeat.earlier_verifier,
                          repeat.earlier_file.isEmpty() ? QStringLiteral("ещё не записан")
                                                        : repeat.earlier_file);
    QString text = QStringLiteral("Журнал %1: номера уже записаны:\n%2")
                       .arg(where.described(), named.join(QLatin1Char('\n')));
    if (repeats.total > qint64(repeats.first.size()))
        text += QStringLiteral("\nи ещё %1.").arg(repeats.total - qint64(repeats.first.size()));
    return text;
}

namespace {

// Only the claims a batch holds are released: those a batch that allowed
// repeats found taken by another stay with that one.
bool release_claims(const journal::connection& session, qint64 batch, QString& failed) {
    return session.run(QStringLiteral("UPDATE segments SET sticker_claim = NULL, instrument_claim "
                                      "= NULL WHERE batch_id = ? AND (sticker_claim IS NOT NULL "
                                      "OR instrument_claim IS NOT NULL)"),
                       {batch}, failed, QStringLiteral("освобождение номеров"));
}

// The offsets in a segment of `count` records from `first` that `held` covers.
std::vector<std::pair<qint64, qint64>> covered(const counted_text& first, qint64 count,
                                               const std::vector<held_run>& held) {
    std::vector<std::pair<qint64, qint64>> offsets;
    for (const held_run& run : held)
        offsets.emplace_back(std::max(run.first, first.value) - first.value,
                             std::min(run.last, first.value + count - 1) - first.value);
    return offsets;
}

// The parts of a staged run, cut where what others hold begins or ends: each
// part holds its numbers (in `group`) and its stickers where nobody else does.
std::vector<record_segment> free_parts(const record_segment& run, qint64 group,
                                       const std::vector<std::pair<qint64, qint64>>& numbers,
                                       const std::vector<std::pair<qint64, qint64>>& stickers) {
    std::vector<qint64> cuts = {0, run.count};
    for (const auto* taken : {&numbers, &stickers})
        for (const auto& [from, to] : *taken)
            cuts.insert(cuts.end(), {from, to + 1});
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    const auto free_at = [](const std::vector<std::pair<qint64, qint64>>& taken, qint64 offset) {
        return std::none_of(taken.begin(), taken.end(), [&](const auto& range) {
            return range.first <= offset && offset <= range.second;
        });
    };
    std::vector<record_segment> parts;
    for (std::size_t cut = 0; cut + 1 < cuts.size(); ++cut) {
        const qint64 offset = cuts[cut];
        record_segment part;
        part.first_position = run.first_position + offset;
        part.count = cuts[cut + 1] - offset;
        part.number = run.number;
        part.number->value += offset;
        if (run.sticker) {
            part.sticker = run.sticker;
            part.sticker->value += offset;
        }
        part.claims = claims_code(run.sticker && free_at(stickers, offset),
                                  free_at(numbers, offset) ? group : 0);
        parts.push_back(part);
    }
    return parts;
}

// A batch allowed to repeat holds only what nobody holds: its runs are cut into
// parts that hold what is free, and each of its other segments holds its
// sticker and its number when free. Its records are staged holding nothing.
bool claim_free_numbers(const journal::connection& session, qint64 batch, qint64 group,
                        QString& failed) {
    const held_kind stickers = held_kind::stickers();
    const held_kind numbers = held_kind::numbers(group);
    QSqlQuery staged(session.database());
    if (!session.run(staged,
                     QStringLiteral("SELECT %1 FROM segments s WHERE s.batch_id = ? AND "
                                    "s.record_count > 1 ORDER BY s.first_position")
                         .arg(staged_columns),
                     {batch}, failed, QStringLiteral("занятие номеров")))
        return false;
    std::vector<record_segment> runs;
    while (staged.next())
        runs.push_back(staged_segment(staged, 0));
    staged.finish();
    for (const record_segment& run : runs) {
        std::vector<held_run> held_numbers;
        std::vector<held_run> held_stickers;
        if (!held_overlapping(session, numbers, *run.number, run.count, 0, held_numbers, failed) ||
            (run.sticker && !held_overlapping(session, stickers, *run.sticker, run.count, 0,
                                              held_stickers, failed)))
            return false;
        segment_rows parts(session, batch);
        if (!session.run(QStringLiteral("DELETE FROM segments WHERE batch_id = ? AND "
                                        "first_position = ?"),
                         {batch, run.first_position}, failed, QStringLiteral("занятие номеров")))
            return false;
        for (const record_segment& part :
             free_parts(run, group, covered(*run.number, run.count, held_numbers),
                        run.sticker ? covered(*run.sticker, run.count, held_stickers)
                                    : std::vector<std::pair<qint64, qint64>>()))
            if (!parts.add(part, failed))
                return false;
        if (!parts.finish(failed))
            return false;
    }
    return session.run(
        QStringLiteral("UPDATE segments AS s SET sticker_claim = CASE WHEN %1 AND NOT %2 THEN 1 "
                       "END, instrument_claim = CASE WHEN %3 AND NOT %4 THEN %5 END WHERE "
                       "s.batch_id = ? AND s.record_count = 1")
            .arg(stickers.staged(), stickers.taken(), numbers.staged(), numbers.taken())
            .arg(group),
        {batch}, failed, QStringLiteral("занятие номеров"));
}

} // namespace

journal::repeats_result journal::check_repeats(const batch_description& batch) {
    repeats_result result;
    if (!session->begin(result.failure))
        return result;
    const qint64 id = stage_entry(*session, batch, result.failure);
    const qint64 group = id != 0 ? claim_group(*session, batch, false, result.failure) : -1;
    if (group >= 0 && stage_segments(*session, id, batch, false, 0, result.failure))
        find_repeats(*session, id, group, result.repeats, result.failure);
    // Nothing of a check stays in the journal.
    session->rollback();
    return result;
}

journal::open_result journal::open_batch(const batch_description& batch) {
    open_result result;
    if (!session->begin(result.failure))
        return result;
    const qint64 id = stage_entry(*session, batch, result.failure);
    if (id == 0) {
        session->rollback();
        return result;
    }
    if (how.between_check_and_claim)
        how.between_check_and_claim();
    // A group new to the journal is a claim too: a rival making the same one
    // waits here until this batch commits or rolls back.
    const qint64 group = claim_group(*session, batch, true, result.failure);
    if (group <= 0) {
        session->rollback();
        if (group == 0)
            result.failure = QStringLiteral("Журнал %1: группа номеров партии не создана.")
                                 .arg(where.described());
        return result;
    }
    // The check and the claims are one step for one writer at a time: SQLite's
    // transaction holds its write lock already; on PostgreSQL a rival's batch
    // waits here until this one commits, and then meets its claims.
    QString claim_failure;
    bool claimed = session->sqlite() ||
                   session->run(QStringLiteral("LOCK TABLE segments IN SHARE ROW EXCLUSIVE MODE"),
                                {}, claim_failure, QStringLiteral("занятие номеров"));
    // The segments are staged holding their numbers: the unique indexes refuse
    // a number that a segment held already starts with, in the pass that writes
    // them; the runs met are looked up after. The repeats are put in words only
    // after a refusal.
    if (claimed && batch.allow_repeats) {
        claimed = stage_segments(*session, id, batch, false, group, claim_failure) &&
                  claim_free_numbers(*session, id, group, claim_failure);
    } else if (claimed) {
        claimed = stage_segments(*session, id, batch, true, group, claim_failure);
        if (claimed && meets_held(*session, id, group, claim_failure)) {
            claimed = false;
            claim_failure = QStringLiteral("Журнал %1: номера партии повторяются в ней самой.")
                                .arg(where.described());
        }
        claimed = claimed && claim_failure.isEmpty();
    }
    if (claimed && session->commit(claim_failure)) {
        result.batch = id;
        return result;
    }
    session->rollback();
    // An earlier batch or another workstation holds some of these numbers, or
    // the batch repeats a number of its own.
    const repeats_result after = check_repeats(batch);
    if (!after.repeats.empty()) {
        result.repeats = after.repeats;
        result.failure = repeats_text(where, after.repeats);
    } else {
        result.failure = claim_failure;
    }
    return result;
}

namespace {

// The file's row, numbered after the batch's files so far, in one transaction.
QString record_file_now(const journal::connection& session_, qint64 batch,
                        const journal_file& file) {
    const journal::connection* const session = &session_;
    QString failed;
    if (!session->begin(failed))
        return failed;
    QSqlQuery so_far(session->database());
    if (!session->run(so_far,
                      QStringLiteral("SELECT COUNT(*), COALESCE(SUM(record_count), 0) FROM files "
                                     "WHERE batch_id = ?"),
                      {batch}, failed, QStringLiteral("запись файла")) ||
        !so_far.next()) {
        session->rollback();
        return failed;
    }
    const qint64 sequence = so_far.value(0).toLongLong() + 1;
    const qint64 first_position = so_far.value(1).toLongLong() + 1;
    so_far.finish();
    if (!session->run(QStringLiteral("INSERT INTO files (batch_id, sequence, folder, name, size, "
                                     "sha256, record_count, first_position) VALUES (?, ?, ?, ?, "
                                     "?, ?, ?, ?)"),
                      {batch, sequence, text(file.folder), text(file.name), file.size,
                       text(file.sha256), file.record_count, first_position},
                      failed, QStringLiteral("запись файла")) ||
        !session->commit(failed)) {
        session->rollback();
        return failed;
    }
    return {};
}

} // namespace

QString journal::hold_checkpoints(bool held) {
    if (!session->sqlite())
        return {};
    QString failed;
    session->run(held ? QStringLiteral("PRAGMA wal_autocheckpoint=0")
                      : QStringLiteral("PRAGMA wal_autocheckpoint=1000"),
                 {}, failed, QStringLiteral("настройка записи"));
    return failed;
}

QString journal::checkpoint_aside() const {
    if (!session->sqlite())
        return {};
    const QString name = unique_connection_name();
    QString failed;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(where.path);
        database.setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(how.busy_timeout_ms));
        if (!database.open()) {
            failed = session->failure(QStringLiteral("перенос WAL"), database.lastError());
        } else {
            QSqlQuery query(database);
            if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")))
                failed = session->failure(QStringLiteral("перенос WAL"), query.lastError());
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return failed;
}

QString journal::hold_file_flushes(bool held) {
    if (!session->sqlite())
        return {};
    QString failed;
    if (session->run(held ? QStringLiteral("PRAGMA synchronous=NORMAL")
                          : QStringLiteral("PRAGMA synchronous=FULL"),
                     {}, failed, QStringLiteral("настройка записи")))
        file_flushes_held = held;
    return failed;
}

QString journal::record_file(qint64 batch, const journal_file& file) {
    // The files of a batch reach stable storage together, in the writer's one
    // flush after the last of them, and so do their records here: each is
    // committed at once (a writer killed later loses none of them), without a
    // flush of its own; the batch's closing commit, synchronous again, makes them
    // durable with every commit before it.
    const bool sqlite = session->sqlite() && !file_flushes_held;
    QString failed;
    if (sqlite && !session->run(QStringLiteral("PRAGMA synchronous=NORMAL"), {}, failed,
                                QStringLiteral("настройка записи")))
        return failed;
    failed = record_file_now(*session, batch, file);
    QString restored;
    if (sqlite &&
        !session->run(QStringLiteral("PRAGMA synchronous=FULL"), {}, restored,
                      QStringLiteral("настройка записи")) &&
        failed.isEmpty())
        failed = restored;
    return failed;
}

namespace {

// Changes a batch that is still being written; names it when it is not.
QString end_batch(const journal::connection& session, qint64 batch, const QString& status,
                  bool release_without_files) {
    QString failed;
    if (!session.begin(failed))
        return failed;
    QSqlQuery update(session.database());
    if (!session.run(update,
                     QStringLiteral("UPDATE batches SET status = ?, finished_utc = ? WHERE id = ? "
                                    "AND status = ?"),
                     {status, now_utc(), batch, status_writing}, failed,
                     QStringLiteral("завершение партии"))) {
        session.rollback();
        return failed;
    }
    if (update.numRowsAffected() != 1) {
        session.rollback();
        return QStringLiteral("Журнал %1: партия %2 не пишется.")
            .arg(session.where.described())
            .arg(batch);
    }
    if (release_without_files) {
        QSqlQuery files(session.database());
        if (!session.run(files, QStringLiteral("SELECT COUNT(*) FROM files WHERE batch_id = ?"),
                         {batch}, failed, QStringLiteral("завершение партии")) ||
            !files.next() ||
            (files.value(0).toLongLong() == 0 && !release_claims(session, batch, failed))) {
            session.rollback();
            return failed;
        }
    }
    return session.commit(failed) ? QString() : failed;
}

} // namespace

QString journal::finish_batch(qint64 batch) {
    return end_batch(*session, batch, status_written, false);
}

QString journal::abort_batch(qint64 batch) {
    return end_batch(*session, batch, status_aborted, true);
}

namespace {

// Whether `batch` is being written now, by a process that may still be running:
// freeing its stickers then would let another batch take them while its files
// are still being made.
bool still_writing(const journal::connection& session, qint64 batch, QString& failed) {
    QSqlQuery query(session.database());
    if (!session.run(query,
                     QStringLiteral("SELECT host, boot, process_id, process_started FROM batches "
                                    "WHERE id = ? AND status = ?"),
                     {batch, status_writing}, failed, QStringLiteral("чтение партии")) ||
        !query.next())
        return false;
    writing_process process;
    process.host = query.value(0).toString();
    process.boot = query.value(1).toString();
    process.id = query.value(2).toLongLong();
    process.started = query.value(3).toString();
    return process.may_be_alive();
}

} // namespace

QString journal::mark_not_uploaded(qint64 batch, const QString& reason, const QString& who) {
    QString failed;
    if (!session->begin(failed))
        return failed;
    if (still_writing(*session, batch, failed)) {
        session->rollback();
        return QStringLiteral("Журнал %1: партия %2 ещё пишется; её можно отметить, когда "
                              "запись закончится.")
            .arg(where.described())
            .arg(batch);
    }
    if (!failed.isEmpty()) {
        session->rollback();
        return failed;
    }
    QSqlQuery update(session->database());
    if (!session->run(update,
                      QStringLiteral("UPDATE batches SET not_uploaded_reason = ?, "
                                     "not_uploaded_by = ?, not_uploaded_utc = ? WHERE id = ?"),
                      {text(reason), text(who), now_utc(), batch}, failed,
                      QStringLiteral("отметка партии"))) {
        session->rollback();
        return failed;
    }
    if (update.numRowsAffected() != 1) {
        session->rollback();
        return QStringLiteral("Журнал %1: партии %2 нет.").arg(where.described()).arg(batch);
    }
    if (!release_claims(*session, batch, failed)) {
        session->rollback();
        return failed;
    }
    return session->commit(failed) ? QString() : failed;
}

journal::batches_result journal::list_batches() {
    batches_result result;
    QSqlQuery query(session->database());
    if (!session->run(
            query,
            QStringLiteral(
                "SELECT id, started_utc, finished_utc, status, host, boot, process_id, "
                "process_started, workstation, os_user, verifier, template_name, template_sha256, "
                "type_number, modification, verification_date, valid_until, fit, cipher, "
                "record_count, numbering, sticker_mode, single_sticker, allow_repeats, "
                "not_uploaded_reason, not_uploaded_by, not_uploaded_utc, "
                "(SELECT COUNT(*) FROM files f WHERE f.batch_id = b.id) FROM batches b "
                "ORDER BY id DESC"),
            {}, result.failure, QStringLiteral("чтение партий")))
        return result;
    while (query.next()) {
        journal_batch batch;
        int column = 0;
        const auto next = [&] { return query.value(column++); };
        batch.id = next().toLongLong();
        batch.started_utc = next().toString();
        batch.finished_utc = next().toString();
        const QString status = next().toString();
        writing_process process;
        process.host = next().toString();
        process.boot = next().toString();
        process.id = next().toLongLong();
        process.started = next().toString();
        batch.status = status == status_written   ? batch_status::written
                       : status == status_aborted ? batch_status::aborted
                       : process.may_be_alive()   ? batch_status::writing
                                                  : batch_status::unfinished;
        batch.workstation = next().toString();
        batch.os_user = next().toString();
        batch.verifier = next().toString();
        batch.template_name = next().toString();
        batch.template_sha256 = next().toString();
        batch.type_number = next().toString();
        batch.modification = next().toString();
        batch.verification_date = next().toString();
        batch.valid_until = next().toString();
        batch.fit = next().toInt() != 0;
        batch.cipher = next().toString();
        batch.record_count = next().toLongLong();
        batch.numbering = next().toString();
        batch.sticker_mode = next().toString();
        batch.single_sticker = next().toString();
        batch.allow_repeats = next().toInt() != 0;
        batch.not_uploaded_reason = next().toString();
        batch.not_uploaded_by = next().toString();
        batch.not_uploaded_utc = next().toString();
        batch.files = next().toInt();
        result.batches.push_back(batch);
    }
    return result;
}

journal::files_result journal::files_of(qint64 batch) {
    files_result result;
    QSqlQuery query(session->database());
    if (!session->run(query,
                      QStringLiteral("SELECT folder, name, size, sha256, record_count FROM files "
                                     "WHERE batch_id = ? ORDER BY sequence"),
                      {batch}, result.failure, QStringLiteral("чтение файлов")))
        return result;
    while (query.next())
        result.files.push_back({query.value(0).toString(), query.value(1).toString(),
                                query.value(2).toLongLong(), query.value(3).toString(),
                                query.value(4).toLongLong()});
    return result;
}

journal::find_result journal::find(const QString& wanted) {
    find_result result;
    const counted_text key = counted_text::of(wanted);
    // A segment holds the text when it starts with it, or when it is a run that
    // starts before it and reaches it: the one index of all segments and the
    // small one of runs, on both kinds.
    QString hits;
    QVariantList values;
    for (const QString& kind : {QStringLiteral("number"), QStringLiteral("sticker")}) {
        const QString found_as =
            kind == QLatin1String("number") ? QStringLiteral("0") : QStringLiteral("1");
        const QString only_numbers =
            kind == QLatin1String("number") ? QStringLiteral(" AND first_position > 0") : QString();
        const QString same_key =
            QStringLiteral("%1_head = ? AND %1_tail = ? AND %1_width = ?").arg(kind);
        if (!hits.isEmpty())
            hits += QStringLiteral(" UNION ALL ");
        hits += QStringLiteral("SELECT batch_id, first_position, %2 FROM segments WHERE %3 AND "
                               "%1_first = ?%4 UNION ALL SELECT batch_id, first_position + (CAST(? "
                               "AS BIGINT) - %1_first), %2 FROM segments WHERE %3 AND %1_first < "
                               "? AND %1_last >= ? AND record_count > 1 AND %1_head IS NOT NULL%4")
                    .arg(kind, found_as, same_key, only_numbers);
        const QVariantList same = {text(key.head), text(key.tail), key.width};
        values << same << key.value << key.value << same << key.value << key.value;
    }
    QSqlQuery query(session->database());
    if (!session->run(query, hits + QStringLiteral(" ORDER BY 1, 2 LIMIT %1").arg(hits_max), values,
                      result.failure, QStringLiteral("поиск номера")))
        return result;
    while (query.next()) {
        journal_hit hit;
        hit.batch = query.value(0).toLongLong();
        hit.position = query.value(1).toLongLong();
        hit.sticker = query.value(2).toInt() != 0;
        result.hits.push_back(hit);
    }
    query.finish();
    for (journal_hit& hit : result.hits) {
        QSqlQuery file(session->database());
        if (session->run(
                file,
                QStringLiteral("SELECT folder, name, first_position FROM files WHERE "
                               "batch_id = ? AND first_position <= ? AND "
                               "first_position + record_count > ?"),
                {hit.batch, std::max<qint64>(hit.position, 1), std::max<qint64>(hit.position, 1)},
                result.failure, QStringLiteral("поиск файла")) &&
            file.next()) {
            hit.folder = file.value(0).toString();
            hit.file = file.value(1).toString();
            hit.position_in_file =
                hit.position == 0 ? 0 : hit.position - file.value(2).toLongLong() + 1;
        }
    }
    return result;
}

// A journal holds a few thousand batches at most: reading them all keeps one
// reading of a batch's row.
journal::batch_result journal::batch(qint64 id) {
    batches_result all = list_batches();
    batch_result result;
    result.failure = all.failure;
    for (journal_batch& each : all.batches)
        if (each.id == id)
            result.batch = std::move(each);
    return result;
}

journal::batch_ends journal::ends_of(qint64 batch) {
    batch_ends ends;
    // The batch's first and last segments with records, each with its first or
    // last record's number and sticker.
    for (const bool last : {false, true}) {
        QSqlQuery segment(session->database());
        if (!session->run(segment,
                          QStringLiteral("SELECT %1 FROM segments s WHERE s.batch_id = ? AND "
                                         "s.first_position > 0 ORDER BY s.first_position%2 LIMIT 1")
                              .arg(staged_columns, last ? QStringLiteral(" DESC") : QString()),
                          {batch}, ends.failure, QStringLiteral("чтение номеров")))
            return ends;
        if (!segment.next())
            break;
        const record_segment read = staged_segment(segment, 0);
        const qint64 step = last ? read.count - 1 : 0;
        (last ? ends.last_number : ends.first_number) = read.number->text_after(step);
        if (read.sticker)
            (last ? ends.last_sticker : ends.first_sticker) = read.sticker->text_after(step);
    }
    QSqlQuery folder(session->database());
    if (!session->run(folder,
                      QStringLiteral("SELECT folder FROM files WHERE batch_id = ? ORDER BY "
                                     "sequence LIMIT 1"),
                      {batch}, ends.failure, QStringLiteral("чтение файлов")))
        return ends;
    if (folder.next())
        ends.folder = folder.value(0).toString();
    return ends;
}

journal::sticker_result journal::highest_sticker(const QString& workstation) {
    sticker_result result;
    const QString station = workstation.isEmpty() ? writing_process::current().host : workstation;
    // A sticker number is its digits alone: no head, no tail, 11 counting digits.
    // Held stickers never overlap, so the run that starts highest ends highest.
    QSqlQuery query(session->database());
    if (!session->run(query,
                      QStringLiteral("SELECT s.sticker_last FROM segments s JOIN batches b ON "
                                     "b.id = s.batch_id WHERE b.workstation = ? AND "
                                     "s.sticker_head = '' AND s.sticker_tail = '' AND "
                                     "s.sticker_width = %1 AND s.sticker_claim = 1 ORDER BY "
                                     "s.sticker_first DESC LIMIT 1")
                          .arg(sticker_run::digits),
                      {text(station)}, result.failure, QStringLiteral("поиск последней наклейки")))
        return result;
    if (query.next())
        result.sticker = QStringLiteral("%1").arg(query.value(0).toLongLong(), sticker_run::digits,
                                                  10, QLatin1Char('0'));
    return result;
}

QString next_sticker(const QString& highest) {
    if (!sticker_run::is_sticker_number(highest))
        return {};
    const qint64 value = highest.toLongLong();
    if (value >= sticker_run::last_sticker)
        return {};
    return QStringLiteral("%1").arg(value + 1, sticker_run::digits, 10, QLatin1Char('0'));
}

} // namespace veltora
