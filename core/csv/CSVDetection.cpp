#include "core/csv/CSVDetection.h"

#include "core/csv/CSVParser.h"
#include "core/dates/DateHelper.h"
#include "core/dates/RegionalSettings.h"
#include "core/text/AmountHelper.h"
#include "core/text/MatchHelper.h"
#include "core/text/TextUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Keyword lists, each one comma text of quoted keywords as TMatchHelper takes them.

const QString CaptionKeywords = QStringLiteral(
    "\"DATE\",\"DATUM\",\"POST\",\"TRANS\",\"TRAN\",\"DIA\",\"Data Mov\",\"Data do\","
    "\"DATE OF TRANSACTION\",\"POST DATE\",\"EFF DATE\",\"DATE OF\",\"OKFDATUM\","
    "\"COMPLETION TIME\",\"TRANSACTION DATE\",\"POSTING DATE\",\"ENTRY DATE\",\"VALUEDATE\","
    "\"Dt balancete\",\"Dt. movimento\",\"DATA\",\"DATE DE L'OPÉRATION\",\"DATE D'INSCRIPTION\","
    "\"POSTED\",\"DATEDE\",\"EFFECTIVE\",\"TRANS DATE\",\"Дата\",\"日付\",\"TXN DATE\","
    "\"BOKFDATUM\",\"FECHA\",\"DATE PAID\",\"TRANSMMDD\",\"RECEIVED BY US\",\"DUE DATE\","
    "\"Dt. Contábil\",\"DATE POSTED\",\"Buchungsdatum\",\"Valutadatum\",\"VALUATIONDATE\","
    "\"FECHAPROC\",\"FECHAVALOR\",\"FECHATRANS\",\"FECHAENTRADA\",\"EFF\",\"OF TRANSACTION\","
    "\"POSTING\",\"Datum\",\"transactie\",\"boeking\",\"DATE DE\",\"TXN\",\"OPER\",\"LIQ\","
    "\"BOOKED AND\",\"OPERAZIONE\",\"COMPLETION\",\"AMOUNT\",\"transaksiebedrag\",\"Valor\","
    "\"Bedrag\",\"MONTANT\",\"TRANSACTION AMOUNT\",\"BELOPP\",\"Připsáno\",\"Cantidad\","
    "\"TRANS AMOUNT\",\"menge\",\"wert\",\"net\",\"MUTASI\",\"量\",\"Betrag\",\"USD\","
    "\"Movimento\",\"CHARGES\",\"DEBIT\",\"WITHDRAWAL\",\"WTHDRAWAL\",\"WITHDRAWN\","
    "\"MONEY OUT\",\"SUBTRACT\",\"FROM YOUR\",\"PAYMENT\",\"Retrait\",\"PAID OUT\","
    "\"Subtractions\",\"DÉBIT\",\"ChequesDebits\",\"CHEQUE DEBIT\",\"saídas\",\"débitos\","
    "\"Débit\",\"CARGOS\",\"DEBIT AMOUNT\",\"USCITE\",\"DEBITS\",\"MONTO DEL RETIRO\","
    "\"RETIRO\",\"CHEQUE/DEBIT\",\"DŽBITO\",\"D_BITO\",\"DBITO\",\"AMOUNT DEBIT\",\"Zahlung\","
    "\"zurücktreten\",\"Расход\",\"soll\",\"Ausgabe\",\"subtract\",\"支払総額\",\"DÉBITO\","
    "\"EXPENSE\",\"PAYMENTS\",\"CREDIT\",\"DEPOSIT\",\"MONEY IN\",\"ADDED\",\"ADDITION\","
    "\"TO YOUR\",\"RECEIPT\",\"Dépôt\",\"PAID IN\",\"CRÉDITO\",\"DepositsCredits\","
    "\"DEPOSIT CREDIT\",\"entrada\",\"créditos\",\"Crédit\",\"CRÉDIT\",\"ABONOS\","
    "\"CREDIT AMOUNT\",\"ENTRATE\",\"CREDITS\",\"MONTO DEL DEPOSITO\",\"DEPOSIT/CREDIT\","
    "\"entradas\",\"Kredit\",\"CRŽDITO\",\"CR_DITO\",\"CRDITO\",\"Credit Amount\","
    "\"Amount credit\",\"paid in\",\"money in\",\"Deposit\",\"Приход\",\"amount added\","
    "\"DETAILS\",\"DESCRIPTION\",\"MEMO\",\"NARRATIVE\",\"Merchant Name\",\"SOURCE\","
    "\"LOCATION\",\"TRANSACTION\",\"beskrywing\",\"eskrivning\",\"HISTÓRICO\",\"PARTICULARS\","
    "\"ACTIVITY DESCRIPTION\",\"Payment type and details\",\"Nome do\",\"Favorecido\","
    "\"Libell\",\"Merchant Name or Transaction Description\",\"TEXT\",\"DESCRIZIONE\","
    "\"Descripción\",\"DESCRIPCION\",\"ACTIVITY\",\"DESCRIÇÃO\",\"Transaktion\",\"Lançamento\","
    "\"descrição\",\"TRANSACTION TYPE\",\"TYPE\",\"GST TYPE\",\"payee\",\"name\","
    "\"VENDOR NAME\",\"vendor\",\"Naam\",\"Empfaenger\",\"Beguenstigter\","
    "\"Zahlungspflichtiger\",\"merchant\",\"CATEGORY\",\"Ledger\",\"CODE\",\"Kategori\","
    "\"CHECK\",\"CHEQUE\",\"SERIAL NO\",\"SERIAL\",\"Nr. Doc.\",\"NUMBER\",\"CHECK NO.\","
    "\"CHECK NUMBER\",\"chkref\",\"docnum\",\"Schecknummer\",\"Numéro de mouvement\","
    "\"Nœmero de Referencia\",\"Nmero de Referencia\",\"N_mero de Referencia\",\"Dcto\","
    "\"Instrument No\",\"DRAFTNUMBER\",\"CK NUM\",\"CHECKNBR\",\"BALANCE\",\"SOLDE\",\"saldo\","
    "\"RESULTING BALANCE\",\"STATEMENT BALANCE\",\"ANCIEN SOLDE\",\"BOOKED BALANCE\","
    "\"NEWBALANCE\",\"ACCOUNTBALANCE\"");

const QString KwCredit = QStringLiteral(
    "\"PAYMENTS\",\"CREDIT\",\"DEPOSIT\",\"MONEY IN\",\"ADDED\",\"ADDITION\",\"TO YOUR\","
    "\"RECEIPT\",\"Dépôt\",\"PAID IN\",\"CRÉDITO\",\"DepositsCredits\",\"DEPOSIT CREDIT\","
    "\"entrada\",\"créditos\",\"Crédit\",\"CRÉDIT\",\"ABONOS\",\"CREDIT AMOUNT\",\"ENTRATE\","
    "\"CREDITS\",\"MONTO DEL DEPOSITO\",\"DEPOSIT/CREDIT\",\"entradas\",\"Kredit\",\"CRŽDITO\","
    "\"CR_DITO\",\"CRDITO\",\"Credit Amount\",\"Amount credit\",\"paid in\",\"money in\","
    "\"Deposit\",\"Приход\",\"amount added\"");

const QString KwDebit = QStringLiteral(
    "\"CHARGES\",\"DEBIT\",\"WITHDRAWAL\",\"WTHDRAWAL\",\"WITHDRAWN\",\"MONEY OUT\","
    "\"SUBTRACT\",\"FROM YOUR\",\"PAYMENT\",\"Retrait\",\"PAID OUT\",\"Subtractions\",\"DÉBIT\","
    "\"ChequesDebits\",\"CHEQUE DEBIT\",\"saídas\",\"débitos\",\"Débit\",\"CARGOS\","
    "\"DEBIT AMOUNT\",\"USCITE\",\"DEBITS\",\"MONTO DEL RETIRO\",\"RETIRO\",\"CHEQUE/DEBIT\","
    "\"DŽBITO\",\"D_BITO\",\"DBITO\",\"AMOUNT DEBIT\",\"Zahlung\",\"zurücktreten\",\"Расход\","
    "\"soll\",\"Ausgabe\",\"subtract\",\"支払総額\",\"DÉBITO\",\"EXPENSE\"");

// The amount words; the date column's negative list takes them without the currency codes.
const QString KwAmountWords = QStringLiteral(
    "\"AMOUNT\",\"transaksiebedrag\",\"Valor\",\"Bedrag\",\"MONTANT\",\"TRANSACTION AMOUNT\","
    "\"BELOPP\",\"Připsáno\",\"Cantidad\",\"TRANS AMOUNT\",\"menge\",\"wert\",\"net\","
    "\"MUTASI\",\"量\",\"Betrag\",\"USD\",\"Movimento\"");
const QString KwAmount =
    KwAmountWords + QStringLiteral(",\"EUR\",\"GBP\",\"CAD\",\"AUD\",\"NZD\",\"BRL\",\"AED\"");

const QString KwCheck = QStringLiteral(
    "\"CHECK\",\"CHEQUE\",\"SERIAL NO\",\"SERIAL\",\"Nr. Doc.\",\"NUMBER\",\"CHECK NO.\","
    "\"CHECK NUMBER\",\"chkref\",\"docnum\",\"Schecknummer\",\"Numéro de mouvement\","
    "\"Nœmero de Referencia\",\"Nmero de Referencia\",\"N_mero de Referencia\",\"Dcto\","
    "\"Instrument No\",\"DRAFTNUMBER\",\"CK NUM\",\"CHECKNBR\"");

const QString NegCheck = QStringLiteral(
    "\"VENDOR\",\"account #\",\"account number\",\"acc. #\",\"acc. number\",\"acct. number\","
    "\"accountnumber\"");

const QString KwName = QStringLiteral(
    "\"payee\",\"name\",\"VENDOR NAME\",\"vendor\",\"Naam\",\"Empfaenger\",\"Beguenstigter\","
    "\"Zahlungspflichtiger\",\"merchant\",\"Transaktion\"");

const QString KwBalance = QStringLiteral(
    "\"BALANCE\",\"SOLDE\",\"saldo\",\"RESULTING BALANCE\",\"STATEMENT BALANCE\","
    "\"ANCIEN SOLDE\",\"BOOKED BALANCE\",\"NEWBALANCE\",\"ACCOUNTBALANCE\"");

const QString KwCurrency = QStringLiteral(
    "\"CCY\",\"Currency\",\"MONEDA\",\"DEVISE\",\"Валюта\"");

const QString KwAccount = QStringLiteral(
    "\"APACCOUNT\",\"account name\",\"acct. name\",\"acc. name\",\"account\",\"Nom du compte\","
    "\"accountname\"");

const QString KwCategory = QStringLiteral(
    "\"CATEGORY\",\"Ledger\",\"CODE\",\"Kategori\"");

const QString NegCategory = QStringLiteral(
    "\"ITEM\"");

const QString KwTag = QStringLiteral(
    "\"TAG\"");

const QString KwAccountType = QStringLiteral(
    "\"ACCOUNT TYPE\",\"Тип счета\"");

const QString KwAddress = QStringLiteral(
    "\"ADDRESS\"");

const QString KwBankId = QStringLiteral(
    "\"BANKID\"");

const QString KwGross = QStringLiteral(
    "\"GROSS\"");

const QString KwFee = QStringLiteral(
    "\"FEE\"");

const QString KwType = QStringLiteral(
    "\"TRANSACTIONTYPE\",\"CRDR\",\"DRCR\",\"CrŽditoDŽbito\",\"CrditoDbito\",\"Cr_ditoD_bito\","
    "\"DEBITCREDIT\",\"DEBITCREDITFLAG\",\"TYPE\",\"BAICODE\"");

const QString KwCleared = QStringLiteral(
    "\"CLEARED\",\"RECONCILED\"");

const QString KwReference = QStringLiteral(
    "\"FITID\",\"Reference ID\",\"Transaction ID\",\"Reference\",\"Ref\",\"Референс\","
    "\"Referenz\",\"REFERENCIA\",\"REF\"");

const QString KwReimbursed = QStringLiteral(
    "\"reimbursed\"");

const QString KwInvestmentAction = QStringLiteral(
    "\"investmentaction\",\"action\"");

const QString KwPrice = QStringLiteral(
    "\"price\",\"COURS\",\"unit value\"");

const QString KwSecurity = QStringLiteral(
    "\"security name\",\"symbol\",\"fund\",\"investment option\",\"security\"");

const QString KwQuantity = QStringLiteral(
    "\"quantity\",\"qty\",\"shares\",\"QUANTITE\",\"UNITS\"");

const QString KwCommission = QStringLiteral(
    "\"commission\",\"fees\"");

const QString KwTransferred = QStringLiteral(
    "\"transferred\"");

const QString KwItem = QStringLiteral(
    "\"ITEM\"");

const QString KwTicker = QStringLiteral(
    "\"TICKER\",\"SYMBOL\"");

const QString KwDate1 = QStringLiteral(
    "\"DATE\",\"DATUM\",\"POST\",\"TRANS\",\"TRAN\",\"DIA\",\"Data Mov\",\"Data do\","
    "\"DATE OF TRANSACTION\",\"POST DATE\",\"EFF DATE\",\"DATE OF\",\"OKFDATUM\","
    "\"COMPLETION TIME\",\"TRANSACTION DATE\",\"POSTING DATE\",\"ENTRY DATE\",\"VALUEDATE\","
    "\"Dt balancete\",\"Dt. movimento\",\"DATA\",\"DATE DE L'OPÉRATION\",\"DATE D'INSCRIPTION\","
    "\"POSTED\",\"DATEDE\",\"EFFECTIVE\",\"TRANS DATE\",\"Дата\",\"日付\",\"TXN DATE\","
    "\"BOKFDATUM\",\"FECHA\",\"DATE PAID\",\"TRANSMMDD\",\"RECEIVED BY US\",\"DUE DATE\","
    "\"Dt. Contábil\",\"DATE POSTED\",\"Buchungsdatum\",\"Valutadatum\",\"VALUATIONDATE\","
    "\"FECHAPROC\",\"FECHAVALOR\",\"FECHATRANS\",\"FECHAENTRADA\"");

const QString KwDate2 = QStringLiteral(
    "\"DATE\",\"DATUM\",\"DIA\",\"Data Mov\",\"Data do\",\"data\",\"DATE DE\",\"BOKFDATUM\","
    "\"OKFDATUM\",\"EFF\",\"TRANS\",\"FECHA\",\"MMDD\",\"EFFECT\",\"Txn\",\"DtContábil\","
    "\"COMPLETION TIME\"");

const QString KwDate3 = QStringLiteral(
    "\"DATE\",\"DATUM\",\"DIA\",\"Data Mov\",\"Data do\",\"DATE DE\",\"BOKFDATUM\",\"OKFDATUM\","
    "\"TRANSACTION DATE\",\"Data Valuta\",\"FECHA\",\"MMDD\",\"TANGGAL\",\"Buchungsdatum\","
    "\"Valutadatum\",\"COMPLETION TIME\"");

const QString KwMemo = QStringLiteral(
    "\"DETAILS\",\"DESCRIPTION\",\"MEMO\",\"NARRATIVE\",\"Merchant Name\",\"SOURCE\","
    "\"LOCATION\",\"TRANSACTION\",\"beskrywing\",\"HISTÓRICO\",\"Histórico\",\"PARTICULARS\","
    "\"Descrição\",\"ACTIVITY DESCRIPTION\",\"Payment type and details\",\"Payments Credits\","
    "\"Purchases Cash Advances\",\"Favorecido\",\"DESCRIPTION DE L'OPÉRATION\",\"Omschrijving\","
    "\"Libell\",\"Destination\",\"MERCHANT NAME OR TRANSACTION DESCRIPTION\",\"eskrivning\","
    "\"TEXT\",\"DESCRIZIONE\",\"Popis transakce\",\"Descripción\",\"PAYMENT PURPOSE\","
    "\"ACTIVITY\",\"Transaktion\",\"TRANSACTION DESCRIPTION\",\"DETAIL\",\"ADDITIONAL\","
    "\"Lançamento\",\"KETERANGAN\",\"NOM\",\"DESC\",\"Buchungstext\",\"Opération\",\"Nome do\","
    "\"Merchant Name or Transaction Description\",\"DESCRIPCION\",\"DESCRIÇÃO\",\"descrição\"");

// A caption holding any debit, credit, amount or balance word is never the date column.
const QString NegDate = KwDebit + QLatin1Char(',') + KwCredit + QLatin1Char(',') + KwAmountWords + QLatin1Char(',') +
                        KwBalance;

// Captions that never feed a field (each pass lets the first one it finds join the taken list).
const QString ExclusionKeywords =
    QStringLiteral("\"Debit Card No.\",\"vreemde valuta\",\"in euro's\",\"PAYMENT METHOD\",\"PAYMENT DUE DATE\"");

// Cell values that mark a row as debit or credit; a value counts when it ends one of them.
const QString DebitCreditWords =
    QStringLiteral("CRDITO,DBITO,CRŽDITO,DŽBITO,DÉBIT,CRÉDIT,DEBIT,CREDIT,CHARGE,CR,DR,KREDIT,D,BIJ,AF,CRÉDITO,DÉBITO,CHK,DEP,");

// Where the header's keyword targets put their columns, in the order every pass calls them.
enum TargetId {
    tgDate, tgCredit, tgDebit, tgAmount, tgCheck, tgName, tgMemo, tgBalance, tgCurrency, tgAccount, tgCategory,
    tgTag, tgAccountType, tgAddress, tgBankId, tgGross, tgFee, tgType, tgCleared, tgReference, tgReimbursed,
    tgInvestmentAction, tgPrice, tgSecurity, tgQuantity, tgCommission, tgTransferred, tgItem, tgTicker, TargetCount
};

struct HeaderTarget {
    const QString *keywords; // the date target's lists change with the pass
    const QString *negative;
    bool negativeStart;
};

const HeaderTarget &Target(int id)
{
    static const QString none;
    static const HeaderTarget targets[TargetCount] = {
        {&KwDate1, &NegDate, false},       {&KwCredit, &none, false},      {&KwDebit, &none, false},
        {&KwAmount, &none, false},         {&KwCheck, &NegCheck, false},   {&KwName, &none, false},
        {&KwMemo, &none, false},           {&KwBalance, &none, false},     {&KwCurrency, &none, false},
        {&KwAccount, &none, false},        {&KwCategory, &NegCategory, true}, {&KwTag, &none, false},
        {&KwAccountType, &none, false},    {&KwAddress, &none, false},     {&KwBankId, &none, false},
        {&KwGross, &none, false},          {&KwFee, &none, false},         {&KwType, &none, false},
        {&KwCleared, &none, false},        {&KwReference, &none, false},   {&KwReimbursed, &none, false},
        {&KwInvestmentAction, &none, false}, {&KwPrice, &none, false},     {&KwSecurity, &none, false},
        {&KwQuantity, &none, false},       {&KwCommission, &none, false},  {&KwTransferred, &none, false},
        {&KwItem, &none, false},           {&KwTicker, &none, false},
    };
    return targets[id];
}

QList<QChar> &SeparatorList()
{
    static QList<QChar> list;
    return list;
}

QList<QChar> DefaultSeparators()
{
    return {QLatin1Char(','), QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char('|')};
}

bool ContainsCaption(const QStringList &list, const QString &caption)
{
    for (const QString &s : list)
        if (s.compare(caption, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void RemoveCaption(QStringList &list, const QString &caption)
{
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list.at(i).compare(caption, Qt::CaseInsensitive) == 0)
            list.removeAt(i);
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

const QList<QChar> &CSVSeparators()
{
    QList<QChar> &list = SeparatorList();
    if (list.isEmpty())
        list = DefaultSeparators();
    return list;
}

const QList<QChar> &CSVSeparatorsPreferring(QChar Separator)
{
    CSVSeparators();
    QList<QChar> &list = SeparatorList();
    const qsizetype at = list.indexOf(Separator);
    if (at != 0) {
        if (at > 0)
            list.removeAt(at);
        list.prepend(Separator);
    }
    return list;
}

void ResetCSVSeparators()
{
    SeparatorList() = DefaultSeparators();
}

QChar DetectCSVSeparator(const QStringList &Lines, QChar Default)
{
    if (Lines.isEmpty())
        return Default;
    const QList<QChar> candidates = CSVSeparatorsPreferring(Default);
    const qsizetype lineCount = std::min<qsizetype>(20, Lines.size());
    QChar best = Default;
    qsizetype bestTotal = -1;
    QStringList fields;
    for (QChar candidate : candidates) {
        qsizetype total = 0;
        for (qsizetype i = 0; i < lineCount; ++i) {
            SplitCSVLine(ReplaceAll(Lines.at(i), QStringLiteral("; ; ; ; ,"), QString()), fields, candidate);
            total += fields.size();
        }
        if (total > bestTotal) {
            bestTotal = total;
            best = candidate;
        }
    }
    return best;
}

int FindCSVHeaderLine(const QStringList &Lines, QChar Separator)
{
    const QString fixedLayout = QStringLiteral("Date,Libellé,Montant(EUROS),Montant(FRANCS)");
    for (qsizetype i = 0; i < std::min<qsizetype>(22, Lines.size()); ++i) {
        QString line = Lines.at(i);
        line.replace(QLatin1Char(';'), QLatin1Char(','));
        if (line == fixedLayout)
            return int(i);
    }

    int Best = 0;
    int Result = 0;
    QString Sig, PrevSig;
    QStringList Fields, PrevFields;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const QString &line = Lines.at(i);
        if (TMatchHelper::Match(line, QStringLiteral("OPENING BALANCE"), false, true))
            continue;
        if (line.size() > 5 && (line.at(5) == QLatin1Char(' ') || line.at(5) == QLatin1Char(':')) &&
            TMatchHelper::Match(line, QStringLiteral("TOTAL"), false, true))
            continue;
        SplitCSVLine(line, Fields, Separator);
        if (Sig.isEmpty() && i > 0) {
            CSVRowSignature(Fields, QStringLiteral("E"), Sig);
            SplitCSVLine(Lines.at(i - 1), PrevFields, Separator);
            CSVRowSignature(PrevFields, QStringLiteral("E"), PrevSig);
            if ((PrevSig.startsWith(QLatin1String("ND")) || PrevSig.startsWith(QLatin1String("SD"))) &&
                TMatchHelper::Match(Sig, QStringLiteral("D"), false, true)) {
                Result = int(i);
                continue;
            }
        }
        if (AllCSVFieldsEmpty(Fields))
            continue;
        int score = 0;
        for (const QString &f : std::as_const(Fields)) {
            if (f.isEmpty())
                continue;
            if (TDateHelper::IsDate(f) || IsAmount(f)) {
                score = -1000;
                break;
            }
            if (TMatchHelper::Match(f, CaptionKeywords, false, false))
                ++score;
        }
        if (score > Best && score > 2) {
            Best = score;
            Result = int(i);
        }
        if (i > 1000)
            break;
    }
    return Result;
}

bool CSVHasHeader(const QStringList &Lines, QChar Separator, int StartLine)
{
    if (StartLine < 1 || Lines.size() < StartLine)
        return false;
    const QString &L = Lines.at(StartLine - 1);
    if (Trim(QString(L).remove(Separator)).isEmpty())
        return false;
    QStringList fields;
    SplitCSVLine(L, fields, Separator);
    for (const QString &f : std::as_const(fields)) {
        if (f.isEmpty())
            continue;
        const QChar first = f.front();
        const QChar last = f.back();
        const bool numberStart = first == QLatin1Char('(') || first == QLatin1Char('-') || IsDigit(first);
        const bool numberEnd = last == QLatin1Char('(') || last == QLatin1Char(')') || last == QLatin1Char('-') ||
                               IsDigit(last);
        if (numberStart && numberEnd)
            return false;
    }
    return true;
}

void CSVRowSignature(const QStringList &Row, const QString &Filler, QString &Signature)
{
    Signature.clear();
    const QChar decimal = RegionalSettings::current().decimalSeparator;
    for (const QString &field : Row) {
        const QString f = Trim(field);
        if (f.isEmpty()) {
            Signature += Filler;
            continue;
        }
        try {
            TDateTime d = 0;
            double v = 0;
            if (TDateHelper::ConvertDate(f, d, 0)) {
                Signature += QLatin1Char('D');
            } else if (TryParseAmount(f, v, true)) {
                const bool fraction = v != std::trunc(v) || f.contains(QLatin1Char('.')) ||
                                      (decimal != QLatin1Char('.') && f.contains(decimal));
                Signature += fraction ? QLatin1Char('F') : QLatin1Char('N');
            } else {
                Signature += QLatin1Char('S');
            }
        } catch (...) {
            Signature += QLatin1Char('S');
        }
    }
}

void DetectCSVColumnsByHeader(const QStringList &Lines, TCSVConfig &Config)
{
    ResetCSVColumns(Config, Config);
    if (Lines.isEmpty())
        return;
    QStringList Names;
    GetCSVColumnNames(Lines, Names, Config);
    QStringList Taken;
    int found[TargetCount];
    std::fill(std::begin(found), std::end(found), -1);

    for (int pass = 1; pass <= 3; ++pass) {
        const bool exact = pass == 1;
        const bool startWith = pass != 3;
        TMatchHelper::MatchList(Names, ExclusionKeywords, exact, startWith, QString(), &Taken, QString(), false, false);
        for (int id = 0; id < TargetCount; ++id) {
            if (found[id] >= 0)
                continue;
            if (id == tgAmount && (found[tgCredit] >= 0 || found[tgDebit] >= 0))
                continue;
            const HeaderTarget &t = Target(id);
            const QString &keywords = id != tgDate ? *t.keywords : pass == 1 ? KwDate1 : pass == 2 ? KwDate2 : KwDate3;
            found[id] = TMatchHelper::MatchList(Names, keywords, exact, startWith, QString(), &Taken, *t.negative,
                                                t.negativeStart, false);
        }
    }

    // A lone debit or credit column is the amount column.
    if ((found[tgDebit] >= 0) != (found[tgCredit] >= 0) && found[tgAmount] < 0) {
        found[tgAmount] = found[tgDebit] >= 0 ? found[tgDebit] : found[tgCredit];
        found[tgDebit] = -1;
        found[tgCredit] = -1;
    }

    auto assign = [&](int id, QString &field) {
        if (found[id] >= 0)
            field = Names.at(found[id]);
    };
    assign(tgDate, Config.DateField);
    assign(tgMemo, Config.MemoField);
    assign(tgCheck, Config.CheckField);
    assign(tgAmount, Config.AmountField);
    assign(tgCredit, Config.AmountInField);
    assign(tgDebit, Config.AmountOutField);
    assign(tgReference, Config.ReferenceField);
    assign(tgAccount, Config.AccountField);
    assign(tgAccountType, Config.AccountTypeField);
    assign(tgAddress, Config.AddressField);
    assign(tgCategory, Config.CategoryField);
    assign(tgTag, Config.TagField);
    assign(tgCleared, Config.ClearedField);
    assign(tgReimbursed, Config.ReimbursedField);
    assign(tgInvestmentAction, Config.InvestmentActionField);
    assign(tgSecurity, Config.SecurityNameField);
    assign(tgPrice, Config.PriceField);
    assign(tgQuantity, Config.QuantityField);
    assign(tgCommission, Config.CommissionField);
    assign(tgTransferred, Config.AmountTransferredField);
    assign(tgCurrency, Config.CurrencyField);
    assign(tgBankId, Config.BankIDField);
    assign(tgType, Config.ColumnTypeField);
    assign(tgBalance, Config.BalanceField);
    assign(tgName, Config.NameField);
    assign(tgItem, Config.InvItemFIeld);
    assign(tgTicker, Config.TickerField);
    if (found[tgGross] >= 0 && found[tgFee] >= 0) {
        assign(tgGross, Config.Split1Field);
        assign(tgFee, Config.Split2Field);
    }
}

bool DetectCSVColumnsByContent(const QStringList &Lines, TCSVConfig &Config)
{
    if (Lines.isEmpty())
        return false;
    QStringList Names;
    GetCSVColumnNames(Lines, Names, Config);
    QStringList Taken;
    MappedCSVColumns(Config, Taken);
    const QString DateOrder = TDateHelper::GetCurrentDateFormat();
    const qsizetype s = CSVFirstDataIndex(Config);
    if (s >= Lines.size())
        return false;
    const QChar decimal = RegionalSettings::current().decimalSeparator;

    QString Candidate1, Candidate2;
    QString TextColumn;
    qsizetype TextLength = 0;
    bool TypeDropped = false;
    QStringList Row;

    auto isDebitCreditWord = [](const QString &v) { return ContainsStr(DebitCreditWords, v + QLatin1Char(',')); };
    auto noAmountColumn = [&Config] {
        return Config.AmountField.isEmpty() && Config.AmountInField.isEmpty() && Config.AmountOutField.isEmpty();
    };

    for (qsizetype i = s; i < Lines.size(); ++i) {
        const QString &line = Lines.at(i);
        if (TMatchHelper::Match(line, QStringLiteral("OPENING BALANCE"), false, false))
            continue;
        SplitCSVRow(line, Row, Config.CFieldSeparator, Names.size());
        bool RowClaimed = false;
        for (qsizetype c = 0; c < Names.size(); ++c) {
            const QString n = Names.at(c);
            const QString v = UpperChars(Trim(Row.at(c)));
            if (v.isEmpty())
                continue;
            // A type column whose values are no debit/credit marks is given up.
            if (ContainsCaption(Taken, n) && n == Config.ColumnTypeField && !isDebitCreditWord(v) &&
                !UpperChars(n).contains(QLatin1String("BAI")) && !UpperChars(n).contains(QLatin1String("CODE"))) {
                Config.ColumnTypeField.clear();
                RemoveCaption(Taken, n);
                TypeDropped = true;
            }
            if (ContainsCaption(Taken, n))
                continue;
            double amount = 0;
            const bool Amt = TryParseAmount(NormalizeAmountText(v), amount, true);
            TDateTime d = 0;
            if (TDateHelper::ConvertDate(v, d, DateOrder, 0)) {
                if (Config.DateField.isEmpty()) {
                    Config.DateField = n;
                    Taken.append(n);
                }
                continue;
            }
            if (noAmountColumn() && Amt && Candidate2.isEmpty() && !RowClaimed) {
                try {
                    const QString t = NormalizeAmountText(v);
                    const int len = int(t.size());
                    const int dot = Pos(QStringLiteral("."), t);
                    const int comma = Pos(QStringLiteral(","), t);
                    bool money = dot == len - 2 || comma == len - 2;
                    if (!money && !Candidate1.isEmpty() && c >= 2 && Names.at(c - 1) == Candidate1)
                        money = true;
                    if (!money && decimal != QLatin1Char('.') && Pos(QString(decimal), t) == int(v.size()) - 2)
                        money = true;
                    if (money) {
                        if (n == Candidate1 || n == Candidate2) {
                            RowClaimed = true;
                        } else if (Candidate1.isEmpty()) {
                            Candidate1 = n;
                            RowClaimed = true;
                        } else if (Candidate2.isEmpty() && n != Candidate1) {
                            Candidate2 = n;
                            RowClaimed = true;
                        }
                    }
                } catch (...) {
                }
                continue;
            }
            if (v == QLatin1String("*") && Config.ClearedField.isEmpty()) {
                Config.ClearedField = n;
                Taken.append(n);
            } else if (v.size() == 3 && ContainsStr(QStringLiteral("EUR,USD,CAD,AUD,GBP,"), v + QLatin1Char(',')) &&
                       Config.CurrencyField.isEmpty()) {
                // A currency code: left alone.
            } else if (isDebitCreditWord(v) && (!noAmountColumn() || !Candidate1.isEmpty()) &&
                       Config.ColumnTypeField.isEmpty() && !TypeDropped) {
                Config.ColumnTypeField = n;
                Taken.append(n);
            } else if (!Amt && !TDateHelper::IsDate(v) && !IsExponentAmount(v) &&
                       (TypeDropped || !TMatchHelper::Match(n, QStringLiteral("TYPE"), false, false)) &&
                       !TMatchHelper::Match(n, QStringLiteral("\"FLAG\",\"AMOUNT\",\"DATE\""), false, false) &&
                       Config.MemoField.isEmpty() && Config.NameField.isEmpty()) {
                if (v.size() > TextLength) {
                    TextColumn = n;
                    TextLength = v.size();
                }
            }
        }
        if (Taken.size() >= Names.size())
            return true;
    }

    if (!Candidate1.isEmpty() && !Candidate2.isEmpty()) {
        Config.AmountOutField = Candidate1;
        Config.AmountInField = Candidate2;
        Taken.append(Candidate1);
        Taken.append(Candidate2);
    } else if (!Candidate1.isEmpty()) {
        Config.AmountField = Candidate1;
        Taken.append(Candidate1);
    }
    if (Config.MemoField.isEmpty() && !TextColumn.isEmpty())
        Config.MemoField = TextColumn;
    return false;
}

void DetectCSVConfig(const QStringList &Lines, const QString &aDateFormat, TCSVConfig &Config)
{
    // The reader drops leading blank lines before it counts lines: detection counts the same way.
    QStringList text = Lines;
    RemoveLeadingEmptyLines(text);
    InitCSVConfig(Config);
    Config.CDateFormat = aDateFormat;
    Config.CFieldSeparator = DetectCSVSeparator(text, RegionalSettings::current().listSeparator);
    Config.StartLine = FindCSVHeaderLine(text, Config.CFieldSeparator) + 1;
    Config.CHasHeader = CSVHasHeader(text, Config.CFieldSeparator, Config.StartLine);
    if (Config.CHasHeader) {
        DetectCSVColumnsByHeader(text, Config);
        DetectCSVColumnsByContent(text, Config);
        Config.ReadyWithoutReview = true;
    } else {
        Config.ReadyWithoutReview = DetectCSVColumnsByContent(text, Config);
    }
}
