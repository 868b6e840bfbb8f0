// In the Windows executables that link the static mimalloc (only against a
// static Qt): new and delete, Qt's included, go to mimalloc. Not with Qt's DLLs,
// which would delete the editor's items on their own heap. malloc stays msvcrt's.
#include <mimalloc-new-delete.h>
