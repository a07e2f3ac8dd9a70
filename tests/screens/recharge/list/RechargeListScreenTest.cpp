// The recharge tab through the window: its rows and height, the daily tip, the ad strip and
// promotion line, a goods or the card row chosen by a tap, a new goods list that waits for
// a payment, and the recharge ad's page.
#include "screens/recharge/RechargeScreensTestSupport.h"

#include "app/shell/PavoApplication.h"
#include "app/views/PavoAdView.h"
#include "app/views/WebsiteViewController.h"
#include "core/AdListInfoCenter.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Clock.h"
#include "screens/recharge/cards/SSCardRechargeViewController.h"
#include "screens/recharge/list/RechargeListTableCell.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "screens/recharge/payment/RechargeSelectPayTypeViewController.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace recharge_test;

namespace {

class RechargeListTest : public RechargeScreenTest {
protected:
    void SetUp() override
    {
        RechargeScreenTest::SetUp();
        settings::rechargeTipText.setValue(QString::fromUtf8("充值即送通话分钟"));
        settings::rechargeTipShowTime.setValue("10");
        storeGoods({goods(1, "30", "30元套餐", "含300分钟"), goods(2, "50", "50元套餐", "含550分钟"),
                    goods(3, "0.5", "体验套餐")});
        storePayTypes();
    }
    void open()
    {
        list = std::make_shared<RechargeListViewController>();
        show(list);
    }
    RechargeListTableCell* cell(int row) const
    {
        return dynamic_cast<RechargeListTableCell*>(list->listTableView()->cellForRowAtIndexPath({0, row}));
    }
    void tapRow(int row)
    {
        h.tap(cell(row));
        h.finishAnimations();
    }
    std::shared_ptr<RechargeListViewController> list;
};

// Stores the ads of slots as the ad store keeps them (the images are not needed here).
void storeAds(const QVariantMap& bySlot)
{
    ASSERT_TRUE(AdListInfoCenter::updateAdInfo(bySlot));
}

} // namespace

TEST_F(RechargeListTest, ThreeGoodsMakeFourRowsUnderTheBrandsCard)
{
    open();
    EXPECT_EQ(list->listTableView()->numberOfRowsInSection(0), 4);
    EXPECT_EQ(list->listTableView()->frame().height(), 460);
    EXPECT_EQ(list->mainScrollView()->contentSize().height(), 460);

    EXPECT_EQ(cell(0)->rightDesView()->text(), QString::fromUtf8("Pavo充值卡"));
    EXPECT_EQ(cell(0)->rightDesView()->frame(), QRectF(90, 0, 190, 60));
    EXPECT_EQ(cell(1)->leftTextLabel()->text(), QString::fromUtf8("30元"));
    EXPECT_EQ(cell(1)->rightDesView()->text(), QString::fromUtf8("30元套餐"));
    EXPECT_EQ(cell(1)->rightMiniterView()->text(), QString::fromUtf8("含300分钟"));
    EXPECT_EQ(cell(1)->rightDesView()->frame(), QRectF(90, 10, 190, 20));
    // Without minutes the name fills the row.
    EXPECT_EQ(cell(3)->leftTextLabel()->text(), QString::fromUtf8("0.5元"));
    EXPECT_EQ(cell(3)->rightDesView()->frame(), QRectF(90, 0, 190, 60));
    EXPECT_EQ(list->listTableView()->rectForRowAtIndexPath({0, 1}).height(), 60);
}

TEST_F(RechargeListTest, TheTipShowsOnceADayAndClosesAfterItsTime)
{
    open();
    h.finishAnimations();
    ASSERT_TRUE(list->isTipShowing());
    EXPECT_EQ(list->tipScrollLabel()->text(), QString::fromUtf8("充值即送通话分钟"));
    EXPECT_EQ(list->tipScrollLabelBg()->center(), QPointF(160, 21));
    h.advance(9000);
    EXPECT_TRUE(list->isTipShowing());
    h.advance(1000);
    h.finishAnimations();
    EXPECT_FALSE(list->isTipShowing());

    // Again the same day: no tip.
    list->viewWillAppear(false);
    h.finishAnimations();
    EXPECT_FALSE(list->isTipShowing());
    // The next day it is due again; its close button closes it.
    h.clock().setNow(h.clock().now().addDays(1));
    list->viewWillAppear(false);
    h.finishAnimations();
    ASSERT_TRUE(list->isTipShowing());
    h.tap(list->tipLabelMissButton());
    h.finishAnimations();
    EXPECT_FALSE(list->isTipShowing());
    EXPECT_FALSE(list->isTipTimerRunning());
}

TEST_F(RechargeListTest, AGoodsLeadsToThePayTypesWithItsChoiceAndTheCardRowToTheCardScreen)
{
    open();
    tapRow(3);
    auto* payTypes = dynamic_cast<RechargeSelectPayTypeViewController*>(top());
    ASSERT_NE(payTypes, nullptr);
    EXPECT_EQ(payTypes->accountInfo().moneyStr, "0.5");
    EXPECT_EQ(payTypes->accountInfo().goodIDStr, "3");
    EXPECT_EQ(payTypes->accountInfo().moneyNameStr, QString::fromUtf8("体验套餐"));
    EXPECT_EQ(nav->viewControllers().size(), 2);
    // The one pay-type screen: an ad's goods while it is on top is not pushed again. The
    // goods is the one the platform lists, with its texts and price, never the link's.
    list->buildAndRunAdViewRecharge({{"goodsId", "2"}, {"goodsValue", "0.01"}, {"goodsName", "广告套餐"}});
    h.finishAnimations();
    EXPECT_EQ(nav->viewControllers().size(), 2);
    EXPECT_EQ(payTypes->accountInfo().goodIDStr, "2");
    EXPECT_EQ(payTypes->accountInfo().moneyStr, "50");
    EXPECT_EQ(payTypes->accountInfo().moneyNameStr, QString::fromUtf8("50元套餐"));
    // Goods the platform does not list: nothing to pay for, nothing changes.
    list->buildAndRunAdViewRecharge({{"goodsId", "9"}, {"goodsValue", "20"}, {"goodsName", "广告套餐"}});
    h.finishAnimations();
    EXPECT_EQ(payTypes->accountInfo().goodIDStr, "2");
    nav->popToRootViewControllerAnimated(false);
    h.finishAnimations();
    list->buildAndRunAdViewRecharge({{"goodsId", "9"}, {"goodsValue", "20"}, {"goodsName", "广告套餐"}});
    h.finishAnimations();
    EXPECT_EQ(nav->viewControllers().size(), 1);

    nav->popToRootViewControllerAnimated(false);
    h.finishAnimations();
    tapRow(1);
    EXPECT_EQ(top(), payTypes);
    EXPECT_EQ(payTypes->accountInfo().moneyStr, "30");

    nav->popToRootViewControllerAnimated(false);
    h.finishAnimations();
    tapRow(0);
    auto* card = dynamic_cast<SSCardRechargeViewController*>(top());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->title(), QString::fromUtf8("充值卡充值"));
}

TEST_F(RechargeListTest, StoreGoodsStartTheStorePurchaseInsteadOfThePayTypes)
{
    storeGoods({goods(11, "6", "6元", "", "apple")});
    open();
    tapRow(1);
    EXPECT_EQ(top(), list.get());
    EXPECT_EQ(list->appBuyMoney(), "6");
}

TEST_F(RechargeListTest, ANewGoodsListWaitsForThePaymentAndATapIndexesTheListOnScreen)
{
    open();
    list->setPaymentUnderWay(true);
    storeGoods({goods(7, "100", "100元套餐")});
    list->ReloadView();
    EXPECT_TRUE(settings::needReloadRechargeData.value());
    EXPECT_EQ(list->listTableView()->numberOfRowsInSection(0), 4);
    EXPECT_FALSE(list->listTableView()->isUserInteractionEnabled());

    list->setPaymentUnderWay(false);
    h.settle();
    EXPECT_EQ(list->listTableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(list->listTableView()->frame().height(), 340);
    EXPECT_FALSE(settings::needReloadRechargeData.value());
    tapRow(1);
    auto* payTypes = dynamic_cast<RechargeSelectPayTypeViewController*>(top());
    ASSERT_NE(payTypes, nullptr);
    EXPECT_EQ(payTypes->accountInfo().goodIDStr, "7");

    // The store's product ids follow the list.
    auto a = goods(8, "6", "6元", "", "apple");
    a->appleIdStr = "p.six";
    storeGoods({a});
    list->ReloadView();
    EXPECT_EQ(list->appProductIDArray().value("6"), "p.six");
}

TEST_F(RechargeListTest, TheAdStripAndThePromotionLineHeadTheTable)
{
    storeAds({{"200001", QVariantList{QVariantMap{{"adid", "1"}, {"adpid", "200001"}, {"img", "http://127.0.0.1:9/a.png"}}}},
              {"200002", QVariantList{QVariantMap{{"adid", "2"}, {"adpid", "200002"}, {"des", QString::fromUtf8("充100送20")}}}}});
    open();
    QWidget* header = list->listTableView()->tableHeaderView();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(ui::viewOf(header)->frame().height(), 190);
    ASSERT_NE(list->adView(), nullptr);
    EXPECT_EQ(list->adView()->frame(), QRectF(0, 0, 320, 150));
    EXPECT_EQ(list->adView()->adType(), "200001");
    // The rows start under the header.
    EXPECT_EQ(list->listTableView()->rectForRowAtIndexPath({0, 0}).y(), 200);
    EXPECT_EQ(list->listTableView()->contentOffset(), QPointF(0, 0));
    EXPECT_EQ(cell(1)->mapTo(list->listTableView(), QPoint(0, 0)).y(), 260);
    ASSERT_NE(list->showLabel(), nullptr);
    EXPECT_EQ(list->showLabel()->text(), QString::fromUtf8("充100送20"));
    // The line runs from the right edge to the left over 20 s, and again; it stops with the tab.
    const double w = list->showLabel()->frame().width();
    EXPECT_EQ(list->showLabel()->frame().x(), 320);
    h.advance(10000);
    EXPECT_NEAR(list->showLabel()->frame().x(), 320 - (320 + w) / 2, 2);
    h.advance(10000);
    EXPECT_NEAR(list->showLabel()->frame().x(), -w, 2);
    h.advance(200);
    EXPECT_NEAR(list->showLabel()->frame().x(), 320, (320 + w) / 100 + 1);
    EXPECT_TRUE(list->isPromotionRunning());
    list->viewWillDisappear(false);
    EXPECT_FALSE(list->isPromotionRunning());
}

TEST_F(RechargeListTest, WithoutAPromotionTheHeaderIsTheStripAlone)
{
    storeAds({{"200001", QVariantList{QVariantMap{{"adid", "1"}, {"adpid", "200001"}, {"img", "http://127.0.0.1:9/a.png"}}}}});
    open();
    QWidget* header = list->listTableView()->tableHeaderView();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(ui::viewOf(header)->frame().height(), 150);
    EXPECT_EQ(list->showLabel(), nullptr);
}

TEST_F(RechargeListTest, TheRechargeAdOpensItsPageWithEscapedValuesOnlyForFlagY)
{
    // The downloaded ad picture shows the button.
    QImage picture(320, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QDir().mkpath(QFileInfo(WebServerController::adImageFilePath()).absolutePath());
    ASSERT_TRUE(picture.save(WebServerController::adImageFilePath(), "PNG"));
    settings::mobile.setValue("138 0013");
    RechargeCellNode ad;
    ad.jumpURL = "http://127.0.0.1:9/ad";
    ad.jumpFlag = "n";
    settings::rechargeAdViewInfo.setValue(ArchivedList::archive(ad));
    open();
    h.advance(10000);  // the day's tip has gone from over the button
    h.finishAnimations();
    ASSERT_FALSE(list->goAdwebButton()->isHidden());
    EXPECT_EQ(list->listTableView()->frame().y(), 60);
    EXPECT_EQ(list->tipGoReachargeBg()->frame().y(), 60);
    h.tap(list->goAdwebButton());
    h.finishAnimations();
    EXPECT_EQ(top(), list.get());

    ad.jumpFlag = "y";
    settings::rechargeAdViewInfo.setValue(ArchivedList::archive(ad));
    h.tap(list->goAdwebButton());
    h.finishAnimations();
    auto* web = dynamic_cast<WebsiteViewController*>(top());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->url(), "http://127.0.0.1:9/ad?uid=10001&phone=138%200013&pv=iphone-app&v=2.4.1");
    EXPECT_EQ(web->pageTitle(), QString::fromUtf8("充值送好礼"));
    QFile::remove(WebServerController::adImageFilePath());
}

TEST_F(RechargeListTest, LooksLikeTheTab)
{
    open();
    h.finishAnimations();
    h.advance(10000);
    h.finishAnimations();
    const QImage shot = h.grab();
    for (int row : {0, 1, 2}) {
        RechargeListTableCell* c = cell(row);
        ASSERT_NE(c, nullptr);
        const QRectF image = QRectF(c->leftImageView()->mapTo(&h.window(), QPoint(0, 0)), c->leftImageView()->frame().size());
        // The price tag (or the card) is drawn where its view is, not the screen's grey.
        EXPECT_LT(pavo::test::UiHarness::share(shot, image.adjusted(4, 4, -4, -4), QColor(246, 246, 246)), 0.5) << row;
        const QRectF name = QRectF(c->rightDesView()->mapTo(&h.window(), QPoint(0, 0)), c->rightDesView()->frame().size());
        // The name is drawn: dark pixels inside its label, none outside the row's right edge.
        EXPECT_LT(pavo::test::UiHarness::share(shot, name, QColor(246, 246, 246), 20), 0.98) << row;
    }
}

TEST_F(RechargeListTest, TheTabsScreenIsOneForTheProcessWhateverLetsItGo)
{
    std::weak_ptr<RechargeListViewController> first = RechargeListViewController::sharedInstance();
    ASSERT_FALSE(first.expired()) << "kept while nothing else holds it";
    EXPECT_EQ(RechargeListViewController::sharedInstance(), first.lock());
    // A new process (a driver's new client) starts with a screen of its own.
    PavoApplication::shared().reset();
    EXPECT_TRUE(first.expired());
}
