// Fresh memory on Windows: committed private pages.
#include "freshmemory.h"

#include <chrono>

#include <windows.h>

namespace freshmemory {

double touchMs(std::int64_t bytes, Pages pages)
{
    // Large pages need the right to lock pages in memory, which accounts do
    // not have unless given it, and stay locked while the program runs.
    if (pages == Pages::Large)
        return -1;
    auto *start = static_cast<char *>(VirtualAlloc(nullptr, SIZE_T(bytes), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!start)
        return -1;
    const auto begin = std::chrono::steady_clock::now();
    for (std::int64_t offset = 0; offset < bytes; offset += 4096)
        start[offset] = 1;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
    VirtualFree(start, 0, MEM_RELEASE);
    return took.count();
}

} // namespace freshmemory
