// The pool that transactions come from: slots are distinct, reused after being freed, and
// the pool gives its blocks back once nothing is live.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "core/model/MemoryPages.h"
#include "core/model/SlotPool.h"

TEST(SlotPoolTest, SlotsAreDistinctAlignedAndKeepTheirContents)
{
    TSlotPool pool(100, 8192); // a few slots per block, so blocks change often
    EXPECT_EQ(pool.SlotSize(), 112u);
    std::vector<unsigned char *> slots;
    for (int i = 0; i < 1000; ++i) {
        auto *p = static_cast<unsigned char *>(pool.Allocate());
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        std::memset(p, i & 0xFF, pool.SlotSize());
        slots.push_back(p);
    }
    EXPECT_EQ(pool.Live(), 1000u);
    EXPECT_GT(pool.Blocks(), 1u);
    EXPECT_EQ(std::set<unsigned char *>(slots.begin(), slots.end()).size(), slots.size());
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(std::all_of(slots[i], slots[i] + pool.SlotSize(), [i](unsigned char c) { return c == (i & 0xFF); }))
            << "slot " << i;
    for (unsigned char *p : slots)
        pool.Free(p);
    EXPECT_EQ(pool.Live(), 0u);
    EXPECT_EQ(pool.Blocks(), 1u); // all but the first block went back
}

TEST(SlotPoolTest, FreedSlotsAreReusedInAnyOrder)
{
    TSlotPool pool(48, 4096);
    std::mt19937 random(7);
    std::vector<void *> live;
    std::set<void *> everSeen;
    for (int round = 0; round < 20000; ++round) {
        if (live.empty() || random() % 3 != 0) {
            void *p = pool.Allocate();
            ASSERT_EQ(std::count(live.begin(), live.end(), p), 0) << "a live slot was handed out again";
            std::memset(p, 0xAB, pool.SlotSize());
            live.push_back(p);
            everSeen.insert(p);
        } else {
            const size_t k = random() % live.size();
            pool.Free(live[k]);
            live[k] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(pool.Live(), live.size());
    }
    // Far fewer distinct slots than allocations: freed ones came back.
    EXPECT_LT(everSeen.size(), 15000u);
    for (void *p : live)
        pool.Free(p);
    pool.Free(nullptr);
    EXPECT_EQ(pool.Live(), 0u);
    // After emptying, the first block is carved again from its start.
    void *again = pool.Allocate();
    EXPECT_NE(again, nullptr);
    pool.Free(again);
}

TEST(SlotPoolTest, SlotsLargerThanABlockStillFit)
{
    TSlotPool pool(10000, 4096);
    void *a = pool.Allocate();
    void *b = pool.Allocate();
    std::memset(a, 1, 10000);
    std::memset(b, 2, 10000);
    EXPECT_EQ(static_cast<unsigned char *>(a)[9999], 1);
    pool.Free(a);
    pool.Free(b);
}

TEST(SlotPoolTest, MappedPagesAreWritableToTheirEnd)
{
    void *pages = MapPages(2 * 4096);
    static_cast<char *>(pages)[0] = 'x';
    static_cast<char *>(pages)[8191] = 'y';
    EXPECT_EQ(static_cast<char *>(pages)[8191], 'y');
    UnmapPages(pages, 2 * 4096);
}
