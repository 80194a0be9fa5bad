#pragma once
// Shared helpers of the QIF reader and writer tests.

#include <gtest/gtest.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "tests/support/CoreState.h"
#include "core/dates/Clock.h"
#include "core/dates/DateHelper.h"
#include "core/dates/DateTimeValue.h"
#include "core/model/ParsedTransaction.h"
#include "core/qif/QIFParser.h"
#include "core/dates/RegionalSettings.h"

// What one read handed over.
struct QifReadResult {
    int result = 0;
    QList<TParsedTransaction *> items;     // owned by their accounts
    QList<TParsedTransaction *> memorized; // owned by their accounts
    std::vector<std::unique_ptr<TParsedCategory>> categories;
    QList<QPair<int, int>> loads; // (mode, progress) of every load callback call
};

struct QifReadOptions {
    QString dateFormat;
    QString currency;
    QString fileName = QStringLiteral("/tmp/statements/test.qif");
    bool withMemorized = true;
    bool withCategories = true;
    int stopAtProgressCall = -1; // 1-based mode-1 call that answers false; -1 never

    QifReadOptions &DateFormat(const QString &v) { dateFormat = v; return *this; }
    QifReadOptions &Currency(const QString &v) { currency = v; return *this; }
    QifReadOptions &NoMemorized() { withMemorized = false; return *this; }
    QifReadOptions &NoCategories() { withCategories = false; return *this; }
    QifReadOptions &StopAt(int call) { stopAtProgressCall = call; return *this; }
};

inline QifReadResult ReadQif(const QStringList &lines, const QifReadOptions &o = QifReadOptions())
{
    QifReadResult r;
    int progressCalls = 0;
    TLoadCallback load = [&](int mode, int progress) {
        r.loads.append({mode, progress});
        if (mode == lmProgress) {
            ++progressCalls;
            if (o.stopAtProgressCall > 0 && progressCalls >= o.stopAtProgressCall)
                return false;
        }
        return true;
    };
    TImportItemCallback view = [&](TParsedTransaction *t) { r.items.append(t); };
    TImportCategoryItemCallback cat;
    if (o.withCategories)
        cat = [&](TParsedCategory *c) { r.categories.emplace_back(c); };
    TImportMemorizedItemCallback mem;
    if (o.withMemorized)
        mem = [&](TParsedTransaction *t) { r.memorized.append(t); };
    r.result = TQIFParser::ParseStrings(lines, o.fileName, load, view, cat, mem, TImportResetCallback(), o.dateFormat,
                                        o.currency);
    return r;
}

inline QStringList Lines(const char *text)
{
    QStringList l = QString::fromUtf8(text).split(u'\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// Fresh process-wide state for every test: no accounts, no securities, default options,
// en-US regional settings, a fixed clock (15 March 2026, noon).
class QifTest : public CoreStateTest {
protected:
    void SetUp() override
    {
        CoreStateTest::SetUp();
        Clock::SetFixed(EncodeDate(2026, 3, 15) + 0.5);
    }
};

inline TDateTime At13(int y, int m, int d) { return EncodeDate(y, m, d) + 13.0 / 24.0; }
