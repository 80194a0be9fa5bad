// The built program converting quietly, as a user runs it: "corvatel in1 in2 out.qif" with the
// options stored in the settings, checked byte by byte.

#include "tests/app/MainWindowFixture.h"

#include <QProcess>

namespace {

class EndToEnd : public MainWindowFixture
{
protected:
    QString Program() const { return QStringLiteral(CORVATEL_BINARY_DIR) + QStringLiteral("/corvatel"); }

    // Runs the program on the offscreen platform with the temporary home, and the language and
    // region of this test suite unless environment says otherwise; returns its exit code.
    int Run(const QStringList &arguments, const QList<QPair<QString, QString>> &environment = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nothing may reach outside: any request would go to the local server.
        env.insert(QStringLiteral("http_proxy"), server.base());
        env.remove(QStringLiteral("DISPLAY"));
        for (const auto &variable : environment)
            env.insert(variable.first, variable.second);
        process.setProcessEnvironment(env);
        process.start(Program(), arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        stdoutText = process.readAllStandardOutput();
        stderrText = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QByteArray Read(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QByteArray stdoutText, stderrText;
};

// Every line ends in CR LF, the last one included.
bool CrLfLines(const QByteArray &bytes)
{
    return bytes.endsWith("\r\n") && bytes.count('\n') == bytes.count("\r\n") && bytes.count('\r') == bytes.count("\r\n");
}

TEST_F(EndToEnd, QuietConversionWritesTheTargetsBytes)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    // UTF-8 with a mark: a Hebrew payee, a Japanese memo, a euro amount text in another memo.
    const QString qif = WriteFile(QStringLiteral("in.qif"),
                                  "\xEF\xBB\xBF!Type:Bank\r\nD03/05/2024\r\nT-12.50\r\nP\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\r\n"
                                  "M\xE5\x86\x86\r\n^\r\nD03/06/2024\r\nT7.25\r\nPCaf\xC3\xA9\r\nM5 \xE2\x82\xAC\r\n^\r\n");
    const QString qfx = QStringLiteral(CORVATEL_SOURCE_DIR) + QStringLiteral("/examples/sample.qfx");
    const QString out = home.path() + QStringLiteral("/out.qif");

    const struct {
        const char *target;
        const char *encoding;
        const char *dateFormat;
        QByteArray start;
        QList<QByteArray> contains;
    } cases[] = {
        {"Quicken 2018+ Win", "Hebrew", "MM/DD'YYYY", "!Type:Bank\r\n",
         {"D03/05'2024\r\n", "T-12.50\r\n", "P\xF9\xEC\xE5\xED\r\n", "M?\r\n", "PCaf?\r\n", "M5 \x80\r\n"}},
        {"YNAB", "Hebrew", "MM/DD/YYYY", "\xEF\xBB\xBF!Type:Bank\r\n",
         {"P\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\r\n", "M\xE5\x86\x86\r\n", "PCaf\xC3\xA9\r\n"}},
        {"Quicken UK", "Western", "MM/DD'YYYY", "!Type:Bank\r\n",
         {"D05/03/2024\r\n", "P????\r\n", "PCaf\xE9\r\n", "M5 \x80\r\n"}},
        {"MS Money or other", "Japanese", "YYYY-MM-DD", "!Type:Bank\r\n",
         {"D2024-03-05\r\n", "M\x89\x7E\r\n", "P????\r\n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        // The program runs in the machine's region: the month-first order of the input's dates
        // is the stored choice, which the readers take whatever the region.
        Store({{"installed", "45000"},
               {"inputdateformat", "M/D/Y"},
               {"FileTarget", QString::fromLatin1(c.target)},
               {"qifoutputencoding", QString::fromLatin1(c.encoding)},
               {"DateFormat", QString::fromLatin1(c.dateFormat)}});
        QFile::remove(out);
        EXPECT_EQ(Run({qif, out}), 0) << stderrText.toStdString();
        const QByteArray bytes = Read(out);
        EXPECT_TRUE(bytes.startsWith(c.start)) << bytes.left(20).toHex(' ').toStdString();
        for (const QByteArray &piece : c.contains)
            EXPECT_TRUE(bytes.contains(piece)) << piece.toHex(' ').toStdString();
        EXPECT_TRUE(CrLfLines(bytes));
        EXPECT_EQ(bytes.count("^\r\n"), 2);
        EXPECT_TRUE(stdoutText.isEmpty());
    }

    // Two statements of different formats into one file, one account block each.
    Store({{"FileTarget", QStringLiteral("Quicken 2018+ Win")}, {"qifoutputencoding", QStringLiteral("Western")}});
    EXPECT_EQ(Run({qfx, qif, out}), 0) << stderrText.toStdString();
    const QByteArray both = Read(out);
    EXPECT_EQ(both.count("\r\nD"), 7) << "every transaction of both";
    EXPECT_EQ(both.count("!ACCOUNT\r\n"), 4) << "the account list and one header per account";
    EXPECT_TRUE(both.contains("PNorthwind Payroll\r\n"));
    EXPECT_TRUE(CrLfLines(both));
    EXPECT_TRUE(server.requests.isEmpty()) << "a settled installation sends nothing";
}

// The program takes its regional order from the system it runs on: the same statement, whose
// date reads either way, is read month first on the suite's English system and day first on a
// German one.
TEST_F(EndToEnd, AGermanSystemReadsAnAmbiguousDateDayFirst)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    Store({{"installed", "45000"}, {"FileTarget", "Quicken 2018+ Win"}, {"DateFormat", "MM/DD'YYYY"}});
    const QString qif = WriteFile(QStringLiteral("in.qif"), "!Type:Bank\r\nD03/05/2024\r\nT-12.50\r\nPShop\r\n^\r\n");
    const QString out = home.path() + QStringLiteral("/out.qif");
    EXPECT_EQ(Run({qif, out}), 0) << stderrText.toStdString();
    EXPECT_TRUE(Read(out).contains("D03/05'2024\r\n")) << Read(out).toStdString();
    QFile::remove(out);
    const QList<QPair<QString, QString>> german = {{QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8")},
                                                   {QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8")}};
    EXPECT_EQ(Run({qif, out}, german), 0) << stderrText.toStdString();
    EXPECT_TRUE(Read(out).contains("D05/03'2024\r\n")) << Read(out).toStdString();
}

TEST_F(EndToEnd, UnreadableOutputFailsWithAMessageAndExitCode)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    MarkInstalled();
    const QString qif = WriteFile(QStringLiteral("in.qif"), SmallQif());
    EXPECT_NE(Run({qif, home.path() + QStringLiteral("/no/such/folder/out.qif")}), 0);
    EXPECT_TRUE(stderrText.contains("Cannot save to this file")) << stderrText.toStdString();
    EXPECT_TRUE(stdoutText.isEmpty());
}

} // namespace
