#include "core/csv/CSVParser.h"

#include "core/csv/CSVDetection.h"
#include "core/dates/Clock.h"
#include "core/dates/DateHelper.h"
#include "core/dates/DateMask.h"
#include "core/dates/RegionalSettings.h"
#include "core/model/ParsedTransaction.h"
#include "core/payees/PayeeCleanup.h"
#include "core/text/AmountHelper.h"
#include "core/text/MatchHelper.h"
#include "core/text/TextUtils.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

TCSVLogProc &CSVLog()
{
    static TCSVLogProc log;
    return log;
}

// Trim that keeps the separator: with a tab separator, a line that starts with an empty cell
// keeps that cell.
QString TrimKeeping(const QString &s, QChar keep)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20 && s.at(b) != keep)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20 && s.at(e - 1) != keep)
        --e;
    return s.mid(b, e - b);
}

// A field as it is kept: trimmed, enclosing double quotes removed while it is longer than two
// characters, trimmed again.
QString CleanField(const QString &field)
{
    QString f = Trim(field);
    while (f.size() > 2 && f.startsWith(QLatin1Char('"')) && f.endsWith(QLatin1Char('"')))
        f = f.mid(1, f.size() - 2);
    return Trim(f);
}

// "," + word + "," inside a comma list: a whole entry of the list.
bool InCommaList(const QString &word, const QString &list)
{
    return ContainsStr(list, QLatin1Char(',') + word + QLatin1Char(','));
}

bool ParseLenient(const QString &text, double &value)
{
    return TryParseAmount(text, value, false);
}

// The amount the row carries before any sign rule; 0 when nothing parses.
double RowAmount(const QStringList &Header, const QStringList &Row, const TCSVConfig &Config)
{
    double x = 0;
    if (!Config.AmountField.isEmpty())
        return ParseLenient(CSVFieldValue(Config.AmountField, Header, Row), x) ? x : 0;
    if (Config.AmountInField.compare(Config.AmountOutField, Qt::CaseSensitive) != 0) {
        double in = 0, out = 0;
        if (!Config.AmountInField.isEmpty() && ParseLenient(CSVFieldValue(Config.AmountInField, Header, Row), x))
            in = std::fabs(x);
        if (!Config.AmountOutField.isEmpty() && ParseLenient(CSVFieldValue(Config.AmountOutField, Header, Row), x))
            out = std::fabs(x);
        return in - out;
    }
    if (!Config.AmountInField.isEmpty())
        return ParseLenient(CSVFieldValue(Config.AmountInField, Header, Row), x) ? x : 0;
    return 0;
}

// x into AmountIn or AmountOut by its sign.
void SetSignedAmount(TParsedTransaction *T, double x)
{
    if (x < 0) {
        T->SetAmountOut(-x);
        T->SetAmountIn(0);
    } else {
        T->SetAmountOut(0);
        T->SetAmountIn(x);
    }
}

const QString DebitTypeWords = QStringLiteral(",DIRECT DEBIT,DEBIT,DR,DB,D,0,AF,DŽBITO,D_BITO,DBITO,DÉBITO,CHK,");
const QString CreditTypeWords = QStringLiteral(",CREDIT,CR,KREDIT,C,1,BIJ,CRŽDITO,CR_DITO,CRDITO,CRÉDITO,DEP,");

} // namespace

void SetCSVLog(const TCSVLogProc &log)
{
    CSVLog() = log;
}

const QString &CSVBalancePhrases()
{
    static const QString phrases = QStringLiteral(
        "\"START BALANCE\",\"CLOSING TOTAL\",\"TOTAL OF\",\"SUBTOTAL\",\"SALDO AWAL\",\"SALDO AKHIR\","
        "\"CLOSING BALANCE\",\"NEW BALANCE\",\"OPENING BALANCE\",\"TOTALS YEAR\",\"BALANCE BROUGHT FORWARD\","
        "\"Saldo oorgebring\",\"Average credit balance\",\"SALDO ANTERIOR\",\"SALDO INICIAL\",\"Openingsaldo\","
        "\"Afsluitingsaldo\",\"BALANCE FORWARD\",\"TOTALS\",\"TOTAL WITHDRAWALS\",\"TOTAL DEPOSITS\","
        "\"NET AMOUNT ACTIVITY\",\"CLOSING TOTALS\",\"TOTAL CHECKS\",\"TOTAL CHECKS PAID\",\"Votre ancien solde\","
        "\"Votre nouveau solde\",\"TOTAL PAYMENT ACTIVITY\",\"TOTAL PURCHASE ACTIVITY\",\"Total des opérations\","
        "\"Nouveau solde\",\"TOTAL TRANSACTIONS THIS\",\"TOTAL OTHER\",\"SALDO INIZIALE\",\"SALDO FINALE\","
        "\"TOTAL ATM\",\"Zůstatek\",\"ALANCE\",\"MINIMUM DUE\",\"PLEASE PAY AT LEAST\",\"OPEN BALANCE\","
        "\"CLOSE BALANCE\",\"RESULTS TOTAL\",\"TOTAL TRANSACTIONS FOR\",\"TOTAL PURCHASES\",\"NET AMOUNT OF MONTHLY\","
        "\"LESSTHAN\",\"TOTAL DEBITS\",\"TOTAL CREDITS\",\"TOTAL INTEREST\",\"TOTAL DEPOSIT\",\"TOTAL WITH\","
        "\"TOTAL CHAR\",\"TOTAL PAY\",\"TOTAL EL\",\"TOTAL ADD\",\"TOTAL SUB\",\"TOTAL NEW\",\"TOTAL CHE\","
        "\"TOTAL FEE\",\"TOTAL DES\"");
    return phrases;
}

QStringList SplitCSVRows(const QString &text)
{
    const qsizetype n = text.size();
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    auto afterBreak = [p, n](qsizetype i) { return p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n' ? i + 2 : i + 1; };
    auto isSeparator = [](char16_t u) { return u == u',' || u == u';' || u == u'\t' || u == u'|'; };

    QStringList rows;
    qsizetype start = 0;
    while (start < n) {
        qsizetype i = start;
        qsizetype end = n, next = n; // the row's end and where the next row starts
        bool inQuotes = false;
        bool fieldStart = true;      // nothing but blanks since the row's start or a separator
        qsizetype firstBreak = -1;   // the first line break inside quotes
        int breaks = 0;
        bool stray = false;
        while (i < n) {
            const char16_t u = p[i];
            if (inQuotes) {
                if (u == u'"') {
                    if (i + 1 < n && p[i + 1] == u'"') {
                        i += 2; // a doubled quote stands for one
                        continue;
                    }
                    inQuotes = false;
                    fieldStart = false;
                } else if (u == u'\r' || u == u'\n') {
                    if (firstBreak < 0)
                        firstBreak = i;
                    if (++breaks > MaxLineBreaksInCSVField) {
                        stray = true;
                        break;
                    }
                    i = afterBreak(i);
                    continue;
                }
                ++i;
                continue;
            }
            if (u == u'\r' || u == u'\n') {
                end = i;
                next = afterBreak(i);
                break;
            }
            if (u == u'"' && fieldStart)
                inQuotes = true;
            else if (isSeparator(u))
                fieldStart = true;
            else if (u > u' ')
                fieldStart = false;
            ++i;
        }
        // A quote still open at the end of the text, or after too many lines, was a stray one:
        // its row ends at its own line break and the lines after it are rows again.
        if ((stray || inQuotes) && firstBreak >= 0) {
            end = firstBreak;
            next = afterBreak(firstBreak);
        }
        rows.append(SharedSlice(text, start, end - start));
        start = next;
    }
    return rows;
}

void SplitCSVLine(const QString &Line, QStringList &Fields, QChar Separator)
{
    Fields.clear();
    const qsizetype N = Line.size();
    if (N == 0)
        return;
    QString S = TrimKeeping(Line, Separator);
    if (S.size() >= 2 && S.startsWith(QLatin1Char('"')) && S.endsWith(QLatin1Char('"'))) {
        const QStringView inner = QStringView(S).sliced(1, S.size() - 2);
        if (inner.contains(Separator) && !inner.contains(QLatin1Char('"')))
            S = inner.toString();
    }

    auto charAt = [&S](qsizetype p) -> QChar { // p is 1-based; a null character past the end
        if (p > S.size())
            return QChar();
        const QChar c = S.at(p - 1);
        // A no-break space counts as a blank, also as the one unit a misread UTF-8 pair became.
        return c.unicode() == 0x00A0 || c.unicode() == 0xC2A0 ? QChar(QLatin1Char(' ')) : c;
    };
    auto appendField = [&Fields](const QString &field) {
        const QString f = CleanField(field);
        Fields.append(f);
        if (TDateHelper::IsDotConsideredAsSeparator() && TDateHelper::IsDate(f) &&
            (f.contains(QLatin1Char('/')) || f.contains(QLatin1Char('-'))))
            TDateHelper::ConsiderDotAsSeparator(false);
    };

    bool inQuotes = false;
    QString field;
    for (qsizetype p = 1; p <= N; ++p) {
        const QChar c = charAt(p);
        bool ends = false;
        if (c == QLatin1Char('"')) {
            if (inQuotes) {
                if (p < N && charAt(p + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++p; // the doubled quote may be the line's last character: the field ends below
                } else {
                    inQuotes = false;
                }
            } else {
                inQuotes = true;
            }
        } else if (c == Separator && !c.isNull()) {
            if (inQuotes)
                field += c;
            else
                ends = true;
        } else if (inQuotes && (c == QLatin1Char('\r') || c == QLatin1Char('\n'))) {
            // A line break inside a quoted field (a row of several lines) becomes one blank:
            // nothing downstream holds a line break in a value.
            if (c == QLatin1Char('\r') && p < N && charAt(p + 1) == QLatin1Char('\n'))
                ++p;
            field += QLatin1Char(' ');
        } else if (!c.isNull()) {
            field += c;
        }
        if (ends || p >= N) {
            appendField(field);
            field.clear();
        }
        if (c == Separator && !c.isNull() && p == N)
            appendField(QString());
    }
}

void RenameRepeatedCSVColumns(QStringList &Names)
{
    // Names are the same when they are equal, trimmed, ignoring case. A repeated name gets its
    // 0-based position appended, and a higher number while another column has that name.
    //
    // Walking every pair of columns, the first column of each name keeps it and the later ones
    // are renamed in turn, names by the position of their first column, columns of one name from
    // left to right. A renamed column is unique when it is renamed and stays so, and every first
    // column keeps its name to the end, so the names in use only ever grow: each name is renamed
    // from where the previous column of its stem ended (or from its own position when that is
    // higher), and every number is tried once per stem.
    auto key = [](const QString &name) { return Trim(name).toCaseFolded(); };
    const qsizetype n = Names.size();
    QHash<QString, qsizetype> groupOf; // name -> its group, groups in the order of their first column
    QList<QList<qsizetype>> groups;
    groupOf.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QString k = key(Names.at(i));
        const auto it = groupOf.constFind(k);
        if (it == groupOf.cend()) {
            groupOf.insert(k, groups.size());
            groups.append(QList<qsizetype>{i});
        } else {
            groups[*it].append(i);
        }
    }
    QSet<QString> used;
    used.reserve(n + n / 2);
    for (auto it = groupOf.cbegin(); it != groupOf.cend(); ++it)
        used.insert(it.key());
    // Where the numbers of each stem go on: a renamed name compares as its stem (the name without
    // its leading blanks, case folded) followed by the number; names of one group may differ in
    // their trailing blanks and so have different stems.
    QHash<QString, qsizetype> nextOfStem;
    for (const QList<qsizetype> &columns : std::as_const(groups)) {
        for (qsizetype m = 1; m < columns.size(); ++m) {
            const qsizetype c = columns.at(m);
            const QString base = Names.at(c);
            qsizetype &next = nextOfStem[TrimLeft(base).toCaseFolded()];
            qsizetype number = std::max(c, next);
            QString renamed = base + QString::number(number);
            QString renamedKey = key(renamed);
            while (used.contains(renamedKey)) {
                renamed = base + QString::number(++number);
                renamedKey = key(renamed);
            }
            used.insert(renamedKey);
            Names[c] = renamed;
            next = number + 1;
        }
    }
}

bool GetCSVColumnNames(const QStringList &Lines, QStringList &Names, const TCSVConfig &Config)
{
    Names.clear();
    const int startLine = std::max(1, Config.StartLine);
    if (Lines.size() < startLine)
        return false;
    SplitCSVLine(Lines.at(startLine - 1), Names, Config.CFieldSeparator);
    for (qsizetype i = 0; i < Names.size(); ++i)
        if (!Config.CHasHeader || Names.at(i).isEmpty())
            Names[i] = QStringLiteral("Field") + QString::number(i + 1);
    if (Lines.size() > startLine + 1) {
        QStringList next;
        SplitCSVLine(Lines.at(startLine), next, Config.CFieldSeparator);
        while (Names.size() < next.size())
            Names.append(QStringLiteral("Field") + QString::number(Names.size() + 1));
    }
    RenameRepeatedCSVColumns(Names);
    return true;
}

qsizetype CSVFirstDataIndex(const TCSVConfig &Config)
{
    qsizetype s = Config.CHasHeader ? 1 : 0;
    if (Config.StartLine > 1)
        s += Config.StartLine - 1;
    return s;
}

void SplitCSVRow(const QString &Line, QStringList &Row, QChar Separator, qsizetype count)
{
    SplitCSVLine(Line, Row, Separator);
    while (Row.size() < count)
        Row.append(QString());
}

bool AllCSVFieldsEmpty(const QStringList &Fields)
{
    for (const QString &f : Fields)
        if (!f.isEmpty())
            return false;
    return true;
}

void RemoveLeadingEmptyLines(QStringList &Lines)
{
    qsizetype n = 0;
    while (n < Lines.size() && Trim(Lines.at(n)).isEmpty())
        ++n;
    Lines.remove(0, n);
}

int ParseCSVStatement(QStringList &Lines, const TCSVConfig &Config, QStringList *HeaderList,
                      QList<TParsedTransaction *> *Transactions, const TCSVHeaderCallback &OnHeader,
                      const TCSVRowCallback &OnRow, const QString &aLabel)
{
    TDateHelper::ConsiderDotAsSeparator(true);
    RemoveLeadingEmptyLines(Lines);

    // Accounts that this read makes and leaves without transactions are freed at the end.
    const QList<TParsedAccount *> accountsBefore = AccountList().ToList();

    QStringList temporary;
    QStringList &Names = HeaderList ? *HeaderList : temporary;
    GetCSVColumnNames(Lines, Names, Config);
    if (OnHeader)
        OnHeader(Names);

    const qsizetype s = CSVFirstDataIndex(Config);
    int Count = 0;
    QString FirstDebitType, FirstCreditType;
    const qsizetype firstAdded = Transactions ? Transactions->size() : 0;
    QStringList Row;
    QString signature;

    for (qsizetype i = s; i < Lines.size(); ++i) {
        const QString &line = Lines.at(i);
        if (!line.contains(Config.CFieldSeparator))
            continue;
        SplitCSVRow(line, Row, Config.CFieldSeparator, Names.size());
        if (AllCSVFieldsEmpty(Row))
            continue;
        // Classifying the fields may confirm the file's day/month order.
        QStringList nonEmpty;
        for (const QString &f : std::as_const(Row)) {
            const QString t = Trim(f);
            if (!t.isEmpty())
                nonEmpty.append(t);
        }
        CSVRowSignature(nonEmpty, QStringLiteral("E"), signature);

        if (i == Lines.size() - 1 && s > 1 && UpperChars(Row.join(QLatin1Char('\n'))).contains(QLatin1String("TOTAL:")))
            break;
        if (OnRow)
            OnRow(unsigned(i), Names, Row, Config, aLabel);
        if (!Transactions)
            continue;

        auto *T = new TParsedTransaction();
        if (!CSVRowToTransaction(int(i), Names, Row, Config, aLabel, T)) {
            delete T;
            continue;
        }
        if (T->Date() == 0 && T->Amount() == 0 && TMatchHelper::Match(T->RawMemo(), CSVBalancePhrases(), false, true)) {
            delete T;
            continue;
        }
        ++Count;
        Transactions->append(T);
        T->SetRow(int(Transactions->size()));
        if (CSVLog())
            CSVLog()(T->RawDate() + QLatin1Char(';') +
                     FormatDateMask(RegionalSettings::current().shortDateFormat, T->Date()));
        if (T->Date() == 0) {
            TDateTime unused = 0;
            TDateHelper::ConvertDate(T->RawDate(), unused, 0);
        }
        if (T->TransactionType() == 1 && FirstDebitType.isEmpty() && !T->TransType().isEmpty())
            FirstDebitType = T->TransType();
        if (T->TransactionType() == 2 && FirstCreditType.isEmpty() && !T->TransType().isEmpty())
            FirstCreditType = T->TransType();
    }

    if (Transactions) {
        // A type column that named credits but never a debit: the rows without a type are the
        // debits. Only the transactions of this read change.
        if (FirstDebitType.isEmpty() && !FirstCreditType.isEmpty())
            for (qsizetype k = firstAdded; k < Transactions->size(); ++k) {
                TParsedTransaction *T = Transactions->at(k);
                if (T->TransType().isEmpty())
                    T->SetAmount(-T->Amount());
            }
    }
    if (TDateHelper::RescanNeeded()) {
        TDateHelper::SetConfirmedAsPreferredDateFormat();
        if (Transactions)
            for (TParsedTransaction *T : std::as_const(*Transactions)) {
                TDateTime d = 0;
                if (T && TDateHelper::ConvertDate(T->RawDate(), d, 0) && d > 0)
                    T->SetDate(d);
            }
    }

    // Dropped rows may have made accounts that hold nothing.
    const QList<TParsedAccount *> accountsAfter = AccountList().ToList();
    for (TParsedAccount *A : accountsAfter)
        if (!accountsBefore.contains(A) && !A->HasTransactions())
            delete A;
    return Count;
}

bool CSVRowToTransaction(int RowNumber, const QStringList &Header, const QStringList &Row, const TCSVConfig &Config,
                         const QString &aLabel, TParsedTransaction *T)
{
    Q_UNUSED(RowNumber);
    auto value = [&](const QString &caption) { return CSVFieldValue(caption, Header, Row); };

    // 1. Date.
    if (!Config.DateField.isEmpty()) {
        T->SetRawDate(value(Config.DateField));
        TDateTime d = 0;
        if (TDateHelper::ConvertDate(T->RawDate(), d, Config.CDateFormat, 0) && d > 0)
            T->SetDate(d);
    } else {
        T->SetDate(DateOf(Clock::Today()));
    }

    // 2-3. Type, with the row's amount deciding what the type words leave open.
    const double A = RowAmount(Header, Row, Config);
    if (!Config.ColumnTypeField.isEmpty()) {
        const QString v = value(Config.ColumnTypeField);
        if (!v.isEmpty()) {
            T->SetTransType(v);
            const QString u = UpperChars(v);
            int code = 0;
            if (InCommaList(u, DebitTypeWords))
                T->SetTransactionType(1);
            else if (TryStrToInt(u, code) && code >= 400)
                T->SetTransactionType(1);
            else if (InCommaList(u, CreditTypeWords))
                T->SetTransactionType(2);
            else
                T->SetTransactionType(A < 0 ? 1 : 2);
        }
    }

    // 4. Check number.
    if (!Config.CheckField.isEmpty()) {
        QString v = value(Config.CheckField);
        if (!v.isEmpty() && Trim(v) != QLatin1String("0")) {
            v.remove(QLatin1Char('\''));
            v.remove(QLatin1Char('"'));
            const QString n = ExtractCheckNumber(v);
            T->SetCheckNum(n.isEmpty() ? v : n);
        }
    }

    // 5. References.
    if (!Config.ReferenceField.isEmpty()) {
        const QString v = value(Config.ReferenceField);
        if (!v.isEmpty())
            T->SetReference(v);
    }
    if (!Config.Reference2Field.isEmpty()) {
        const QString v = value(Config.Reference2Field);
        if (!v.isEmpty())
            T->SetReference2(v);
    }

    // 6. Amounts.
    double x = 0;
    if (Config.AmountField.isEmpty()) {
        if ((!Config.AmountInField.isEmpty() || !Config.AmountOutField.isEmpty()) &&
            Config.AmountInField != Config.AmountOutField) {
            if (!Config.AmountInField.isEmpty() && ParseLenient(value(Config.AmountInField), x))
                T->SetAmountIn(std::fabs(x));
            if (!Config.AmountOutField.isEmpty() && ParseLenient(value(Config.AmountOutField), x))
                T->SetAmountOut(std::fabs(x));
        } else if (!Config.AmountInField.isEmpty() && ParseLenient(value(Config.AmountInField), x)) {
            if (T->TransactionType() == 1)
                x = -std::fabs(x);
            SetSignedAmount(T, x);
        }
    } else if (ParseLenient(value(Config.AmountField), x)) {
        if (T->TransactionType() == 1)
            x = -std::fabs(x);
        else if (T->TransactionType() == 2)
            x = std::fabs(x);
        SetSignedAmount(T, x);
    }

    // 7. Name.
    if (!Config.NameField.isEmpty()) {
        const QString v = value(Config.NameField);
        if (!v.isEmpty())
            T->SetRawName(v);
        if (T->CheckNum().isEmpty() || UpperChars(T->CheckNum()) == QLatin1String("N/A"))
            T->SetCheckNum(v.isEmpty() ? QString() : ExtractCheckNumber(v));
    }

    // 8. Memo, continued over the columns "<base>2", "<base>3"... when its caption ends in "1".
    if (!Config.MemoField.isEmpty()) {
        const QString v = value(Config.MemoField);
        if (!v.isEmpty()) {
            T->SetMemo(v);
            T->SetRawMemo(v);
        }
        const QString &caption = Config.MemoField;
        if (caption.endsWith(QLatin1Char('1')) && !caption.startsWith(QLatin1String("Field"))) {
            const QString base = caption.left(caption.size() - 1);
            QString rawMemo = T->RawMemo();
            QString more;
            for (int k = 2; TryCSVFieldValue(base + QString::number(k), Header, Row, more); ++k)
                rawMemo += QLatin1Char(' ') + more;
            T->SetRawMemo(rawMemo);
            T->SetMemo(rawMemo);
        }
        if (T->CheckNum().isEmpty())
            T->SetCheckNum(ExtractCheckNumber(v));
    }

    // 9. Plain texts.
    struct PlainText {
        const QString &caption;
        void (TParsedTransaction::*set)(const QString &);
    };
    const PlainText plain[] = {
        {Config.CategoryField, &TParsedTransaction::SetRawCategory},
        {Config.TagField, &TParsedTransaction::SetRawTag},
        {Config.ParentClassField, &TParsedTransaction::SetParentClass},
        {Config.ClassField, &TParsedTransaction::SetRawClass},
        {Config.IIFTypeField, &TParsedTransaction::SetIIFType},
        {Config.InvItemFIeld, &TParsedTransaction::SetInvItem},
        {Config.AddressField, &TParsedTransaction::SetAddress},
        {Config.ClearedField, &TParsedTransaction::SetCleared},
        {Config.ReimbursedField, &TParsedTransaction::SetReimbursed},
        {Config.InvestmentActionField, &TParsedTransaction::SetInvestmentAction},
    };
    for (const PlainText &p : plain) {
        if (p.caption.isEmpty())
            continue;
        const QString v = value(p.caption);
        if (!v.isEmpty())
            (T->*p.set)(v);
    }

    // 10. Security.
    if (!Config.SecurityNameField.isEmpty()) {
        const QString v = value(Config.SecurityNameField);
        if (!v.isEmpty()) {
            T->SetSecurityName(v);
            T->SetSecurityType(QStringLiteral("INTERNAL"));
            T->RegisterSecurityByName();
        }
    }
    if (!Config.TickerField.isEmpty()) {
        const QString v = value(Config.TickerField);
        if (!v.isEmpty()) {
            T->SetTicker(v);
            T->RegisterSecurityByName();
        }
    }

    // 11. Numbers (0 for a cell that is no number).
    if (!Config.PriceField.isEmpty())
        T->SetPrice(StrToAmount(value(Config.PriceField)));
    if (!Config.QuantityField.isEmpty())
        T->SetQuantity(StrToAmount(value(Config.QuantityField)));
    if (!Config.CommissionField.isEmpty())
        T->SetCommission(std::fabs(StrToAmount(value(Config.CommissionField))));
    if (!Config.AmountTransferredField.isEmpty())
        T->SetAmountTransferred(StrToAmount(value(Config.AmountTransferredField)));
    if (!Config.BalanceField.isEmpty())
        T->SetBalance(StrToAmount(value(Config.BalanceField)));

    // 12. Account.
    const QString bank = Config.BankIDField.isEmpty() ? QString() : value(Config.BankIDField);
    const QString name = Config.AccountField.isEmpty() ? QString() : Trim(value(Config.AccountField));
    const QString id = Config.AccountIDField.isEmpty() ? QString() : value(Config.AccountIDField);
    QString currency = Config.CurrencyField.isEmpty() ? QString() : value(Config.CurrencyField);
    if (currency.size() != 3 || IsIntegerText(currency))
        currency.clear();
    const QString rawType = Config.AccountTypeField.isEmpty() ? QString() : Trim(value(Config.AccountTypeField));
    if (!bank.isEmpty() || !name.isEmpty() || !rawType.isEmpty() || !id.isEmpty() || !currency.isEmpty()) {
        TParsedAccount *account = T->AssignAccount(TParsedAccount::GetAccountLabel(name, id, rawType), aLabel);
        if (account) {
            account->SetAccountName(name);
            account->SetAccountRawType(rawType);
            if (!rawType.isEmpty())
                account->SetAccountType(TParsedAccount::GetAccountType(rawType));
            if (account->AccountType() == 0)
                account->SetAccountType(TParsedAccount::GetAccountType(name));
            account->SetBankID(bank);
            account->SetAccountID(id);
            account->SetCurrency(currency);
        }
    } else {
        T->AssignAccount(TParsedAccount::GetAccountLabel(QString(), QString(), QString()), aLabel);
    }

    // 13. Splits: the column's caption is the part's category, its cell the part's amount.
    for (int k = 1; k <= 8; ++k) {
        const QString &caption = *Config.SplitField(k);
        if (caption.isEmpty())
            continue;
        auto *P = new TParsedTransaction();
        P->SetCategory(k);
        P->SetRawCategory(caption);
        P->SetRawName(T->RawName());
        if (ParseLenient(value(caption), x))
            P->SetSplitAmount(x);
        T->AddSplitTransaction(P);
    }

    // 14. Investment fields.
    if (T->Price() != 0 || T->Quantity() != 0) {
        if (T->SecurityName().isEmpty() && !T->RawMemo().isEmpty()) {
            QString m = UpperChars(T->RawMemo());
            const QString at = QStringLiteral("@");
            m = ReplaceFirst(m, QStringLiteral(" WASH SALE "), at);
            m = ReplaceFirst(m, QStringLiteral(" SPONS ADR "), at);
            m = ReplaceFirst(m, QStringLiteral(" CL A "), at);
            const qsizetype p = m.indexOf(at);
            if (p >= 0)
                T->SetSecurityName(Trim(m.left(p)));
        }
        if (T->InvestmentAction().isEmpty()) {
            const QString u = UpperChars(T->TransType());
            if (u == QLatin1String("BUY") || u == QLatin1String("SELL") || u == QLatin1String("PURCHASE") ||
                u == QLatin1String("SALE"))
                T->SetInvestmentAction(T->TransType());
        }
        const QString action = UpperChars(T->InvestmentAction());
        if (action == QLatin1String("SALE") || action == QLatin1String("SOLD"))
            T->SetInvestmentAction(QStringLiteral("SELL"));
        else if (action == QLatin1String("PURCHASE") || action == QLatin1String("BOUGHT"))
            T->SetInvestmentAction(QStringLiteral("BUY"));
        if (!T->SecurityName().isEmpty() && T->InvestmentAction().isEmpty()) {
            if (T->Amount() > 0)
                T->SetInvestmentAction(QStringLiteral("BUY"));
            else if (T->Amount() < 0)
                T->SetInvestmentAction(QStringLiteral("SELL"));
        }
        T->SetQuantity(std::fabs(T->Quantity()));
        T->SetPrice(std::fabs(T->Price()));
    }

    return T->isTouched() && (T->Date() != 0 || T->Amount() != 0 || T->Quantity() != 0);
}
