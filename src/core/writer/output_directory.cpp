#include "output_directory.h"
#include "system_error.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

namespace veltora {

namespace {

// The path itself when something stands there, else its nearest parent that
// does; an empty result only for a path whose every parent is missing.
QString nearest_existing(const QString& path) {
    QString current = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(current)) {
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            return QString();
        current = parent;
    }
    return current;
}

} // namespace

output_directory_check check_output_directory(const QString& path) {
    output_directory_check check;
    const QString existing = nearest_existing(path);
    if (existing.isEmpty())
        return check;
    if (!QFileInfo(existing).isDir()) {
        // The operator's own words when it is the path given, else the parent in the way.
        check.not_a_directory =
            existing == QDir::cleanPath(QDir(path).absolutePath()) ? path : existing;
        return check;
    }
    check.exists = existing == QDir::cleanPath(QDir(path).absolutePath());
    return check;
}

std::optional<QString> create_output_directory(const QString& path) {
#ifdef Q_OS_UNIX
    // One level at a time, so that a refusal comes with the system's reason.
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    const QString existing = nearest_existing(target);
    QStringList missing;
    for (QString current = target; current != existing && !current.isEmpty();
         current = QFileInfo(current).path())
        missing.prepend(current);
    for (const QString& directory : missing) {
        if (::mkdir(QFile::encodeName(directory).constData(), 0777) == 0)
            continue;
        const int error = errno;
        // Another run may have made it meanwhile; that one serves as well.
        if (!(error == EEXIST && QFileInfo(directory).isDir()))
            return QStringLiteral("не удалось создать каталог %1: %2")
                .arg(QDir::toNativeSeparators(directory), system_error_text(error));
    }
#else
    if (!QDir().mkpath(path))
        return QStringLiteral("не удалось создать каталог %1").arg(QDir::toNativeSeparators(path));
#endif
    return std::nullopt;
}

std::optional<qint64> bytes_available(const QString& path) {
    const QString existing = nearest_existing(path);
    if (existing.isEmpty())
        return std::nullopt;
    const QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return storage.bytesAvailable();
}

} // namespace veltora
