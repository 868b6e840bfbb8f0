// Built into the editor's executables only when they use mimalloc.
#include <mimalloc.h>

namespace {

// Page faults are what a large table costs most, above all in a virtual
// machine, where touching a fresh page is dear. With 2 MiB pages where the
// system offers them, and freed memory given back after a second rather than
// after a few milliseconds (a load frees and refills blocks of many
// megabytes at once), a million cells load in 113 ms instead of 430 ms, and
// four million in 476 ms instead of 1025 ms: time grows in step with size.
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

} // namespace
