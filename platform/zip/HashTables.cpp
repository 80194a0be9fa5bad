/*
 * Implements the chained tables: FindEntry and FindOrAddEntry pick a bucket by masking the key's
 * hash with FieldMaxValue and walk its chain, and the subclasses supply the entry type through
 * CreateEntry and cast entries back to it. The table owns its entries and frees them through their
 * virtual destructors, so an owning object entry also frees its value.
 */
#include "platform/zip/HashTables.h"

THashObjectEntry::~THashObjectEntry()
{
    if (FreeOnDestroy)
        delete Value;
}

THash::THash() : Fields(8, nullptr) {}

THash::~THash()
{
    for (THashEntry *head : Fields) {
        while (head) {
            THashEntry *next = head->Next;
            delete head;
            head = next;
        }
    }
}

qint32 THash::HashKey(const QString &key)
{
    quint32 h = 0;
    // Example for "ab": h = 97, then 98 + 97 * 33 = 3299, and the last step gives 3299 + (3299 >>
    // 5) = 3299 + 103 = 3402.
    for (const QChar c : key)
        h = quint32(c.unicode()) + h * 33u;
    return qint32(h + (h >> 5));
}

THashEntry *THash::FindEntry(const QString &key) const
{
    const qint32 hash = HashKey(key);
    for (THashEntry *e = Fields[size_t(quint32(hash) & quint32(FieldMaxValue))]; e; e = e->Next) {
        if (e->Hash == hash && e->Key == key)
            return e;
    }
    return nullptr;
}

bool THash::KeyExists(const QString &sKey) const
{
    return FindEntry(sKey) != nullptr;
}

THashEntry *THash::FindOrAddEntry(const QString &key)
{
    // Growth comes before the lookup, so a table at its load limit grows even for a known key.
    if (FieldMaxValue < FieldCount)
        Grow(1);
    const qint32 hash = HashKey(key);
    THashEntry *&head = Fields[size_t(quint32(hash) & quint32(FieldMaxValue))];
    for (THashEntry *e = head; e; e = e->Next) {
        if (e->Hash == hash && e->Key == key)
            return e;
    }
    THashEntry *entry = CreateEntry();
    // With 8 buckets the eighth insertion brings FieldCount to 8, so the next call here finds 7 <
    // 8 and doubles the table to 16 buckets first.
    ++FieldCount;
    entry->Next = head;
    entry->Hash = hash;
    entry->Key = key;
    head = entry;
    return entry;
}

void THash::Grow(int shift)
{
    const qint64 newCount = qint64(FieldMaxValue + 1) << shift;
    // Past either limit the table keeps its size and chains simply grow longer; the 2^30 cap keeps
    // the bucket mask within an int.
    if ((FMaxCapacity != -1 && newCount > FMaxCapacity) || newCount > (qint64(1) << 30))
        return;
    const int oldCount = FieldMaxValue + 1;
    FieldMaxValue = int(newCount - 1);
    const quint32 mask = quint32(FieldMaxValue);
    Fields.resize(size_t(newCount), nullptr);
    // Only the old buckets are walked: an entry either stays in bucket i or moves to one at or
    // past oldCount, which the loop never visits, so none is moved twice. Going from 8 to 16
    // buckets, a hash ending in binary 1101 leaves bucket 5 for bucket 13.
    for (int i = 0; i < oldCount; ++i) {
        THashEntry *previous = nullptr;
        THashEntry *e = Fields[size_t(i)];
        while (e) {
            THashEntry *next = e->Next;
            const quint32 bucket = quint32(e->Hash) & mask;
            if (bucket == quint32(i)) {
                previous = e;
            } else {
                if (previous)
                    previous->Next = next;
                else
                    Fields[size_t(i)] = next;
                e->Next = Fields[bucket];
                Fields[bucket] = e;
            }
            e = next;
        }
    }
}

void THash::DeleteKey(const QString &sKey)
{
    const qint32 hash = HashKey(sKey);
    // link always points at the pointer leading to the current entry (the bucket head or a Next
    // field), so unlinking the head needs no special case.
    THashEntry **link = &Fields[size_t(quint32(hash) & quint32(FieldMaxValue))];
    for (THashEntry *e = *link; e; link = &e->Next, e = e->Next) {
        if (e->Hash == hash && e->Key == sKey) {
            *link = e->Next;
            --FieldCount;
            delete e;
            return;
        }
    }
}

QStringList THash::Keys() const
{
    QStringList keys;
    keys.reserve(FieldCount);
    for (const THashEntry *head : Fields) {
        for (const THashEntry *e = head; e; e = e->Next)
            keys.append(e->Key);
    }
    return keys;
}

QStringList THash::Keys(const QString &StartKey) const
{
    QStringList keys;
    for (const THashEntry *head : Fields) {
        for (const THashEntry *e = head; e; e = e->Next) {
            if (e->Key.startsWith(StartKey, Qt::CaseSensitive))
                keys.append(e->Key);
        }
    }
    return keys;
}

int THashInteger::GetValue(const QString &Key) const
{
    const THashEntry *e = FindEntry(Key);
    return e ? static_cast<const THashIntEntry *>(e)->Value : 0;
}

void THashInteger::SetValue(const QString &Key, int Value)
{
    static_cast<THashIntEntry *>(FindOrAddEntry(Key))->Value = Value;
}

THashEntry *THashObject::CreateEntry() const
{
    auto *entry = new THashObjectEntry;
    // Ownership is fixed per entry when it is made; changing SetFreeOnDestroy later leaves entries
    // already stored as they were.
    entry->FreeOnDestroy = FFreeOnDestroy;
    return entry;
}

TObject *THashObject::GetValue(const QString &Key) const
{
    const THashEntry *e = FindEntry(Key);
    return e ? static_cast<const THashObjectEntry *>(e)->Value : nullptr;
}

void THashObject::SetValue(const QString &Key, TObject *Value)
{
    auto *entry = static_cast<THashObjectEntry *>(FindOrAddEntry(Key));
    if (entry->Value == Value)
        return;
    if (entry->Value && entry->FreeOnDestroy)
        delete entry->Value;
    entry->Value = Value;
}
