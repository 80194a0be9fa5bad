// The About box: the copyright years, the texts it shows and the link it opens.

#include "tests/app/MainWindowFixture.h"

#include "app/about/AboutBox.h"
#include "app/application/ApplicationObject.h"
#include "app/application/ProgramIcon.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>

namespace {

using AboutBox = MainWindowFixture; // the clock is fixed on 15 June 2024

TEST_F(AboutBox, CopyrightNamesTheYearsUpToThisOne)
{
    EXPECT_EQ(TfmAbout::GetCopyright(2008), QStringLiteral("\u00A9 2008-2024 Vantorelle"));
    EXPECT_EQ(TfmAbout::GetCopyright(2023), QStringLiteral("\u00A9 2023-2024 Vantorelle"));
    EXPECT_EQ(TfmAbout::GetCopyright(2024), QStringLiteral("\u00A9 2024 Vantorelle"));
    // The fixture's clock gives the current year: an earlier start year yields a range ending at
    // it, an equal start gives that year alone, and a later start also collapses to the current
    // year.
    EXPECT_EQ(TfmAbout::GetCopyright(2031), QStringLiteral("\u00A9 2024 Vantorelle")) << "never a range backwards";
}

TEST_F(AboutBox, HelpAboutShowsTheProductAndItsLinkOpensThePageWithTheCampaignKeys)
{
    MarkInstalled();
    TfmMain &w = Open();
    int shown = 0;
    // The hook runs in place of the modal loop, so the form can be inspected and driven without
    // blocking; the counter proves it ran exactly once for the single menu click.
    TfmAbout::SetExecHook([&](TfmAbout &form) {
        ++shown;
        auto text = [&](const char *name) { return form.findChild<QLabel *>(QString::fromLatin1(name))->text(); };
        EXPECT_EQ(form.windowTitle(), QStringLiteral("About"));
        EXPECT_EQ(form.size(), QSize(334, 190));
        EXPECT_EQ(text("laProductName"), QStringLiteral("Corvatel"));
        EXPECT_EQ(text("laVersion"), QStringLiteral("Version ") + AppVersionText());
        EXPECT_EQ(text("laCopyright"), QStringLiteral("\u00A9 2008-2024 Vantorelle"));
        EXPECT_EQ(text("www"), AppObject().ProductURL) << "the label shows the plain address";
        // The program's own icon, not a stock one.
        const QImage shown = form.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().toImage();
        EXPECT_EQ(shown.size(), QSize(48, 48));
        // Both images are converted to one pixel format so the comparison fails only on differing
        // pixels, not on a mere format difference.
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                  ProgramIcon().pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32));

        auto *link = form.findChild<QLabel *>(QStringLiteral("www"));
        // The hover and click handlers are called directly instead of sending enter, leave and
        // press events.
        form.wwwMouseEnter();
        EXPECT_TRUE(link->font().underline());
        EXPECT_TRUE(link->font().bold());
        form.wwwMouseLeave();
        EXPECT_FALSE(link->font().underline());
        // The click goes to the fixture's services, whose recorded targets are checked after the
        // box closes.
        form.wwwClick();
    });
    w.mnAboutClick();
    // An empty hook is set so that later About boxes in the same run are not intercepted by this
    // lambda.
    TfmAbout::SetExecHook({});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(services->openedTargets(),
              QStringList{AppObject().ProductURL + QStringLiteral("?utm_source=app-win&utm_campaign=about&utm_medium=Corvatel-") +
                          AppVersionText()});
    EXPECT_TRUE(AppObject().ProductURL.endsWith(QStringLiteral("/products/corvatel")));
}

TEST_F(AboutBox, TheMediumNamesProductAndVersion)
{
    // The query is appended in a fixed order: source, then campaign, then a medium joined from
    // name and version with a hyphen.
    EXPECT_EQ(TfmAbout::LinkAddress(QStringLiteral("Corvatel"), QStringLiteral("3.3.0.0"),
                                    QStringLiteral("https://example.invalid/products/corvatel")),
              QStringLiteral("https://example.invalid/products/corvatel?utm_source=app-win&utm_campaign=about"
                             "&utm_medium=Corvatel-3.3.0.0"));
}

TEST_F(AboutBox, TheProgramHasItsOwnIconInTheUsualSizesOnEveryWindow)
{
    const QIcon icon = ProgramIcon();
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        EXPECT_TRUE(image.hasAlphaChannel());
        // A near-transparent corner beside an opaque centre shows a shaped icon drawn on a
        // transparent background at every listed size.
        EXPECT_LT(qAlpha(image.pixel(0, 0)), 8) << "a transparent corner, " << size;
        EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 200) << "an opaque middle, " << size;
    }
    MarkInstalled();
    TfmMain &w = Open();
    // Both the application-wide icon and the main window's icon must match the program icon at the
    // 32-pixel size.
    EXPECT_EQ(QApplication::windowIcon().pixmap(32, 32).toImage(), icon.pixmap(32, 32).toImage());
    EXPECT_EQ(w.windowIcon().pixmap(32, 32).toImage(), icon.pixmap(32, 32).toImage());
}

} // namespace
