// Process memory on Linux, from /proc/self/status.
#include "processmemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace processmemory {

// Reads the status file line by line and picks out four fields by name; a field that is not found
// stays 0, as all do when the file cannot be opened.
Reading now()
{
    Reading reading;
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return reading;
    const struct {
        const char *field;
        std::int64_t *bytes;
    } fields[] = {{"VmRSS:", &reading.resident},
                  {"VmHWM:", &reading.peakResident},
                  {"VmSize:", &reading.committed},
                  {"VmPeak:", &reading.peakCommitted}};
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        for (const auto &field : fields) {
            const std::size_t length = std::strlen(field.field);
            // The colon in each name makes the prefix match a whole field name. strtoll skips the
            // blanks and stops before the unit, so "VmRSS: 2048 kB" gives 2097152 bytes.
            if (std::strncmp(line, field.field, length) == 0)
                *field.bytes = std::strtoll(line + length, nullptr, 10) * 1024;
        }
    }
    std::fclose(status);
    return reading;
}

const char *description()
{
    return "resident set (VmRSS, VmHWM) and mapped address space as committed (VmSize, VmPeak)";
}

// Leaves VmPeak, and so peakCommitted, as it was.
void resetPeakResident()
{
    // Writing 5 to clear_refs sets VmHWM back to VmRSS.
    if (std::FILE *clearRefs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clearRefs);
        // The digit may sit in stdio's buffer until this close flushes it to the kernel.
        std::fclose(clearRefs);
    }
}

} // namespace processmemory
