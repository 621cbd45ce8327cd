/*
 * Rounds the block's start up and its end down to 2 MiB, so the advice stays inside the block.
 */
#include "large_pages.h"

#include <QtGlobal>

#include <cstdint>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace veltora {

void prefer_large_pages(const void* data, std::size_t bytes) {
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t span = std::uintptr_t(2) << 20;
    // From 4 MiB on, one whole span always fits: a block from 1 to 5 MiB holds 2 to 4.
    if (data == nullptr || bytes < 2 * span)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + span - 1) & ~(span - 1);
    const std::uintptr_t end = (start + bytes) & ~(span - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(data)
    Q_UNUSED(bytes)
#endif
}

} // namespace veltora
