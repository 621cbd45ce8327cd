// The writer's calls on POSIX systems. Data goes into an unnamed file that is
// linked in when complete (nothing is left behind even if the process dies);
// where the file system has no unnamed files, and to replace an existing file,
// into a hidden named file that is renamed over the final name. A batch is made
// durable by one flush of its file system at the end, which costs far less than
// flushing every file (bench/bench_writer measures both).

#include "platform_file.h"

#include "file_naming.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace veltora::platform {

namespace {

// Hidden and marked as unfinished; when the decorated name would pass the limit
// that the final name still meets, a short name that is unique within the batch.
QString temporary_name(const QString& directory, const QString& final_name, int part) {
    const QString decorated = QLatin1Char('.') + final_name + QLatin1String(".part");
    if (name_length(decorated) <= longest_name(directory))
        return decorated;
    return QStringLiteral(".veltora_part_%1.part").arg(part);
}

QByteArray native_directory(const QString& directory) {
    return QFile::encodeName(directory.isEmpty() ? QStringLiteral(".") : directory);
}

} // namespace

struct pending_file::state {
    state(const QString& directory, const QString& name, int part)
        : directory(directory)
        , name(name)
        , part(part) {}

    bool link_to(const QByteArray& target) const {
#ifdef AT_EMPTY_PATH
        // Linking the descriptor itself saves a walk through /proc, but older
        // kernels allow it only to privileged users; the answer is remembered.
        static std::atomic<bool> empty_path_links{true};
        if (empty_path_links.load(std::memory_order_relaxed)) {
            if (::linkat(descriptor, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0)
                return true;
            if (errno != ENOENT && errno != EPERM)
                return false;
        }
#endif
        char own_path[32];
        std::snprintf(own_path, sizeof own_path, "/proc/self/fd/%d", descriptor);
        const bool linked =
            ::linkat(AT_FDCWD, own_path, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0;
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
            temporary =
                QFile::encodeName(joined_path(directory, temporary_name(directory, name, part)));
        return temporary;
    }

    bool failed() {
        error = errno;
        return false;
    }

    const QString& directory;
    const QString& name;
    const int part;
    QByteArray temporary;
    int descriptor = -1;
    bool named = false;
    int error = 0;
};

pending_file::pending_file(const QString& directory, const QString& name, int part)
    : d(std::make_unique<state>(directory, name, part)) {}

pending_file::~pending_file() {
    d->discard();
}

bool pending_file::open() {
#ifdef O_TMPFILE
    // /proc is the way to link an unnamed file that works for every user.
    static const bool can_link = ::access("/proc/self/fd", X_OK) == 0;
    if (can_link) {
        d->descriptor = ::open(native_directory(d->directory).constData(),
                               O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (d->descriptor >= 0)
            return true;
        // Only a file system without unnamed files falls back; other errors stand.
        if (errno != EOPNOTSUPP && errno != EISDIR)
            return d->failed();
    }
#endif
    d->named = true;
    d->descriptor =
        ::open(d->temporary_path().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return d->descriptor >= 0 || d->failed();
}

bool pending_file::write(const bytes_piece* pieces, int count) {
    iovec vectors[8];
    if (count > int(sizeof vectors / sizeof vectors[0])) {
        errno = EINVAL;
        return d->failed();
    }
    for (int index = 0; index < count; ++index)
        vectors[index] = {const_cast<char*>(pieces[index].data), std::size_t(pieces[index].size)};
    iovec* left = vectors;
    // The pieces are consumed: a write cut short by a full disk goes on from where
    // it stopped, so that the next call says why.
    while (count > 0) {
        const ssize_t written = ::writev(d->descriptor, left, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return d->failed();
        }
        std::size_t done = std::size_t(written);
        while (count > 0 && done >= left->iov_len) {
            done -= left->iov_len;
            ++left;
            --count;
        }
        if (count > 0) {
            left->iov_base = static_cast<char*>(left->iov_base) + done;
            left->iov_len -= done;
        }
    }
    return true;
}

bool pending_file::publish() {
    const QByteArray final_name = QFile::encodeName(joined_path(d->directory, d->name));
    if (!d->named) {
        if (d->link_to(final_name)) {
            if (d->close_descriptor())
                return true;
            const int error = errno;
            ::unlink(final_name.constData());
            errno = error;
            return d->failed();
        }
        if (errno != EEXIST)
            return d->failed();
        // A file of that name is replaced by renaming, which only a named file can
        // do; a hidden file left by an interrupted run is cleared first.
        ::unlink(d->temporary_path().constData());
        if (!d->link_to(d->temporary_path()))
            return d->failed();
        d->named = true;
    }
    if (!d->close_descriptor())
        return d->failed();
    if (::rename(d->temporary_path().constData(), final_name.constData()) != 0)
        return d->failed();
    d->named = false;
    return true;
}

QString pending_file::reason() const {
    return qt_error_string(d->error);
}

struct durable_flush::state {
    int descriptor = -1;
    int open_error = 0;
};

durable_flush::durable_flush(const QString& directory)
    : d(std::make_unique<state>()) {
    d->descriptor =
        ::open(native_directory(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d->descriptor < 0)
        d->open_error = errno;
}

durable_flush::~durable_flush() {
    if (d->descriptor >= 0)
        ::close(d->descriptor);
}

std::optional<QString> durable_flush::flush() {
    if (d->descriptor < 0) {
        // A directory that may be written but not read cannot be opened; the whole
        // system's flush still puts the files on disk, without reporting failures.
        if (d->open_error != EACCES)
            return qt_error_string(d->open_error);
        ::sync();
        return std::nullopt;
    }
#ifdef __linux__
    // One flush of the file system writes every file and directory entry of the
    // batch and reports any write-back failure since the directory was opened.
    if (::syncfs(d->descriptor) != 0)
        return qt_error_string(errno);
#else
    // Without a per-file-system flush: the whole system's, then the directory's
    // own entries, which is the part a failure can be reported for.
    ::sync();
    if (::fsync(d->descriptor) != 0)
        return qt_error_string(errno);
#endif
    return std::nullopt;
}

int longest_name(const QString& directory) {
    errno = 0;
    const long limit = ::pathconf(native_directory(directory).constData(), _PC_NAME_MAX);
    if (limit < 0)
        // No limit at all, or a directory that cannot be asked, which the first
        // file then reports.
        return errno == 0 ? INT_MAX : NAME_MAX;
    return limit > INT_MAX ? INT_MAX : int(limit);
}

int name_length(const QString& name) {
    return int(QFile::encodeName(name).size());
}

} // namespace veltora::platform
