#pragma once
// Memory straight from the system, for pools that hold millions of small records and give
// their blocks back as a whole.

#include <cstddef>

// The page size that sizes are rounded to.
inline constexpr std::size_t kPageBytes = 4096;

// Page-aligned memory of the given size (a multiple of kPageBytes) from the system, and its
// release. MapPages throws std::bad_alloc when the system refuses.
void *MapPages(std::size_t bytes);
void UnmapPages(void *p, std::size_t bytes);
