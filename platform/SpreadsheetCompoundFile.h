#pragma once
// The streams of an OLE2 compound file (the container of an XLS workbook): the header, the
// sector allocation table (FAT, found through the header's and the further DIFAT sectors), the
// mini table for small streams, and the directory. Every sector number is checked and every
// chain ends within the file's own sector count, so a damaged file is refused
// (std::runtime_error), never followed into a crash or an endless loop.

#include <QByteArray>
#include <QList>
#include <QString>

class TCompoundFile
{
public:
    // Reads the header, the tables and the directory of file (kept, not copied). Raises
    // std::runtime_error when file is no compound file or its tables are damaged.
    explicit TCompoundFile(const QByteArray &file);

    // Whether a stream of that name (any letter case) lies directly in the root storage.
    bool HasStream(const QString &name) const;
    // The bytes of that stream; raises std::runtime_error when it is missing or damaged.
    QByteArray Stream(const QString &name) const;

private:
    struct Entry {
        QString name;
        int type = 0; // 1 storage, 2 stream, 5 root
        quint32 left = 0, right = 0, child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };
    quint32 Next(const QList<quint32> &table, quint32 sector) const;
    QByteArray Chain(quint32 start, quint64 size) const;
    QByteArray MiniChain(quint32 start, quint64 size) const;
    const Entry *RootChild(const QString &name) const;

    const QByteArray &FFile;
    int FSectorSize = 512;
    int FMiniSectorSize = 64;
    quint32 FMiniCutoff = 4096;
    quint32 FSectorCount = 0; // whole sectors after the header
    QList<quint32> FFat;
    QList<quint32> FMiniFat;
    QList<Entry> FEntries;
    QByteArray FMiniStream;
};
