// Loaded into veltora-batch by test_batch_tool (LD_PRELOAD): a file system whose
// names may be at most 64 bytes long, as some network and older ones allow.

#include <dlfcn.h>
#include <unistd.h>

extern "C" long pathconf(const char* path, int name) {
    if (name == _PC_NAME_MAX)
        return 64;
    using real_call = long (*)(const char*, int);
    static const auto real = reinterpret_cast<real_call>(::dlsym(RTLD_NEXT, "pathconf"));
    return real(path, name);
}
