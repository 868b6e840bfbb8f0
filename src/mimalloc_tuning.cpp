// Built into the editor's executables only when they use mimalloc.
#include <mimalloc.h>

namespace {

// Freed memory goes back to the system after a second rather than after a
// few milliseconds: a load frees and refills blocks of many megabytes at
// once, and faulting them back in made loading a million cells three times
// slower (430 ms instead of 140 ms).
const bool decommitDelaySet = [] {
    mi_option_set(mi_option_decommit_delay, 1000);
    return true;
}();

} // namespace
