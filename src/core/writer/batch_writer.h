#pragma once

#include "platform_file.h"
#include "record_numbers.h"
#include "record_text.h"
#include "serial_number.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace veltora {

namespace platform {
class durable_flush;
}
class background_flush;
class digest_worker;
class publish_gate;

// How a batch is cut into files and how far the progress bar stands after each.
struct batch_plan {
    int total_results = 1;  // instruments in the batch
    int results_in_app = 1; // records per file

    int parts() const;
    int records_in_part(int part) const; // part counts from 1
};

// Why a batch stopped: the file concerned (empty when the batch was refused
// before any file was opened) and the reason in words.
struct write_failure {
    QString file;
    QString reason;
    // Every file was written, but they could not be put on stable storage; `file`
    // is then the directory.
    bool flushing = false;
    // The file's name was taken when it was to be published and replacing was not
    // allowed: what stands under that name was kept, and the batch stopped.
    bool name_taken = false;
    // Files of the batch completed before the failure; they stay.
    int files_written = 0;
    // Every file was written and is on stable storage, but an earlier file that the
    // operator agreed to replace could not be removed (`file`), or its removal not
    // made durable (`file` is then the directory). Its records stand beside the new
    // batch's until it is removed by hand.
    bool earlier_file_left = false;
    // The gate was refused: no file of the batch was published, and those written
    // under temporary names are removed.
    bool refused = false;
};

// A file of the batch, once it stands under its final name.
struct published_file {
    QString name;
    qint64 size = 0;
    QString sha256; // of the bytes as written, in lowercase hex
    int records = 0;
};

class batch_writer final {
public:
    batch_writer(const record_text& text, const serial_number_run& first_number,
                 const QString& mitypeNumber, const QString& signCipher);
    // Numbers from a list and stickers per record: only these bytes are written per
    // record, the rest of the record laid out once. Stickers per record replace the
    // record text's one sticker line, and only a fit verdict carries them.
    batch_writer(const record_text& text, const record_numbers& numbers,
                 const QString& mitypeNumber, const QString& signCipher);

    // Called after every completed file with the progress bar's new value:
    // accumulated 100 / (total / per file), capped at 100, half to even.
    std::function<void(int progress)> after_file;
    // Called after every file is published, in part order: before that file's
    // after_file, or later when files wait for the gate. Only when set is each
    // file's digest computed, from the bytes as they are written.
    std::function<void(const published_file& file)> after_publish;
    // Local time at which a file is started; replaceable in tests.
    std::function<QDateTime()> clock = [] { return current_local_time(); };
    // Runs the flush that ends a batch and returns its result: in place when
    // empty. Tests make it slow or fail; the benchmark skips it.
    std::function<std::optional<QString>(const std::function<std::optional<QString>()>& flush)>
        run_flush;
    // The earlier files the operator agreed to replace, as existing_files() named
    // them. Publishing replaces a taken name only when it is one of these; any
    // other name taken at any moment before its file is published is kept, and the
    // batch stops there. Once the whole batch is on stable storage, the agreed
    // files it did not write over (its files took a later minute's names) are
    // removed, so that the folder holds the new batch only; nothing else ever is.
    QStringList agreed_replacements;
    // When set, complete files are published only once the gate opens: until
    // then they wait under temporary names (at most held_max of them; the writer
    // then waits for the gate), and the gate's refusal removes them and stops the
    // batch. The gate is settled by another thread while write() runs.
    publish_gate* gate = nullptr;
    // As many as the system lets the process keep open: a batch's files then
    // rarely wait for the journal's claims, whose commit may take as long as the
    // disk takes to write what is queued before it.
    int held_max = platform::files_held_at_most();
    // The agreed files that are gone after the last write(), in part order.
    const QStringList& removed_files() const { return removed; }
    // The names the last write() published, in part order.
    const QStringList& published_names() const { return published; }

    // The final names of the batch, stamped with the minute `started`, that already
    // exist in `directory` (other than directories), in part order: the files that
    // writing it in that minute would replace. Names are compared as the file
    // system stores them. A file started in a later minute takes a name no earlier
    // batch can have used. A directory that cannot be listed gives none; write()
    // refuses it.
    QStringList existing_files(const QString& directory, const batch_plan& plan,
                               const QDateTime& started) const;
    // Why the batch cannot be written into `directory` because a directory stands
    // under one of its final names, with whatever minute the name carries (a file's
    // minute is only known when it is started); nothing when none does. write()
    // refuses such a batch before its first file.
    std::optional<QString> directory_in_the_way(const QString& directory,
                                                const batch_plan& plan) const;

    // Writes every part into `directory`, each file stamped with the minute at
    // which it is started. Refuses, before any file is opened, a directory that
    // cannot be listed (nothing could be known of the files it would replace), one
    // holding a directory under a name of the batch, and a
    // batch whose longest name the file system would not take; removes our own
    // temporary files that an earlier run left there. Each file is written unnamed
    // (or under a hidden temporary name) and linked or renamed into place when
    // complete, so a failure never leaves a truncated file under a final name;
    // files completed before it stay. Returns nothing only once every file and
    // its directory entry are on stable storage, and the agreed earlier files it
    // did not write over are removed. A list too short for the plan or
    // a sticker run that would pass 99999999999 is refused before any file.
    std::optional<write_failure> write(const QString& directory, const batch_plan& plan);

    // One application file; returns the failure or nothing. Advances the run.
    // Within write() with a gate, the file may wait for the gate unpublished.
    std::optional<write_failure> applic_constructor(const QString& directory, int result, int part);

    // The bytes of a file other than its records, and of a record other than its
    // counter or listed number and listed sticker (a sticker run's digits
    // count here): what the size of a batch is computed from without writing it.
    qsizetype frame_size() const { return file_header.size() + file_end.size(); }
    qsizetype record_size_without_counter() const {
        return record_head.size() + record_middle.size() + record_rest.size() +
               (numbers.has_sticker_run() && sticker_slot ? sticker_run::digits : 0);
    }

private:
    struct held_file;
    struct held_files;
    // Publishes the files held so far, in part order, once the gate lets them
    // (waiting for it), or removes them all when it refuses.
    std::optional<write_failure> settle_held(const QString& directory);
    // Publishes, in part order, the held files whose digests are taken, when the
    // gate is open; the others stay held.
    std::optional<write_failure> publish_digested(const QString& directory);
    std::optional<write_failure> publish(const QString& directory, held_file& file);
    std::optional<write_failure> remove_agreed_files(const QString& directory,
                                                     platform::durable_flush& durable,
                                                     int files_written);
    std::optional<write_failure> name_too_long(const QString& directory,
                                               const batch_plan& plan) const;
    // The local time with its offset from UTC, cheaply, for callers that read it often.
    static QDateTime current_local_time();

    QByteArray file_header;
    // A record: head, number, middle, sticker, rest; without stickers per record
    // the middle and the sticker are empty and the rest holds the tail onwards.
    QByteArray record_head;   // body_part_1 and the number element's start tag with the prefix
    QByteArray record_middle; // the tail, the end tag, body_part_3 up to the sticker's start tag
    QByteArray record_rest; // the tail, the end tag and body_part_3; or from the sticker's end tag
    QByteArray file_end;
    record_numbers numbers;
    bool sticker_slot = false; // each record carries its own sticker number

    // Records laid out, and what lets the next group of the same shape
    // overwrite only its numbers; reused by every file, so allocated once.
    struct laid_out_group {
        QByteArray bytes;
        int records = 0; // records whose numbers can be overwritten in place
        int counter_size = 0;
        int sticker_size = 0;
        qint64 digest_job = 0; // its bytes are the digest worker's until this job is done
    };
    // The next `records` records laid out in `group`; returns their size.
    qsizetype lay_out(int records, laid_out_group& group);
    // Laid out in turn while earlier groups' digests are still being taken;
    // the first alone without digests.
    std::array<laid_out_group, 4> groups;
    std::size_t next_group = 0;
    QByteArray counters; // the group's numbers: counters or listed numbers
    std::vector<int> counter_ends;
    QByteArray stickers;
    std::vector<int> sticker_ends;
    QString type_for_name;
    QString cipher_for_name;
    // Decided once: typed text that would lead a file name astray stops every file.
    std::optional<QString> name_problem;
    // The agreed earlier files, those of them this write() has written over, and
    // those gone after it.
    QSet<QString> agreed;
    QSet<QString> agreed_written;
    QStringList removed;
    QStringList published;
    // During write(), when digests are asked for: the thread that computes them
    // while the bytes are being written.
    digest_worker* digests = nullptr;
    // During write(): the thread that flushes the files written so far.
    background_flush* flushes = nullptr;
    // During write(): the files complete and not yet published, and how many were.
    held_files* held = nullptr;
    int published_files = 0;
};

} // namespace veltora
