// Random and mutated texts fed to the date, amount and payee readers: nothing may crash (the
// sanitizer builds catch out-of-range access), a "no" answer always comes with the value 0, a
// date is always a whole day at 13:00 (or 0), a payee is never empty for a non-empty text, and
// payee clean-up never changes the confirmed date order. Fixed seed, bounded count.

#include "tests/core/dates/DateTestFixture.h"

#include <cmath>
#include <random>

#include "core/text/AmountHelper.h"
#include "core/payees/PayeeCleanup.h"

namespace {

// Adds nothing of its own; the readers run with whatever state DateFixture sets up.
class RobustnessTest : public DateFixture
{
};

// Built once on first call: realistic dates, amounts and bank payee texts, plus punctuation-only
// strings, used as starting points for mutation.
const QStringList &Seeds()
{
    static const QStringList seeds{
        "12/31/2020", "31.12.2020", "2020-01-15T10:30:00Z", "20200115", "150120", "Jan 5, 2020",
        "Mon 05 Jan 2020", "August 1st 2020", "15 agosto 2020", "12:30 01/05/2020", "JAN5/JAN9",
        "Wed, 15 Jan 2020 10:30:00 EST (UTC)", "02/29/2021", "1'2'20", "$1,234.56", "(1.234,56)",
        "-12.50 DR", "1 234,56 CR", "EUR 12", "1e5", "POS PURCHASE 1234 CORNER CAFE #0553 SPRINGFIELD",
        "CHECKCARD 0105 FUEL STOP 57444 RIVERTON TX", "ONLINE TRANSFER TO SAVINGS XXXXXX1234",
        "31/12/2020 GROCERY OUTLET", "CHECK # 1234", "10:30P AT ", "REF NO", "AT ", "?MCC=5411",
        "15 d\u00E9c. 2019", "f\u017Dvr", "\u00C2\u00A012/1/20", "::::", "////", "----", "''''"};
    return seeds;
}

// Characters that steer the readers into their special cases.
const QString kAlphabet = QString::fromUtf8(
    "0123456789012345/-.',: #$+\u00A3\u00A5*()\u00A0\u00C2ATSNDRHMYUCEJFBOPVGXQZLIK"
    "atsndrhmyu\u00E9\u00E7\u017D\u017E\u2022\u00B7\t");

// Applies one to four random edits, each an insert, removal, replacement, repeat of up to four
// characters, or truncation. On an empty string, only the insert has any effect.
QString Mutate(const QString &seed, std::mt19937 &rng)
{
    QString s = seed;
    std::uniform_int_distribution<int> opCount(1, 4);
    const int ops = opCount(rng);
    for (int k = 0; k < ops; ++k) {
        const int n = static_cast<int>(s.size());
        const QChar c = kAlphabet.at(std::uniform_int_distribution<int>(0, kAlphabet.size() - 1)(rng));
        // An empty string has no valid index, so position 0 is used; the removal and replacement
        // below check n first.
        const int at = n > 0 ? std::uniform_int_distribution<int>(0, n - 1)(rng) : 0;
        switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
        case 0:
            s.insert(at, c);
            break;
        case 1:
            if (n > 0)
                s.remove(at, 1);
            break;
        case 2:
            if (n > 0)
                s[at] = c;
            break;
        case 3:
            // For example, "ABCDEF" at 2 becomes "AB" + "CDEF" + "CDEF", that is "ABCDEFCDEF".
            s = s.left(at) + s.mid(at, 4) + s.mid(at); // duplicate a short chunk
            break;
        default:
            s = s.left(at); // truncate
            break;
        }
    }
    return s;
}

QString RandomText(std::mt19937 &rng)
{
    // Lengths from zero to 24, so the empty text is among the inputs.
    const int n = std::uniform_int_distribution<int>(0, 24)(rng);
    QString s;
    for (int k = 0; k < n; ++k)
        s += kAlphabet.at(std::uniform_int_distribution<int>(0, kAlphabet.size() - 1)(rng));
    return s;
}

void CheckOne(const QString &s, std::mt19937 &rng)
{
    // Besides real orders and years, the lists hold an empty and an unknown order and the years 0
    // and -1, so the readers also meet settings that are not valid.
    static const QStringList orders{"", "m/d/y", "d/m/y", "y/m/d", "zz"};
    static const int years[] = {0, -1, 1999, 2026};
    const QString order = orders.at(std::uniform_int_distribution<int>(0, orders.size() - 1)(rng));
    const int year = years[std::uniform_int_distribution<int>(0, 3)(rng)];

    // Starts non-zero so that a failed read leaving the value untouched is caught by the zero
    // check; the amount below does the same.
    TDateTime date = 12345;
    if (TDateHelper::ConvertDate(s, date, order, year)) {
        if (date > 0) {
            EXPECT_NEAR(date - std::floor(date), 13.0 / 24.0, 1e-9) << qPrintable(s);
        }
    } else {
        EXPECT_EQ(date, 0.0) << qPrintable(s);
    }
    // Result unchecked: this and the calls at the end run only so that a crash or out-of-range
    // access shows.
    TDateHelper::IsDate(s);

    for (const bool strict : {false, true}) {
        double amount = 12345;
        if (!TryParseAmount(s, amount, strict)) {
            EXPECT_EQ(amount, 0.0) << qPrintable(s) << " strict=" << strict;
        } else {
            EXPECT_TRUE(std::isfinite(amount)) << qPrintable(s);
        }
    }

    // Read before and after ExtractPayee to show that the payee reader leaves the confirmed format
    // as it was.
    const QString confirmed = TDateHelper::ConfirmedDateFormat();
    const QString payee = ExtractPayee(s);
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), confirmed) << qPrintable(s);
    if (!s.isEmpty()) {
        EXPECT_FALSE(payee.isEmpty()) << qPrintable(s);
    }

    ExtractCheckNumber(s);
    TDateHelper::LocateMonth(s);
    TDateTime d1 = 0, d2 = 0;
    TDateHelper::FindDateRange(s, d1, d2);
    QString t1, t2;
    TDateHelper::TwoDatesTogether(s, t1, t2);
    // The patterns are cut from the input itself, with '*' at the front or back, so odd and empty
    // pieces reach the matcher.
    MapValue(s, {"*" + s.left(3) + "=X", s.mid(2, 3) + "*=Y", "Z=W"}, s);
}

TEST_F(RobustnessTest, MutatedAndRandomTextsKeepTheContracts)
{
    // A fixed seed makes every run draw the same texts, so a failure repeats.
    std::mt19937 rng(20240611u);
    for (const QString &seed : Seeds())
        CheckOne(seed, rng);
    // After each seed once unchanged come 2500 mutations and 1500 random texts, which keeps the
    // run time bounded.
    for (int i = 0; i < 2500; ++i) {
        const QString &seed = Seeds().at(std::uniform_int_distribution<int>(0, Seeds().size() - 1)(rng));
        CheckOne(Mutate(seed, rng), rng);
    }
    for (int i = 0; i < 1500; ++i)
        CheckOne(RandomText(rng), rng);
}

} // namespace
