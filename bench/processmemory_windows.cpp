// Process memory on Windows, from the process's memory counters.
#include "processmemory.h"

#include <windows.h>
#include <psapi.h>

namespace processmemory {

Reading now()
{
    Reading reading;
    // PagefileUsage is the private commit charge, the figure that the EX
    // counters repeat as PrivateUsage; wine fills in only the former.
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return reading;
    reading.resident = std::int64_t(counters.WorkingSetSize);
    reading.peakResident = std::int64_t(counters.PeakWorkingSetSize);
    reading.committed = std::int64_t(counters.PagefileUsage);
    reading.peakCommitted = std::int64_t(counters.PeakPagefileUsage);
    return reading;
}

const char *description()
{
    return "working set (WorkingSetSize, PeakWorkingSetSize) and private commit charge (PagefileUsage, "
           "PeakPagefileUsage); the grid alone's peak is the process's highest since it started";
}

void resetPeakResident()
{
    // Windows keeps the peak working set for the life of the process and
    // offers no way to start it afresh, so a peak read after this is the
    // process's highest since it started, which may be an earlier step's.
}

} // namespace processmemory
