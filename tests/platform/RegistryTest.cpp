// The registry stand-in: absent values unless a test sets them; only text counts.

#include "platform/Registry.h"

#include <gtest/gtest.h>

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    // Clearing after each test keeps a value set by one test from being read by the next, since
    // the values are held by Registry rather than by the fixture.
    void TearDown() override { Registry::ClearTestValues(); }
};

#ifndef Q_OS_WIN
TEST_F(RegistryTest, NothingIsThereUnlessSet)
{
    // The starting text shows that a failed read leaves the out-parameter unchanged.
    QString v = QStringLiteral("untouched");
    EXPECT_FALSE(Registry::ReadInstallerLanguage(QStringLiteral("Corvatel"), v));
    EXPECT_EQ(v, QStringLiteral("untouched"));
}
#endif

TEST_F(RegistryTest, TestValuesIgnoreCaseAndOnlyTextCounts)
{
    Registry::SetTestValue(QStringLiteral("Software\\Corvatel"), QStringLiteral("Installer Language"), QStringLiteral("1031"));
    QString v;
    // Case is ignored: "CORVATEL" finds the value stored under "Software\\Corvatel", so the key is
    // built from the given name under Software.
    ASSERT_TRUE(Registry::ReadInstallerLanguage(QStringLiteral("CORVATEL"), v));
    EXPECT_EQ(v, QStringLiteral("1031"));
    // Leading and trailing backslashes in the key path make no difference, and neither does case
    // in the key or the value name.
    EXPECT_TRUE(Registry::ReadCurrentUserString(QStringLiteral("\\software\\corvatel\\"), QStringLiteral("installer language"), v));
    // No value was set under "Other", so this read fails.
    EXPECT_FALSE(Registry::ReadInstallerLanguage(QStringLiteral("Other"), v));

    // A number-typed value is treated as missing.
    Registry::SetTestValue(QStringLiteral("Software\\Corvatel"), QStringLiteral("Installer Language"), QVariant(1031));
    v = QStringLiteral("untouched");
    EXPECT_FALSE(Registry::ReadInstallerLanguage(QStringLiteral("Corvatel"), v));
    EXPECT_EQ(v, QStringLiteral("untouched"));

    // Removal also ignores the case of the value name; the read after it is checked to fail only
    // off Windows.
    Registry::RemoveTestValue(QStringLiteral("Software\\Corvatel"), QStringLiteral("INSTALLER LANGUAGE"));
#ifndef Q_OS_WIN
    EXPECT_FALSE(Registry::ReadInstallerLanguage(QStringLiteral("Corvatel"), v));
#endif
}

} // namespace
