// The currency list: order, descriptions, look-up.

#include <gtest/gtest.h>

#include <QSet>

#include "core/currencies/CurrencyList.h"

namespace {

QString CodeOf(const QString &line) { return line.section(QLatin1Char('='), 0, 0); }

TEST(CurrencyListTest, DescriptionLookUpIgnoresCaseAndKnowsOnlyListedCodes)
{
    EXPECT_EQ(TCurrencyList::GetDescription(QStringLiteral("USD")), QStringLiteral("United States Dollar"));
    EXPECT_EQ(TCurrencyList::GetDescription(QStringLiteral("usd")), QStringLiteral("United States Dollar"));
    EXPECT_EQ(TCurrencyList::GetDescription(QStringLiteral("XYZ")), QString());
    EXPECT_EQ(TCurrencyList::GetDescription(QString()), QString());
    EXPECT_EQ(TCurrencyList::GetDescription(QStringLiteral("US")), QString());
    EXPECT_EQ(TCurrencyList::GetDescription(QStringLiteral("USDX")), QString());
}

TEST(CurrencyListTest, FavouritesFirstThenAlphabeticalWithoutRepeats)
{
    const QStringList &list = TCurrencyList::GetList();
    ASSERT_EQ(list.size(), 166);
    const QStringList favourites = {"USD", "GBP", "EUR", "AUD", "CAD", "NZD", "BRL"};
    for (int i = 0; i < favourites.size(); ++i)
        EXPECT_EQ(CodeOf(list.at(i)), favourites.at(i));
    QSet<QString> seen;
    for (int i = 0; i < list.size(); ++i) {
        const QString code = CodeOf(list.at(i));
        EXPECT_EQ(code.size(), 3) << list.at(i).toStdString();
        EXPECT_FALSE(seen.contains(code)) << code.toStdString();
        seen.insert(code);
        EXPECT_FALSE(list.at(i).section(QLatin1Char('='), 1).isEmpty()) << code.toStdString();
        if (i > 7) {
            EXPECT_LT(CodeOf(list.at(i - 1)), code);
        }
    }
    EXPECT_EQ(CodeOf(list.at(7)), QStringLiteral("AED"));
    EXPECT_EQ(CodeOf(list.last()), QStringLiteral("ZWD"));
    for (const char *code : {"GGP", "IMP", "JEP", "TVD", "SPL", "MXP", "PLZ", "MXN", "PLN"})
        EXPECT_TRUE(seen.contains(QLatin1String(code))) << code;
    for (const char *code : {"BTC", "ETH", "JAD", "VES", "ZMW"})
        EXPECT_FALSE(seen.contains(QLatin1String(code))) << code;
}

TEST(CurrencyListTest, TellingDescriptions)
{
    const struct {
        const char *code;
        const char *description;
    } rows[] = {
        {"EUR", "Euro Member Countries"},
        {"CDF", "Congo/Kinshasa Franc"},
        {"FKP", "Falkland Islands (Malvinas) Pound"},
        {"KPW", "Korea (North) Won"},
        {"KRW", "Korea (South) Won"},
        {"MMK", "Myanmar (Burma) Kyat"},
        {"MVR", "Maldives (Maldive Islands) Rufiyaa"},
        {"MXP", "Mexico Peso (old)"},
        {"PLZ", "Poland Zloty (old)"},
        {"SPL", "Seborga Luigino"},
        {"STD", "S\xC3\xA3o Principe and Tome Dobra"},
        {"TOP", "Tonga Pa'anga"},
        {"XAF", "Communaut\xC3\xA9 Financi\xC3\xA8re Africaine (BEAC) CFA Franc\xC2\xA0" "BEAC"},
        {"XDR", "International Monetary Fund (IMF) Special Drawing Rights"},
        {"XOF", "Communaut\xC3\xA9 Financi\xC3\xA8re Africaine (BCEAO) Franc"},
        {"XPF", "Comptoirs Fran\xC3\xA7" "ais du Pacifique (CFP) Franc"},
        {"GBP", "United Kingdom Pound"},
        {"JPY", "Japan Yen"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(TCurrencyList::GetDescription(QLatin1String(row.code)), QString::fromUtf8(row.description))
            << row.code;
}

} // namespace
