#pragma once
// XLS workbooks: BIFF8 records (Excel 97 and later) and BIFF5 records (Excel 5 and 95) in the
// compound file's "Workbook" or "Book" stream. The active worksheet, as the workbook's window
// record names it, is read cell by cell with each number shown in its cell's number format, the
// stored results of formulas, and true/false cells as "TRUE" and "FALSE". BIFF5 text is 8-bit,
// in the code page the workbook's CODEPAGE record names.
//
// Records are walked one after the other as the stream is read, never gathered in a list nor
// the stream held whole: what the reader keeps is the shared strings, the number formats and
// the cells.

#include <QtGlobal>

class TCompoundStream;
class TSheetCells;

// Whether stream begins with the beginning-of-file record of a BIFF8 workbook (Excel 97 and
// later) or of a BIFF5 one (Excel 5 and 95).
bool IsBiff8Workbook(const TCompoundStream &stream);
bool IsBiff5Workbook(const TCompoundStream &stream);

// Reads the active worksheet of a BIFF8 or BIFF5 workbook stream into cells: the active tab
// when it is a worksheet, else the first visible worksheet (else the first worksheet). Raises
// std::runtime_error with the reason when the records are damaged (a record that runs past the
// stream, a sheet that is not where the workbook says or lies inside the workbook's own
// records, a sheet without its end record), the workbook is encrypted, holds no worksheet, or
// holds more than maxStrings shared strings (cells raises on its own limits).
void ReadXlsWorkbook(const TCompoundStream &stream, TSheetCells &cells, qint64 maxStrings);
