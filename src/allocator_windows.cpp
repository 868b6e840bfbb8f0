// Built into the Windows executables that use the static mimalloc, which
// they do only against a static Qt: C++'s new and delete, wherever they are
// called from, Qt included, go to mimalloc. Qt's DLLs would delete the
// editor's items with their own runtime's operator, on another heap.
// malloc and free stay msvcrt's.
#include <mimalloc.h>

#include <windows.h>

#include <new>

namespace {

// mimalloc finds the calling thread's heap in a thread-local variable, which
// GCC for Windows reaches through its emulation of thread-local storage: a
// call that takes a lock (pthread_getspecific) on every allocation, some 4 %
// of a large load under wine. The thread that starts the program does nearly
// all the allocating and keeps its heap, the backing heap, for the whole
// process, so its allocations name that heap directly; the thread is told by
// its environment block, which no other thread shares while it lives. Both
// are set before main runs; an allocation made earlier takes the general
// path.
const void *const mainThread = NtCurrentTeb();
mi_heap_t *const mainHeap = mi_heap_get_backing();

void *allocate(std::size_t size)
{
    if (NtCurrentTeb() == mainThread && mainHeap)
        return mi_heap_alloc_new(mainHeap, size);
    return mi_new(size);
}

} // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return mi_new_nothrow(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return mi_new_nothrow(size); }
void *operator new(std::size_t size, std::align_val_t align) { return mi_new_aligned(size, size_t(align)); }
void *operator new[](std::size_t size, std::align_val_t align) { return mi_new_aligned(size, size_t(align)); }
void *operator new(std::size_t size, std::align_val_t align, const std::nothrow_t &) noexcept
{
    return mi_new_aligned_nothrow(size, size_t(align));
}
void *operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t &) noexcept
{
    return mi_new_aligned_nothrow(size, size_t(align));
}

void operator delete(void *p) noexcept { mi_free(p); }
void operator delete[](void *p) noexcept { mi_free(p); }
void operator delete(void *p, std::size_t size) noexcept { mi_free_size(p, size); }
void operator delete[](void *p, std::size_t size) noexcept { mi_free_size(p, size); }
void operator delete(void *p, const std::nothrow_t &) noexcept { mi_free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { mi_free(p); }
void operator delete(void *p, std::align_val_t align) noexcept { mi_free_aligned(p, size_t(align)); }
void operator delete[](void *p, std::align_val_t align) noexcept { mi_free_aligned(p, size_t(align)); }
void operator delete(void *p, std::size_t size, std::align_val_t align) noexcept
{
    mi_free_size_aligned(p, size, size_t(align));
}
void operator delete[](void *p, std::size_t size, std::align_val_t align) noexcept
{
    mi_free_size_aligned(p, size, size_t(align));
}
void operator delete(void *p, std::align_val_t align, const std::nothrow_t &) noexcept
{
    mi_free_aligned(p, size_t(align));
}
void operator delete[](void *p, std::align_val_t align, const std::nothrow_t &) noexcept
{
    mi_free_aligned(p, size_t(align));
}
