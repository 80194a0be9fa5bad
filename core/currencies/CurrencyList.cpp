/*
 * Keeps one process-wide list of "CODE=Description" lines for currency codes, built on demand from
 * two static tables. The favourites are added first, then the full alphabetical table; that second
 * pass goes through AddCurrency, which overwrites the favourites' lines where they stand instead
 * of duplicating them. Lookups and updates scan the list by the text before the first "=",
 * ignoring case. GetList builds and fills the list, while AddCurrency only creates empty storage
 * when it is still missing.
 */
#include "core/currencies/CurrencyList.h"

#include "core/text/TextUtils.h"

#include <memory>

namespace {

// Being a function-local static, the pointer is constructed on the first call and stays null until
// GetList or AddCurrency makes the list. GetList tests for that null state to decide whether to
// fill the list.
std::unique_ptr<QStringList> &CurrencyValues()
{
    static std::unique_ptr<QStringList> list;
    return list;
}

// The line index of Code in list (ASCII case ignored), -1 when absent.
qsizetype IndexOfCode(const QStringList &list, const QString &Code)
{
    // The scan is linear, and the length test runs first so that a shorter code never matches as a
    // prefix: "US" against "USD=..." gives eq 3 against size 2 and fails. A line without "=" gives
    // eq -1 and never matches.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString &line = list.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq == Code.size() && QStringView(line).first(eq).compare(Code, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// These are the entries of the built-in tables. Both pointers refer to string literals, so an
// entry owns nothing and needs no freeing.
struct CurrencyEntry {
    const char *Code;
    const char *Description; // UTF-8
};

// Every code in alphabetical order.
const CurrencyEntry AllCurrencies[] = {
    {"AED", "United Arab Emirates Dirham"},
    {"AFN", "Afghanistan Afghani"},
    {"ALL", "Albania Lek"},
    {"AMD", "Armenia Dram"},
    {"ANG", "Netherlands Antilles Guilder"},
    {"AOA", "Angola Kwanza"},
    {"ARS", "Argentina Peso"},
    {"AUD", "Australia Dollar"},
    {"AWG", "Aruba Guilder"},
    {"AZN", "Azerbaijan New Manat"},
    {"BAM", "Bosnia and Herzegovina Convertible Marka"},
    {"BBD", "Barbados Dollar"},
    {"BDT", "Bangladesh Taka"},
    {"BGN", "Bulgaria Lev"},
    {"BHD", "Bahrain Dinar"},
    {"BIF", "Burundi Franc"},
    {"BMD", "Bermuda Dollar"},
    {"BND", "Brunei Darussalam Dollar"},
    {"BOB", "Bolivia Boliviano"},
    {"BRL", "Brazil Real"},
    {"BSD", "Bahamas Dollar"},
    {"BTN", "Bhutan Ngultrum"},
    {"BWP", "Botswana Pula"},
    {"BYR", "Belarus Ruble"},
    {"BZD", "Belize Dollar"},
    {"CAD", "Canada Dollar"},
    {"CDF", "Congo/Kinshasa Franc"},
    {"CHF", "Switzerland Franc"},
    {"CLP", "Chile Peso"},
    {"CNY", "China Yuan Renminbi"},
    {"COP", "Colombia Peso"},
    {"CRC", "Costa Rica Colon"},
    {"CUC", "Cuba Convertible Peso"},
    {"CUP", "Cuba Peso"},
    {"CVE", "Cape Verde Escudo"},
    {"CZK", "Czech Republic Koruna"},
    {"DJF", "Djibouti Franc"},
    {"DKK", "Denmark Krone"},
    {"DOP", "Dominican Republic Peso"},
    {"DZD", "Algeria Dinar"},
    {"EGP", "Egypt Pound"},
    {"ERN", "Eritrea Nakfa"},
    {"ETB", "Ethiopia Birr"},
    {"EUR", "Euro Member Countries"},
    {"FJD", "Fiji Dollar"},
    {"FKP", "Falkland Islands (Malvinas) Pound"},
    {"GBP", "United Kingdom Pound"},
    {"GEL", "Georgia Lari"},
    {"GGP", "Guernsey Pound"},
    {"GHS", "Ghana Cedi"},
    {"GIP", "Gibraltar Pound"},
    {"GMD", "Gambia Dalasi"},
    {"GNF", "Guinea Franc"},
    {"GTQ", "Guatemala Quetzal"},
    {"GYD", "Guyana Dollar"},
    {"HKD", "Hong Kong Dollar"},
    {"HNL", "Honduras Lempira"},
    {"HRK", "Croatia Kuna"},
    {"HTG", "Haiti Gourde"},
    {"HUF", "Hungary Forint"},
    {"IDR", "Indonesia Rupiah"},
    {"ILS", "Israel Shekel"},
    {"IMP", "Isle of Man Pound"},
    {"INR", "India Rupee"},
    {"IQD", "Iraq Dinar"},
    {"IRR", "Iran Rial"},
    {"ISK", "Iceland Krona"},
    {"JEP", "Jersey Pound"},
    {"JMD", "Jamaica Dollar"},
    {"JOD", "Jordan Dinar"},
    {"JPY", "Japan Yen"},
    {"KES", "Kenya Shilling"},
    {"KGS", "Kyrgyzstan Som"},
    {"KHR", "Cambodia Riel"},
    {"KMF", "Comoros Franc"},
    {"KPW", "Korea (North) Won"},
    {"KRW", "Korea (South) Won"},
    {"KWD", "Kuwait Dinar"},
    {"KYD", "Cayman Islands Dollar"},
    {"KZT", "Kazakhstan Tenge"},
    {"LAK", "Laos Kip"},
    {"LBP", "Lebanon Pound"},
    {"LKR", "Sri Lanka Rupee"},
    {"LRD", "Liberia Dollar"},
    {"LSL", "Lesotho Loti"},
    {"LTL", "Lithuania Litas"},
    {"LVL", "Latvia Lat"},
    {"LYD", "Libya Dinar"},
    {"MAD", "Morocco Dirham"},
    {"MDL", "Moldova Leu"},
    {"MGA", "Madagascar Ariary"},
    {"MKD", "Macedonia Denar"},
    {"MMK", "Myanmar (Burma) Kyat"},
    {"MNT", "Mongolia Tughrik"},
    {"MOP", "Macau Pataca"},
    {"MRO", "Mauritania Ouguiya"},
    {"MUR", "Mauritius Rupee"},
    {"MVR", "Maldives (Maldive Islands) Rufiyaa"},
    {"MWK", "Malawi Kwacha"},
    {"MXN", "Mexico Peso"},
    {"MXP", "Mexico Peso (old)"},
    {"MYR", "Malaysia Ringgit"},
    {"MZN", "Mozambique Metical"},
    {"NAD", "Namibia Dollar"},
    {"NGN", "Nigeria Naira"},
    {"NIO", "Nicaragua Cordoba"},
    {"NOK", "Norway Krone"},
    {"NPR", "Nepal Rupee"},
    {"NZD", "New Zealand Dollar"},
    {"OMR", "Oman Rial"},
    {"PAB", "Panama Balboa"},
    {"PEN", "Peru Nuevo Sol"},
    {"PGK", "Papua New Guinea Kina"},
    {"PHP", "Philippines Peso"},
    {"PKR", "Pakistan Rupee"},
    {"PLN", "Poland Zloty"},
    {"PLZ", "Poland Zloty (old)"},
    {"PYG", "Paraguay Guarani"},
    {"QAR", "Qatar Riyal"},
    {"RON", "Romania New Leu"},
    {"RSD", "Serbia Dinar"},
    {"RUB", "Russia Ruble"},
    {"RWF", "Rwanda Franc"},
    {"SAR", "Saudi Arabia Riyal"},
    {"SBD", "Solomon Islands Dollar"},
    {"SCR", "Seychelles Rupee"},
    {"SDG", "Sudan Pound"},
    {"SEK", "Sweden Krona"},
    {"SGD", "Singapore Dollar"},
    {"SHP", "Saint Helena Pound"},
    {"SLL", "Sierra Leone Leone"},
    {"SOS", "Somalia Shilling"},
    {"SPL", "Seborga Luigino"},
    {"SRD", "Suriname Dollar"},
    {"STD", "S\xC3\xA3o Principe and Tome Dobra"},
    {"SVC", "El Salvador Colon"},
    {"SYP", "Syria Pound"},
    {"SZL", "Swaziland Lilangeni"},
    {"THB", "Thailand Baht"},
    {"TJS", "Tajikistan Somoni"},
    {"TMT", "Turkmenistan Manat"},
    {"TND", "Tunisia Dinar"},
    {"TOP", "Tonga Pa'anga"},
    {"TRY", "Turkey Lira"},
    {"TTD", "Trinidad and Tobago Dollar"},
    {"TVD", "Tuvalu Dollar"},
    {"TWD", "Taiwan New Dollar"},
    {"TZS", "Tanzania Shilling"},
    {"UAH", "Ukraine Hryvnia"},
    {"UGX", "Uganda Shilling"},
    {"USD", "United States Dollar"},
    {"UYU", "Uruguay Peso"},
    {"UZS", "Uzbekistan Som"},
    {"VEF", "Venezuela Bolivar"},
    {"VND", "Viet Nam Dong"},
    {"VUV", "Vanuatu Vatu"},
    {"WST", "Samoa Tala"},
    {"XAF", "Communaut\xC3\xA9 Financi\xC3\xA8re Africaine (BEAC) CFA Franc\xC2\xA0" "BEAC"},
    {"XCD", "East Caribbean Dollar"},
    {"XDR", "International Monetary Fund (IMF) Special Drawing Rights"},
    {"XOF", "Communaut\xC3\xA9 Financi\xC3\xA8re Africaine (BCEAO) Franc"},
    {"XPF", "Comptoirs Fran\xC3\xA7" "ais du Pacifique (CFP) Franc"},
    {"YER", "Yemen Rial"},
    {"ZAR", "South Africa Rand"},
    {"ZMK", "Zambia Kwacha"},
    {"ZWD", "Zimbabwe Dollar"},
};

// Listed first, in this order.
const char *const FavouriteCurrencies[] = {"USD", "GBP", "EUR", "AUD", "CAD", "NZD", "BRL"};

// Finds a favourite's description in AllCurrencies by exact, case-sensitive comparison. A code
// that is not in the table yields an empty description.
QString DescriptionOf(const char *code)
{
    for (const CurrencyEntry &e : AllCurrencies) {
        if (qstrcmp(e.Code, code) == 0)
            return QString::fromUtf8(e.Description);
    }
    return QString();
}

} // namespace

const QStringList &TCurrencyList::GetList()
{
    // A list already created by AddCurrency counts as made, so InitCurrencyList is not run in that
    // case. The list then holds only what was added.
    if (!CurrencyValues()) {
        CurrencyValues() = std::make_unique<QStringList>();
        InitCurrencyList();
    }
    return *CurrencyValues();
}

void TCurrencyList::InitCurrencyList()
{
    // Favourites are appended first so they head the list. The second loop meets them again, and
    // AddCurrency replaces each of their lines at its index, so every code appears once and the
    // favourites keep their order.
    for (const char *code : FavouriteCurrencies)
        AddCurrency(QLatin1String(code), DescriptionOf(code));
    for (const CurrencyEntry &e : AllCurrencies)
        AddCurrency(QLatin1String(e.Code), QString::fromUtf8(e.Description));
}

void TCurrencyList::AddCurrency(const QString &Currency, const QString &Description)
{
    if (!CurrencyValues())
        CurrencyValues() = std::make_unique<QStringList>();
    QStringList &list = *CurrencyValues();
    // The code is stored with the caller's case. Lookups ignore case, so "usd" and "USD" address
    // the same line.
    const QString line = Currency + QLatin1Char('=') + Description;
    // Replacing at the found index keeps a code's position in the list. This is what keeps the
    // favourites at the top after the full table has been added.
    const qsizetype at = IndexOfCode(list, Currency);
    if (at >= 0)
        list[at] = line;
    else
        list.append(line);
}

QString TCurrencyList::GetDescription(const QString &Currency)
{
    // This guards the empty code, which IndexOfCode would otherwise match against any line that
    // starts with "=".
    if (Currency.isEmpty())
        return QString();
    // Going through GetList means the first lookup builds the list.
    const QStringList &list = GetList();
    const qsizetype at = IndexOfCode(list, Currency);
    // The matched line starts with exactly Currency.size() characters of code, so mid skips those
    // and the "=". For example, "usd" finds "USD=United States Dollar", and mid(4) answers "United
    // States Dollar".
    return at < 0 ? QString() : list.at(at).mid(Currency.size() + 1);
}
