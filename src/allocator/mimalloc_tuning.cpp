// Built in only where the executables use mimalloc.
#include "grid/gridmemory.h"

#include <mimalloc.h>

namespace {

// Fewer page faults, a large table's main cost: large OS pages, and freed memory
// returned after a second, as a load frees and refills large blocks (bench/README.md).
const bool tuned = [] {
    mi_option_set(mi_option_decommit_delay, 1000);
#ifndef _WIN32
    // Windows gives large pages only to accounts that may lock pages, and locks them.
    mi_option_enable(mi_option_large_os_pages);
#endif
    return true;
}();

// mimalloc rounds an item's two blocks less than the C library (README.md, "Large files").
const bool gridFigure = [] {
    gridmemory::itemBytes = 68;
    return true;
}();

} // namespace
