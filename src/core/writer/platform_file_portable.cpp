// The writer's calls where the POSIX ones are missing (Windows), made with Qt's
// file classes and, for the flush alone, the system's own call.
//
// Replacing allowed: QSaveFile writes beside the final name and renames over it
// on commit (MoveFileEx on Windows). Not allowed: a QTemporaryFile of our
// temporary pattern, created exclusively, is renamed to the final name, which
// Qt refuses when the name exists (MoveFileEx without replacing; on Linux a
// rename that refuses to replace, or a hard link). Either way the final name
// only ever holds a complete file.
//
// What reaches stable storage, and is reported when it does not: on POSIX each
// file's data is flushed (fsync) before its rename and the directory after the
// last rename; on Windows, which has no flush of a directory, each file is
// flushed (FlushFileBuffers) once it stands under its final name, which also
// commits the file system's journal holding the rename.

#include "platform_file.h"
#include "system_error.h"

#include "file_naming.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace veltora::platform {

namespace {

// QSaveFile names its temporary file after the final one with ".XXXXXX" added.
constexpr int temporary_suffix = 7;

// Unbuffered, so that a failing write is reported by the write that failed.
class temporary_file final : public QTemporaryFile {
public:
    using QTemporaryFile::QTemporaryFile;
    bool open_unbuffered() { return open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};

#ifdef Q_OS_WIN
// Nothing, or the system's reason why the file at `path` may not be on disk.
std::optional<QString> flush_file(const QString& path) {
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return qt_error_string(int(::GetLastError()));
    std::optional<QString> failure;
    if (!::FlushFileBuffers(file))
        failure = qt_error_string(int(::GetLastError()));
    ::CloseHandle(file);
    return failure;
}
#endif

} // namespace

struct pending_file::state {
    state(const QString& directory, const QString& name, bool may_replace)
        : path(joined_path(directory, name)) {
        if (may_replace)
            file = std::make_unique<QSaveFile>(path);
        else
            // Qt draws the sixteen letters and digits: our temporary pattern.
            file = std::make_unique<temporary_file>(
                joined_path(directory, QStringLiteral(".veltora-XXXXXXXXXXXXXXXX.part")));
    }

    QSaveFile* saving() { return dynamic_cast<QSaveFile*>(file.get()); }

    bool failed() { return failed(system_error_text(file->errorString())); }
    bool failed(const QString& reason) {
        error = reason;
        if (QSaveFile* const save = saving())
            save->cancelWriting();
        return false;
    }

    QString path;
    std::unique_ptr<QFileDevice> file;
    QString error;
    bool name_taken = false;
};

pending_file::pending_file(const QString& directory, const QString& name, bool may_replace)
    : d(std::make_unique<state>(directory, name, may_replace)) {}

// An uncommitted QSaveFile and an unrenamed QTemporaryFile remove their
// temporary files when they go.
pending_file::~pending_file() = default;

bool pending_file::open() {
    if (QSaveFile* const save = d->saving())
        return save->open(QIODevice::WriteOnly | QIODevice::Unbuffered) || d->failed();
    return static_cast<temporary_file*>(d->file.get())->open_unbuffered() || d->failed();
}

bool pending_file::write(const bytes_piece* pieces, int count) {
    for (int index = 0; index < count; ++index) {
        const char* data = pieces[index].data;
        qsizetype left = pieces[index].size;
        while (left > 0) {
            const qint64 written = d->file->write(data, left);
            if (written <= 0)
                return d->failed();
            data += written;
            left -= qsizetype(written);
        }
    }
    return true;
}

bool pending_file::publish() {
#ifndef Q_OS_WIN
    // Qt flushes before its rename too, but says nothing when that fails.
    if (::fsync(d->file->handle()) != 0)
        return d->failed(system_error_text(errno));
#endif
    if (QSaveFile* const save = d->saving()) {
        if (!save->commit())
            return d->failed();
    } else {
        auto* const temporary = static_cast<temporary_file*>(d->file.get());
        if (!temporary->rename(d->path)) {
            // Qt renames without replacing; a name that is there now was taken.
            d->name_taken = QFileInfo::exists(d->path);
            return d->failed(d->name_taken ? system_error_text(EEXIST)
                                           : system_error_text(d->file->errorString()));
        }
        // Renamed, it is the published file, which must outlive this object.
        temporary->setAutoRemove(false);
    }
#ifdef Q_OS_WIN
    if (const auto failure = flush_file(d->path)) {
        d->error = *failure;
        return false;
    }
#endif
    return true;
}

QString pending_file::reason() const {
    return d->error;
}

bool pending_file::name_taken() const {
    return d->name_taken;
}

struct durable_flush::state {
#ifndef Q_OS_WIN
    int descriptor = -1;
    int open_error = 0;
#endif
};

durable_flush::durable_flush(const QString& directory)
    : d(std::make_unique<state>()) {
#ifndef Q_OS_WIN
    // Opened before the first file, so that the flush answers for the whole batch.
    d->descriptor =
        ::open(QFile::encodeName(directory.isEmpty() ? QStringLiteral(".") : directory).constData(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d->descriptor < 0)
        d->open_error = errno;
#else
    Q_UNUSED(directory)
#endif
}

durable_flush::~durable_flush() {
#ifndef Q_OS_WIN
    if (d->descriptor >= 0)
        ::close(d->descriptor);
#endif
}

// POSIX: the directory's entries, made by the renames. Windows: every file was
// flushed under its final name as it was published.
std::optional<QString> durable_flush::flush() {
#ifndef Q_OS_WIN
    if (d->descriptor < 0)
        return system_error_text(d->open_error);
    if (::fsync(d->descriptor) != 0)
        return system_error_text(errno);
#endif
    return std::nullopt;
}

// Each file is flushed as it is published; there is nothing to do ahead.
void durable_flush::flush_so_far() {}

// POSIX: the directory again. Windows: a removal is committed by the file system's
// journal, which has no flush of its own to ask for.
std::optional<QString> durable_flush::flush_entries() {
    return flush();
}

std::optional<QString> list_directory(const QString& directory,
                                      const std::function<void(const directory_entry&)>& each) {
    const QFileInfo listed(directory.isEmpty() ? QStringLiteral(".") : directory);
    // Qt lists an unreadable directory as empty; it is asked first.
    if (!listed.exists())
        return system_error_text(ENOENT);
    if (!listed.isDir())
        return system_error_text(ENOTDIR);
    if (!listed.isReadable())
        return system_error_text(EACCES);
    QDirIterator walk(listed.filePath(),
                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (walk.hasNext()) {
        walk.next();
        each(directory_entry{stored_name(walk.fileName()), walk.fileInfo().isDir()});
    }
    return std::nullopt;
}

QByteArray stored_name(const QString& name) {
    return QFile::encodeName(name);
}

std::optional<QString> remove_file(const QString& directory, const QString& name) {
    const QString path = joined_path(directory, name);
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink())
        return std::nullopt;
    // A directory is not a file of ours; a link is removed, not followed.
    if (file.isDir() && !file.isSymLink())
        return system_error_text(EISDIR);
    QFile removed(path);
    if (removed.remove())
        return std::nullopt;
    return system_error_text(removed.errorString());
}

int files_held_at_most() {
    // Qt's files hold a handle each; a count every system allows.
    return 256;
}

int longest_name(const QString&) {
    return 255 - temporary_suffix;
}

int name_length(const QString& name) {
#ifdef Q_OS_WIN
    return int(name.size());
#else
    return int(QFile::encodeName(name).size());
#endif
}

} // namespace veltora::platform
