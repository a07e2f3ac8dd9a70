// The thirty-minute banner on virtual time: when it may show, the countdown to the bind tip,
// a start with no time left, and its two taps.
#include "StripTestSupport.h"
#include "core/SettingKeys.h"

#include "ui/Button.h"
#include "ui/Label.h"

using namespace striptest;
using namespace ui;

namespace {

// Puts a banner loaded from its layout on an otherwise empty screen and moves the harness clock by
// hand, so the countdown is checked without waiting. The fixture is the banner's delegate and
// collects the index of each tap in a list. A test stores the account and its end date first, then
// builds the banner, then calls start(), which takes no date and so depends on what is stored. The
// test of when the banner may show builds no view, since it asks a static function.
class ThirtyMinutesBanner : public StripTest, public ThirtyMinutesTimerDelegate {
protected:
    void thirtyMinutes(ThirtyMinutesTimerView*, int index) override { taps << index; }

    // The banner from its layout, on a plain screen.
    ThirtyMinutesTimerView* makeBanner()
    {
        root = std::make_shared<ViewController>();
        h.window().setRootViewController(root);
        ThirtyMinutesTimerView* banner = ThirtyMinutesTimerView::loadFromLayout(nullptr);
        // An ASSERT macro returns void and would not compile in a function that returns a pointer,
        // so a failed load is recorded here and handed on as null. Callers must check the result
        // before using it.
        EXPECT_TRUE(banner);
        if (!banner)
            return nullptr;
        banner->setFrame(QRectF(6, 4, 308, banner->frame().height()));
        banner->setDelegate(this);
        root->viewProps()->addSubview(banner);
        h.settle();
        return banner;
    }
    // The key carries kAccount even while no account is signed in, so a case can have dates stored
    // and still lack an account.
    void setDate(const char* base, qint64 secondsFromNow)
    {
        PublicFunction::setLocalIdDataValue(h.clock().now().addSecs(secondsFromNow),
                                            PublicFunction::userKey(kAccount, QString::fromLatin1(base)));
    }
    std::shared_ptr<ViewController> root;
    QList<int> taps;
};

} // namespace

TEST_F(ThirtyMinutesBanner, ShowsOnlyForANewAccountWithADateAhead)
{
    struct Case {
        const char* what;
        bool account, recharged;
        qint64 offerEnd, tipsEnd;  // seconds from now; 0: not stored
        bool expected;
    };
    // One date ahead is enough, whichever it is, but a recharged account or a missing one rules
    // the banner out even with both dates 600 seconds ahead.
    const Case cases[] = {
        {"no account", false, false, 600, 600, false},
        {"recharged", true, true, 600, 600, false},
        {"no dates", true, false, 0, 0, false},
        {"both past", true, false, -5, -5, false},
        {"offer ahead", true, false, 600, 0, true},
        {"only the bind tip ahead", true, false, -5, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings::accountId.setValue(c.account ? kAccount : QString(""));
        settings::isRechargedAccount.setValue(c.recharged);
        for (const auto& [base, s] : {std::pair{ThirtyMinutesTimerView::kThirtyMinutesEndDate, c.offerEnd},
                                      std::pair{ThirtyMinutesTimerView::kThirtyEndTipsInfoEndDate, c.tipsEnd}}) {
            // Settings outlive a pass of the loop, so a 0 has to clear the date; skipping it would
            // leave the previous case's value in place.
            if (s == 0)
                PublicFunction::setLocalIdDataValue(QVariant(), PublicFunction::userKey(kAccount, QString::fromLatin1(base)));
            else
                setDate(base, s);
        }
        EXPECT_EQ(ThirtyMinutesTimerView::canShowTirtyMinutesInfo(), c.expected);
    }
}

TEST_F(ThirtyMinutesBanner, CountsDownToSixMinutesOneThenTurnsIntoTheBindTip)
{
    newAccountWithOfferEndingIn(600);
    ThirtyMinutesTimerView* banner = makeBanner();
    ASSERT_TRUE(banner);
    banner->start();
    EXPECT_TRUE(banner->isShow30Tips());
    EXPECT_EQ(banner->timerLab()->text(), QStringLiteral("25分00秒"));
    EXPECT_EQ(banner->titlelab()->text(), QStringLiteral("限时奖励"));
    EXPECT_EQ(banner->infoLab()->text(), QStringLiteral("30分钟内绑定手机即可获得奖励"));
    EXPECT_TRUE(banner->functionBtn()->isHidden());
    EXPECT_FALSE(banner->timerLab()->isHidden());
    EXPECT_EQ(banner->titlelab()->textColor(), rgb(135, 135, 135));
    EXPECT_EQ(banner->timerLab()->textColor(), rgb(98, 98, 98));

    h.advance(1000);
    EXPECT_EQ(banner->timerLab()->text(), QStringLiteral("24分59秒"));
    // With the tick above this makes 1139. The label began at 25 minutes, 1500 seconds, and 1500 -
    // 1139 = 361, shown as 6 minutes 01. The next tick brings the bind tip instead of 6 minutes
    // 00.
    h.advance(1138 * 1000);
    EXPECT_TRUE(banner->isShow30Tips());
    EXPECT_EQ(banner->timerLab()->text(), QStringLiteral("6分01秒"));
    h.advance(1000);  // tick 1140
    EXPECT_FALSE(banner->isShow30Tips());
    EXPECT_FALSE(banner->isCounting());
    EXPECT_TRUE(banner->timerLab()->isHidden());
    EXPECT_FALSE(banner->functionBtn()->isHidden());
    EXPECT_EQ(banner->functionBtn()->titleForState(StateNormal), QStringLiteral("立即绑定"));
    EXPECT_EQ(banner->titlelab()->text(), QStringLiteral("绑定手机"));
    EXPECT_EQ(banner->descLab()->text(), QStringLiteral("绑定后可使用手机号登录"));
    const qint64 left = banner->leftSeconds();
    h.advance(5000);
    EXPECT_EQ(banner->leftSeconds(), left) << "no tick after the bind tip";
}

TEST_F(ThirtyMinutesBanner, APastDateGivesTheBindTipAtOnce)
{
    newAccountWithOfferEndingIn(-30);
    ThirtyMinutesTimerView* banner = makeBanner();
    ASSERT_TRUE(banner);
    // Counted once the banner is built and settled, so that a difference can only come from
    // start().
    const int timersBefore = h.scheduler().pendingTimers();
    banner->start();
    EXPECT_FALSE(banner->isShow30Tips());
    EXPECT_FALSE(banner->isCounting());
    EXPECT_EQ(h.scheduler().pendingTimers(), timersBefore);
    EXPECT_FALSE(banner->functionBtn()->isHidden());
    EXPECT_EQ(banner->infoLab()->text(), QStringLiteral("绑定手机即可领取通话时长"));

    banner->startWithEndDate(QDateTime());  // no date at all
    EXPECT_FALSE(banner->isShow30Tips());
}

TEST_F(ThirtyMinutesBanner, TheWholeBannerSendsOneAndItsButtonZero)
{
    newAccountWithOfferEndingIn(600);
    ThirtyMinutesTimerView* banner = makeBanner();
    ASSERT_TRUE(banner);
    banner->start();
    h.tap(banner, QPointF(60, 40));
    EXPECT_EQ(taps, QList<int>{1});
    banner->stopTimer();
    EXPECT_FALSE(banner->isCounting());
    h.settle();
    // The button must report 0 alone: had the whole banner's tap fired too, the list would hold a
    // second 1.
    h.tap(banner->functionBtn());
    EXPECT_EQ(taps, (QList<int>{1, 0}));
}
