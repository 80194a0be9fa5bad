// The ten built-in catalogs, and catalogs that cannot be read.

#include "tests/localization/TranslatorTestSupport.h"

#include <QSet>
#include <QStringDecoder>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// While it lives, this thread does without root's right to read and search what its mode forbids
// (the effective set alone: the permitted set gives it back at the end).
class WithoutReadOverride
{
public:
    WithoutReadOverride()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutReadOverride()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    bool dropped() const { return m_dropped; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};

const char *const kCodes[] = {"de", "en", "en-ca", "es", "fr", "it", "pl", "pt", "ru", "uk"};

// Every id the main window takes.
QList<quint16> mainWindowIds()
{
    QList<quint16> ids = {10003, 10008, 10015, 10016, 10026, 10027, 10028, 10036, 10037, 10038, 10039,
                          10040, 10043, 10044, 10045, 10046, 10047, 10048, 10049, 10052, 10053, 10060,
                          10062, 10063, 10064, 10066, 10083, 10084, 10092, 10100, 10101, 10102, 10203,
                          10204, 10205, 10207, 10208, 10211};
    for (quint16 id = 10017; id <= 10023; ++id)
        ids << id;
    for (quint16 id = 10029; id <= 10033; ++id)
        ids << id;
    for (quint16 id = 10067; id <= 10071; ++id)
        ids << id;
    for (quint16 id = 10073; id <= 10082; ++id)
        ids << id;
    for (quint16 id = 10401; id <= 10461; ++id)
        ids << id;
    return ids;
}

struct SectionIds
{
    const char *section;
    QList<quint16> ids;
};

QList<SectionIds> expectedSections(const QString &code)
{
    QList<SectionIds> s = {
        {"credits", {1, 2}},
        {"TfmMain", mainWindowIds()},
        {"TfmSelfUpdate", {12001, 12002, 12003, 12004, 12005}},
        {"TfmSelfTranslate", {32001, 32002, 32003, 32005, 32007, 32008, 32009, 32010, 32011, 32012, 32013, 32014, 32015}},
    };
    if (code != QLatin1String("de") && code != QLatin1String("pt"))
        s.append({"TfmUpdateCheck", {64001, 64002, 64003, 64004, 64005, 64006}});
    return s;
}

class CatalogTest : public TranslatorFixture
{
};

TEST_F(CatalogTest, EveryBuiltInCatalogIsMarkedValidUtf8)
{
    for (const char *c : kCodes) {
        const QString code = QString::fromLatin1(c);
        SCOPED_TRACE(c);
        QFile f(TMirvaneTranslator::ResourcePrefix() + TMirvaneTranslator::GetResourceLanguageFileName(code));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        EXPECT_FALSE(utf8.hasError());
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    }
}

TEST_F(CatalogTest, EveryBuiltInCatalogHoldsEveryIdOnceWithText)
{
    for (const char *c : kCodes) {
        const QString code = QString::fromLatin1(c);
        SCOPED_TRACE(c);
        TMirvaneTranslator t(QStringLiteral("Corvatel"));
        t.AppendPath(folder); // empty folder: the built-in catalog is used
        ASSERT_EQ(t.GetTranslationType(code), tlftResource);
        t.SetLanguage(code);
        for (const SectionIds &s : expectedSections(code)) {
            SCOPED_TRACE(s.section);
            RecordingWindow w(QString::fromLatin1(s.section));
            t.Translate(&w);
            QSet<quint16> seen;
            for (const auto &call : std::as_const(w.calls)) {
                EXPECT_FALSE(seen.contains(call.first)) << "id " << call.first << " twice";
                seen.insert(call.first);
                EXPECT_FALSE(call.second.isEmpty()) << "id " << call.first;
            }
            for (quint16 id : s.ids)
                EXPECT_TRUE(seen.contains(id)) << "missing id " << id;
        }
        // The update-check dialog's section is missing from two catalogs, and there is no
        // "---default---" section: such a window receives nothing.
        if (code == QLatin1String("de") || code == QLatin1String("pt")) {
            RecordingWindow w(QStringLiteral("TfmUpdateCheck"));
            t.Translate(&w);
            EXPECT_TRUE(w.calls.isEmpty());
        }
    }
}

TEST_F(CatalogTest, BuiltInTextsKeepTheirPlaceholdersAndAreRealTranslations)
{
    QMap<quint16, QString> english;
    {
        TMirvaneTranslator t(QStringLiteral("Corvatel"));
        t.SetLanguage(QStringLiteral("en"));
        RecordingWindow w(QStringLiteral("TfmMain"));
        t.Translate(&w);
        for (const auto &call : std::as_const(w.calls))
            english.insert(call.first, call.second);
    }
    // The English wording is the main window's own.
    EXPECT_EQ(english.value(10066), QStringLiteral("All Files"));
    EXPECT_EQ(english.value(10421), QStringLiteral("auto"));
    EXPECT_EQ(english.value(10028), QStringLiteral("The file is loaded and %d bank or credit card transactions are found."));

    for (const char *c : kCodes) {
        const QString code = QString::fromLatin1(c);
        SCOPED_TRACE(c);
        TMirvaneTranslator t(QStringLiteral("Corvatel"));
        t.SetLanguage(code);
        RecordingWindow main(QStringLiteral("TfmMain")), update(QStringLiteral("TfmSelfUpdate"));
        t.Translate(&main);
        t.Translate(&update);
        EXPECT_EQ(main.textOf(10028).count(QStringLiteral("%d")), 1);
        EXPECT_EQ(update.textOf(12002).count(QStringLiteral("%s")), 1);
        // The update offer window answers only 31001 to 31007: the built-in catalogs never reach it.
        for (const auto &call : std::as_const(update.calls))
            EXPECT_FALSE(call.first >= 31001 && call.first <= 31007);
        if (code.startsWith(QLatin1String("en")))
            continue;
        int same = 0;
        for (const auto &call : std::as_const(main.calls))
            if (english.value(call.first) == call.second)
                ++same;
        // A few words are the same in many languages ("Memo", "Date"); most must differ.
        EXPECT_LT(same * 5, main.calls.size()) << "too many untranslated texts";
    }
}

TEST_F(CatalogTest, UnreadableCatalogFileCountsAsNoCatalog)
{
    // A file that exists but cannot be read: without permission (root, who may read anything,
    // does without that right meanwhile).
    const QString path = folder + QStringLiteral("de.lng");
    writeFile(QStringLiteral("de.lng"), "[TfmMain]\n10003=Suchen\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    const WithoutReadOverride ordinary;
    if (geteuid() == 0 && !ordinary.dropped())
        GTEST_SKIP() << "no way to make an unreadable file here";

    TMirvaneTranslator t(QStringLiteral("Corvatel"));
    t.AppendPath(folder);
    t.SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(t.GetTranslationType(QStringLiteral("de")), tlftFile);

    RecordingWindow w(QStringLiteral("TfmMain"));
    EXPECT_NO_THROW(t.Translate(&w));
    EXPECT_TRUE(w.calls.isEmpty()) << "neither the file nor the built-in catalog is applied";
    EXPECT_EQ(w.postCount, 1);
    EXPECT_EQ(t.TranslatedForms().size(), 1);

    QStringList raw{QStringLiteral("kept")};
    EXPECT_NO_THROW(t.GetLanguageFile(QStringLiteral("de"), raw));
    EXPECT_EQ(raw, QStringList{QStringLiteral("kept")});
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace
