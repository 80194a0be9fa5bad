#include "platform/IniFile.h"

#include "core/files/OwnFiles.h"
#include "platform/ReplacingFile.h"

#include <QFile>
#include <QStringDecoder>

#include "core/text/CodePage.h"
#include "core/text/TextUtils.h"

#include <utility>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

bool IsCommentStart(QChar c)
{
    return c == QLatin1Char(';') || c == QLatin1Char('#');
}

// Line breaks cannot live inside a line-based file.
QString OneLine(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString result = text;
    for (QChar &c : result)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return result;
}

} // namespace

IniFile::IniFile() = default;

IniFile::IniFile(const QString &fileName) : m_fileName(fileName)
{
    reload();
}

QString IniFile::fold(const QString &name)
{
    return name.toCaseFolded();
}

void IniFile::Section::rebuildIndex()
{
    index.clear();
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!lines[i].comment && !index.contains(fold(lines[i].key)))
            index.insert(fold(lines[i].key), i);
}

void IniFile::Section::addKey(const QString &key, const QString &value)
{
    lines.append(Line{key, value, false});
    index.insert(fold(key), lines.size() - 1);
}

void IniFile::rebuildSectionIndex()
{
    m_sectionIndex.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(fold(m_sections[i].name), i);
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    auto it = m_sectionIndex.constFind(fold(Trim(name)));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[*it];
}

IniFile::Section &IniFile::sectionFor(const QString &name)
{
    if (Section *s = findSection(name))
        return *s;
    m_sections.append(Section{name, {}, {}});
    m_sectionIndex.insert(fold(name), m_sections.size() - 1);
    return m_sections.last();
}

bool IniFile::reload()
{
    m_sections.clear();
    m_sectionIndex.clear();
    m_dirty = false;
    m_readFailed = false;
    m_writeBom = false;
    if (m_fileName.isEmpty())
        return true;
    // Only a regular file is read (never through a link, never a pipe or a device); anything else
    // at the name is passed over, said, and costs no more than a missing file.
    QByteArray bytes;
    switch (ReadOwnFile(m_fileName, &bytes)) {
    case OwnFileRead::Missing:
    case OwnFileRead::PassedOver:
        return true;
    case OwnFileRead::Failed:
        m_readFailed = true;
        return false;
    case OwnFileRead::Read:
        break;
    }
    loadFromBytes(bytes);
    m_dirty = false;
    return true;
}

void IniFile::loadFromBytes(const QByteArray &bytes)
{
    QByteArrayView data(bytes);
    m_writeBom = data.startsWith(Utf8Bom);
    if (m_writeBom)
        data = data.sliced(Utf8Bom.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        text = DecodeAnsi(data.toByteArray());
    const bool bom = m_writeBom;
    loadFromText(text);
    m_writeBom = bom;
}

void IniFile::loadFromText(const QString &source)
{
    m_sections.clear();
    m_sectionIndex.clear();
    QString text = source;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Section *current = nullptr;
    for (const QString &raw : SplitLines(text)) {
        const QString line = Trim(raw);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = Trim(close < 0 ? line.mid(1) : line.mid(1, close - 1));
            current = &sectionFor(name);
            continue;
        }
        if (!current)
            continue;
        if (IsCommentStart(line.at(0))) {
            current->lines.append(Line{QString(), line, true});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = Trim(line.left(eq));
        if (key.isEmpty() || current->index.contains(fold(key)))
            continue;
        current->addKey(key, Trim(line.mid(eq + 1)));
    }
    m_dirty = true;
}

QString IniFile::toText() const
{
    QString out;
    bool first = true;
    for (const Section &section : m_sections) {
        if (!first)
            out += QLatin1String("\r\n");
        first = false;
        out += QLatin1Char('[') + section.name + QLatin1String("]\r\n");
        for (const Line &line : section.lines) {
            if (line.comment)
                out += line.value;
            else
                out += line.key + QLatin1Char('=') + line.value;
            out += QLatin1String("\r\n");
        }
    }
    return out;
}

bool IniFile::flush()
{
    if (!m_dirty)
        return true;
    if (m_fileName.isEmpty() || m_readFailed)
        return false;
    QByteArray bytes;
    if (m_writeBom)
        bytes += Utf8Bom;
    bytes += toText().toUtf8();
    // A link at the name (another user may have put it there, in a folder both may write) is
    // replaced by the settings file, never written through.
    if (!WriteFileReplacing(m_fileName, bytes, ReplacingFile::LinkAtName::Replace))
        return false;
    m_dirty = false;
    return true;
}

QString IniFile::writeProblem() const
{
    if (m_fileName.isEmpty())
        return QStringLiteral("no file is named");
    if (m_readFailed)
        return QStringLiteral("the file could not be read, so it is not written over");
    // Opening the way a write does tells; nothing is committed.
    ReplacingFile probe(m_fileName, ReplacingFile::LinkAtName::Replace);
    if (!probe.open())
        return probe.errorString();
    probe.cancel();
    return QString();
}

void IniFile::changed()
{
    m_dirty = true;
    if (m_autoFlush)
        flush();
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &section : m_sections)
        names.append(section.name);
    return names;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section))
        for (const Line &line : s->lines)
            if (!line.comment)
                names.append(line.key);
    return names;
}

QList<QPair<QString, QString>> IniFile::sectionValues(const QString &section) const
{
    QList<QPair<QString, QString>> values;
    if (const Section *s = findSection(section))
        for (const Line &line : s->lines)
            if (!line.comment)
                values.append({line.key, line.value});
    return values;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && s->index.contains(fold(Trim(key)));
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Section *s = findSection(section);
    if (!s)
        return defaultValue;
    auto it = s->index.constFind(fold(Trim(key)));
    return it == s->index.constEnd() ? defaultValue : s->lines[*it].value;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = OneLine(Trim(section));
    const QString keyName = OneLine(Trim(key));
    if (keyName.isEmpty())
        return;
    Section &s = sectionFor(sectionName);
    // Blanks around a value are not kept by the file format; store what will be read back.
    const QString stored = Trim(OneLine(value));
    auto it = s.index.constFind(fold(keyName));
    if (it != s.index.constEnd()) {
        if (s.lines[*it].value == stored)
            return;
        s.lines[*it].value = stored;
    } else {
        s.addKey(keyName, stored);
    }
    changed();
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    auto it = s->index.constFind(fold(Trim(key)));
    if (it == s->index.constEnd())
        return;
    s->lines.removeAt(*it);
    s->rebuildIndex();
    changed();
}

void IniFile::eraseSection(const QString &section)
{
    auto it = m_sectionIndex.constFind(fold(Trim(section)));
    if (it == m_sectionIndex.constEnd())
        return;
    m_sections.removeAt(*it);
    rebuildSectionIndex();
    changed();
}

void IniFile::clear()
{
    if (m_sections.isEmpty())
        return;
    m_sections.clear();
    m_sectionIndex.clear();
    changed();
}
