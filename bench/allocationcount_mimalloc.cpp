// Counts every allocation of the process: this executable's definitions of
// malloc, its kin and C++ new take the place of those of the C library,
// libstdc++ and mimalloc for the whole process, and hand the work on to
// mimalloc, which the benchmark is linked with.
#include "allocationcount.h"

#include <mimalloc.h>

#include <atomic>
#include <cstddef>
#include <new>

namespace {

// Constant-initialized, so it is ready even for allocations made by static constructors that run
// earlier. Nothing lowers it: it totals requests, not live blocks, so a malloc, two reallocs and a
// free add 3.
std::atomic<qint64> count{0};

// Runs inside malloc itself, so it must not allocate, or it would call itself without end.
inline void counted()
{
    // Relaxed order is enough: threads lose no increments, and no other data is published through
    // this number.
    count.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

namespace allocationcount {

bool available()
{
    return true;
}

qint64 now()
{
    return count.load();
}

} // namespace allocationcount

extern "C" {

void *malloc(size_t size)
{
    counted();
    return mi_malloc(size);
}
// The parameter hides the file's counter of the same name here, which counted() still reaches.
void *calloc(size_t count, size_t size)
{
    counted();
    return mi_calloc(count, size);
}
// Counts one per call, whether or not the block moves, and before the outcome is known, so a
// failed request counts too.
void *realloc(void *p, size_t size)
{
    counted();
    return mi_realloc(p, size);
}
void *reallocarray(void *p, size_t count, size_t size)
{
    counted();
    return mi_reallocarray(p, count, size);
}
// Blocks handed out above come from mimalloc, so they must go back to it.
void free(void *p)
{
    mi_free(p);
}
void cfree(void *p)
{
    mi_free(p);
}
int posix_memalign(void **p, size_t alignment, size_t size)
{
    counted();
    return mi_posix_memalign(p, alignment, size);
}
void *aligned_alloc(size_t alignment, size_t size)
{
    counted();
    return mi_aligned_alloc(alignment, size);
}
void *memalign(size_t alignment, size_t size)
{
    counted();
    return mi_memalign(alignment, size);
}
void *valloc(size_t size)
{
    counted();
    return mi_valloc(size);
}
void *pvalloc(size_t size)
{
    counted();
    return mi_pvalloc(size);
}
size_t malloc_usable_size(void *p)
{
    return mi_usable_size(p);
}

} // extern "C"

// Goes to mimalloc directly rather than through malloc above, which would count each new twice.
void *operator new(std::size_t size)
{
    counted();
    return mi_new(size);
}
void *operator new[](std::size_t size)
{
    counted();
    return mi_new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    counted();
    return mi_new_nothrow(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    counted();
    return mi_new_nothrow(size);
}
// std::align_val_t is a scoped enum, hence the explicit conversion to size_t.
void *operator new(std::size_t size, std::align_val_t alignment)
{
    counted();
    return mi_new_aligned(size, size_t(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment)
{
    counted();
    return mi_new_aligned(size, size_t(alignment));
}
void operator delete(void *p) noexcept
{
    mi_free(p);
}
void operator delete[](void *p) noexcept
{
    mi_free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    mi_free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    mi_free(p);
}
void operator delete(void *p, std::align_val_t) noexcept
{
    mi_free(p);
}
void operator delete[](void *p, std::align_val_t) noexcept
{
    mi_free(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept
{
    mi_free(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept
{
    mi_free(p);
}
// The language calls this form when a constructor throws in a new (std::nothrow) expression.
void operator delete(void *p, const std::nothrow_t &) noexcept
{
    mi_free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    mi_free(p);
}
