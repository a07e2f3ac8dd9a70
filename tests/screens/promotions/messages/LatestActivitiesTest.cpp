// The latest activities: tiles and rows from the stored lists or the built-in ones, the
// tile header's geometry and look, and where a tile or a row leads.
#include "MessagesTestSupport.h"

#include "app/shell/ScreenCatalogue.h"
#include "app/views/MoreCellView.h"
#include "core/ArchivedList.h"
#include "core/NetPhoneServerController.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Resources.h"
#include "screens/more/feedback/FeedbackViewController.h"
#include "screens/promotions/checkin/SignViewController.h"
#include "screens/promotions/offers/FavoriableViewController.h"
#include "screens/promotions/activities/LastedActivityView.h"
#include "screens/promotions/activities/LastedActivityViewController.h"
#include "support/ScreenStandIn.h"
#include "ui/Label.h"

using namespace messages_test;
using namespace ui;

namespace {

// Reduces a list of items to their titles in list order, so that one comparison checks which
// entries are present and also their order.
QStringList titles(const LastedActivityFlow::Items& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i->itemTitle;
    return out;
}

// Builds one stored entry in the archived form that tileItems and tableItems read. The hidden flag
// is text, "0" for shown with either switch and "1" for shown only with the switch on.
QByteArray archived(const char* title, const char* hiden, const char* target = "300")
{
    LastedActivityItem item;
    item.itemTitle = QString::fromUtf8(title);
    item.itemHiden = QString::fromLatin1(hiden);
    item.itemJumpUrl = QString::fromLatin1(target);
    // A value other than the default of 0, so that a test can tell a type reset on reading from
    // one that was carried along.
    item.itemJumpType = 5;  // not archived
    return ArchivedList::archive(item);
}

// The screen is pushed directly here and not reached by a page code, so these tests depend on the
// router only for where a tile or row leads.
class LatestActivities : public MessagesTest {
protected:
    // The caller shares ownership of the screen. That lets a test push the same instance again
    // after a tile has led away from it.
    std::shared_ptr<LastedActivityViewController> open()
    {
        // A test that needs the launch done earlier, to replace screens or store a configuration,
        // calls launch() itself and is not launched a second time here.
        if (!app)
            launch();
        auto screen = std::make_shared<LastedActivityViewController>();
        nav()->pushViewController(screen, false);
        h.finishAnimations();
        return screen;
    }
};

} // namespace

TEST(LastedActivityFlow, TheBuiltInTilesAndRowsFollowTheSwitch)
{
    // The header heights follow from the rows of tiles: 93 for each row and 9 more. Two tiles make
    // one row, 93 + 9 = 102; four make two rows, 186 + 9 = 195.
    struct Case {
        bool on;
        QStringList tiles, rows;
        double header;
    } cases[] = {
        {false, {"抢优惠", "乐生活"}, {"发布评论", "意见反馈"}, 102},
        {true, {"抢优惠", "乐生活", "逛商店", "晒心情"}, {"省钱秘笈", "发布评论", "意见反馈"}, 195},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        // An invalid variant here, and an empty list for the rows below, both stand for nothing
        // stored and bring the built-in entries.
        const auto tiles = LastedActivityFlow::tileItems(QVariant(), c.on);
        EXPECT_EQ(titles(tiles), c.tiles);
        EXPECT_EQ(titles(LastedActivityFlow::tableItems(QVariantList(), c.on)), c.rows);
        EXPECT_EQ(LastedActivityFlow::headerHeight(int(tiles.size())), c.header);
    }
    // An odd count still takes a whole last row: three tiles need two rows, as four do.
    EXPECT_EQ(LastedActivityFlow::headerHeight(3), 195);
    // The shop's tile has no target of its own: its target before a recharge.
    const auto on = LastedActivityFlow::tileItems(QVariant(), true);
    // Index 2 exists only with the switch on. The target is 534 although the item also carries
    // 535, so tileTarget must not hand out the address meant for a waiting recharge.
    EXPECT_EQ(LastedActivityFlow::tileTarget(*on[2]), QStringLiteral("534"));
    EXPECT_EQ(on[2]->itemWaitRechargeUrl, QStringLiteral("535"));
    // The first two lead to pages 400 and 300, whatever the switch.
    for (bool sw : {true, false}) {
        const auto tiles = LastedActivityFlow::tileItems(QVariant(), sw);
        EXPECT_EQ(LastedActivityFlow::tileTarget(*tiles[0]), QStringLiteral("400"));
        EXPECT_EQ(LastedActivityFlow::tileTarget(*tiles[1]), QStringLiteral("300"));
    }
    // An item with no addresses yields an empty target and no made-up page.
    LastedActivityItem none;
    EXPECT_TRUE(LastedActivityFlow::tileTarget(none).isEmpty());
    // Two a row: 154 apart, 93 lower per row.
    EXPECT_EQ(LastedActivityFlow::tileFrame(0), QRectF(0, 3, 151, 90));
    EXPECT_EQ(LastedActivityFlow::tileFrame(1), QRectF(154, 3, 151, 90));
    EXPECT_EQ(LastedActivityFlow::tileFrame(2), QRectF(0, 96, 151, 90));
    // Index 5 is column 5 % 2 = 1 and row 5 / 2 = 2, so x is 154 and y is 3 + 2 * 93 = 189.
    EXPECT_EQ(LastedActivityFlow::tileFrame(5), QRectF(154, 189, 151, 90));
}

TEST(LastedActivityFlow, StoredEntriesShowByTheirHiddenFlagAndJumpWithTypeZero)
{
    // Four entries of which two can be read. The bytes that are no archive and the plain number
    // are dropped without disturbing their neighbours.
    const QVariantList stored{archived("总在", "0"), archived("开关", "1"), QByteArray("not an archive"), 7};
    // With the switch off the entry flagged "1" goes too, which leaves a single title. The
    // built-in tiles are not mixed in.
    EXPECT_EQ(titles(LastedActivityFlow::tileItems(stored, false)), QStringList{"总在"});
    const auto on = LastedActivityFlow::tableItems(stored, true);
    EXPECT_EQ(titles(on), (QStringList{"总在", "开关"}));
    // The entry was archived with type 5 and comes back with 0, while its address survives. Code
    // reading a stored item cannot rely on its jump type.
    EXPECT_EQ(on[0]->itemJumpType, 0);
    EXPECT_EQ(on[0]->itemJumpUrl, QStringLiteral("300"));
    // A fresh item: every text empty, hidden unless the switch is on.
    LastedActivityItem fresh;
    EXPECT_EQ(fresh.itemHiden, QStringLiteral("1"));
    EXPECT_EQ(fresh.itemJumpType, 0);
    // Empty and null are different states of a QString; a fresh item must hold the empty one.
    EXPECT_TRUE(fresh.itemTitle.isEmpty() && !fresh.itemTitle.isNull());
}

TEST_F(LatestActivities, TwoTilesAndTwoRowsWithTheSwitchOff)
{
    // Set before the screen opens, because the tile count and the header height checked below
    // depend on it.
    settings::showHiddenFunction.setValue(false);
    auto screen = open();
    EXPECT_EQ(viewOf(screen->lastedActivityView())->frame().height(), 102);
    // Each table row has a section of its own and is row 0 in it, so two rows mean two sections,
    // and the index paths below vary in the section only.
    EXPECT_EQ(screen->myTable()->numberOfSections(), 2);
    ASSERT_NE(screen->tileAt(1), nullptr);
    // Asking for a tile past the last one gives null, which makes tileAt usable as a test for how
    // many tiles there are.
    EXPECT_EQ(screen->tileAt(2), nullptr);
    EXPECT_EQ(screen->tileAt(0)->titleLabel()->text(), QStringLiteral("抢优惠"));
    EXPECT_EQ(screen->tileAt(0)->backgroundColor(), rgb(251, 99, 99));
    EXPECT_EQ(screen->tileAt(1)->backgroundColor(), rgb(95, 125, 255));
    EXPECT_EQ(screen->tileAt(1)->descLabel()->textColor(), rgb(255, 241, 241));
    EXPECT_TRUE(screen->tileAt(0)->drawArrow());
    EXPECT_FALSE(screen->tileAt(1)->drawArrow());
    EXPECT_EQ(screen->tileAt(0)->arrowTips(), Resources::localizedString("dial_activity_arrow1"));
    // The arrow badge takes room from the first tile's description: 151 - 70 = 81 wide, against
    // 151 - 10 = 141 on the second tile, which has no badge.
    EXPECT_EQ(screen->tileAt(0)->descLabel()->frame().width(), 151 - 70);
    EXPECT_EQ(screen->tileAt(1)->descLabel()->frame().width(), 151 - 10);
    auto* cell = dynamic_cast<LastedActivityCell*>(screen->myTable()->cellForRowAtIndexPath({1, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->lastedTitleLab()->text(), QStringLiteral("意见反馈"));
    EXPECT_EQ(screen->myTable()->rectForRowAtIndexPath({0, 0}).height(), 60);
}

TEST_F(LatestActivities, TilesAndRowsLeadThroughTheRouter)
{
    auto screen = open();
    // Four tiles mean the switch is on in this test. The last row's section depends on that: it is
    // 2 here and would be 1 with the switch off.
    ASSERT_EQ(screen->infoList().size(), 4);
    // The built-in "抢优惠" leads to page 400 and "乐生活" to page 300: tabs 3 and 2.
    h.tap(screen->tileAt(0));
    h.finishAnimations();
    EXPECT_EQ(app->pavoTabBarController()->currentSelectedIndex(), 3);
    // The tap has led to another tab, so the same screen is pushed again before its next tile can
    // be tapped.
    nav()->pushViewController(screen, false);
    h.finishAnimations();
    h.tap(screen->tileAt(1));
    h.finishAnimations();
    EXPECT_EQ(app->pavoTabBarController()->currentSelectedIndex(), 2);
    nav()->pushViewController(screen, false);
    h.finishAnimations();
    // "意见反馈" (the last row) leads to page 537.
    // The More group's feedback screen, under its page code.
    pavo::test::standIn<FeedbackViewController>(std::nullopt, {.pageCodes = {537}});
    const QRectF row = screen->myTable()->rectForRowAtIndexPath({2, 0});
    // The last row may lie below the visible part of the table. It is scrolled in and settled
    // first, so that there is a cell on screen to receive the tap.
    screen->myTable()->scrollRectToVisible(row, false);
    h.settle();
    h.tap(screen->myTable()->cellForRowAtIndexPath({2, 0}));
    h.finishAnimations();
    EXPECT_TRUE(pavo::test::isStandIn<FeedbackViewController>(top()));
}

TEST_F(LatestActivities, TheOperatorsTilesFromItsConfigurationLeadWhereItSays)
{
    launch();
    // The offers and the check-in of the promotions group, under their page codes (once the
    // launch has registered the groups' screens).
    pavo::test::standIn<FavoriableViewController>(std::nullopt, {.pageCodes = {515}});
    pavo::test::standIn<SignViewController>(std::nullopt, {.pageCodes = {521}});
    settings::mobile.setValue(QStringLiteral("13800138000"));  // the check-in asks for a bound phone
    // The reply travels the whole way: parsed, saved as the default configuration, then read back
    // through dialActivityInfoList. The third tile has no hidden flag and the fourth no title, to
    // show what each omission does.
    WebServerController::sharedInstance().saveDefaultConfig(NetPhoneServerController::parseReply(
        R"({"result":0,"defaultconfig":{"bootini":{"dial_activity":{"tiles":[)"
        R"({"title":"抢优惠","desc":"优惠折扣 话费一降到底","url":"515","hiden":"0"},)"
        R"({"title":"乐生活","desc":"轻松生活 天天好心情","url":"521","hiden":"0"},)"
        R"({"title":"晒心情","desc":"欢笑哀愁 你说我听","url":"518"},{"desc":"无题"}]}}}})"));
    // The third tile is missing because an absent flag counts as hidden, and the fourth because it
    // has no title.
    EXPECT_EQ(titles(LastedActivityFlow::tileItems(settings::dialActivityInfoList.value(), false)),
              (QStringList{"抢优惠", "乐生活"}))
        << "a tile hidden while the switch is off, or without a title";
    settings::showHiddenFunction.setValue(true);
    auto screen = open();
    // The switch brings back the tile without a flag but not the one without a title, hence three
    // of the four.
    ASSERT_EQ(screen->infoList().size(), 3);
    EXPECT_EQ(screen->tileAt(0)->titleLabel()->text(), QStringLiteral("抢优惠"));
    EXPECT_EQ(screen->tileAt(2)->titleLabel()->text(), QStringLiteral("晒心情"));
    // The configuration names only tiles, so the rows fall back to the built-in ones
    // independently: three of them with the switch on.
    EXPECT_EQ(screen->myTable()->numberOfSections(), 3) << "the built-in rows";
    h.tap(screen->tileAt(0));
    h.finishAnimations();
    EXPECT_TRUE(pavo::test::isStandIn<FavoriableViewController>(top()));
    // Popping returns to the activities screen, whose second tile is tapped next.
    nav()->popViewControllerAnimated(false);
    h.finishAnimations();
    h.tap(screen->tileAt(1));
    h.finishAnimations();
    EXPECT_TRUE(pavo::test::isStandIn<SignViewController>(top()));
    // A configuration without them: the built-in tiles again.
    WebServerController::sharedInstance().saveDefaultConfig(
        NetPhoneServerController::parseReply(R"({"result":0,"defaultconfig":{"bootini":{}}})"));
    // Saving a configuration without the tiles must also clear the ones stored before. Otherwise
    // the first target would still be 515 and not the built-in 400.
    EXPECT_EQ(LastedActivityFlow::tileItems(settings::dialActivityInfoList.value(), false).size(), 2);
    EXPECT_EQ(LastedActivityFlow::tileTarget(*LastedActivityFlow::tileItems(settings::dialActivityInfoList.value(), false)[0]),
              QStringLiteral("400"));
}

TEST_F(LatestActivities, TheFirstTileCarriesItsArrowBadge)
{
    auto screen = open();
    LastedActivityView* tile = screen->tileAt(0);
    ASSERT_NE(tile, nullptr);
    // One picture serves all the measurements below, so each area is converted from its tile's
    // coordinates to those of the window.
    const QImage picture = h.grab();
    if (qEnvironmentVariableIsSet("PAVO_MESSAGES_PICTURES"))
        h.savePng(QStringLiteral("messages-activities"));
    // The threshold lies above the second tile's description colour, whose green and blue are 241,
    // so that its text does not count as white.
    const auto white = [](QColor c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; };
    // The badge's stem and its point, white on the tile's red; the second tile has none.
    EXPECT_GT(shareWhere(picture, tile->convertRect(QRectF(96, 21, 4, 20), nullptr), white), 0.9);
    // Its two texts in the tile's red on the white badge.
    const auto red = [](QColor c) { return c.red() > 200 && c.green() < 160 && c.blue() < 160; };
    // Glyphs cover only a small part of their area, so a share of 0.05 is enough to show that text
    // was drawn. The white share below shows the badge behind it.
    EXPECT_GT(shareWhere(picture, tile->convertRect(QRectF(94.5, 20, 47, 24), nullptr), red), 0.05);
    EXPECT_GT(shareWhere(picture, tile->convertRect(QRectF(94.5, 20, 47, 24), nullptr), white), 0.4);
    EXPECT_GT(shareWhere(picture, tile->convertRect(QRectF(100, 46, 36, 10), nullptr), red), 0.05);
    LastedActivityView* second = screen->tileAt(1);
    // The same area on the tile without a badge must hold no white at all, which ties the white
    // measured above to the badge.
    EXPECT_EQ(shareWhere(picture, second->convertRect(QRectF(96, 21, 4, 20), nullptr), white), 0.0);
    // Tiles side by side and a row below, none overlapping.
    const QRectF a = tile->convertRect(tile->bounds(), nullptr), b = second->convertRect(second->bounds(), nullptr);
    // A third tile exists only with the switch on; it is the first of the second row, so it shares
    // its left edge with the first tile.
    const QRectF c = screen->tileAt(2)->convertRect(screen->tileAt(2)->bounds(), nullptr);
    EXPECT_FALSE(a.intersects(b));
    EXPECT_FALSE(a.intersects(c));
    EXPECT_EQ(a.top(), b.top());
    EXPECT_EQ(c.left(), a.left());
}
