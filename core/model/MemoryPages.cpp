/*
 * Hands out page-aligned memory. On Linux it comes from anonymous private mappings released with
 * munmap; elsewhere from page-aligned operator new, released with the matching aligned delete.
 */
#include "core/model/MemoryPages.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void *MapPages(std::size_t bytes)
{
#if defined(__linux__)
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
#else
    return ::operator new(bytes, std::align_val_t(kPageBytes));
#endif
}

void UnmapPages(void *p, std::size_t bytes)
{
#if defined(__linux__)
    munmap(p, bytes);
#else
    (void)bytes;
    ::operator delete(p, std::align_val_t(kPageBytes));
#endif
}
