// The install notice's request as the maker's service receives it, and its failures.

#include "tests/app/MainWindowFixture.h"

namespace {

// After each test the post timeout is set back to 15000 ms, because one test lowers it to 300 ms
// through a process-wide setter.
class InstallNotice : public ::testing::Test
{
protected:
    void TearDown() override { SetFormPostTimeoutMs(15000); }
};

TEST_F(InstallNotice, RequestBytesAndHeaders)
{
    NoticeServer server;
    // The id "  ab12 " arrives trimmed and upper-cased as AB12. The fields are joined with "&",
    // and a trailing "&" follows the last one.
    NotifyInstalled(server.base() + QStringLiteral("/notice"), QStringLiteral("Corvatel"), QStringLiteral("3.3.0.0"),
                    QStringLiteral("  ab12 "));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests.at(0).startsWith("POST /notice HTTP/1.1\r\n"));
    EXPECT_EQ(server.body(), QByteArray("app=Corvatel&version=3.3.0.0&cin=AB12&installed=1&os=win&"));
    EXPECT_EQ(server.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
    EXPECT_EQ(server.header("Accept-Charset"), QByteArray("UTF-8"));
}

TEST_F(InstallNotice, EmptyValuesAreLeftOutAndOthersArePercentEncoded)
{
    NoticeServer server;
    const struct {
        QString version;
        QString id;
        QByteArray body;
    } cases[] = {
        {QString(), QStringLiteral("X1"), "app=Corvatel&cin=X1&installed=1&os=win&"},
        {QStringLiteral("3.3 beta&1"), QString(), "app=Corvatel&version=3.3%20beta%261&installed=1&os=win&"},
        {QStringLiteral("3.3-tag_x~"), QStringLiteral("\u00e9"), "app=Corvatel&version=3.3-tag_x~&cin=%C3%A9&installed=1&os=win&"},
    };
    // `i` indexes the server's requests, so body(i) checks the request sent for case i.
    int i = 0;
    for (const auto &c : cases) {
        // An empty version or id leaves its field out entirely. A space becomes %20 and "&"
        // becomes %26. The characters "-", "_", "." and "~" stay as they are, and a non-ASCII
        // character is sent as its UTF-8 bytes in percent form.
        NotifyInstalled(server.base(), QStringLiteral("Corvatel"), c.version, c.id);
        ASSERT_EQ(server.requests.size(), i + 1);
        EXPECT_EQ(server.body(i), c.body) << i;
        ++i;
    }
}

TEST_F(InstallNotice, ErrorsStatusesAndTimeOutCountAsFailure)
{
    QString reply;
    NoticeServer ok;
    // A plain answer gives true, with the server's reply text in `reply`.
    EXPECT_TRUE(PostForm(ok.base(), {QStringLiteral("a=1")}, reply));
    EXPECT_EQ(reply, QStringLiteral("OK"));

    NoticeServer failing(500);
    // A 500 status counts as failure and leaves `reply` empty; a 302 counts as failure because
    // redirects are not followed.
    EXPECT_FALSE(PostForm(failing.base(), {QStringLiteral("a=1")}, reply));
    EXPECT_TRUE(reply.isEmpty());
    NoticeServer moved(302);
    EXPECT_FALSE(PostForm(moved.base(), {QStringLiteral("a=1")}, reply)) << "redirects are not followed";
    // An address where nothing answers, and text that is no address at all, both fail without
    // throwing.
    EXPECT_FALSE(PostForm(QStringLiteral("http://127.0.0.1:1/"), {QStringLiteral("a=1")}, reply));
    EXPECT_FALSE(PostForm(QStringLiteral("not an address"), {QStringLiteral("a=1")}, reply));

    NoticeServer silent;
    // The silent server takes the request but never answers. With the timeout at 300 ms,
    // PostFormNoReply gives up well within the 10000 ms bound.
    silent.setAnswering(false);
    SetFormPostTimeoutMs(300);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(PostFormNoReply(silent.base(), {QStringLiteral("a=1")}));
    EXPECT_EQ(silent.requests.size(), 1);
    EXPECT_LT(timer.elapsed(), 10000);
    NotifyInstalled(silent.base(), QStringLiteral("Corvatel"), QStringLiteral("1"), QStringLiteral("X")); // returns, never throws
}

TEST(Md5Hex, UpperCaseDigestOfSevenBitText)
{
    EXPECT_EQ(MD5Hex(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(MD5Hex(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(MD5Hex(QStringLiteral("\u00e9")), MD5Hex(QStringLiteral("?")));
}

} // namespace
