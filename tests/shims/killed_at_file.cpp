// Loaded into veltora-batch by test_batch_tool (LD_PRELOAD): the tool is killed
// (SIGKILL, as a power cut or `kill -9` ends it) the moment it starts file
// VELTORA_KILLED_AT_FILE of its batch, that is, once every file before it was
// published and recorded. A file is started by opening it unnamed (O_TMPFILE).

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>

#include <atomic>

namespace {

std::atomic<long> started{0};

void count(int flags) {
#ifdef O_TMPFILE
    if ((flags & O_TMPFILE) != O_TMPFILE)
        return;
#else
    return;
#endif
    const char* const at = ::getenv("VELTORA_KILLED_AT_FILE");
    if (at && ++started == ::atol(at))
        ::raise(SIGKILL);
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
    count(flags);
    return call(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static const auto call = real<int (*)(const char*, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = va_arg(arguments, mode_t);
    va_end(arguments);
    count(flags);
    return call(path, flags, mode);
}

} // extern "C"
