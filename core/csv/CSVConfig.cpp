#include "core/csv/CSVConfig.h"

#include "core/files/OwnFiles.h"

#include <QFile>

#include <array>

#include "core/dates/DateHelper.h"
#include "core/dates/RegionalSettings.h"
#include "core/text/CodePage.h"
#include "core/text/TextUtils.h"

namespace {

using CaptionMember = QString TCSVConfig::*;

// The keys of a profile file in the order they are written. The three layout keys stand where
// the file has them; every other key holds a caption or an output value.
enum class KeyKind { Text, HasHeader, StartLine, Separator };
struct ProfileKey {
    const char *key;
    KeyKind kind;
    CaptionMember field;
};

const std::array<ProfileKey, 58> &ProfileKeys()
{
    static const std::array<ProfileKey, 58> keys = {{
        {"DATE", KeyKind::Text, &TCSVConfig::DateField},
        {"MEMO", KeyKind::Text, &TCSVConfig::MemoField},
        {"CHECK", KeyKind::Text, &TCSVConfig::CheckField},
        {"AMOUNT", KeyKind::Text, &TCSVConfig::AmountField},
        {"IN", KeyKind::Text, &TCSVConfig::AmountInField},
        {"OUT", KeyKind::Text, &TCSVConfig::AmountOutField},
        {"NAME", KeyKind::Text, &TCSVConfig::NameField},
        {"REFERENCE", KeyKind::Text, &TCSVConfig::ReferenceField},
        {"REFERENCE2", KeyKind::Text, &TCSVConfig::Reference2Field},
        {"ACCOUNT", KeyKind::Text, &TCSVConfig::AccountField},
        {"ACCOUNTID", KeyKind::Text, &TCSVConfig::AccountIDField},
        {"ACCOUNTTYPE", KeyKind::Text, &TCSVConfig::AccountTypeField},
        {"ADDRESS", KeyKind::Text, &TCSVConfig::AddressField},
        {"CATEGORY", KeyKind::Text, &TCSVConfig::CategoryField},
        {"TAGS", KeyKind::Text, &TCSVConfig::TagField},
        {"CLASS", KeyKind::Text, &TCSVConfig::ClassField},
        {"IIFTYPE", KeyKind::Text, &TCSVConfig::IIFTypeField},
        {"MEMO2", KeyKind::Text, &TCSVConfig::Memo2Field},
        {"CLEAR", KeyKind::Text, &TCSVConfig::ClearedField},
        {"REIMBURSE", KeyKind::Text, &TCSVConfig::ReimbursedField},
        {"INVESTMENTACTION", KeyKind::Text, &TCSVConfig::InvestmentActionField},
        {"SECURITYNAME", KeyKind::Text, &TCSVConfig::SecurityNameField},
        {"PRICE", KeyKind::Text, &TCSVConfig::PriceField},
        {"QUANTITY", KeyKind::Text, &TCSVConfig::QuantityField},
        {"COMMISSION", KeyKind::Text, &TCSVConfig::CommissionField},
        {"AMOUNTTRANSFERRED", KeyKind::Text, &TCSVConfig::AmountTransferredField},
        {"CURRENCY", KeyKind::Text, &TCSVConfig::CurrencyField},
        {"BANKID", KeyKind::Text, &TCSVConfig::BankIDField},
        {"COLUMNTYPE", KeyKind::Text, &TCSVConfig::ColumnTypeField},
        {"SPLIT1", KeyKind::Text, &TCSVConfig::Split1Field},
        {"SPLIT2", KeyKind::Text, &TCSVConfig::Split2Field},
        {"SPLIT3", KeyKind::Text, &TCSVConfig::Split3Field},
        {"SPLIT4", KeyKind::Text, &TCSVConfig::Split4Field},
        {"SPLIT5", KeyKind::Text, &TCSVConfig::Split5Field},
        {"SPLIT6", KeyKind::Text, &TCSVConfig::Split6Field},
        {"SPLIT7", KeyKind::Text, &TCSVConfig::Split7Field},
        {"SPLIT8", KeyKind::Text, &TCSVConfig::Split8Field},
        {"BALANCE", KeyKind::Text, &TCSVConfig::BalanceField},
        {"HASHEADER", KeyKind::HasHeader, nullptr},
        {"STARTLINE", KeyKind::StartLine, nullptr},
        {"FIELDSEPARATOR", KeyKind::Separator, nullptr},
        {"OUTPUTACCOUNTQIFTYPE", KeyKind::Text, &TCSVConfig::OutputAccountQIFType},
        {"OUTPUTACCOUNTOFXTYPE", KeyKind::Text, &TCSVConfig::OutputAccountOFXType},
        {"OUTPUTACCOUNTNAME", KeyKind::Text, &TCSVConfig::OutputAccountName},
        {"OUTPUTACCOUNTID", KeyKind::Text, &TCSVConfig::OutputAccountID},
        {"OUTPUTCURRENCY", KeyKind::Text, &TCSVConfig::OutputCurrency},
        {"NAMETYPE", KeyKind::Text, &TCSVConfig::NameTypeField},
        {"ENTRY", KeyKind::Text, &TCSVConfig::EntryField},
        {"BILLABLE", KeyKind::Text, &TCSVConfig::BillableField},
        {"DESCRIPTION", KeyKind::Text, &TCSVConfig::DescriptionField},
        {"NOTES", KeyKind::Text, &TCSVConfig::NotesField},
        {"ADJUSTMENT", KeyKind::Text, &TCSVConfig::AdjustmentField},
        {"PARENTACCOUNTNAME", KeyKind::Text, &TCSVConfig::ParentAccountNameField},
        {"PARENTACCOUNTID", KeyKind::Text, &TCSVConfig::ParentAccountIDField},
        {"PARENTACCOUNTTYPE", KeyKind::Text, &TCSVConfig::ParentAccountTypeField},
        {"PARENTCLASS", KeyKind::Text, &TCSVConfig::ParentClassField},
        {"INVITEM", KeyKind::Text, &TCSVConfig::InvItemFIeld},
        {"TICKER", KeyKind::Text, &TCSVConfig::TickerField},
    }};
    return keys;
}

// The captions in the order MappedCSVColumns lists them.
const std::array<CaptionMember, 50> &MappedOrder()
{
    static const std::array<CaptionMember, 50> order = {
        &TCSVConfig::DateField, &TCSVConfig::MemoField, &TCSVConfig::CheckField, &TCSVConfig::AmountField,
        &TCSVConfig::AmountInField, &TCSVConfig::AmountOutField, &TCSVConfig::ReferenceField,
        &TCSVConfig::Reference2Field, &TCSVConfig::AccountField, &TCSVConfig::AccountIDField,
        &TCSVConfig::AccountTypeField, &TCSVConfig::AddressField, &TCSVConfig::CategoryField, &TCSVConfig::TagField,
        &TCSVConfig::ClassField, &TCSVConfig::IIFTypeField, &TCSVConfig::Memo2Field, &TCSVConfig::ClearedField,
        &TCSVConfig::ReimbursedField, &TCSVConfig::InvestmentActionField, &TCSVConfig::SecurityNameField,
        &TCSVConfig::PriceField, &TCSVConfig::QuantityField, &TCSVConfig::CommissionField,
        &TCSVConfig::AmountTransferredField, &TCSVConfig::CurrencyField, &TCSVConfig::BankIDField,
        &TCSVConfig::ColumnTypeField,
        &TCSVConfig::Split1Field, &TCSVConfig::Split2Field, &TCSVConfig::Split3Field, &TCSVConfig::Split4Field,
        &TCSVConfig::Split5Field, &TCSVConfig::Split6Field, &TCSVConfig::Split7Field, &TCSVConfig::Split8Field,
        &TCSVConfig::BalanceField, &TCSVConfig::NameField, &TCSVConfig::NameTypeField, &TCSVConfig::EntryField,
        &TCSVConfig::AdjustmentField,
        &TCSVConfig::NotesField, &TCSVConfig::DescriptionField, &TCSVConfig::BillableField,
        &TCSVConfig::ParentAccountNameField, &TCSVConfig::ParentAccountTypeField, &TCSVConfig::ParentAccountIDField,
        &TCSVConfig::ParentClassField, &TCSVConfig::InvItemFIeld, &TCSVConfig::TickerField,
    };
    return order;
}

// Name=value look-up: the first line whose text before its first "=" is the key (case
// ignored); the value is everything after that "=", untrimmed. Empty when absent.
QString ProfileValue(const QStringList &List, const QString &Key)
{
    for (const QString &line : List) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(Key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

// Name=value setting on a list: a non-empty value replaces the key's line or is appended; an
// empty value removes the key's line.
void SetProfileValue(QStringList &List, const QString &Key, const QString &Value)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < List.size(); ++i) {
        const qsizetype eq = List.at(i).indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(List.at(i)).left(eq).compare(Key, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    }
    if (Value.isEmpty()) {
        if (at >= 0)
            List.removeAt(at);
        return;
    }
    const QString line = Key + QLatin1Char('=') + Value;
    if (at >= 0)
        List[at] = line;
    else
        List.append(line);
}

} // namespace

QString *TCSVConfig::SplitField(int k)
{
    switch (k) {
    case 1: return &Split1Field;
    case 2: return &Split2Field;
    case 3: return &Split3Field;
    case 4: return &Split4Field;
    case 5: return &Split5Field;
    case 6: return &Split6Field;
    case 7: return &Split7Field;
    case 8: return &Split8Field;
    default: return nullptr;
    }
}

const QString *TCSVConfig::SplitField(int k) const
{
    return const_cast<TCSVConfig *>(this)->SplitField(k);
}

void InitCSVConfig(TCSVConfig &Config)
{
    Config = TCSVConfig();
    Config.CFieldSeparator = RegionalSettings::current().listSeparator;
    Config.CDateFormat = TDateHelper::GetCurrentDateFormat();
}

void ResetCSVColumns(const TCSVConfig &Source, TCSVConfig &Dest)
{
    // Source may be Dest itself: take the layout before the defaults overwrite it.
    const int startLine = Source.StartLine;
    const QChar separator = Source.CFieldSeparator;
    const bool hasHeader = Source.CHasHeader;
    const QString dateFormat = Source.CDateFormat;
    InitCSVConfig(Dest);
    Dest.StartLine = startLine;
    Dest.CFieldSeparator = separator;
    Dest.CHasHeader = hasHeader;
    Dest.CDateFormat = dateFormat;
}

void MappedCSVColumns(const TCSVConfig &Config, QStringList &List)
{
    for (CaptionMember field : MappedOrder())
        if (!(Config.*field).isEmpty())
            List.append(Config.*field);
}

bool TryCSVFieldValue(const QString &ColumnName, const QStringList &Header, const QStringList &Row, QString &Value)
{
    Value.clear();
    for (qsizetype i = 0; i < Header.size(); ++i) {
        if (Header.at(i).compare(ColumnName, Qt::CaseInsensitive) != 0)
            continue;
        if (i < Row.size())
            Value = Trim(Row.at(i));
        return true;
    }
    return false;
}

QString CSVFieldValue(const QString &ColumnName, const QStringList &Header, const QStringList &Row)
{
    QString value;
    TryCSVFieldValue(ColumnName, Header, Row, value);
    return value;
}

void ReadCSVConfig(const QStringList &List, TCSVConfig &Config)
{
    InitCSVConfig(Config);
    for (const ProfileKey &k : ProfileKeys()) {
        const QString key = QLatin1String(k.key);
        const QString value = ProfileValue(List, key);
        switch (k.kind) {
        case KeyKind::Text:
            Config.*(k.field) = value;
            break;
        case KeyKind::HasHeader:
            Config.CHasHeader = value == QLatin1String("1");
            break;
        case KeyKind::StartLine: {
            int line = 1;
            if (!TryStrToInt(value, line) || line <= 0)
                line = 1;
            Config.StartLine = line;
            break;
        }
        case KeyKind::Separator:
            if (!value.isEmpty())
                Config.CFieldSeparator = value.at(0);
            break;
        }
    }
    if (Config.NameField.isEmpty())
        Config.NameField = ProfileValue(List, QStringLiteral("PAYEE"));
}

void WriteCSVConfig(const TCSVConfig &Config, QStringList &List)
{
    List.clear();
    for (const ProfileKey &k : ProfileKeys()) {
        const QString key = QLatin1String(k.key);
        switch (k.kind) {
        case KeyKind::Text:
            SetProfileValue(List, key, Config.*(k.field));
            break;
        case KeyKind::HasHeader:
            SetProfileValue(List, key, Config.CHasHeader ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        case KeyKind::StartLine:
            SetProfileValue(List, key, QString::number(Config.StartLine));
            break;
        case KeyKind::Separator:
            SetProfileValue(List, key, QString(Config.CFieldSeparator));
            break;
        }
    }
}

bool IsSafeCSVProfileName(const QString &Name)
{
    if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String(".."))
        return false;
    return !Name.contains(QLatin1Char('/')) && !Name.contains(QLatin1Char('\\'));
}

QStringList CSVProfileLinesFromBytes(const QByteArray &Bytes)
{
    return SplitLines(DecodeStatementBytes(Bytes));
}

QByteArray CSVProfileBytes(const QStringList &Lines)
{
    QString text;
    for (const QString &line : Lines)
        text += line + QStringLiteral("\r\n");
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool LoadCSVProfileFile(const QString &FileName, TCSVConfig &Config)
{
    // A profile is read only from a regular file of a sane size; a link, a pipe or a device at its
    // name is passed over (and said).
    QByteArray bytes;
    if (ReadOwnFile(FileName, &bytes) != OwnFileRead::Read)
        return false;
    ReadCSVConfig(CSVProfileLinesFromBytes(bytes), Config);
    return true;
}

QByteArray CSVProfileFileBytes(const TCSVConfig &Config)
{
    QStringList lines;
    WriteCSVConfig(Config, lines);
    return CSVProfileBytes(lines);
}
