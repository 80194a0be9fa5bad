#pragma once
// Chained hash tables keyed by UTF-16 strings: a table of integers, a table of objects that may
// own them, and an object table keyed by unsigned integers. The bucket count is a power of two
// and doubles before an insertion whenever the entries have reached it, so chains stay short.
// Every entry keeps its key's hash: a chain walk compares keys only on equal hashes and a rehash
// needs no string work. One thread at a time.

#include <QString>
#include <QStringList>

#include <vector>

// Root of everything a THashObject can hold: the table frees its objects through this.
class TObject
{
public:
    virtual ~TObject() = default;
};

class THashEntry
{
public:
    virtual ~THashEntry() = default;
    THashEntry *Next = nullptr; // next entry of the same bucket
    qint32 Hash = 0;
    QString Key;
};

class THashIntEntry : public THashEntry
{
public:
    int Value = 0;
};

class THashObjectEntry : public THashEntry
{
public:
    ~THashObjectEntry() override;
    bool FreeOnDestroy = false; // the entry owns Value
    TObject *Value = nullptr;
};

class THash
{
public:
    THash();
    virtual ~THash();
    THash(const THash &) = delete;
    THash &operator=(const THash &) = delete;

    bool KeyExists(const QString &sKey) const;
    void DeleteKey(const QString &sKey);
    // Every key, bucket by bucket from bucket 0, each chain from its head (newest first).
    QStringList Keys() const;
    // The keys whose first code units equal StartKey (case-sensitive); empty: every key.
    QStringList Keys(const QString &StartKey) const;
    int Count() const { return FieldCount; }
    int BucketCount() const { return FieldMaxValue + 1; }

    // h := c + h * 33 over the code units, then h + (h >> 5), all modulo 2^32.
    static qint32 HashKey(const QString &key);

protected:
    // A new, empty entry of the table's kind.
    virtual THashEntry *CreateEntry() const = 0;
    THashEntry *FindEntry(const QString &key) const;
    THashEntry *FindOrAddEntry(const QString &key);
    // Multiplies the bucket count by 2^shift (unless that exceeds FMaxCapacity).
    void Grow(int shift);

private:
    std::vector<THashEntry *> Fields; // bucket heads
    int FieldMaxValue = 7;            // bucket mask
    int FieldCount = 0;
    int FMaxCapacity = -1;            // no limit
};

class THashInteger : public THash
{
public:
    // 0 when the key is missing (callers that must tell a stored 0 apart ask KeyExists).
    int GetValue(const QString &Key) const;
    void SetValue(const QString &Key, int Value);

protected:
    THashEntry *CreateEntry() const override { return new THashIntEntry; }
};

class THashObject : public THash
{
public:
    THashObject() = default;
    // Null when the key is missing.
    TObject *GetValue(const QString &Key) const;
    // Stores Value under Key. An owning entry frees the object it held before, unless that is
    // Value itself (storing an object again under its own key changes nothing).
    void SetValue(const QString &Key, TObject *Value);
    // Whether entries made from now on own their objects (true at creation).
    bool FreeOnDestroy() const { return FFreeOnDestroy; }
    void SetFreeOnDestroy(bool value) { FFreeOnDestroy = value; }

protected:
    THashEntry *CreateEntry() const override;

private:
    bool FFreeOnDestroy = true;
};

// Objects under unsigned integer keys (kept as their decimal text).
class TObjectArray : public THashObject
{
public:
    TObjectArray() = default; // owning
    explicit TObjectArray(bool AFreeOnDestroy) { SetFreeOnDestroy(AFreeOnDestroy); }

    TObject *GetValue(quint32 Key) const { return THashObject::GetValue(QString::number(Key)); }
    void SetValue(quint32 Key, TObject *Value) { THashObject::SetValue(QString::number(Key), Value); }
    bool KeyExists(quint32 Key) const { return THash::KeyExists(QString::number(Key)); }
    void Delete(quint32 Key) { DeleteKey(QString::number(Key)); }
};
