// Built into the Windows executables that use the static mimalloc, which
// they do only against a static Qt: C++'s new and delete, wherever they are
// called from, Qt included, go to mimalloc. Qt's DLLs would delete the
// editor's items with their own runtime's operator, on another heap.
// malloc and free stay msvcrt's.
#include <mimalloc-new-delete.h>
