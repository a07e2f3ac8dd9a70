// A tap on an ad strip that turns by itself, by a person's mouse: the tap follows the ad that
// was under the pointer when it went down, also when the strip turns while the button is
// held (its timer's turn comes during the tap), on the contacts tab's carousel and on the
// recharge tab's strip.
#include "XClient.h"

#include "app/navigation/PavoTabBarController.h"
#include "app/views/AdCarouselView.h"
#include "app/views/PavoAdView.h"
#include "screens/calling/contacts/ContactListViewController.h"
#include "screens/promotions/messages/MessageViewController.h"
#include "screens/promotions/offers/FavoriableViewController.h"
#include "screens/recharge/assistant/AssistantViewController.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareViewController.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"

#include <functional>

using namespace xclient;

namespace {

class AdTapInput : public XClientTest {
protected:
    // A tap held while `turn` turns the strip: pressed on the strip's centre, the turn, then
    // let go at the same place.
    bool tapDuringATurn(QWidget* strip, const std::function<void()>& turn)
    {
        const QPointF at = centreOf(strip);
        if (!input->press(handle(), onStage(at)))
            return false;
        run(60);
        turn();
        run(60);
        return input->release();
    }
    // Back from the screen an ad opened to the tab's own screen.
    bool backToTheTab()
    {
        for (int i = 0; i < 3 && tabStack()->viewControllers().size() > 1; ++i) {
            key(Qt::Key_Escape);
            waitUntil([&] { return !tabStackMoving(); }, 2000);
            settle();
        }
        return tabStack()->viewControllers().size() == 1;
    }
};

} // namespace

TEST_F(AdTapInput, TheContactsCarouselFollowsTheAdPressedThoughItTurnsDuringTheTap)
{
    launchSignedIn();
    ASSERT_TRUE(selectTab(1));
    auto list = std::dynamic_pointer_cast<ContactListViewController>(tabs().viewControllers().value(1));
    ASSERT_TRUE(list);
    AdCarouselView* strip = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        strip = nullptr;
        for (QWidget* w : list->view()->findChildren<QWidget*>())
            if (auto* carousel = dynamic_cast<AdCarouselView*>(w))
                strip = carousel;
        return strip && strip->isVisible() && strip->adCarouselList().size() >= 3;
    }, 10000)) << "no carousel of three ads on the contacts tab";
    settle();
    // The demo's ads of the slot that open a screen of the client.
    struct Case {
        const char* ad;
        std::function<bool()> opened;
    } cases[] = {
        {"消息中心", [] { return dynamic_cast<MessageViewController*>(topOfTabStack()) != nullptr; }},
        {"拨号助手", [] { return dynamic_cast<AssistantViewController*>(topOfTabStack()) != nullptr; }},
        {"通话送分钟", [this] { return tabs().selectedIndex() == 2; }},  // page "2000": the recharge tab
    };
    int tried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ad);
        int page = -1;
        const auto ads = strip->adCarouselList();
        for (int i = 0; i < ads.size(); ++i)
            if (ads[i]->adName == QString::fromUtf8(c.ad))
                page = i;
        if (page < 0)
            continue;  // its picture has not come yet
        ++tried;
        for (int i = 0; i < 8 && strip->curSelectedIndex() != page; ++i)
            strip->adCarouselChanged();
        ASSERT_EQ(strip->curSelectedIndex(), page);
        ASSERT_TRUE(tapDuringATurn(strip, [&] { strip->adCarouselChanged(); }));
        EXPECT_TRUE(waitUntil([&] { return c.opened() && !tabStackMoving(); }, 5000))
            << "the tap did not open the ad pressed";
        settle();
        ASSERT_TRUE(backToTheTab());
        ASSERT_TRUE(selectTab(1));
    }
    EXPECT_GE(tried, 2) << "too few of the demo's ads on the carousel";
}

TEST_F(AdTapInput, TheRechargeStripFollowsTheAdPressedThoughItTurnsDuringTheTap)
{
    launchSignedIn();
    ASSERT_TRUE(selectTab(2));
    auto list = std::dynamic_pointer_cast<RechargeListViewController>(tabs().viewControllers().value(2));
    ASSERT_TRUE(list);
    // The tab builds its strip anew as its lists come: the one on screen now.
    auto strip = [&]() -> PavoAdView* {
        PavoAdView* ad = list->adView();
        return ad && ad->imageScrollView() && ad->imageScrollView()->isVisible() ? ad : nullptr;
    };
    struct Case {
        const char* ad;
        std::function<bool()> opened;
    } cases[] = {
        {"充100送100", [] { return dynamic_cast<FavoriableViewController*>(topOfTabStack()) != nullptr; }},
        {"免费赚话费", [] { return dynamic_cast<MakeTelePhoneFareViewController*>(topOfTabStack()) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ad);
        int page = -1;
        ASSERT_TRUE(waitUntil([&] {
            page = -1;
            if (PavoAdView* ad = strip())
                for (int i = 0; i < ad->adInfoList().size(); ++i)
                    if (ad->adInfoList()[i]->adName == QString::fromUtf8(c.ad))
                        page = i;
            return page >= 0;
        }, 10000)) << "no such ad on the recharge tab's strip";
        settle();
        for (int i = 0; i < 8 && strip() && strip()->timeCount() != page; ++i)
            strip()->scrollTimer();
        run(500);  // the strip glides to the page
        ASSERT_TRUE(strip());
        ASSERT_EQ(strip()->timeCount(), page);
        QPointer<PavoAdView> held = strip();
        ASSERT_TRUE(tapDuringATurn(held->imageScrollView(), [&] {
            if (held)
                held->scrollTimer();
        }));
        EXPECT_TRUE(waitUntil([&] { return c.opened() && !tabStackMoving(); }, 5000))
            << "the tap did not open the ad pressed";
        settle();
        ASSERT_TRUE(backToTheTab());
        ASSERT_TRUE(selectTab(2));
    }
}
