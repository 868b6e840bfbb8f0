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
    // Every allocation is committed against memory and page file together; the
    // address space left binds a 32-bit build.
    return std::int64_t(std::min(status.ullAvailPageFile, status.ullAvailVirtual));
}

bool fits(std::int64_t bytes, std::int64_t *available)
{
    *available = availableBytes();
    if (*available < 0 || bytes <= *available)
        return true;
    // A system-managed page file grows on demand, beyond what is left of its current
    // size: only a trial commit, released at once, tells whether it would.
    void *const trial = VirtualAlloc(nullptr, SIZE_T(bytes), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (trial == nullptr)
        return false;
    VirtualFree(trial, 0, MEM_RELEASE);
    return true;
}

} // namespace memoryinfo
