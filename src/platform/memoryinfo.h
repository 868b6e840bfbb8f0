#ifndef MEMORYINFO_H
#define MEMORYINFO_H

#include <cstdint>

// What the system says about the memory the process can still have. Plain
// C++, one source file per platform (memoryinfo_linux.cpp,
// memoryinfo_windows.cpp), chosen by the build.
namespace memoryinfo {

// Bytes the process can still allocate and use: the least of what the
// machine has free and what the limits the process runs under leave. -1 when
// the system told nothing.
std::int64_t availableBytes();

// Whether the process can still get `bytes` more. `available` is set to
// what availableBytes() reported, for Table::memoryRefusal's message.
bool fits(std::int64_t bytes, std::int64_t *available);

} // namespace memoryinfo

#endif
