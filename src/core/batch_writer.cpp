#include "batch_writer.h"

#include "file_naming.h"
#include "program_version.h"
#include "text_rules.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace veltora {

namespace {

// The receiving registry's host: the one variable piece of the namespace name.
constexpr char registry_host[] = "fgis.gost.ru";

// Records are gathered into writes of about this size; the buffer is reused from
// file to file, so memory stays flat however large the batch is.
constexpr int chunk_size = 1 << 20;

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

// A file that appears under its final name only once it is complete. Where the
// file system allows it, the data goes into an unnamed file that is then linked in
// (nothing is left behind even if the process dies); otherwise, and to replace an
// existing file, into a hidden named file that is renamed over the final name.
// Every failing call leaves errno set; whatever was not published is removed.
class pending_file final {
public:
    pending_file(QByteArray directory, QByteArray temporary)
        : directory(std::move(directory))
        , temporary(std::move(temporary)) {}
    ~pending_file() { discard(); }
    pending_file(const pending_file&) = delete;
    pending_file& operator=(const pending_file&) = delete;

    bool open() {
#ifdef O_TMPFILE
        static const bool can_link = ::access("/proc/self/fd", X_OK) == 0;
        if (can_link) {
            descriptor = ::open(directory.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (descriptor >= 0)
                return true;
            // Only a file system without unnamed files falls back; other errors stand.
            if (errno != EOPNOTSUPP && errno != EISDIR)
                return false;
        }
#endif
        named = true;
        descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return descriptor >= 0;
    }

    bool write(const QByteArray& bytes) {
        const char* data = bytes.constData();
        std::size_t left = std::size_t(bytes.size());
        while (left > 0) {
            const ssize_t written = ::write(descriptor, data, left);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            // A write cut short by a full disk: the next one says why.
            data += written;
            left -= std::size_t(written);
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
            // A file of that name is replaced by renaming, which only a named file can do.
            ::unlink(temporary.constData());
            if (!link_to(temporary))
                return false;
            named = true;
        }
        if (!close_descriptor())
            return false;
        if (::rename(temporary.constData(), final_name.constData()) != 0)
            return false;
        named = false;
        return true;
    }

private:
    bool link_to(const QByteArray& name) const {
        char own_path[32];
        std::snprintf(own_path, sizeof own_path, "/proc/self/fd/%d", descriptor);
        return ::linkat(AT_FDCWD, own_path, AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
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
            ::unlink(temporary.constData());
        named = false;
        errno = error;
    }

    QByteArray directory;
    QByteArray temporary;
    int descriptor = -1;
    bool named = false;
};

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

int batch_plan::progress_after(int part) const {
    progress_steps steps(*this);
    int progress = 0;
    for (int k = 1; k <= part; ++k)
        progress = steps.next();
    return progress;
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
    , cipher_for_name(signCipher) {}

std::optional<write_failure> batch_writer::write(const QString& directory, const batch_plan& plan) {
    if (const auto problem = file_name_problem(type_for_name, cipher_for_name))
        return write_failure{QString(), *problem};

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
    // Checked here too, because this is the only place a typed value becomes a path.
    if (const auto problem = file_name_problem(type_for_name, cipher_for_name))
        return write_failure{QString(), *problem};

    const QString name =
        application_file_name(clock(), type_for_name, part, result, cipher_for_name);
    const QDir target(directory);
    const QString final_path = target.filePath(name);
    const QByteArray final_native = QFile::encodeName(final_path);
    const auto failure = [&final_path](int error) {
        return write_failure{QDir::toNativeSeparators(final_path), qt_error_string(error)};
    };

    pending_file file(QFile::encodeName(target.path()),
                      QFile::encodeName(target.filePath(temporary_name(name, part))));
    if (!file.open())
        return failure(errno);

    if (buffer.capacity() < chunk_size)
        buffer.reserve(chunk_size + chunk_size / 4);
    buffer.resize(0);
    buffer.append(file_header);
    for (int record = 0; record < result; ++record) {
        buffer.append(record_head);
        run.append_counter(buffer);
        buffer.append(record_rest);
        run.advance();
        if (buffer.size() >= chunk_size) {
            if (!file.write(buffer))
                return failure(errno);
            buffer.resize(0);
        }
    }
    buffer.append(file_end);
    const bool written = file.write(buffer);
    buffer.resize(0);
    if (!written || !file.publish(final_native))
        return failure(errno);
    return std::nullopt;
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
