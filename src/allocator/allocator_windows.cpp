// new and delete, Qt's too, go to mimalloc; only against a static Qt, as Qt's DLLs
// would delete the editor's items on their own heap (README.md, "One heap").
#include <mimalloc-new-delete.h>
