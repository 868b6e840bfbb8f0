// Fresh memory on Linux: anonymous mappings, 2 MiB pages by madvise.
#include "freshmemory.h"

#include <cstdint>
#include <sys/mman.h>

namespace freshmemory {

char *map(std::int64_t bytes, Pages pages)
{
    // Mapped a large page longer and trimmed to start on a large page's
    // edge, so that every large page can be one.
    const std::uintptr_t largePage = std::uintptr_t(1) << 21;
    const size_t length = size_t(bytes);
    void *mapping = mmap(nullptr, length + largePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (address + largePage - 1) & ~(largePage - 1);
    if (aligned > address)
        munmap(mapping, aligned - address);
    munmap(reinterpret_cast<void *>(aligned + length), address + largePage - aligned);
    char *start = reinterpret_cast<char *>(aligned);
    madvise(start, length, pages == Pages::Large ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return start;
}

void unmap(char *start, std::int64_t bytes)
{
    munmap(start, size_t(bytes));
}

} // namespace freshmemory
