#include "journal.h"
#include "system_error.h"

#include "journal_schema.h"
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

record_walk walk_of(const record_numbers& first, qint64 count) {
    return [first, count](const record_visitor& visit) {
        record_numbers numbers = first;
        for (qint64 record = 0; record < count; ++record) {
            visit(numbers.current_number(), numbers.current_sticker());
            numbers.advance();
        }
    };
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
    for (int step = *found; step < journal::schema_version; ++step)
        for (const QString& statement : steps.at(step))
            if (!session.run(statement, {}, failed, QStringLiteral("создание таблиц"))) {
                session.rollback();
                return failed;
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

// PostgreSQL: a batch's records go in chunks of `array_rows`, each chunk two
// bound texts that the server unpacks: a few statements per batch, and no value
// bound per record (the server parses and plans every statement's values as text).
constexpr int array_rows = 50000;

// The two arrays, the numbers and the stickers, are unnested by the server.
// An element of an array literal: quoted, its quote and backslash escaped.
void append_element(QString& array, const QString& value) {
    if (array.size() > 1)
        array += QLatin1Char(',');
    array += QLatin1Char('"');
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            array += QLatin1Char('\\');
        array += c;
    }
    array += QLatin1Char('"');
}

// Whether staged records hold their numbers: a batch being opened holds its
// stickers and its (type, instrument, date), through its claim group; a batch
// only checked for repeats, or allowed to repeat, holds none as it is staged.
struct record_claims {
    bool held = false;
    qint64 group = 0;

    QVariant sticker() const { return held ? QVariant(1) : QVariant(QVariant::Int); }
    QVariant instrument() const { return held ? QVariant(group) : QVariant(QVariant::LongLong); }
};

// SQLite: the records go in statements of `rows_per_insert` rows, prepared once
// and stepped over and over, each text bound as the UTF-8 bytes SQLite stores,
// straight through SQLite's own interface (the handle of Qt's connection, whose
// driver is the system's SQLite, as ours is): a record then costs little beyond
// SQLite's insert, as a statement's own cost is shared by its rows.
class sqlite_records final {
public:
    explicit sqlite_records(const journal::connection& session)
        : session(session) {
        const QVariant handle = session.database().driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            database = *static_cast<sqlite3* const*>(handle.constData());
        many = prepare(rows_per_insert);
        one = prepare(1);
    }
    ~sqlite_records() {
        sqlite3_finalize(many);
        sqlite3_finalize(one);
    }
    sqlite_records(const sqlite_records&) = delete;
    sqlite_records& operator=(const sqlite_records&) = delete;

    bool stage(qint64 id, const batch_description& batch, const record_claims& claims,
               QString& failed) {
        if (!many || !one)
            return fail(failed);
        std::vector<std::pair<QByteArray, QByteArray>> rows(rows_per_insert);
        int filled = 0;
        qint64 next_position = 1;
        bool ok = true;
        // Binds rows `from` to `from + count` to `statement`'s places and steps it.
        const auto insert = [&](sqlite3_stmt* statement, int from, int count) {
            for (int row = 0; row < count; ++row) {
                const int first = row * columns;
                const QByteArray& number = rows[from + row].first;
                const QByteArray& sticker = rows[from + row].second;
                sqlite3_bind_int64(statement, first + 1, id);
                sqlite3_bind_int64(statement, first + 2, next_position++);
                sqlite3_bind_text(statement, first + 3, number.constData(), number.size(),
                                  SQLITE_STATIC);
                sqlite3_bind_text(statement, first + 4, sticker.constData(), sticker.size(),
                                  SQLITE_STATIC);
                if (claims.held && !sticker.isEmpty())
                    sqlite3_bind_int(statement, first + 5, 1);
                else
                    sqlite3_bind_null(statement, first + 5);
                if (claims.held)
                    sqlite3_bind_int64(statement, first + 6, claims.group);
                else
                    sqlite3_bind_null(statement, first + 6);
            }
            ok = sqlite3_step(statement) == SQLITE_DONE;
            sqlite3_reset(statement);
        };
        batch.records([&](const QString& number, const QString& sticker) {
            if (!ok)
                return;
            rows[filled].first = number.toUtf8();
            rows[filled].second = sticker.toUtf8();
            if (++filled == rows_per_insert) {
                insert(many, 0, rows_per_insert);
                filled = 0;
            }
        });
        for (int row = 0; row < filled && ok; ++row)
            insert(one, row, 1);
        return ok || fail(failed);
    }

private:
    static constexpr int columns = 6;
    static constexpr int rows_per_insert = 200;

    sqlite3_stmt* prepare(int rows) const {
        if (!database)
            return nullptr;
        QByteArray sql = "INSERT INTO records (batch_id, position, instrument_number, "
                         "sticker_number, sticker_claim, instrument_claim) VALUES ";
        for (int row = 0; row < rows; ++row)
            sql += row == 0 ? "(?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?)";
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
};

bool stage_records_as_arrays(const journal::connection& session, qint64 id,
                             const batch_description& batch, const record_claims& claims,
                             QString& failed) {
    QString numbers = QStringLiteral("{");
    QString stickers = QStringLiteral("{");
    qint64 first_position = 1;
    qint64 rows = 0;
    bool ok = true;
    const auto flush = [&] {
        if (!ok || rows == 0)
            return;
        numbers += QLatin1Char('}');
        stickers += QLatin1Char('}');
        ok = session.run(
            QStringLiteral("INSERT INTO records (batch_id, position, instrument_number, "
                           "sticker_number, sticker_claim, instrument_claim) SELECT ?, ? + r.k - "
                           "1, r.number, r.sticker, CASE WHEN r.sticker <> '' THEN CAST(? AS "
                           "SMALLINT) END, CAST(? AS BIGINT) FROM unnest(CAST(? AS TEXT[]), "
                           "CAST(? AS TEXT[])) WITH ORDINALITY AS r(number, sticker, k)"),
            {id, first_position, claims.sticker(), claims.instrument(), numbers, stickers}, failed,
            QStringLiteral("запись номеров"));
        first_position += rows;
        rows = 0;
        numbers = QStringLiteral("{");
        stickers = QStringLiteral("{");
    };
    batch.records([&](const QString& number, const QString& sticker) {
        if (!ok)
            return;
        append_element(numbers, number);
        append_element(stickers, sticker);
        if (++rows == array_rows)
            flush();
    });
    flush();
    return ok;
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

// The batch's records, and its one sticker as the record at position 0.
bool stage_records(const journal::connection& session, qint64 id, const batch_description& batch,
                   const record_claims& claims, QString& failed) {
    if (batch.stickers == sticker_mode::single && !batch.single_sticker.isEmpty() &&
        !session.run(QStringLiteral("INSERT INTO records (batch_id, position, instrument_number, "
                                    "sticker_number, sticker_claim) VALUES (?, 0, '', ?, "
                                    "CAST(? AS SMALLINT))"),
                     {id, batch.single_sticker, claims.sticker()}, failed,
                     QStringLiteral("занятие наклейки")))
        return false;
    return session.sqlite() ? sqlite_records(session).stage(id, batch, claims, failed)
                            : stage_records_as_arrays(session, id, batch, claims, failed);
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

// The earlier batch's date, verifier and the file holding the repeated number.
void add_earlier_facts(const journal::connection& session, journal_repeat& repeat) {
    QSqlQuery batch(session.database());
    QString failed;
    if (session.run(batch, QStringLiteral("SELECT started_utc, verifier FROM batches WHERE id = ?"),
                    {repeat.earlier_batch}, failed, QString()) &&
        batch.next()) {
        repeat.earlier_started_utc = batch.value(0).toString();
        repeat.earlier_verifier = batch.value(1).toString();
    }
    QSqlQuery record(session.database());
    const bool sticker = repeat.what == journal_repeat::kind::sticker;
    qint64 earlier_position = 0;
    if (session.run(record,
                    sticker ? QStringLiteral("SELECT MIN(position) FROM records WHERE batch_id = ? "
                                             "AND sticker_number = ? AND sticker_number <> ''")
                            : QStringLiteral("SELECT MIN(position) FROM records WHERE batch_id = ? "
                                             "AND instrument_number = ?"),
                    {repeat.earlier_batch, repeat.number}, failed, QString()) &&
        record.next())
        earlier_position = record.value(0).toLongLong();
    repeat.earlier_file = file_holding(session, repeat.earlier_batch, earlier_position);
}

// The staged batch's numbers that live claims already hold; `group` is the
// batch's claim group, 0 when no batch has had one.
bool find_repeats(const journal::connection& session, qint64 id, qint64 group,
                  journal_repeats& found, QString& failed) {
    found = {};
    // Driven from the new batch's records, one probe of a claim's key each: a
    // correlated subquery keeps that order on both backends whatever the
    // statistics say of a batch not yet analysed (a join let PostgreSQL scan
    // every claim of the type and date once per record). The staged records
    // hold nothing, so that they never find themselves.
    const QString sticker_join = QStringLiteral(
        "FROM (SELECT r.position AS position, r.sticker_number AS number, (SELECT c.batch_id "
        "FROM records c WHERE c.sticker_number = r.sticker_number AND c.sticker_number <> '' AND "
        "c.sticker_claim = 1) AS earlier FROM records r WHERE r.batch_id = ? AND "
        "r.sticker_number <> '') x WHERE x.earlier IS NOT NULL");
    const QString instrument_join = QStringLiteral(
        "FROM (SELECT r.position AS position, r.instrument_number AS number, (SELECT c.batch_id "
        "FROM records c WHERE c.instrument_number = r.instrument_number AND c.instrument_claim = "
        "?) AS earlier FROM records r WHERE r.batch_id = ? AND r.position > 0) x WHERE x.earlier "
        "IS NOT NULL");
    const QString doing = QStringLiteral("поиск повторов");

    const auto collect = [&](journal_repeat::kind what, const QString& sql,
                             const QVariantList& values) {
        QSqlQuery count(session.database());
        if (!session.run(count, QStringLiteral("SELECT COUNT(*) ") + sql, values, failed, doing) ||
            !count.next())
            return false;
        found.total += count.value(0).toLongLong();
        const int room = journal::repeats_named - int(found.first.size());
        if (room <= 0)
            return true;
        QSqlQuery rows(session.database());
        if (!session.run(rows,
                         QStringLiteral("SELECT x.position, x.number, x.earlier ") + sql +
                             QStringLiteral(" ORDER BY x.position LIMIT %1").arg(room),
                         values, failed, doing))
            return false;
        while (rows.next()) {
            journal_repeat repeat;
            repeat.what = what;
            repeat.position = rows.value(0).toLongLong();
            repeat.number = rows.value(1).toString();
            repeat.earlier_batch = rows.value(2).toLongLong();
            found.first.push_back(repeat);
        }
        return true;
    };

    if (!collect(journal_repeat::kind::sticker, sticker_join, {id}) ||
        (group > 0 && !collect(journal_repeat::kind::instrument, instrument_join, {group, id})))
        return false;
    for (journal_repeat& repeat : found.first)
        add_earlier_facts(session, repeat);
    return true;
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
    return session.run(QStringLiteral("UPDATE records SET sticker_claim = NULL, instrument_claim = "
                                      "NULL WHERE batch_id = ? AND (sticker_claim IS NOT NULL OR "
                                      "instrument_claim IS NOT NULL)"),
                       {batch}, failed, QStringLiteral("освобождение номеров"));
}

// A batch allowed to repeat holds only what nobody holds, each number once:
// its other numbers stay with the batch that took them first.
bool claim_free_numbers(const journal::connection& session, qint64 batch, qint64 group,
                        QString& failed) {
    return session.run(
               QStringLiteral(
                   "UPDATE records SET sticker_claim = 1 WHERE batch_id = ? AND sticker_number <> "
                   "'' AND position = (SELECT MIN(s.position) FROM records s WHERE s.batch_id = "
                   "records.batch_id AND s.sticker_number = records.sticker_number AND "
                   "s.sticker_number <> '') AND NOT EXISTS (SELECT 1 FROM records c WHERE "
                   "c.sticker_number = records.sticker_number AND c.sticker_number <> '' AND "
                   "c.sticker_claim = 1)"),
               {batch}, failed, QStringLiteral("занятие наклеек")) &&
           session.run(
               QStringLiteral(
                   "UPDATE records SET instrument_claim = ? WHERE batch_id = ? AND position > 0 "
                   "AND position = (SELECT MIN(s.position) FROM records s WHERE s.batch_id = "
                   "records.batch_id AND s.instrument_number = records.instrument_number AND "
                   "s.position > 0) AND NOT EXISTS (SELECT 1 FROM records c WHERE "
                   "c.instrument_number = records.instrument_number AND c.instrument_claim = ?)"),
               {group, batch, group}, failed, QStringLiteral("занятие номеров"));
}

} // namespace

journal::repeats_result journal::check_repeats(const batch_description& batch) {
    repeats_result result;
    if (!session->begin(result.failure))
        return result;
    const qint64 id = stage_entry(*session, batch, result.failure);
    const qint64 group = id != 0 ? claim_group(*session, batch, false, result.failure) : -1;
    if (group >= 0 && stage_records(*session, id, batch, record_claims(), result.failure))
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
    // The records are staged holding their numbers, and the claims are the
    // check: the unique indexes refuse a number that a batch holds, in the one
    // pass that writes them, and the repeats are looked up for their words only
    // after such a refusal.
    QString claim_failure;
    const bool claimed =
        batch.allow_repeats
            ? stage_records(*session, id, batch, record_claims(), claim_failure) &&
                  claim_free_numbers(*session, id, group, claim_failure)
            : stage_records(*session, id, batch, record_claims{true, group}, claim_failure);
    if (claimed && session->commit(claim_failure)) {
        result.batch = id;
        return result;
    }
    session->rollback();
    // An earlier batch or another workstation holds some of these numbers (a
    // PostgreSQL writer waits on the unique index until the other commits), or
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
    QSqlQuery query(session->database());
    if (!session->run(
            query,
            QStringLiteral(
                "SELECT batch_id, position, 0 FROM records WHERE instrument_number = ? AND "
                "position > 0 "
                "UNION ALL SELECT batch_id, position, 1 FROM records WHERE sticker_number = ? AND "
                "sticker_number <> '' "
                "ORDER BY 1, 2 LIMIT %1")
                .arg(hits_max),
            {text(wanted), text(wanted)}, result.failure, QStringLiteral("поиск номера")))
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
    QSqlQuery records(session->database());
    if (!session->run(records,
                      QStringLiteral("SELECT instrument_number, sticker_number FROM records WHERE "
                                     "batch_id = ? AND (position = 1 OR position = (SELECT "
                                     "MAX(position) FROM records WHERE batch_id = ?)) ORDER BY "
                                     "position"),
                      {batch, batch}, ends.failure, QStringLiteral("чтение номеров")))
        return ends;
    if (records.next()) {
        ends.first_number = ends.last_number = records.value(0).toString();
        ends.first_sticker = ends.last_sticker = records.value(1).toString();
    }
    if (records.next()) {
        ends.last_number = records.value(0).toString();
        ends.last_sticker = records.value(1).toString();
    }
    records.finish();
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
    // Stickers of a sticker's length in descending order: among digits that is the
    // numeric order, and the first all-digit one is the highest.
    QSqlQuery query(session->database());
    if (!session->run(query,
                      QStringLiteral("SELECT r.sticker_number FROM records r JOIN batches b "
                                     "ON b.id = r.batch_id WHERE b.workstation = ? AND "
                                     "r.sticker_number <> '' AND r.sticker_claim = 1 AND "
                                     "length(r.sticker_number) = %1 "
                                     "ORDER BY r.sticker_number DESC")
                          .arg(sticker_run::digits),
                      {text(station)}, result.failure, QStringLiteral("поиск последней наклейки")))
        return result;
    while (query.next()) {
        const QString sticker = query.value(0).toString();
        if (sticker_run::is_sticker_number(sticker)) {
            result.sticker = sticker;
            break;
        }
    }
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
