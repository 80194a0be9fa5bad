#pragma once
// Spreadsheet workbooks: the active sheet of an XLSX or XLS file read as rows of cell texts, and
// written out as delimited ANSI text.
//
// The format is told from the content, not from the name: a zip archive is read as an XLSX
// workbook (sheet XML, shared and inline strings, styles, each the part the package's
// relationships name, the usual name where a relationship is missing; date cells in ISO 8601
// shown in their cell's format), an OLE2 compound file as an XLS
// workbook (BIFF8 and BIFF5 records, SpreadsheetXls.h). Each cell comes out
// as a spreadsheet shows it: numbers in their cell's number format (dates, times, fixed
// decimals, percentages; SpreadsheetCells.h), the stored result of a formula, true/false as
// "TRUE"/"FALSE", so that one workbook saved as XLS and as XLSX gives the same text. A formula
// without a stored result makes its row unreadable, and the workbook is not read whole (Damage()).
//
// A workbook is read within limits, so that a small file cannot take the memory or the time of
// the program (a zip bomb): at most MaxWorkbookBytes of unpacked parts (or of XLS file), and at
// most MaxCells cells in the active sheet and MaxCells shared strings, and at most
// MaxWorkbookBytes characters in the active sheet's cells together (SetLimits changes them); XML
// elements nest at most 256 deep, and a number format code longer than the 255 characters a
// spreadsheet writes is read as General.
// A run of text between two tags longer than any cell's 32,767 characters can be written
// (327,670 bytes, ten a character; twice that in a UTF-16 part), a tag, comment or declaration
// of more than 8 MB and an element of more than 256 attributes are damage in any part, refused
// as soon as they are seen.
// Damaged stored data (a zip entry whose CRC-32 does not match) is an error, never cells with
// changed numbers.

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

class TSpreadsheet {
public:
    // Reads the active sheet of the workbook in fileName. False, with the reason in Error(),
    // when the file cannot be read or holds no workbook this layer understands.
    bool Open(const QString &fileName);

    // The cells of the active sheet, row by row from the first row to the last used one; each
    // row ends at its last used cell (an empty row is an empty list).
    const QList<QStringList> &Rows() const { return FRows; }
    QString Error() const { return FError; }
    // When Open failed on a workbook that was read but has rows that cannot be (a formula cell
    // without a stored result): the first such row and why ("row 2 cannot be read: cell C2 holds
    // a formula without a stored value"); else empty. No rows are given then: a row without its
    // value is never passed on as one with an empty cell.
    QString Damage() const { return FDamage; }

    // The rows as lines of cells separated by delimiter. A cell holding the delimiter, a quote or
    // a line break is written in double quotes, its quotes doubled.
    QStringList DelimitedLines(QChar delimiter) const;
    // Writes DelimitedLines in ANSI through SaveAnsiLines. False when the file cannot be written.
    bool SaveAsDelimitedText(const QString &fileName, QChar delimiter) const;

    // Rows from an XLSX or XLS workbook's bytes (for tests and the file reader).
    bool OpenXlsxBytes(const QByteArray &bytes);
    bool OpenXlsFile(const QString &fileName);

    // The shortest decimal text of a cell's number.
    static QString NumberText(double value);

    static constexpr qint64 MaxWorkbookBytes = qint64(100) << 20;
    static constexpr qint64 MaxCells = 500000;
    // The limits the next workbooks are read within.
    void SetLimits(qint64 maxBytes, qint64 maxCells)
    {
        FMaxBytes = maxBytes;
        FMaxCells = maxCells;
    }

private:
    bool ReadXlsx(QIODevice *device);
    // Fails the read for the unreadable rows damage names.
    bool Unreadable(const QString &damage);

    QList<QStringList> FRows;
    QString FError;
    QString FDamage;
    qint64 FMaxBytes = MaxWorkbookBytes;
    qint64 FMaxCells = MaxCells;
};

// Writes every line followed by CR LF in ANSI (windows-1252, "?" for characters it lacks)
// through ReplacingFile, so a failed write leaves an existing file as it was; a link at the name
// is refused and left as it is. False on failure.
bool SaveAnsiLines(const QString &fileName, const QStringList &lines);
