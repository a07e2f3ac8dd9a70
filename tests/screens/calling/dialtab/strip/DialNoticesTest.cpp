// Dial notices: the archive of a notice and the stored lists, the notice pop-up's cards,
// banner and strip, its taps, the notice list, and the pop-up in the dial tab.
#include "StripTestSupport.h"

#include "app/shell/PavoClientDelegate.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/AdListInfoCenter.h"
#include "core/ArchivedList.h"
#include "core/NetPhoneServerController.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/NotificationCenter.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/dialtab/DialCommonContactView.h"
#include "screens/calling/dialtab/DialExplainView.h"
#include "screens/calling/dialtab/DialNotices.h"
#include "screens/calling/dialtab/DialTipsView.h"
#include "screens/calling/dialtab/NoticeCell.h"
#include "screens/calling/dialtab/NoticeViewController.h"
#include "screens/common/OfferPeriod.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

using namespace dialtest;
using namespace striptest;
using namespace ui;

namespace {

// The eight archived texts in a fixed order, so that two notices can be compared at once. The
// image name is left out because the archive does not carry it, and it is checked separately.
QStringList texts(const DialExplainObj& n)
{
    return {n.explainContent, n.explainTitle, n.explainNextTitle, n.explainCancelTitle,
            n.jumpUrlStr,     n.leftUrlStr,   n.msgKey,           n.msgTimeStr};
}

// The fixture is itself the pop-up's delegate: makePopup() passes this, and the taps the pop-up
// reports are collected for the tests to read.
class DialNoticeTest : public StripTest, public DialExplainViewDelegate {
protected:
    // Stores the shared pointer and not a copy of the texts, so a test can check that the very
    // notice it passed in comes back.
    void clickedAtIndex(int index, const DialExplainObjPtr& notice) override { clicked << std::pair{index, notice}; }

    // The pop-up as large as the dial tab's content area, on a plain screen.
    DialExplainView* makePopup(const QList<DialExplainObjPtr>& notices)
    {
        root = std::make_shared<ViewController>();
        h.window().setRootViewController(root);
        // The frame expectations in the tests follow from this size: cards and strip are 308 wide
        // with 6 at each side of 320, and the content height starts from 386.
        auto* popup = new DialExplainView(QRectF(0, 45, 320, 386));
        root->viewProps()->addSubview(popup);
        popup->showWithStyle(7, notices, this);
        h.settle();
        return popup;
    }
    // A test that compares notices by pointer keeps the list from one call and passes that same
    // list to the pop-up; tests that compare texts may call this again.
    static QList<DialExplainObjPtr> two()
    {
        return {notice(QStringLiteral("新用户福利"), QStringLiteral("首次充值送30分钟通话时长，快去看看吧。")),
                notice(QStringLiteral("拨号助手"), QStringLiteral("长按删除键可清空号码。"))};
    }
    std::shared_ptr<ViewController> root;
    // The index and notice of each reported tap, oldest first.
    QList<std::pair<int, DialExplainObjPtr>> clicked;
};

} // namespace

// ---- the notice and its archive ----

TEST_F(DialNoticeTest, ANoticeComesBackFromItsArchiveWithItsEightTextsAndNoImage)
{
    DialExplainObj n;
    EXPECT_EQ(texts(n), QStringList(8, QString("")));
    n.explainContent = QStringLiteral("内容");
    n.explainTitle = QStringLiteral("标题\n第二行");
    n.explainNextTitle = QStringLiteral("下一步");
    n.explainCancelTitle = QStringLiteral("稍后");
    n.jumpUrlStr = QStringLiteral("504");
    n.leftUrlStr = QStringLiteral("http://example.invalid/left");
    n.msgKey = QStringLiteral("k-1");
    n.msgTimeStr = QStringLiteral("2026-12-01 09:30");
    // Filled in so that the empty image name after reading back shows it was left out of the
    // archive, and not merely unset from the start.
    n.explainBgImg = QStringLiteral("explain_item_2.png");

    const auto back = DialExplainObj::unarchived(n.archived());
    ASSERT_TRUE(back);
    EXPECT_EQ(texts(*back), texts(n));
    EXPECT_TRUE(back->explainBgImg.isEmpty());

    // Keys missing from an archive read as empty texts; other archives are no notices.
    const auto partial = DialExplainObj::unarchived(KeyedArchive::archive("DialExplainObj", {{"msgKey", "only"}}));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->msgKey, QStringLiteral("only"));
    EXPECT_EQ(partial->explainContent, QString(""));
    // This archive is well formed but carries another class name, which must be refused just like
    // the bytes below that are no archive at all.
    EXPECT_FALSE(DialExplainObj::unarchived(KeyedArchive::archive("HappyListCellNode", {})));
    EXPECT_FALSE(DialExplainObj::unarchived(QByteArray("not an archive")));
}

TEST_F(DialNoticeTest, TheStoredListsAreReadByTheFeatureSwitchAndTheRechargedFlag)
{
    // Titles are the prefix and a number, such as new0, so a result tells which list it came from
    // and how much of it was taken. Both button titles are filled in, to show later that reading
    // the lists empties them.
    auto list = [](const QString& prefix, int n) {
        QList<DialExplainObjPtr> out;
        for (int i = 0; i < n; ++i) {
            auto o = notice(prefix + QString::number(i), prefix);
            o->explainNextTitle = QStringLiteral("下一步");
            o->explainCancelTitle = QStringLiteral("稍后");
            out << o;
        }
        return out;
    };
    // Both lists are stored once, with different lengths. The cases below change nothing but the
    // two settings, so a different result can only come from those.
    DialExplainObj::storeNotices(list(QStringLiteral("new"), 3), settings::dialNewUserTipsInfo.key());
    DialExplainObj::storeNotices(list(QStringLiteral("paid"), 2), settings::dialTipsInfo.key());
    // Besides collecting titles, this checks each notice as it is read: no button titles, and a
    // background picture that can be found. It uses EXPECT because a googletest ASSERT cannot be
    // used in a function that returns a value.
    auto titles = [] {
        QStringList out;
        for (const auto& n : DialExplainObj::assistantNotices()) {
            EXPECT_EQ(n->explainNextTitle, QString(""));
            EXPECT_EQ(n->explainCancelTitle, QString(""));
            EXPECT_FALSE(Image::named(n->explainBgImg).isNull());
            out << n->explainTitle;
        }
        return out;
    };
    struct Case {
        bool featureOn, recharged;
        QStringList expected;
    };
    // With the switch off the result is the first new-user notice, and the recharged flag makes no
    // difference: the second case gives new0, not paid0. With the switch on the flag chooses the
    // list, and all of it is returned.
    const Case cases[] = {
        {false, false, {QStringLiteral("new0")}},
        {false, true, {QStringLiteral("new0")}},
        {true, false, {QStringLiteral("new0"), QStringLiteral("new1"), QStringLiteral("new2")}},
        {true, true, {QStringLiteral("paid0"), QStringLiteral("paid1")}},
    };
    for (const Case& c : cases) {
        settings::showHiddenFunction.setValue(c.featureOn);
        settings::isRechargedAccount.setValue(c.recharged);
        EXPECT_EQ(titles(), c.expected) << c.featureOn << c.recharged;
    }
    // The last case left both settings on, so the next read goes to the recharged list. Its key
    // now holds text that is no list, which must give an empty result.
    PublicFunction::setLocalDataString(QStringLiteral("not a list"), settings::dialTipsInfo.key());
    EXPECT_TRUE(DialExplainObj::assistantNotices().isEmpty());
}

// ---- the pop-up ----

TEST_F(DialNoticeTest, WithoutTheBannerTheFirstCardIsAtTheTopAndTheStripUnderIt)
{
    DialExplainView* popup = makePopup(two());
    EXPECT_FALSE(popup->banner());
    // A view that merely shares the banner's tag is allowed; a timer view under that tag is not.
    EXPECT_FALSE(popup->viewWithTag(DialExplainView::kBannerTag) &&
                 dynamic_cast<ThirtyMinutesTimerView*>(popup->viewWithTag(DialExplainView::kBannerTag)));
    const auto cards = popup->cards();
    ASSERT_EQ(cards.size(), 2);
    // From the top: 4 of margin, a card of 187 and 6 of gap put the strip at 197. The strip's 34
    // and a gap of 4 put the second card at 235. The sums below therefore use 193 for a card and
    // 38 for the strip.
    EXPECT_EQ(cards[0]->frame(), QRectF(6, 4, 308, 187));
    EXPECT_EQ(cards[0]->tag(), 100);
    EXPECT_EQ(cards[1]->frame(), QRectF(6, 235, 308, 187));
    EXPECT_EQ(cards[1]->tag(), 101);
    EXPECT_EQ(cards[0]->explanContentLab()->text(), two()[0]->explainContent);
    EXPECT_FALSE(cards[0]->explanBgView()->image().isNull());
    ASSERT_TRUE(popup->dialCommonView());
    EXPECT_EQ(popup->dialCommonView()->frame(), QRectF(6, 197, 308, 34));
    // The two cards end at 4 + 193 + 38 + 193 = 428, which is less than 386 + 90 = 476, so the
    // height here does not come from the cards.
    EXPECT_EQ(popup->contentSize(), QSizeF(320, 386 + 90));
    EXPECT_EQ(popup->explainStyle(), 7);
    EXPECT_EQ(popup->fullRect(), QRectF(0, 45, 320, 386));

    // Laid out again: the same strip, moved; the old cards gone.
    DialCommonContactView* strip = popup->dialCommonView();
    QList<DialExplainObjPtr> three = two();
    three << notice(QStringLiteral("三"), QStringLiteral("第三条"));
    popup->showWithStyle(7, three, this);
    h.settle();
    EXPECT_EQ(popup->cards().size(), 3);
    EXPECT_EQ(popup->dialCommonView(), strip);
    // The third card brings the sum to 621, above 476, and now the content height follows the
    // cards.
    EXPECT_EQ(popup->contentSize(), QSizeF(320, 4 + 193 + 38 + 193 + 193));
}

TEST_F(DialNoticeTest, WithTheBannerTheCardsMoveBelowIt)
{
    // The counter runs 900 s beyond the offer, so 600 s of offer show as 1500 s, the 25分00秒
    // expected below.
    newAccountWithOfferEndingIn(600);
    DialExplainView* popup = makePopup(two());
    ThirtyMinutesTimerView* banner = popup->banner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->tag(), 99);
    // The height is read from the banner and not fixed here. What matters is that everything below
    // moves with it: the first card at 4 + bh + 5, the strip 193 further down and the second card
    // 38 after that.
    const double bh = banner->frame().height();
    EXPECT_EQ(banner->frame(), QRectF(6, 4, 308, bh));
    EXPECT_TRUE(banner->isCounting());
    EXPECT_EQ(banner->timerLab()->text(), QStringLiteral("25分00秒"));
    const auto cards = popup->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->frame().y(), 4 + bh + 5);
    EXPECT_EQ(popup->dialCommonView()->frame(), QRectF(6, 4 + bh + 5 + 193, 308, 34));
    EXPECT_EQ(cards[1]->frame().y(), 4 + bh + 5 + 193 + 38);
}

TEST_F(DialNoticeTest, TheOlderLayoutStacksCardsWithTheirButtons)
{
    QList<DialExplainObjPtr> notices = two();
    // Each notice gets a different one of the two button titles, so the checks show that a title
    // produces its own button and an empty title produces none.
    notices[0]->explainNextTitle = QStringLiteral("去看看");
    notices[1]->explainCancelTitle = QStringLiteral("稍后");
    DialExplainView* popup = makePopup(notices);
    // showWithStyle() has already laid these notices out once. The older layout has to replace
    // those cards, so two are expected and not four.
    popup->createView();
    h.settle();
    const auto cards = popup->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->frame(), QRectF(12, 0, 296, 175));
    // Cards of 175 stand 10 apart here, without a strip between them: 175 + 10 = 185.
    EXPECT_EQ(cards[1]->frame(), QRectF(12, 185, 296, 175));
    EXPECT_TRUE(cards[0]->viewWithTag(DialExplainItemView::kNextButtonTag));
    EXPECT_FALSE(cards[0]->viewWithTag(DialExplainItemView::kSecondButtonTag));
    EXPECT_FALSE(cards[1]->viewWithTag(DialExplainItemView::kNextButtonTag));
    EXPECT_TRUE(cards[1]->viewWithTag(DialExplainItemView::kSecondButtonTag));
    EXPECT_EQ(popup->contentSize(), QSizeF(320, 386 + 175));

    // A tap on a card's button still names the card's notice.
    h.tap(cards[0]->viewWithTag(DialExplainItemView::kNextButtonTag));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0].second, notices[0]);
}

TEST_F(DialNoticeTest, ATappedCardNamesItsNotice)
{
    // The list is kept, because the reported notice is compared with it by pointer.
    const auto notices = two();
    DialExplainView* popup = makePopup(notices);
    h.tap(popup->cards()[0], QPointF(150, 60));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0].first, 0);
    EXPECT_EQ(clicked[0].second, notices[0]);

    // A card whose tag names no notice is ignored.
    popup->cards()[1]->setTag(140);
    // Cards are tagged from 100, so tag 140 would mean index 40, far past the two notices. The
    // handler is called directly, and the count must stay at the one tap made before.
    popup->dialExplanItem(popup->cards()[1], 0);
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(DialNoticeTest, TheBannerOpensTheBindPageOnlyOnceItsCountdownIsOver)
{
    QStringList pages;
    ScreenCatalogue::offer(shell::localPageJumpWithUrl, [&](const QString& url, int type, const QString& title) {
        // A null title is written out as "null", so that passing no title can be told from passing
        // an empty one.
        pages << QStringLiteral("%1/%2/%3").arg(url).arg(type).arg(title.isNull() ? QStringLiteral("null") : title);
    });
    newAccountWithOfferEndingIn(600);
    DialExplainView* popup = makePopup(two());
    // The account's key for the date that a tap on the bind tip writes; it must stay unset as long
    // as the tap has no effect.
    const QString tipsEndKey = PublicFunction::userKey(kAccount, QStringLiteral("kThirtyEndTipsInfoEndDate"));

    h.tap(popup->banner(), QPointF(60, 40));  // while counting
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_FALSE(PublicFunction::getLocalIdDataValue(tipsEndKey).isValid());

    // The counter began at 600 + 900 = 1500 s, so 360 s are left now, 6分00秒. At that point the
    // banner changes from the offer to the bind tip.
    h.advance(1140 * 1000);
    ASSERT_TRUE(popup->banner());
    EXPECT_FALSE(popup->banner()->isShow30Tips());
    // Logged out meanwhile: nothing is stored or opened.
    settings::accountId.setValue(QString(""));
    h.tap(popup->banner()->functionBtn());
    h.settle();
    EXPECT_TRUE(pages.isEmpty());
    ASSERT_TRUE(popup->banner());
    // With the account back, the same tap on the same banner now works, which shows that the
    // missing account was what held it back.
    settings::accountId.setValue(kAccount);

    h.tap(popup->banner()->functionBtn());
    h.settle();
    EXPECT_EQ(pages, QStringList{QStringLiteral("504/0/null")});
    // Exact equality is possible because the date is taken from the harness's clock, not from the
    // system's.
    EXPECT_EQ(PublicFunction::getLocalIdDataValue(tipsEndKey).toDateTime(), h.clock().now());
    // Rebuilt: no date lies ahead any more, so no banner and the first card at the top.
    EXPECT_FALSE(popup->banner());
    ASSERT_EQ(popup->cards().size(), 2);
    EXPECT_EQ(popup->cards()[0]->frame().y(), 4);
}

// ---- the notice list ----

TEST_F(DialNoticeTest, TheNoticeListShowsEachNoticeAndGoesBackFromTheLeft)
{
    auto home = std::make_shared<ViewController>();
    auto nav = std::make_shared<CustomNavigationController>(home);
    h.window().setRootViewController(nav);
    // The bar is hidden on the first screen so that the test can see the list bring it up, and see
    // it hidden again after going back.
    nav->setNavigationBarHidden(true);
    h.settle();
    auto list = std::make_shared<NoticeViewController>();
    EXPECT_TRUE(list->noticeDataList().isEmpty());
    // The notices are given before the push, so the table has its rows by the time it is shown.
    list->setNoticeDataList(two());
    nav->pushViewController(list, true);
    h.finishAnimations();

    EXPECT_FALSE(nav->isNavigationBarHidden());
    auto* title = dynamic_cast<Label*>(list->navigationItem().titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("通知"));
    EXPECT_EQ(list->noticeNotifyView()->tipsLab()->text(), QStringLiteral("点击通知查看详情"));
    EXPECT_EQ(list->noticeNotifyView()->frame(), QRectF(0, 0, 320, 30));
    TableView* table = list->noticeTable();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    // The second row is read, since a cell that took the first notice for every row would pass on
    // row 0.
    auto* cell = dynamic_cast<NoticeCell*>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().height(), 105);
    EXPECT_EQ(cell->noticeTitleLab()->text(), QStringLiteral("拨号助手"));
    EXPECT_EQ(cell->noticeContentLab()->text(), QStringLiteral("长按删除键可清空号码。"));
    EXPECT_EQ(cell->noticeTimeLab()->text(), QStringLiteral("2026-12-01 09:30"));
    // The row carries its chevron and takes a tap (pressed look), which only deselects it.
    EXPECT_EQ(cell->accessoryType(), CellAccessory::DisclosureIndicator);
    EXPECT_NE(cell->selectionStyle(), CellSelectionStyle::None);
    h.tap(cell, QPointF(100, 50));
    h.finishAnimations();
    EXPECT_FALSE(table->indexPathForSelectedRow().isValid()) << "a tap only deselects";
    EXPECT_EQ(nav->topViewController(), list.get());

    // Its own plain "返回" (the string table's "back"), not the stack's back picture.
    auto* back = dynamic_cast<Button*>(list->navigationItem().leftBarButtonItem());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->titleForState(StateNormal), QStringLiteral("返回"));
    EXPECT_TRUE(back->backgroundImageForState(StateNormal).isNull()) << "the stack's back picture";
    h.tap(back);
    h.finishAnimations();
    EXPECT_EQ(nav->topViewController(), home.get());
    EXPECT_TRUE(nav->isNavigationBarHidden());
}

// ---- in the dial tab ----

TEST_F(DialNoticeTest, TheDialTabShowsTheNoticesAndTheStripWhileTheCallLogIsEmpty)
{
    // Notices and mark are stored before the tab is built, so it must show them at once. Notices
    // that arrive while the tab is open have a test of their own.
    DialExplainObj::storeNotices(two(), settings::dialNewUserTipsInfo.key());
    markCommon({QStringLiteral("张三")});
    DialTabs t(h);
    DialNotices* notices = t.dial->notices();
    ASSERT_TRUE(notices);
    ASSERT_TRUE(notices->isShown());
    DialExplainView* popup = notices->explainView();
    ASSERT_EQ(popup->cards().size(), 1) << "the switch is off: the first notice only";
    EXPECT_EQ(popup->frame(), viewOf(t.dial->myDialView())->bounds());
    DialCommonContactView* strip = popup->dialCommonView();
    ASSERT_TRUE(strip);
    // In the dial tab the strip's controller is the dial screen, and that is how its button
    // reaches the call made below.
    EXPECT_EQ(strip->modelViewControler(), t.dial.get());
    EXPECT_EQ(dynamic_cast<Button*>(strip->viewWithTag(100))->titleForState(StateNormal), fullName(QStringLiteral("张三")));

    // Typing puts the notices away; emptying the number brings them back.
    t.type(h, QStringLiteral("54"));
    EXPECT_FALSE(notices->isShown());
    // Two digits were typed, so two deletes empty the number.
    t.key(h, DialPlateView::kDeleteKey);
    t.key(h, DialPlateView::kDeleteKey);
    EXPECT_TRUE(notices->isShown());

    // The plate goes away when the notices are dragged; the strip's button calls.
    t.dial->showDialPlate(false);
    h.finishAnimations();
    h.tap(strip->viewWithTag(100));
    h.finishAnimations();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().calleePhone, QStringLiteral("13812345678"));

    // A card opens the notice list.
    h.tap(popup->cards()[0], QPointF(150, 60));
    h.finishAnimations();
    auto* list = dynamic_cast<NoticeViewController*>(t.nav->topViewController());
    ASSERT_TRUE(list);
    // The list receives the one notice the pop-up shows with the switch off, not both stored ones.
    EXPECT_EQ(list->noticeDataList().size(), 1);
    h.grab();
}

// The notices stand where the empty log stands: below the plate's ad strip, so that a tap on
// the strip is the strip's; with the plate away (no strip) they fill the content area.
TEST_F(DialNoticeTest, TheNoticesLeaveThePlatesAdStripUncovered)
{
    DialExplainObj::storeNotices(two(), settings::dialNewUserTipsInfo.key());
    QVariantMap ad{{QStringLiteral("adid"), 7}, {QStringLiteral("img"), QStringLiteral("http://127.0.0.1/a.png")}};
    // The ad and the maker of its strip are both in place before the dial tab is built, because
    // the strip must exist as soon as the tab does.
    ASSERT_TRUE(AdListInfoCenter::updateAdInfo({{QStringLiteral("000001"), QVariantList{ad}}}));
    // The test does not own the strip; a QPointer turns null by itself if the strip is destroyed.
    QPointer<QWidget> strip;
    ScreenCatalogue::offer(callingLinks::adStrip, [&](const QRectF& frame, const QString&) {
        auto* made = new View(frame);
        strip = made;
        return made;
    });
    DialTabs t(h);
    ASSERT_TRUE(strip);
    ASSERT_TRUE(t.dial->notices()->isShown());
    DialExplainView* popup = t.dial->notices()->explainView();
    const QRect shown(strip->mapTo(&h.window(), QPoint(0, 0)), strip->size());
    // childAt() gives the deepest widget at the point, which may be a child of the strip, so both
    // the strip and anything inside it are accepted. A null result fails the check and is printed
    // as "nothing".
    QWidget* hit = h.window().childAt(shown.center());
    EXPECT_TRUE(hit == strip || strip->isAncestorOf(hit)) << (hit ? hit->metaObject()->className() : "nothing");
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. For a strip from 0
    // with height 50 it is 49, and the notices have to begin at 50.
    EXPECT_EQ(popup->mapTo(&h.window(), QPoint(0, 0)).y(), shown.bottom() + 1);
    EXPECT_EQ(popup->frame(), viewOf(t.dial->myCallListController()->view())->frame());

    t.dial->showDialPlate(false);
    h.finishAnimations();
    EXPECT_EQ(popup->frame(), viewOf(t.dial->myDialView())->bounds());
    // The maker refers to a local variable of this test, so it is withdrawn before that goes away,
    // and the stored ad is removed with it.
    ScreenCatalogue::withdraw(callingLinks::adStrip);
    AdListInfoCenter::deleteAllAdInfo();
}

TEST_F(DialNoticeTest, NoNoticesOverACallLogOrWithoutStoredNotices)
{
    {
        // This tab lives in a scope of its own, so it is gone before the notices are stored and a
        // second tab is built.
        DialTabs t(h);
        EXPECT_FALSE(t.dial->notices()->isShown()) << "nothing stored";
    }
    DialExplainObj::storeNotices(two(), settings::dialNewUserTipsInfo.key());
    DialTabs t(h);
    ASSERT_TRUE(t.dial->notices()->isShown());
    // The window is drawn first, so that the card picture has been needed before the test asks
    // whether it is loaded.
    h.grab();
    ASSERT_TRUE(Image::named(QString::fromLatin1(DialExplainView::kCardBackground)).isLoaded());

    // A first call record puts the notices away.
    ContactRecordNode record;
    record.setContactID(idOf(QStringLiteral("张三")));
    record.setPhoneNum(QStringLiteral("13812345678"));
    // The record's date joins day and time with a colon, unlike a notice's time text, which has a
    // space there.
    record.setRecordDateString(QStringLiteral("2026-12-01:09:30:00"));
    record.setRecordTotalTime(30);
    record.setRecordType(1);
    ASSERT_TRUE(contacts().myRecordEngine().insertOneRecord(&record));
    // Inserting the record goes straight to the engine; this notification is what tells the open
    // dial tab to read its log again.
    NotificationCenter::defaultCenter().post(QStringLiteral("CallRecordRefresh"));
    h.settle();
    // Makes sure the record has reached the log, so that the missing notices have the cause this
    // test is about.
    ASSERT_FALSE(t.dial->myCallListController()->callListData().isEmpty());
    EXPECT_FALSE(t.dial->notices()->isShown());
    // Put away, the pop-up holds no cards, and their picture is let go.
    EXPECT_TRUE(t.dial->notices()->explainView()->cards().isEmpty());
    // Another round of pending work is run before the picture is checked, so that cards already
    // taken off the pop-up can finish going away.
    h.settle();
    EXPECT_FALSE(Image::named(QString::fromLatin1(DialExplainView::kCardBackground)).isLoaded());

    // The log emptied through the edit and clear buttons brings them back.
    h.tap(t.dial->editBtn());
    h.finishAnimations();
    h.tap(t.dial->emptyBtn());
    h.finishAnimations();
    const auto sheets = viewsOf<ActionSheet>(&h.window());
    ASSERT_EQ(sheets.size(), 1);
    // Button 0 is the one that confirms the clearing, as the empty log afterwards shows.
    sheets.first()->clickButtonAtIndex(0);
    h.finishAnimations();
    EXPECT_TRUE(t.dial->myCallListController()->callListData().isEmpty());
    EXPECT_TRUE(t.dial->notices()->isShown());
    // The cards were dropped when the notices were put away, so this one was built again; it is
    // one card because the switch is off.
    EXPECT_EQ(t.dial->notices()->explainView()->cards().size(), 1);
}

TEST_F(DialNoticeTest, TheNoticesOfAConfigurationReplyComeToTheOpenDialTabAndFollowTheRechargedState)
{
    DialTabs t(h);
    ASSERT_FALSE(t.dial->notices()->isShown()) << "nothing stored yet";
    // The platform's default configuration arrives while the dial tab is up.
    WebServerController::sharedInstance().requestFinish(
        NetPhoneServerController::parseReply(R"({"result":0,"defaultconfig":{"bootini":{"hidefunction":"appear",
            "dial_tips":{"new_user":[{"title":"新用户福利","content":"首充送30分钟"},{"content":"每日签到送3分钟"}],
                         "recharged":[{"title":"感谢充值","content":"通话满100分钟再送20分钟"}]}}}})"),
        23);
    // The reply goes through the ordinary parser and handler, without a network. It carries both
    // lists and turns the feature on, so the whole new-user list is expected: two notices, where
    // one would show with the switch off.
    h.settle();
    DialNotices* notices = t.dial->notices();
    ASSERT_TRUE(notices->isShown());
    QStringList shown;
    // Contents are compared and not titles, because the second item has no title and must still
    // become a notice.
    for (const auto& n : notices->explainView()->explainDataList())
        shown << n->explainContent;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("首充送30分钟"), QStringLiteral("每日签到送3分钟")}));

    // The account recharged: the recharge state's reply brings the other list.
    settings::isRechargedAccount.setValue(true);
    // The flag is set before the notification, since the refresh chooses the list by that flag.
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationCheckRechargeFininsh"), nullptr, {{"result", 1}});
    h.settle();
    ASSERT_EQ(notices->explainView()->explainDataList().size(), 1);
    EXPECT_EQ(notices->explainView()->explainDataList()[0]->explainContent, QStringLiteral("通话满100分钟再送20分钟"));
}

// The notices may show before anybody signed in (a new installation): a new account's first
// sign-in then brings its banner to them, counting down its offer.
TEST_F(DialNoticeTest, ANewAccountsFirstSignInBringsTheCountingBannerToTheShownNotices)
{
    DialExplainObj::storeNotices(two(), settings::dialNewUserTipsInfo.key());
    // With no account stored the notices still show, but without a banner. This is the state the
    // sign-in below has to change without the tab being built again.
    settings::accountId.setValue(QString(""));
    DialTabs t(h);
    DialNotices* notices = t.dial->notices();
    ASSERT_TRUE(notices->isShown());
    EXPECT_FALSE(notices->explainView()->banner());

    // The sign-in: the account stored, its offer begun; the recharge state's reply follows.
    settings::accountId.setValue(kAccount);
    OfferPeriod::startAtFirstSignIn();
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationCheckRechargeFininsh"), nullptr, {{"result", 0}});
    h.settle();
    ThirtyMinutesTimerView* banner = notices->explainView()->banner();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isCounting());
    // 30 minutes of offer and the 900 s added to them make 2700 s, or 45分00秒.
    EXPECT_EQ(banner->timerLab()->text(), QStringLiteral("45分00秒"));
    EXPECT_EQ(notices->explainView()->cards().size(), 1);
    // One second more shows that the banner is really counting and not just showing its first
    // value.
    h.advance(1000);
    EXPECT_EQ(banner->timerLab()->text(), QStringLiteral("44分59秒"));

    // The account recharged: the banner goes with the next refresh.
    settings::isRechargedAccount.setValue(true);
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationCheckRechargeFininsh"), nullptr, {{"result", 1}});
    h.settle();
    // The offer has hardly begun at this point, so it is the recharged flag that removes the
    // banner, not the time.
    EXPECT_FALSE(notices->explainView()->banner());
}

TEST_F(DialNoticeTest, ANewAccountsBindTipComesOnTheOpenDialTabWithOnlyTheOffersEndStored)
{
    // Nothing but the tip's tap writes its end date: the tip is still met by whoever keeps
    // the dial tab open while the banner counts down past the offer's end.
    QStringList pages;
    ScreenCatalogue::offer(shell::localPageJumpWithUrl, [&](const QString& url, int type, const QString&) {
        pages << QStringLiteral("%1/%2").arg(url).arg(type);
    });
    DialExplainObj::storeNotices(two(), settings::dialNewUserTipsInfo.key());
    settings::accountId.setValue(kAccount);
    OfferPeriod::startAtFirstSignIn();
    const QString tipsEndKey = PublicFunction::userKey(kAccount, QStringLiteral("kThirtyEndTipsInfoEndDate"));
    // Signing in writes no date for the tip. The checks below therefore show that the tip appears
    // without one.
    EXPECT_FALSE(PublicFunction::getLocalIdDataValue(tipsEndKey).isValid());
    DialTabs t(h);
    DialNotices* notices = t.dial->notices();
    ASSERT_TRUE(notices->isShown());
    ThirtyMinutesTimerView* banner = notices->explainView()->banner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->timerLab()->text(), QStringLiteral("45分00秒"));
    // 30 minutes of offer and 900 s more on the counter, down to 6分01秒: the bind tip.
    h.advance((2700 - 361) * 1000LL);
    // Still the same view after 2700 - 361 = 2339 s: the banner counted down by itself, with no
    // rebuild of the notices.
    ASSERT_EQ(notices->explainView()->banner(), banner);
    EXPECT_TRUE(banner->isShow30Tips());
    EXPECT_EQ(banner->timerLab()->text(), QStringLiteral("6分01秒"));
    // This second takes the counter from 361 to 360, exactly where the offer text gives way to the
    // bind tip and its button.
    h.advance(1000);
    EXPECT_FALSE(banner->isShow30Tips()) << "no bind tip";
    EXPECT_FALSE(banner->functionBtn()->isHidden());
    h.tap(banner->functionBtn());
    h.settle();
    EXPECT_EQ(pages, QStringList{QStringLiteral("504/0")});
    EXPECT_EQ(PublicFunction::getLocalIdDataValue(tipsEndKey).toDateTime(), h.clock().now());
    EXPECT_FALSE(notices->explainView()->banner()) << "the offer over and the tip taken: no banner";
}

TEST_F(DialNoticeTest, TheNoticeListOpensByItsPageCodeWithTheStoredNotices)
{
    // The group's registration, its links taken back after.
    ScreenCatalogue::clear();
    registerCallingScreens();
    // With the switch on, all stored notices are read, so the screen must come with two and not
    // one.
    settings::showHiddenFunction.setValue(true);
    DialExplainObj::storeNotices(two(), settings::dialNewUserTipsInfo.key());
    // Nobody calls setNoticeDataList() here; the screen made for the page code has to fetch the
    // stored notices itself.
    auto list = std::dynamic_pointer_cast<NoticeViewController>(ScreenCatalogue::makeForPageCode(539));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->noticeDataList().size(), 2);
    const auto codes = ScreenCatalogue::entry<NoticeViewController>()->pageCodes;
    EXPECT_EQ(codes, QList<int>{539});
    // The router takes the code as text, so its way from "539" to the number is checked as well as
    // the catalogue's entry.
    EXPECT_EQ(PageRouter::pageCodeForKey(QStringLiteral("539")), 539);
    ScreenCatalogue::clear();
}
