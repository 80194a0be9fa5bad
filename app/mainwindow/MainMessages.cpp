#include "app/mainwindow/MainMessages.h"

#include "app/application/ProductDefinition.h"

namespace {

struct Entry {
    const char *text;
    int id;
};

// The built-in texts, worded as the program has always shown them.
const Entry BuiltIn[MainMessageCount] = {
    {"Select a folder to save data file", 10092},
    {"Transactions", 10015},
    {"Clipboard", 0},
    {"Could not parse what is in clipboard", 10203},
    {"Clipboard appears to be empty. Please your data to clipboard first", 10204},
    {"Type a file name here or browse and load...", 10211},
    {"[auto]", 10421},
    {"It looks like I cannot open this excel file. Please make sure it is not opened in Excel right now, "
     "otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and click Paste from clipboard here.",
     0},
    {"It looks like I cannot parse this PDF file. Please contact support at", 0}, // + " " + the support address
    {"I could not find any text data in this file. Please make sure it is not scanned PDF file, and it has "
     "transaction data.",
     0},
    {"I could not find any transactions in this file. Please check the source tab.", 0},
    {"Would you like to see the manual?", 10102},
    {"The application is up to date", 10045},
    {"Updates are not available at this moment", 10047},
    {"Cannot open the file. If you have it opened in Excel, please close it first.", 10049},
    {"Cannot save to this file", 10063},
    {"Format is invalid", 10060},
    {"Switch to Excel or other software and press CTRL+V to paste", 0},
    {"All Files", 0},
    {"Data is copied to the clipboard. Switch to other application and paste.", 10026},
    {"The file is loaded, but no bank or credit card transactions are found.", 10027},
    {"The file is loaded and %d bank or credit card transactions are found.", 10028},
    {"transactions", 10401},
    {"Save", 10008},
    {"Save and Open", 10083},
};

QStringList BuiltInTable()
{
    QStringList table;
    for (int i = 0; i < MainMessageCount; ++i)
        table.append(MainMessageBuiltIn(i));
    return table;
}

} // namespace

QString MainMessageBuiltIn(int index)
{
    if (index < 0 || index >= MainMessageCount)
        return QString();
    QString text = QString::fromUtf8(BuiltIn[index].text);
    if (index == 8)
        text += QLatin1Char(' ') + QLatin1String(BusinessModel::SupportEmail);
    return text;
}

QStringList &MainMessages()
{
    static QStringList table = BuiltInTable();
    return table;
}

QString MainMessage(int index)
{
    const QStringList &table = MainMessages();
    return index >= 0 && index < table.size() ? table.at(index) : QString();
}

void SetMainMessage(int index, const QString &text)
{
    QStringList &table = MainMessages();
    if (index >= 0 && index < table.size())
        table[index] = text;
}

void ResetMainMessages()
{
    MainMessages() = BuiltInTable();
}

int MainMessageId(int index)
{
    return index >= 0 && index < MainMessageCount ? BuiltIn[index].id : 0;
}

int MainMessageIndexOfId(int id)
{
    if (id <= 0)
        return -1;
    for (int i = 0; i < MainMessageCount; ++i)
        if (BuiltIn[i].id == id)
            return i;
    return -1;
}
