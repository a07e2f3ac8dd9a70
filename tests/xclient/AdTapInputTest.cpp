// A tap on an ad strip that turns by itself, by a person's mouse: the tap follows the ad that
// was under the pointer when it went down, also when the strip turns while the button is
// held (its timer's turn comes during the tap), on the contacts tab's carousel and on the
// recharge tab's strip.
#include "XClient.h"

#include "app/navigation/PavoTabBarController.h"
#include "app/views/AdCarouselView.h"
#include "app/views/PavoAdView.h"
#include "screens/calling/contacts/ContactBackupViewController.h"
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
        strip = list->view()->findChild<AdCarouselView*>();
        return strip && strip->isVisible() && strip->adCarouselList().size() >= 4;
    }, 10000)) << "no carousel of four ads on the contacts tab";
    settle();
    struct Case {
        int page;
        const char* ad;
        std::function<bool()> opened;
    } cases[] = {
        {2, "消息中心", [] { return dynamic_cast<MessageViewController*>(topOfTabStack()) != nullptr; }},
        {3, "拨号助手", [] { return dynamic_cast<AssistantViewController*>(topOfTabStack()) != nullptr; }},
        {0, "通讯录备份", [] { return dynamic_cast<ContactBackupViewController*>(topOfTabStack()) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ad);
        ASSERT_EQ(strip->adCarouselList().value(c.page)->adName, QString::fromUtf8(c.ad));
        for (int i = 0; i < 8 && strip->curSelectedIndex() != c.page; ++i)
            strip->adCarouselChanged();
        ASSERT_EQ(strip->curSelectedIndex(), c.page);
        ASSERT_TRUE(tapDuringATurn(strip, [&] { strip->adCarouselChanged(); }));
        EXPECT_TRUE(waitUntil([&] { return c.opened() && !tabStackMoving(); }, 5000))
            << "the tap did not open the ad pressed";
        settle();
        ASSERT_TRUE(backToTheTab());
        ASSERT_TRUE(selectTab(1));
    }
}

TEST_F(AdTapInput, TheRechargeStripFollowsTheAdPressedThoughItTurnsDuringTheTap)
{
    launchSignedIn();
    ASSERT_TRUE(selectTab(2));
    auto list = std::dynamic_pointer_cast<RechargeListViewController>(tabs().viewControllers().value(2));
    ASSERT_TRUE(list);
    PavoAdView* strip = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        strip = list->adView();
        return strip && strip->imageScrollView() && strip->imageScrollView()->isVisible() && strip->adInfoList().size() >= 5;
    }, 10000)) << "no strip of five ads on the recharge tab";
    settle();
    struct Case {
        int page;
        const char* ad;
        std::function<bool()> opened;
    } cases[] = {
        {0, "充100送100", [] { return dynamic_cast<FavoriableViewController*>(topOfTabStack()) != nullptr; }},
        {4, "免费赚话费", [] { return dynamic_cast<MakeTelePhoneFareViewController*>(topOfTabStack()) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ad);
        ASSERT_EQ(strip->adInfoList().value(c.page)->adName, QString::fromUtf8(c.ad));
        for (int i = 0; i < 8 && strip->timeCount() != c.page; ++i)
            strip->scrollTimer();
        run(500);  // the strip glides to the page
        ASSERT_EQ(strip->timeCount(), c.page);
        ASSERT_TRUE(tapDuringATurn(strip->imageScrollView(), [&] { strip->scrollTimer(); }));
        EXPECT_TRUE(waitUntil([&] { return c.opened() && !tabStackMoving(); }, 5000))
            << "the tap did not open the ad pressed";
        settle();
        ASSERT_TRUE(backToTheTab());
        ASSERT_TRUE(selectTab(2));
    }
}
