#pragma once
// Shared set-up of the CSV tests: the core state of every test plus the separator candidates in
// their first order, and a few helpers to build texts and read fixtures.

#include <QFile>
#include <QString>
#include <QStringList>

#include "core/csv/CSVDetection.h"
#include "core/csv/CSVParser.h"
#include "core/text/CodePage.h"
#include "tests/support/CoreState.h"

class CSVTest : public CoreStateTest
{
protected:
    void SetUp() override
    {
        CoreStateTest::SetUp();
        ResetCSVSeparators();
    }
    void TearDown() override
    {
        ResetCSVSeparators();
        CoreStateTest::TearDown();
    }
};

// The rows of one of the CSV fixtures, decoded and split as the main window does.
inline QStringList CSVFixtureLines(const QString &name)
{
    QFile file(QStringLiteral(CORVATEL_SOURCE_DIR "/tests/core/csv/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return SplitCSVRows(DecodeStatementBytes(file.readAll()));
}
