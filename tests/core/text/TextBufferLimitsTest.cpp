// Writers that fill a buffer they sized themselves: the number masks write into room of
// MaxLength() characters, and the QIF file text grows its buffer only when a record does not
// fit. Extreme values and texts far beyond the usual sizes must give exactly what the
// string-building paths give, without writing past the room.

#include "tests/core/qif/QIFTestSupport.h"

#include <cmath>
#include <limits>

#include "core/text/NumberText.h"

namespace {

constexpr double kMax = std::numeric_limits<double>::max();

QString Joined(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

class QifTextLimitsTest : public QifTest {};

} // namespace

TEST(NumberMaskBufferTest, WriteToFitsMaxLengthAndMatchesFormat)
{
    const char *masks[] = {"0.00;-0.00", ",0.00;-,0.00", "0.", "#,##0.000;(#,##0.000);\"nil\"",
                           "\"EUR \"0000000000.0#\" net\";-0.0"};
    const double values[] = {kMax,          -kMax,       std::numeric_limits<double>::denorm_min(),
                             99999999999.99, 1e11 + 0.01, -0.005,
                             0.1 + 0.2,     1234567.891, std::nan(""),
                             -std::numeric_limits<double>::infinity()};
    for (const char *mask : masks) {
        const TFloatMask m(QString::fromLatin1(mask));
        for (double v : values) {
            SCOPED_TRACE(testing::Message() << mask << " " << v);
            // A heap buffer of exactly the room promised: writing past it is caught.
            QString room(m.MaxLength(), QChar(u'#'));
            const QChar *end = m.WriteTo(room.data(), v, QChar(u','), QChar(u'.'));
            ASSERT_LE(end - room.constData(), m.MaxLength());
            EXPECT_EQ(QStringView(room.constData(), end), m.Format(v, QChar(u','), QChar(u'.')));
        }
    }
}

TEST_F(QifTextLimitsTest, HugeTextsAndNumbersMatchTheLines)
{
    TParsedAccount *account = new TParsedAccount(QStringLiteral("big.qif"));
    account->SetAccountName(QStringLiteral("Checking"));
    account->SetAccountRawType(QStringLiteral("Bank"));
    QList<TParsedTransaction *> list;
    const double amounts[] = {kMax, -kMax, 99999999999.99, 1e11 + 0.01, 0.1 + 0.2};
    for (double amount : amounts) {
        auto *t = new TParsedTransaction(account);
        t->SetDate(EncodeDate(2024, 1, 5));
        t->SetAmount(amount);
        t->SetRawName(QStringLiteral("Payee"));
        list.append(t);
    }
    // One record far longer than the room the text starts with (an address is never cut).
    list.first()->SetAddress(QString(300000, QChar(u'a')));

    for (quint8 decimals : {quint8(0), quint8(2), quint8(13)}) {
        SCOPED_TRACE(testing::Message() << "decimals " << int(decimals));
        const QString text = QIFFileText(list, 0, false, decimals, 6, false);
        EXPECT_EQ(text, Joined(QIFFileLines(list, 0, false, decimals, 6, false)));
    }
}
