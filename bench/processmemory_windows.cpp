// Process memory on Windows, from the process's memory counters.
#include "processmemory.h"

#include <windows.h>
#include <psapi.h>

namespace processmemory {

Reading now()
{
    Reading reading;
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&counters),
                              sizeof(counters)))
        return reading;
    reading.resident = std::int64_t(counters.WorkingSetSize);
    reading.peakResident = std::int64_t(counters.PeakWorkingSetSize);
    reading.committed = std::int64_t(counters.PrivateUsage);
    reading.peakCommitted = std::int64_t(counters.PeakPagefileUsage);
    return reading;
}

const char *description()
{
    return "working set (WorkingSetSize, PeakWorkingSetSize) and private commit charge (PrivateUsage, "
           "PeakPagefileUsage); the grid alone's peak is the process's highest, as Windows cannot start it afresh";
}

void resetPeakResident()
{
    // Windows keeps the peak working set for the life of the process and
    // offers no way to start it afresh, so a peak read after this is the
    // process's highest since it started, which may be an earlier step's.
}

} // namespace processmemory
