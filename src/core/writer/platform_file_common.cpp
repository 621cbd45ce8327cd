// The writer's temporary names, shared by both platform units: one pattern that
// nobody can predict and nothing but this program uses, so that a file a run left
// behind can be recognised and removed by the next, and nothing else ever is.

#include "platform_file.h"

#include "file_naming.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace veltora::platform {

namespace {

constexpr char temporary_start[] = ".veltora-";
constexpr char temporary_end[] = ".part";
constexpr int random_characters = 16;
constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A run writing its temporary file touches it with every write; ten minutes of
// quiet means no run is writing it any more, also across a network's clock skew.
constexpr qint64 leftover_after_seconds = 600;

bool in_alphabet(char character) {
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'z') ||
           (character >= 'A' && character <= 'Z');
}

} // namespace

QString fresh_temporary_name() {
    QString name = QLatin1String(temporary_start);
    // The system's generator: another user who can write into the directory must
    // not guess the next name and plant something there.
    QRandomGenerator* const random = QRandomGenerator::system();
    for (int index = 0; index < random_characters; ++index)
        name += QLatin1Char(alphabet[random->bounded(int(sizeof alphabet - 1))]);
    return name + QLatin1String(temporary_end);
}

bool is_temporary_name(const QByteArray& stored_name) {
    const int start = int(sizeof temporary_start - 1);
    const int end = int(sizeof temporary_end - 1);
    if (stored_name.size() != start + random_characters + end ||
        !stored_name.startsWith(temporary_start) || !stored_name.endsWith(temporary_end))
        return false;
    for (int index = start; index < start + random_characters; ++index) {
        if (!in_alphabet(stored_name.at(index)))
            return false;
    }
    return true;
}

void remove_if_leftover(const QString& directory, const directory_entry& entry) {
    if (entry.is_directory || !is_temporary_name(entry.stored_name))
        return;
    // The name is plain ASCII, so it reads back unchanged.
    const QString path = joined_path(directory, QString::fromLatin1(entry.stored_name));
    const QFileInfo file(path);
    if (file.isSymLink() || !file.isFile())
        return;
#ifndef Q_OS_WIN
    // Another user's file is not ours to judge, whatever its name.
    if (file.ownerId() != uint(::geteuid()))
        return;
#endif
    const QDateTime modified = file.lastModified();
    if (!modified.isValid() ||
        modified.secsTo(QDateTime::currentDateTime()) < leftover_after_seconds)
        return;
    // Removing takes away the name only: whatever it stands for now is not followed.
    QFile::remove(path);
}

} // namespace veltora::platform
