/*
 * Recognises dates in free text and keeps the process-wide date settings that recognition uses.
 * All settings live in one DateState that is reached only through State(), which fills it by
 * calling Reset on first use, so every getter and setter sees initialised values. ConvertDate
 * upper-cases the text and strips times, time zones, weekdays, ordinal suffixes and marks. It
 * turns blanks, dots, commas and other separators into "/", splits the text into three parts and
 * tries the orders from GetDefaultDateFormats, starting with the requested one. FindDate,
 * FindDateRange, TwoDatesTogether and IsDate pick out candidate text and pass it to ConvertDate.
 */
#include "core/dates/DateHelper.h"

#include <QList>
#include <QPair>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "core/dates/Clock.h"
#include "core/text/MatchHelper.h"
#include "core/text/NumberText.h"
#include "core/dates/RegionalSettings.h"
#include "core/text/TextUtils.h"

namespace {

// Holds every setting shared by the TDateHelper methods. The field defaults only matter until
// Reset runs; Reset then replaces the orders with entries of the order list such as "m/d/y".
struct DateState {
    bool initialised = false;
    int defaultYear = 0;
    int referenceYear = 0;
    QString preferredOrder = QStringLiteral("M/D/Y");
    QString confirmedOrder = QStringLiteral("M/D/Y");
    bool dotSeparatorEnabled = true;
    // Built lazily by GetDefaultDateFormats and dropped by Reset; the empty optional means the
    // list has not been built yet.
    std::optional<QStringList> orderList;
    // Cached result of GetDateSeparators; ConsiderDotAsSeparator and Reset drop it so that the
    // next call rebuilds it with the current dot setting.
    std::optional<QStringList> separatorList;
};

DateState &State()
{
    // Function-local static, so the state is created on the first call to any TDateHelper method
    // that needs it.
    static DateState state;
    if (!state.initialised) {
        // The flag is set before Reset runs because Reset calls State() again. Those nested calls
        // must return the same object without starting Reset a second time.
        state.initialised = true;
        TDateHelper::Reset();
    }
    return state;
}

// Comma-separated candidate list handed to TMatchHelper::Match by IsMonthAbbreviation.
const QString kMonthAbbrevCandidates = QStringLiteral("JAN,FEB,MAR,APR,MAY,JUN,JUL,AUG,SEP,OCT,NOV,DEC");

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A text that, made English, is exactly one of the twelve English abbreviations once
// punctuation and blanks are dropped.
bool IsMonthAbbreviation(const QString &s)
{
    return TMatchHelper::Match(TDateHelper::MonthToEnglish(s), kMonthAbbrevCandidates, true, false, QString());
}

// Removes the first occurrence of an ordinal suffix that directly follows a digit
// ("1ST", "2ND", "3RD", "4TH"); the same letters inside a word ("AUGUST", "AGOSTO") stay.
QString RemoveOrdinalSuffix(const QString &s, const QString &suffix)
{
    // Search start for indexOf; it moves past each hit that is not preceded by a digit.
    qsizetype from = 0;
    while (true) {
        const qsizetype i = s.indexOf(suffix, from);
        if (i < 0)
            return s;
        // A hit at index 0 has no character before it and is kept. For "AUGUST 1ST" and suffix
        // "ST", the "ST" inside AUGUST follows a "U" and is skipped; the next one follows "1" and
        // is removed, giving "AUGUST 1".
        if (i > 0 && IsAsciiDigit(s.at(i - 1))) {
            QString r = s;
            r.remove(i, suffix.size());
            return r;
        }
        from = i + 1;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Word lists
// ---------------------------------------------------------------------------------------

const QStringList &TDateHelper::EnglishMonthNames()
{
    // Indexes 0..11 stand for months 1..12; LocateMonth returns index + 1.
    static const QStringList names{"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    return names;
}

const QStringList &TDateHelper::EnglishMonthAbbrevs()
{
    static const QStringList names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return names;
}

const QStringList &TDateHelper::WeekdayAbbrevs()
{
    // ConvertDate strips the abbreviation with the same index right after the full name, so
    // "MONDAY" goes as a whole and leaves no "DAY" behind.
    static const QStringList names{"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    return names;
}

const QStringList &TDateHelper::WeekdayNames()
{
    static const QStringList names{"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
    return names;
}

// ---------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------

void TDateHelper::Reset()
{
    // When Reset is reached from State() the flag is already set, so this call returns the object
    // being initialised.
    DateState &s = State();
    s.orderList.reset();
    s.separatorList.reset();
    s.dotSeparatorEnabled = true;
    s.preferredOrder = QStringLiteral("M/D/Y");
    s.confirmedOrder = QStringLiteral("M/D/Y");
    // The reference year comes from the clock first, and the default year copies it, so both start
    // as the calendar year.
    InitCurrentYear();
    s.defaultYear = s.referenceYear;
    // A regional format that starts with a year falls back to "M/D/Y". Any other format maps by
    // its first letter: "dd.MM.yyyy" becomes "d/m/y". A format with no d or m first letter ends up
    // at index 0, "m/d/y".
    const QString systemFormat = RegionalSettings::current().shortDateFormat;
    if (UpperChars(systemFormat.left(1)) == QLatin1String("Y"))
        SetPreferredDateFormat(QStringLiteral("M/D/Y"));
    else
        SetPreferredDateFormat(systemFormat);
}

// The index order matters: ConvertDate tries the orders cyclically from the requested one, and
// orderUsed reports indexes into this list.
const QStringList &TDateHelper::GetDefaultDateFormats()
{
    DateState &s = State();
    if (!s.orderList)
        s.orderList = QStringList{QStringLiteral("m/d/y"), QStringLiteral("d/m/y"), QStringLiteral("y/m/d")};
    return *s.orderList;
}

const QStringList &TDateHelper::GetDateSeparators()
{
    DateState &s = State();
    if (!s.separatorList) {
        QStringList list;
        // The regional separator comes first when it is set; a null character adds nothing. The
        // lambda below keeps the list free of duplicates, so a regional "/" is not listed twice.
        const QChar systemSeparator = RegionalSettings::current().dateSeparator;
        if (!systemSeparator.isNull())
            list << QString(systemSeparator);
        const auto addUnlessPresent = [&list](const QString &sep) {
            if (!list.contains(sep))
                list << sep;
        };
        addUnlessPresent(QStringLiteral("/"));
        addUnlessPresent(QStringLiteral("-"));
        if (s.dotSeparatorEnabled)
            addUnlessPresent(QStringLiteral("."));
        addUnlessPresent(QStringLiteral("'"));
        s.separatorList = list;
    }
    return *s.separatorList;
}

int TDateHelper::GetDateFormatIndex(const QString &aShortDateFormat)
{
    // The empty argument stands for the preferred order, trimmed.
    const QString text = aShortDateFormat.isEmpty() ? Trim(State().preferredOrder) : aShortDateFormat;
    if (text.isEmpty())
        return -1;
    // Only the first letter counts, compared lower-case: "YYYY-MM-DD" gives 'y' and index 2, and
    // "DD.MM.YYYY" gives index 1. Any other first letter gives -1.
    const QChar first = text.at(0).toLower();
    const QStringList &orders = GetDefaultDateFormats();
    for (int i = 0; i < orders.size(); ++i) {
        if (!orders.at(i).isEmpty() && orders.at(i).at(0) == first)
            return i;
    }
    return -1;
}

QString TDateHelper::GetDateFormatByIndex(int i, const QStringList *list)
{
    // A negative index, such as the -1 from GetDateFormatIndex, becomes 0, so an unrecognised
    // format text reads as "m/d/y".
    if (i < 0)
        i = 0;
    const QStringList &l = list ? *list : GetDefaultDateFormats();
    if (i >= l.size())
        return QString();
    return l.at(i);
}

QString TDateHelper::GetCurrentDateFormat()
{
    // The preferred order mapped to its list entry, so "M/D/Y" comes back as "m/d/y".
    return GetDateFormatByIndex(GetDateFormatIndex(QString()), nullptr);
}

void TDateHelper::SetPreferredDateFormat(const QString &s)
{
    DateState &st = State();
    // Stores the list entry rather than s itself. For example, "dd/MM/yyyy" is stored as "d/m/y",
    // and the confirmed order is reset to match it.
    st.preferredOrder = GetDateFormatByIndex(GetDateFormatIndex(s), nullptr);
    st.confirmedOrder = st.preferredOrder;
}

QString TDateHelper::PreferredDateFormat()
{
    return State().preferredOrder;
}

void TDateHelper::SetConfirmedDateFormat(const QString &s)
{
    // Stored as given without mapping; RescanNeeded compares by first letter only, so its case and
    // form do not matter there.
    State().confirmedOrder = s;
}

QString TDateHelper::ConfirmedDateFormat()
{
    return State().confirmedOrder;
}

bool TDateHelper::RescanNeeded()
{
    const DateState &s = State();
    // Comparing indexes rather than texts means "D/M/Y" and "d/m/y" count as the same order.
    return GetDateFormatIndex(s.preferredOrder) != GetDateFormatIndex(s.confirmedOrder);
}

void TDateHelper::SetConfirmedAsPreferredDateFormat()
{
    DateState &s = State();
    // After this, RescanNeeded answers false until the confirmed order changes again.
    s.preferredOrder = s.confirmedOrder;
}

int TDateHelper::CurrentYear()
{
    return State().referenceYear;
}

void TDateHelper::SetCurrentYear(int y)
{
    State().referenceYear = y;
}

void TDateHelper::InitCurrentYear()
{
    // Only the two-digit-year window in ConvertDate reads this value. Its confirmation step reads
    // the clock directly.
    State().referenceYear = Clock::CurrentYear();
}

int TDateHelper::DefaultYear()
{
    return State().defaultYear;
}

void TDateHelper::SetDefaultYear(int y)
{
    State().defaultYear = y;
}

void TDateHelper::ConsiderDotAsSeparator(bool value)
{
    DateState &s = State();
    s.dotSeparatorEnabled = value;
    // Drops the cached separator list so that the next GetDateSeparators call adds or leaves out
    // ".".
    s.separatorList.reset();
}

bool TDateHelper::IsDotConsideredAsSeparator()
{
    return State().dotSeparatorEnabled;
}

QString TDateHelper::NormalizeDateFormat(const QString &s)
{
    QString r;
    for (const QChar c : s) {
        // Quotes already present are dropped, so that quoting is not doubled. For example,
        // "dd.MM.yyyy" becomes dd"."MM"."yyyy.
        if (c == QLatin1Char('"'))
            continue;
        const char16_t u = c.unicode();
        if (u == 'd' || u == 'D' || u == 'm' || u == 'M' || u == 'y' || u == 'Y') {
            r += c;
        } else {
            r += QLatin1Char('"');
            r += c;
            r += QLatin1Char('"');
        }
    }
    return r;
}

// ---------------------------------------------------------------------------------------
// Month names
// ---------------------------------------------------------------------------------------

QString TDateHelper::MonthToEnglish(const QString &s)
{
    struct Replacement {
        const char16_t *from;
        const char16_t *to;
    };
    // Each step replaces only the first occurrence of its pattern, case ignored.
    static const Replacement steps[] = {
        // Afrikaans
        {u"Januarie", u"January"}, {u"Februarie", u"February"}, {u"Maart", u"March"}, {u"Mei", u"May"},
        {u"Junie", u"June"}, {u"Julie", u"July"}, {u"Augustus", u"August"}, {u"Desember", u"December"},
        // Portuguese
        {u"janeiro", u"January"}, {u"fevereiro", u"February"}, {u"mar\u00E7o", u"March"}, {u"abril", u"April"},
        {u"maio", u"May"}, {u"junho", u"June"}, {u"julho", u"July"}, {u"agosto", u"August"},
        {u"setembro", u"September"}, {u"outubro", u"October"}, {u"novembro", u"November"},
        {u"dezembro", u"December"},
        // Spanish
        {u"enero", u"January"}, {u"febrero", u"February"}, {u"marzo", u"March"}, {u"abril", u"April"},
        {u"mayo", u"May"}, {u"junio", u"June"}, {u"julio", u"July"}, {u"agosto", u"August"},
        {u"septiembre", u"September"}, {u"octubre", u"October"}, {u"noviembre", u"November"},
        {u"diciembre", u"December"},
        // French
        {u"janvier", u"January"}, {u"f\u00E9vrier", u"February"}, {u"mars", u"March"}, {u"avril", u"April"},
        {u"mai", u"May"}, {u"juin", u"June"}, {u"juillet", u"July"}, {u"ao\u00FBt", u"August"},
        {u"septembre", u"September"}, {u"octobre", u"October"}, {u"novembre", u"November"},
        {u"d\u00E9cembre", u"December"},
        // Abbreviations, including texts decoded with the wrong code page
        {u"f\u017Dvr", u"Feb"}, {u"f\u00E9v", u"Feb"}, {u"fev", u"Feb"}, {u"avr", u"Apr"}, {u"ao\u00FB", u"Aug"},
        {u"ao\u017Et", u"Aug"}, {u"aou", u"Aug"}, {u"ago", u"Aug"}, {u"d\u00E9c", u"Dec"}, {u"d\u017Dc", u"Dec"},
        {u"dic", u"Dec"}, {u"juin", u"Jun"}, {u"juil", u"Jul"}, {u"abr", u"apr"}, {u"marzo", u"mar"},
    };
    // Applied after the other lists. "JUNIO" and "JUNIE" are already "June" by then, so "Juni"
    // does not cut them short.
    static const Replacement german[] = {
        {u"M\u00E4rz", u"March"}, {u"MYE", u"May"},         {u"Juni", u"June"},
        {u"Juli", u"July"},       {u"Oktober", u"October"}, {u"Dezember", u"December"},
    };
    using Pairs = QList<QPair<QString, QString>>;
    // Converts the UTF-16 literals into QString pairs. The static pairs below are built only on
    // the first call.
    const auto build = [](const Replacement *begin, const Replacement *end) {
        Pairs pairs;
        for (const Replacement *r = begin; r != end; ++r)
            pairs.append({QString::fromUtf16(r->from), QString::fromUtf16(r->to)});
        return pairs;
    };
    static const Pairs firstSteps = build(std::begin(steps), std::end(steps));
    static const Pairs germanSteps = build(std::begin(german), std::end(german));

    // Every pattern holds letters: a text without any is left as it is.
    if (std::none_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); }))
        return s;

    QString r = s;
    // Each step replaces at most one occurrence. In "enero a enero" only the first "enero" becomes
    // "January".
    for (const auto &step : firstSteps)
        r = ReplaceFirst(r, step.first, step.second, Qt::CaseInsensitive);
    // German
    if (!UpperChars(r).contains(QLatin1String("JANUARY")))
        r = ReplaceFirst(r, QStringLiteral("Januar"), QStringLiteral("January"), Qt::CaseInsensitive);
    if (!UpperChars(r).contains(QLatin1String("FEBRUARY")))
        r = ReplaceFirst(r, QStringLiteral("Februar"), QStringLiteral("February"), Qt::CaseInsensitive);
    for (const auto &step : germanSteps)
        r = ReplaceFirst(r, step.first, step.second, Qt::CaseInsensitive);
    return r;
}

int TDateHelper::LocateMonth(const QString &s)
{
    // Translated, upper-cased and trimmed first. Fewer than three letters gives 0, so "MA" cannot
    // pick March or May.
    const QString word = Trim(UpperAscii(MonthToEnglish(s)));
    if (word.size() < 3)
        return 0;
    const RegionalSettings &regional = RegionalSettings::current();
    // The word must be a prefix of the upper-cased name, so "SEPT" matches "SEPTEMBER" but a
    // longer word such as "JANUARY5" matches nothing. The size check covers regional lists with
    // fewer than twelve entries.
    const auto isPrefixOf = [&word](const QStringList &names, int index) {
        if (index >= names.size())
            return false;
        return UpperChars(names.at(index)).startsWith(word);
    };
    // Months are tried in calendar order, with all four lists checked for each month, so the
    // earliest month that matches wins. "MAR" gives 3 before May is tried, and "JUN" gives 6.
    for (int n = 0; n < 12; ++n) {
        if (isPrefixOf(EnglishMonthAbbrevs(), n) || isPrefixOf(EnglishMonthNames(), n)
            || isPrefixOf(regional.shortMonthNames, n) || isPrefixOf(regional.longMonthNames, n))
            return n + 1;
    }
    return 0;
}

bool TDateHelper::HasMonth(const QString &s)
{
    const int m = LocateMonth(s);
    return m >= 1 && m <= 12;
}

// ---------------------------------------------------------------------------------------
// ConvertDate
// ---------------------------------------------------------------------------------------

bool TDateHelper::ConvertDate(const QString &s, TDateTime &aDate, const QString &aDateFormat, int YearToUse,
                              bool *yearMissing)
{
    // The order index is discarded; callers that need it use the overload below.
    int orderUsed = -1;
    return ConvertDate(s, aDate, aDateFormat, YearToUse, orderUsed, yearMissing);
}

bool TDateHelper::ConvertDate(const QString &s, TDateTime &aDate, const QString &aDateFormat, int YearToUse,
                              int &orderUsed, bool *yearMissing)
{
    orderUsed = -1;
    // Preparation
    if (yearMissing)
        *yearMissing = false;
    // The untouched input; the confirmation step checks whether it held "/", "." or "-".
    const QString received = s;
    QString t = UpperChars(s);
    // Cleared first, so every false answer leaves aDate at 0.
    aDate = 0;
    bool monthAsWord = false;
    // Read from the clock, not from CurrentYear(), so SetCurrentYear does not move the
    // confirmation window below.
    const int thisYear = Clock::CurrentYear();

    if (t.contains(QLatin1String("BALANCE")))
        return false;
    // Only 0 is replaced. A negative YearToUse stays negative, so a day-and-month text fails when
    // the parts are counted.
    if (YearToUse == 0)
        YearToUse = DefaultYear();
    const QString order = aDateFormat.isEmpty() ? PreferredDateFormat() : aDateFormat;

    // A clock time after a blank or a "T" (or at the very start) ends the date.
    {
        // Positions from Pos are 1-based, and 0 means not found. For "01/05/2024 13:45" the colon
        // is at 14 and the blank at 11. Since 14 - 11 = 3, the text is cut to "01/05/2024". A
        // colon more than two characters after the blank cuts nothing.
        const int colon = Pos(QStringLiteral(":"), t);
        if (colon > 0) {
            int b = 0;
            for (int i = colon - 1; i >= 1; --i) {
                const QChar c = t.at(i - 1);
                if (c == QLatin1Char(' ') || c == QLatin1Char('T')) {
                    b = i;
                    break;
                }
            }
            if (colon > b && colon - b <= 3)
                t = Copy(t, 1, b - 1);
        }
    }

    // A time-zone comment such as "... (UTC+01:00)".
    {
        const int blank = Pos(QStringLiteral(" "), t);
        const int paren = Pos(QStringLiteral("("), t);
        const int utc = Pos(QStringLiteral("UTC"), t);
        // Requires the order blank, "(", "UTC", as in "05/01/2024 (UTC+01:00)", which is cut to
        // "05/01/2024".
        if (blank > 0 && blank < paren && paren < utc)
            t = Copy(t, 1, blank - 1);
    }

    // Weekdays.
    for (int i = 0; i < 7; ++i) {
        // Name before abbreviation for the same day, so "TUESDAY" is removed whole and not as
        // "TUE" plus "SDAY".
        t = ReplaceFirst(t, WeekdayNames().at(i), QString(), Qt::CaseInsensitive);
        t = ReplaceFirst(t, WeekdayAbbrevs().at(i), QString(), Qt::CaseInsensitive);
    }
    t = Trim(t);

    // A clock time hh:mm:ss anywhere.
    {
        const int g = Pos(QStringLiteral(":"), t);
        // Catches a time that the first cut missed because no blank or "T" precedes it. In
        // "05.01.2024-10:20:30" the colons are at 14 and 17 and all three pairs are numbers, so
        // the eight characters "10:20:30" become one blank.
        if (g >= 3 && Pos(QStringLiteral(":"), t, g + 1) == g + 3) {
            const bool digits = StrToIntDef(Copy(t, g - 2, 2), -1) >= 0 && StrToIntDef(Copy(t, g + 1, 2), -1) >= 0
                                && StrToIntDef(Copy(t, g + 4, 2), -1) >= 0;
            if (digits)
                t = Copy(t, 1, g - 3) + QLatin1Char(' ') + CopyFrom(t, g + 6);
        }
    }

    // Time-zone abbreviations. Those that hold a shorter one ("HAST" holds "AST", "CHST" holds
    // "HST") come before it, or only the shorter one would go and leave a letter behind.
    static const QStringList zones{"HAST", "AST", "EST", "EDT", "CST",  "CDT", "MST", "MDT", "PST", "PDT",
                                   "AKST", "AKDT", "CHST", "HST", "HADT", "SST", "SDT"};
    for (const QString &zone : zones)
        t = ReplaceFirst(t, zone, QStringLiteral(" "));

    // Marks and suffixes.
    t.remove(QLatin1Char('#'));
    // Turning the first hyphen into "/" here makes the text hold a slash, which switches off the
    // dot and blank rules below; the remaining hyphens become "/" later through the separator
    // list.
    t = ReplaceFirst(t, QStringLiteral(" - "), QStringLiteral("/"));
    t = ReplaceFirst(t, QStringLiteral("-"), QStringLiteral("/"));
    t = ReplaceFirst(t, QStringLiteral("/ "), QStringLiteral("/"));
    t = RemoveOrdinalSuffix(t, QStringLiteral("ST"));
    // Runs before the "DE " removal, so a "DE" followed by a blank and "C" becomes "DEC" instead
    // of being dropped. The next line then removes only the first remaining "DE ", as in "5 DE
    // ENERO" giving "5 ENERO".
    t.replace(QLatin1String("DE C"), QLatin1String("DEC"));
    t = ReplaceFirst(t, QStringLiteral("DE "), QString());
    t = RemoveOrdinalSuffix(t, QStringLiteral("ND"));
    t = RemoveOrdinalSuffix(t, QStringLiteral("RD"));
    // Longest first, so "THUR" goes whole before "THU" could leave its "R"; the "TH" suffix rule
    // then only removes "TH" directly after a digit.
    t = ReplaceFirst(t, QStringLiteral("THURSDAY"), QString());
    t = ReplaceFirst(t, QStringLiteral("THUR"), QString());
    t = ReplaceFirst(t, QStringLiteral("THU"), QString());
    t = RemoveOrdinalSuffix(t, QStringLiteral("TH"));
    // An apostrophe becomes a part separator, as in "JAN '24" giving "JAN /24"; at most three
    // apostrophes are handled.
    t = ReplaceFirst(t, QStringLiteral("' "), QStringLiteral("/"));
    t = ReplaceFirst(t, QStringLiteral("'"), QStringLiteral("/"));
    t = ReplaceFirst(t, QStringLiteral("'"), QStringLiteral("/"));
    t.remove(QChar(0x00C2));
    t.remove(QChar(0x00A0));
    t.remove(QLatin1Char('*'));
    // Blanks after commas go first, so the later comma split yields no part that starts with a
    // blank.
    t.replace(QLatin1String(", "), QLatin1String(","));

    const bool dotsEnabled = IsDotConsideredAsSeparator();
    const QString slash = QStringLiteral("/");
    const QString comma = QStringLiteral(",");

    // A dot after a month or a small number separates the parts.
    {
        // Only for texts without "/" or ",". For "JAN. 5" the dot is at 4 and "JAN" is a month
        // abbreviation, so every dot becomes "/". A number before the dot must be below 13, and
        // dots must be enabled.
        const int h = Pos(QStringLiteral("."), t);
        if (h > 1 && !t.contains(slash) && !t.contains(comma)) {
            const QString first = Copy(t, 1, h - 1);
            if ((IsMonthAbbreviation(first) || (StrToIntDef(first, 99) < 13 && dotsEnabled))
                && StrToIntDef(Trim(CopyFrom(t, h + 2)), 0) < 32)
                t.replace(QLatin1Char('.'), QLatin1Char('/'));
        }
    }

    // Blanks between date parts.
    const auto smallNumberOrMonth = [](const QString &x) {
        return IsMonthAbbreviation(x) || StrToIntDef(x, 99) < 13;
    };
    const auto blanksToSlashes = [&t]() { t.replace(QLatin1Char(' '), QLatin1Char('/')); };
    {
        // Each of the three rules below turns every blank into "/". This one takes "5 JAN": the
        // rest "JAN" is a month and "5" is below 32, giving "5/JAN".
        const int blank = Pos(QStringLiteral(" "), t);
        if (blank > 1 && !t.contains(slash) && !t.contains(comma)) {
            const QString rest = CopyFrom(t, blank + 1);
            if (smallNumberOrMonth(rest)
                && (Pos(QStringLiteral(" "), CopyFrom(rest, 2)) > 0 || StrToIntDef(Copy(t, 1, blank - 1), 99) < 32))
                blanksToSlashes();
        }
    }
    {
        const int blank = Pos(QStringLiteral(" "), t);
        if (blank > 1) {
            const QString first = Copy(t, 1, blank - 1);
            const QString rest = CopyFrom(t, blank + 1);
            const int restBlank = Pos(QStringLiteral(" "), rest);
            // A small number or month, then two more words, the last a positive number: "JAN 5
            // 2024" becomes "JAN/5/2024".
            if (smallNumberOrMonth(first) && restBlank > 0 && StrToIntDef(CopyFrom(rest, restBlank + 1), 0) > 0)
                blanksToSlashes();
        }
    }
    {
        const int blank = Pos(QStringLiteral(" "), t);
        if (blank > 1) {
            const QString first = Copy(t, 1, blank - 1);
            const QString rest = CopyFrom(t, blank + 1);
            // Exactly two words, one a small number or month and the other below 32: "MAY 5"
            // becomes "MAY/5".
            if ((smallNumberOrMonth(first) && StrToIntDef(rest, 99) < 32)
                || (smallNumberOrMonth(rest) && StrToIntDef(first, 99) < 32))
                blanksToSlashes();
        }
    }
    // Blanks that no rule turned into "/" are dropped; the digit and letter split below separates
    // glued parts again.
    t.remove(QLatin1Char(' '));

    // A range such as JAN5/JAN9 keeps its first date.
    {
        const int sl = Pos(slash, t);
        // A slash at 5..7 means a first part of four to six characters, a three-letter month plus
        // a day. The part after the slash must start with the same month. For example, "JAN5/JAN9"
        // keeps "JAN5".
        if (sl >= 5 && sl <= 7) {
            const QString head = Copy(t, 1, 3);
            if (head == Copy(t, sl + 1, 3) && IsMonthAbbreviation(head))
                t = Copy(t, 1, sl - 1);
        }
    }

    // Money and signs before the first significant digit; no such digit at all.
    {
        bool digitFound = false;
        for (const QChar c : t) {
            const char16_t u = c.unicode();
            // Only digits 1 to 9 count, so a text made of zeros, letters and marks is rejected. A
            // currency sign or "+" met before the first such digit rejects the text too, as in
            // "$12/05".
            if (u >= '1' && u <= '9') {
                digitFound = true;
                break;
            }
            if (u == '$' || u == '+' || u == 0x00A3 || u == 0x00A4 || u == 0x00A5)
                return false;
        }
        if (!digitFound)
            return false;
    }
    if (t.startsWith(QLatin1String("BALANCE")))
        return false;

    // Month names in English, then a "/" wherever digits meet other characters.
    t = MonthToEnglish(t);
    {
        enum Kind { Digit, Separator, Other };
        const auto kind = [](QChar c) {
            const char16_t u = c.unicode();
            if (u >= '0' && u <= '9')
                return Digit;
            if (u == ' ' || u == ',' || u == '-' || u == '.' || u == '/')
                return Separator;
            return Other;
        };
        QString split;
        split.reserve(t.size() * 2);
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (i > 0) {
                const Kind a = kind(t.at(i - 1));
                const Kind b = kind(t.at(i));
                // Separators do not trigger a split, so "5.JAN" stays as it is, while "JAN5"
                // becomes "JAN/5" and "5JANUARY2024" becomes "5/JANUARY/2024".
                if ((a == Digit && b == Other) || (a == Other && b == Digit))
                    split += QLatin1Char('/');
            }
            split += t.at(i);
        }
        t = split;
    }

    // Any dot left at this point rejects the text while dots are disabled, before the separator
    // list could turn it into "/".
    if (t.contains(QLatin1Char('.')) && !dotsEnabled)
        return false;
    t.replace(QLatin1String(", "), QLatin1String("/"));
    t.replace(QLatin1String(","), QLatin1String("/"));
    // Replaces every occurrence, so "05-01-2024", whose first hyphen is already "/", becomes
    // "05/01/2024".
    for (const QString &sep : GetDateSeparators()) {
        if (sep != slash)
            t = ReplaceAll(t, sep, slash);
    }
    // Compact year-first form: "20240105" becomes "2024/01/05". "05012024" starts with 501, which
    // is not above 1900, so it is split below instead.
    if (!t.contains(slash) && t.size() == 8 && StrToIntDef(Copy(t, 1, 4), -1) > 1900)
        t = Copy(t, 1, 4) + slash + Copy(t, 5, 2) + slash + Copy(t, 7, 2);

    // Parts
    QStringList parts = t.split(slash);
    // Two parts mean day and month only. For example, "5/JAN" with YearToUse 2024 becomes
    // "5/JAN/2024", and yearMissing is set.
    if (parts.size() == 2) {
        if (YearToUse < 1)
            return false;
        parts << IntToStr(YearToUse);
        if (yearMissing)
            *yearMissing = true;
    }
    if (parts.size() != 3) {
        // A text without slashes is cut by length: "050124" gives "05", "01", "24", and "05012024"
        // gives "05", "01", "2024". Any other count fails.
        if (t.size() == 6)
            parts = QStringList{Copy(t, 1, 2), Copy(t, 3, 2), Copy(t, 5, 2)};
        else if (t.size() == 8)
            parts = QStringList{Copy(t, 1, 2), Copy(t, 3, 2), Copy(t, 5, 4)};
        else
            return false;
    }

    // Orders
    const QStringList &orders = GetDefaultDateFormats();
    int start = 0;
    for (int i = 0; i < orders.size(); ++i) {
        // Case is ignored, so "M/D/Y" starts at index 0. A text that matches no entry also starts
        // at 0.
        if (orders.at(i).compare(order, Qt::CaseInsensitive) == 0) {
            start = i;
            break;
        }
    }
    bool found = false;
    TDateTime date = 0;
    // Up to three orders are tried cyclically, and the first that yields a date stops the loop.
    // With the requested order m/d/y, "13/05/2024" fails as month 13, then d/m/y reads 13 May and
    // orderUsed becomes 1.
    for (int attempt = 0; attempt < orders.size() && !found; ++attempt) {
        const int k = (start + attempt) % orders.size();
        const QStringList letters = orders.at(k).split(slash);
        int dayPos = -1, monthPos = -1, yearPos = -1;
        for (int j = 0; j < letters.size() && j < 3; ++j) {
            if (letters.at(j).isEmpty())
                continue;
            const QChar c = letters.at(j).at(0).toLower();
            if (c == QLatin1Char('d'))
                dayPos = j;
            else if (c == QLatin1Char('m'))
                monthPos = j;
            else if (c == QLatin1Char('y'))
                yearPos = j;
        }
        // An order that lacks a day, month or year letter is skipped.
        if (dayPos < 0 || monthPos < 0 || yearPos < 0)
            continue;

        const QString dayText = Trim(parts.at(dayPos));
        // More than two characters in the day slot skips this order; a year such as "2024" sitting
        // there under d/m/y moves on to the next order.
        const int day = dayText.size() > 2 ? -1 : StrToIntDef(dayText, 0);
        if (day <= 0)
            continue;

        const QString yearText = Trim(parts.at(yearPos));
        // The untrimmed part must be shorter than five characters and numeric, so a month word in
        // the year slot skips the order.
        const int yearAsWritten =
            (!yearText.isEmpty() && parts.at(yearPos).size() < 5) ? StrToIntDef(yearText, -1) : -1;
        if (yearAsWritten < 0 || yearAsWritten >= 9999)
            continue;
        int year = yearAsWritten;
        // Two-digit window around the reference year. With CurrentYear() 2024, "24" gives 2024,
        // since 2024 < 2054, and "85" gives 1985, since 1985 < 2054. A year that misses the window
        // skips this order.
        if (year <= 1901) {
            const bool taken = year < 70 ? (year + 2000 < CurrentYear() + 30) : (year + 1900 < CurrentYear() + 30);
            if (!taken)
                continue;
            if (year < 50)
                year += 2000;
            else if (year < 100)
                year += 1900;
        }

        const QString monthText = Trim(parts.at(monthPos));
        if (monthText.isEmpty())
            continue;
        int month = 0;
        // A number is used as it stands. Otherwise the month is looked up by name, and monthAsWord
        // is set, which blocks confirmation below.
        if (!TryStrToInt(monthText, month)) {
            month = LocateMonth(monthText);
            if (month > 0)
                monthAsWord = true;
        }
        if (month < 1)
            continue;

        TDateTime value = 0;
        if (!TryEncodeDate(year, month, day, value)) {
            // An invalid date skips the order. 29 February of a non-leap year is the exception: it
            // is taken with value 0, which also stops the search so that no other order reads the
            // parts.
            if (!(day == 29 && month == 2 && !IsLeapYear(year)))
                continue;
            value = 0;
        }
        found = true;
        date = value;
        orderUsed = k;

        // Confirmation: only a text that cannot be read in another order settles it.
        bool confirms = day >= 13 && day <= 31 && StrToIntDef(t, 0) == 0;
        if (confirms && !received.contains(slash) && !received.contains(QLatin1Char('.'))
            && !received.contains(QLatin1Char('-')))
            confirms = yearAsWritten > 2000 && yearAsWritten < thisYear + 100;
        // The written year must be a four-digit year after 2000 or lie in the last five two-digit
        // years. With 2024 this means 20..24, so "13/05/2024" confirms d/m/y but "13/05/99" does
        // not.
        if (confirms)
            confirms = yearAsWritten > 2000
                       || (yearAsWritten > (thisYear % 100) - 5 && yearAsWritten <= thisYear % 100);
        if (confirms && !monthAsWord)
            SetConfirmedDateFormat(orders.at(k));
    }
    if (!found)
        return false;
    if (date > 0)
        date = std::trunc(date) + 780.0 / 1440.0;
    aDate = date;
    return true;
}

bool TDateHelper::ConvertDate(const QString &s, TDateTime &aDate, int YearToUse)
{
    return ConvertDate(s, aDate, GetCurrentDateFormat(), YearToUse);
}

bool TDateHelper::IsDate(const QString &s, bool ignorealphas)
{
    Q_UNUSED(ignorealphas);
    TDateTime scratch = 0;
    // Year 0 means DefaultYear, so a day-and-month text such as "5 JAN" counts as a date.
    return ConvertDate(s, scratch, GetCurrentDateFormat(), 0);
}

// ---------------------------------------------------------------------------------------
// Dates inside longer texts
// ---------------------------------------------------------------------------------------

bool TDateHelper::FindDate(const QString &s, TDateTime &d1)
{
    // The month starts include "DIC" so that Spanish December also ends the skipping.
    static const QString starts = QStringLiteral("JAN,FEB,MAR,APR,MAY,JUN,JUL,AUG,SEP,OCT,NOV,DEC,DIC");
    QString rest = s;
    int blank;
    // Only words followed by a blank are examined, so the last word is never dropped. "PAID ON 5
    // JAN 2024" leaves "5 JAN 2024".
    while ((blank = Pos(QStringLiteral(" "), rest)) > 0) {
        const QString word = Copy(rest, 1, blank - 1);
        if ((!word.isEmpty() && IsAsciiDigit(word.at(0))) || TMatchHelper::Match(word, starts, false, true, QString()))
            break;
        rest = CopyFrom(rest, blank + 1);
    }
    // YearToUse -1 makes a day-and-month text fail.
    return ConvertDate(rest, d1, GetCurrentDateFormat(), -1);
}

bool TDateHelper::FindDateRange(const QString &s, TDateTime &d1, TDateTime &d2)
{
    QString t = UpperChars(s);
    // Only the text after "FROM" is kept. "FROM" at position 0 or missing leaves the whole text.
    const int from = Pos(QStringLiteral("FROM"), t);
    if (from > 0)
        t = Trim(CopyFrom(t, from + 4));
    d1 = 0;
    d2 = 0;
    static const QStringList separators{"TO", "THROUGH", "THRU", "-"};
    for (const QString &sep : separators) {
        const int p = Pos(sep, t);
        // A separator missing or at the very start is skipped, and the next one in the list is
        // tried.
        if (p <= 1)
            continue;
        const bool word = sep != QLatin1String("-");
        const QString before = Copy(t, 1, p - 1);
        // After a word separator one more character, the blank, is skipped; after "-" none is.
        const QString after = CopyFrom(t, p + sep.size() + (word ? 1 : 0));
        TDateTime a = 0, b = 0;
        const bool foundA = FindDate(before, a);
        const bool foundB = FindDate(after, b);
        if (sep == QLatin1String("TO")) {
            // "TO" needs only one date; the missing side copies the found one, so d1 equals d2
            // when only one date is found. The other separators need both dates.
            if (foundA || foundB) {
                d1 = foundA ? a : b;
                d2 = foundB ? b : a;
                return true;
            }
        } else if (foundA && foundB) {
            d1 = a;
            d2 = b;
            return true;
        }
    }
    return false;
}

bool TDateHelper::TwoDatesTogether(const QString &s, QString &d1, QString &d2)
{
    const QStringList words = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Exactly four words, the first and third positive numbers, as in "5 Jan 9 Jan".
    if (words.size() != 4)
        return false;
    if (StrToIntDef(words.at(0), 0) < 1 || StrToIntDef(words.at(2), 0) < 1)
        return false;
    const QString first = words.at(0) + QLatin1Char(' ') + words.at(1);
    const QString second = words.at(2) + QLatin1Char(' ') + words.at(3);
    // IsDate uses year 0, so each pair takes DefaultYear, and either check may also confirm an
    // order.
    if (!IsDate(first) || !IsDate(second))
        return false;
    d1 = first;
    d2 = second;
    return true;
}
