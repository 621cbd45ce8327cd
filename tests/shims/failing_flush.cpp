// Loaded into veltora-batch by test_batch_tool (LD_PRELOAD): every flush of a
// file system fails as it does on a disk that lost a write-back.

#include <cerrno>

extern "C" int syncfs(int) {
    errno = EIO;
    return -1;
}
