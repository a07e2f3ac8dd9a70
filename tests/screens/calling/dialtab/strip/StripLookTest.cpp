// What the notices and the strip look like in the dial tab: the card, the strip's buttons and
// tip, the banner, and the notice list, drawn where they belong. With PAVO_STRIP_PICTURES set,
// each state is also written as a PNG into the test artifacts folder for a person to look at.
#include "StripTestSupport.h"

#include "screens/calling/dialtab/DialCommonContactView.h"
#include "screens/calling/dialtab/DialExplainView.h"
#include "screens/calling/dialtab/DialNotices.h"
#include "screens/calling/dialtab/NoticeViewController.h"
#include "ui/Button.h"

using namespace dialtest;
using namespace striptest;
using namespace ui;
using pavo::test::UiHarness;

namespace {

class StripLook : public StripLookTest {
protected:
    QImage picture(const QString& name) { return StripLookTest::picture(QStringLiteral("strip-"), name); }
};

} // namespace

TEST_F(StripLook, TheCardAndTheStripWithOneCommonContact)
{
    storeNotice();
    markCommon({QStringLiteral("张三")});
    DialTabs t(h);
    t.dial->showDialPlate(false);
    const QImage shot = picture(QStringLiteral("one-contact"));
    DialExplainView* popup = t.dial->notices()->explainView();
    const QRectF card = inWindow(popup->cards()[0]);
    EXPECT_EQ(card, QRectF(6, 45 + 4, 308, 187));
    // The card is white inside its border, on the grey of the content area.
    EXPECT_GT(UiHarness::share(shot, QRectF(card.x() + 40, card.y() + 10, 220, 20), Qt::white, 6), 0.9);
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(shot, {3, card.y() + 90}), rgb(235, 235, 236)));
    // The contact's button and the add button are white with dark text; the tip is white.
    const QRectF strip = inWindow(popup->dialCommonView());
    EXPECT_EQ(strip, QRectF(6, 45 + 197, 308, 34));
    EXPECT_GT(UiHarness::share(shot, QRectF(strip.x() + 107 + 60, strip.y() + 4, 28, 26), Qt::white, 10), 0.9);
    EXPECT_LT(UiHarness::share(shot, QRectF(strip.x() + 30, strip.y() + 8, 60, 18), Qt::white, 10), 0.97) << "a title";
}

TEST_F(StripLook, TheBannerAboveTheCardAndNoCommonContact)
{
    storeNotice();
    newAccountWithOfferEndingIn(600);
    DialTabs t(h);
    t.dial->showDialPlate(false);
    const QImage shot = picture(QStringLiteral("banner"));
    ThirtyMinutesTimerView* banner = t.dial->notices()->explainView()->banner();
    ASSERT_TRUE(banner);
    const QRectF b = inWindow(banner);
    EXPECT_EQ(b.topLeft(), QPointF(6, 45 + 4));
    // The banner's warm background, not the content area's grey.
    EXPECT_FALSE(UiHarness::near(UiHarness::pixel(shot, {b.x() + 250, b.y() + 70}), rgb(235, 235, 236)));
    h.advance(1140 * 1000);
    picture(QStringLiteral("banner-bind"));
    EXPECT_FALSE(banner->functionBtn()->isHidden());
}

TEST_F(StripLook, TheNoticeList)
{
    storeNotice();
    DialTabs t(h);
    t.dial->showDialPlate(false);
    h.finishAnimations();
    h.tap(t.dial->notices()->explainView()->cards()[0], QPointF(150, 60));
    const QImage shot = picture(QStringLiteral("notice-list"));
    auto* list = dynamic_cast<NoticeViewController*>(t.nav->topViewController());
    ASSERT_TRUE(list);
    // The green banner under the navigation bar.
    const QRectF banner = inWindow(list->noticeTable()) ;
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(shot, {300, banner.y() + 15}), rgb(64, 170, 90), 12));
}
