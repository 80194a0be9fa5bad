#pragma once
// Zip archives, read well enough to take files out of them (stored or deflated entries) and
// written with deflated files and folder entries. Reading: find the end-of-central-directory
// record near the end, read the central directory and every local header, keep the entries in a
// list with a name index (lookups ignore the case of A to Z and accept "\" for "/"), and hand out
// a read stream per entry. Every integer in the format is little-endian; names are ANSI
// (windows-1252). Core, Qt Core and zlib only, so any layer above core may use it.
//
// Calling order for reading: OpenArchive -> OpenFile (as often as needed; each stream is freed
// before the archive) -> destroy the archive.
//
// An entry's stream checks what it hands out: read from start to end, the data must match the
// central directory's CRC-32 and uncompressed size, else the read that reaches the end fails
// (-1, errorString() names the entry and the fault), and so does every read after it. Data that
// inflates beyond the size the directory gives fails as soon as it passes it. An entry whose
// size is above the archive's cap (SetMaxEntrySize) gets no stream at all: EZipError
// "<name> is too large to unpack".
//
// Failures raise EZipError (or its file-error kinds) with these texts: "Can't open zip archive",
// "Can't get the stream for folder", "Unsupported compression method", "negative position",
// "invalid position", "Invalid operation!", "Invalid file name", "file already exist",
// "Cannot create file <name>", "Cannot open file <name>".

#include <QFile>
#include <QIODevice>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/zip/HashTables.h"

class EZipError : public std::runtime_error
{
public:
    explicit EZipError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
// A file could not be opened / created.
class EFOpenError : public EZipError { using EZipError::EZipError; };
class EFCreateError : public EZipError { using EZipError::EZipError; };

enum TCompressionMethod : quint8 {
    cmStored = 0, cmShrunk = 1, cmReduced1 = 2, cmReduced2 = 3, cmReduced3 = 4, cmReduced4 = 5,
    cmImploded = 6, cmTokenizingReserved = 7, cmDeflated = 8, cmDeflated64 = 9,
    cmDCLImploding = 10, cmPKWAREReserved = 11
};

enum TArchiveMode { ArchiveModeNone, ArchiveModeOpen, ArchiveModeCreate };

// File open modes: access in the two lowest bits, sharing in bits 4 to 7.
namespace FileMode {
inline constexpr quint16 OpenRead = 0x0000;
inline constexpr quint16 OpenWrite = 0x0001;
inline constexpr quint16 OpenReadWrite = 0x0002;
inline constexpr quint16 ShareExclusive = 0x0010;
inline constexpr quint16 ShareDenyWrite = 0x0020;
inline constexpr quint16 ShareDenyRead = 0x0030;
inline constexpr quint16 ShareDenyNone = 0x0040;
inline constexpr quint16 Create = 0xFF00; // not taken by TWFileStream: files are made through QSaveFile
} // namespace FileMode

// An existing file opened for reading and/or writing; EFOpenError "Cannot open file <name>" when
// it cannot be opened or the mode is invalid (access 3, sharing above 4). Sharing is not
// enforced on this platform. The create mode raises EFCreateError "Cannot create file <name>".
class TWFileStream : public QFile
{
public:
    TWFileStream(const QString &FileName, quint16 Mode);
};

// Origins of TZipSubStream::Seek.
enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// A read-only window onto another device (not owned). Every read positions the base device
// itself, so several windows over one archive may be read alternately.
class TZipSubStream : public QIODevice
{
public:
    TZipSubStream(QIODevice *stream, qint64 Offset, qint64 Size);
    bool isSequential() const override { return false; }
    qint64 size() const override { return FSize; }
    bool seek(qint64 pos) override; // false outside 0..size
    // Positions the window; EZipError "negative position" / "invalid position" outside it.
    qint64 Seek(qint64 Offset, TSeekOrigin Origin);
    // The window's bytes, read in order from its start, must be exactly size bytes with this
    // CRC-32 (of entryName), as a stored entry's data must: bytes beyond size fail as soon as
    // they are read, a wrong checksum or a window of another size fails the read that reaches
    // the end. Reads after a seek elsewhere are not checked.
    void ExpectContent(qint64 size, quint32 crc, const QString &entryName);

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 writeData(const char *data, qint64 len) override; // never: the window is read-only

private:
    QIODevice *FBaseStream;
    qint64 FOffset;
    qint64 FSize;
    bool FCheck = false;
    bool FFailed = false;
    quint32 FExpectedCrc = 0;
    qint64 FExpectedSize = 0;
    quint32 FCrc = 0;
    qint64 FChecked = 0; // the bytes from the start that went into FCrc
    QString FEntryName;
};

// Raw inflate (no zlib or gzip header) of another device, which it owns. Damaged or truncated
// data is a read error (-1, with errorString()).
class TInflateStream : public QIODevice
{
public:
    explicit TInflateStream(std::unique_ptr<QIODevice> source);
    ~TInflateStream() override;
    bool isSequential() const override { return true; }
    bool atEnd() const override;
    // The inflated data (of entryName) must be exactly size bytes with this CRC-32: more bytes
    // fail as soon as they appear, a wrong count or checksum at the end of the data.
    void ExpectContent(qint64 size, quint32 crc, const QString &entryName);

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 writeData(const char *data, qint64 len) override;

private:
    struct State;
    std::unique_ptr<QIODevice> FSource;
    std::unique_ptr<State> FState;
};

class TEndOfCentralDirectoryRecord
{
public:
    static constexpr int FMinSize = 22;
    static constexpr int FMaxSize = 65557; // 22 + the longest comment

    quint16 FDiskNumber = 0;
    quint16 FStartDisk = 0;
    quint16 FThisDiskEntries = 0;
    quint16 FTotalEntries = 0;
    quint32 FSizeOfCD = 0;
    quint32 FOffsetOfStartCD = 0;
    quint16 FCommentLen = 0;
    QString FComment; // not filled by the reader
    qint64 FOffsetEOCD = -1;

    // Searches the last FMaxSize bytes backwards for the record; false when there is none.
    bool Find(QIODevice *input);
    qint64 OffsetOfStartCD() const { return FOffsetOfStartCD; }
    int TotalEntries() const { return FTotalEntries; }
    int Size() const { return FMinSize + FCommentLen; }
};

class TCentralDirectoryFile
{
public:
    static constexpr int FMinSize = 46;
    static constexpr quint32 FfaDirectory = 16;
    static constexpr quint32 FfaArchive = 32;

    quint16 FVersionMadeBy = 0;
    quint16 FVersionNeededToExtract = 0;
    quint16 FGeneralPurposeBitFlags = 0;
    quint16 FCompressionMethod = 0;
    quint32 FLastmodFileTimeDate = 0;
    quint32 FCrc32 = 0;
    quint32 FCompressedSize = 0;
    quint32 FUnCompressedSize = 0;
    quint16 FFileNameLength = 0;
    quint16 FExtraFieldLength = 0;
    quint16 FFileCommentLength = 0;
    quint16 FDiscNumberStart = 0;
    quint16 FInternalFileAttributes = 0;
    quint32 FExternalFileAttributes = 0;
    quint32 FRelativeOffsetOfLocalHeader = 0;
    QString FFileName;
    QString FExtraField;  // not filled by the reader
    QString FFileComment; // not filled by the reader

    // Reads one header at the device's current position: 1, or 255 for a bad header. When
    // chargeName is given it is asked for the name's length before the name is read; 253 when
    // it answers false.
    int Parse(QIODevice *inputstream, const std::function<bool(qint64)> &chargeName = {});
    quint8 CompressionMethod() const { return quint8(FCompressionMethod & 0xFF); }
    qint64 LocalFileHeaderOffset() const { return FRelativeOffsetOfLocalHeader; }
    const QString &FileName() const { return FFileName; }
    bool IsFolder() const { return (FExternalFileAttributes & FfaDirectory) != 0; }
    int Size() const { return FMinSize + FFileNameLength + FExtraFieldLength + FFileCommentLength; }
    qint64 UnCompressedSize() const { return FUnCompressedSize; }
};

class TLocalFile
{
public:
    static constexpr int FMinSize = 30;

    quint16 FVersionNeededToExtract = 0;
    quint16 FGeneralPurposeBitFlags = 0;
    quint16 FCompressionMethod = 0;
    quint32 FLastModFileTimeDate = 0;
    quint32 FCrc32 = 0;
    quint32 FCompressedSize = 0;
    quint32 FUncompressedSize = 0;
    quint16 FFilenameLength = 0;
    quint16 FExtrafieldLength = 0;
    QString FFileName;   // not filled by the reader (the writer fills it)
    QString FExtraField; // not filled by the reader
    qint64 FOffset = 0;  // where the entry's data starts

    // Reads the header at offset: 1, or 255 for a bad header. The name is skipped, not read
    // (FFileName stays empty): the central directory's name is the entry's name.
    int Parse(QIODevice *inputstream, qint64 offset);
    int Size() const { return FMinSize + FFilenameLength + FExtrafieldLength; }
    qint64 DataOffset() const { return FOffset; }
    qint64 CompressedSize() const { return FCompressedSize; }
    const QString &FileName() const { return FFileName; }
};

class TZipEntry : public TObject
{
public:
    TCentralDirectoryFile FCdFile;
    TLocalFile FLFile;

    const QString &FileName() const { return FCdFile.FileName(); }
    QString ZipFileName() const;
    bool IsFolder() const { return FCdFile.IsFolder(); }
    quint8 CompressionMethod() const { return FCdFile.CompressionMethod(); }

    // A read stream of the entry's data over inputstream (not owned); owned by the caller. It
    // checks the data's CRC-32 and size as it is read (see the top of this file). An entry
    // whose size (declared, or stored on disk) is above maxSize raises EZipError
    // "<name> is too large to unpack"; a stored entry whose central directory gives two sizes
    // raises EZipError "The sizes of <name> disagree".
    std::unique_ptr<QIODevice> GetStream(QIODevice *inputstream, qint64 maxSize = DefaultMaxEntrySize) const;
    // The cap for one entry's unpacked size unless the caller sets another.
    static constexpr qint64 DefaultMaxEntrySize = qint64(256) << 20;
    int ParseLocalHeader(QIODevice *inputstream);
};

class TZipEntries
{
public:
    int Count() const { return FIndexItem.Count(); }
    // Zero-based, in central directory order; null out of range.
    TZipEntry *GetEntry(int i) const;
    TZipEntry *GetEntryByName(const QString &name) const;
    bool Exists(const QString &filename) const;
    // Null when no entry has that name.
    std::unique_ptr<QIODevice> OpenFile(const QString &filename, QIODevice *inputstream,
                                        qint64 maxSize = TZipEntry::DefaultMaxEntrySize) const;
    // The central directory's uncompressed size; 0 when there is no such entry.
    qint64 GetUncompressedSize(const QString &FileName) const;
    // Adds an entry under the next index; a later entry with the same name wins the name.
    int Add(const TCentralDirectoryFile &item);
    int Add(TZipEntry *item); // takes ownership

private:
    static QString NameKey(const QString &name);
    THashInteger FNameIndex;  // lower-cased normalised name -> index
    TObjectArray FIndexItem;  // index -> entry (owning)
};

class TCentralDirectory
{
public:
    TEndOfCentralDirectoryRecord FEOCD;
    TZipEntries FZes;

    // 1 success; 255 no end record or a bad local header; 254 a bad central header; 253 what
    // the directory keeps would pass maxBytes (see TZipArchive::SetMaxDirectoryBytes).
    int Parse(QIODevice *inputstream, qint64 maxBytes = TZipEntry::DefaultMaxEntrySize);
    TZipEntries &Entries() { return FZes; }
    // What the parsed directory was charged against maxBytes.
    qint64 ChargedBytes() const { return FCharged; }

private:
    qint64 FCharged = 0;
};

class TZipWriteStream;

class TZipArchive
{
public:
    TZipArchive();
    ~TZipArchive(); // an archive being created is finished first (see Close)
    TZipArchive(const TZipArchive &) = delete;
    TZipArchive &operator=(const TZipArchive &) = delete;

    // Reading. Raise "Can't open zip archive" (or the file-open error).
    void OpenArchive(const QString &filename);
    void OpenArchive(QIODevice *stream); // not owned; must be open for reading
    // A read stream of the named entry, or null when no entry has that name; an entry above
    // MaxEntrySize() raises EZipError.
    std::unique_ptr<QIODevice> OpenFile(const QString &filename) const;
    // The cap on one entry's unpacked size for OpenFile (TZipEntry::DefaultMaxEntrySize unless set).
    void SetMaxEntrySize(qint64 bytes) { FMaxEntrySize = bytes; }
    qint64 MaxEntrySize() const { return FMaxEntrySize; }
    // The cap on what the directory read by OpenArchive may keep (TZipEntry::DefaultMaxEntrySize
    // unless set): every entry a fixed amount, every central name its decoded size, each
    // charged before it is read (local names are not kept). Beyond it OpenArchive raises EZipError "The zip directory
    // needs more than <cap> bytes". DirectoryBytes tells what the opened directory was charged.
    void SetMaxDirectoryBytes(qint64 bytes) { FMaxDirectoryBytes = bytes; }
    qint64 MaxDirectoryBytes() const { return FMaxDirectoryBytes; }
    qint64 DirectoryBytes() const { return Fcd ? Fcd->ChargedBytes() : 0; }
    bool Exists(const QString &filename) const;
    TZipEntries &ZipEntries() { return Fcd->Entries(); }
    TArchiveMode Mode() const { return FMode; }

    // Writing. The file is written through a QSaveFile and appears whole when the archive is
    // closed.
    void CreateArchive(const QString &filename);
    void CreateArchive(QIODevice *stream); // not owned; open for writing and seekable
    // A write stream that deflates into the archive; finish it (destroy or close) before the
    // next entry is made. Folders in the name get entries of their own.
    std::unique_ptr<QIODevice> CreateFile(const QString &filename);
    // One stored entry for every folder level of foldername not yet in the archive.
    void CreateFolder(const QString &foldername);
    // Finishes an archive being created: ends an open write stream, writes the central
    // directory and the end record, and commits the file. False when anything failed to write.
    // Does nothing (true) for an archive opened for reading.
    bool Close();

private:
    friend class TZipWriteStream;
    void RequireCreateMode() const;
    TZipEntry *AddNewEntry(const QString &name, quint8 method, bool folder);
    bool WriteCentralDirectory();

    QIODevice *FInputStream = nullptr;
    QIODevice *FOutputStream = nullptr;
    std::unique_ptr<QIODevice> FOwnedStream;
    std::unique_ptr<TCentralDirectory> Fcd;
    TArchiveMode FMode = ArchiveModeNone;
    qint64 FMaxEntrySize = TZipEntry::DefaultMaxEntrySize;
    qint64 FMaxDirectoryBytes = TZipEntry::DefaultMaxEntrySize;
    bool FFreeOnDestroy = false;
    bool FClosed = false;
    bool FWriteFailed = false;
    QPointer<TZipWriteStream> FOpenWriter;
};

// "\" becomes "/", a drive ("C:/") is dropped, then one leading "/".
QString NormalizeZipName(const QString &name);
