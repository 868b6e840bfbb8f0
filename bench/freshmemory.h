#ifndef FRESHMEMORY_H
#define FRESHMEMORY_H

#include <cstdint>

// What memory the process has never used costs when it is first written:
// the system maps a zeroed page for it then. On a virtual machine this is
// most of what a large command costs a fresh process, and it depends on
// the size of the pages. The mapping is the platform's (freshmemory_linux.cpp,
// freshmemory_windows.cpp, chosen by the build); the timing is shared
// (freshmemory.cpp).
namespace freshmemory {

enum class Pages { Small, Large };

// Maps bytes of fresh memory, writes one byte into every 4 KiB of it and
// unmaps it; returns the milliseconds the writing took, or a negative
// number where the platform gives an ordinary program no such pages.
// Small pages are the system's 4 KiB ones; large ones are 2 MiB, which Linux
// gives where asked (transparent huge pages, as mimalloc asks for them) and
// Windows only to accounts allowed to lock pages in memory.
double touchMs(std::int64_t bytes, Pages pages);

// The platform's part: bytes of fresh writable memory with pages of the
// given size, or null where there are none; and giving it back.
char *map(std::int64_t bytes, Pages pages);
void unmap(char *start, std::int64_t bytes);

} // namespace freshmemory

#endif
