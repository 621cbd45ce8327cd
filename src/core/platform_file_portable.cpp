// The writer's calls where the POSIX ones are missing (Windows), made with Qt's
// file classes only. QSaveFile writes into a temporary file beside the final
// name and renames it over that name on commit (MoveFileEx on Windows), so the
// final name only ever holds a complete file; before the rename, Qt flushes the
// file to stable storage (FlushFileBuffers, fsync), but it does not report a
// failing flush, so this path cannot report one either.

#include "platform_file.h"

#include "file_naming.h"

#include <QFile>
#include <QSaveFile>

namespace veltora::platform {

namespace {

// QSaveFile names its temporary file after the final one with ".XXXXXX" added.
constexpr int temporary_suffix = 7;

} // namespace

struct pending_file::state {
    explicit state(const QString& path)
        : file(path) {}

    bool failed() {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }

    QSaveFile file;
    QString error;
};

pending_file::pending_file(const QString& directory, const QString& name, int)
    : d(std::make_unique<state>(joined_path(directory, name))) {}

// An uncommitted QSaveFile removes its temporary file when it goes.
pending_file::~pending_file() = default;

bool pending_file::open() {
    // Unbuffered, so that a failing write is reported by the write that failed.
    return d->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || d->failed();
}

bool pending_file::write(const bytes_piece* pieces, int count) {
    for (int index = 0; index < count; ++index) {
        const char* data = pieces[index].data;
        qsizetype left = pieces[index].size;
        while (left > 0) {
            const qint64 written = d->file.write(data, left);
            if (written <= 0)
                return d->failed();
            data += written;
            left -= qsizetype(written);
        }
    }
    return true;
}

bool pending_file::publish() {
    return d->file.commit() || d->failed();
}

QString pending_file::reason() const {
    return d->error;
}

struct durable_flush::state {};

durable_flush::durable_flush(const QString&) {}

durable_flush::~durable_flush() = default;

// Every file's data was flushed as it was published. The directory entries made
// by the renames are left to the file system: Qt has no call that flushes them.
std::optional<QString> durable_flush::flush() {
    return std::nullopt;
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
