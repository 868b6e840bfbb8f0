#include "platform/memoryinfo.h"

#include <windows.h>

#include <algorithm>

namespace memoryinfo {

std::int64_t availableBytes()
{
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return -1;
    // Windows commits every allocation against physical memory and the page
    // file together (ullAvailPageFile); the address space left to the
    // process (ullAvailVirtual) binds a 32-bit build.
    return std::int64_t(std::min(status.ullAvailPageFile, status.ullAvailVirtual));
}

bool fits(std::int64_t bytes, std::int64_t *available)
{
    *available = availableBytes();
    if (*available < 0 || bytes <= *available)
        return true;
    // A system-managed page file grows on demand, but what is left is measured
    // against its current size: only a trial commit (no page touched, released
    // at once) tells whether it would grow.
    void *const trial = VirtualAlloc(nullptr, SIZE_T(bytes), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (trial == nullptr)
        return false;
    VirtualFree(trial, 0, MEM_RELEASE);
    return true;
}

} // namespace memoryinfo
