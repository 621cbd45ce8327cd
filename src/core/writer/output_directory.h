#pragma once

// The directory a batch is written into, judged and prepared before the first
// byte: the tool creates a missing one (with its parents), refuses a path that
// is something else, and compares the batch's exact size with the space free
// where its files would go. Nothing here writes a file of the batch.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace veltora {

struct output_directory_check {
    bool exists = false; // `path` is a directory already
    // Set when `path` or one of its parents is something other than a directory
    // (a file, a device): that path, which no batch can be written under.
    QString not_a_directory;
};

output_directory_check check_output_directory(const QString& path);

// Creates `path` and its missing parents; the system's reason when it cannot.
std::optional<QString> create_output_directory(const QString& path);

// Bytes an ordinary user may still write on the file system that holds `path`,
// or would hold it once created (its nearest existing parent); nothing when the
// system does not tell.
std::optional<qint64> bytes_available(const QString& path);

} // namespace veltora
