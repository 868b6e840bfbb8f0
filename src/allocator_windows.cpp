// Built into the Windows executables that use the static mimalloc: C++'s
// new and delete, wherever they are called from, Qt included, go to
// mimalloc. malloc and free stay msvcrt's.
#include <mimalloc-new-delete.h>
