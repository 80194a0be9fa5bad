/*
 * Checks the hash tables keyed by strings or by unsigned integers: the times-33 string hash with
 * its final shift, case-sensitive keys, doubling from 8 buckets once a table holds more entries
 * than buckets, the order Keys lists entries in, and when object-holding tables delete their
 * values. A Tracked object adds one to a shared counter as it is destroyed, so each test can count
 * exactly which stored objects a table freed.
 */
#include <gtest/gtest.h>

#include "platform/zip/HashTables.h"

namespace {

// Counts its own destruction.
class Tracked : public TObject
{
public:
    // The counter must outlive the object, which does not own it.
    explicit Tracked(int *freed) : m_freed(freed) {}
    ~Tracked() override { ++*m_freed; }

private:
    int *m_freed;
};

class ProbeHash : public THashInteger
{
public:
    using THash::Grow;
};

} // namespace

TEST(HashTablesTest, HashKeyFollowsTheTimes33RuleWithTheFinalShift)
{
    EXPECT_EQ(THash::HashKey(QString()), 0);
    // Worked: "a" gives h = 97, then 97 + (97 >> 5) = 100; "ab" gives 98 + 97 * 33 = 3299, then
    // 3299 + 103 = 3402; an empty key gives 0.
    EXPECT_EQ(THash::HashKey(QStringLiteral("a")), 100);
    EXPECT_EQ(THash::HashKey(QStringLiteral("ab")), 3402);
    // Wraps modulo 2^32 and may come out negative as a signed value.
    const QString longKey(40, QChar(0xFFFF));
    // The reference is computed in quint32 so the wrap is defined, and only the final cast gives
    // the signed value HashKey returns.
    quint32 h = 0;
    for (int i = 0; i < longKey.size(); ++i)
        h = 0xFFFFu + h * 33u;
    EXPECT_EQ(THash::HashKey(longKey), qint32(h + (h >> 5)));
}

TEST(HashTablesTest, KeysAreCaseSensitiveAndMissingIntegersReadAsZero)
{
    THashInteger table;
    table.SetValue(QStringLiteral("Name"), 1);
    table.SetValue(QStringLiteral("name"), 2);
    // The empty string is a key of its own, and KeyExists(QString()) below finds it, so null and
    // empty strings reach the same entry.
    table.SetValue(QStringLiteral(""), 0);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.GetValue(QStringLiteral("Name")), 1);
    EXPECT_EQ(table.GetValue(QStringLiteral("name")), 2);
    // A missing key reads as 0, the same as a stored 0, so KeyExists is what tells them apart.
    EXPECT_EQ(table.GetValue(QStringLiteral("NAME")), 0);
    EXPECT_FALSE(table.KeyExists(QStringLiteral("NAME")));
    EXPECT_TRUE(table.KeyExists(QString()));
    // Setting an existing key replaces its value in place, and the count stays 3.
    table.SetValue(QStringLiteral("Name"), 7);
    EXPECT_EQ(table.GetValue(QStringLiteral("Name")), 7);
    EXPECT_EQ(table.Count(), 3);

    // Deleting an absent key changes nothing.
    table.DeleteKey(QStringLiteral("missing"));
    EXPECT_EQ(table.Count(), 3);
    table.DeleteKey(QStringLiteral("name"));
    EXPECT_EQ(table.Count(), 2);
    EXPECT_FALSE(table.KeyExists(QStringLiteral("name")));
    EXPECT_TRUE(table.KeyExists(QStringLiteral("Name")));
}

TEST(HashTablesTest, GrowsBeforeTheNinthEntryAndKeepsEveryKey)
{
    // Declared outside the inner scope so the frees done by the table's destructor can still be
    // counted afterwards.
    int freed = 0;
    {
        TObjectArray table;
        for (quint32 i = 0; i < 8; ++i)
            table.SetValue(i, new Tracked(&freed));
        // Eight entries fit the initial 8 buckets; the ninth doubles them to 16, and the 17th (key
        // 16) doubles them again to 32.
        EXPECT_EQ(table.BucketCount(), 8);
        table.SetValue(8, new Tracked(&freed));
        EXPECT_EQ(table.BucketCount(), 16);
        EXPECT_EQ(table.Count(), 9);
        for (quint32 i = 0; i < 9; ++i)
            EXPECT_TRUE(table.KeyExists(i)) << i;
        for (quint32 i = 9; i < 17; ++i)
            table.SetValue(i, new Tracked(&freed));
        EXPECT_EQ(table.BucketCount(), 32);
        // The largest quint32 key is stored and found like any other.
        table.SetValue(4294967295u, new Tracked(&freed));
        EXPECT_NE(table.GetValue(4294967295u), nullptr);
        EXPECT_EQ(table.GetValue(99), nullptr);
        // Delete frees the stored object, so the counter reaches 1.
        table.Delete(3);
        EXPECT_EQ(freed, 1);
        EXPECT_FALSE(table.KeyExists(3));
    }
    // 18 objects were made (keys 0 to 16 and the largest key); Delete freed one and the destructor
    // the other 17.
    EXPECT_EQ(freed, 18);
}

TEST(HashTablesTest, ManyKeysSurviveRepeatedGrowth)
{
    THashInteger table;
    for (int i = 0; i < 5000; ++i)
        table.SetValue(QStringLiteral("key%1").arg(i), i);
    EXPECT_EQ(table.Count(), 5000);
    // Doubling from 8 passes 4096, still below 5000, and stops at 8192.
    EXPECT_EQ(table.BucketCount(), 8192);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(table.GetValue(QStringLiteral("key%1").arg(i)), i);
    EXPECT_EQ(table.Keys().size(), 5000);
}

TEST(HashTablesTest, KeysListsBucketsInOrderNewestFirstAndFiltersByPrefix)
{
    THashInteger table;
    for (const char *key : {"abc", "ab", "a", "xab"})
        table.SetValue(QString::fromLatin1(key), 1);
    QStringList prefixed = table.Keys(QStringLiteral("ab"));
    // Keys comes in bucket order, so the list is sorted before comparing; "xab" contains "ab" but
    // is left out because the filter is a prefix.
    prefixed.sort();
    EXPECT_EQ(prefixed, QStringList({QStringLiteral("ab"), QStringLiteral("abc")}));
    EXPECT_EQ(table.Keys(QString()).size(), 4);

    // Bucket order: "a" hashes to 100 (bucket 4); "i" (105 + 3 = 108) lands in bucket 4 too and,
    // added later, comes first in its chain.
    THashInteger chain;
    chain.SetValue(QStringLiteral("a"), 1);
    chain.SetValue(QStringLiteral("i"), 2);
    chain.SetValue(QStringLiteral("c"), 3); // 99 + 3 = 102: bucket 6
    // Buckets are listed in rising order, so the whole chain of bucket 4 comes before "c" in
    // bucket 6.
    EXPECT_EQ(chain.Keys(), QStringList({QStringLiteral("i"), QStringLiteral("a"), QStringLiteral("c")}));
}

TEST(HashTablesTest, OwningTablesFreeReplacedObjectsAndNonOwningOnesNever)
{
    int freed = 0;
    {
        THashObject owning;
        auto *first = new Tracked(&freed);
        owning.SetValue(QStringLiteral("k"), first);
        // Storing the pointer the table already holds must not free it, or the entry would point
        // to a deleted object.
        owning.SetValue(QStringLiteral("k"), first); // the same object again: kept, not freed
        EXPECT_EQ(freed, 0);
        EXPECT_EQ(owning.GetValue(QStringLiteral("k")), first);
        // Replacing with a different object frees the old one.
        owning.SetValue(QStringLiteral("k"), new Tracked(&freed));
        EXPECT_EQ(freed, 1);
        owning.DeleteKey(QStringLiteral("k"));
        EXPECT_EQ(freed, 2);
        // A null value still creates the key; it adds nothing to the count when the table is
        // destroyed, which is why it stays 2.
        owning.SetValue(QStringLiteral("n"), nullptr);
        EXPECT_TRUE(owning.KeyExists(QStringLiteral("n")));
        EXPECT_EQ(owning.GetValue(QStringLiteral("n")), nullptr);
    }
    EXPECT_EQ(freed, 2);

    // Stack objects, destroyed only when the test returns, after the checks; a table that deleted
    // them would free memory it never allocated.
    Tracked a(&freed), b(&freed);
    {
        // Passing false makes the table leave its objects alone on replace, Delete and
        // destruction.
        TObjectArray borrowed(false);
        borrowed.SetValue(1, &a);
        borrowed.SetValue(1, &b);
        borrowed.Delete(1);
        borrowed.SetValue(2, &a);
    }
    EXPECT_EQ(freed, 2);

    // The ownership setting applies to entries made afterwards.
    Tracked kept(&freed);
    {
        THashObject table;
        table.SetFreeOnDestroy(false);
        table.SetValue(QStringLiteral("kept"), &kept);
        // Switching ownership back on does not adopt "kept", which was stored while it was off.
        table.SetFreeOnDestroy(true);
        table.SetValue(QStringLiteral("owned"), new Tracked(&freed));
    }
    EXPECT_EQ(freed, 3); // the owned object only
}
