#pragma once
// Equal-sized slots carved from large blocks of system memory, for objects made by the
// million (the transactions of a statement). Compared with one allocation each, a slot has
// no header and costs a few instructions.
//
// A freed slot is reused by the next allocation. When the last live slot is freed, every
// block but the first goes back to the system. Not thread-safe: one pool serves one thread.

#include <cstddef>
#include <vector>

// Defined when the address sanitizer is on: its leak and use-after-free checks only see
// objects from the system allocator, so users of a pool take that instead.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVATEL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CORVATEL_ASAN 1
#endif

class TSlotPool {
public:
    // slotSize is rounded up to 16 bytes; blockBytes to a whole number of pages, and is
    // raised to hold at least one slot.
    explicit TSlotPool(std::size_t slotSize, std::size_t blockBytes = std::size_t(4) << 20);
    // Gives every block back; no slot may be used afterwards.
    ~TSlotPool();

    TSlotPool(const TSlotPool &) = delete;
    TSlotPool &operator=(const TSlotPool &) = delete;

    // One uninitialised slot; throws std::bad_alloc when the system has no memory.
    void *Allocate();
    // p must come from Allocate of this pool and be freed once.
    void Free(void *p) noexcept;

    std::size_t SlotSize() const { return m_slot; }
    std::size_t Live() const { return m_live; }
    std::size_t Blocks() const { return m_blocks.size(); }

private:
    struct FreeSlot {
        FreeSlot *next;
    };
    void NewBlock();
    void KeepFirstBlockOnly() noexcept;

    std::size_t m_slot;
    std::size_t m_blockBytes;
    std::vector<char *> m_blocks;
    FreeSlot *m_free = nullptr;
    char *m_next = nullptr;  // the next slot never handed out in the current block
    char *m_end = nullptr;   // the current block's end
    std::size_t m_live = 0;
};
