#include "platform/Spreadsheet.h"

#include <QFile>
#include <QSaveFile>

#include <freexl.h>

#include <cmath>

#include "core/text/CodePage.h"

namespace {

const QByteArray ZipSignature("PK\x03\x04", 4);
const QByteArray Ole2Signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// Drops the empty cells at the end of a row and the empty rows at the end of a sheet.
void TrimTrailingEmpties(QList<QStringList> &rows)
{
    for (QStringList &row : rows) {
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
    }
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
}

} // namespace

bool TSpreadsheet::Open(const QString &fileName)
{
    FRows.clear();
    FError.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FError = QStringLiteral("Cannot open %1").arg(fileName);
        return false;
    }
    const QByteArray head = file.peek(8);
    if (head.startsWith(ZipSignature))
        return OpenXlsxBytes(file.readAll());
    if (head.startsWith(Ole2Signature)) {
        file.close();
        return OpenXlsFile(fileName);
    }
    FError = QStringLiteral("%1 is no workbook").arg(fileName);
    return false;
}

bool TSpreadsheet::OpenXlsxBytes(const QByteArray &bytes)
{
    Q_UNUSED(bytes);
    FRows.clear();
    FError = QStringLiteral("XLSX workbooks cannot be read yet");
    return false;
}

bool TSpreadsheet::OpenXlsFile(const QString &fileName)
{
    FRows.clear();
    FError.clear();
    const void *handle = nullptr;
    const QByteArray path = QFile::encodeName(fileName);
    if (freexl_open(path.constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        FError = QStringLiteral("%1 is no XLS workbook").arg(fileName);
        return false;
    }
    unsigned int value = 0;
    bool ok = freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK && value == FREEXL_BIFF_PLAIN;
    ok = ok && freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &value) == FREEXL_OK && value > 0;
    unsigned int rows = 0;
    unsigned short columns = 0;
    ok = ok && freexl_select_active_worksheet(handle, 0) == FREEXL_OK
         && freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK;
    for (unsigned int r = 0; ok && r < rows; ++r) {
        QStringList row;
        row.reserve(columns);
        for (unsigned short c = 0; ok && c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) {
                ok = false;
                break;
            }
            switch (cell.type) {
            case FREEXL_CELL_INT: row.append(QString::number(cell.value.int_value)); break;
            case FREEXL_CELL_DOUBLE: row.append(NumberText(cell.value.double_value)); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                row.append(cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString());
                break;
            default: row.append(QString()); break;
            }
        }
        FRows.append(row);
    }
    freexl_close(handle);
    if (!ok) {
        FRows.clear();
        FError = QStringLiteral("%1 cannot be read as an XLS workbook").arg(fileName);
        return false;
    }
    TrimTrailingEmpties(FRows);
    return true;
}

QString TSpreadsheet::NumberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QStringList TSpreadsheet::DelimitedLines(QChar delimiter) const
{
    QStringList lines;
    lines.reserve(FRows.size());
    for (const QStringList &row : FRows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &cell : row) {
            const bool quote = cell.contains(delimiter) || cell.contains(QLatin1Char('"'))
                               || cell.contains(QLatin1Char('\r')) || cell.contains(QLatin1Char('\n'));
            if (quote) {
                QString q = cell;
                q.replace(QLatin1String("\""), QLatin1String("\"\""));
                cells.append(QLatin1Char('"') + q + QLatin1Char('"'));
            } else {
                cells.append(cell);
            }
        }
        lines.append(cells.join(delimiter));
    }
    return lines;
}

bool TSpreadsheet::SaveAsDelimitedText(const QString &fileName, QChar delimiter) const
{
    return SaveAnsiLines(fileName, DelimitedLines(delimiter));
}

bool SaveAnsiLines(const QString &fileName, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    const QByteArray bytes = EncodeAnsi(text);
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
