// The first write to fresh memory, timed; the mapping is the platform's.
#include "freshmemory.h"

#include <chrono>

namespace freshmemory {

double touchMs(std::int64_t bytes, Pages pages)
{
    char *start = map(bytes, pages);
    if (!start)
        return -1;
    const auto begin = std::chrono::steady_clock::now();
    for (std::int64_t offset = 0; offset < bytes; offset += 4096)
        start[offset] = 1;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
    unmap(start, bytes);
    return took.count();
}

} // namespace freshmemory
