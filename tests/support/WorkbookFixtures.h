#pragma once
// Small spreadsheet workbooks made by the tests themselves: an XLS file (BIFF8 records in an
// OLE2 compound file) and an XLSX file (sheet XML in a zip archive written by the program's own
// zip writer), each with one or more sheets of text, numbers (plain or in a number format),
// true/false cells and formulas with their stored results.

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstring>
#include <memory>
#include <variant>

#include "platform/zip/ZipArchive.h"
#include "tests/platform/zip/ZipFixture.h"

namespace WorkbookFixtures {

// Text an XLSX sheet holds in the cell itself rather than in the shared strings (an XLS file
// keeps it with the others).
struct Inline {
    QString text;
};

// A number shown in a number format ("0.00", "yyyy-mm-dd").
struct Formatted {
    double value;
    QString code;
};

// A formula with its stored result, or without one (NoResult: as a program writes it that does not
// work formulas out; an XLS file then lacks the record of its text result).
struct NoResult {};
struct Formula {
    QString expression; // as an XLSX file writes it ("A1*2"); XLS keeps no text of it here
    std::variant<double, QString, bool, NoResult> result;
};

// A cell: text, inline text, a number, a true/false value, a formatted number, a formula, or nothing.
using Cell = std::variant<std::monostate, QString, double, Inline, bool, Formatted, Formula>;
using Sheet = QList<QList<Cell>>;

namespace detail {

// Little-endian integers, written as the zip fixture writes them.
inline constexpr void (*U16)(QByteArray &, quint16) = &ZipFixture::Archive::put16;
inline constexpr void (*U32)(QByteArray &, quint32) = &ZipFixture::Archive::put32;

inline void F64(QByteArray &b, double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    char raw[8];
    qToLittleEndian(bits, raw);
    b.append(raw, 8);
}

inline void Record(QByteArray &stream, quint16 type, const QByteArray &data)
{
    U16(stream, type);
    U16(stream, quint16(data.size()));
    stream.append(data);
}

// A BIFF8 string: character count, flags (1: UTF-16), the characters.
inline QByteArray UnicodeString(const QString &s, bool shortCount)
{
    QByteArray b;
    if (shortCount)
        b.append(char(s.size()));
    else
        U16(b, quint16(s.size()));
    b.append(char(1));
    for (const QChar c : s)
        U16(b, c.unicode());
    return b;
}

inline QByteArray Bof(quint16 kind)
{
    QByteArray d;
    U16(d, 0x0600);
    U16(d, kind);
    U16(d, 0x0DBB);
    U16(d, 0x07CC);
    U32(d, 0);
    U32(d, 0x0006);
    return d;
}

// The number format codes of the sheets' formatted cells, each once, in order of appearance.
inline QStringList FormatCodes(const QList<Sheet> &sheets)
{
    QStringList codes;
    for (const Sheet &sheet : sheets)
        for (const auto &row : sheet)
            for (const Cell &cell : row)
                if (const Formatted *f = std::get_if<Formatted>(&cell); f && !codes.contains(f->code))
                    codes.append(f->code);
    return codes;
}

// The BIFF8 workbook stream of the sheets, activeTab the one shown when it opens; its dates count
// from 1904-01-01 when date1904.
inline QByteArray WorkbookStream(const QList<Sheet> &sheets, int activeTab, bool date1904 = false)
{
    QStringList strings;
    for (const Sheet &sheet : sheets)
        for (const auto &row : sheet)
            for (const Cell &cell : row)
                if (const QString *s = std::get_if<QString>(&cell); s && !strings.contains(*s))
                    strings.append(*s);
                else if (const Inline *t = std::get_if<Inline>(&cell); t && !strings.contains(t->text))
                    strings.append(t->text);
    const QStringList codes = FormatCodes(sheets);

    QByteArray globals;
    Record(globals, 0x0809, Bof(0x0005));
    {
        QByteArray d;
        U16(d, 1200); // code page: UTF-16
        Record(globals, 0x0042, d);
    }
    {
        QByteArray d; // WINDOW1: position and size, flags, the active tab, first tab, selected tabs, ratio
        for (int i = 0; i < 5; ++i)
            U16(d, 0);
        U16(d, quint16(activeTab));
        U16(d, 0);
        U16(d, 1);
        U16(d, 600);
        Record(globals, 0x003D, d);
    }
    {
        QByteArray d;
        U16(d, date1904 ? 1 : 0); // the date system
        Record(globals, 0x0022, d);
    }
    for (int k = 0; k < codes.size(); ++k) {
        QByteArray d;
        U16(d, quint16(164 + k));
        d.append(UnicodeString(codes.at(k), false));
        Record(globals, 0x041E, d);
    }
    for (int i = 0; i < 16 + codes.size(); ++i) { // style XFs, one "General" cell XF, one per format
        QByteArray d;
        U16(d, 0);                                       // font
        U16(d, quint16(i < 16 ? 0 : 164 + (i - 16)));   // number format
        U16(d, i < 15 ? 0xFFF5 : 1);
        d.append(QByteArray(14, '\0'));
        Record(globals, 0x00E0, d);
    }
    QList<qsizetype> sheetOffsetAt; // where each BOUNDSHEET's offset goes
    for (int k = 0; k < sheets.size(); ++k) {
        sheetOffsetAt.append(globals.size() + 4);
        QByteArray d;
        U32(d, 0); // patched below
        U16(d, 0); // visible worksheet
        d.append(UnicodeString(QStringLiteral("Sheet%1").arg(k + 1), true));
        Record(globals, 0x0085, d);
    }
    {
        // The shared strings in records of at most 8224 bytes, as Excel writes them: a string
        // whose characters run on into a CONTINUE record starts that record with a new flags
        // byte, here 0 (one byte per character) where the rest allows it.
        constexpr qsizetype MaxRecord = 8224;
        QList<QByteArray> records{QByteArray()};
        U32(records.last(), quint32(strings.size()));
        U32(records.last(), quint32(strings.size()));
        for (const QString &s : strings) {
            if (records.last().size() + 3 + 2 > MaxRecord)
                records.append(QByteArray());
            U16(records.last(), quint16(s.size()));
            records.last().append(char(1));
            bool wide = true;
            for (qsizetype i = 0; i < s.size(); ++i) {
                if (records.last().size() + (wide ? 2 : 1) > MaxRecord) {
                    records.append(QByteArray());
                    wide = false;
                    for (qsizetype k = i; k < s.size() && !wide; ++k)
                        wide = s.at(k).unicode() > 0xFF;
                    records.last().append(char(wide ? 1 : 0));
                }
                if (wide)
                    U16(records.last(), s.at(i).unicode());
                else
                    records.last().append(char(s.at(i).unicode()));
            }
        }
        Record(globals, 0x00FC, records.first());
        for (qsizetype k = 1; k < records.size(); ++k)
            Record(globals, 0x003C, records.at(k));
    }
    // Padding, so the stream is long enough to live in ordinary sectors of the compound file.
    while (globals.size() < 4096)
        Record(globals, 0x0868, QByteArray(1024, '\0'));
    Record(globals, 0x000A, QByteArray());

    QByteArray stream = globals;
    for (int k = 0; k < sheets.size(); ++k) {
        const Sheet &sheet = sheets.at(k);
        qToLittleEndian(quint32(stream.size()), stream.data() + sheetOffsetAt.at(k));
        QByteArray ws;
        Record(ws, 0x0809, Bof(0x0010));
        quint16 columns = 0;
        for (const auto &row : sheet)
            columns = qMax(columns, quint16(row.size()));
        {
            QByteArray d;
            U32(d, 0);
            U32(d, quint32(sheet.size()));
            U16(d, 0);
            U16(d, columns);
            U16(d, 0);
            Record(ws, 0x0200, d);
        }
        for (int r = 0; r < sheet.size(); ++r) {
            for (int c = 0; c < sheet.at(r).size(); ++c) {
                const Cell &cell = sheet.at(r).at(c);
                QByteArray d;
                U16(d, quint16(r));
                U16(d, quint16(c));
                const Formatted *formatted = std::get_if<Formatted>(&cell);
                U16(d, quint16(formatted ? 16 + codes.indexOf(formatted->code) : 15));
                if (const QString *s = std::get_if<QString>(&cell)) {
                    U32(d, quint32(strings.indexOf(*s)));
                    Record(ws, 0x00FD, d); // LABELSST
                } else if (const Inline *t = std::get_if<Inline>(&cell)) {
                    U32(d, quint32(strings.indexOf(t->text)));
                    Record(ws, 0x00FD, d);
                } else if (const double *v = std::get_if<double>(&cell)) {
                    F64(d, *v);
                    Record(ws, 0x0203, d); // NUMBER
                } else if (formatted) {
                    F64(d, formatted->value);
                    Record(ws, 0x0203, d);
                } else if (const bool *b = std::get_if<bool>(&cell)) {
                    d.append(char(*b ? 1 : 0));
                    d.append(char(0));
                    Record(ws, 0x0205, d); // BOOLERR
                } else if (const Formula *f = std::get_if<Formula>(&cell)) {
                    // The stored result, then flags, a cache id and a formula of one token (=1).
                    const QString *text = std::get_if<QString>(&f->result);
                    const bool none = std::holds_alternative<NoResult>(f->result);
                    if (const double *n = std::get_if<double>(&f->result)) {
                        F64(d, *n);
                    } else {
                        const bool *b = std::get_if<bool>(&f->result);
                        d.append(char(text || none ? 0 : 1));
                        d.append(char(0));
                        d.append(char(b && *b ? 1 : 0));
                        d.append(QByteArray(3, '\0'));
                        U16(d, 0xFFFF);
                    }
                    U16(d, 0);
                    U32(d, 0);
                    U16(d, 2);
                    d.append("\x1E\x01", 2); // (the formula's tokens: an integer 1, never read)
                    Record(ws, 0x0006, d);
                    if (text)
                        Record(ws, 0x0207, UnicodeString(*text, false)); // STRING
                }
            }
        }
        Record(ws, 0x000A, QByteArray());
        stream += ws;
    }
    return stream;
}

} // namespace detail

// An OLE2 compound file (512-byte sectors) holding one stream under streamName.
inline QByteArray CompoundFile(QByteArray stream, const QString &streamName = QStringLiteral("Workbook"))
{
    using namespace detail;
    const quint32 streamSize = quint32(stream.size());
    stream.append(QByteArray((512 - stream.size() % 512) % 512, '\0'));
    const quint32 streamSectors = quint32(stream.size() / 512);
    // The FAT's own sectors come first (128 entries each, for themselves, the stream and the
    // directory); a small book needs one.
    quint32 fatSectors = 1;
    while (fatSectors * 128 < fatSectors + streamSectors + 1)
        ++fatSectors;
    Q_ASSERT(fatSectors <= 109); // all listed in the header
    const quint32 firstStreamSector = fatSectors;
    const quint32 dirSector = firstStreamSector + streamSectors;
    const quint32 endOfChain = 0xFFFFFFFE, freeSector = 0xFFFFFFFF, fatSector = 0xFFFFFFFD, noStream = 0xFFFFFFFF;

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    U16(header, 0x003E);
    U16(header, 0x0003);
    U16(header, 0xFFFE);
    U16(header, 9);
    U16(header, 6);
    header.append(QByteArray(6, '\0'));
    U32(header, 0);         // directory sectors (version 3)
    U32(header, fatSectors); // FAT sectors
    U32(header, dirSector); // first directory sector
    U32(header, 0);
    U32(header, 4096);       // mini stream cut-off
    U32(header, endOfChain); // no mini FAT
    U32(header, 0);
    U32(header, endOfChain); // no further DIFAT
    U32(header, 0);
    for (quint32 i = 0; i < 109; ++i)
        U32(header, i < fatSectors ? i : freeSector);

    QByteArray fat;
    for (quint32 i = 0; i < fatSectors; ++i)
        U32(fat, fatSector);
    for (quint32 s = 0; s < streamSectors; ++s)
        U32(fat, s + 1 < streamSectors ? firstStreamSector + s + 1 : endOfChain);
    U32(fat, endOfChain); // the directory
    while (fat.size() < qsizetype(fatSectors) * 512)
        U32(fat, freeSector);

    auto entry = [&](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (const QChar c : name)
            U16(e, c.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        U16(e, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
        e.append(char(type));
        e.append(char(1)); // black
        U32(e, noStream);
        U32(e, noStream);
        U32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0')); // class id, state bits, times
        U32(e, start);
        U32(e, size);
        U32(e, 0);
        return e;
    };
    QByteArray dir;
    dir += entry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0);
    dir += entry(streamName, 2, noStream, firstStreamSector, streamSize);
    dir += entry(QString(), 0, noStream, 0, 0);
    dir += entry(QString(), 0, noStream, 0, 0);

    return header + fat + stream + dir;
}

// An XLS file holding the sheets ("Sheet1", ...), activeTab the one shown when it opens, in the
// 1904 date system when date1904.
inline QByteArray XlsBook(const QList<Sheet> &sheets, int activeTab = 0, bool date1904 = false)
{
    return CompoundFile(detail::WorkbookStream(sheets, activeTab, date1904));
}

// An XLS file holding sheet as its only worksheet.
inline QByteArray XlsFile(const Sheet &sheet)
{
    return XlsBook(QList<Sheet>{sheet});
}

namespace detail {

// XML reads a carriage return as a line feed: Excel writes it as the escape "_x000D_".
inline QString XmlEscaped(const QString &s)
{
    return s.toHtmlEscaped().replace(QLatin1Char('\r'), QLatin1String("_x000D_"));
}

// "A1" for column 0, row 0; "AB12" for column 27, row 11.
inline QString CellRef(int column, int row)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

inline QByteArray SheetXml(const Sheet &sheet, QStringList &strings, const QStringList &codes, bool withPositions)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                 "<sheetData>");
    for (int r = 0; r < sheet.size(); ++r) {
        if (sheet.at(r).isEmpty())
            continue;
        xml += withPositions ? QStringLiteral("<row r=\"%1\">").arg(r + 1) : QStringLiteral("<row>");
        for (int c = 0; c < sheet.at(r).size(); ++c) {
            const Cell &cell = sheet.at(r).at(c);
            const QString ref = withPositions ? QStringLiteral(" r=\"%1\"").arg(CellRef(c, r)) : QString();
            if (const QString *s = std::get_if<QString>(&cell)) {
                if (!strings.contains(*s))
                    strings.append(*s);
                xml += QStringLiteral("<c%1 t=\"s\"><v>%2</v></c>").arg(ref).arg(strings.indexOf(*s));
            } else if (const Inline *t = std::get_if<Inline>(&cell)) {
                xml += QStringLiteral("<c%1 t=\"inlineStr\"><is><t xml:space=\"preserve\">%2</t></is></c>")
                           .arg(ref, XmlEscaped(t->text));
            } else if (const double *v = std::get_if<double>(&cell)) {
                xml += QStringLiteral("<c%1><v>%2</v></c>").arg(ref, QString::number(*v, 'g', 17));
            } else if (const Formatted *f = std::get_if<Formatted>(&cell)) {
                xml += QStringLiteral("<c%1 s=\"%2\"><v>%3</v></c>")
                           .arg(ref)
                           .arg(codes.indexOf(f->code) + 1)
                           .arg(QString::number(f->value, 'g', 17));
            } else if (const bool *b = std::get_if<bool>(&cell)) {
                xml += QStringLiteral("<c%1 t=\"b\"><v>%2</v></c>").arg(ref, *b ? QStringLiteral("1") : QStringLiteral("0"));
            } else if (const Formula *f = std::get_if<Formula>(&cell)) {
                const QString formula = QStringLiteral("<f>%1</f>").arg(XmlEscaped(f->expression));
                if (const double *n = std::get_if<double>(&f->result))
                    xml += QStringLiteral("<c%1>%2<v>%3</v></c>").arg(ref, formula, QString::number(*n, 'g', 17));
                else if (const QString *t = std::get_if<QString>(&f->result))
                    xml += QStringLiteral("<c%1 t=\"str\">%2<v>%3</v></c>").arg(ref, formula, XmlEscaped(*t));
                else if (std::holds_alternative<NoResult>(f->result))
                    xml += QStringLiteral("<c%1>%2<v></v></c>").arg(ref, formula);
                else
                    xml += QStringLiteral("<c%1 t=\"b\">%2<v>%3</v></c>")
                               .arg(ref, formula, std::get<bool>(f->result) ? QStringLiteral("1") : QStringLiteral("0"));
            } else if (!withPositions) {
                xml += QStringLiteral("<c/>");
            }
        }
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</sheetData></worksheet>");
    return xml.toUtf8();
}

inline void AddPart(TZipArchive &zip, const QString &name, const QByteArray &bytes)
{
    std::unique_ptr<QIODevice> out = zip.CreateFile(name);
    out->write(bytes);
    out->close();
}

} // namespace detail

// An XLSX file with the given sheets ("Sheet1", "Sheet2", ...), activeTab the one shown when it
// opens. Cells carry their positions ("B3") unless withPositions is false; dates count from
// 1904-01-01 when date1904.
inline QByteArray XlsxFile(const QList<Sheet> &sheets, int activeTab = 0, bool withPositions = true, bool date1904 = false)
{
    using namespace detail;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TZipArchive zip;
        zip.CreateArchive(&buffer);
        QStringList strings;
        const QStringList codes = FormatCodes(sheets);
        QString workbook = QStringLiteral(
                               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                               "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                               "%2<bookViews><workbookView activeTab=\"%1\"/></bookViews><sheets>")
                               .arg(activeTab)
                               .arg(date1904 ? QStringLiteral("<workbookPr date1904=\"1\"/>") : QString());
        QString rels = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
        for (int i = 0; i < sheets.size(); ++i) {
            // The relationship ids run backwards, so that only the relationships tie a sheet to its part.
            const QString id = QStringLiteral("rId%1").arg(sheets.size() + 1 - i);
            workbook += QStringLiteral("<sheet name=\"Sheet%1\" sheetId=\"%1\" r:id=\"%2\"/>").arg(i + 1).arg(id);
            rels += QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                   "2006/relationships/worksheet\" Target=\"worksheets/sheet%2.xml\"/>")
                        .arg(id)
                        .arg(i + 1);
            AddPart(zip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), SheetXml(sheets.at(i), strings, codes, withPositions));
        }
        workbook += QStringLiteral("</sheets></workbook>");
        rels += QStringLiteral("</Relationships>");
        AddPart(zip, QStringLiteral("xl/workbook.xml"), workbook.toUtf8());
        AddPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), rels.toUtf8());
        QString shared = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
        for (const QString &s : strings) {
            // Every other string in two rich-text runs, as a spreadsheet program writes formatted text.
            if (s.size() > 1 && strings.indexOf(s) % 2 == 1)
                shared += QStringLiteral("<si><r><t>%1</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">%2</t></r>"
                                         "<rPh><t>x</t></rPh></si>")
                              .arg(XmlEscaped(s.left(1)), XmlEscaped(s.mid(1)));
            else
                shared += QStringLiteral("<si><t xml:space=\"preserve\">%1</t></si>").arg(XmlEscaped(s));
        }
        shared += QStringLiteral("</sst>");
        AddPart(zip, QStringLiteral("xl/sharedStrings.xml"), shared.toUtf8());
        // Number formats: cell format 0 is General, 1 and on the formats in order (ids from 164).
        QString styles = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                        "<numFmts>");
        for (int k = 0; k < codes.size(); ++k)
            styles += QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"%2\"/>").arg(164 + k).arg(XmlEscaped(codes.at(k)));
        styles += QStringLiteral("</numFmts><cellStyleXfs><xf numFmtId=\"9\"/></cellStyleXfs><cellXfs><xf numFmtId=\"0\"/>");
        for (int k = 0; k < codes.size(); ++k)
            styles += QStringLiteral("<xf numFmtId=\"%1\" applyNumberFormat=\"1\"/>").arg(164 + k);
        styles += QStringLiteral("</cellXfs></styleSheet>");
        AddPart(zip, QStringLiteral("xl/styles.xml"), styles.toUtf8());
        AddPart(zip, QStringLiteral("[Content_Types].xml"),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
        zip.Close();
    }
    return buffer.data();
}

} // namespace WorkbookFixtures
