#pragma once

#include "record_text.h"
#include "serial_number.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace veltora {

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
};

class batch_writer final {
public:
    batch_writer(const record_text& text, const serial_number_run& first_number,
                 const QString& mitypeNumber, const QString& signCipher);

    // Called after every completed file with the progress bar's new value:
    // accumulated 100 / (total / per file), capped at 100, half to even.
    std::function<void(int progress)> after_file;
    // Local time at which a file is started; replaceable in tests.
    std::function<QDateTime()> clock = [] { return current_local_time(); };
    // Runs the flush that ends a batch and returns its result: in place when
    // empty. Tests make it slow or fail; the benchmark skips it.
    std::function<std::optional<QString>(const std::function<std::optional<QString>()>& flush)>
        run_flush;

    // The final names of the batch, stamped with the minute `started`, that already
    // exist in `directory`, in part order: the files that writing it in that minute
    // would replace. A file started in a later minute takes a name no earlier
    // batch can have used.
    QStringList existing_files(const QString& directory, const batch_plan& plan,
                               const QDateTime& started) const;

    // Writes every part into `directory`, each file stamped with the minute at
    // which it is started. Refuses, before any file is opened, a batch whose
    // longest name the file system would not take. Each file is written unnamed
    // (or under a hidden temporary name) and linked or renamed into place when
    // complete, so a failure never leaves a truncated file under a final name;
    // files completed before it stay. Returns nothing only once every file and
    // its directory entry are on stable storage.
    std::optional<write_failure> write(const QString& directory, const batch_plan& plan);

    // One application file; returns the failure or nothing. Advances the run.
    std::optional<write_failure> applic_constructor(const QString& directory, int result, int part);

    // The bytes of a file other than its records, and of a record other than its
    // counter: what the size of a batch is computed from without writing it.
    qsizetype frame_size() const { return file_header.size() + file_end.size(); }
    qsizetype record_size_without_counter() const {
        return record_head.size() + record_rest.size();
    }

private:
    std::optional<write_failure> name_too_long(const QString& directory,
                                               const batch_plan& plan) const;
    // The local time with its offset from UTC, cheaply, for callers that read it often.
    static QDateTime current_local_time();

    QByteArray file_header;
    QByteArray record_head; // body_part_1 and the number element's start tag with the prefix
    QByteArray record_rest; // the tail, the end tag and body_part_3
    QByteArray file_end;
    serial_number_run run;

    // The next `records` records laid out in group_of_records; returns their size.
    qsizetype lay_out(int records);
    QByteArray group_of_records; // reused by every file, so it is allocated once
    int laid_out_records = 0;    // records whose counters can be overwritten in place
    int laid_out_counter_size = 0;
    QByteArray counters;
    std::vector<int> counter_ends;
    QString type_for_name;
    QString cipher_for_name;
    // Decided once: typed text that would lead a file name astray stops every file.
    std::optional<QString> name_problem;
};

} // namespace veltora
