#pragma once

#include "journal_location.h"
#include "numbering.h"
#include "record_numbers.h"
#include "record_segments.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace veltora {

// The journal of batches: every batch written, its files and each record's
// instrument and sticker number, in a SQLite file or in a PostgreSQL database
// shared by a lab's workstations. A batch goes through it as:
//
//   auto opened = journal::open(location);               // opened.failure says why not
//   check_repeats(batch)                                 // the box or the tool's refusal
//   open_batch(batch) -> id   ("пишется"; stickers and instruments claimed, or refused)
//   record_file(id, file)     after each file published
//   finish_batch(id)          after the flush ("записана")
//   abort_batch(id)           when the writer stopped ("прервана")
//
// A batch's records are kept as segments of consecutive ones (record_segments.h):
// a counter run is one row however long. The database enforces the claims: its
// unique indexes refuse two held segments that start alike, and a segment that
// meets a held run is refused by the check that runs under the writers' lock
// (SQLite's write transaction, a table lock on PostgreSQL), so two workstations
// writing at once can never both take one sticker. A connection is used only by
// the thread that opened the journal.

enum class batch_status { writing, written, aborted, unfinished };
// As the operator reads it: "пишется", "записана", "прервана", "не завершена".
QString status_text(batch_status status);

// Gives each record of a batch, in order: its instrument number (whole, as the
// file holds it) and its own sticker (empty when the batch has one sticker or none).
using record_visitor = std::function<void(const QString& number, const QString& sticker)>;
using record_walk = std::function<void(const record_visitor& visit)>;
// Gives a batch's records cut into segments of consecutive ones, in order.
using segment_visitor = std::function<void(const record_segment& segment)>;
using segment_walk = std::function<void(const segment_visitor& visit)>;
// The records `walk` gives, cut into segments as they come.
segment_walk segments_of(record_walk walk);
// The records of a batch of `count` numbered by `first` (a counter run or a
// list), with their own stickers when `with_stickers`. Nothing is kept in
// memory: the segments are found again on each walk, a list's by walking its
// records, a counter run's without (journal.cpp).
segment_walk segments_of(const record_numbers& first, qint64 count, bool with_stickers);

// What the journal keeps of a batch, as the writer is about to write it.
struct batch_description {
    QString workstation; // empty: this host's name
    QString os_user;
    QString verifier;
    QString template_name;
    QString template_sha256; // hex; empty without a template
    QString type_number;
    QString modification;
    QString verification_date; // yyyy-MM-dd
    QString valid_until;       // empty or yyyy-MM-dd
    bool fit = true;
    QString cipher;
    qint64 record_count = 0;
    QString numbering; // the number run or the list, in words
    sticker_mode stickers = sticker_mode::single;
    QString single_sticker; // sticker_mode::single: the batch's one sticker, or empty
    bool allow_repeats = false;
    segment_walk segments;
};

// A number of the new batch that an earlier batch already took.
struct journal_repeat {
    enum class kind { sticker, instrument };
    kind what = kind::sticker;
    QString number;      // the sticker or the instrument number
    qint64 position = 0; // in the new batch, from 1 (0: the batch's one sticker)
    qint64 earlier_batch = 0;
    QString earlier_started_utc;
    QString earlier_verifier;
    QString earlier_file; // folder/name of the earlier file holding it; empty if none yet
};

struct journal_repeats {
    std::vector<journal_repeat> first; // the first few, stickers before instruments
    qint64 total = 0;
    bool empty() const { return total == 0; }
};

// The repeats in words, as open_batch refuses them: the first ones with the
// earlier batch's number, date, verifier and file, then how many more.
QString repeats_text(const journal_location& where, const journal_repeats& repeats);

struct journal_file {
    QString folder;
    QString name;
    qint64 size = 0;
    QString sha256; // hex, computed while writing; empty when not computed
    qint64 record_count = 0;
};

struct journal_batch {
    qint64 id = 0;
    QString started_utc;
    QString finished_utc;
    batch_status status = batch_status::writing;
    QString workstation;
    QString os_user;
    QString verifier;
    QString template_name;
    QString template_sha256;
    QString type_number;
    QString modification;
    QString verification_date;
    QString valid_until;
    bool fit = true;
    QString cipher;
    qint64 record_count = 0;
    QString numbering;
    QString sticker_mode;
    QString single_sticker;
    bool allow_repeats = false;
    QString not_uploaded_reason; // empty unless marked
    QString not_uploaded_by;
    QString not_uploaded_utc;
    int files = 0;
};

// Where a number or a sticker was written.
struct journal_hit {
    qint64 batch = 0;
    bool sticker = false; // found as a sticker, else as an instrument number
    qint64 position = 0;  // in the batch, from 1 (0: the batch's one sticker)
    QString folder;       // the file holding it; empty when none was recorded
    QString file;
    qint64 position_in_file = 0;
};

class journal final {
public:
    struct settings {
        int busy_timeout_ms = 5000; // how long SQLite waits for another writer
        // Called by open_batch once the entry is staged, just before the writers'
        // lock and the records with their claims and their check, in the open
        // transaction: tests hold rival workstations there.
        std::function<void()> between_check_and_claim;
    };
    struct opened {
        std::unique_ptr<journal> handle;
        QString failure; // what could not be opened and why
    };
    // Opens (creating or migrating the schema on first use) the journal at
    // `location` (journal_location::parse). A corrupt file, a schema newer than
    // this program's, a locked or read-only file or an unreachable server is
    // refused and left as it is.
    static opened open(const QString& location, settings how);
    static opened open(const QString& location) { return open(location, settings()); }
    ~journal();
    journal(const journal&) = delete;
    journal& operator=(const journal&) = delete;

    static constexpr int schema_version = 4;
    static constexpr int repeats_named = 10; // how many repeats are given with their facts

    struct repeats_result {
        journal_repeats repeats;
        QString failure;
    };
    // The batch's stickers and (type, instrument number, date) already taken by a
    // batch written or being written and not marked not uploaded.
    repeats_result check_repeats(const batch_description& batch);

    struct open_result {
        qint64 batch = 0;        // the new entry; 0 when refused
        journal_repeats repeats; // why it was refused, when for repeats
        QString failure;         // the refusal in words
    };
    // Records the batch as "пишется" and claims its stickers and instruments, all
    // or nothing. Refused with the repeats unless the batch allows them.
    open_result open_batch(const batch_description& batch);

    // Each returns why it failed, or an empty text.
    QString record_file(qint64 batch, const journal_file& file);
    QString finish_batch(qint64 batch);
    // The writer stopped: "прервана", keeping the files recorded so far; a batch
    // without a file releases its claims.
    QString abort_batch(qint64 batch);
    // The batch was not uploaded: its stickers and instruments are free again.
    QString mark_not_uploaded(qint64 batch, const QString& reason, const QString& who);

    struct batches_result {
        std::vector<journal_batch> batches; // newest first
        QString failure;
    };
    batches_result list_batches();

    struct files_result {
        std::vector<journal_file> files; // in order
        QString failure;
    };
    files_result files_of(qint64 batch);

    struct find_result {
        std::vector<journal_hit> hits; // at most `hits_max`, oldest first
        QString failure;
    };
    static constexpr int hits_max = 100;
    // Where an instrument number or a sticker number was written.
    find_result find(const QString& number_or_sticker);

    const journal_location& location() const { return where; }

    // SQLite: while a large batch is written, its pages are moved from the WAL
    // into the journal file on another thread (checkpoint_aside), not by the
    // commit that claims them nor by a file's record, which the writer waits for.
    // Returns why the setting failed, or an empty text; nothing on PostgreSQL.
    QString hold_checkpoints(bool held);
    // Moves the WAL's committed pages into the journal file through a connection
    // of its own, so that it may run on any thread while this one goes on
    // writing; passive: it waits for nobody. Nothing on PostgreSQL.
    QString checkpoint_aside() const;
    // SQLite: while a batch's files are published one by one, their records are
    // committed without a flush each (as record_file commits them anyway) and
    // the setting is not switched for every file; released before the batch's
    // closing commit, which is synchronous again. Nothing on PostgreSQL.
    QString hold_file_flushes(bool held);

    struct sticker_result {
        QString sticker; // empty when the workstation holds none
        QString failure;
    };
    // The highest 11-digit sticker that batches of `workstation` (empty: this
    // host) hold: written or being written, and not marked not uploaded.
    sticker_result highest_sticker(const QString& workstation);

    class connection; // the backend's session (journal.cpp)

    // One batch as list_batches gives it; no batch and no failure when there is
    // no batch `id`.
    struct batch_result {
        std::optional<journal_batch> batch;
        QString failure;
    };
    batch_result batch(qint64 id);

    // The numbers a batch starts and ends with and where its files went, for the
    // views of the journal; empty texts where the batch has none.
    struct batch_ends {
        QString first_number;
        QString last_number;
        QString first_sticker;
        QString last_sticker;
        QString folder; // of its first file
        QString failure;
    };
    batch_ends ends_of(qint64 batch);

private:
    journal(journal_location where, settings how, std::unique_ptr<connection> session);

    journal_location where;
    settings how;
    std::unique_ptr<connection> session;
    bool file_flushes_held = false;
};

// The sticker that follows `highest` on the roll; empty when `highest` is not
// 11 digits or is the last one, 99999999999.
QString next_sticker(const QString& highest);

} // namespace veltora
