// Saves a picture of the main window with a small statement loaded, for the documentation.
// Runs only when CORVATEL_SCREENSHOT names the picture's path (under a real or virtual display):
//   CORVATEL_SCREENSHOT=docs/main-window.png xvfb-run -a ./tests/tests_app --gtest_filter='*Screenshot*'

#include "tests/app/MainWindowFixture.h"

#include <QPixmap>
#include <QTabWidget>
#include <QTest>

namespace {

using MainWindowScreenshot = MainWindowFixture;

TEST_F(MainWindowScreenshot, SavesThePicture)
{
    const QString target = qEnvironmentVariable("CORVATEL_SCREENSHOT");
    if (target.isEmpty())
        GTEST_SKIP() << "CORVATEL_SCREENSHOT is not set";
    MarkInstalled();
    const QString file = WriteFile(QStringLiteral("checking.qif"),
        "!Type:Bank\r\n"
        "D03/01/2024\r\nT2,450.00\r\nPACME Payroll\r\nMSalary March\r\nLSalary\r\n^\r\n"
        "D03/02/2024\r\nT-64.37\r\nPFresh Market\r\nMGroceries\r\nLFood:Groceries\r\n^\r\n"
        "D03/04/2024\r\nT-1,200.00\r\nN1043\r\nPOak Street Rentals\r\nMRent March\r\nLHousing:Rent\r\n^\r\n"
        "D03/05/2024\r\nT-38.90\r\nPCity Power & Light\r\nLUtilities:Electric\r\n^\r\n"
        "D03/07/2024\r\nT-12.50\r\nPCorner Cafe\r\nLDining\r\n^\r\n"
        "D03/09/2024\r\nT-89.99\r\nPNorthwind Telecom\r\nMMobile plan\r\nLUtilities:Phone\r\n^\r\n"
        "D03/12/2024\r\nT150.00\r\nPTransfer from savings\r\nL[Savings]\r\n^\r\n"
        "D03/15/2024\r\nT-45.00\r\nPFuel Stop 22\r\nLAuto:Fuel\r\n^\r\n");
    Open({file});
    window->resize(1280, 760);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(300);
    const QPixmap picture = window->grab();
    ASSERT_TRUE(picture.save(target));
}

} // namespace
