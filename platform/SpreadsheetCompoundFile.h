#pragma once
// The streams of an OLE2 compound file (the container of an XLS workbook): the header, the
// sector allocation table (FAT, found through the header's and the further DIFAT sectors), the
// mini table for small streams, and the directory. Every sector number is checked and every
// chain ends within the file's own sector count, so a damaged file is refused
// (std::runtime_error), never followed into a crash or an endless loop.
//
// The file is read where it lies, never whole: what is kept is the sector tables, the directory
// entries, and for a stream being read the list of its sectors; a stream's bytes are read as
// they are asked for.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <memory>

// One stream of a compound file, read in place.
class TCompoundStream
{
public:
    qint64 Size() const { return FSize; }
    // Reads n bytes from pos on into into; raises std::runtime_error when they lie beyond the
    // stream or the file cannot be read there.
    void ReadAt(qint64 pos, char *into, qint64 n) const;

private:
    friend class TCompoundFile;
    QIODevice *FFile = nullptr;
    int FSectorSize = 512;
    QList<quint32> FSectors; // a stream in ordinary sectors
    QByteArray FBytes;       // a small stream, read from the mini stream whole
    qint64 FSize = 0;
};

class TCompoundFile
{
public:
    // Reads the header, the tables and the directory of file (not owned; open, seekable, and
    // kept open while the compound file and its streams are used). Raises std::runtime_error
    // when file is no compound file or its tables are damaged.
    explicit TCompoundFile(QIODevice *file);

    // Whether a stream of that name (any letter case) lies directly in the root storage.
    bool HasStream(const QString &name) const;
    // That stream; raises std::runtime_error when it is missing or damaged (its chain runs
    // outside the file, in a circle, or ends before its size).
    std::unique_ptr<TCompoundStream> OpenStream(const QString &name) const;

private:
    struct Entry {
        QString name;
        int type = 0; // 1 storage, 2 stream, 5 root
        quint32 left = 0, right = 0, child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };
    quint32 Next(const QList<quint32> &table, quint32 sector) const;
    // The sectors of the chain from start: as many as size needs (the whole chain when size is 0).
    QList<quint32> ChainSectors(quint32 start, quint64 size) const;
    QByteArray ReadSector(quint32 sector) const;
    QByteArray MiniChain(quint32 start, quint64 size) const;
    const Entry *RootChild(const QString &name) const;

    QIODevice *FFile;
    qint64 FFileSize = 0;
    int FSectorSize = 512;
    int FMiniSectorSize = 64;
    quint32 FMiniCutoff = 4096;
    quint32 FSectorCount = 0; // whole sectors after the header
    QList<quint32> FFat;
    QList<quint32> FMiniFat;
    QList<Entry> FEntries;
    TCompoundStream FMiniStream; // the root entry's data, where small streams live
};
