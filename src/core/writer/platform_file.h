#pragma once

// Everything the batch writer asks of the operating system, behind one interface
// with two implementations: platform_file_posix.cpp uses the POSIX calls directly
// (unnamed files linked into place, one file-system flush per batch);
// platform_file_portable.cpp uses Qt's file classes only, for systems without
// those calls. The build picks one; VELTORA_PORTABLE_WRITER forces the portable one.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace veltora::platform {

// One run of bytes of a write.
struct bytes_piece {
    const char* data;
    qsizetype size;
};

// A file that appears under its final name only once it is complete. A file
// already under that name is replaced whole when `may_replace`, and otherwise
// never: publishing then fails and name_taken() says so. Whatever was not
// published is removed when it goes. Each failing call leaves the system's
// reason in reason().
class pending_file final {
public:
    pending_file(const QString& directory, const QString& name, bool may_replace);
    ~pending_file();
    pending_file(const pending_file&) = delete;
    pending_file& operator=(const pending_file&) = delete;

    bool open();
    // Writes every piece in order; a write cut short goes on where it stopped.
    bool write(const bytes_piece* pieces, int count);
    bool publish();
    QString reason() const;
    // Publishing failed because the final name was taken and replacing was not allowed.
    bool name_taken() const;

private:
    struct state;
    std::unique_ptr<state> d;
};

// Puts every file written into a directory since it was made, and the directory's
// entries, on stable storage. Made before a batch's first file, so that it also
// sees a write-back that failed while the batch was still being written.
class durable_flush final {
public:
    explicit durable_flush(const QString& directory);
    ~durable_flush();
    durable_flush(const durable_flush&) = delete;
    durable_flush& operator=(const durable_flush&) = delete;

    // Nothing, or the system's reason why the files may not be on stable storage.
    std::optional<QString> flush();
    // Puts what was written so far on stable storage where the system can do
    // that for a whole file system at once, and answers for nothing: a failure
    // it meets is still reported by flush() of every durable_flush made before
    // it, each of which watches the file system for itself.
    void flush_so_far();
    // The directory's own entries only, after names were removed from it: nothing,
    // or the system's reason why the removals may not be on stable storage.
    std::optional<QString> flush_entries();

private:
    struct state;
    std::unique_ptr<state> d;
};

// One entry of a directory: its name as the file system stores it (the bytes on
// POSIX systems, so that a name the encoder changed still compares equal).
struct directory_entry {
    QByteArray stored_name;
    bool is_directory;
};

// Calls `each` for every entry of `directory` but "." and "..". Nothing, or the
// system's reason why the directory cannot be listed.
std::optional<QString> list_directory(const QString& directory,
                                      const std::function<void(const directory_entry&)>& each);
// A name as the file system stores it, to compare with directory_entry::stored_name.
QByteArray stored_name(const QString& name);

// Removes the name `name` from `directory`; whatever it stands for is not followed,
// and a directory is never removed. Nothing when the name is gone (also when it
// was gone already), or the system's reason why it is still there.
std::optional<QString> remove_file(const QString& directory, const QString& name);

// Temporary files are named ".veltora-" + 16 random letters and digits + ".part":
// unpredictable, and recognisable as ours alone.
QString fresh_temporary_name();
bool is_temporary_name(const QByteArray& stored_name);
// Removes the temporary file `entry` of `directory` when it is one of ours left
// behind by a run that ended before publishing it: a plain file of this user,
// untouched for ten minutes (a run still writing its file keeps touching it).
void remove_if_leftover(const QString& directory, const directory_entry& entry);

// The longest file name that `directory` accepts for a final name, counted as
// name_length() counts.
int longest_name(const QString& directory);
// A name's length in the units the file system limits: bytes on POSIX systems,
// UTF-16 code units on Windows.
int name_length(const QString& name);

// How many complete files a batch may keep open while they wait to be
// published: as many as the process may open, less a reserve for everything
// else it opens. The writer waits for the gate only past this many.
int files_held_at_most();

} // namespace veltora::platform
