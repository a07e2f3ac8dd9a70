// The recharge tab's ad strip under a person's wheel: the ordinary wheel with the pointer on
// the ad scrolls the list the ad sits in (down and back up), and leaves the ad's page; the side
// wheel, or Shift with the ordinary wheel, turns the ad's page and leaves the list.
#include "XClient.h"

#include "app/navigation/PavoTabBarController.h"
#include "app/views/PavoAdView.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "ui/ScrollView.h"

#include <cmath>

using namespace xclient;

namespace {

class RechargeAdWheelInput : public XClientTest {
protected:
    // The tab's list once the ad strip shows two pages or more and the list is taller than
    // the screen.
    bool openList()
    {
        if (!selectTab(2))
            return false;
        list = std::dynamic_pointer_cast<RechargeListViewController>(tabs().viewControllers().value(2));
        const bool ready = list && waitUntil([&] {
            strip = list->adView();
            ui::ScrollView* a = strip ? strip->imageScrollView() : nullptr;
            return a && a->isVisible() && a->contentSize().width() >= 2 * a->frame().width()
                && list->mainScrollView()->maximumOffset().y() >= 80;
        }, 5000);
        settle();
        return ready;
    }
    ui::ScrollView* ad() const { return strip->imageScrollView(); }
    ui::ScrollView* page() const { return list->mainScrollView(); }

    std::shared_ptr<RechargeListViewController> list;
    PavoAdView* strip = nullptr;
};

} // namespace

TEST_F(RechargeAdWheelInput, TheWheelOverTheAdScrollsTheList)
{
    launchSignedIn();
    ASSERT_TRUE(openList()) << "no ad strip over a list taller than the screen";
    // The strip turns its own page every few seconds; a turn of its timer during a try
    // spoils that try's look at the page, so it is tried again.
    bool looked = false;
    for (int attempt = 0; attempt < 3 && !looked; ++attempt) {
        SCOPED_TRACE(attempt);
        const double adBefore = ad()->contentOffset().x();
        const int ticks = strip->timeCount();
        ASSERT_EQ(page()->contentOffset().y(), 0);
        ASSERT_TRUE(wheel(centreOf(ad()), -1));
        ASSERT_TRUE(waitUntil([&] { return page()->contentOffset().y() > 0; }, 2000)) << "the list did not scroll";
        run(400);  // time enough for a page of the ad to settle, had it turned
        const double adDown = ad()->contentOffset().x();
        ASSERT_TRUE(wheel(centreOf(ad()), 1));
        ASSERT_TRUE(waitUntil([&] { return page()->contentOffset().y() == 0; }, 2000)) << "the list did not scroll back";
        run(400);
        if (strip->timeCount() != ticks)
            continue;
        EXPECT_EQ(adDown, adBefore) << "the ad turned under the wheel";
        EXPECT_EQ(ad()->contentOffset().x(), adBefore) << "the ad turned under the wheel";
        looked = true;
    }
    EXPECT_TRUE(looked) << "the ad's timer turned it during every try";
}

TEST_F(RechargeAdWheelInput, TheSideWheelOrShiftWithTheWheelTurnsTheAd)
{
    launchSignedIn();
    ASSERT_TRUE(openList()) << "no ad strip over a list taller than the screen";
    struct Turn {
        const char* what;
        Qt::Orientation wheel;
        Qt::KeyboardModifiers modifiers;
    } turns[] = {
        {"the side wheel", Qt::Horizontal, Qt::NoModifier},
        {"Shift and the wheel", Qt::Vertical, Qt::ShiftModifier},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.what);
        bool looked = false;
        for (int attempt = 0; attempt < 3 && !looked; ++attempt) {
            SCOPED_TRACE(attempt);
            const double w = ad()->frame().width();
            // Settled on a page (the timer's turn glides).
            ASSERT_TRUE(waitUntil([&] { return std::fmod(ad()->contentOffset().x(), w) == 0; }, 2000));
            const double from = ad()->contentOffset().x();
            const int ticks = strip->timeCount();
            // Towards the next page, or back from the last one.
            const bool back = from + w > ad()->maximumOffset().x();
            const double to = back ? from - w : from + w;
            ASSERT_TRUE(wheel(centreOf(ad()), back ? 1 : -1, t.wheel, t.modifiers));
            const bool turned = waitUntil([&] { return ad()->contentOffset().x() == to; }, 2000);
            if (strip->timeCount() != ticks)
                continue;
            EXPECT_TRUE(turned) << "the ad stayed at " << ad()->contentOffset().x() << ", not " << to;
            EXPECT_EQ(page()->contentOffset().y(), 0) << "the list moved";
            looked = true;
        }
        EXPECT_TRUE(looked) << "the ad's timer turned it during every try";
    }
}
