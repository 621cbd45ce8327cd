// Loaded into veltora-batch by test_batch_tool (LD_PRELOAD): the wall clock moves
// on by a minute with every file published under its final name, as if each file
// of the batch took a minute to write, so that a batch's parts carry successive
// minutes.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<long> published{0};

template <typename Call> Call real(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

void count(int result, const char* target) {
    const std::size_t length = target ? std::strlen(target) : 0;
    if (result == 0 && length > 4 && std::strcmp(target + length - 4, ".xml") == 0)
        ++published;
}

} // namespace

extern "C" {

int linkat(int from_directory, const char* from, int to_directory, const char* to, int flags) {
    static const auto call = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int result = call(from_directory, from, to_directory, to, flags);
    count(result, to);
    return result;
}

int link(const char* from, const char* to) {
    static const auto call = real<int (*)(const char*, const char*)>("link");
    const int result = call(from, to);
    count(result, to);
    return result;
}

int rename(const char* from, const char* to) {
    static const auto call = real<int (*)(const char*, const char*)>("rename");
    const int result = call(from, to);
    count(result, to);
    return result;
}

int renameat2(int from_directory, const char* from, int to_directory, const char* to,
              unsigned int flags) {
    static const auto call =
        real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int result = call(from_directory, from, to_directory, to, flags);
    count(result, to);
    return result;
}

int clock_gettime(clockid_t clock, struct timespec* time) {
    static const auto call = real<int (*)(clockid_t, struct timespec*)>("clock_gettime");
    const int result = call(clock, time);
    if (result == 0 && clock == CLOCK_REALTIME)
        time->tv_sec += 60 * published.load();
    return result;
}

int gettimeofday(struct timeval* time, void* zone) {
    static const auto call = real<int (*)(struct timeval*, void*)>("gettimeofday");
    const int result = call(time, zone);
// The C library declares `time` non-null, yet a caller may still pass none.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnonnull-compare"
    if (result == 0 && time)
        time->tv_sec += 60 * published.load();
#pragma GCC diagnostic pop
    return result;
}

} // extern "C"
