#ifndef MEMORYINFO_H
#define MEMORYINFO_H

#include <cstdint>

// The memory the process can still get, as the system tells it.
namespace memoryinfo {

// Bytes the process can still allocate and use: the least of what the machine
// has free and what the process's limits leave; -1 when the system tells nothing.
std::int64_t availableBytes();

// Whether the process can still get `bytes` more; `available` as availableBytes() says.
bool fits(std::int64_t bytes, std::int64_t *available);

} // namespace memoryinfo

#endif
