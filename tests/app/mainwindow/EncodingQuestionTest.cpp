// Characters the chosen encoding cannot hold: counted before writing, the user asked (Yes writes
// "?" in their place, No writes nothing), an encoding that holds them suggested; a quiet
// conversion writes and says so on one line.

#include "tests/app/MainWindowFixture.h"

#include <QComboBox>

#include "core/qif/QIFParser.h"
#include "core/text/CodePage.h"

namespace {

const QString kJapanese = QString::fromUtf8("\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");  // 3 characters
const QString kHebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");         // 4 characters
const QString kWestern = QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC");                 // é and €
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");                           // one, two UTF-16 units

TEST(EncodingLoss, CountsTheCharactersEachEncodingLacksAndNamesOneThatHoldsThem)
{
    const struct {
        QString text;
        const char *encoding;
        bool utf8;
        qsizetype count;
        const char *holder;
    } cases[] = {
        {QStringLiteral("Plain ASCII ?"), "Western", false, 0, ""},
        {QStringLiteral("P") + kJapanese, "Western", false, 3, "Japanese"},
        {QStringLiteral("P") + kJapanese, "Hebrew", false, 3, "Japanese"},
        {QStringLiteral("P") + kJapanese, "Japanese", false, 0, ""},
        {QStringLiteral("P") + kJapanese, "Western", true, 0, ""}, // YNAB writes UTF-8
        {kHebrew + kHebrew, "Western", false, 8, "Hebrew"},
        {kHebrew, "Japanese", false, 4, "Hebrew"},
        {kHebrew, "Hebrew", false, 0, ""},
        {kWestern, "Western", false, 0, ""},
        {kWestern, "Japanese", false, 2, "Western"},
        {kWestern, "Hebrew", false, 1, "Western"}, // the Hebrew code page has the euro, not é
        {kJapanese + QLatin1Char(' ') + kHebrew, "Western", false, 7, "UTF-8"},
        {kJapanese + QLatin1Char(' ') + kHebrew, "Japanese", false, 4, "UTF-8"},
        {kJapanese + QLatin1Char(' ') + kHebrew, "Hebrew", false, 3, "UTF-8"},
        {kEmoji + kEmoji, "Japanese", false, 2, "UTF-8"},
        {kEmoji, "Western", true, 0, ""},
    };
    for (const auto &c : cases) {
        const TfmMain::EncodingLoss loss = TfmMain::CheckEncoding(c.text, c.utf8, QString::fromLatin1(c.encoding));
        EXPECT_EQ(loss.count, c.count) << c.text.toStdString() << " in " << c.encoding << (c.utf8 ? " (UTF-8)" : "");
        EXPECT_EQ(loss.holdingEncoding, QString::fromLatin1(c.holder)) << c.text.toStdString() << " in " << c.encoding;
        // The count is what the file would show: one "?" per character lacking.
        if (!c.utf8) {
            const QByteArray bytes = TfmMain::EncodeQIFLines({c.text}, false, QString::fromLatin1(c.encoding));
            EXPECT_EQ(bytes.count('?') - c.text.count(QLatin1Char('?')), c.count) << c.text.toStdString();
        }
    }
}

class EncodingQuestion : public MainWindowFixture
{
protected:
    // A started window with a statement whose payees hold Japanese characters, loaded.
    TfmMain &OpenJapanese()
    {
        MarkInstalled();
        TfmMain &w = Open();
        services->queueOpenFiles({WriteFile(QStringLiteral("jp.qif"), Statement())});
        Find<QPushButton>("btReadFile")->click();
        services->clear();
        return w;
    }
    static QByteArray Statement()
    {
        return "\xEF\xBB\xBF!Type:Bank\r\nD03/05/2024\r\nT-12.50\r\nP" + kJapanese.toUtf8() +
               "\r\n^\r\nD03/06/2024\r\nT-1.00\r\nPShop " + kJapanese.toUtf8() + "\r\n^\r\n";
    }
    QByteArray Read(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(EncodingQuestion, TheUserDecidesBeforeCharactersBecomeQuestionMarks)
{
    OpenJapanese();
    const QString out = home.path() + QStringLiteral("/out.qif");

    // No: back to the window, nothing written, no failure reported.
    services->queueSaveFile(out);
    services->queueMessageAnswer(MsgBox::IdNo);
    Find<QPushButton>("btSave")->click();
    const auto boxes = services->callsOf(RecordingServices::CallKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).flags, MsgBox::YesNo | MsgBox::IconQuestion);
    EXPECT_TRUE(boxes.at(0).text.startsWith(QStringLiteral("6 character(s) cannot be written in the \"Western\" encoding")))
        << boxes.at(0).text.toStdString();
    EXPECT_TRUE(boxes.at(0).text.contains(QStringLiteral("The \"Japanese\" encoding holds them.")));
    EXPECT_FALSE(QFile::exists(out));

    // Yes: written as before, "?" in their place.
    services->clear();
    services->queueSaveFile(out);
    services->queueMessageAnswer(MsgBox::IdYes);
    Find<QPushButton>("btSave")->click();
    EXPECT_EQ(services->messageTexts().size(), 1);
    EXPECT_TRUE(Read(out).contains("P???\r\n")) << Read(out).toStdString();

    // The encoding that holds them: no question.
    Find<QComboBox>("QIFOutputEncoding")->setCurrentText(QStringLiteral("Japanese"));
    services->clear();
    services->queueSaveFile(out);
    Find<QPushButton>("btSave")->click();
    EXPECT_TRUE(services->messageTexts().isEmpty());
    EXPECT_TRUE(Read(out).contains("P" + EncodeCodePage(kJapanese, "windows-31j") + "\r\n"));
    EXPECT_FALSE(Read(out).contains("P???"));

    // Hebrew with Japanese payees, and no code page holding both: UTF-8 of the YNAB target.
    Find<QComboBox>("QIFOutputEncoding")->setCurrentText(QStringLiteral("Hebrew"));
    services->clear();
    services->queueSaveFile(out);
    Find<QPushButton>("btSave")->click();
    ASSERT_EQ(services->messageTexts().size(), 1);
    EXPECT_TRUE(services->messageTexts().at(0).contains(QStringLiteral("\"Japanese\""))) << "Japanese holds them";
    Find<QComboBox>("cbTarget")->setCurrentIndex(TQIFParser::TargetYNAB);
    services->clear();
    services->queueSaveFile(out);
    Find<QPushButton>("btSave")->click();
    EXPECT_TRUE(services->messageTexts().isEmpty()) << "YNAB writes UTF-8";
    EXPECT_TRUE(Read(out).contains(kJapanese.toUtf8()));
}

TEST_F(EncodingQuestion, AQuietConversionWritesThemAndSaysSoOnOneLine)
{
    MarkInstalled();
    const QString in = WriteFile(QStringLiteral("jp.qif"), Statement());
    const QString out = home.path() + QStringLiteral("/out.qif");
    TfmMain &w = Open({in, out});
    EXPECT_TRUE(w.QuietConversionSucceeded());
    EXPECT_TRUE(Read(out).contains("P???\r\n"));
    const auto boxes = services->callsOf(RecordingServices::CallKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).flags & MsgBox::ButtonsMask, MsgBox::Ok) << "nothing to answer";
    EXPECT_EQ(boxes.at(0).text, QStringLiteral("6 character(s) cannot be written in the \"Western\" encoding and were "
                                               "written as \"?\"."));

    // The program itself: the line goes to stderr, the exit code stays 0.
    if (BuiltProgram().isEmpty())
        GTEST_SKIP() << "the program is not built";
    window.reset();
    QFile::remove(out);
    QProcess process;
    RunProgram(process, {in, out});
    EXPECT_EQ(process.exitCode(), 0);
    const QByteArray err = process.readAllStandardError();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("6 character(s) cannot be written")) << err.toStdString();
    EXPECT_TRUE(Read(out).contains("P???\r\n"));
}

} // namespace
