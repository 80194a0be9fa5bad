#pragma once
// Process-wide date state (which day/month order is tried first, which one the data proved,
// the year for texts without one, the two-digit-year window, dots as separators) and the
// recognition of date texts as banks and finance programs write them.
//
// Orders are the three texts "m/d/y", "d/m/y" and "y/m/d" (index 0, 1, 2). Any other date-format
// text is mapped to one of them by its first letter.
//
// Every date recognised from text carries the time of day 13:00. ConvertDate answers true with
// the value 0 for 29 February of a year that has none: callers that store a date must treat 0
// as "not recognised".

#include <QString>
#include <QStringList>

#include "core/dates/DateTimeValue.h"

class TDateHelper
{
public:
    TDateHelper() = delete;

    // Constant word lists.
    static const QStringList &EnglishMonthNames();   // "January" .. "December"
    static const QStringList &EnglishMonthAbbrevs(); // "Jan" .. "Dec"
    static const QStringList &WeekdayAbbrevs();      // "MON" .. "SUN"
    static const QStringList &WeekdayNames();        // "MONDAY" .. "SUNDAY"

    // Back to the start-up state: lists dropped, reference and default year from the clock,
    // dots enabled, preferred order from the regional short date format ("M/D/Y" when that
    // format is year-first), confirmed order equal to it. Test fixtures call this.
    static void Reset();

    // The three orders, built on first use; owned here.
    static const QStringList &GetDefaultDateFormats();
    // The date separators: the regional separator, then "/", "-", "." (while dots are enabled)
    // and "'", each unless already present. Rebuilt after ConsiderDotAsSeparator.
    static const QStringList &GetDateSeparators();

    // Index of the order a date-format text maps to (first letter d, m or y), or -1.
    // The empty text stands for the preferred order.
    static int GetDateFormatIndex(const QString &aShortDateFormat);
    // Entry i of list (the order list when list is null); negative i counts as 0; i past the
    // end gives the empty text.
    static QString GetDateFormatByIndex(int i, const QStringList *list = nullptr);
    // The order entry that the preferred order maps to ("m/d/y" when none).
    static QString GetCurrentDateFormat();

    // Preferred order := the order s maps to (the empty text keeps it); confirmed order := preferred.
    static void SetPreferredDateFormat(const QString &s);
    static QString PreferredDateFormat();
    // Confirmed order := s, stored unchanged.
    static void SetConfirmedDateFormat(const QString &s);
    static QString ConfirmedDateFormat();
    // True when the confirmed order differs (by first letter) from the preferred one.
    static bool RescanNeeded();
    static void SetConfirmedAsPreferredDateFormat();

    // The reference year of the two-digit-year window.
    static int CurrentYear();
    static void SetCurrentYear(int y);
    static void InitCurrentYear(); // reference year := calendar year of today

    // The year given to a day-and-month text when ConvertDate is passed year 0.
    static int DefaultYear();
    static void SetDefaultYear(int y);

    static void ConsiderDotAsSeparator(bool value);
    static bool IsDotConsideredAsSeparator();

    // A date-format text made into a mask for FormatDateMask: double quotes dropped, the
    // letters d, m, y (either case) kept, every other character enclosed in double quotes.
    static QString NormalizeDateFormat(const QString &s);

    // ---- recognition ----

    // s: the date text. aDate: the date at 13:00, 0 when the answer is false.
    // aDateFormat: "m/d/y", "d/m/y" or "y/m/d" (any case), empty = preferred order, anything
    // else = the first order. YearToUse: the year for a text without one; 0 = DefaultYear,
    // negative = such a text is no date. A text that settles the order confirms it.
    // yearMissing (when given): set to whether the text gave no year of its own, so that the
    // date's year is YearToUse.
    static bool ConvertDate(const QString &s, TDateTime &aDate, const QString &aDateFormat, int YearToUse,
                            bool *yearMissing = nullptr);
    // The same, telling which order read the text: its index in GetDefaultDateFormats, -1 when
    // no order did. An index other than aDateFormat's means the text cannot be read in that one.
    static bool ConvertDate(const QString &s, TDateTime &aDate, const QString &aDateFormat, int YearToUse,
                            int &orderUsed, bool *yearMissing = nullptr);
    // The same with the current order (GetCurrentDateFormat).
    static bool ConvertDate(const QString &s, TDateTime &aDate, int YearToUse);
    // ConvertDate with the current order and year 0; may confirm an order like ConvertDate.
    static bool IsDate(const QString &s, bool ignorealphas = false);

    // s with Afrikaans, Portuguese, Spanish, French and German month names made English.
    static QString MonthToEnglish(const QString &s);
    // The month 1..12 the word s names (a prefix of at least 3 letters of an English or a
    // regional month name or abbreviation), or 0.
    static int LocateMonth(const QString &s);
    static bool HasMonth(const QString &s);

    // A date inside a longer text: leading words that neither start with a digit nor with a
    // month abbreviation are skipped; a date without a year is none.
    static bool FindDate(const QString &s, TDateTime &d1);
    // A range "from X to Y", "X through Y", "X thru Y" or "X - Y".
    static bool FindDateRange(const QString &s, TDateTime &d1, TDateTime &d2);
    // Splits "5 Jan 9 Jan" into "5 Jan" and "9 Jan"; d1 and d2 unchanged when false.
    static bool TwoDatesTogether(const QString &s, QString &d1, QString &d2);
};
