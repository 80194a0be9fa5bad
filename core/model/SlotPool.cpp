#include "core/model/SlotPool.h"

#include <algorithm>
#include <new>

#include "core/model/MemoryPages.h"

#if defined(CORVATEL_ASAN)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

TSlotPool::TSlotPool(std::size_t slotSize, std::size_t blockBytes)
    : m_slot(std::max<std::size_t>((slotSize + 15) & ~std::size_t(15), 16)),
      m_blockBytes((std::max(blockBytes, m_slot) + kPageBytes - 1) & ~(kPageBytes - 1))
{
}

TSlotPool::~TSlotPool()
{
    for (char *block : m_blocks) {
        POOL_UNPOISON(block, m_blockBytes);
        UnmapPages(block, m_blockBytes);
    }
}

void TSlotPool::NewBlock()
{
    m_blocks.reserve(m_blocks.size() + 1); // so that nothing can fail once the block is mapped
    char *block = static_cast<char *>(MapPages(m_blockBytes));
    POOL_POISON(block, m_blockBytes);
    m_blocks.push_back(block);
    m_next = block;
    m_end = block + m_blockBytes;
}

void *TSlotPool::Allocate()
{
    void *p;
    if (m_free) {
        p = m_free;
        POOL_UNPOISON(p, m_slot);
        m_free = m_free->next;
    } else {
        if (std::size_t(m_end - m_next) < m_slot)
            NewBlock();
        p = m_next;
        m_next += m_slot;
        POOL_UNPOISON(p, m_slot);
    }
    ++m_live;
    return p;
}

void TSlotPool::Free(void *p) noexcept
{
    if (!p)
        return;
    auto *slot = static_cast<FreeSlot *>(p);
    slot->next = m_free;
    m_free = slot;
    POOL_POISON(p, m_slot);
    if (--m_live == 0)
        KeepFirstBlockOnly();
}

void TSlotPool::KeepFirstBlockOnly() noexcept
{
    // Nothing is live: the free list only points into the blocks, so it is dropped with them
    // and the first block is carved again from its start (its pages stay backed).
    for (std::size_t i = 1; i < m_blocks.size(); ++i) {
        POOL_UNPOISON(m_blocks[i], m_blockBytes);
        UnmapPages(m_blocks[i], m_blockBytes);
    }
    m_blocks.resize(1);
    m_free = nullptr;
    char *first = m_blocks.front();
    POOL_POISON(first, m_blockBytes);
    m_next = first;
    m_end = first + m_blockBytes;
}
