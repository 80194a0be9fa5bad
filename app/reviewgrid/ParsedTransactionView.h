#pragma once
// The review grid's column layout and cell texts: 39 columns in a fixed order, each bound to
// one transaction field through that field's column id, the columns shown right-aligned, and
// two sets of number and date formats (what the grid shows, and rows meant for output).
//
// Everything is process-wide (class functions over class state); nothing is instantiated.
// GUI thread only.

#include <QString>
#include <QStringList>

class TParsedTransaction;

class TParsedTransactionView {
public:
    TParsedTransactionView() = delete;

    // The 39 column captions in column order. Built on first use (which also assigns the
    // column ids of the fields); every call refreshes the texts from the current captions, so
    // a translation shows. Order and ids never change.
    static const QStringList &Header();
    static int ColumnCount();

    // The cell texts of T, one per header column, in the view formats (output false) or the
    // output formats (output true). The second form empties existingRow and fills it.
    static QStringList Row(const TParsedTransaction &T, bool output);
    static void Row(const TParsedTransaction &T, bool output, QStringList &existingRow);

    // The text of column N for T in the active formats; empty for a column that shows no field.
    static QString ColumnValue(const TParsedTransaction &T, int N);
    // The same in the view formats, whatever the active formats are (the grid's cells).
    static QString ViewColumnValue(const TParsedTransaction &T, int N);

    // Copies the output formats (true) or the view formats (false) into the active formats.
    static void SetFormats(bool output);

    static void SetViewDateFormat(const QString &s);
    static void SetViewAmountFormat(const QString &s);
    static void SetViewPriceFormat(const QString &s);
    static void SetViewQuantityFormat(const QString &s);
    static void SetOutputDateFormat(const QString &s);
    static void SetOutputAmountFormat(const QString &s);
    static void SetOutputPriceFormat(const QString &s);
    static void SetOutputQuantityFormat(const QString &s);

    static QString ViewDateFormat();
    static QString ViewAmountFormat();
    static QString ViewPriceFormat();
    static QString ViewQuantityFormat();
    static QString OutputDateFormat();
    static QString OutputAmountFormat();
    static QString OutputPriceFormat();
    static QString OutputQuantityFormat();
    static QString ActiveDateFormat();
    static QString ActiveAmountFormat();
    static QString ActivePriceFormat();
    static QString ActiveQuantityFormat();

    // Puts all twelve formats back to their start-up values.
    static void ResetFormats();

    // Captions of the columns shown right-aligned (19 entries; some name fields without a
    // column). Refreshed from the current captions at every call.
    static const QStringList &RightColumns();
    // True when column N's caption is one of RightColumns().
    static bool IsRightColumn(int N);
    // RightColumns() followed by the captions "Date", "Settle Date", "Trade Date", "Initiated".
    static QStringList DateAmountColumns();

    // Further row layouts for other target programs.
    static QStringList MintHeader();
    static QStringList MintRow(const TParsedTransaction &T);
    static QStringList QBHeader();
    static QStringList QBRow(const TParsedTransaction &T);
    static QStringList XeroHeader();
    static QStringList XeroRow(const TParsedTransaction &T);
    static QStringList POSHHeader();
    static QStringList POSHRow(const TParsedTransaction &T);
    static QString MintCleanup(const QString &s);
};
