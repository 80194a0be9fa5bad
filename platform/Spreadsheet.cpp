#include "platform/Spreadsheet.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <freexl.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "core/text/CodePage.h"
#include "core/text/NumberText.h"
#include "selfupdate/zip/ZipArchive.h"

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

namespace {

// The text of one archive entry; empty when it is missing.
QByteArray EntryBytes(const TZipArchive &zip, const QString &name)
{
    std::unique_ptr<QIODevice> stream = zip.OpenFile(name);
    if (!stream)
        return QByteArray();
    if (!stream->isOpen() && !stream->open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read a workbook part");
    // Read in pieces so that damaged data (a read error) is told from the end, and a part that
    // inflates beyond any real sheet is refused.
    constexpr qint64 MaxPartSize = qint64(512) << 20;
    QByteArray bytes;
    QByteArray piece(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = stream->read(piece.data(), piece.size());
        if (n < 0)
            throw std::runtime_error("a workbook part is damaged");
        if (n == 0)
            break;
        bytes.append(piece.constData(), n);
        if (bytes.size() > MaxPartSize)
            throw std::runtime_error("a workbook part is too large");
    }
    return bytes;
}

void ThrowOnXmlError(const QXmlStreamReader &xml)
{
    if (xml.hasError())
        throw std::runtime_error(xml.errorString().toStdString());
}

// Every <t> text inside the current element (a shared string or an inline string), leaving out
// phonetic runs; the reader ends on the element's end tag.
QString ElementText(QXmlStreamReader &xml)
{
    const QString element = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == element)
                break;
        }
    }
    return text;
}

QStringList SharedStrings(const QByteArray &bytes)
{
    QStringList strings;
    if (bytes.isEmpty())
        return strings; // a workbook without text cells (or with inline strings only) has no such part
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings.append(ElementText(xml));
    }
    ThrowOnXmlError(xml);
    return strings;
}

// The archive path of the active sheet: the workbook's active tab (the first sheet when it
// names none), through the workbook's relationships.
QString ActiveSheetPath(const TZipArchive &zip)
{
    const QByteArray workbook = EntryBytes(zip, QStringLiteral("xl/workbook.xml"));
    if (workbook.isEmpty())
        throw std::runtime_error("no workbook part");
    int activeTab = 0;
    QStringList sheetIds;
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("workbookView")) {
            bool ok = false;
            const int tab = xml.attributes().value(QLatin1String("activeTab")).toInt(&ok);
            if (ok && tab >= 0)
                activeTab = tab;
        } else if (xml.name() == QLatin1String("sheet")) {
            for (const QXmlStreamAttribute &a : xml.attributes()) {
                if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                    sheetIds.append(a.value().toString());
            }
        }
    }
    ThrowOnXmlError(xml);
    if (sheetIds.isEmpty())
        throw std::runtime_error("no sheet");
    const QString id = sheetIds.value(activeTab < sheetIds.size() ? activeTab : 0);

    QXmlStreamReader rels(EntryBytes(zip, QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == QLatin1String("Relationship")
            && rels.attributes().value(QLatin1String("Id")) == id) {
            const QString target = rels.attributes().value(QLatin1String("Target")).toString();
            return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    ThrowOnXmlError(rels);
    throw std::runtime_error("the active sheet has no part");
}

// Limits of a sheet, as the spreadsheet program has them.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

// "C7" -> column 2, row 6 (0-based); false for anything else.
bool CellPosition(QStringView ref, int &column, int &row)
{
    qsizetype i = 0;
    column = 0;
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        column = column * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        if (column > MaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    row = ref.mid(i).toInt(&ok);
    if (!ok || row < 1 || row > MaxRows)
        return false;
    --column;
    --row;
    return true;
}

QString CellText(const QString &type, const QString &value, const QString &inlineText, const QStringList &strings)
{
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.toInt(&ok);
        if (!ok || index < 0 || index >= strings.size())
            throw std::runtime_error("a shared string is missing");
        return strings.at(index);
    }
    if (type == QLatin1String("inlineStr"))
        return inlineText;
    if (type == QLatin1String("b"))
        return value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == QLatin1String("str") || type == QLatin1String("e") || value.isEmpty())
        return value;
    double number = 0;
    if (TryParseNumberWithExponent(value, QLatin1Char('.'), number))
        return TSpreadsheet::NumberText(number);
    return value;
}

} // namespace

bool TSpreadsheet::OpenXlsxBytes(const QByteArray &bytes)
{
    FRows.clear();
    FError.clear();
    try {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        TZipArchive zip;
        zip.OpenArchive(&buffer);
        const QStringList strings = SharedStrings(EntryBytes(zip, QStringLiteral("xl/sharedStrings.xml")));
        const QByteArray sheet = EntryBytes(zip, ActiveSheetPath(zip));
        if (sheet.isEmpty())
            throw std::runtime_error("the active sheet is missing");

        // Cells far apart (one in the last column of every row) would make rows of empty cells
        // that no sheet of this size holds: the slots are bounded by the sheet's own size.
        const qint64 slotLimit = qMin(qint64(sheet.size()) * 32 + (qint64(1) << 22), qint64(1) << 25);
        qint64 cellSlots = 0;
        QXmlStreamReader xml(sheet);
        int rowIndex = -1;
        int columnIndex = -1;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("row")) {
                bool ok = false;
                const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
                rowIndex = (ok && r >= 1 && r <= MaxRows) ? r - 1 : rowIndex + 1;
                columnIndex = -1;
                continue;
            }
            if (xml.name() != QLatin1String("c"))
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString type = attributes.value(QLatin1String("t")).toString();
            int column = columnIndex + 1, row = qMax(rowIndex, 0);
            if (attributes.hasAttribute(QLatin1String("r"))) {
                if (!CellPosition(attributes.value(QLatin1String("r")), column, row))
                    throw std::runtime_error("a cell has no valid position");
            }
            QString value, inlineText;
            while (xml.readNext() != QXmlStreamReader::Invalid) {
                if (xml.isStartElement() && xml.name() == QLatin1String("v"))
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (xml.isStartElement() && xml.name() == QLatin1String("is"))
                    inlineText = ElementText(xml);
                else if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
            }
            ThrowOnXmlError(xml);
            if (column >= MaxColumns || row >= MaxRows)
                throw std::runtime_error("a cell lies outside the sheet");
            const QString text = CellText(type, value, inlineText, strings);
            while (FRows.size() <= row)
                FRows.append(QStringList());
            QStringList &cells = FRows[row];
            if (cells.size() <= column) {
                cellSlots += column + 1 - cells.size();
                if (cellSlots > slotLimit)
                    throw std::runtime_error("the sheet's cells lie too far apart");
            }
            while (cells.size() <= column)
                cells.append(QString());
            cells[column] = text;
            rowIndex = row;
            columnIndex = column;
        }
        ThrowOnXmlError(xml);
    } catch (const std::exception &e) {
        FRows.clear();
        FError = QStringLiteral("The file is no XLSX workbook this program can read: %1").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
    TrimTrailingEmpties(FRows);
    return true;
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
