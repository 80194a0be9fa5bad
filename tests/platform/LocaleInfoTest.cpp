// Locale information by locale identifier, taken from QLocale.

#include "platform/LocaleInfo.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using namespace LocaleInfo;

// The fixture saves the process-wide default QLocale and restores it, since some tests change it
// with setDefault.
class LocaleInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { saved = QLocale(); }
    void TearDown() override { QLocale::setDefault(saved); }
    static QString text(qint32 id, qint32 kind)
    {
        QString t = QStringLiteral("<none>");
        GetLocaleText(id, kind, t);
        return t;
    }
    QLocale saved;
};

TEST_F(LocaleInfoTest, TextsOfKnownLocales)
{
    struct Case
    {
        qint32 id;
        const char *iso639, *iso3166, *nativeLanguage, *nativeCountry;
    };
    // Each row pairs an identifier with its expected ISO codes and native names.
    const Case cases[] = {
        {1031, "de", "DE", "Deutsch", "Deutschland"},
        {3079, "de", "AT", "Deutsch", "Österreich"}, // the language alone, not its variety
        {4105, "en", "CA", "English", "Canada"},
        {2057, "en", "GB", "English", "United Kingdom"},
        {1033, "en", "US", "English", "United States"},
        {1036, "fr", "FR", "français", "France"},
        {3084, "fr", "CA", "français", "Canada"},
        {1046, "pt", "BR", "português", "Brasil"},
        {1049, "ru", "RU", "русский", "Россия"},
        {1058, "uk", "UA", "українська", "Україна"},
        {1045, "pl", "PL", "polski", "Polska"},
        {1040, "it", "IT", "italiano", "Italia"},
        {3082, "es", "ES", "español", "España"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(text(c.id, Iso639LanguageName), QString::fromUtf8(c.iso639));
        EXPECT_EQ(text(c.id, Iso3166CountryName), QString::fromUtf8(c.iso3166));
        EXPECT_EQ(text(c.id, NativeLanguageName), QString::fromUtf8(c.nativeLanguage));
        EXPECT_EQ(text(c.id, NativeCountryName), QString::fromUtf8(c.nativeCountry));
    }
    // English names are checked for one identifier only.
    EXPECT_EQ(text(1031, EnglishLanguageName), QStringLiteral("German"));
    EXPECT_EQ(text(1031, EnglishCountryName), QStringLiteral("Germany"));
}

TEST_F(LocaleInfoTest, UnknownIdentifiersAndKindsGiveNothing)
{
    for (qint32 id : {0, 1, 99999, -1, 0x7F}) {
        SCOPED_TRACE(id);
        QLocale l;
        EXPECT_FALSE(LocaleForId(id, l));
        EXPECT_EQ(text(id, Iso639LanguageName), QStringLiteral("<none>"));
    }
    // A known identifier with an unknown kind also leaves the text untouched.
    EXPECT_EQ(text(1031, 12345), QStringLiteral("<none>"));
}

TEST_F(LocaleInfoTest, UserDefaultFollowsQLocaleAndCLocaleAnswersAsEnglishUS)
{
    QLocale::setDefault(QLocale(QStringLiteral("fr_CA")));
    EXPECT_EQ(text(LocaleUserDefault, Iso639LanguageName), QStringLiteral("fr"));
    EXPECT_EQ(text(LocaleUserDefault, Iso3166CountryName), QStringLiteral("CA"));

    // The C locale is answered as English, United States.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(text(LocaleUserDefault, Iso639LanguageName), QStringLiteral("en"));
    EXPECT_EQ(text(LocaleUserDefault, Iso3166CountryName), QStringLiteral("US"));
    // The system default depends on the machine, so only that some answer is given is checked.
    EXPECT_NE(text(LocaleSystemDefault, Iso639LanguageName), QStringLiteral("<none>"));
}

TEST_F(LocaleInfoTest, SupportedLocalesAreOrderedAndResolvable)
{
    const QList<quint32> ids = SupportedLocales();
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // The set size equals the list size only when no identifier repeats.
    EXPECT_EQ(QSet<quint32>(ids.begin(), ids.end()).size(), ids.size());
    for (quint32 want : {1031u, 3079u, 1033u, 4105u, 1049u, 1058u, 1045u, 2070u, 1046u})
        EXPECT_TRUE(ids.contains(want)) << want;
    for (quint32 id : ids) {
        SCOPED_TRACE(id);
        QLocale l;
        ASSERT_TRUE(LocaleForId(static_cast<qint32>(id), l));
        // Identifier to locale and back must give the same identifier.
        EXPECT_EQ(IdForLocale(l), id) << "each locale appears once";
        EXPECT_NE(text(static_cast<qint32>(id), Iso639LanguageName), QStringLiteral("<none>"));
        EXPECT_NE(text(static_cast<qint32>(id), NativeLanguageName), QStringLiteral("<none>"));
    }
    // 0x0C07 is 3079, the same identifier as the de AT row above.
    EXPECT_EQ(IdForLocale(QLocale(QStringLiteral("de_AT"))), 0x0C07u);
    // The C locale has no identifier, so 0 comes back.
    EXPECT_EQ(IdForLocale(QLocale::c()), 0u);
}

} // namespace
