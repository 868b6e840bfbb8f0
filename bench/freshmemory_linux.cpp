// Fresh memory on Linux: anonymous mappings, 2 MiB pages by madvise.
#include "freshmemory.h"

#include <chrono>
#include <cstdint>
#include <sys/mman.h>

namespace freshmemory {

double touchMs(std::int64_t bytes, Pages pages)
{
    // Aligned to 2 MiB, so that every large page can be one.
    const std::int64_t largePage = std::int64_t(1) << 21;
    void *mapping = mmap(nullptr, size_t(bytes + largePage), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return -1;
    char *start = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(mapping) + largePage - 1)
                                           & ~std::uintptr_t(largePage - 1));
    madvise(start, size_t(bytes), pages == Pages::Large ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    const auto begin = std::chrono::steady_clock::now();
    for (std::int64_t offset = 0; offset < bytes; offset += 4096)
        start[offset] = 1;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
    munmap(mapping, size_t(bytes + largePage));
    return took.count();
}

} // namespace freshmemory
