#include "platform/Spreadsheet.h"
#include "platform/ReplacingFile.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

#include "core/text/CodePage.h"
#include "core/text/NumberText.h"
#include "platform/SpreadsheetCells.h"
#include "platform/SpreadsheetCompoundFile.h"
#include "platform/SpreadsheetXls.h"
#include "platform/zip/ZipArchive.h"

namespace {

const QByteArray ZipSignature("PK\x03\x04", 4);
const QByteArray Ole2Signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

} // namespace

bool TSpreadsheet::Open(const QString &fileName)
{
    FRows.clear();
    FError.clear();
    FDamage.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FError = QStringLiteral("Cannot open %1").arg(fileName);
        return false;
    }
    const QByteArray head = file.peek(8);
    if (head.startsWith(ZipSignature))
        return ReadXlsx(&file);
    if (head.startsWith(Ole2Signature)) {
        file.close();
        return OpenXlsFile(fileName);
    }
    FError = QStringLiteral("%1 is no workbook").arg(fileName);
    return false;
}

namespace {

// Elements nest no deeper than this in any part of a workbook (a sheet's cells lie at depth 4,
// rich text at 5); a part that nests deeper is refused as soon as it does.
constexpr int MaxXmlDepth = 256;

// What one piece of a part's XML may hold. The XML reader keeps each text, tag or comment whole
// (as UTF-16) while it reads it, so a small file of one long run would take several times its
// unpacked size. A cell holds at most 32,767 characters and no part holds a longer text, so a
// run of character data between two pieces of markup that no cell could hold (ten bytes a
// character covers every escape and reference a writer uses) is damage. Tags hold names,
// numbers, references and number formats; their bound is generous, and so is the number of
// attributes on one element (the XML reader compares each with all before it).
constexpr qint64 MaxCellChars = 32767;
constexpr qint64 MaxTextBytes = MaxCellChars * 10;
constexpr qint64 MaxMarkupBytes = qint64(8) << 20;
constexpr int MaxAttributes = 256;

// The bytes of one part on their way to the XML reader, scanned once as they pass: a run of text
// or a piece of markup beyond the bounds above fails the read, with the reason as the device's
// error, before the XML reader has been given more than a read's worth of it. A part is UTF-8
// (or another encoding that keeps ASCII as it is) or UTF-16, told by its first two bytes; the
// bounds count characters of the encoding (bytes, or pairs of bytes in UTF-16).
class TBoundedXml : public QIODevice
{
public:
    TBoundedXml(QIODevice *source, const QString &name) : FSource(source), FName(name)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return FFailed || FSource->atEnd(); }

protected:
    qint64 readData(char *data, qint64 maxlen) override
    {
        if (FFailed)
            return -1;
        const qint64 got = FSource->read(data, maxlen);
        if (got < 0) {
            FFailed = true;
            setErrorString(FSource->errorString());
            return -1;
        }
        const QString reason = Scan(data, data + got);
        if (!reason.isEmpty()) {
            FFailed = true;
            setErrorString(QStringLiteral("%1 holds %2").arg(FName, reason));
            return -1;
        }
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    enum class State {
        Text,        // character data
        Open,        // just after "<"
        Bang,        // after "<!"
        BangDash,    // after "<!-"
        CDataOpen,   // inside "<![CDATA["
        Comment,     // inside "<!-- ... -->"
        Instruction, // inside "<? ... ?>"
        CData,       // inside "<![CDATA[ ... ]]>", which is character data
        Tag,         // inside "<name ...>" or "</name>"
        Declaration, // inside "<!DOCTYPE ...>" and the like
    };
    enum class Encoding { Unknown, Bytes, Utf16LE, Utf16BE };

    // Why the bytes from at to end break a bound; empty when they do not.
    QString Scan(const char *at, const char *end)
    {
        QString reason;
        for (; at < end && reason.isEmpty(); ++at) {
            if (FEncoding == Encoding::Bytes) {
                if (FState == State::Text) {
                    // Most of a long text is passed over at once.
                    const char *open = static_cast<const char *>(memchr(at, '<', size_t(end - at)));
                    const qint64 run = (open ? open : end) - at;
                    FText += run;
                    if (FText > MaxTextBytes)
                        return TextTooLong();
                    if (!open)
                        return QString();
                    at = open;
                } else if (FState == State::Tag) {
                    // Inside a tag only quotes, "<", ">" and "=" change anything (within quotes,
                    // only the closing quote): the bytes between are counted at once.
                    const char *stop = at;
                    if (FQuote != 0) {
                        const void *quote = memchr(at, FQuote, size_t(end - at));
                        stop = quote ? static_cast<const char *>(quote) : end;
                    } else {
                        while (stop < end && *stop != '"' && *stop != '\'' && *stop != '<' && *stop != '>'
                               && *stop != '=')
                            ++stop;
                    }
                    FMarkup += stop - at;
                    if (FMarkup > MaxMarkupBytes)
                        return MarkupTooLong();
                    if (stop == end)
                        return QString();
                    at = stop;
                }
                reason = Step(*at);
                continue;
            }
            FPending[FPendingSize++] = *at;
            if (FPendingSize < 2)
                continue;
            FPendingSize = 0;
            const uchar first = uchar(FPending[0]), second = uchar(FPending[1]);
            if (FEncoding == Encoding::Unknown) {
                // A byte order mark, or the "<" that every part begins with.
                if ((first == 0xFF && second == 0xFE) || (first == '<' && second == 0)) {
                    FEncoding = Encoding::Utf16LE;
                } else if ((first == 0xFE && second == 0xFF) || (first == 0 && second == '<')) {
                    FEncoding = Encoding::Utf16BE;
                } else {
                    FEncoding = Encoding::Bytes;
                    reason = Step(FPending[0]);
                    if (reason.isEmpty())
                        reason = Step(FPending[1]);
                    continue;
                }
                if (first != '<' && second != '<')
                    continue; // the byte order mark
            }
            const uint unit = FEncoding == Encoding::Utf16LE ? first | (uint(second) << 8) : (uint(first) << 8) | second;
            // Only ASCII characters mean something to the scan.
            reason = Step(unit < 0x80 ? char(unit) : 'x');
        }
        return reason;
    }

    // One character: why it breaks a bound, or empty.
    QString Step(char c)
    {
        switch (FState) {
        case State::Text:
            if (c == '<') {
                FState = State::Open;
                FMarkup = 1;
                FAttributes = 0;
                FQuote = 0;
                return QString();
            }
            return ++FText > MaxTextBytes ? TextTooLong() : QString();
        case State::CData:
            if (++FText > MaxTextBytes)
                return TextTooLong();
            if (c == '>' && FMatch >= 2)
                FState = State::Text; // the text runs on after the section
            else
                FMatch = c == ']' ? FMatch + 1 : 0;
            return QString();
        default:
            break;
        }
        if (++FMarkup > MaxMarkupBytes)
            return MarkupTooLong();
        switch (FState) {
        case State::Text:
        case State::CData:
            break;
        case State::Open:
            if (c == '!') {
                FState = State::Bang;
            } else if (c == '?') {
                FState = State::Instruction;
                FMatch = 0;
            } else {
                FState = State::Tag;
                --FMarkup;
                return Step(c); // the name's first character
            }
            break;
        case State::Bang:
            if (c == '-') {
                FState = State::BangDash;
            } else if (c == '[') {
                FState = State::CDataOpen;
                FMatch = 1;
            } else {
                FState = State::Declaration;
                --FMarkup;
                return Step(c);
            }
            break;
        case State::BangDash:
            FState = c == '-' ? State::Comment : State::Declaration;
            FMatch = 0;
            break;
        case State::CDataOpen:
            if (c != "[CDATA["[FMatch]) {
                FState = State::Declaration;
                --FMarkup;
                return Step(c);
            }
            if (++FMatch == 7) {
                FState = State::CData;
                FMatch = 0;
            }
            break;
        case State::Comment:
            if (c == '>' && FMatch >= 2)
                EndMarkup();
            else
                FMatch = c == '-' ? FMatch + 1 : 0;
            break;
        case State::Instruction:
            if (c == '>' && FMatch > 0)
                EndMarkup();
            else
                FMatch = c == '?' ? 1 : 0;
            break;
        case State::Tag:
        case State::Declaration:
            if (FQuote != 0) {
                if (c == FQuote)
                    FQuote = 0;
            } else if (c == '"' || c == '\'') {
                FQuote = c;
            } else if (c == '>') {
                EndMarkup();
            } else if (c == '<') {
                // Declarations hold others ("<!DOCTYPE x [<!ENTITY ...>]>"); in a tag it is an
                // error the XML reader reports.
                FState = State::Open;
                FMarkup = 1;
            } else if (c == '=' && FState == State::Tag && ++FAttributes > MaxAttributes) {
                return QStringLiteral("an element with more than %1 attributes").arg(MaxAttributes);
            }
            break;
        }
        return QString();
    }
    void EndMarkup()
    {
        FState = State::Text;
        FText = 0;
    }
    QString MarkupTooLong() const
    {
        return QStringLiteral("a tag, comment or declaration of more than %1 bytes")
            .arg(MaxMarkupBytes * (FEncoding == Encoding::Bytes ? 1 : 2));
    }
    QString TextTooLong() const
    {
        return QStringLiteral("a text of more than %1 bytes between two tags, longer than any cell's %2 characters")
            .arg(MaxTextBytes * (FEncoding == Encoding::Bytes ? 1 : 2))
            .arg(MaxCellChars);
    }

    QIODevice *FSource;
    QString FName;
    bool FFailed = false;
    Encoding FEncoding = Encoding::Unknown;
    char FPending[2] = {};
    int FPendingSize = 0; // bytes of a character of two not yet scanned
    State FState = State::Text;
    qint64 FText = 0;   // characters of the current run of character data
    qint64 FMarkup = 0; // characters of the current piece of markup
    int FAttributes = 0;
    int FMatch = 0; // how much of an opening or closing sequence has been seen
    char FQuote = 0;
};

// The XML of one workbook part, read token by token with the depth of its elements held to
// MaxXmlDepth, so that a small file of unclosed elements cannot grow the reader's stack.
class TPartXml
{
public:
    TPartXml(QIODevice *device, const QString &name) : FXml(device), FName(name) {}

    // The next token. Raises std::runtime_error when elements nest deeper than MaxXmlDepth.
    QXmlStreamReader::TokenType Next()
    {
        const QXmlStreamReader::TokenType token = FXml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++FDepth > MaxXmlDepth)
                throw std::runtime_error(
                    QStringLiteral("%1 nests elements deeper than %2 levels").arg(FName).arg(MaxXmlDepth).toStdString());
        } else if (token == QXmlStreamReader::EndElement) {
            --FDepth;
        }
        return token;
    }
    // True at the end of the part and on an error: a stream that fails looks to the XML reader
    // like data still to come (atEnd() stays false), so every loop stops on an error as well.
    bool Done() const { return FXml.atEnd() || FXml.hasError(); }
    // The text of the current element and of every element inside it; ends on its end tag.
    QString ElementText()
    {
        QString text;
        const int depth = FDepth;
        while (!Done()) {
            const QXmlStreamReader::TokenType token = Next();
            if (token == QXmlStreamReader::Characters)
                text += FXml.text();
            else if (token == QXmlStreamReader::EndElement && FDepth < depth)
                break;
        }
        return text;
    }
    int Depth() const { return FDepth; }
    QXmlStreamReader &Xml() { return FXml; }

private:
    QXmlStreamReader FXml;
    QString FName;
    int FDepth = 0;
};

// Reads the parts of an XLSX archive within one budget of unpacked bytes for the whole workbook.
class TWorkbookParts
{
public:
    // What the archive's directory was charged (names and entries) is already spent.
    TWorkbookParts(TZipArchive &zip, qint64 maxBytes, qint64 maxCells)
        : FZip(zip), FBudget(maxBytes - zip.DirectoryBytes()), FMaxBytes(maxBytes), FMaxCells(maxCells)
    {
    }
    // How many cells (and strings) the workbook may hold.
    qint64 MaxCells() const { return FMaxCells; }
    bool Exists(const QString &name) const { return FZip.Exists(name); }

    // Parses the named part as XML with parse, reading it to its end so that its checksum is
    // checked even where the XML ends early. False when there is no such part.
    bool Parse(const QString &name, const std::function<void(TPartXml &)> &parse)
    {
        if (!FZip.Exists(name))
            return false;
        const qint64 size = FZip.ZipEntries().GetUncompressedSize(name);
        if (size > FBudget)
            throw std::runtime_error(QStringLiteral("the workbook unpacks to more than %1 MB")
                                         .arg(double(FMaxBytes) / (1 << 20), 0, 'f', 1)
                                         .toStdString());
        // The reader stops a part at its size, which the budget already holds.
        FZip.SetMaxEntrySize(FBudget);
        std::unique_ptr<QIODevice> stream = FZip.OpenFile(name);
        if (!stream)
            return false;
        FBudget -= size;
        if (!stream->isOpen() && !stream->open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read a workbook part");
        TBoundedXml bounded(stream.get(), name);
        TPartXml xml(&bounded, name);
        parse(xml);
        // Damaged data (or a run beyond the bounds) explains an XML error, so it is told first.
        char rest[16384];
        qint64 n = 0;
        while ((n = bounded.read(rest, sizeof rest)) > 0) {
        }
        if (n < 0)
            throw std::runtime_error(bounded.errorString().toStdString());
        if (xml.Xml().hasError())
            throw std::runtime_error(xml.Xml().errorString().toStdString());
        return true;
    }

private:
    TZipArchive &FZip;
    qint64 FBudget;
    qint64 FMaxBytes;
    qint64 FMaxCells;
};

// The text of an XLSX string with its escapes decoded: "_x000D_" is a carriage return, and
// "_x005F_" an underscore, which is how a text that reads like an escape is kept literal. As
// LibreOffice does, only the characters XML cannot hold as they are (controls, surrogates,
// U+FFFE and U+FFFF) and the underscore are decoded; "_x0041_" stays as it is written.
QString DecodeEscapes(QString text)
{
    qsizetype at = text.indexOf(QLatin1String("_x"));
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    for (; at >= 0 && at + 7 <= text.size(); at = text.indexOf(QLatin1String("_x"), at)) {
        bool ok = text.at(at + 6) == u'_';
        const uint code = ok ? QStringView(text).mid(at + 2, 4).toUInt(&ok, 16) : 0;
        // toUInt takes a sign or blanks; an escape is four hex digits.
        for (qsizetype i = at + 2; ok && i < at + 6; ++i)
            ok = isxdigit(text.at(i).unicode() < 128 ? text.at(i).toLatin1() : 'g') != 0;
        if (!ok || !(code < 0x20 || code == 0x5F || (code >= 0xD800 && code <= 0xDFFF) || code >= 0xFFFE)) {
            at += 2;
            continue;
        }
        out += QStringView(text).mid(done, at - done);
        out += QChar(char16_t(code));
        at += 7;
        done = at;
    }
    out += QStringView(text).mid(done);
    return out;
}

// Every <t> text inside the current element (a shared string or an inline string), leaving out
// phonetic runs; the reader ends on the element's end tag.
QString ElementText(TPartXml &xml)
{
    QString text;
    const int depth = xml.Depth();
    int phonetic = 0;
    while (!xml.Done()) {
        const QXmlStreamReader::TokenType token = xml.Next();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.Xml().name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.Xml().name() == QLatin1String("t") && phonetic == 0)
                text += DecodeEscapes(xml.ElementText());
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.Depth() < depth)
                break;
            if (xml.Xml().name() == QLatin1String("rPh"))
                --phonetic;
        }
    }
    return text;
}

// --- parts found through the package's relationships ---

struct Relationship {
    QString id;
    QString type;   // the last segment of its type ("worksheet", "styles", ...)
    QString target; // the part it names
};

// The folder of a part ("xl/" for "xl/workbook.xml"; "" at the package's root).
QString FolderOf(const QString &part)
{
    return part.left(part.lastIndexOf(QLatin1Char('/')) + 1);
}

// A relationship's target as the name of a part: an absolute target from the package's root,
// any other from the folder of the part it belongs to, with "." and ".." resolved and percent
// escapes decoded.
QString TargetPart(const QString &source, QString target)
{
    if (target.contains(QLatin1Char('%')))
        target = QUrl::fromPercentEncoding(target.toUtf8());
    const QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : FolderOf(source) + target;
    QStringList kept;
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    return kept.join(QLatin1Char('/'));
}

// The relationships of a part (of the package itself when part is empty), from its
// relationships part ("xl/_rels/workbook.xml.rels", "_rels/.rels"); none when there is none.
// Relationships to resources outside the package are left out.
QList<Relationship> RelationshipsOf(TWorkbookParts &parts, const QString &part)
{
    QList<Relationship> found;
    const QString name = FolderOf(part) + QStringLiteral("_rels/") + part.mid(FolderOf(part).size()) + QStringLiteral(".rels");
    const qint64 max = parts.MaxCells();
    parts.Parse(name, [&](TPartXml &xml) {
        while (!xml.Done()) {
            if (xml.Next() != QXmlStreamReader::StartElement || xml.Xml().name() != QLatin1String("Relationship"))
                continue;
            const QXmlStreamAttributes a = xml.Xml().attributes();
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            if (found.size() >= max)
                throw std::runtime_error("the workbook holds too many relationships");
            const QStringView type = a.value(QLatin1String("Type"));
            found.append({a.value(QLatin1String("Id")).toString(), type.mid(type.lastIndexOf(u'/') + 1).toString(),
                          TargetPart(part, a.value(QLatin1String("Target")).toString())});
        }
    });
    return found;
}

// The part the first relationship of type names, else the usual name.
QString PartOfType(const QList<Relationship> &relationships, QLatin1String type, const QString &usual)
{
    for (const Relationship &r : relationships) {
        if (r.type == type)
            return r.target;
    }
    return usual;
}

QStringList SharedStrings(TWorkbookParts &parts, const QString &name)
{
    QStringList strings;
    // A workbook without text cells (or with inline strings only) has no such part.
    const qint64 maxStrings = parts.MaxCells();
    parts.Parse(name, [&strings, maxStrings](TPartXml &xml) {
        while (!xml.Done()) {
            if (xml.Next() == QXmlStreamReader::StartElement && xml.Xml().name() == QLatin1String("si")) {
                if (strings.size() >= maxStrings)
                    throw std::runtime_error(QStringLiteral("the workbook holds more than %1 strings").arg(maxStrings).toStdString());
                strings.append(ElementText(xml));
            }
        }
    });
    return strings;
}

// The number formats of the styles part: the workbook's own codes, and the number format of
// each cell format (cellXfs; the style formats in cellStyleXfs are not what cells name).
void ReadStyles(TWorkbookParts &parts, const QString &name, TNumberFormats &formats)
{
    const qint64 maxFormats = parts.MaxCells();
    parts.Parse(name, [&formats, maxFormats](TPartXml &xml) {
        bool cellFormats = false;
        while (!xml.Done()) {
            const QXmlStreamReader::TokenType token = xml.Next();
            if (token == QXmlStreamReader::EndElement && xml.Xml().name() == QLatin1String("cellXfs"))
                cellFormats = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QStringView element = xml.Xml().name();
            if (element == QLatin1String("numFmt")) {
                const QXmlStreamAttributes a = xml.Xml().attributes();
                bool ok = false;
                const int id = a.value(QLatin1String("numFmtId")).toInt(&ok);
                if (ok)
                    formats.AddCode(id, a.value(QLatin1String("formatCode")).toString());
            } else if (element == QLatin1String("cellXfs")) {
                cellFormats = true;
            } else if (cellFormats && element == QLatin1String("xf")) {
                formats.AddCellFormat(xml.Xml().attributes().value(QLatin1String("numFmtId")).toInt());
                if (formats.CellFormatCount() > maxFormats)
                    throw std::runtime_error("the workbook holds too many cell formats");
            }
        }
    });
}

// The relationship id of the active sheet: the workbook's active tab (the first sheet when it
// names none). Also tells the workbook's date system. Refused when there is no workbook part.
QString ActiveSheetId(TWorkbookParts &parts, const QString &workbook, TNumberFormats &formats)
{
    int activeTab = 0;
    QStringList sheetIds;
    const bool found = parts.Parse(workbook, [&](TPartXml &xml) {
        while (!xml.Done()) {
            if (xml.Next() != QXmlStreamReader::StartElement)
                continue;
            const QStringView element = xml.Xml().name();
            if (element == QLatin1String("workbookView")) {
                bool ok = false;
                const int tab = xml.Xml().attributes().value(QLatin1String("activeTab")).toInt(&ok);
                if (ok && tab >= 0)
                    activeTab = tab;
            } else if (element == QLatin1String("workbookPr")) {
                const QXmlStreamAttributes a = xml.Xml().attributes();
                const QStringView on = a.value(QLatin1String("date1904"));
                formats.SetDate1904(on == QLatin1String("1") || on == QLatin1String("true"));
            } else if (element == QLatin1String("sheet")) {
                if (sheetIds.size() >= parts.MaxCells())
                    throw std::runtime_error("the workbook holds too many sheets");
                for (const QXmlStreamAttribute &a : xml.Xml().attributes()) {
                    if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                        sheetIds.append(a.value().toString());
                }
            }
        }
    });
    if (!found)
        throw std::runtime_error(QStringLiteral("no workbook part %1").arg(workbook).toStdString());
    if (sheetIds.isEmpty())
        throw std::runtime_error("no sheet");
    return sheetIds.value(activeTab < sheetIds.size() ? activeTab : 0);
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

// Exactly count decimal digits of text from at, as a number; false for anything else.
bool Digits(QStringView text, qsizetype at, qsizetype count, int &value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// The serial number of an ISO 8601 date cell's value ("2024-01-15", "2024-01-15T13:45:00",
// with fractions of a second and a zone, which a spreadsheet leaves aside; or a time alone,
// "13:45:00") in the workbook's date system. False for any other text.
bool IsoDateSerial(QStringView text, bool date1904, double &serial)
{
    qsizetype at = 0;
    double days = 0;
    int year = 0, month = 0, day = 0;
    if (Digits(text, 0, 4, year) && text.size() >= 10 && text.at(4) == u'-' && Digits(text, 5, 2, month)
        && text.at(7) == u'-' && Digits(text, 8, 2, day)) {
        const QDate date(year, month, day);
        if (year < 1 || !date.isValid())
            return false;
        days = double(date.toJulianDay() - 2415019);
        // Spreadsheets count the 29th of February that 1900 never had.
        if (!date1904 && days < 61)
            days -= 1;
        if (date1904)
            days -= 1462;
        at = 10;
        if (at == text.size()) {
            serial = days;
            return true;
        }
        if (text.at(at) != u'T')
            return false;
        ++at;
    } else if (text.startsWith(u'T')) {
        at = 1;
    }
    int hour = 0, minute = 0, second = 0;
    if (!Digits(text, at, 2, hour) || at + 2 >= text.size() || text.at(at + 2) != u':' || !Digits(text, at + 3, 2, minute))
        return false;
    at += 5;
    double fraction = 0;
    if (at < text.size() && text.at(at) == u':') {
        if (!Digits(text, at + 1, 2, second))
            return false;
        at += 3;
        if (at < text.size() && (text.at(at) == u'.' || text.at(at) == u',')) {
            double scale = 0.1;
            qsizetype i = at + 1;
            for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i, scale /= 10)
                fraction += (text.at(i).unicode() - u'0') * scale;
            if (i == at + 1)
                return false;
            at = i;
        }
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    // A zone: "Z", "+hh:mm", "-hhmm", "+hh".
    if (at < text.size()) {
        const QStringView zone = text.mid(at);
        int h = 0, m = 0;
        const bool ok = zone == QLatin1String("Z")
                        || ((zone.at(0) == u'+' || zone.at(0) == u'-') && Digits(zone, 1, 2, h)
                            && (zone.size() == 3 || (zone.size() == 6 && zone.at(3) == u':' && Digits(zone, 4, 2, m))
                                || (zone.size() == 5 && Digits(zone, 3, 2, m))));
        if (!ok)
            return false;
    }
    serial = days + (hour * 3600 + minute * 60 + second + fraction) / 86400.0;
    return true;
}

QString CellText(QStringView type, const QString &value, const QString &inlineText, const QStringList &strings,
                 const TNumberFormats &formats, bool date1904, int cellFormat)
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
    if (type == QLatin1String("d")) {
        // An ISO 8601 date; text that is none stays as it is written.
        double serial = 0;
        if (IsoDateSerial(value, date1904, serial))
            return formats.FormatDate(serial, cellFormat);
        return value;
    }
    double number = 0;
    if (TryParseNumberWithExponent(value, QLatin1Char('.'), number))
        return formats.Format(number, cellFormat);
    return value;
}

} // namespace

bool TSpreadsheet::OpenXlsxBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadXlsx(&buffer);
}

bool TSpreadsheet::ReadXlsx(QIODevice *device)
{
    FRows.clear();
    FError.clear();
    FDamage.clear();
    try {
        TZipArchive zip;
        // The directory is read within the workbook's budget: a small file cannot make it keep
        // a long name many times over.
        zip.SetMaxDirectoryBytes(FMaxBytes);
        zip.OpenArchive(device);
        TWorkbookParts parts(zip, FMaxBytes, FMaxCells);
        // The parts are those the package's relationships name, the usual names standing in for
        // a relationship that is missing.
        const QString workbook = PartOfType(RelationshipsOf(parts, QString()), QLatin1String("officeDocument"),
                                            QStringLiteral("xl/workbook.xml"));
        TNumberFormats formats;
        const QString sheetId = ActiveSheetId(parts, workbook, formats);
        const QList<Relationship> relationships = RelationshipsOf(parts, workbook);
        QString sheetPath;
        for (const Relationship &r : relationships) {
            if (r.id == sheetId && sheetPath.isEmpty())
                sheetPath = r.target;
        }
        if (sheetPath.isEmpty())
            throw std::runtime_error("the active sheet has no part");
        const QStringList strings = SharedStrings(
            parts, PartOfType(relationships, QLatin1String("sharedStrings"), QStringLiteral("xl/sharedStrings.xml")));
        ReadStyles(parts, PartOfType(relationships, QLatin1String("styles"), QStringLiteral("xl/styles.xml")), formats);
        const bool date1904 = formats.Date1904();

        TSheetCells cells(MaxRows, MaxColumns, FMaxCells, FMaxBytes);
        const bool found = parts.Parse(sheetPath, [&](TPartXml &part) {
            QXmlStreamReader &xml = part.Xml();
            int rowIndex = -1;
            int columnIndex = -1;
            while (!part.Done()) {
                if (part.Next() != QXmlStreamReader::StartElement)
                    continue;
                const QStringView element = xml.name();
                if (element == QLatin1String("row")) {
                    bool ok = false;
                    const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
                    rowIndex = (ok && r >= 1 && r <= MaxRows) ? r - 1 : rowIndex + 1;
                    columnIndex = -1;
                    continue;
                }
                if (element != QLatin1String("c"))
                    continue;
                const int depth = part.Depth();
                QString type;
                int cellFormat = 0;
                int column = columnIndex + 1, row = qMax(rowIndex, 0);
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    const QStringView name = a.qualifiedName();
                    if (name == QLatin1String("t")) {
                        type = a.value().toString();
                    } else if (name == QLatin1String("s")) {
                        cellFormat = a.value().toInt();
                    } else if (name == QLatin1String("r")) {
                        if (!CellPosition(a.value(), column, row))
                            throw std::runtime_error("a cell has no valid position");
                    }
                }
                QString value, inlineText;
                bool formula = false, stored = false;
                while (!part.Done()) {
                    const QXmlStreamReader::TokenType token = part.Next();
                    if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("v"))
                        value = part.ElementText(), stored = true;
                    else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("is"))
                        inlineText = ElementText(part), stored = true;
                    else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("f"))
                        formula = true;
                    else if (token == QXmlStreamReader::EndElement && part.Depth() < depth)
                        break;
                }
                if (xml.hasError())
                    return;
                // A formula's cell shows the result stored with it. A program that writes
                // formulas without working them out leaves none (or an empty one where a number
                // or true/false goes; an empty text is a result): the cell has no value to show.
                if (formula && (!stored || (value.isEmpty() && inlineText.isEmpty() && type != QLatin1String("str")
                                            && type != QLatin1String("inlineStr")))) {
                    cells.PutUnreadable(row, column, "holds a formula without a stored value");
                } else {
                    cells.Put(row, column, CellText(type, value, inlineText, strings, formats, date1904, cellFormat));
                }
                rowIndex = row;
                columnIndex = column;
            }
        });
        if (!found)
            throw std::runtime_error("the active sheet is missing");
        if (!cells.Damage().isEmpty())
            return Unreadable(cells.Damage());
        FRows = cells.TakeRows();
    } catch (const std::exception &e) {
        FRows.clear();
        FError = QStringLiteral("The file is no XLSX workbook this program can read: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool TSpreadsheet::Unreadable(const QString &damage)
{
    FRows.clear();
    FDamage = damage;
    FError = QStringLiteral("The workbook cannot be read whole: %1").arg(damage);
    return false;
}

bool TSpreadsheet::OpenXlsFile(const QString &fileName)
{
    FRows.clear();
    FError.clear();
    FDamage.clear();
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot open the file");
        if (file.size() > FMaxBytes)
            throw std::runtime_error(
                QStringLiteral("the workbook is larger than %1 MB").arg(double(FMaxBytes) / (1 << 20), 0, 'f', 1).toStdString());
        // The file is read where it lies, a window at a time.
        const TCompoundFile compound(&file);
        // The workbook stream is read whatever it is called (Excel 97 and later write
        // "Workbook", Excel 5 and 95 "Book") and whichever version of records it holds.
        for (const QString &name : {QStringLiteral("Workbook"), QStringLiteral("Book")}) {
            if (!compound.HasStream(name))
                continue;
            const std::unique_ptr<TCompoundStream> stream = compound.OpenStream(name);
            if (IsBiff8Workbook(*stream) || IsBiff5Workbook(*stream)) {
                TSheetCells cells(65536, 256, FMaxCells, FMaxBytes);
                ReadXlsWorkbook(*stream, cells, FMaxCells);
                if (!cells.Damage().isEmpty())
                    return Unreadable(cells.Damage());
                FRows = cells.TakeRows();
                return true;
            }
        }
        throw std::runtime_error("the compound file holds no workbook stream this program can read");
    } catch (const std::exception &e) {
        FRows.clear();
        FError = QStringLiteral("%1 cannot be read as an XLS workbook: %2").arg(fileName, QString::fromUtf8(e.what()));
        return false;
    }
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
    // Never written through a link: it may lead to a file of someone else's choosing.
    return WriteFileReplacing(fileName, bytes);
}
