// The quiet conversion's contract, through the built program as a script runs it: exit code 0
// means every input was read completely and the output written; anything else exits 1, names
// the file and the reason on stderr, and leaves the output path as it was. Also the window's side
// of a statement cut off at the end: what is there is loaded and the file is named as incomplete.

#include "tests/app/MainWindowFixture.h"

#include <QProcess>

#include "tests/support/Corpus.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

const char kStatementHead[] =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD"
    "<BANKACCTFROM><BANKID>1<ACCTID>42<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>\r\n";
const char kTransaction[] = "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>-5.00<FITID>1<NAME>Coffee</STMTTRN>\r\n";
const char kStatementTail[] = "</BANKTRANLIST><LEDGERBAL><BALAMT>10<DTASOF>20240104</LEDGERBAL></STMTRS>"
                              "</STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";

QByteArray Statement(const QByteArray &transactions)
{
    return kStatementHead + transactions + kStatementTail;
}

bool UnderAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

class QuietContract : public MainWindowFixture
{
protected:
    QString Program() const { return QStringLiteral(CORVATEL_BINARY_DIR) + QStringLiteral("/corvatel"); }

    // Runs the program in the home folder with arguments given as raw bytes (so that names which
    // are not valid text reach it as they are); returns the exit code, -1 for a crash.
    // shellPrefix runs in the shell before the program (limits it inherits).
    int Run(const QList<QByteArray> &arguments, const QStringList &extraEnvironment = {}, const QString &shellPrefix = {})
    {
        QProcess process;
        process.setProcessEnvironment(Environment(extraEnvironment));
        process.setWorkingDirectory(home.path());
        // The shell turns each "\ooo" escape back into its byte.
        QStringList shellArguments{QStringLiteral("-c"), QString()};
        QString script = shellPrefix + QStringLiteral("exec \"$0\"");
        shellArguments.append(Program());
        for (int i = 0; i < arguments.size(); ++i) {
            script += QStringLiteral(" \"$(printf '%b' \"$%1\")\"").arg(i + 1);
            shellArguments.append(Escaped(arguments.at(i)));
        }
        shellArguments[1] = script;
        process.start(QStringLiteral("/bin/sh"), shellArguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        stderrText = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // A home of its own, no display and no platform chosen.
    QProcessEnvironment Environment(const QStringList &extraEnvironment = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("http_proxy"), server.base());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString &entry : extraEnvironment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        return env;
    }
    // Runs the program on files of the home folder with stderr a pipe nobody reads any more
    // (its reading end closed) and the signals at their defaults, as a script whose reader went
    // away would; the exit code, or minus the signal that ended it.
    int RunIntoClosedPipe(const QList<QByteArray> &names)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return -1000;
        ::close(fds[0]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

        QList<QByteArray> argumentBytes{Program().toLocal8Bit()};
        for (const QByteArray &name : names)
            argumentBytes.append(home.path().toLocal8Bit() + '/' + name);
        QList<QByteArray> environmentBytes;
        for (const QString &entry : Environment().toStringList())
            environmentBytes.append(entry.toLocal8Bit());
        std::vector<char *> argv, envp;
        for (QByteArray &a : argumentBytes)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (QByteArray &e : environmentBytes)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
        ::close(fds[1]);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0)
            return -1000;
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid)
            return -1000;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    static QString Escaped(const QByteArray &bytes)
    {
        QString s;
        for (char c : bytes) {
            const uchar b = uchar(c);
            if (b >= 0x80 || c == '\\')
                s += QStringLiteral("\\0%1").arg(b, 3, 8, QLatin1Char('0'));
            else
                s += QLatin1Char(c);
        }
        return s;
    }
    // The bytes at path, or a null array when there is no file.
    QByteArray State(const QByteArray &name) const
    {
        QFile f(QString::fromLocal8Bit(home.path().toLocal8Bit() + '/' + name));
        if (!f.exists())
            return QByteArray();
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<unreadable>");
        const QByteArray bytes = f.readAll();
        return bytes.isNull() ? QByteArray("") : bytes; // an empty file is not "no file"
    }
    QByteArray PathOf(const QByteArray &name) const { return home.path().toLocal8Bit() + '/' + name; }
    // What is at name, links not followed (S_IFIFO, S_IFLNK, ...); 0 when nothing is.
    mode_t KindOf(const QByteArray &name) const
    {
        struct stat st {};
        return ::lstat(PathOf(name).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    }
    void WriteRaw(const QByteArray &name, const QByteArray &bytes)
    {
        FILE *f = std::fopen((home.path().toLocal8Bit() + '/' + name).constData(), "wb");
        ASSERT_NE(f, nullptr) << name.constData();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
        std::fclose(f);
    }

    QString stderrText;
};

TEST_F(QuietContract, ExitCodeOutputAndStderrTellTheSameStory)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    MarkInstalled();
    const bool root = ::geteuid() == 0;
    enum class After { Kept, Written };
    struct Case {
        const char *name;
        QList<QPair<QByteArray, QByteArray>> files; // written before the run (name, bytes)
        QList<QByteArray> arguments;
        bool outputExists; // out.qif holds "old" before the run
        int exitCode;
        After after;
        const char *onStderr; // a word the run must say
    };
    const QByteArray good = Statement(kTransaction);
    const Case cases[] = {
        {"converts", {{"in.ofx", good}}, {"in.ofx", "out.qif"}, true, 0, After::Written, ""},
        {"missing input", {{"in.ofx", good}}, {"in.ofx", "missing.ofx", "out.qif"}, true, 1, After::Kept, "missing.ofx"},
        {"missing input, no output yet", {}, {"missing.ofx", "out.qif"}, false, 1, After::Kept, "File not found"},
        {"a folder as input", {{"in.ofx", good}}, {"in.ofx", ".", "out.qif"}, false, 1, After::Kept, "folder"},
        {"output is the input", {{"t.qif", SmallQif()}}, {"t.qif", "t.qif"}, false, 1, After::Kept, "also an input"},
        {"unaccepted extension", {{"in.ofx", good}, {"in.xml", good}}, {"in.ofx", "in.xml", "out.qif"}, true, 1,
         After::Kept, "in.xml"},
        {"text renamed .ofx", {{"note.ofx", "Dear customer,\nyour statement is attached.\n"}}, {"note.ofx", "out.qif"},
         true, 1, After::Kept, "no statement"},
        {"random bytes", {{"r.qfx", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18)}}, {"r.qfx", "out.qif"}, true, 1,
         After::Kept, "r.qfx"},
        {"empty file", {{"empty.ofx", ""}}, {"empty.ofx", "out.qif"}, true, 1, After::Kept, "empty.ofx"},
        {"empty statement", {{"none.ofx", Statement("")}}, {"none.ofx", "out.qif"}, true, 0, After::Written,
         "no transactions in"},
        {"statement cut off", {{"cut.ofx", QByteArray(kStatementHead) + kTransaction + "<STMTTRN><TRNAMT>-1"}},
         {"cut.ofx", "out.qif"}, true, 1, After::Kept, "incomplete"},
        {"output in a missing folder", {{"in.ofx", good}}, {"in.ofx", "gone/out.qif"}, false, 1, After::Kept,
         "folder does not exist"},
        {"output name not valid text", {{"in.ofx", good}}, {"in.ofx", "out\xff.qif"}, false, 1, After::Kept,
         "not valid"},
        {"input name not valid text", {{"caf\xe9.qfx", good}}, {"caf\xe9.qfx", "out.qif"}, true, 1, After::Kept,
         "not valid"},
        // A line break in a name stays inside the one line that gives the reason.
        {"line break in a name", {{"a\nb.ofx", QByteArray(kStatementHead) + kTransaction + "<STMTTRN><TRNAMT>-1"}},
         {"a\nb.ofx", "out.qif"}, true, 1, After::Kept, "a\\nb.ofx is incomplete"},
        {"line break in a missing name", {}, {"x\ny.ofx", "out.qif"}, true, 1, After::Kept, "File not found: x\\ny.ofx\n"},
        {"Unicode line separator in a missing name", {}, {"x\xe2\x80\xa8y.ofx", "out.qif"}, true, 1, After::Kept,
         "File not found: x\\u2028y.ofx\n"},
        // Characters that turn the text around it are shown by their number, not obeyed.
        {"right-to-left override in a name", {}, {"x\xe2\x80\xaeyxo.qif", "out.qif"}, true, 1, After::Kept,
         "File not found: x\\u202eyxo.qif\n"},
        {"bidi isolate and marks in a name", {}, {"a\xe2\x81\xa6" "b\xe2\x80\x8f\xe2\x80\x8e" "c\xe2\x81\xa9.ofx", "out.qif"}, true,
         1, After::Kept, "File not found: a\\u2066b\\u200f\\u200ec\\u2069.ofx\n"},
        // The toolkit's own options are no options here: every argument names a file, and
        // without a display nothing asks for one.
        {"toolkit options", {{"in.ofx", good}}, {"-platform", "xcb", "in.ofx", "out.qif"}, true, 1, After::Kept,
         "File not found: -platform"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &f : c.files)
            WriteRaw(f.first, f.second);
        QFile::remove(home.path() + QStringLiteral("/out.qif"));
        if (c.outputExists)
            WriteRaw("out.qif", "old");
        const QByteArray before = State("out.qif");
        const QByteArray inputBefore = State("t.qif");

        EXPECT_EQ(Run(c.arguments), c.exitCode) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QString::fromLatin1(c.onStderr))) << stderrText.toStdString();
        if (c.after == After::Kept) {
            EXPECT_EQ(State("out.qif"), before);
            EXPECT_EQ(State("t.qif"), inputBefore) << "an input is never replaced";
            EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/gone")));
            QDir dir(home.path());
            EXPECT_TRUE(dir.entryList({QStringLiteral("out*")}, QDir::Files).size() <= 1) << "no other file written";
        } else {
            const QByteArray after = State("out.qif");
            EXPECT_FALSE(after.isNull());
            EXPECT_NE(after, QByteArray("old"));
            EXPECT_TRUE(after.isEmpty() || after.contains("PCoffee")) << after.constData();
        }
        for (const auto &f : c.files)
            std::remove((home.path().toLocal8Bit() + '/' + f.first).constData());
    }

    // An input that cannot be read: a file without read permission (not for root, who reads it
    // anyway) and a FIFO, which must not be waited on.
    WriteRaw("out.qif", "old");
    if (!root) {
        WriteRaw("locked.ofx", good);
        ::chmod((home.path() + QStringLiteral("/locked.ofx")).toLocal8Bit().constData(), 0);
        EXPECT_EQ(Run({"locked.ofx", "out.qif"}), 1);
        EXPECT_TRUE(stderrText.contains(QStringLiteral("locked.ofx"))) << stderrText.toStdString();
        EXPECT_EQ(State("out.qif"), QByteArray("old"));
    }
    ASSERT_EQ(::mkfifo((home.path() + QStringLiteral("/pipe.ofx")).toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(Run({"pipe.ofx", "out.qif"}), 1);
    EXPECT_TRUE(stderrText.contains(QStringLiteral("pipe.ofx"))) << stderrText.toStdString();
    EXPECT_EQ(State("out.qif"), QByteArray("old"));

    // A symbolic link to the input counts as the input; so do a hard link and another spelling
    // of its path.
    WriteRaw("t.qif", SmallQif());
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/t.qif"), home.path() + QStringLiteral("/link.qif")));
    ASSERT_EQ(::link(PathOf("t.qif").constData(), PathOf("hard.qif").constData()), 0);
    for (const QByteArray &output : {QByteArray("link.qif"), QByteArray("hard.qif"), QByteArray("./t.qif")}) {
        SCOPED_TRACE(output.constData());
        EXPECT_EQ(Run({"t.qif", output}), 1);
        EXPECT_TRUE(stderrText.contains(QStringLiteral("also an input"))) << stderrText.toStdString();
        EXPECT_EQ(State("t.qif"), SmallQif());
    }

    // An output that is there but is no regular file is refused before any input is read, and
    // stays what it was: a named pipe, a link to one, a socket, a folder, a link that leads to
    // itself and a link to a device. A link is never written through, whatever it leads to: a
    // link to someone's file and one that leads nowhere yet stay links, and what they name stays
    // as it was. The device is a node of this test's own (made only where the test may
    // make one), never one of the system's.
    WriteRaw("in.ofx", good);
    ASSERT_EQ(::mkfifo(PathOf("fifo.qif").constData(), 0600), 0);
    ASSERT_EQ(::symlink(PathOf("fifo.qif").constData(), PathOf("fifolink.qif").constData()), 0);
    ASSERT_EQ(::mkdir(PathOf("folder.qif").constData(), 0700), 0);
    ASSERT_EQ(::symlink(PathOf("loop.qif").constData(), PathOf("loop.qif").constData()), 0);
    WriteRaw("victim.txt", "someone else's");
    ASSERT_EQ(::symlink(PathOf("victim.txt").constData(), PathOf("filelink.qif").constData()), 0);
    ASSERT_EQ(::symlink(PathOf("nowhere.txt").constData(), PathOf("dangling.qif").constData()), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(PathOf("sock.qif").size()), sizeof address.sun_path);
    std::strcpy(address.sun_path, PathOf("sock.qif").constData());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    const bool device = ::mknod(PathOf("null.dev").constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (device)
        ASSERT_EQ(::symlink(PathOf("null.dev").constData(), PathOf("devlink.qif").constData()), 0);
    struct Odd {
        const char *output;
        const char *reason;
        QList<QPair<const char *, mode_t>> kept; // names that keep their kind
    };
    QList<Odd> odd{{"fifo.qif", "not a regular file but a named pipe", {{"fifo.qif", S_IFIFO}}},
                   {"fifolink.qif", "not a regular file but a named pipe", {{"fifolink.qif", S_IFLNK}, {"fifo.qif", S_IFIFO}}},
                   {"sock.qif", "not a regular file but a socket", {{"sock.qif", S_IFSOCK}}},
                   {"folder.qif", "a folder of that name exists", {{"folder.qif", S_IFDIR}}},
                   {"loop.qif", "not a regular file but a loop of symbolic links", {{"loop.qif", S_IFLNK}}},
                   {"filelink.qif", "a symbolic link", {{"filelink.qif", S_IFLNK}, {"victim.txt", S_IFREG}}},
                   {"dangling.qif", "a symbolic link", {{"dangling.qif", S_IFLNK}}}};
    if (device)
        odd.append({"devlink.qif", "not a regular file but a device", {{"devlink.qif", S_IFLNK}, {"null.dev", S_IFCHR}}});
    for (const Odd &o : odd) {
        SCOPED_TRACE(o.output);
        EXPECT_EQ(Run({"in.ofx", o.output}), 1);
        EXPECT_TRUE(stderrText.contains(QStringLiteral("Cannot save to this file: %1: %2").arg(QLatin1String(o.output),
                                                                                                  QLatin1String(o.reason))))
            << stderrText.toStdString();
        for (const auto &k : o.kept)
            EXPECT_EQ(KindOf(k.first), k.second) << k.first;
        // Checked before the inputs are read: a missing one is not even looked for.
        EXPECT_EQ(Run({"missing.ofx", o.output}), 1);
        EXPECT_TRUE(stderrText.contains(QLatin1String(o.reason))) << stderrText.toStdString();
        EXPECT_FALSE(stderrText.contains(QStringLiteral("File not found"))) << stderrText.toStdString();
    }
    ::close(listening);
    EXPECT_EQ(State("victim.txt"), QByteArray("someone else's"));
    EXPECT_EQ(KindOf("nowhere.txt"), mode_t(0)) << "nothing made where a link leads";
    EXPECT_TRUE(QDir(home.path()).entryList({QStringLiteral("*.qif.*")}, QDir::Files | QDir::Hidden).isEmpty())
        << "no save file left behind";
}

TEST_F(QuietContract, ATransactionWithoutADateIsRefusedNotGivenOne)
{
    // No date is made up: the file is refused, naming the transaction and its date text.
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    MarkInstalled();
    const QByteArray head = "!Type:Bank\nD01/02/2024\nT-1.00\nPFirst\n^\n";
    const struct {
        const char *name;
        const char *file;
        QByteArray bytes;
        const char *onStderr;
    } cases[] = {
        {"month 13", "d.qif", head + "D2024/13/01\nT-2.00\n^\n", "transaction 2 of the file, dated \"2024/13/01\""},
        {"empty date line", "d.qif", head + "D\nT-2.00\n^\n", "transaction 2 of the file, which has no date"},
        {"no date at all", "d.qif", head + "T-2.00\nPSecond\n^\n", "transaction 2 of the file, which has no date"},
        {"words", "d.qif", head + "Dgarbage\nT-2.00\n^\n", "dated \"garbage\""},
        {"cut inside the last date", "d.qif", head + "T-2.00\nD01/0", "dated \"01/0\""},
        {"OFX date that is no date", "d.ofx",
         Statement("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>2024XX02<TRNAMT>-5.00<FITID>1<NAME>Coffee</STMTTRN>\r\n"),
         "transaction 1 of the file, dated \"2024XX02\""},
        {"OFX without a date", "d.ofx", Statement("<STMTTRN><TRNTYPE>DEBIT<TRNAMT>-5.00<FITID>1<NAME>Coffee</STMTTRN>\r\n"),
         "which has no date"},
        // A user date does not stand in for a posting date that is no date: the posting date was
        // damaged.
        {"OFX posting date that is no date beside a user date", "u.ofx",
         Statement("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>garbage<DTUSER>20240103<TRNAMT>-5.00<FITID>1<NAME>Coffee</STMTTRN>\r\n"),
         "the date \"garbage\" in <DTPOSTED> of transaction 1 is no date"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw(c.file, c.bytes);
        WriteRaw("out.qif", "old");
        EXPECT_EQ(Run({c.file, "out.qif"}), 1) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QLatin1String(c.file))) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QString::fromUtf8(c.onStderr))) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QLatin1String("Nothing was written"))) << stderrText.toStdString();
        EXPECT_EQ(State("out.qif"), QByteArray("old"));
    }
    // Lists without dates (categories, memorised transactions, securities) are no transactions.
    const struct {
        const char *file;
        QByteArray bytes;
        const char *written;
    } fine[] = {
        {"l.qif",
         "!Type:Cat\nNFood\nE\n^\n!Type:Memorized\nKC\nT-3.00\nPRent\n^\n!Type:Security\nNAcme\nSACM\n^\n"
         "!Type:Bank\nD01/02/2024\nT-1.00\nPCoffee\n^\n",
         "PCoffee"},
    };
    for (const auto &c : fine) {
        SCOPED_TRACE(c.file);
        WriteRaw(c.file, c.bytes);
        WriteRaw("out.qif", "old");
        EXPECT_EQ(Run({c.file, "out.qif"}), 0) << stderrText.toStdString();
        EXPECT_TRUE(State("out.qif").contains(c.written)) << State("out.qif").constData();
    }
}

TEST_F(QuietContract, AQifAmountLineThatHoldsNoAmountIsRefusedNamingIt)
{
    // Nothing is read as the number that would remain without what damaged it: the file is
    // refused, naming the line and its transaction, and the old output stays.
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    MarkInstalled();
    const QByteArray head = "!Type:Bank\nD01/02/2024\nT-1.00\nPFirst\n^\nD01/03/2024\nPSecond\n";
    const QByteArray invest = "!Type:Invst\nD01/02/2024\nNBuy\nYAcme\nT-5.00\nQ1\nI5\n^\nD01/03/2024\nNBuy\nYAcme\n";
    const struct {
        QByteArray bytes;
        const char *onStderr;
    } cases[] = {
        {head + "T1.2.3\n^\n", "transaction 2 of the file has an amount that cannot be read (\"T1.2.3\")"},
        {head + "T--7.00\n^\n", "(\"T--7.00\")"},
        {head + "T12a\n^\n", "(\"T12a\")"},
        {head + "T-\n^\n", "(\"T-\")"},
        {head + "T6,3373,5\n^\n", "(\"T6,3373,5\")"},
        {head + "T-5.00\nSFood\n$-5.0.0\n^\n", "a split amount that cannot be read (\"$-5.0.0\")"},
        {invest + "T-5.00\nQ1\nI5\nOO-Sicav Plus\n^\n", "a commission that cannot be read (\"OO-Sicav Plus\")"},
        {invest + "T-5.00\nQ1x\nI5\n^\n", "a quantity that cannot be read (\"Q1x\")"},
        {invest + "T-5.00\nQ1\nI--5\n^\n", "a price that cannot be read (\"I--5\")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.onStderr);
        WriteRaw("a.qif", c.bytes);
        WriteRaw("out.qif", "old");
        EXPECT_EQ(Run({"a.qif", "out.qif"}), 1) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QStringLiteral("a.qif is damaged: "))) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QString::fromUtf8(c.onStderr))) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QLatin1String("Nothing was written"))) << stderrText.toStdString();
        EXPECT_EQ(State("out.qif"), QByteArray("old"));
    }
    // Their sound neighbours convert with the values they hold.
    const struct {
        QByteArray bytes;
        const char *written;
    } fine[] = {
        {head + "T5.00-\n^\n", "T-5.00"},
        {head + "T-1,234.56\n^\n", "T-1234.56"},
        {head + "T-1.234,56\n^\n", "T-1234.56"},
        {head + "T6,33\n^\n", "T6.33"},
        {invest + "T-5.00\nQ6,33735\nI1,5\n^\n", "Q6.33735"},
    };
    for (const auto &c : fine) {
        SCOPED_TRACE(c.written);
        WriteRaw("a.qif", c.bytes);
        WriteRaw("out.qif", "old");
        EXPECT_EQ(Run({"a.qif", "out.qif"}), 0) << stderrText.toStdString();
        EXPECT_TRUE(State("out.qif").contains(c.written)) << State("out.qif").constData();
    }
}

TEST_F(QuietContract, ClosedStandardDescriptorsNeverLetTextIntoTheOutput)
{
    // Run with stdin, stdout and stderr closed, the output's file must not be taken for one of
    // them: a message on "stderr" would land inside it.
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    MarkInstalled();
    // Characters the default encoding lacks draw a message while the output is written.
    WriteRaw("jp.ofx", Statement("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>-5.00<FITID>1<NAME>\xe6\x97\xa5\xe6\x9c\xac "
                                 "Coffee</STMTTRN>\r\n"));
    for (const char *closing : {"exec >&- 2>&- <&-; ", "exec 2>&-; ", "exec >&- 2>&-; "}) {
        SCOPED_TRACE(closing);
        QFile::remove(home.path() + QStringLiteral("/a.qif"));
        EXPECT_EQ(Run({"jp.ofx", "a.qif"}, {}, QString::fromLatin1(closing)), 0);
        const QByteArray written = State("a.qif");
        EXPECT_TRUE(written.contains("Coffee")) << written.constData();
        EXPECT_FALSE(written.contains("Corvatel")) << written.constData();
        EXPECT_FALSE(written.contains("cannot be written")) << written.constData();
    }
}

TEST_F(QuietContract, AReaderThatWentAwayCostsTheMessagesNotTheExitCode)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    MarkInstalled();
    WriteRaw("out.qif", "old");
    EXPECT_EQ(RunIntoClosedPipe({"missing.ofx", "out.qif"}), 1);
    EXPECT_EQ(State("out.qif"), QByteArray("old"));
}

TEST_F(QuietContract, RunningOutOfMemoryWhileReadingExitsWithoutWriting)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    // The sanitizer can refuse large allocations on request; a plain build has no such switch
    // short of starving the whole process.
    if (!UnderAddressSanitizer())
        GTEST_SKIP() << "needs the address sanitizer's allocation limit";
    MarkInstalled();
    // A 24 MB memo: its text in memory needs more than the 32 MB a single allocation may take.
    QByteArray memo(24 << 20, 'm');
    WriteRaw("big.qif", "!Type:Bank\r\nD01/02/2024\r\nT-1.00\r\nM" + memo + "\r\n^\r\n");
    WriteRaw("out.qif", "old");
    EXPECT_EQ(Run({"big.qif", "out.qif"}, {QStringLiteral("ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=32")}),
              1)
        << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(QStringLiteral("memory"))) << stderrText.toStdString();
    EXPECT_EQ(State("out.qif"), QByteArray("old"));
}

TEST_F(QuietContract, AWriteCutShortNamesItsReason)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    MarkInstalled();
    // The system takes part of a write and refuses the rest, as on a disk that fills up; here a
    // file size limit does it (the limit's signal ignored, so the write fails instead).
    QByteArray many;
    for (int i = 0; i < 2000; ++i)
        many += kTransaction;
    WriteRaw("many.ofx", Statement(many));
    EXPECT_EQ(Run({"many.ofx", "out.qif"}, {}, QStringLiteral("ulimit -f 16; trap '' XFSZ; ")), 1);
    EXPECT_TRUE(stderrText.contains(QStringLiteral("out.qif: File too large"))) << stderrText.toStdString();
    EXPECT_TRUE(State("out.qif").isNull());

    // The limit's signal at its default, as in a plain shell: the run still ends with the reason.
    WriteRaw("out.qif", "old");
    EXPECT_EQ(Run({"many.ofx", "out.qif"}, {}, QStringLiteral("ulimit -f 16; trap - XFSZ; ")), 1);
    EXPECT_TRUE(stderrText.contains(QStringLiteral("out.qif: File too large"))) << stderrText.toStdString();
    EXPECT_EQ(State("out.qif"), QByteArray("old"));
}

TEST_F(QuietContract, AccountsGetTheirTargetNamesWithoutRows)
{
    MarkInstalled();
    const QString in = WriteFile(QStringLiteral("two.ofx"),
                                 Statement(kTransaction) +
                                     "<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>USD<CCACCTFROM><ACCTID>9"
                                     "</CCACCTFROM><BANKTRANLIST>" + kTransaction +
                                     "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\r\n");
    const QString out = home.path() + QStringLiteral("/two.qif");
    TfmMain &w = Open({in, out});
    EXPECT_TRUE(w.QuietConversionSucceeded()) << services->messageTexts().join('|').toStdString();
    EXPECT_EQ(w.AccountNameBox(0), nullptr) << "a quiet run shows no account rows";
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("NChecking\r\nTBank\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("NCreditCard1\r\nTCCard\r\n")) << text.constData();
}

TEST_F(QuietContract, AnAccountNamedByTheProgramNeverSharesTheNameOfAnotherInTheOutput)
{
    // The OFX account has no name (the program offers "Checking"); the QIF account is called so.
    MarkInstalled();
    const QString ofx = WriteFile(QStringLiteral("bank.ofx"), Statement(kTransaction));
    const QString qif = WriteFile(QStringLiteral("named.qif"), "!Account\nNChecking\nTBank\n^\n!Type:Bank\n"
                                                               "D01/05/2024\nT-3.00\nPGrocer\n^\n");
    const auto accountLines = [](const QByteArray &text) {
        QList<QByteArray> names;
        for (const QByteArray &block : text.split('!'))
            if (block.startsWith("ACCOUNT\r\nN"))
                names.append(block.mid(10, block.indexOf('\r', 10) - 10));
        return names;
    };
    // The account list, then each account before its transactions.
    const QList<QByteArray> expected = {"Checking 42", "Checking", "Checking 42", "Checking"};

    // The quiet run.
    const QString out = home.path() + QStringLiteral("/out.qif");
    {
        TfmMain &w = Open({ofx, qif, out});
        EXPECT_TRUE(w.QuietConversionSucceeded()) << services->messageTexts().join('|').toStdString();
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(accountLines(f.readAll()), expected);
    }
    Restart();
    QFile::remove(out);

    // The window: the rows offer the same names, and Convert writes them.
    TfmMain &w = Open();
    LoadFromDialog({ofx, qif});
    ASSERT_NE(w.AccountNameBox(1), nullptr);
    EXPECT_EQ(w.AccountNameBox(0)->currentText(), QStringLiteral("Checking 42"));
    EXPECT_EQ(w.AccountNameBox(1)->currentText(), QStringLiteral("Checking"));
    services->queueSaveFile(out);
    Find<QPushButton>("btSave")->click();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(accountLines(f.readAll()), expected);
}

TEST_F(QuietContract, StoredRulesApplyWithoutARowPerName)
{
    // Rows for the names of the load are for the user to fill in; a quiet run has no user, and
    // a statement with many distinct payees ran out of memory building them.
    MarkInstalled();
    Store({{QStringLiteral("payeemapping"), QStringLiteral("1")}});
    {
        IniFile ini(productIni);
        ini.writeString(QStringLiteral("main_payeemapping"), QStringLiteral("0"), QStringLiteral("Coffee=Cafe"));
    }
    const QString in = WriteFile(QStringLiteral("in.ofx"),
                                 Statement(QByteArray(kTransaction) +
                                           "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240103<TRNAMT>-2.00<FITID>2<NAME>Bakery"
                                           "</STMTTRN>\r\n"));
    const QString out = home.path() + QStringLiteral("/out.qif");
    TfmMain &w = Open({in, out});
    EXPECT_TRUE(w.QuietConversionSucceeded()) << services->messageTexts().join('|').toStdString();
    EXPECT_EQ(Find<NameValueGrid>("PayeeMapping")->Strings(), QStringList{QStringLiteral("Coffee=Cafe")});
    EXPECT_EQ(Find<NameValueGrid>("PayeeCategoryMapping")->DataRowCount(), 1) << "only the empty row";
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("PCafe\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("PBakery\r\n")) << text.constData();
}

using CutOffStatementWindow = MainWindowFixture;

TEST_F(CutOffStatementWindow, LoadsWhatIsThereAndNamesTheFileAsIncomplete)
{
    MarkInstalled();
    const QString cut = WriteFile(QStringLiteral("cut.ofx"), QByteArray(kStatementHead) + kTransaction +
                                                                  "<STMTTRN><DTPOSTED>20240103<TRNAMT>-7.50<NAME>Lunch");
    TfmMain &w = Open({cut});
    EXPECT_FALSE(w.QuietConversionDone());
    EXPECT_EQ(w.GridModel()->rowCount(), 2) << "the transaction open at the end is kept";
    ASSERT_EQ(services->messageTexts().size(), 1);
    EXPECT_TRUE(services->messageTexts().at(0).contains(cut));
    EXPECT_TRUE(services->messageTexts().at(0).contains(QStringLiteral("incomplete")));

    // A whole statement says nothing.
    services->clear();
    Restart();
    const QString whole = WriteFile(QStringLiteral("whole.ofx"), Statement(kTransaction));
    TfmMain &next = Open({whole});
    EXPECT_EQ(next.GridModel()->rowCount(), 1);
    EXPECT_TRUE(services->messageTexts().isEmpty());
}

// ---- statements cut short or damaged ----

QByteArray ExampleBytes(const char *name)
{
    QFile f(QStringLiteral(CORVATEL_SOURCE_DIR) + QStringLiteral("/examples/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first count lines of text, each with its line break.
QByteArray HeadLines(const QByteArray &text, int count)
{
    qsizetype end = 0;
    for (int i = 0; i < count && end >= 0; ++i) {
        end = text.indexOf('\n', end);
        if (end >= 0)
            ++end;
    }
    return end >= 0 ? text.left(end) : text;
}

TEST_F(QuietContract, AStatementCutShortOrDamagedFailsAndWritesNothing)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    MarkInstalled();
    const QByteArray sample = ExampleBytes("sample.qfx");
    ASSERT_TRUE(sample.contains("<STMTTRN>"));
    QByteArray damaged = sample;
    damaged.replace(damaged.indexOf("<STMTTRN>"), 9, "<STMTTRX>");
    QByteArray amountDamaged = sample;
    amountDamaged.replace(amountDamaged.indexOf("<TRNAMT>"), 8, "<TRNAMX>");
    const QByteArray firstStatement = QByteArray(kStatementHead) + kTransaction +
                                      "</BANKTRANLIST><LEDGERBAL><BALAMT>10<DTASOF>20240104</LEDGERBAL></STMTRS>"
                                      "</STMTTRNRS>\r\n";
    // Inside the security list of a real investment statement, when the corpus is there.
    QByteArray cusip;
    QFile corpus(StatementCorpusDir() + QStringLiteral("/ledger-autosync/cusip.ofx"));
    const bool withCorpus = corpus.open(QIODevice::ReadOnly);
    if (withCorpus)
        cusip = corpus.read(3091);
    const struct {
        const char *name;
        QByteArray bytes;
        const char *onStderr;
    } cases[] = {
        {"cut after the first of two statements",
         firstStatement + "<STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>43", "incomplete"},
        {"cut between two statements", firstStatement, "incomplete"},
        {"the first 20 lines of the sample", HeadLines(sample, 20), "incomplete"},
        {"an investment statement cut inside its security list", cusip, "incomplete"},
        {"a transaction's start tag damaged", damaged, "damaged"},
        {"a transaction's amount tag damaged", amountDamaged, "damaged"},
        {"an XML statement cut after its last message set",
         "<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n" +
             firstStatement.mid(firstStatement.indexOf("<OFX>")) + "</BANKMSGSRSV1>\n",
         "incomplete"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.isEmpty()) {
            EXPECT_FALSE(withCorpus) << "input not found";
            continue;
        }
        WriteRaw("cut.qfx", c.bytes);
        WriteRaw("out.qif", "old");
        EXPECT_EQ(Run({"cut.qfx", "out.qif"}), 1) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QStringLiteral("cut.qfx"))) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QLatin1String(c.onStderr))) << stderrText.toStdString();
        EXPECT_EQ(State("out.qif"), QByteArray("old"));
    }

    // The whole sample, and the same statement ending after its last message set without the
    // root's close, convert.
    QByteArray withoutRootClose = sample;
    withoutRootClose.truncate(withoutRootClose.lastIndexOf("</OFX>"));
    for (const QByteArray &bytes : {sample, withoutRootClose}) {
        WriteRaw("whole.qfx", bytes);
        WriteRaw("out.qif", "old");
        EXPECT_EQ(Run({"whole.qfx", "out.qif"}), 0) << stderrText.toStdString();
        EXPECT_TRUE(State("out.qif").contains("PNorthwind Payroll"));
    }
}

TEST_F(CutOffStatementWindow, ARowWhoseAmountCannotBeReadIsShownUncheckedWithoutItAndNeverWritten)
{
    MarkInstalled();
    const struct {
        const char *name;
        const char *file;
        QByteArray bytes;
        const char *named; // what the message names after "is damaged: "
        bool amountCellEmpty;
    } cases[] = {
        {"amount", "amount.qif", "!Type:Bank\nD01/02/2024\nT-1.00\nPFirst\n^\nD01/03/2024\nT-1.0.0\nPSecond\n^\n",
         "transaction 2 of the file has an amount that cannot be read (\"T-1.0.0\")", true},
        {"sign twice", "signs.qif", "!Type:Bank\nD01/02/2024\nT-1.00\nPFirst\n^\nD01/03/2024\nT--7.00\nPSecond\n^\n",
         "transaction 2 of the file has an amount that cannot be read (\"T--7.00\")", true},
        {"split amount", "split.qif",
         "!Type:Bank\nD01/02/2024\nT-1.00\nPFirst\n^\nD01/03/2024\nT-3.00\nPSecond\nSFood\n$-1.0.0\nSRent\n$-2.00\n^\n",
         "transaction 2 of the file has a split amount that cannot be read (\"$-1.0.0\")", false},
        {"quantity", "shares.qif",
         "!Type:Invst\nD01/02/2024\nNBuy\nYACME\nI10\nQ1\nT10\nPFirst\n^\nD01/03/2024\nNBuy\nYACME\nI10\nQ1.2.3\nT20\n"
         "PSecond\n^\n",
         "transaction 2 of the file has a quantity that cannot be read (\"Q1.2.3\")", false},
        {"OFX amount", "amount.ofx",
         Statement("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>-1.00<FITID>1<NAME>First</STMTTRN>\r\n"
                   "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240103<TRNAMT>-1.0.0<FITID>2<NAME>Second</STMTTRN>\r\n"),
         "the amount \"-1.0.0\" in <TRNAMT> on line 7 is no number", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        services->clear();
        const QString path = WriteFile(QString::fromLatin1(c.file), c.bytes);
        TfmMain &w = Open({path});
        ReviewGridModel *grid = w.GridModel();
        ASSERT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(GridRows(w, [](const TParsedTransaction &T) { return T.Payee(); }),
                  (QStringList{"First", "-Second"}));
        EXPECT_TRUE(grid->TransactionAt(1)->AmountUnreadable());
        grid->setData(grid->index(1, 0), Qt::Checked, Qt::CheckStateRole); // a click on its box
        EXPECT_TRUE(Find<QLabel>("laHelpHint")->text().contains(QStringLiteral("cannot be read")))
            << "the help line says why";
        grid->CheckAll();
        EXPECT_FALSE(grid->IsChecked(1)) << "there is no amount to write";
        EXPECT_TRUE(grid->data(grid->index(1, 1), Qt::ToolTipRole).toString().contains(QStringLiteral("cannot be read")));
        EXPECT_FALSE(grid->data(grid->index(0, 1), Qt::ToolTipRole).toString().contains(QStringLiteral("cannot be read")));
        int amountColumn = -1;
        for (int col = 0; col < grid->columnCount(); ++col)
            if (grid->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString() == QStringLiteral("Amount"))
                amountColumn = col;
        ASSERT_GE(amountColumn, 0);
        EXPECT_EQ(grid->data(grid->index(1, amountColumn), Qt::DisplayRole).toString().isEmpty(), c.amountCellEmpty)
            << "0.00 is never shown for an amount that is not there";

        ASSERT_EQ(services->messageTexts().size(), 1);
        const QString text = services->messageTexts().at(0);
        EXPECT_TRUE(text.contains(path + QStringLiteral(" is damaged: ") + QString::fromUtf8(c.named))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("shown without it and unchecked: they are not converted")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("with 0 where"))) << text.toStdString();

        const QByteArray written = ConvertInWindow();
        EXPECT_TRUE(written.contains("First")) << written.constData();
        EXPECT_FALSE(written.contains("Second")) << written.constData();
        Restart();
    }
}

// Damage away from every value (a line that only repeats a value, a status code): what is loaded
// holds every amount the file gives, so the message claims no 0 in a value's place.
TEST_F(CutOffStatementWindow, DamageOutsideTheValuesIsNamedWithoutClaimingAZeroAmount)
{
    MarkInstalled();
    const struct {
        const char *file;
        QByteArray bytes;
        const char *named;
    } cases[] = {
        {"u-line.qif", "!Type:Bank\nD01/02/2024\nT-1.00\nU-1.0.0\nPFirst\n^\nD01/03/2024\nT-2.00\nPSecond\n^\n",
         "cannot be read (\"U-1.0.0\")"},
        {"status.ofx",
         QByteArray(kStatementHead).replace("<STMTTRNRS>", "<STMTTRNRS><TRNUID>1<STATUS><CODE>0<CODE><SEVERITY>INFO</STATUS>") +
             "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>-1.00<FITID>1<NAME>First</STMTTRN>\r\n"
             "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240103<TRNAMT>-2.00<FITID>2<NAME>Second</STMTTRN>\r\n" +
             kStatementTail,
         "<CODE>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        services->clear();
        const QString path = WriteFile(QString::fromLatin1(c.file), c.bytes);
        TfmMain &w = Open({path});
        EXPECT_EQ(GridRows(w, [](const TParsedTransaction &T) { return T.Payee() + QString::number(T.Amount()); }),
                  (QStringList{"First-1", "Second-2"}));
        ASSERT_EQ(services->messageTexts().size(), 1);
        const QString text = services->messageTexts().at(0);
        EXPECT_TRUE(text.contains(path + QStringLiteral(" is damaged: "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.named))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("The transactions that could be read are loaded."))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('0') + QStringLiteral(" where"))) << text.toStdString();
        Restart();
    }
}

// text with its first occurrence of what replaced by with.
QByteArray Damaged(QByteArray text, const QByteArray &what, const QByteArray &with)
{
    const qsizetype at = text.indexOf(what);
    EXPECT_GE(at, 0) << what.constData();
    return at < 0 ? text : text.replace(at, what.size(), with);
}

// How many lines of stderr name the file: a refused file gets one reason.
int LinesNaming(const QString &stderrText, const QString &file)
{
    int n = 0;
    for (const QString &line : stderrText.split(QLatin1Char('\n')))
        n += line.contains(file) ? 1 : 0;
    return n;
}

TEST_F(QuietContract, AQifFileThatLostALineOrAHeaderIsRefusedAndItsSoundNeighboursConvert)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    MarkInstalled();
    const QByteArray alpha = "D01/02/2020\nT-5.00\nPAlpha\n^\n";
    const QByteArray beta = "D01/03/2020\nT-7.00\nPBeta\n^\n";
    const QByteArray bank = "!Type:Bank\n" + alpha + beta;
    const QByteArray account = "!Account\nNChecking\nTBank\n^\n";
    const QByteArray split = "!Type:Bank\nD01/02/2020\nT-40.00\nPAlpha\nSFood\n$-30.00\nSFuel\n$-10.00\n^\n" + beta;
    const QByteArray investment = "!Type:Invst\nD01/02/2020\nNShrsIn\nYAcme\nQ10\nI9.60\n^\n"
                                  "D01/03/2020\nNBuy\nYAcme\nQ10\nI9.60\nT96.00\n^\n"
                                  "D01/04/2020\nNDiv\nYAcme\nT4.00\n^\n";
    // With no other header the file holds no statement at all: the damaged header is named.
    const char *none = "is a damaged header";
    const struct {
        const char *name;
        QByteArray bytes;
        const char *onStderr = "damaged";
    } damaged[] = {
        {"a lost \"^\": two dates in one record", "!Type:Bank\nD01/02/2020\nT-5.00\nPAlpha\n" + beta},
        {"a lost \"^\" and a lost date: two amounts in one record", "!Type:Bank\n" + alpha + "T-6.00\nPGamma\nT-7.00\n^\n"},
        {"two \"U\" amounts in one record", "!Type:Bank\nD01/02/2020\nU-5.00\nU-7.00\n^\n" + beta},
        {"the amount line lost", "!Type:Bank\n" + alpha + "D01/03/2020\nPBeta\n^\n"},
        {"the amount's tag damaged", "!Type:Bank\n" + alpha + "D01/03/2020\nW-7.00\nPBeta\n^\n"},
        {"the amount's tag in lower case", "!Type:Bank\n" + alpha + "D01/03/2020\nt-7.00\nPBeta\n^\n"},
        {"a buy without its amount", Damaged(investment, "I9.60\nT96.00\n", "I9.60\n")},
        {"a dividend without its amount", Damaged(investment, "T4.00\n", "")},
        {"a split part without its amount", Damaged(split, "$-30.00\n", "")},
        {"a split amount turned into a payee", Damaged(split, "$-30.00\n", "P-30.00\n")},
        {"a split's category line lost: two amounts in one part", Damaged(split, "SFuel\n", "")},
        {"a header's kind misspelt", Damaged(bank, "!Type:Bank", "!Type:Bnk")},
        {"a header's name cut", Damaged(bank, "!Type:Bank", "!Typ:Bank"), none},
        {"a header's colon moved", Damaged(bank, "!Type:Bank", "!TypeB:ank"), none},
        {"a header's \"!\" replaced", Damaged(bank, "!Type:Bank", "BType:Bank"), none},
        {"after an account block, a header's name cut", account + Damaged(bank, "!Type:Bank", "!Typ:Bank")},
        {"after an account block, a header's \"!\" lost", account + Damaged(bank, "!Type:Bank", "Type:Bank")},
        {"an account header damaged", Damaged(account, "!Account", "!Acount") + bank},
        {"after an account list's entries, a register without its header",
         account + "NSavings\nTBank\n^\n" + alpha},
        {"an account header lost between two account blocks", account + "NSavings\nTBank\n^\n" + bank},
        {"an account header's \"!\" replaced between two account blocks",
         account + "GAccount\nNSavings\nTBank\n^\n" + bank},
        {"an account header lost at the start of an account list",
         "!Option:AutoSwitch\nNVisa\nTCCard\n^\n!Type:CCard\n" + alpha},
        {"an account header lost after the end of an account list",
         "!Option:AutoSwitch\n" + account + "!Clear:AutoSwitch\nNVisa\nTCCard\n^\n!Type:CCard\n" + alpha},
        {"a text before the first header", "Statement of account\n" + bank},
        {"a NUL inside a record", Damaged(bank, "PBeta", QByteArray("PB\0ta", 5))},
        {"NULs after a record cut short", Damaged(bank, "PBeta\n^\n", QByteArray("PB\0\0\0\0\0\0\0\0", 10))},
        {"NULs where the last record's amount was", Damaged(bank, "T-7.00\nPBeta\n^\n", QByteArray(4096, '\0'))},
        {"a NUL inside an OFX statement", Damaged(Statement(kTransaction), "Coffee", QByteArray("Cof\0ee", 6))},
        {"NULs after an OFX statement cut short",
         Statement(kTransaction).left(Statement(kTransaction).indexOf("</BANKTRANLIST>")) + QByteArray(512, '\0')},
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.name);
        const char *file = c.bytes.contains("<OFX>") ? "d.ofx" : "d.qif";
        WriteRaw(file, c.bytes);
        WriteRaw("out.qif", "old");
        EXPECT_EQ(Run({file, "out.qif"}), 1) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QLatin1String(c.onStderr))) << stderrText.toStdString();
        EXPECT_EQ(LinesNaming(stderrText, QLatin1String(file)), 1) << stderrText.toStdString();
        EXPECT_EQ(State("out.qif"), QByteArray("old"));
    }

    // What real files hold: several address lines, amounts with a trailing sign or thousands,
    // headers in any case and with blanks, a last record without "^", records without any
    // amount in a file that writes none, share movements without an amount, and NULs padding a
    // file after its end.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *written;
    } sound[] = {
        {"several address lines", "!Type:Bank\nD01/02/2020\nT-5.00\nPAlpha\nA1 High Street\nAFlat 2\nALondon\n^\n",
         "A1 High Street Flat 2 London"},
        {"a trailing minus", "!Type:Bank\nD01/02/2020\nT5.00-\nPAlpha\n^\n", "T-5.00"},
        {"thousands", "!Type:Bank\nD01/02/2020\nT-1,234.56\nPAlpha\n^\n", "T-1234.56"},
        {"a header in lower case with blanks", "  !type : bank \n" + alpha, "PAlpha"},
        {"the last record without \"^\"", "!Type:Bank\n" + alpha + "D01/03/2020\nT-7.00\nPBeta\n", "PBeta"},
        {"a file without amounts", "!Type:Cash\nD01/02/2020\nLFood\nMtest\n^\nD01/03/2020\nLFood\nMtest\n^\n", "LFood"},
        {"a split of two parts", split, "SFuel"},
        {"T and U lines together", "!Type:Bank\nD01/02/2020\nU-5.00\nT-5.00\nPAlpha\n^\n", "T-5.00"},
        {"an account list, then its lists", account + bank, "PBeta"},
        {"an account list, its end, then an account and its register",
         "!Option:AutoSwitch\n" + account + "NVisa\nTCCard\n^\n!Clear:AutoSwitch\n!Account\nNVisa\nTCCard\n^\n"
         "!Type:CCard\n" + alpha,
         "PAlpha"},
        {"a register right after its account block, without a type header",
         "!Account\nNHome\nTOth L\n^\nD01/02/2020\nPHome\nT500.00\n^\n", "PHome"},
        {"another program's list passed over", "!Type:Tag\nNtrip\n^\n!Option:AllXfr\n" + bank, "PBeta"},
        {"shares in without an amount", investment, "NBUY"},
        {"NULs after the last \"^\"", bank + QByteArray(4096, '\0'), "PBeta"},
        {"NULs after the last \"^\" of a UTF-16 file",
         QByteArray("\xFF\xFE", 2) + QStringLiteral("!Type:Bank\r\nD01/02/2020\r\nT-5.00\r\nPAlpha\r\n^\r\n").toUtf8() +
             QByteArray(1024, '\0'),
         "PAlpha"},
        {"NULs after an OFX statement", Statement(kTransaction) + QByteArray(512, '\0'), "PCoffee"},
    };
    for (const auto &c : sound) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        if (bytes.startsWith("\xFF\xFE")) { // written as UTF-16 LE
            const QString text = QString::fromUtf8(bytes.mid(2, bytes.size() - 2 - 1024));
            bytes = QByteArray("\xFF\xFE", 2) +
                    QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2) + QByteArray(1024, '\0');
        }
        const char *file = bytes.contains("<OFX>") ? "s.ofx" : "s.qif";
        WriteRaw(file, bytes);
        WriteRaw("out.qif", "old");
        EXPECT_EQ(Run({file, "out.qif"}), 0) << stderrText.toStdString();
        EXPECT_TRUE(State("out.qif").contains(c.written)) << State("out.qif").constData();
        EXPECT_FALSE(State("out.qif").contains('\0'));
    }
}

TEST_F(QuietContract, DatesOfBothDayMonthOrdersNameTheRecordThatBreaksTheOrder)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    MarkInstalled();
    WriteRaw("d.qif", "!Type:Bank\nD31/01/2024\nT-1.00\n^\nD02/02/2024\nT-2.00\n^\nD01/31/2024\nT-3.00\n^\n");
    WriteRaw("out.qif", "old");
    EXPECT_EQ(Run({"d.qif", "out.qif"}), 1);
    EXPECT_TRUE(stderrText.contains(QStringLiteral("transaction 3 of the file, dated \"01/31/2024\""))) << stderrText.toStdString();
    EXPECT_EQ(LinesNaming(stderrText, QStringLiteral("d.qif")), 1) << stderrText.toStdString();
    EXPECT_EQ(State("out.qif"), QByteArray("old"));
}

TEST_F(QuietContract, AnInvestmentListAfterABankListAndASplitTransferKeepTheirAccounts)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    MarkInstalled();
    // An investment list after a bank list without an account block: its "N" lines are actions.
    WriteRaw("s.qif", "!Type:Bank\nD01/02/2020\nT-5.00\nN101\nPAlpha\n^\n"
                      "!Type:Invst\nD01/03/2020\nNBuy\nYAcme\nI9.60\nQ10\nT96.00\n^\n");
    WriteRaw("out.qif", "old");
    ASSERT_EQ(Run({"s.qif", "out.qif"}), 0) << stderrText.toStdString();
    const QByteArray sections = State("out.qif");
    const qsizetype invst = sections.indexOf("!Type:Invst");
    ASSERT_GE(invst, 0) << sections.constData();
    EXPECT_GT(sections.indexOf("NBUY", invst), invst) << sections.constData();
    EXPECT_GT(sections.indexOf("N101"), 0);
    EXPECT_LT(sections.indexOf("N101"), invst);

    // A transfer in a split names the account as the account block and the record's own
    // category line do, apostrophe and all.
    WriteRaw("t.qif", "!Account\nNChecking\nTBank\n^\n!Type:Bank\n"
                      "D01/02/2020\nT-300.00\nPPayday\nSSalary\n$-100.00\nS[Dave's 401K]\n$-200.00\n^\n"
                      "D01/03/2020\nT-50.00\nPMove\nL[Dave's 401K]\n^\n");
    WriteRaw("out.qif", "old");
    ASSERT_EQ(Run({"t.qif", "out.qif"}), 0) << stderrText.toStdString();
    const QByteArray transfer = State("out.qif");
    EXPECT_TRUE(transfer.contains("S[Dave's 401K]\r\n")) << transfer.constData();
    EXPECT_TRUE(transfer.contains("L[Dave's 401K]\r\n")) << transfer.constData();
}

TEST_F(CutOffStatementWindow, ADamagedTransactionIsNamedAndTheRestLoaded)
{
    MarkInstalled();
    QByteArray damaged = ExampleBytes("sample.qfx");
    ASSERT_TRUE(damaged.contains("<STMTTRN>"));
    damaged.replace(damaged.indexOf("<STMTTRN>"), 9, "<STMTTRX>");
    const QString path = WriteFile(QStringLiteral("damaged.qfx"), damaged);
    TfmMain &w = Open({path});
    EXPECT_EQ(w.GridModel()->rowCount(), 4) << "every transaction but the damaged one";
    ASSERT_EQ(services->messageTexts().size(), 1);
    EXPECT_TRUE(services->messageTexts().at(0).contains(path));
    EXPECT_TRUE(services->messageTexts().at(0).contains(QStringLiteral("is damaged: the tag <STMTTRX> on line ")))
        << services->messageTexts().at(0).toStdString();
}

TEST_F(CutOffStatementWindow, ABanksErrorAnswerIsShownAsTheBankWroteIt)
{
    MarkInstalled();
    const QString path = WriteFile(
        QStringLiteral("answer.ofx"),
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO"
        "</STATUS><DTSERVER>20240105<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
        "<STATUS><CODE>2000<SEVERITY>ERROR<MESSAGE>General error</STATUS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n");
    TfmMain &w = Open({path});
    EXPECT_EQ(w.GridModel()->rowCount(), 0);
    ASSERT_EQ(services->messageTexts().size(), 1) << services->messageTexts().join('|').toStdString();
    EXPECT_TRUE(services->messageTexts().at(0).contains(QStringLiteral("The bank answered with an error: 2000 General error")))
        << services->messageTexts().at(0).toStdString();
}

// A refused file gives one line on stderr, naming the file and what is wrong with it where it
// stands: a damaged balance is no damaged transaction, and a file both damaged and holding a
// transaction without a date still gives one reason.
TEST_F(QuietContract, EachRefusalNamesItsCauseOnOneLine)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program is not built";
    MarkInstalled();
    const QByteArray good = Statement(kTransaction);
    QByteArray balance = good;
    balance.replace("<BALAMT>10", "<BALAMT>1.2.3");
    QByteArray tag = good;
    tag.replace("<NAME>Coffee", "<NAMF>Coffee");
    QByteArray tagAndDate = Statement(QByteArray(kTransaction).replace("<DTPOSTED>20240102", "<DTPOSTED>2024XX02"));
    tagAndDate.replace("<BANKID>1", "<BANKIX>1");
    QByteArray signOn = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX>\r\n<SIGNONMSGSRSV1>\r\n<SONRS>\r\n"
                        "<STATUS>\r\n<CODE>15500\r\n<SEVERITY>ERROR\r\n<MESSAGE>Signon invalid\r\n</STATUS>\r\n"
                        "<DTSERVER>20240105\r\n<LANGUAGE>ENG\r\n</SONRS>\r\n</SIGNONMSGSRSV1>\r\n</OFX>\r\n";
    QByteArray answer = good;
    answer.replace(answer.indexOf("<STMTRS>"), answer.indexOf("</STMTRS>") + 9 - answer.indexOf("<STMTRS>"),
                   "<TRNUID>1<STATUS><CODE>2000<SEVERITY>ERROR<MESSAGE>General error</STATUS>");
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"a balance that is no number", balance, "is damaged: the balance \"1.2.3\" in <BALAMT> on line 7 is no number"},
        {"a damaged payee tag", tag, "is damaged: the tag <NAMF> on line 6 is a damaged element name"},
        {"a damaged tag and a date that is no date", tagAndDate, "the tag <BANKIX> on line 5 is a damaged element name"},
        {"a statement response with an error", answer, "The bank answered with an error: 2000 General error"},
        {"a sign-on error and no statement", signOn, "The bank answered with an error: 15500 Signon invalid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw("bad.ofx", c.bytes);
        WriteRaw("out.qif", "old");
        EXPECT_EQ(Run({"bad.ofx", "out.qif"}), 1) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QLatin1String(c.reason))) << stderrText.toStdString();
        EXPECT_FALSE(stderrText.contains(QLatin1String("could not be read whole"))) << stderrText.toStdString();
        EXPECT_EQ(stderrText.count(QStringLiteral("bad.ofx")), 1) << stderrText.toStdString();
        EXPECT_EQ(State("out.qif"), QByteArray("old"));
    }
}

// A replacement step that fails and ends the process (root, asked by a user the system does not
// know, does not go on in that user's place) ends with exit code 1, never 0, and says why.
TEST_F(QuietContract, AFailedReplacementStepThatEndsTheProcessExitsWithOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the step ends the process only when it runs as root for another user";
    const QString program = home.path() + QStringLiteral("/apps/corvatel");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old program");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    EXPECT_EQ(Run({"setup", QFile::encodeName(program)}, {QStringLiteral("PKEXEC_UID=3999999")}), 1) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(QStringLiteral("was not replaced"))) << stderrText.toStdString();
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old program"));
}

} // namespace
