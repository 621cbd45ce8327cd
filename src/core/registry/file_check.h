#pragma once

// Application files from any source checked before upload, as the registry will
// judge them: each file is read by libxml2's streaming reader and validated
// against our schema of the registry's rules (compiled into the program), in
// parallel on all cores, a file at a time per core, so that memory follows the
// number of records, never a file's size. DTDs, entities and the network are
// refused: a file is data from outside. After every file is read, the records of
// all of them are compared (the same instrument on the same date, the same
// sticker), and with a journal each file's digest and each record's instrument
// are looked up.
//
//   check_options how; how.journal = ...;
//   check_report report = check_files(files_to_check(arguments).files, how);
//   report.problem_count(), report.unreadable_files()

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veltora {

enum class check_kind {
    unreadable,            // the file could not be opened or read
    not_well_formed,       // the parser stopped: line and column
    doctype,               // a DOCTYPE (DTD, entities) is refused unread
    not_utf8,              // UTF-16, another declared encoding, or bytes that are not UTF-8
    wrong_namespace,       // the root element is not the registry's
    schema,                // the schema refused an element
    too_large,             // more bytes than the registry takes
    duplicate_instrument,  // the same instrument and date in two records
    duplicate_sticker,     // the same sticker in two records
    changed_since_written, // the journal recorded another digest
    unknown_record,        // no batch of the journal holds the instrument
    journal_failure,       // the journal could not be opened or read
};

// The problem's kind in the operator's words: "не соответствует схеме реестра".
QString check_kind_text(check_kind kind);

// Where in a file: line from 1 (0: the whole file), the record (the result
// element) from 1 (0: outside any record).
struct check_place {
    QString file;
    qint64 line = 0;
    qint64 column = 0;
    qint64 record = 0;
};

struct check_problem {
    check_kind kind = check_kind::schema;
    check_place place;
    QString element;   // the element refused, as the schema names it
    QString field;     // the field in the operator's words, where the rules table has it
    QString rule;      // the rule in the operator's words, else the parser's or schema's message
    check_place other; // duplicates: the first place the value was seen
};

// "файл.xml:12: запись 3: Шифр знака поверки — от 1 до 3 заглавных русских
// букв А–Я": one line of a report, the file's own values shown escaped.
QString check_problem_line(const check_problem& problem);

// What the cross-file and journal checks need of a record, its texts kept in
// the file's one buffer: memory follows the records, a few dozen bytes each.
struct checked_record {
    qint64 line = 0;
    quint32 offset = 0; // of the type's bytes in file_report::key_text
    // Bytes of mitypeNumber (or the title in its place), of manufactureNum or
    // inventoryNum, of vrfDate and of stickerNum, one after another.
    quint16 type_size = 0;
    quint16 number_size = 0;
    quint16 date_size = 0;
    quint16 sticker_size = 0;
};

struct file_report {
    QString path;
    qint64 size = 0;
    qint64 records = 0;
    bool readable = true;
    QString sha256;                      // lowercase hex of the bytes read; empty unless asked for
    std::vector<check_problem> problems; // the first `kept_per_file`
    qint64 more_problems = 0;            // beyond those kept
    std::vector<checked_record> keys;    // every record, for the checks across files
    std::string key_text;                // the records' texts, UTF-8

    // The instrument (type, number, date) as one key, and the record's texts.
    std::string_view instrument_of(const checked_record& record) const;
    std::string_view sticker_of(const checked_record& record) const;
    QString type_of(const checked_record& record) const;
    QString number_of(const checked_record& record) const;
    QString date_of(const checked_record& record) const;
};

constexpr int kept_per_file = 50;

// The schema of the registry's rules as libxml2 compiled it; one for all threads.
class registry_schema final {
public:
    registry_schema();
    ~registry_schema();
    registry_schema(const registry_schema&) = delete;
    registry_schema& operator=(const registry_schema&) = delete;
    bool loaded() const { return compiled != nullptr; }
    void* handle() const { return compiled; }

private:
    void* compiled = nullptr; // xmlSchemaPtr, read-only once compiled
};

// One file read and validated; `digest` asks for its SHA-256 on the same pass.
file_report check_file(const QString& path, const registry_schema& schema, bool digest);

struct check_options {
    QString journal; // journal_location's text; empty: no journal check
    int threads = 0; // 0: every core
    // Called after each file from the thread that read it, in no order.
    std::function<void(int done, int total)> progress;
    const std::atomic<bool>* stop = nullptr; // set: files not started are left unread
};

struct check_report {
    std::vector<file_report> files;    // in the order given
    std::vector<check_problem> across; // duplicates and the journal's findings, capped
    qint64 more_across = 0;
    bool stopped = false;

    qint64 problem_count() const;
    qint64 record_count() const;
    int unreadable_files() const;
    // Every problem, file by file and then across files, capped as the lines are.
    std::vector<check_problem> all_problems() const;
};

check_report check_files(const QStringList& paths, const check_options& how);

// The files named: each FILE as given, each DIR's *.xml (not its subfolders),
// sorted by name. A name that is neither is reported as unreadable by the check.
QStringList files_to_check(const QStringList& arguments);

} // namespace veltora
