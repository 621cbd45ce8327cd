#include "batch_writer.h"

#include "file_naming.h"
#include "program_version.h"
#include "text_rules.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace veltora {

namespace {

// The receiving registry's host: the one variable piece of the namespace name.
constexpr char registry_host[] = "fgis.gost.ru";

// Records are written in groups of about this many bytes, one system call each.
// The group is laid out once; as long as the counters keep their length, only the
// counters' bytes are written into it again for the next group. Memory stays flat
// whatever the batch size.
constexpr qsizetype bytes_per_call = 1 << 20;

// The longest file name, in bytes, that the usual Linux file systems accept.
constexpr int longest_name = 255;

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

// Hidden and marked as unfinished; when the decorated name would pass the limit
// that the final name still meets, a short name that is unique within the batch.
QString temporary_name(const QString& final_name, int part) {
    const QString decorated = QLatin1Char('.') + final_name + QLatin1String(".part");
    if (QFile::encodeName(decorated).size() <= longest_name)
        return decorated;
    return QStringLiteral(".veltora_part_%1.part").arg(part);
}

// The chosen directory and a name in it; an empty directory is the current one.
QString joined(const QString& directory, const QString& name) {
    if (directory.isEmpty())
        return name;
    if (directory.endsWith(QLatin1Char('/')))
        return directory + name;
    return directory + QLatin1Char('/') + name;
}

// A file that appears under its final name only once it is complete. Where the
// file system allows it, the data goes into an unnamed file that is then linked in
// (nothing is left behind even if the process dies); otherwise, and to replace an
// existing file, into a hidden named file that is renamed over the final name.
// Every failing call leaves errno set; whatever was not published is removed.
class pending_file final {
public:
    pending_file(const QString& directory, const QString& name, int part)
        : directory(directory)
        , name(name)
        , part(part) {}
    ~pending_file() { discard(); }
    pending_file(const pending_file&) = delete;
    pending_file& operator=(const pending_file&) = delete;

    bool open() {
#ifdef O_TMPFILE
        // /proc is the way to link an unnamed file that works for every user.
        static const bool can_link = ::access("/proc/self/fd", X_OK) == 0;
        if (can_link) {
            const QByteArray native_directory =
                QFile::encodeName(directory.isEmpty() ? QStringLiteral(".") : directory);
            descriptor =
                ::open(native_directory.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (descriptor >= 0)
                return true;
            // Only a file system without unnamed files falls back; other errors stand.
            if (errno != EOPNOTSUPP && errno != EISDIR)
                return false;
        }
#endif
        named = true;
        descriptor =
            ::open(temporary_path().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return descriptor >= 0;
    }

    // The pieces are consumed: a write cut short by a full disk goes on from where
    // it stopped, so that the next call says why.
    bool write(iovec* pieces, int count) {
        while (count > 0) {
            const ssize_t written = ::writev(descriptor, pieces, count);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            std::size_t done = std::size_t(written);
            while (count > 0 && done >= pieces->iov_len) {
                done -= pieces->iov_len;
                ++pieces;
                --count;
            }
            if (count > 0) {
                pieces->iov_base = static_cast<char*>(pieces->iov_base) + done;
                pieces->iov_len -= done;
            }
        }
        return true;
    }

    bool publish(const QByteArray& final_name) {
        if (!named) {
            if (link_to(final_name)) {
                if (close_descriptor())
                    return true;
                const int error = errno;
                ::unlink(final_name.constData());
                errno = error;
                return false;
            }
            if (errno != EEXIST)
                return false;
            // A file of that name is replaced by renaming, which only a named file
            // can do; a hidden file left by an interrupted run is cleared first.
            ::unlink(temporary_path().constData());
            if (!link_to(temporary_path()))
                return false;
            named = true;
        }
        if (!close_descriptor())
            return false;
        if (::rename(temporary_path().constData(), final_name.constData()) != 0)
            return false;
        named = false;
        return true;
    }

private:
    bool link_to(const QByteArray& name) const {
#ifdef AT_EMPTY_PATH
        // Linking the descriptor itself saves a walk through /proc, but older
        // kernels allow it only to privileged users; the answer is remembered.
        static std::atomic<bool> empty_path_links{true};
        if (empty_path_links.load(std::memory_order_relaxed)) {
            if (::linkat(descriptor, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
                return true;
            if (errno != ENOENT && errno != EPERM)
                return false;
        }
#endif
        char own_path[32];
        std::snprintf(own_path, sizeof own_path, "/proc/self/fd/%d", descriptor);
        const bool linked =
            ::linkat(AT_FDCWD, own_path, AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
#ifdef AT_EMPTY_PATH
        if (linked)
            empty_path_links.store(false, std::memory_order_relaxed);
#endif
        return linked;
    }

    bool close_descriptor() {
        const int closed = ::close(descriptor);
        descriptor = -1;
        return closed == 0 || errno == EINTR;
    }

    void discard() {
        const int error = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
        if (named)
            ::unlink(temporary_path().constData());
        named = false;
        errno = error;
    }

    // Made only when a named file is needed, which is rare.
    const QByteArray& temporary_path() {
        if (temporary.isEmpty())
            temporary = QFile::encodeName(joined(directory, temporary_name(name, part)));
        return temporary;
    }

    const QString& directory;
    const QString& name;
    const int part;
    QByteArray temporary;
    int descriptor = -1;
    bool named = false;
};

iovec piece(const QByteArray& bytes) {
    return {const_cast<char*>(bytes.constData()), std::size_t(bytes.size())};
}

} // namespace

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
    : file_header(file_bytes(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                                            "<!--\n"
                                            "Данный xml-файл создан при помощи ПО \"Велтора\"\n") +
                             QString::fromUtf8(version) +
                             QStringLiteral("\n-->\n<kvel:application xmlns:kvel=\"urn://") +
                             QLatin1String(registry_host) +
                             QStringLiteral("/module-verifications/import/2020-06-19\">\n")))
    , record_head(file_bytes(text.body_part_1 + QLatin1Char('<') + text.number_element +
                             QLatin1Char('>') + xml_escaped(first_number.prefix())))
    , record_rest(file_bytes(xml_escaped(first_number.tail()) + QLatin1String("</") +
                             text.number_element + QLatin1String(">\n") + text.body_part_3))
    , file_end(file_bytes(QStringLiteral("</kvel:application>\n")))
    , run(first_number)
    , type_for_name(mitypeNumber)
    , cipher_for_name(signCipher)
    , name_problem(file_name_problem(mitypeNumber, signCipher)) {}

std::optional<write_failure> batch_writer::write(const QString& directory, const batch_plan& plan) {
    progress_steps steps(plan);
    for (int part = 1; part <= plan.parts(); ++part) {
        if (auto failure = applic_constructor(directory, plan.records_in_part(part), part))
            return failure;
        const int progress = steps.next();
        if (after_file)
            after_file(progress);
    }
    return std::nullopt;
}

std::optional<write_failure> batch_writer::applic_constructor(const QString& directory, int result,
                                                              int part) {
    // Here, before the clock is read or a file opened: the one place a typed value becomes a path.
    if (name_problem)
        return write_failure{QString(), *name_problem};

    const QString name =
        application_file_name(clock(), type_for_name, part, result, cipher_for_name);
    const QString final_path = joined(directory, name);
    const QByteArray final_native = QFile::encodeName(final_path);
    const auto failure = [&final_path](int error) {
        return write_failure{QDir::toNativeSeparators(final_path), qt_error_string(error)};
    };

    pending_file file(directory, name, part);
    if (!file.open())
        return failure(errno);

    const qsizetype record_size = record_head.size() + record_rest.size() + 1;
    const int group_size =
        int(std::clamp<qsizetype>(bytes_per_call / record_size, 1, std::max(result, 1)));
    if (counters.capacity() < group_size * 16)
        counters.reserve(group_size * 16); // also keeps the capacity through resize(0)
    int left = result;
    bool first = true;
    do {
        const int group = std::min(left, group_size);
        left -= group;
        const qsizetype group_bytes = lay_out(group);
        iovec pieces[3];
        int count = 0;
        if (first)
            pieces[count++] = piece(file_header);
        pieces[count++] = {group_of_records.data(), std::size_t(group_bytes)};
        if (left == 0)
            pieces[count++] = piece(file_end);
        if (!file.write(pieces, count))
            return failure(errno);
        first = false;
    } while (left > 0);

    if (!file.publish(final_native))
        return failure(errno);
    return std::nullopt;
}

qsizetype batch_writer::lay_out(int records) {
    counters.resize(0);
    counter_ends.resize(std::size_t(records));
    for (int record = 0; record < records; ++record) {
        run.append_counter(counters);
        run.advance();
        counter_ends[std::size_t(record)] = counters.size();
    }
    const int counter_size = records > 0 ? counter_ends.front() : 0;
    bool even = true;
    for (int record = 0; even && record < records; ++record)
        even = counter_ends[std::size_t(record)] == (record + 1) * counter_size;
    const qsizetype stride = record_head.size() + counter_size + record_rest.size();

    if (even && counter_size == laid_out_counter_size && records <= laid_out_records) {
        char* counter_place = group_of_records.data() + record_head.size();
        for (int record = 0; record < records; ++record) {
            std::memcpy(counter_place, counters.constData() + qsizetype(record) * counter_size,
                        std::size_t(counter_size));
            counter_place += stride;
        }
        return stride * records;
    }

    // Laid out afresh: the first group, a longer group, or counters changing length.
    group_of_records.resize(0);
    group_of_records.reserve(record_head.size() * records + counters.size() +
                             record_rest.size() * records);
    int counter_start = 0;
    for (int record = 0; record < records; ++record) {
        const int counter_end = counter_ends[std::size_t(record)];
        group_of_records.append(record_head);
        group_of_records.append(counters.constData() + counter_start, counter_end - counter_start);
        group_of_records.append(record_rest);
        counter_start = counter_end;
    }
    laid_out_records = even ? records : 0;
    laid_out_counter_size = counter_size;
    return group_of_records.size();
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
