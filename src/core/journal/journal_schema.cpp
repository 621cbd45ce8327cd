#include "journal_schema.h"

namespace veltora {

std::vector<QStringList> journal_schema_steps(const QString& id_column, bool sqlite) {
    QStringList first = {
        QStringLiteral("CREATE TABLE journal_schema (version INTEGER NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE batches (id %1, started_utc TEXT NOT NULL, finished_utc TEXT, "
            "status TEXT NOT NULL, host TEXT NOT NULL, boot TEXT NOT NULL, "
            "process_id BIGINT NOT NULL, process_started TEXT NOT NULL, "
            "workstation TEXT NOT NULL, os_user TEXT NOT NULL, verifier TEXT NOT NULL, "
            "template_name TEXT NOT NULL, template_sha256 TEXT NOT NULL, "
            "type_number TEXT NOT NULL, modification TEXT NOT NULL, "
            "verification_date TEXT NOT NULL, valid_until TEXT NOT NULL, fit SMALLINT NOT NULL, "
            "cipher TEXT NOT NULL, record_count BIGINT NOT NULL, numbering TEXT NOT NULL, "
            "sticker_mode TEXT NOT NULL, single_sticker TEXT NOT NULL, "
            "allow_repeats SMALLINT NOT NULL, not_uploaded_reason TEXT, not_uploaded_by TEXT, "
            "not_uploaded_utc TEXT)")
            .arg(id_column),
        // A batch's one sticker is found without a record per instrument.
        QStringLiteral("CREATE INDEX batches_by_single_sticker ON batches (single_sticker) "
                       "WHERE single_sticker <> ''"),
        // A record's file is the one whose positions hold it: records are written
        // once, before the first file, and never updated.
        QStringLiteral("CREATE TABLE files (batch_id BIGINT NOT NULL REFERENCES batches (id), "
                       "sequence INTEGER NOT NULL, folder TEXT NOT NULL, name TEXT NOT NULL, "
                       "size BIGINT NOT NULL, sha256 TEXT NOT NULL, record_count BIGINT NOT NULL, "
                       "first_position BIGINT NOT NULL, PRIMARY KEY (batch_id, sequence))"),
        QStringLiteral("CREATE TABLE records (batch_id BIGINT NOT NULL, position BIGINT NOT NULL, "
                       "instrument_number TEXT NOT NULL, sticker_number TEXT NOT NULL, "
                       "PRIMARY KEY (batch_id, position))"),
        QStringLiteral("CREATE INDEX records_by_instrument ON records (instrument_number)"),
        QStringLiteral("CREATE INDEX records_by_sticker ON records (sticker_number) "
                       "WHERE sticker_number <> ''"),
        // What batches written or being written hold: one row per sticker and per
        // (type, instrument, date), so that the database refuses a second claim.
        QStringLiteral("CREATE TABLE sticker_claims (sticker_number TEXT NOT NULL PRIMARY KEY, "
                       "batch_id BIGINT NOT NULL)"),
        QStringLiteral("CREATE INDEX sticker_claims_by_batch ON sticker_claims (batch_id)"),
        QStringLiteral("CREATE TABLE instrument_claims (type_number TEXT NOT NULL, "
                       "instrument_number TEXT NOT NULL, verification_date TEXT NOT NULL, "
                       "batch_id BIGINT NOT NULL, "
                       "PRIMARY KEY (type_number, instrument_number, verification_date))"),
        QStringLiteral("CREATE INDEX instrument_claims_by_batch ON instrument_claims (batch_id)"),
    };

    // Version 2: a batch costs fewer trees to write. A claim's unique key is its
    // table (WITHOUT ROWID on SQLite), records likewise, and the claims lose their
    // index by batch: a batch releases its claims through its own records, by
    // the claims' key.
    QStringList second;
    const QString keyed_only = sqlite ? QStringLiteral(" WITHOUT ROWID") : QString();
    const auto rebuilt = [&](const QString& table, const QString& columns,
                             const QString& definition) {
        if (!sqlite)
            return;
        second << QStringLiteral("CREATE TABLE %1_v2 (%2)%3").arg(table, definition, keyed_only)
               << QStringLiteral("INSERT INTO %1_v2 (%2) SELECT %2 FROM %1").arg(table, columns)
               << QStringLiteral("DROP TABLE %1").arg(table)
               << QStringLiteral("ALTER TABLE %1_v2 RENAME TO %1").arg(table);
    };
    second << QStringLiteral("DROP INDEX sticker_claims_by_batch")
           << QStringLiteral("DROP INDEX instrument_claims_by_batch");
    rebuilt(QStringLiteral("records"),
            QStringLiteral("batch_id, position, instrument_number, sticker_number"),
            QStringLiteral("batch_id BIGINT NOT NULL, position BIGINT NOT NULL, "
                           "instrument_number TEXT NOT NULL, sticker_number TEXT NOT NULL, "
                           "PRIMARY KEY (batch_id, position)"));
    rebuilt(QStringLiteral("sticker_claims"), QStringLiteral("sticker_number, batch_id"),
            QStringLiteral("sticker_number TEXT NOT NULL PRIMARY KEY, batch_id BIGINT NOT NULL"));
    rebuilt(QStringLiteral("instrument_claims"),
            QStringLiteral("type_number, instrument_number, verification_date, batch_id"),
            QStringLiteral("type_number TEXT NOT NULL, instrument_number TEXT NOT NULL, "
                           "verification_date TEXT NOT NULL, batch_id BIGINT NOT NULL, "
                           "PRIMARY KEY (type_number, instrument_number, verification_date)"));
    if (sqlite)
        // Dropped with the table they indexed.
        second << QStringLiteral("CREATE INDEX records_by_instrument ON records "
                                 "(instrument_number)")
               << QStringLiteral("CREATE INDEX records_by_sticker ON records (sticker_number) "
                                 "WHERE sticker_number <> ''");

    // Version 3: one row per record carries its claims, so that a batch costs
    // one row and two index entries per record instead of five trees. A record
    // holds its sticker while sticker_claim is set and its (type, instrument,
    // date) while instrument_claim names the batch's claim group; a released
    // record's claims are NULL, which a unique index never compares equal. The
    // same indexes answer a search by number or sticker. A batch's one sticker
    // is a record at position 0 without an instrument number.
    QStringList third = {
        QStringLiteral("CREATE TABLE claim_groups (id %1, type_number TEXT NOT NULL, "
                       "verification_date TEXT NOT NULL)")
            .arg(id_column),
        QStringLiteral("CREATE UNIQUE INDEX claim_groups_by_key ON claim_groups (type_number, "
                       "verification_date)"),
        QStringLiteral("INSERT INTO claim_groups (type_number, verification_date) SELECT DISTINCT "
                       "type_number, verification_date FROM instrument_claims"),
        QStringLiteral("ALTER TABLE records ADD COLUMN sticker_claim SMALLINT"),
        QStringLiteral("ALTER TABLE records ADD COLUMN instrument_claim BIGINT"),
        // The claims move to the first record of their batch holding the number.
        // Each statement joins on whole keys (a claim's primary key, the batch's
        // own type and date) and groups once, so that a journal of millions of
        // records migrates in seconds, not in a probe of its batch per record.
        QStringLiteral("UPDATE records SET sticker_claim = 1 WHERE (batch_id, position) IN (SELECT "
                       "r.batch_id, MIN(r.position) FROM records r JOIN sticker_claims c ON "
                       "c.sticker_number = r.sticker_number AND c.batch_id = r.batch_id WHERE "
                       "r.sticker_number <> '' GROUP BY r.batch_id, r.sticker_number)"),
        QStringLiteral(
            "UPDATE records SET instrument_claim = (SELECT g.id FROM batches b JOIN claim_groups "
            "g ON g.type_number = b.type_number AND g.verification_date = b.verification_date "
            "WHERE b.id = records.batch_id) WHERE (batch_id, position) IN (SELECT r.batch_id, "
            "MIN(r.position) FROM records r JOIN batches b ON b.id = r.batch_id JOIN "
            "instrument_claims c ON c.type_number = b.type_number AND c.instrument_number = "
            "r.instrument_number AND c.verification_date = b.verification_date AND c.batch_id = "
            "r.batch_id GROUP BY r.batch_id, r.instrument_number)"),
        QStringLiteral(
            "INSERT INTO records (batch_id, position, instrument_number, sticker_number, "
            "sticker_claim) SELECT b.id, 0, '', b.single_sticker, CASE WHEN EXISTS (SELECT 1 FROM "
            "sticker_claims c WHERE c.sticker_number = b.single_sticker AND c.batch_id = b.id) "
            "THEN 1 END FROM batches b WHERE b.single_sticker <> ''"),
        QStringLiteral("DROP TABLE sticker_claims"),
        QStringLiteral("DROP TABLE instrument_claims"),
        QStringLiteral("DROP INDEX batches_by_single_sticker"),
        QStringLiteral("DROP INDEX records_by_instrument"),
        QStringLiteral("DROP INDEX records_by_sticker"),
        QStringLiteral("CREATE UNIQUE INDEX records_by_instrument ON records (instrument_number, "
                       "instrument_claim)"),
        QStringLiteral("CREATE UNIQUE INDEX records_by_sticker ON records (sticker_number, "
                       "sticker_claim) WHERE sticker_number <> ''"),
    };

    // Version 4: a batch's records are kept as segments of consecutive records
    // (record_segments.h), so that a counter run with a sticker run is one row
    // however long, and a list as many rows as its runs of consecutive numbers.
    // A number or sticker is keyed by its head, tail and the width and value of
    // its counting digits; a segment holds [first, last] of them. As before, a
    // segment holds its stickers while sticker_claim is set and its numbers
    // while instrument_claim names the batch's claim group. The unique indexes
    // refuse two held segments that start at one number; the overlap of a held
    // run with another segment is checked under the writers' lock (journal.cpp),
    // through the indexes of runs, which hold only segments of more than one
    // record. The records move here from their table in the program, which keys
    // their texts (journal.cpp), and the table is dropped there.
    const QString segment_table =
        QStringLiteral("CREATE TABLE segments (batch_id BIGINT NOT NULL, "
                       "first_position BIGINT NOT NULL, record_count BIGINT NOT NULL, "
                       "number_head TEXT, number_tail TEXT, number_width INTEGER, "
                       "number_first BIGINT, number_last BIGINT, sticker_head TEXT, "
                       "sticker_tail TEXT, sticker_width INTEGER, sticker_first BIGINT, "
                       "sticker_last BIGINT, sticker_claim SMALLINT, instrument_claim BIGINT, "
                       "PRIMARY KEY (batch_id, first_position))") +
        keyed_only;
    QStringList fourth = {segment_table};
    for (const QString& kind : {QStringLiteral("number"), QStringLiteral("sticker")}) {
        const QString claim = kind == QLatin1String("number") ? QStringLiteral("instrument_claim")
                                                              : QStringLiteral("sticker_claim");
        const QString key = QStringLiteral("%1_head, %1_tail, %1_width, %1_first").arg(kind);
        fourth << QStringLiteral("CREATE UNIQUE INDEX segments_by_%1 ON segments (%2, %3) WHERE "
                                 "%1_head IS NOT NULL")
                      .arg(kind, key, claim)
               << QStringLiteral("CREATE INDEX runs_by_%1 ON segments (%2) WHERE record_count > 1 "
                                 "AND %1_head IS NOT NULL")
                      .arg(kind, key)
               << QStringLiteral("CREATE INDEX held_runs_by_%1 ON segments (%2, %3) WHERE "
                                 "record_count > 1 AND %2 IS NOT NULL")
                      .arg(kind, claim, key);
    }
    return {first, second, third, fourth};
}

} // namespace veltora
