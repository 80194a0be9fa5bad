#pragma once
// XLS workbooks of Excel 97 and later (BIFF8 records in the compound file's "Workbook" stream):
// the active worksheet, as the workbook's window record names it, read cell by cell with each
// number shown in its cell's number format, the stored results of formulas, and true/false
// cells as "TRUE" and "FALSE".

#include <QByteArray>

class TSheetCells;

// Whether stream begins with the beginning-of-file record of a BIFF8 workbook (Excel 97 and
// later) or of a BIFF5 one (Excel 5 and 95).
bool IsBiff8Workbook(const QByteArray &stream);
bool IsBiff5Workbook(const QByteArray &stream);

// Reads the active worksheet of a BIFF8 workbook stream into cells. Raises std::runtime_error
// with the reason when the records are damaged, the workbook is encrypted, holds no worksheet,
// or holds more than maxStrings shared strings (cells raises on its own limits).
void ReadBiff8Workbook(const QByteArray &stream, TSheetCells &cells, qint64 maxStrings);
