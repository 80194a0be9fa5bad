#pragma once
// What XLS and XLSX workbooks share once their records are read: the text a spreadsheet shows
// for a number in a cell of a given number format, the built-in number formats, and the rows of
// the active sheet filled cell by cell within the limits a workbook may reach.
//
// Formatting never depends on the machine: dates and times are written with English month and
// day names, "." is the decimal separator and "," the group separator, whatever the locale.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

// The text a spreadsheet shows for value in a cell formatted with formatCode (Excel's number
// format syntax: up to four sections chosen by sign or by their conditions in brackets, quoted
// and escaped text, colours, locale and currency prefixes ("[$-409]", "[$€-407]"), dates and
// times, digit placeholders with text between them, fixed decimals, grouping, percentages,
// scientific notation), as LibreOffice shows it. date1904 tells the workbook's date system. An
// empty code, "General", a text format ("@") or a code longer than the 255 characters a
// spreadsheet writes gives the number's shortest text (TSpreadsheet::NumberText). A serial past
// the calendar's last day (9999-12-31, in the 1904 system counted from 1904-01-01) is no date:
// a date format shows its number.
QString FormatCellNumber(double value, const QString &formatCode, bool date1904);

// The code of a built-in number format id (0 to 58) as an English spreadsheet shows it: 14 is
// "m/d/yyyy", 22 "m/d/yyyy h:mm", 9 "0%"; the East Asian dates (27-31, 36, 50-58) are
// "m/d/yyyy" and times (32-35) "h:mm:ss". Empty for General and ids that have none.
QString BuiltInNumberFormat(int id);

struct TParsedFormat;

// Number formats of a workbook: its own codes by id, and for each cell format (the index a cell
// names) the id of its number format. Each code is taken apart once, the first time a cell
// shows a number in it, however many cells use it; a code longer than 255 characters is General,
// and sections after the fourth are never read.
class TNumberFormats
{
public:
    void AddCode(int id, const QString &code)
    {
        FCodes.insert(id, code);
        FParsed.remove(id);
    }
    void AddCellFormat(int numberFormatId) { FCellFormats.append(numberFormatId); }
    void SetDate1904(bool on) { FDate1904 = on; }
    bool Date1904() const { return FDate1904; }
    qsizetype CellFormatCount() const { return FCellFormats.size(); }
    // The text of value in a cell of cell format index: the workbook's own code for the id,
    // else the built-in one; General for an index or id the workbook lacks.
    QString Format(double value, int cellFormat) const;
    // The text of a date cell's value (a serial in the workbook's date system): in its cell's
    // format, or where that is General as a date ("m/d/yyyy", with "h:mm" when it has a time)
    // or, for a time of day alone, as a time ("h:mm:ss").
    QString FormatDate(double value, int cellFormat) const;

private:
    int FormatId(int cellFormat) const;
    bool IsGeneral(int id) const;
    const TParsedFormat *Parsed(int id, int key) const;
    static constexpr int BuiltInKey = -1000000;

    QHash<int, QString> FCodes;
    QList<int> FCellFormats;
    bool FDate1904 = false;
    // Parsed codes by id (built-in forms of date cells under keys of their own, below zero).
    mutable QHash<int, std::shared_ptr<const TParsedFormat>> FParsed;
};

// The rows of a sheet, filled cell by cell in any order. What the rows hold is limited
// (maxCells, counting every cell up to the last used one in its row; maxChars, the characters
// of all cells together, since many cells may name one long shared string): beyond it Put
// raises std::runtime_error, and so does a position outside the sheet's size (maxRows x
// maxColumns). An empty cell beyond the last one of its row is not kept.
//
// A cell whose value cannot be read (a formula without a stored result) makes its row
// unreadable: nothing stands in for it, and Damage() says which rows are.
class TSheetCells
{
public:
    TSheetCells(int maxRows, int maxColumns, qint64 maxCells, qint64 maxChars);
    void Put(int row, int column, const QString &text);
    // The cell at row and column holds no value that can be read; what says why ("holds a
    // formula without a stored value").
    void PutUnreadable(int row, int column, const char *what);
    // Empty when every row can be read; else the first unreadable row and its cell ("row 2
    // cannot be read: cell C2 holds a formula without a stored value"), and how many rows
    // cannot be read when there are more.
    QString Damage() const;
    // The rows without the empty cells at the end of each row and the empty rows at the end.
    QList<QStringList> TakeRows();

private:
    QList<QStringList> FRows;
    int FMaxRows;
    int FMaxColumns;
    qint64 FMaxCells;
    qint64 FCells = 0;
    qint64 FMaxChars;
    qint64 FChars = 0;
    QString FFirstUnreadable;
    QSet<int> FUnreadableRows;
};

// The name of a cell by its 0-based position: "A1" for column 0, row 0, "AB12" for column 27, row 11.
QString CellName(int row, int column);
