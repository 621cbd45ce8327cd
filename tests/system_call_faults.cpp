/*
 * Keeps one program-wide set of injected errors and the `--wrap` replacements for open, open64,
 * fsync, syncfs and opendir that consult it. Constructing a scoped_faults copies its settings into
 * that set and destroying it resets them. In between, a wrapper whose error is set stores it in
 * errno and fails without making the real call; otherwise it forwards to its `__real_`
 * counterpart.
 */
#include "system_call_faults.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by the whole program, so scopes do not stack: an inner scoped_faults replaces the outer
// settings, and its end clears them.
system_call_faults active;

bool ends_in_part(const char* path) {
    const std::size_t length = std::strlen(path);
    return length >= 5 && std::strcmp(path + length - 5, ".part") == 0;
}

bool takes_mode(int flags) {
#ifdef O_TMPFILE
    // O_TMPFILE contains the O_DIRECTORY bit on Linux, so the whole mask is compared; a non-zero
    // test would also match opening a plain directory.
    if ((flags & O_TMPFILE) == O_TMPFILE)
        return true;
#endif
    return (flags & O_CREAT) != 0;
}

bool is_directory(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

scoped_faults::scoped_faults(const system_call_faults& faults) {
    active = faults;
}

scoped_faults::~scoped_faults() {
    active = system_call_faults();
}

// Refers to the live set, so planted_at shows what happened during the scope.
const system_call_faults& scoped_faults::current() const {
    return active;
}

extern "C" {

int __real_open(const char* path, int flags, ...);
int __real_open64(const char* path, int flags, ...);
int __real_fsync(int descriptor);
int __real_syncfs(int descriptor);
DIR* __real_opendir(const char* path);

namespace {

int faulty_open(int (*real)(const char*, int, ...), const char* path, int flags, mode_t mode) {
#ifdef O_TMPFILE
    if (active.unnamed_file_error != 0 && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = active.unnamed_file_error;
        return -1;
    }
#endif
    if (!active.plant_link_to.isEmpty() && active.planted_at.isEmpty() && (flags & O_CREAT) &&
        ends_in_part(path)) {
        // Set before the link is tried and left non-empty even on failure, so planting is
        // attempted once per scope.
        active.planted_at = path;
        if (::symlink(active.plant_link_to.constData(), path) != 0)
            active.planted_at = "(planting failed)";
    }
    return real(path, flags, mode);
}

} // namespace

int __wrap_open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    // Callers pass the mode only when a file may be created; reading an absent argument is
    // undefined.
    const mode_t mode = takes_mode(flags) ? mode_t(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return faulty_open(&__real_open, path, flags, mode);
}

int __wrap_open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = takes_mode(flags) ? mode_t(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return faulty_open(&__real_open64, path, flags, mode);
}

int __wrap_fsync(int descriptor) {
    const int error =
        is_directory(descriptor) ? active.directory_flush_error : active.file_flush_error;
    if (error != 0) {
        errno = error;
        return -1;
    }
    return __real_fsync(descriptor);
}

int __wrap_syncfs(int descriptor) {
    if (active.directory_flush_error != 0) {
        errno = active.directory_flush_error;
        return -1;
    }
    return __real_syncfs(descriptor);
}

DIR* __wrap_opendir(const char* path) {
    if (active.listing_error != 0) {
        errno = active.listing_error;
        return nullptr;
    }
    return __real_opendir(path);
}

} // extern "C"
