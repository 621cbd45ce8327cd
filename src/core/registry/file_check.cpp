#include "file_check.h"

#include "journal.h"
#include "problem_list.h"
#include "registry_rules.h"
#include "sha256_digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

namespace veltora {

// The schema's text, compiled into the program (registry_schema_text.cpp is
// generated from schema/registry_import.xsd), so that no file beside it is trusted.
extern const char registry_schema_text[];
extern const int registry_schema_size;

namespace {

constexpr qint64 read_chunk = 64 * 1024;
constexpr std::size_t kept_across = 1000;

const char* utf8(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

bool same(const xmlChar* a, const char* b) {
    return a && std::strcmp(utf8(a), b) == 0;
}

// The rules table's row for an element the schema refused, by its parent and
// name: "se/typeNum" before "typeNum". An instrument given by its inventory
// number is judged by the same row as one given by its serial number.
const registry_rule_row* rule_row_of(const char* parent, const char* name) {
    QByteArray element(name);
    if (element == "inventoryNum")
        element = "manufactureNum";
    const QByteArray qualified = QByteArray(parent ? parent : "") + '/' + element;
    const std::vector<registry_rule_row>& rows = registry_rules();
    for (const QByteArray& wanted : {qualified, element}) {
        const auto found =
            std::find_if(rows.begin(), rows.end(), [&](const registry_rule_row& row) {
                return wanted == row.element && &row != &registry_file_rule();
            });
        if (found != rows.end())
            return &*found;
    }
    return nullptr;
}

// One file's pass: the bytes as they are read (digest, first bytes judged before
// the parser sees them) and the reader's findings.
class file_pass final {
public:
    file_pass(const QString& path, bool digest)
        : file(path)
        , digest_wanted(digest) {
        report.path = path;
    }

    void run(const registry_schema& schema);
    file_report report;

private:
    static int read_bytes(void* context, char* buffer, int size);
    static void on_error(void* context, xmlErrorPtr error);
    void problem(check_problem found);
    void pending_problem(check_problem found, bool facet);
    void settle(qint64 line, const xmlChar* name);
    void resolve(check_problem& found, bool facet, const xmlChar* parent, const xmlChar* name);
    bool prolog_refused();
    void error(const xmlError& error);
    void read_document(xmlTextReaderPtr reader);

    QFile file;
    bool digest_wanted;
    sha256_digest digest;
    QByteArray head; // the first bytes, given to the parser before the rest
    qint64 head_given = 0;
    bool read_failed = false;
    QString read_failure;

    // The element names by depth, while inside them.
    std::vector<const xmlChar*> path;
    bool in_record = false;
    // Problems whose record (and, for a facet, rule) wait for the walk to reach
    // their line: indexes into report.problems, in the document's order.
    struct pending {
        std::size_t index;
        bool facet;
    };
    std::deque<pending> unsettled;
    // The last elements the walk entered, for errors the reader raises only
    // once the walk is past an element (a value longer than its parse chunk).
    struct entered {
        qint64 line;
        const xmlChar* name;
        const xmlChar* parent;
        qint64 record;
    };
    std::deque<entered> recent;
    qint64 walked_line = 0;
    qint64 last_facet_line = 0;
    QString last_facet_element;
    bool parse_failed = false;
    bool refused = false; // stop reading: DOCTYPE or a foreign root
};

void file_pass::problem(check_problem found) {
    found.place.file = report.path;
    if (report.problems.size() < std::size_t(kept_per_file))
        report.problems.push_back(std::move(found));
    else
        ++report.more_problems;
}

void file_pass::resolve(check_problem& found, bool facet, const xmlChar* parent,
                        const xmlChar* name) {
    if (!facet || !name || found.element != QLatin1String(utf8(name)))
        return;
    if (const registry_rule_row* row = rule_row_of(parent ? utf8(parent) : nullptr, utf8(name))) {
        found.field = QString::fromUtf8(row->field);
        found.rule = QString::fromUtf8(row->text);
    }
}

void file_pass::pending_problem(check_problem found, bool facet) {
    // Behind the walk: the element is among the last ones entered.
    if (found.place.line > 0 && found.place.line <= walked_line) {
        for (auto each = recent.rbegin(); each != recent.rend(); ++each) {
            if (each->line > found.place.line)
                continue;
            found.place.record = each->record;
            if (each->line == found.place.line &&
                found.element == QLatin1String(utf8(each->name))) {
                resolve(found, facet, each->parent, each->name);
                break;
            }
            if (each->line < found.place.line)
                break;
        }
        problem(std::move(found));
        return;
    }
    if (report.problems.size() < std::size_t(kept_per_file))
        unsettled.push_back({report.problems.size(), facet});
    problem(std::move(found));
}

// The walk has entered element `name` at `line` (0: the document ended): the
// problems up to that line get their record, a facet's its rule, by the parent
// the path holds.
void file_pass::settle(qint64 line, const xmlChar* name) {
    while (!unsettled.empty()) {
        const pending waiting = unsettled.front();
        check_problem& found = report.problems[waiting.index];
        if (line > 0 && found.place.line > line)
            return;
        unsettled.pop_front();
        found.place.record = in_record ? report.records : 0;
        if (found.place.line == line)
            resolve(found, waiting.facet, path.size() >= 2 ? path[path.size() - 2] : nullptr, name);
    }
}

int file_pass::read_bytes(void* context, char* buffer, int size) {
    auto* pass = static_cast<file_pass*>(context);
    if (pass->head_given < pass->head.size()) {
        const qint64 given = std::min<qint64>(size, pass->head.size() - pass->head_given);
        std::memcpy(buffer, pass->head.constData() + pass->head_given, std::size_t(given));
        pass->head_given += given;
        return int(given);
    }
    const qint64 got = pass->file.read(buffer, size);
    if (got < 0) {
        pass->read_failed = true;
        pass->read_failure = pass->file.errorString();
        return -1;
    }
    if (pass->digest_wanted)
        pass->digest.add(buffer, got);
    return int(got);
}

// The encoding and the prolog, from the first bytes, before any parsing: a
// UTF-16 file is not what the registry takes, and a DOCTYPE is refused unread,
// so that no entity of it is ever expanded.
bool file_pass::prolog_refused() {
    const QByteArray& bytes = head;
    const auto starts = [&](qsizetype at, const char* text) {
        return bytes.mid(at, qsizetype(std::strlen(text))) == text;
    };
    if (starts(0, "\xFF\xFE") || starts(0, "\xFE\xFF") ||
        (bytes.size() >= 2 && (bytes.at(0) == 0 || bytes.at(1) == 0))) {
        problem({check_kind::not_utf8, {{}, 1, 1, 0}, {}, {}, QStringLiteral("UTF-16"), {}});
        return true;
    }
    qsizetype at = starts(0, "\xEF\xBB\xBF") ? 3 : 0;
    if (starts(at, "<?xml")) {
        const qsizetype end = bytes.indexOf("?>", at);
        const QByteArray declaration = bytes.mid(at, end < 0 ? -1 : end - at);
        const qsizetype named = declaration.indexOf("encoding");
        if (named >= 0) {
            const qsizetype quote = declaration.indexOf('=', named) + 1;
            const QByteArray rest = declaration.mid(quote).trimmed();
            const char mark = rest.isEmpty() ? '"' : rest.at(0);
            const QByteArray name = rest.mid(1, rest.indexOf(mark, 1) - 1);
            if (name.toLower() != "utf-8")
                problem({check_kind::not_utf8,
                         {{}, 1, 1, 0},
                         {},
                         {},
                         QStringLiteral("объявлена кодировка %1").arg(QString::fromLatin1(name)),
                         {}});
        }
    }
    // Comments, processing instructions and spaces may come before the root.
    for (;;) {
        while (at < bytes.size() && std::strchr(" \t\r\n", bytes.at(at)) && bytes.at(at) != 0)
            ++at;
        if (starts(at, "<!--")) {
            const qsizetype end = bytes.indexOf("-->", at + 4);
            if (end < 0)
                return false;
            at = end + 3;
        } else if (starts(at, "<?")) {
            const qsizetype end = bytes.indexOf("?>", at + 2);
            if (end < 0)
                return false;
            at = end + 2;
        } else if (starts(at, "<!DOCTYPE")) {
            const qint64 line = bytes.left(at).count('\n') + 1;
            problem({check_kind::doctype,
                     {{}, line, 0, 0},
                     {},
                     {},
                     QStringLiteral("объявление DOCTYPE (DTD, сущности) не принимается"),
                     {}});
            return true;
        } else {
            return false;
        }
    }
}

void file_pass::on_error(void* context, xmlErrorPtr error) {
    if (error)
        static_cast<file_pass*>(context)->error(*error);
}

void file_pass::error(const xmlError& error) {
    if (error.level < XML_ERR_ERROR || refused)
        return;
    const QString message = QString::fromUtf8(error.message).trimmed();
    if (error.domain == XML_FROM_SCHEMASV) {
        // The reader gives no node with its errors, and validates ahead of the
        // nodes it hands out: the element is named in the message, and its place
        // (record, parent) is settled when the walk reaches its line (settle()).
        static const QRegularExpression named(QStringLiteral("^Element '(?:\\{[^}]*\\})?([^']+)'"));
        const QString element = named.match(message).captured(1);
        // A value that breaks a facet is then also said not to be of its type:
        // the same fault, told once.
        if (error.code == XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1 && last_facet_line == error.line &&
            last_facet_element == element)
            return;
        const bool facet = error.code == XML_SCHEMAV_CVC_MAXLENGTH_VALID ||
                           error.code == XML_SCHEMAV_CVC_PATTERN_VALID;
        if (facet) {
            last_facet_line = error.line;
            last_facet_element = element;
        }
        pending_problem({check_kind::schema, {{}, error.line, 0, 0}, element, {}, message, {}},
                        facet);
        return;
    }
    // The parser: only its first fatal error means anything, the rest follow from it.
    if (parse_failed)
        return;
    parse_failed = true;
    const bool encoding =
        (error.code == XML_ERR_INVALID_CHAR && message.contains(QLatin1String("UTF-8"))) ||
        error.code == XML_ERR_INVALID_ENCODING;
    pending_problem({encoding ? check_kind::not_utf8 : check_kind::not_well_formed,
                     {{}, error.line, error.int2, 0},
                     {},
                     {},
                     message,
                     {}},
                    false);
}

void file_pass::read_document(xmlTextReaderPtr reader) {
    // The record's facts, caught from the leaves that hold them.
    checked_record current;
    // The record's texts as the leaves give them, kept once the record ends.
    std::string caught[4]; // type, number, date, sticker
    std::string* catching = nullptr;
    const auto keep_record = [&] {
        in_record = false;
        current.offset = quint32(report.key_text.size());
        quint16* sizes[4] = {&current.type_size, &current.number_size, &current.date_size,
                             &current.sticker_size};
        for (int part = 0; part < 4; ++part) {
            // A text past the schema's limits is cut: it only has to tell records apart.
            const std::size_t size = std::min<std::size_t>(caught[part].size(), 4096);
            report.key_text.append(caught[part], 0, size);
            *sizes[part] = quint16(size);
            caught[part].clear();
        }
        report.keys.push_back(current);
    };
    int status = 0;
    while (!refused && (status = xmlTextReaderRead(reader)) == 1) {
        const int type = xmlTextReaderNodeType(reader);
        const int depth = xmlTextReaderDepth(reader);
        if (type == XML_READER_TYPE_ELEMENT) {
            const xmlChar* name = xmlTextReaderConstLocalName(reader);
            // The node's own line: the parser's is ahead of the walk.
            const xmlNode* node = xmlTextReaderCurrentNode(reader);
            const qint64 line = node ? xmlGetLineNo(node) : 0;
            if (depth == 0) {
                const xmlChar* space = xmlTextReaderConstNamespaceUri(reader);
                if (!same(space, registry_namespace)) {
                    problem({check_kind::wrong_namespace,
                             {{}, line, 0, 0},
                             QString::fromUtf8(utf8(name)),
                             {},
                             QStringLiteral("пространство имён «%1», нужно «%2»")
                                 .arg(QString::fromUtf8(space ? utf8(space) : ""),
                                      QString::fromUtf8(registry_namespace)),
                             {}});
                    // The schema has nothing to say of a foreign document.
                    report.problems.erase(
                        std::remove_if(report.problems.begin(), report.problems.end(),
                                       [](const check_problem& found) {
                                           return found.kind == check_kind::schema;
                                       }),
                        report.problems.end());
                    unsettled.clear();
                    refused = true;
                    break;
                }
            }
            path.resize(std::size_t(depth));
            path.push_back(name);
            catching = nullptr;
            if (depth == 1 && same(name, "result")) {
                ++report.records;
                in_record = true;
                current = {};
                current.line = line;
                for (std::string& part : caught)
                    part.clear();
            }
            if (!unsettled.empty())
                settle(line, name);
            walked_line = line;
            recent.push_back({line, name, depth > 0 ? path[std::size_t(depth) - 1] : nullptr,
                              in_record ? report.records : 0});
            if (recent.size() > 64)
                recent.pop_front();
            if (depth == 4 && same(path[2], "miInfo") && same(path[3], "singleMI")) {
                if (same(name, "mitypeNumber") || same(name, "crtmitypeTitle") ||
                    same(name, "milmitypeTitle"))
                    catching = &caught[0];
                else if (same(name, "manufactureNum") || same(name, "inventoryNum"))
                    catching = &caught[1];
            } else if (depth == 2 && same(name, "vrfDate")) {
                catching = &caught[2];
            } else if (depth == 3 && same(path[2], "applicable") && same(name, "stickerNum")) {
                catching = &caught[3];
            }
            if (xmlTextReaderIsEmptyElement(reader)) {
                catching = nullptr;
                if (depth == 1 && in_record)
                    keep_record();
            }
        } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) {
            if (catching)
                catching->append(utf8(xmlTextReaderConstValue(reader)));
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            catching = nullptr;
            if (depth == 1 && in_record)
                keep_record();
        } else if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
            // Caught by the prolog's scan unless a long comment hid it; refused all the same.
            problem({check_kind::doctype,
                     {{}, xmlTextReaderGetParserLineNumber(reader), 0, 0},
                     {},
                     {},
                     QStringLiteral("объявление DOCTYPE (DTD, сущности) не принимается"),
                     {}});
            refused = true;
        }
    }
    settle(0, nullptr);
}

void file_pass::run(const registry_schema& schema) {
    const QFileInfo info(report.path);
    if (!info.exists() || !info.isFile()) {
        report.readable = false;
        problem({check_kind::unreadable,
                 {},
                 {},
                 {},
                 info.exists() ? QStringLiteral("не обычный файл") : QStringLiteral("файла нет"),
                 {}});
        return;
    }
    if (!schema.loaded()) {
        report.readable = false;
        problem(
            {check_kind::unreadable, {}, {}, {}, QStringLiteral("схема реестра не загружена"), {}});
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        report.readable = false;
        problem({check_kind::unreadable, {}, {}, {}, file.errorString(), {}});
        return;
    }
    report.size = file.size();
    if (report.size > registry_file_limit) {
        const registry_rule_row& row = registry_file_rule();
        problem({check_kind::too_large,
                 {},
                 {},
                 QString::fromUtf8(row.field),
                 QStringLiteral("%1 (%2 байт)").arg(QString::fromUtf8(row.text)).arg(report.size),
                 {}});
    }
    head = file.read(read_chunk);
    if (digest_wanted)
        digest.add(head.constData(), head.size());
    if (!prolog_refused()) {
        // No DTD is loaded, no entity substituted, nothing fetched from the network.
        xmlTextReaderPtr reader = xmlReaderForIO(&file_pass::read_bytes, nullptr, this, nullptr,
                                                 nullptr, XML_PARSE_NONET);
        if (reader) {
            // The thread's own error channel: libxml2 keeps it per thread, and
            // the reader's handler setter loses the parser's errors.
            xmlSetStructuredErrorFunc(this, &file_pass::on_error);
            xmlTextReaderSetSchema(reader, static_cast<xmlSchemaPtr>(schema.handle()));
            read_document(reader);
            xmlFreeTextReader(reader);
            xmlSetStructuredErrorFunc(nullptr, nullptr);
        }
    }
    if (read_failed) {
        report.readable = false;
        problem({check_kind::unreadable, {}, {}, {}, read_failure, {}});
    }
    if (digest_wanted) {
        // A file refused early is read to its end: its digest still tells whether it changed.
        QByteArray rest;
        while (!(rest = file.read(read_chunk)).isEmpty())
            digest.add(rest.constData(), rest.size());
        report.sha256 = digest.finish();
    }
}

QString place_text(const check_place& place) {
    QString text = shown_value(QDir::toNativeSeparators(place.file), 1000);
    if (place.line > 0)
        text += QStringLiteral(":%1").arg(place.line);
    if (place.column > 0)
        text += QStringLiteral(":%1").arg(place.column);
    if (place.record > 0)
        text += QStringLiteral(" (запись %1)").arg(place.record);
    return text;
}

// A record's key, where it is: sorted by the key's hash, then its text and the
// sizes of its parts, then its place, so that each run of equal keys starts
// with the place seen first.
struct placed_key {
    std::size_t hash;
    std::string_view text;
    quint32 sizes; // of the type and the number: "12-3"+"4" is not "12-"+"34"
    quint32 file;
    quint32 record; // index in the file's keys
    friend bool operator<(const placed_key& a, const placed_key& b) {
        return std::tie(a.hash, a.text, a.sizes, a.file, a.record) <
               std::tie(b.hash, b.text, b.sizes, b.file, b.record);
    }
    bool same_key(const placed_key& other) const {
        return hash == other.hash && text == other.text && sizes == other.sizes;
    }
};

// A record whose key an earlier record has.
struct repeat {
    quint32 file;
    quint32 record;
    bool sticker;
    quint32 first_file;
    quint32 first_record;
    friend bool operator<(const repeat& a, const repeat& b) {
        return std::tie(a.file, a.record, a.sticker) < std::tie(b.file, b.record, b.sticker);
    }
};

// The key's parts' sizes, where one text could be cut into parts two ways.
quint32 part_sizes(const checked_record& record) {
    return quint32(record.type_size) << 16 | record.number_size;
}

// The same instrument on the same date, or the same sticker, in two records of
// the files given, each repeat named with the place it was first seen (in the
// order the files were given). Sorted keys rather than a table of them: the
// memory is a small entry per record, and only the repeats reported are worded.
void find_repeats(check_report& report) {
    std::vector<repeat> repeats;
    for (const bool sticker : {false, true}) {
        std::vector<placed_key> keys;
        for (quint32 file = 0; file < report.files.size(); ++file) {
            const file_report& in = report.files[file];
            for (quint32 record = 0; record < in.keys.size(); ++record) {
                const checked_record& each = in.keys[record];
                // An instrument needs its number and date, a sticker its text.
                if (sticker ? each.sticker_size == 0 : each.number_size == 0 || each.date_size == 0)
                    continue;
                const std::string_view text =
                    sticker ? in.sticker_of(each) : in.instrument_of(each);
                keys.push_back({std::hash<std::string_view>()(text), text,
                                sticker ? 0 : part_sizes(each), file, record});
            }
        }
        std::sort(keys.begin(), keys.end());
        for (std::size_t first = 0, next = 0; first < keys.size(); first = next) {
            for (next = first + 1; next < keys.size() && keys[next].same_key(keys[first]); ++next)
                repeats.push_back({keys[next].file, keys[next].record, sticker, keys[first].file,
                                   keys[first].record});
        }
    }
    // In the order of the files and records, an instrument before a sticker.
    std::sort(repeats.begin(), repeats.end());
    const auto place_of = [&report](quint32 file, quint32 record) {
        const file_report& in = report.files[file];
        return check_place{in.path, in.keys[record].line, 0, qint64(record) + 1};
    };
    for (const repeat& each : repeats) {
        if (report.across.size() >= kept_across) {
            ++report.more_across;
            continue;
        }
        const file_report& in = report.files[each.file];
        const checked_record& record = in.keys[each.record];
        const check_place here = place_of(each.file, each.record);
        const check_place seen = place_of(each.first_file, each.first_record);
        if (each.sticker) {
            const std::string_view sticker = in.sticker_of(record);
            report.across.push_back(
                {check_kind::duplicate_sticker, here, QStringLiteral("stickerNum"),
                 QStringLiteral("Номер наклейки"),
                 shown_value(QString::fromUtf8(sticker.data(), int(sticker.size()))), seen});
        } else {
            report.across.push_back(
                {check_kind::duplicate_instrument, here, QStringLiteral("manufactureNum"),
                 QStringLiteral("Номер СИ"),
                 QStringLiteral("тип %1, номер %2, дата поверки %3")
                     .arg(shown_value(in.type_of(record)), shown_value(in.number_of(record)),
                          shown_value(in.date_of(record))),
                 seen});
        }
    }
}

// The journal's word on each file: the digest it recorded, and for a file it
// does not hold as written, whether it knows each record's instrument.
void compare_with_journal(check_report& report, const QString& location) {
    const auto add = [&report](check_problem found) {
        if (report.across.size() < kept_across)
            report.across.push_back(std::move(found));
        else
            ++report.more_across;
    };
    journal::opened opened = journal::open(location);
    if (!opened.handle) {
        add({check_kind::journal_failure, {}, {}, {}, opened.failure, {}});
        return;
    }
    journal& keeper = *opened.handle;
    const journal::batches_result batches = keeper.list_batches();
    if (!batches.failure.isEmpty()) {
        add({check_kind::journal_failure, {}, {}, {}, batches.failure, {}});
        return;
    }
    // A journal that holds no batch yet (the window makes one at its start)
    // knows no file and no record: nothing can be told against it.
    if (batches.batches.empty())
        return;
    struct recorded {
        qint64 batch;
        journal_file file;
    };
    // Oldest first, so that a later batch's entry for the same path wins.
    std::map<QString, recorded> by_path;
    for (auto batch = batches.batches.rbegin(); batch != batches.batches.rend(); ++batch) {
        const journal::files_result files = keeper.files_of(batch->id);
        for (const journal_file& file : files.files)
            by_path[QFileInfo(QDir(file.folder).filePath(file.name)).absoluteFilePath()] = {
                batch->id, file};
    }
    for (const file_report& file : report.files) {
        if (!file.readable)
            continue;
        const auto found = by_path.find(QFileInfo(file.path).absoluteFilePath());
        if (found != by_path.end() && !found->second.file.sha256.isEmpty()) {
            if (found->second.file.sha256.compare(file.sha256, Qt::CaseInsensitive) == 0)
                continue; // as written: its records are the journal's
            add({check_kind::changed_since_written,
                 {file.path, 0, 0, 0},
                 {},
                 {},
                 QStringLiteral("партия %1 записала его с SHA-256 %2, сейчас %3")
                     .arg(found->second.batch)
                     .arg(found->second.file.sha256, file.sha256),
                 {}});
        }
        qint64 index = 0;
        for (const checked_record& record : file.keys) {
            ++index;
            if (record.number_size == 0)
                continue;
            const QString number = file.number_of(record);
            const journal::find_result hits = keeper.find(number);
            if (!hits.failure.isEmpty()) {
                add({check_kind::journal_failure, {}, {}, {}, hits.failure, {}});
                return;
            }
            const bool known = std::any_of(hits.hits.begin(), hits.hits.end(),
                                           [](const journal_hit& hit) { return !hit.sticker; });
            if (!known)
                add({check_kind::unknown_record,
                     {file.path, record.line, 0, index},
                     QStringLiteral("manufactureNum"),
                     QStringLiteral("Номер СИ"),
                     QStringLiteral("номер %1 не записан ни одной партией журнала")
                         .arg(shown_value(number)),
                     {}});
        }
    }
}

} // namespace

QString check_kind_text(check_kind kind) {
    switch (kind) {
    case check_kind::unreadable:
        return QStringLiteral("файл не прочитан");
    case check_kind::not_well_formed:
        return QStringLiteral("не XML (ошибка разбора)");
    case check_kind::doctype:
        return QStringLiteral("DOCTYPE не принимается");
    case check_kind::not_utf8:
        return QStringLiteral("не в кодировке UTF-8");
    case check_kind::wrong_namespace:
        return QStringLiteral("не то пространство имён");
    case check_kind::schema:
        return QStringLiteral("не соответствует схеме реестра");
    case check_kind::too_large:
        return QStringLiteral("больше, чем принимает реестр");
    case check_kind::duplicate_instrument:
        return QStringLiteral("тот же СИ с той же датой поверки дважды");
    case check_kind::duplicate_sticker:
        return QStringLiteral("тот же номер наклейки дважды");
    case check_kind::changed_since_written:
        return QStringLiteral("изменён после записи");
    case check_kind::unknown_record:
        return QStringLiteral("запись не известна журналу");
    case check_kind::journal_failure:
        return QStringLiteral("журнал не прочитан");
    }
    return {};
}

QString check_problem_line(const check_problem& problem) {
    QString line =
        problem.place.file.isEmpty() ? QString() : place_text(problem.place) + QStringLiteral(": ");
    line += check_kind_text(problem.kind);
    if (!problem.field.isEmpty())
        line += QStringLiteral(": %1").arg(problem.field);
    else if (!problem.element.isEmpty())
        line += QStringLiteral(": %1").arg(shown_value(problem.element));
    if (!problem.rule.isEmpty())
        line += QStringLiteral(" — %1").arg(shown_value(problem.rule, 300));
    if (!problem.other.file.isEmpty())
        line += QStringLiteral("; впервые: %1").arg(place_text(problem.other));
    return line;
}

registry_schema::registry_schema() {
    xmlSchemaParserCtxtPtr parser =
        xmlSchemaNewMemParserCtxt(registry_schema_text, registry_schema_size);
    if (!parser)
        return;
    compiled = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
}

registry_schema::~registry_schema() {
    if (compiled)
        xmlSchemaFree(static_cast<xmlSchemaPtr>(compiled));
}

file_report check_file(const QString& path, const registry_schema& schema, bool digest) {
    file_pass pass(path, digest);
    pass.run(schema);
    return std::move(pass.report);
}

std::string_view file_report::instrument_of(const checked_record& record) const {
    return std::string_view(key_text).substr(
        record.offset, std::size_t(record.type_size) + record.number_size + record.date_size);
}

std::string_view file_report::sticker_of(const checked_record& record) const {
    return std::string_view(key_text).substr(std::size_t(record.offset) + record.type_size +
                                                 record.number_size + record.date_size,
                                             record.sticker_size);
}

QString file_report::type_of(const checked_record& record) const {
    return QString::fromUtf8(key_text.data() + record.offset, record.type_size);
}

QString file_report::number_of(const checked_record& record) const {
    return QString::fromUtf8(key_text.data() + record.offset + record.type_size,
                             record.number_size);
}

QString file_report::date_of(const checked_record& record) const {
    return QString::fromUtf8(
        key_text.data() + record.offset + record.type_size + record.number_size, record.date_size);
}

qint64 check_report::problem_count() const {
    qint64 count = qint64(across.size()) + more_across;
    for (const file_report& file : files)
        count += qint64(file.problems.size()) + file.more_problems;
    return count;
}

qint64 check_report::record_count() const {
    qint64 count = 0;
    for (const file_report& file : files)
        count += file.records;
    return count;
}

int check_report::unreadable_files() const {
    return int(std::count_if(files.begin(), files.end(),
                             [](const file_report& file) { return !file.readable; }));
}

std::vector<check_problem> check_report::all_problems() const {
    std::vector<check_problem> all;
    for (const file_report& file : files)
        all.insert(all.end(), file.problems.begin(), file.problems.end());
    all.insert(all.end(), across.begin(), across.end());
    return all;
}

check_report check_files(const QStringList& paths, const check_options& how) {
    // The parser's global state is set up once, before any thread uses it.
    xmlInitParser();
    static const registry_schema schema;
    check_report report;
    report.files.resize(std::size_t(paths.size()));
    const bool digest = !how.journal.isEmpty();
    const int total = int(paths.size());
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex progress_lock;
    const auto work = [&] {
        for (int index; (index = next.fetch_add(1)) < total;) {
            if (how.stop && how.stop->load()) {
                report.files[std::size_t(index)].path = paths[index];
                report.files[std::size_t(index)].readable = false;
                continue;
            }
            report.files[std::size_t(index)] = check_file(paths[index], schema, digest);
            const int finished = ++done;
            if (how.progress) {
                const std::lock_guard<std::mutex> hold(progress_lock);
                how.progress(finished, total);
            }
        }
    };
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int threads = std::min(how.threads > 0 ? how.threads : cores, std::max(total, 1));
    std::vector<std::thread> workers;
    for (int each = 1; each < threads; ++each)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    if (how.stop && how.stop->load()) {
        report.stopped = true;
        return report;
    }
    find_repeats(report);
    if (!how.journal.isEmpty())
        compare_with_journal(report, how.journal);
    return report;
}

QStringList files_to_check(const QStringList& arguments) {
    QStringList files;
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (info.isDir()) {
            QDir folder(argument);
            const QStringList names =
                folder.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
            for (const QString& name : names)
                files << folder.filePath(name);
        } else {
            files << argument;
        }
    }
    return files;
}

} // namespace veltora
