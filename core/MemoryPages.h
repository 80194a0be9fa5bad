#pragma once
// Memory straight from the system, for the few places that hold millions of small records
// or one very large text.

#include <cstddef>

// Asks the system to back the whole pages inside [p, p + bytes) with memory now, in one
// request, instead of one page fault per page when each is first written. The contents do
// not change. Where the request is not known, nothing happens.
void PrefaultForWrite(void *p, std::size_t bytes);

// Page-aligned memory of the given size (a multiple of the page size) from the system, and
// its release. MapPages throws std::bad_alloc when the system refuses.
void *MapPages(std::size_t bytes);
void UnmapPages(void *p, std::size_t bytes);
