#include "memoryinfo.h"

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

} // namespace memoryinfo
