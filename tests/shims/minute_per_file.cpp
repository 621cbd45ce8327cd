// Loaded into veltora-batch by test_batch_tool (LD_PRELOAD): the wall clock moves
// on by a minute with every file of the batch started, as if each file took a
// minute to write, so that a batch's parts carry successive minutes. (Files may
// be published some time after they are started, when the journal claims the
// batch's numbers meanwhile.)

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<long> started{0};

template <typename Call> Call real(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// A file of the batch is started by opening it unnamed (O_TMPFILE) or, where
// it cannot be, under one of the writer's temporary names.
void count(int descriptor, const char* path, int flags) {
    if (descriptor < 0)
        return;
#ifdef O_TMPFILE
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        ++started;
        return;
    }
#endif
    const char* const slash = path ? std::strrchr(path, '/') : nullptr;
    const char* const name = slash ? slash + 1 : path;
    if ((flags & O_CREAT) && name && std::strncmp(name, ".veltora-", 9) == 0)
        ++started;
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
    count(descriptor, path, flags);
    return descriptor;
}

int open64(const char* path, int flags, ...) {
    static const auto call = real<int (*)(const char*, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = va_arg(arguments, mode_t);
    va_end(arguments);
    const int descriptor = call(path, flags, mode);
    count(descriptor, path, flags);
    return descriptor;
}

int clock_gettime(clockid_t clock, struct timespec* time) {
    static const auto call = real<int (*)(clockid_t, struct timespec*)>("clock_gettime");
    const int result = call(clock, time);
    if (result == 0 && clock == CLOCK_REALTIME)
        time->tv_sec += 60 * started.load();
    return result;
}

int gettimeofday(struct timeval* time, void* zone) {
    static const auto call = real<int (*)(struct timeval*, void*)>("gettimeofday");
    const int result = call(time, zone);
// The C library declares `time` non-null, yet a caller may still pass none.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnonnull-compare"
    if (result == 0 && time)
        time->tv_sec += 60 * started.load();
#pragma GCC diagnostic pop
    return result;
}

} // extern "C"
