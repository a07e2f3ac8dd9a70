// The calling group's registration with the shell: the dial tab's one screen by its key, the
// plate's place the application delegate gives through the group's link, and the keys the
// group's features reach each other by.
#include "DialTabTestSupport.h"

#include "app/shell/ScreenCatalogue.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/common/ScreenLinks.h"

using namespace dialtest;

TEST_F(DialTabTest, TheCallingGroupRegistersTheOneDialScreenAndItsLinks)
{
    ScreenCatalogue::clear();
    registerCallingScreens();
    ASSERT_TRUE(ScreenCatalogue::has(shellScreens::dialTab));
    const auto first = ScreenCatalogue::make(shellScreens::dialTab);
    const auto again = ScreenCatalogue::make(shellScreens::dialTab);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);  // the tab keeps one dial screen for the process
    EXPECT_EQ(first.get(), &DialViewController::shareInstance());

    // The delegate sets the plate's place through the group's link.
    ScreenCatalogue::call(shellLinks::placeDialPlate, QRectF(0, 142, 320, 225));
    // Its place across holds; the plate rests on the tab bar, at the bottom of the screen's area.
    EXPECT_EQ(DialViewController::shareInstance().dialPlateRect(), QRectF(0, 431 - 225, 320, 225));
    DialViewController::shareInstance().setDialPlateRect(QRectF());

    // The group's own keys, for its features to reach each other.
    for (const char* key : {"callingStartCall", "contactDetail", "contactChooser", "contactChooserDuringCall", "adStrip",
                            "adCarousel"})
        EXPECT_TRUE(ScreenCatalogue::offeredNames().contains(QString::fromLatin1(key))) << key;
    // The dial tab opens the dial settings of another group by its key.
    auto settings = std::make_shared<ui::ViewController>();
    ScreenCatalogue::offer(links::dialSettings, [&] { return settings; });
    EXPECT_EQ(ScreenCatalogue::make(links::dialSettings), settings);

    ScreenCatalogue::clear();
}
