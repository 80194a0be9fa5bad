#pragma once
// Memory straight from the system, for pools that hold millions of small records and give
// their blocks back as a whole.

#include <cstddef>

// Page-aligned memory of the given size (a multiple of the page size) from the system, and
// its release. MapPages throws std::bad_alloc when the system refuses.
void *MapPages(std::size_t bytes);
void UnmapPages(void *p, std::size_t bytes);
