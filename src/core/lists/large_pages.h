#pragma once

// Blocks of a long list (the file's bytes, the index of its cells, its columns)
// are filled once, page by page. On Linux each first touch of a 4 KiB page is a
// fault, and for a list of half a million rows those faults cost about a third of
// the reading; asking for large pages (2 MiB, where the kernel offers them on
// request) makes them some hundreds. Only advice: nothing changes where it is not
// taken, and small blocks are left alone.

#include <cstddef>

namespace veltora {

// Before the block is first written: asks for large pages on the whole 2 MiB
// spans inside [data, data + bytes).
void prefer_large_pages(const void* data, std::size_t bytes);

} // namespace veltora
