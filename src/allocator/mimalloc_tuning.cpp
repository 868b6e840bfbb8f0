// Built into the editor's executables only when they use mimalloc.
#include "grid/gridmemory.h"

#include <mimalloc.h>

namespace {

// Page faults are what a large table costs most, above all in a virtual
// machine, where touching a fresh page is dear: 2 MiB pages where the system
// offers them, and freed memory given back after a second rather than after
// a few milliseconds, for a load frees and refills blocks of many megabytes
// at once. The benchmark's "fresh memory" table and its end-to-end load
// with and without them (bench/README.md) are what this is kept for.
const bool tuned = [] {
    mi_option_set(mi_option_decommit_delay, 1000);
#ifndef _WIN32
    // Windows gives large pages only to accounts with the right to lock
    // pages in memory, and then keeps them locked: never paged out nor
    // given back while the program runs.
    mi_option_enable(mi_option_large_os_pages);
#endif
    return true;
}();

// Both blocks of a grid's item come from mimalloc here, on Windows too (new
// and delete), which rounds them less than the C library does
// (gridmemory::itemBytes; README.md, "Large files").
const bool gridFigure = [] {
    gridmemory::itemBytes = 68;
    return true;
}();

} // namespace
