// Fresh memory on Windows: committed private pages.
#include "freshmemory.h"

#include <windows.h>

namespace freshmemory {

char *map(std::int64_t bytes, Pages pages)
{
    // Large pages need the right to lock pages in memory, which accounts do
    // not have unless given it, and stay locked while the program runs.
    if (pages == Pages::Large)
        return nullptr;
    return static_cast<char *>(VirtualAlloc(nullptr, SIZE_T(bytes), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void unmap(char *start, std::int64_t)
{
    VirtualFree(start, 0, MEM_RELEASE);
}

} // namespace freshmemory
