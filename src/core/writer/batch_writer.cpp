#include "batch_writer.h"

#include "file_naming.h"
#include "program_version.h"
#include "registry_rules.h"
#include "sha256_digest.h"
#include "text_rules.h"

#include "platform_file.h"
#include "publish_gate.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace veltora {

// Computes a file's SHA-256 on a thread of its own, from the very bytes the
// writer hands to the system, in the order they are handed over: the digest
// then costs the writer almost nothing where a second processor is free. The
// writer goes on laying out and writing the next groups meanwhile (they are
// queued), and waits only before it changes bytes still queued or reads a
// digest. Waiting for every group in turn left the writer idle for a third of
// a large batch, and the digest idle while the writer laid out the next group.
class digest_worker final {
public:
    digest_worker()
        : worker([this] { run(); }) {}
    ~digest_worker() {
        {
            const std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        changed.notify_all();
        worker.join();
    }
    digest_worker(const digest_worker&) = delete;
    digest_worker& operator=(const digest_worker&) = delete;

    // Queues `pieces` for `digest`; they must stay unchanged until the returned
    // job is done (wait_for).
    qint64 add(sha256_digest& digest, const platform::bytes_piece* given, int count) {
        job next;
        next.target = &digest;
        std::copy(given, given + count, next.pieces);
        next.count = count;
        qint64 number = 0;
        {
            const std::lock_guard<std::mutex> hold(lock);
            queued.push_back(next);
            number = ++added;
        }
        changed.notify_all();
        return number;
    }
    // Waits until job `number` and every job before it are done.
    void wait_for(qint64 number) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return done >= number; });
    }
    void wait_for_all() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return done == added; });
    }
    bool taken(qint64 number) {
        const std::lock_guard<std::mutex> hold(lock);
        return done >= number;
    }

private:
    struct job {
        sha256_digest* target = nullptr;
        platform::bytes_piece pieces[3] = {};
        int count = 0;
    };

    void run() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            changed.wait(hold, [this] { return !queued.empty() || stopping; });
            if (queued.empty())
                return;
            const job next = queued.front();
            queued.pop_front();
            hold.unlock();
            for (int piece = 0; piece < next.count; ++piece)
                next.target->add(next.pieces[piece].data, next.pieces[piece].size);
            hold.lock();
            ++done;
            changed.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::deque<job> queued;
    qint64 added = 0;
    qint64 done = 0;
    bool stopping = false;
    std::thread worker; // last: started once the rest is ready
};

// Flushes what a batch has written so far, on a thread of its own, while the
// batch is written on: the disk then stores the early files while the later
// ones are made and their digests taken, and the batch's own flush at the end
// waits only for the last few. That flush still answers for every file, early
// flushes included: it watches the file system from before the first file.
class background_flush final {
public:
    explicit background_flush(const QString& directory)
        : flusher(directory)
        , worker([this] { run(); }) {}
    ~background_flush() {
        {
            const std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        changed.notify_all();
        worker.join();
    }
    background_flush(const background_flush&) = delete;
    background_flush& operator=(const background_flush&) = delete;

    // A file of `bytes` is complete; a flush starts once enough are unflushed.
    void written(qint64 bytes) {
        unflushed += bytes;
        if (unflushed < step)
            return;
        unflushed = 0;
        {
            const std::lock_guard<std::mutex> hold(lock);
            ++asked;
        }
        changed.notify_all();
    }

private:
    // About a dozen registry-sized files: a flush costs the disk a fixed time
    // besides the bytes, and a few per batch keep that small.
    static constexpr qint64 step = qint64(64) << 20;

    void run() {
        std::unique_lock<std::mutex> hold(lock);
        int done = 0;
        for (;;) {
            changed.wait(hold, [&] { return asked != done || stopping; });
            // The batch's own flush follows; one more here would only repeat it.
            if (stopping)
                return;
            done = asked;
            hold.unlock();
            flusher.flush_so_far();
            hold.lock();
        }
    }

    platform::durable_flush flusher;
    qint64 unflushed = 0; // the writer's own count
    std::mutex lock;
    std::condition_variable changed;
    int asked = 0;
    bool stopping = false;
    std::thread worker;
};

namespace {

// Records are written in groups of about this many bytes, one system call each.
// The group is laid out once; as long as the counters keep their length, only the
// counters' bytes are written into it again for the next group. Memory stays flat
// whatever the batch size.
constexpr qsizetype bytes_per_call = 1 << 20;

// The progress bar's value after each file: progress_value added once per file in
// double precision and capped at 100, so the rounding matches the plain sum.
class progress_steps final {
public:
    explicit progress_steps(const batch_plan& plan)
        : step(100.0 / (double(plan.total_results) / double(plan.results_in_app))) {}

    int next() {
        sum += step;
        if (sum > 100.0)
            sum = 100.0;
        // The default rounding mode sends an exact half to the even neighbour.
        return int(std::nearbyint(sum));
    }

private:
    double step;
    double sum = 0.0;
};

// The batch's final names as the file system stores them, recognised in a
// listing of the directory by one comparison of their shared beginning each.
class batch_names final {
public:
    batch_names(const QString& type, const QString& cipher, const batch_plan& plan)
        : type(type)
        , cipher(cipher)
        , plan(plan)
        // yyyyMMddHHmm_<type>_part_, shared by every name of the batch.
        , prefix(platform::stored_name(
              application_file_name(any_minute, type, 1, 1, cipher)
                  .left(stamp_length + 1 + trimmed_spaces(type).size() + 6))) {}

    // The part whose name `stored` is, stamped with any minute; 0 for any other
    // name. Only a name that starts as the batch's do is built to compare.
    int part_of(const QByteArray& stored) const {
        if (stored.size() <= prefix.size())
            return 0;
        for (int index = 0; index < stamp_length; ++index) {
            if (stored.at(index) < '0' || stored.at(index) > '9')
                return 0;
        }
        if (std::memcmp(stored.constData() + stamp_length, prefix.constData() + stamp_length,
                        std::size_t(prefix.size() - stamp_length)) != 0)
            return 0;
        const int digits_end = stored.indexOf('_', prefix.size());
        bool whole = false;
        const int part = stored.mid(prefix.size(), digits_end - prefix.size()).toInt(&whole);
        if (!whole || part < 1 || part > plan.parts())
            return 0;
        const QByteArray name = platform::stored_name(name_of(any_minute, part));
        return stored.size() == name.size() &&
                       std::memcmp(stored.constData() + stamp_length,
                                   name.constData() + stamp_length,
                                   std::size_t(name.size() - stamp_length)) == 0
                   ? part
                   : 0;
    }

    QString name_of(const QDateTime& started, int part) const {
        return application_file_name(started, type, part, plan.records_in_part(part), cipher);
    }

    // yyyyMMddHHmm of `started`, as the names carry it.
    static QByteArray stamp_of(const QDateTime& started) {
        return platform::stored_name(application_file_name(started, QString(), 1, 1, QString()))
            .left(stamp_length);
    }

private:
    static constexpr int stamp_length = 12; // yyyyMMddHHmm, the same length at every minute
    static inline const QDateTime any_minute{QDate(2000, 1, 1), QTime(0, 0)};

    const QString& type;
    const QString& cipher;
    const batch_plan& plan;
    QByteArray prefix;
};

QString directory_in_the_way_text(const QString& directory, const QByteArray& stored) {
    return QStringLiteral("В каталоге %1 есть папка %2 с именем файла этой партии: файл "
                          "на её место записать нельзя.\nПереименуйте или уберите эту папку "
                          "либо выберите другой каталог.")
        .arg(QDir::toNativeSeparators(directory.isEmpty() ? QStringLiteral(".") : directory),
             QFile::decodeName(stored));
}

} // namespace

// A file complete under a temporary name, waiting for the gate.
struct batch_writer::held_file {
    std::unique_ptr<platform::pending_file> file;
    published_file facts; // its digest once taken
    bool may_replace = false;
    // While its digest is still being taken on the worker: taken with job
    // `digest_job`, then read into `facts` as the file is published.
    std::unique_ptr<sha256_digest> digest;
    qint64 digest_job = 0;
};

// Removed with their temporary names when dropped unpublished.
struct batch_writer::held_files {
    std::vector<held_file> files;
};

int batch_plan::parts() const {
    if (total_results < 1 || results_in_app < 1)
        return 0;
    return (total_results - 1) / results_in_app + 1;
}

int batch_plan::records_in_part(int part) const {
    const int last = parts();
    if (part < 1 || part > last)
        return 0;
    if (part < last)
        return results_in_app;
    return total_results - results_in_app * (last - 1);
}

batch_writer::batch_writer(const record_text& text, const serial_number_run& first_number,
                           const QString& mitypeNumber, const QString& signCipher)
    : batch_writer(text, record_numbers(first_number), mitypeNumber, signCipher) {}

batch_writer::batch_writer(const record_text& text, const record_numbers& first_numbers,
                           const QString& mitypeNumber, const QString& signCipher)
    : file_header(file_bytes(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                                            "<!--\n"
                                            "Данный xml-файл создан при помощи ПО \"Велтора\"\n") +
                             QString::fromUtf8(version) +
                             QStringLiteral("\n-->\n<kvel:application xmlns:kvel=\"") +
                             QLatin1String(registry_namespace) + QStringLiteral("\">\n")))
    , record_head(file_bytes(text.body_part_1 + QLatin1Char('<') + text.number_element +
                             QLatin1Char('>') + xml_escaped(first_numbers.prefix())))
    , file_end(file_bytes(QStringLiteral("</kvel:application>\n")))
    , numbers(first_numbers)
    , sticker_slot(first_numbers.stickers_per_record() && text.sticker_at >= 0)
    , type_for_name(mitypeNumber)
    , cipher_for_name(signCipher)
    , name_problem(file_name_problem(mitypeNumber, signCipher)) {
    const QString number_end = xml_escaped(first_numbers.tail()) + QLatin1String("</") +
                               text.number_element + QLatin1String(">\n");
    if (sticker_slot) {
        // The record text's own sticker line, if any, gives way to each record's.
        record_middle = file_bytes(number_end + text.body_part_3.left(text.sticker_at) +
                                   QLatin1String("<kvel:stickerNum>"));
        record_rest = file_bytes(QLatin1String("</kvel:stickerNum>\n") +
                                 text.body_part_3.mid(text.sticker_at + text.sticker_length));
    } else {
        record_rest = file_bytes(number_end + text.body_part_3);
    }
}

std::optional<write_failure> batch_writer::write(const QString& directory, const batch_plan& plan) {
    if (name_problem)
        return write_failure{QString(), *name_problem};
    // The one walk through the directory before writing: it must be possible, it
    // finds a directory no file of the batch could be published over, and it
    // clears what a run killed while writing left.
    const batch_names names(type_for_name, cipher_for_name, plan);
    QByteArray in_the_way;
    const auto unlisted =
        platform::list_directory(directory, [&](const platform::directory_entry& entry) {
            if (entry.is_directory && in_the_way.isEmpty() && names.part_of(entry.stored_name))
                in_the_way = entry.stored_name;
            platform::remove_if_leftover(directory, entry);
        });
    if (unlisted)
        return write_failure{
            QString(),
            QStringLiteral("Не удаётся прочитать содержимое каталога %1: %2.\nБез этого нельзя "
                           "убедиться, что файлы партии не заменят уже лежащие там.")
                .arg(QDir::toNativeSeparators(directory), *unlisted)};
    if (!in_the_way.isEmpty())
        return write_failure{QString(), directory_in_the_way_text(directory, in_the_way)};
    if (auto failure = name_too_long(directory, plan))
        return failure;
    if (auto shortfall = numbers.shortfall(plan.total_results))
        return write_failure{QString(), *shortfall};

    agreed = QSet<QString>(agreed_replacements.cbegin(), agreed_replacements.cend());
    agreed_written.clear();
    removed.clear();
    published.clear();
    // Made before the first file, so that the flush also answers for write-backs
    // that fail while later files are still being written.
    platform::durable_flush durable(directory);
    background_flush early(directory);
    flushes = &early;
    progress_steps steps(plan);
    std::optional<digest_worker> worker;
    if (after_publish)
        worker.emplace();
    digests = worker ? &*worker : nullptr;
    for (laid_out_group& group : groups)
        group.digest_job = 0;
    next_group = 0;
    held_files waiting;
    held = &waiting;
    published_files = 0;
    const auto stopped = [&](write_failure failure) {
        // No digest is taken any more into a file that goes.
        if (digests)
            digests->wait_for_all();
        // Files complete before the failure stay, once the gate lets them.
        if (!failure.refused) {
            if (auto earlier = settle_held(directory))
                failure = *earlier;
        }
        failure.files_written = published_files;
        digests = nullptr;
        flushes = nullptr;
        held = nullptr;
        return failure;
    };
    for (int part = 1; part <= plan.parts(); ++part) {
        // A refused batch stops at once: its files would never be published.
        if (gate && gate->now() == publish_gate::state::refused)
            return stopped(*settle_held(directory));
        if (auto failure = applic_constructor(directory, plan.records_in_part(part), part))
            return stopped(*failure);
        const int progress = steps.next();
        if (after_file)
            after_file(progress);
    }
    if (auto failure = settle_held(directory))
        return stopped(*failure);

    digests = nullptr;
    flushes = nullptr;
    held = nullptr;
    worker.reset();
    const std::function<std::optional<QString>()> flush = [&durable] { return durable.flush(); };
    if (auto reason = run_flush ? run_flush(flush) : flush())
        return write_failure{
            QDir::toNativeSeparators(directory.isEmpty() ? QStringLiteral(".") : directory),
            *reason, true, false, plan.parts()};
    // Only now: until the new batch is on stable storage, the earlier one is all
    // the folder can be trusted to hold.
    return remove_agreed_files(directory, durable, plan.parts());
}

std::optional<write_failure> batch_writer::remove_agreed_files(const QString& directory,
                                                               platform::durable_flush& durable,
                                                               int files_written) {
    std::optional<write_failure> left;
    for (const QString& name : std::as_const(agreed_replacements)) {
        if (agreed_written.contains(name))
            continue;
        // Every removal is tried; the first that fails is the one named.
        if (const auto reason = platform::remove_file(directory, name)) {
            if (!left)
                left =
                    write_failure{QDir::toNativeSeparators(joined_path(directory, name)), *reason};
            continue;
        }
        removed.append(name);
    }
    if (!removed.isEmpty() && !left) {
        if (const auto reason = durable.flush_entries())
            left = write_failure{
                QDir::toNativeSeparators(directory.isEmpty() ? QStringLiteral(".") : directory),
                QStringLiteral("удаление не сохранено на диск надёжно (%1); после сбоя питания "
                               "удалённые файлы могут вернуться")
                    .arg(*reason)};
    }
    if (left) {
        left->files_written = files_written;
        left->earlier_file_left = true;
    }
    return left;
}

std::optional<write_failure> batch_writer::name_too_long(const QString& directory,
                                                         const batch_plan& plan) const {
    // The names grow with the part number and the record count: the longest is the
    // last part's or, when that part is shorter, the one before it. The time stamp
    // has the same length at every minute, so any minute measures them; the name
    // shown carries the batch's own.
    const QDateTime started(QDate(2000, 1, 1), QTime(0, 0));
    const int last = plan.parts();
    std::vector<std::pair<int, QString>> candidates{
        {last, application_file_name(started, type_for_name, last, plan.records_in_part(last),
                                     cipher_for_name)}};
    if (last > 1)
        candidates.emplace_back(last - 1,
                                application_file_name(started, type_for_name, last - 1,
                                                      plan.results_in_app, cipher_for_name));
    const int limit = platform::longest_name(directory);
    for (const auto& [part, name] : candidates) {
        const int length = platform::name_length(name);
        if (length > limit)
            return write_failure{
                QString(),
                QStringLiteral("Имя файла части %1 длиннее, чем допускает файловая система "
                               "(%2 при пределе %3):\n%4\n\nСократите тип СИ или условный "
                               "шифр знака поверки.")
                    .arg(part)
                    .arg(length)
                    .arg(limit)
                    .arg(application_file_name(clock(), type_for_name, part,
                                               plan.records_in_part(part), cipher_for_name))};
    }
    return std::nullopt;
}

QStringList batch_writer::existing_files(const QString& directory, const batch_plan& plan,
                                         const QDateTime& started) const {
    // One walk through the directory, building a name only for entries that start
    // as the batch's names do; a directory of earlier batches costs no name per part.
    const batch_names names(type_for_name, cipher_for_name, plan);
    const QByteArray stamp = batch_names::stamp_of(started);
    std::vector<std::pair<int, QString>> found;
    platform::list_directory(directory, [&](const platform::directory_entry& entry) {
        if (entry.is_directory || !entry.stored_name.startsWith(stamp))
            return;
        if (const int part = names.part_of(entry.stored_name))
            found.emplace_back(part, names.name_of(started, part));
    });
    std::sort(found.begin(), found.end());
    QStringList listed;
    for (const auto& entry : found)
        listed.append(entry.second);
    return listed;
}

std::optional<QString> batch_writer::directory_in_the_way(const QString& directory,
                                                          const batch_plan& plan) const {
    const batch_names names(type_for_name, cipher_for_name, plan);
    QByteArray in_the_way;
    platform::list_directory(directory, [&](const platform::directory_entry& entry) {
        if (entry.is_directory && in_the_way.isEmpty() && names.part_of(entry.stored_name))
            in_the_way = entry.stored_name;
    });
    if (in_the_way.isEmpty())
        return std::nullopt;
    return directory_in_the_way_text(directory, in_the_way);
}

std::optional<write_failure> batch_writer::applic_constructor(const QString& directory, int result,
                                                              int part) {
    // Here, before a file is opened: the one place a typed value becomes a path.
    if (name_problem)
        return write_failure{QString(), *name_problem};
    if (auto shortfall = numbers.shortfall(result))
        return write_failure{QString(), *shortfall};

    // Each file carries the minute at which it is started.
    const QString name =
        application_file_name(clock(), type_for_name, part, result, cipher_for_name);
    // Replacing is allowed for exactly the names the operator agreed to.
    const bool may_replace = agreed.contains(name);
    auto pending = std::make_unique<platform::pending_file>(directory, name, may_replace);
    platform::pending_file& file = *pending;
    const auto failure = [&] {
        return write_failure{QDir::toNativeSeparators(joined_path(directory, name)), file.reason(),
                             false, file.name_taken()};
    };
    if (!file.open())
        return failure();

    const qsizetype record_size = record_size_without_counter() + 1;
    const int group_size =
        int(std::clamp<qsizetype>(bytes_per_call / record_size, 1, std::max(result, 1)));
    if (counters.capacity() < group_size * 16)
        counters.reserve(group_size * 16); // also keeps the capacity through resize(0)
    int left = result;
    bool first = true;
    // The digest is taken on its thread: the groups are laid out in turn in each
    // of `groups`, a group's bytes changed only once their digest is taken, and
    // the file's digest is read only as the file is published.
    std::unique_ptr<sha256_digest> digest;
    if (digests)
        digest = std::make_unique<sha256_digest>();
    qint64 last_digest = 0;
    qint64 written = 0;
    do {
        const int group = std::min(left, group_size);
        left -= group;
        laid_out_group& out = groups[next_group];
        if (digests)
            digests->wait_for(out.digest_job);
        const qsizetype group_bytes = lay_out(group, out);
        platform::bytes_piece pieces[3];
        int count = 0;
        if (first)
            pieces[count++] = {file_header.constData(), file_header.size()};
        pieces[count++] = {out.bytes.constData(), group_bytes};
        if (left == 0)
            pieces[count++] = {file_end.constData(), file_end.size()};
        if (digests) {
            out.digest_job = last_digest = digests->add(*digest, pieces, count);
            next_group = (next_group + 1) % groups.size();
        }
        if (!file.write(pieces, count)) {
            if (digests)
                digests->wait_for(last_digest);
            return failure();
        }
        for (int piece = 0; piece < count; ++piece)
            written += pieces[piece].size;
        first = false;
    } while (left > 0);
    if (flushes)
        flushes->written(written);

    held->files.push_back(held_file{std::move(pending),
                                    published_file{name, written, QString(), result}, may_replace,
                                    std::move(digest), last_digest});
    if (gate && gate->now() == publish_gate::state::waiting && int(held->files.size()) < held_max)
        return std::nullopt;
    // The files whose digests are taken go now; a file whose digest is still
    // being taken waits for a later file's end, so that the writer goes on.
    return int(held->files.size()) < held_max ? publish_digested(directory)
                                              : settle_held(directory);
}

std::optional<write_failure> batch_writer::publish_digested(const QString& directory) {
    if (gate && gate->now() != publish_gate::state::open)
        return std::nullopt;
    std::vector<held_file>& files = held->files;
    std::size_t ready = 0;
    while (ready < files.size() &&
           (!files[ready].digest || digests->taken(files[ready].digest_job)))
        ++ready;
    std::vector<held_file> now(std::make_move_iterator(files.begin()),
                               std::make_move_iterator(files.begin() + std::ptrdiff_t(ready)));
    files.erase(files.begin(), files.begin() + std::ptrdiff_t(ready));
    for (held_file& file : now)
        if (auto failure = publish(directory, file)) {
            // The batch stops at the first failure: the later files go too.
            if (digests)
                digests->wait_for_all();
            files.clear();
            return failure;
        }
    return std::nullopt;
}

std::optional<write_failure> batch_writer::settle_held(const QString& directory) {
    // A file dropped unpublished takes no digest any more.
    if (digests)
        digests->wait_for_all();
    const publish_gate::state state = gate ? gate->wait() : publish_gate::state::open;
    std::vector<held_file> files;
    if (held)
        files.swap(held->files);
    if (state == publish_gate::state::refused)
        return write_failure{QString(),
                             QStringLiteral("Файлы партии не опубликованы: журнал не занял её "
                                            "номера."),
                             false,
                             false,
                             0,
                             false,
                             true};
    // After a file that cannot be published, the later ones go with their
    // temporary names: the batch stops at the first failure, as when writing.
    for (held_file& file : files)
        if (auto failure = publish(directory, file))
            return failure;
    return std::nullopt;
}

std::optional<write_failure> batch_writer::publish(const QString& directory, held_file& done) {
    if (done.digest) {
        digests->wait_for(done.digest_job);
        done.facts.sha256 = done.digest->finish();
    }
    const QString& name = done.facts.name;
    if (!done.file->publish())
        return write_failure{QDir::toNativeSeparators(joined_path(directory, name)),
                             done.file->reason(), false, done.file->name_taken()};
    ++published_files;
    published.append(name);
    if (done.may_replace)
        agreed_written.insert(name);
    if (after_publish)
        after_publish(done.facts);
    return std::nullopt;
}

qsizetype batch_writer::lay_out(int records, laid_out_group& group) {
    counters.resize(0);
    stickers.resize(0);
    counter_ends.resize(std::size_t(records));
    sticker_ends.resize(std::size_t(records));
    for (int record = 0; record < records; ++record) {
        numbers.append_number(counters);
        if (sticker_slot)
            numbers.append_sticker(stickers);
        numbers.advance();
        counter_ends[std::size_t(record)] = counters.size();
        sticker_ends[std::size_t(record)] = stickers.size();
    }
    const int counter_size = records > 0 ? counter_ends.front() : 0;
    const int sticker_size = records > 0 ? sticker_ends.front() : 0;
    bool even = true;
    for (int record = 0; even && record < records; ++record)
        even = counter_ends[std::size_t(record)] == (record + 1) * counter_size &&
               sticker_ends[std::size_t(record)] == (record + 1) * sticker_size;
    const qsizetype stride = record_head.size() + counter_size + record_middle.size() +
                             sticker_size + record_rest.size();

    if (even && counter_size == group.counter_size && sticker_size == group.sticker_size &&
        records <= group.records) {
        char* counter_place = group.bytes.data() + record_head.size();
        char* sticker_place = counter_place + counter_size + record_middle.size();
        for (int record = 0; record < records; ++record) {
            std::memcpy(counter_place, counters.constData() + qsizetype(record) * counter_size,
                        std::size_t(counter_size));
            if (sticker_size > 0)
                std::memcpy(sticker_place, stickers.constData() + qsizetype(record) * sticker_size,
                            std::size_t(sticker_size));
            counter_place += stride;
            sticker_place += stride;
        }
        return stride * records;
    }

    // Laid out afresh: the first group, a longer group, or numbers changing length.
    group.bytes.resize(0);
    group.bytes.reserve((record_head.size() + record_middle.size() + record_rest.size()) * records +
                        counters.size() + stickers.size());
    int counter_start = 0;
    int sticker_start = 0;
    for (int record = 0; record < records; ++record) {
        const int counter_end = counter_ends[std::size_t(record)];
        group.bytes.append(record_head);
        group.bytes.append(counters.constData() + counter_start, counter_end - counter_start);
        counter_start = counter_end;
        if (sticker_slot) {
            const int sticker_end = sticker_ends[std::size_t(record)];
            group.bytes.append(record_middle);
            group.bytes.append(stickers.constData() + sticker_start, sticker_end - sticker_start);
            sticker_start = sticker_end;
        }
        group.bytes.append(record_rest);
    }
    group.records = even ? records : 0;
    group.counter_size = counter_size;
    group.sticker_size = sticker_size;
    return group.bytes.size();
}

QDateTime batch_writer::current_local_time() {
    // The system's local-time conversion reads the zone file on every call, which
    // costs as much as creating a small file; a zone's offset only changes on a
    // minute boundary, so it is looked up once per minute.
    thread_local qint64 cached_minute = std::numeric_limits<qint64>::min();
    thread_local int cached_offset = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 minute = now >= 0 ? now / 60000 : (now - 59999) / 60000;
    if (minute != cached_minute) {
        cached_offset = QDateTime::fromMSecsSinceEpoch(now, Qt::LocalTime).offsetFromUtc();
        cached_minute = minute;
    }
    return QDateTime::fromMSecsSinceEpoch(now, Qt::OffsetFromUTC, cached_offset);
}

} // namespace veltora
