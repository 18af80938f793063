// Counts every heap allocation and release made while armed, by replacing operator new/delete and the
// C allocator. Lives in its own test executable so no other test runs under the hook.
#include "AllocationHook.h"

#include <cstdlib>
#include <new>

// glibc's own entry points. The replacements below forward to these, since calling malloc or free
// by name from inside them would recurse without end.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace allocation
{
// Both start from constants, so they are ready before dynamic initialisation, when other statics
// may already call malloc.
std::atomic<bool> armed { false };
std::atomic<long> count { 0 };
}

namespace
{
inline void note() noexcept
{
    if (allocation::armed.load (std::memory_order_relaxed))
        allocation::count.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

extern "C" void* malloc (size_t size)
{
    note();
    return __libc_malloc (size);
}
extern "C" void* calloc (size_t count, size_t size)
{
    note();
    return __libc_calloc (count, size);
}
extern "C" void* realloc (void* pointer, size_t size)
{
    note();
    return __libc_realloc (pointer, size);
}
extern "C" void free (void* pointer)
{
    // Freeing null releases nothing, so it is not counted.
    if (pointer != nullptr)
        note();
    __libc_free (pointer);
}

void* operator new (std::size_t size)
{
    // Counted once, inside malloc. A zero size becomes 1 because operator new must return a
    // non-null pointer, while malloc (0) may return null.
    if (auto* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment)
{
    // This path goes straight to glibc and bypasses malloc above, so it has to count for itself.
    note();
    if (auto* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, std::size_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t) noexcept { free (p); }
// glibc lets plain free release memalign blocks, so the aligned forms need no path of their own.
void operator delete (void* p, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { free (p); }
