/*
 * Hands out page-aligned blocks, from anonymous private mappings on Linux and from aligned
 * operator new elsewhere; only on Linux can a range be prefaulted for writing.
 */
#include "MemoryPages.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23 // Linux 5.14 and later; older kernels answer EINVAL
#endif

namespace {

std::size_t PageSize()
{
#if defined(__linux__)
    static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
    return size;
#else
    return 4096;
#endif
}

} // namespace

void PrefaultForWrite(void *p, std::size_t bytes)
{
#if defined(__linux__)
    const std::uintptr_t page = PageSize();
    // Only whole pages inside the range are touched, since begin rounds up and end rounds down:
    // with 4096-byte pages, p = 0x1010 and bytes = 0x3000 give 0x2000 to 0x4000, and a range
    // inside one page gives nothing.
    const std::uintptr_t begin = (std::uintptr_t(p) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(p) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

void *MapPages(std::size_t bytes)
{
#if defined(__linux__)
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
#else
    return ::operator new(bytes, std::align_val_t(PageSize()));
#endif
}

void UnmapPages(void *p, std::size_t bytes)
{
#if defined(__linux__)
    // munmap releases by address range, so bytes must match what MapPages was given.
    munmap(p, bytes);
#else
    (void)bytes;
    ::operator delete(p, std::align_val_t(PageSize()));
#endif
}
