// The writer's calls on POSIX systems. Data goes into an unnamed file that is
// linked in when complete (nothing is left behind even if the process dies);
// where the file system has no unnamed files, and to replace an existing file,
// into a hidden named file of an unpredictable name, created exclusively, that is
// moved to the final name. Without permission to replace, the move refuses a
// name taken in the meantime. A batch is made durable by one flush of its file
// system at the end, which costs far less than flushing every file
// (bench/bench_writer measures both).

#include "platform_file.h"
#include "system_error.h"

#include "file_naming.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace veltora::platform {

namespace {

QByteArray native_directory(const QString& directory) {
    return QFile::encodeName(directory.isEmpty() ? QStringLiteral(".") : directory);
}

} // namespace

struct pending_file::state {
    state(const QString& directory, const QString& name, bool may_replace)
        : directory(directory)
        , name(name)
        , may_replace(may_replace) {}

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
            ::unlink(temporary.constData());
        named = false;
        errno = error;
    }

    // A fresh temporary name on every call; named only when one is needed, which is rare.
    QByteArray fresh_temporary_path() const {
        return QFile::encodeName(joined_path(directory, fresh_temporary_name()));
    }

    // Exclusively, never through a link planted under the name: another user who
    // can write into the directory gets neither our data nor a file of theirs
    // overwritten. A name met by chance is drawn again.
    bool open_named() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = fresh_temporary_path();
            descriptor = ::open(temporary.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (descriptor >= 0) {
                named = true;
                return true;
            }
            if (errno != EEXIST)
                return failed();
        }
        return failed();
    }

    // The unnamed file under a fresh temporary name, so that it can be renamed.
    bool link_named() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = fresh_temporary_path();
            if (link_to(temporary)) {
                named = true;
                return true;
            }
            if (errno != EEXIST)
                return failed();
        }
        return failed();
    }

    // Moves the named file to `final_name` only if nothing is there: a rename that
    // refuses to replace, or, where the file system has none (NFS), a hard link,
    // which refuses an existing name everywhere.
    bool move_without_replacing(const QByteArray& final_name) {
#ifdef RENAME_NOREPLACE
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, final_name.constData(),
                        RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
#endif
        if (::link(temporary.constData(), final_name.constData()) != 0)
            return false;
        // The file is published; a second name left by a failing unlink is a
        // leftover of our pattern, which a later run removes.
        ::unlink(temporary.constData());
        return true;
    }

    bool failed() {
        error = errno;
        return false;
    }

    // The bytes just written start on their way to the disk at once: the disk
    // then works while the rest of the batch is made, and the batch's closing
    // flush has little left to wait for. Only a hint; the flush still decides.
    void start_writeback(std::size_t bytes) {
#ifdef SYNC_FILE_RANGE_WRITE
        ::sync_file_range(descriptor, off64_t(written), off64_t(bytes), SYNC_FILE_RANGE_WRITE);
#endif
        written += bytes;
    }

    // Copies: a file held for publishing outlives the names it was made with.
    const QString directory;
    const QString name;
    const bool may_replace;
    QByteArray temporary;
    int descriptor = -1;
    std::size_t written = 0;
    bool named = false;
    bool name_taken = false;
    int error = 0;
};

pending_file::pending_file(const QString& directory, const QString& name, bool may_replace)
    : d(std::make_unique<state>(directory, name, may_replace)) {}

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
    return d->open_named();
}

bool pending_file::write(const bytes_piece* pieces, int count) {
    iovec vectors[8];
    if (count > int(sizeof vectors / sizeof vectors[0])) {
        errno = EINVAL;
        return d->failed();
    }
    for (int index = 0; index < count; ++index)
        vectors[index] = {const_cast<char*>(pieces[index].data), std::size_t(pieces[index].size)};
    std::size_t total = 0;
    for (int index = 0; index < count; ++index)
        total += vectors[index].iov_len;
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
    d->start_writeback(total);
    return true;
}

bool pending_file::publish() {
    const QByteArray final_name = QFile::encodeName(joined_path(d->directory, d->name));
    if (!d->named) {
        // Linking never replaces: a name taken since the batch was checked stays.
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
        if (!d->may_replace) {
            d->name_taken = true;
            return d->failed();
        }
        // A file of that name is replaced by renaming, which only a named file can do.
        if (!d->link_named())
            return false;
    }
    if (!d->close_descriptor())
        return d->failed();
    if (d->may_replace) {
        if (::rename(d->temporary.constData(), final_name.constData()) != 0)
            return d->failed();
    } else if (!d->move_without_replacing(final_name)) {
        d->name_taken = errno == EEXIST;
        return d->failed();
    }
    d->named = false;
    return true;
}

QString pending_file::reason() const {
    return system_error_text(d->error);
}

bool pending_file::name_taken() const {
    return d->name_taken;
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
    // A batch is only written into a directory that can be listed, and so opened.
    if (d->descriptor < 0)
        return system_error_text(d->open_error);
#ifdef __linux__
    // One flush of the file system writes every file and directory entry of the
    // batch and reports any write-back failure since the directory was opened.
    if (::syncfs(d->descriptor) != 0)
        return system_error_text(errno);
#else
    // Without a per-file-system flush: the whole system's, then the directory's
    // own entries, which is the part a failure can be reported for.
    ::sync();
    if (::fsync(d->descriptor) != 0)
        return system_error_text(errno);
#endif
    return std::nullopt;
}

void durable_flush::flush_so_far() {
#ifdef __linux__
    if (d->descriptor >= 0)
        ::syncfs(d->descriptor);
#endif
}

std::optional<QString> durable_flush::flush_entries() {
    if (d->descriptor < 0)
        return system_error_text(d->open_error);
    if (::fsync(d->descriptor) != 0)
        return system_error_text(errno);
    return std::nullopt;
}

std::optional<QString> list_directory(const QString& directory,
                                      const std::function<void(const directory_entry&)>& each) {
    DIR* const listing = ::opendir(native_directory(directory).constData());
    if (!listing)
        return system_error_text(errno);
    std::optional<QString> failure;
    for (;;) {
        errno = 0;
        const dirent* const entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0)
                failure = system_error_text(errno);
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool is_directory = false;
#ifdef _DIRENT_HAVE_D_TYPE
        if (entry->d_type != DT_UNKNOWN) {
            is_directory = entry->d_type == DT_DIR;
        } else
#endif
        {
            struct stat status {};
            is_directory =
                ::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(status.st_mode);
        }
        each(directory_entry{name, is_directory});
    }
    ::closedir(listing);
    return failure;
}

QByteArray stored_name(const QString& name) {
    return QFile::encodeName(name);
}

std::optional<QString> remove_file(const QString& directory, const QString& name) {
    // unlink() takes away a name and never a directory, nor what a link points to.
    if (::unlink(QFile::encodeName(joined_path(directory, name)).constData()) == 0 ||
        errno == ENOENT)
        return std::nullopt;
    return system_error_text(errno);
}

int files_held_at_most() {
    // The libraries, the journal's connection and the window need descriptors of
    // their own; a held file past the limit would fail the batch, not wait.
    constexpr rlim_t reserve = 256;
    constexpr rlim_t most = 4096;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 16;
    const rlim_t open_at_most = limit.rlim_cur == RLIM_INFINITY ? most + reserve : limit.rlim_cur;
    return int(std::clamp<rlim_t>(open_at_most > reserve ? open_at_most - reserve : 0, 16, most));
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
