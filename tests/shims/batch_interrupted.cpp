// Loaded into veltora-batch by test_batch_tool (LD_PRELOAD): the batch is cut
// short as file N of it is published (linked under its final name), that is,
// once every file before it was published and recorded:
//
//   VELTORA_KILLED_AT_FILE=N         the tool is killed (SIGKILL, as a power cut
//                                    or `kill -9` ends it);
//   VELTORA_JOURNAL_FAILS_AT_FILE=N  from then on every write into a SQLite
//                                    journal's WAL fails with EIO, as on a disk
//                                    that went bad under the journal only.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<long> published{0};
std::atomic<bool> journal_failing{false};
constexpr int descriptors_max = 1024;
std::atomic<bool> wal_descriptor[descriptors_max];

long wanted(const char* variable) {
    const char* const value = ::getenv(variable);
    return value ? ::atol(value) : 0;
}

void opened(const char* path, int descriptor) {
    const size_t length = path ? ::strlen(path) : 0;
    if (descriptor >= 0 && descriptor < descriptors_max)
        wal_descriptor[descriptor] = length > 4 && ::strcmp(path + length - 4, "-wal") == 0;
}

// A link under a final name publishes a file; the writer's own temporary names
// (".veltora-…") do not.
void publishing(const char* path) {
    const char* const slash = path ? ::strrchr(path, '/') : nullptr;
    const char* const name = slash ? slash + 1 : path;
    if (!name || ::strncmp(name, ".veltora-", 9) == 0)
        return;
    const long file = ++published;
    if (file == wanted("VELTORA_KILLED_AT_FILE"))
        ::raise(SIGKILL);
    if (file == wanted("VELTORA_JOURNAL_FAILS_AT_FILE"))
        journal_failing = true;
}

bool refused(int descriptor) {
    if (!journal_failing || descriptor < 0 || descriptor >= descriptors_max ||
        !wal_descriptor[descriptor])
        return false;
    errno = EIO;
    return true;
}

template <typename Call> Call real(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    static const auto call = real<int (*)(const char*, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = va_arg(arguments, mode_t);
    va_end(arguments);
    const int descriptor = call(path, flags, mode);
    opened(path, descriptor);
    return descriptor;
}

int open64(const char* path, int flags, ...) {
    static const auto call = real<int (*)(const char*, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = va_arg(arguments, mode_t);
    va_end(arguments);
    const int descriptor = call(path, flags, mode);
    opened(path, descriptor);
    return descriptor;
}

ssize_t pwrite(int descriptor, const void* bytes, size_t size, off_t offset) {
    static const auto call = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return refused(descriptor) ? -1 : call(descriptor, bytes, size, offset);
}

ssize_t pwrite64(int descriptor, const void* bytes, size_t size, off64_t offset) {
    static const auto call = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return refused(descriptor) ? -1 : call(descriptor, bytes, size, offset);
}

int linkat(int from_directory, const char* from, int to_directory, const char* to, int flags) {
    static const auto call = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    publishing(to);
    return call(from_directory, from, to_directory, to, flags);
}

} // extern "C"
