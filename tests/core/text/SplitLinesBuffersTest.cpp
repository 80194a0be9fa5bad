// Split lines share the buffer of the text they came from: changing one line, or the text,
// must never show through in another, also once the line is the buffer's last holder.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/text/CodePage.h"
#include "core/text/TextUtils.h"

TEST(SplitLinesBuffersTest, LinesStayIndependentOfEachOtherAndOfTheText)
{
    QString text = QStringLiteral("first\r\nsecond\nthird\rfourth");
    QStringList lines = SplitLines(text);
    ASSERT_EQ(lines, QStringList({"first", "second", "third", "fourth"}));

    // Appending to a line must not spill into the next one's characters.
    lines[0].append(QStringLiteral("XXXXXXXX"));
    lines[1].prepend(u'>');
    lines[2][0] = u'T';
    text[0] = u'F';
    EXPECT_EQ(lines, QStringList({"firstXXXXXXXX", ">second", "Third", "fourth"}));
    EXPECT_EQ(text, QStringLiteral("First\r\nsecond\nthird\rfourth"));

    // The last holder of the buffer may grow and shrink its line in place.
    QString last = lines.takeLast();
    lines.clear();
    text.clear();
    last.append(QStringLiteral(" and more"));
    EXPECT_EQ(last, QStringLiteral("fourth and more"));
    last.truncate(2);
    last.append(u'!');
    EXPECT_EQ(last, QStringLiteral("fo!"));
}

TEST(SplitLinesBuffersTest, LinesOfATemporaryTextOutliveIt)
{
    const QStringList lines = SplitLines(QString::fromLatin1("a\n\nbc\n"));
    EXPECT_EQ(lines, QStringList({"a", "", "bc"}));
    EXPECT_FALSE(lines.at(1).isNull());
    // A text over borrowed characters splits into lines of their own.
    static const QChar raw[] = {u'x', u'\n', u'y'};
    EXPECT_EQ(SplitLines(QString::fromRawData(raw, 3)), QStringList({"x", "y"}));
}

TEST(SplitLinesBuffersTest, SlicesShareTheirTextAndDetachWhenChanged)
{
    QString text = QString::fromLatin1("MMemo one\nNcheck");
    const QStringView view(text);
    QString memo = SharedSlice(text, view.sliced(1, 8));
    QString check = SharedSlice(text, 11, 5);
    EXPECT_EQ(memo, QStringLiteral("Memo one"));
    EXPECT_EQ(check, QStringLiteral("check"));
    EXPECT_EQ(memo.constData(), text.constData() + 1); // no copy was made

    memo.append(QStringLiteral(" and two"));
    check[0] = u'C';
    EXPECT_EQ(text, QStringLiteral("MMemo one\nNcheck"));
    EXPECT_EQ(memo, QStringLiteral("Memo one and two"));
    EXPECT_EQ(check, QStringLiteral("Check"));

    // A view outside the text, an empty part and borrowed characters are copied.
    const QString other = QStringLiteral("elsewhere");
    EXPECT_EQ(SharedSlice(text, QStringView(other).sliced(4)), QStringLiteral("where"));
    EXPECT_FALSE(SharedSlice(text, view.sliced(3, 0)).isNull());
    EXPECT_TRUE(SharedSlice(text, view.sliced(3, 0)).isEmpty());
    static const QChar raw[] = {u'a', u'b', u'c'};
    const QString borrowed = QString::fromRawData(raw, 3);
    const QString part = SharedSlice(borrowed, 1, 2);
    EXPECT_EQ(part, QStringLiteral("bc"));
    EXPECT_NE(part.constData(), raw + 1);
}
