#ifndef PROCESSMEMORY_H
#define PROCESSMEMORY_H

#include <cstdint>

// The memory this process takes, as the system counts it. One source file
// per platform (processmemory_linux.cpp, processmemory_windows.cpp), chosen
// by the build.
namespace processmemory {

// Bytes. "Resident" is what sits in physical memory (Linux's resident set,
// Windows' working set); "committed" is what the process has asked the
// system for (Linux's mapped address space, Windows' private commit charge,
// which the commit limit counts).
struct Reading {
    std::int64_t resident = 0;
    std::int64_t peakResident = 0;
    std::int64_t committed = 0;
    std::int64_t peakCommitted = 0;
};

Reading now();

// Where the figures come from, in a few words.
const char *description();

// Starts the peak resident figure afresh from the resident size now, where
// the system can; see the platform's source.
void resetPeakResident();

} // namespace processmemory

#endif
