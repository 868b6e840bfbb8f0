// Built into the editor's executables only when they use mimalloc.
#include "grid/gridmemory.h"

#include <mimalloc.h>

namespace {

// Fewer page faults, a large table's main cost: large OS pages where offered,
// and freed memory returned after a second rather than at once, as a load
// frees and refills large blocks. Why: bench/README.md ("fresh memory", and
// the run of the allocator's two settings).
const bool tuned = [] {
    mi_option_set(mi_option_decommit_delay, 1000);
#ifndef _WIN32
    // Windows gives large pages only to accounts that may lock pages in
    // memory, and keeps them locked: never paged out or given back.
    mi_option_enable(mi_option_large_os_pages);
#endif
    return true;
}();

// Both blocks of an item come from mimalloc here, Windows too, which rounds
// them less than the C library (gridmemory::itemBytes; README.md, "Large files").
const bool gridFigure = [] {
    gridmemory::itemBytes = 68;
    return true;
}();

} // namespace
