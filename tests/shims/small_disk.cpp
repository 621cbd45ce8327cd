// Loaded into veltora-batch by test_batch_tool (LD_PRELOAD): every file system
// reports as free the bytes given in SMALL_DISK_FREE_BYTES, counted in 1-byte
// fragments, as a nearly full disk would. Only this library reads the variable.

#include <dlfcn.h>
#include <sys/statvfs.h>

#include <cstdlib>

namespace {

template <typename Buffer> void shrink(Buffer* buffer) {
    const char* free_bytes = std::getenv("SMALL_DISK_FREE_BYTES");
    if (free_bytes == nullptr)
        return;
    const unsigned long long bytes = std::strtoull(free_bytes, nullptr, 10);
    buffer->f_frsize = 1;
    buffer->f_blocks = bytes * 2;
    buffer->f_bfree = bytes;
    buffer->f_bavail = bytes;
}

} // namespace

extern "C" int statvfs(const char* path, struct statvfs* buffer) {
    using real_call = int (*)(const char*, struct statvfs*);
    static const auto real = reinterpret_cast<real_call>(::dlsym(RTLD_NEXT, "statvfs"));
    const int result = real(path, buffer);
    if (result == 0)
        shrink(buffer);
    return result;
}

extern "C" int statvfs64(const char* path, struct statvfs64* buffer) {
    using real_call = int (*)(const char*, struct statvfs64*);
    static const auto real = reinterpret_cast<real_call>(::dlsym(RTLD_NEXT, "statvfs64"));
    const int result = real(path, buffer);
    if (result == 0)
        shrink(buffer);
    return result;
}
