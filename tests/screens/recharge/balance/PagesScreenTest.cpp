// The dial-assistant hub (page 101) with its carousel, the earn-credit list (page 519) with
// its rules panel, and the packaged tariff (page 512), in the launched client through the
// window.
#include "BalanceTestSupport.h"

#include "app/navigation/PavoTabBarController.h"
#include "app/views/WebsiteViewController.h"
#include "core/AdListInfoCenter.h"
#include "core/ArchivedList.h"
#include "core/MakeTelePhoneCellDataNode.h"
#include "core/SettingKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "screens/common/AssistantCell.h"
#include "screens/recharge/assistant/AssistantViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "screens/recharge/earncredit/MakeTelePhoneCellViewCell.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareViewController.h"
#include "screens/recharge/tariff/TariffInfoViewController.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"
#include "ui/TableViewCell.h"
#include "ui/TextView.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace balance_test;
using Resources::localized;
using pavo::test::UiHarness;
using HubRow = AssistantFlow::Row;

namespace {

class PagesScreen : public BalanceScreenTest {
protected:
    // Empties the ad store that storeHubAds() fills, so that no carousel is carried into the next
    // test's hub.
    void TearDown() override
    {
        AdListInfoCenter::deleteAllAdInfo();
        BalanceScreenTest::TearDown();
    }
    // The animations are run to their end because top() is asked right afterwards and must see the
    // finished stack.
    void back()
    {
        s.h.backButton();
        s.h.finishAnimations();
    }
    CustomNavigationController* customNav() { return s.delegate->tabBarNavigation().get(); }
    // Ads of slot "000201" in the store, with their pictures, and the store's announcement.
    void storeHubAds(int count)
    {
        // Three steps have to come in this order: the ads, then their pictures, then the
        // notification. A hub that is already open looks at the store when the notification
        // arrives, so both must be complete by then.
        QVariantList list;
        for (int id = 1; id <= count; ++id) {
            list << QVariantMap{{"adpid", "000201"}, {"adid", id}, {"name", QStringLiteral("广告%1").arg(id)},
                                {"img", QStringLiteral("http://127.0.0.1:9/%1.png").arg(id)},
                                {"url", "adspace://inline?param={\"page\":\"504\"}"}, {"adtype", "in"}};
        }
        ASSERT_TRUE(AdListInfoCenter::updateAdInfo({{"000201", list}}));
        // QImage::save() creates no directories, so the folder has to exist first.
        QDir().mkpath(AdListInfoCenter::adInfoFolder());
        for (int id = 1; id <= count; ++id) {
            QImage image(QSize(320, 60), QImage::Format_RGB32);
            image.fill(QColor(220, 90, 40));
            // The key joins slot and ad number, for example "000201_1", and also serves as the
            // file name. It has no extension, which is why save() is told the format.
            const QString key = QStringLiteral("000201_%1").arg(id);
            const QString path = AdListInfoCenter::adInfoFolder() + "/" + key;
            ASSERT_TRUE(image.save(path, "PNG"));
            AdListInfoCenter::recordImage(key, path);
        }
        NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationAdListInfoFinish"));
        s.h.settle();
    }
    QStringList titles(AssistantViewController* hub)
    {
        // Walks the hub's own row list, so the result has the order of the screen. A row without a
        // cell becomes a visible mismatch in the comparison, not a null dereference.
        QStringList out;
        for (HubRow r : hub->rows()) {
            AssistantCell* cell = hub->cellOf(r);
            out << (cell ? cell->describeLabel()->text() : QStringLiteral("<no cell>"));
        }
        return out;
    }
    // The list as the server's configuration leaves it (after the launch seeded its own).
    void storeEarnCreditList(const QList<MakeTelePhoneCellDataNode>& entries)
    {
        // Tests that need to sign in or read a setting first launch by themselves; they are not
        // launched a second time here.
        if (!s.delegate)
            launch();
        QVariantList list;
        for (const auto& e : entries)
            list << ArchivedList::archive(e);
        settings::makeTelephoneList.setValue(list);
    }
};

// Builds a list entry from the three values the tests vary. Name and title are read as UTF-8
// because the titles are Chinese.
MakeTelePhoneCellDataNode entry(const char* name, const char* title, const char* recommended)
{
    MakeTelePhoneCellDataNode e;
    e.name = QString::fromUtf8(name);
    e.title = QString::fromUtf8(title);
    e.subtitle = QStringLiteral("下载并试玩3分钟，得5分钟话费");
    e.isRecommondCell = QString::fromLatin1(recommended);
    e.isshow = "y";
    return e;
}

} // namespace

TEST_F(PagesScreen, WithTheSwitchOffTheHubShowsTheBalanceAndTheInternationalCode)
{
    // The switch is set before the route, as it decides which rows the hub has. The tests that
    // leave it alone get all five rows.
    settings::showHiddenFunction.setValue(false);
    route("101");
    auto* hub = top<AssistantViewController>();
    ASSERT_TRUE(hub) << "page 101 opens the hub";
    EXPECT_EQ(barTitle(hub), localized("dial_assistant_title"));
    EXPECT_EQ(hub->assistantTable()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(titles(hub), (QStringList{localized("Query_balance"), localized("dial_assistant_city_code")}));
}

TEST_F(PagesScreen, TheHubsRowsTheirValuesAndWhereTheyLead)
{
    // The codes of two accounts are stored, so the check on the row below proves that the hub
    // picks by account.
    PublicFunction::setLocalDataString("0044", "10001_kUserDefaultCityCode");
    PublicFunction::setLocalDataString("0081", "20002_kUserDefaultCityCode");
    // The address is a local one where no page is expected to answer; the test looks only at which
    // address the page was given.
    settings::feeUrl.setValue(QStringLiteral("http://127.0.0.1:9/fee.html"));
    route("101");
    auto* hub = top<AssistantViewController>();
    ASSERT_TRUE(hub);
    EXPECT_EQ(titles(hub), (QStringList{localized("Query_balance"), localized("dial_assistant_fee"),
                                        localized("dial_assistant_city_code"), localized("tariff_info"),
                                        localized("dial_assistant_key_youhui")}));
    AssistantCell* code = hub->cellOf(HubRow::CityCode);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->defaultValueLabel()->text(), "0044") << "this account's code, not another's";
    // The cell class also has a switch; a row that shows a value must keep it hidden.
    EXPECT_TRUE(code->valueSwitch()->isHidden());
    EXPECT_EQ(code->accessoryType(), ui::CellAccessory::DisclosureIndicator);
    // The value starts 20 points after the title's text.
    EXPECT_GT(code->defaultValueLabel()->frame().left(), code->describeLabel()->frame().left() + 20);
    // The tariff's fixed teaser, the lowest of the packaged tariff.
    EXPECT_EQ(hub->cellOf(HubRow::Tariff)->defaultValueLabel()->text(), QStringLiteral("国内低至0.01元/分钟"));
    EXPECT_EQ(hub->cellOf(HubRow::Balance)->defaultValueLabel()->text(), QString(""));
    EXPECT_EQ(hub->assistantTable()->rectForRowAtIndexPath({0, 0}).height(), 41);

    // Each visit below follows the same path: tap, run the animation out, ask for the top page by
    // type, go back. Without the second step the new page might not be on top yet.
    s.h.tap(hub->cellOf(HubRow::Balance));
    s.h.finishAnimations();
    ASSERT_TRUE(top<QueryBalanceViewController>());
    back();

    s.h.tap(hub->cellOf(HubRow::Fee));
    s.h.finishAnimations();
    auto* fee = top<WebsiteViewController>();
    ASSERT_TRUE(fee);
    EXPECT_EQ(fee->url(), QStringLiteral("http://127.0.0.1:9/fee.html"));
    EXPECT_EQ(barTitle(fee), localized("dial_assistant_fee"));
    s.h.advance(WebsiteViewController::kLoadLimitMs);  // the page never loads: its box goes
    back();
    // The same hub object has to be on top again, since the taps below go on using this pointer.
    ASSERT_EQ(top<AssistantViewController>(), hub);

    // The tariff: the packaged page without a stored tariff page, the server's with one.
    s.h.tap(hub->cellOf(HubRow::Tariff));
    s.h.finishAnimations();
    ASSERT_TRUE(top<TariffInfoViewController>());
    back();
    // The address is stored while the hub is already open, so the second tap passes only if the
    // row looks it up when tapped and not when the hub was built.
    settings::tariffWebUrl.setValue(QStringLiteral("http://127.0.0.1:9/tariff.html"));
    s.h.tap(hub->cellOf(HubRow::Tariff));
    s.h.finishAnimations();
    auto* web = top<WebsiteViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), QStringLiteral("http://127.0.0.1:9/tariff.html"));
    // Both taps on the tariff row are counted, whichever of the two pages they opened.
    EXPECT_EQ(analytics->events().count("QueryBalance_click_tariff"), 2);
}

TEST_F(PagesScreen, TheCarouselBecomesTheHeaderWhenItHasAdsAndStays)
{
    route("101");
    auto* hub = top<AssistantViewController>();
    ASSERT_TRUE(hub);
    EXPECT_FALSE(hub->assistantTable()->tableHeaderView()) << "no ads: no header";
    EXPECT_TRUE(customNav()->ingroRect().isEmpty()) << "the drag back works everywhere";

    // The ads arrive after the hub is on screen, so the header has to be put in by the
    // notification and not while the page is built.
    storeHubAds(2);
    ASSERT_TRUE(hub->adCarouselView());
    EXPECT_EQ(hub->assistantTable()->tableHeaderView(), hub->adCarouselView()) << "the ads came: the header";
    const QRectF carousel = windowRect(hub->adCarouselView());
    EXPECT_EQ(carousel.size(), QSizeF(320, 60));
    // A drag that starts on the carousel pages it; elsewhere it goes back.
    const QRectF ignored = ui::viewOf(customNav()->view())->convertRect(customNav()->ingroRect(), nullptr);
    // The ignored area is held in the navigation view's coordinates, so it was converted to window
    // coordinates before being compared with the carousel's window rectangle.
    EXPECT_EQ(ignored, carousel);
    // The first row is below the carousel, the page dots on it.
    AssistantCell* balance = hub->cellOf(HubRow::Balance);
    ASSERT_TRUE(balance);
    // Half a point of tolerance allows for rounding in the layout.
    EXPECT_GE(windowRect(balance).top(), carousel.bottom() - 0.5);
    const QImage shot = s.h.grab();
    // The colour is the one storeHubAds() paints. The inset leaves out the edges and the bottom 20
    // points, so that page dots drawn there do not lower the share.
    EXPECT_GT(UiHarness::share(shot, carousel.adjusted(4, 4, -4, -20), QColor(220, 90, 40), 20), 0.6) << "the ad drawn";

    // The carousel empties: the header stays.
    AdListInfoCenter::deleteAllAdInfo();
    // The same notification as for the arrival, this time with an empty store: the hub must not
    // take the header out again.
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationAdListInfoFinish"));
    s.h.settle();
    EXPECT_EQ(hub->assistantTable()->tableHeaderView(), hub->adCarouselView());

    // Away, the whole screen drags back again.
    s.h.tap(hub->cellOf(HubRow::Balance));
    s.h.finishAnimations();
    // The navigation controller and its ignored area are shared by all pages of the stack. If the
    // hub did not clear the area on leaving, a drag at that place would be dead on the next page
    // too.
    EXPECT_TRUE(customNav()->ingroRect().isEmpty());
}

TEST_F(PagesScreen, TheEarnCreditRulesOpenByThemselvesOnlyOnTheFirstVisit)
{
    // Launched explicitly, so that the flag can be read before the page is opened and clears it.
    launch();
    EXPECT_TRUE(settings::needShowRewardRules.value()) << "set at the first launch";
    // The rate and the validity must be stored before the page opens, because the rules text
    // checked below is made from them.
    settings::callBackTariff.setValue(QStringLiteral("0.15"));
    settings::validTime.setValue(QStringLiteral("30"));
    // One entry for each kind of picture: icon with badge, badge alone, and the normal icon
    // without a badge.
    storeEarnCreditList({entry("limei", "小智推荐", "y"), entry("other", "下载试玩", "y"), entry("", "邀请好友", "n")});
    route("519");
    auto* page = top<MakeTelePhoneFareViewController>();
    ASSERT_TRUE(page) << "page 519 opens the earn-credit list";
    EXPECT_EQ(barTitle(page), localized("MakeCalls"));
    EXPECT_TRUE(page->rulesShown()) << "first visit";
    // Showing the rules clears the flag at once, even before they are closed; this is what keeps
    // the second visit below quiet.
    EXPECT_FALSE(settings::needShowRewardRules.value());
    EXPECT_TRUE(page->rewardRulesTextLableView()->text().contains(QStringLiteral("0.15元 / 分钟")));
    EXPECT_TRUE(page->rewardRulesTextLableView()->text().contains(QStringLiteral("有效期 30天")));
    EXPECT_EQ(page->rewardRulesTitleLableView()->text(), QStringLiteral("奖励规则"));
    // The list: three rows of 78 points, the picture 20 points under it.
    EXPECT_EQ(page->listView()->frame(), QRectF(0, 0, 320, 234));
    // The list ends at 3 * 78 = 234, so the picture starts at 254.
    EXPECT_EQ(page->bottomTipView()->frame(), QRectF(32, 254, 255, 46));
    // The button lies exactly over the picture, which makes the whole picture the target of the
    // tap.
    EXPECT_EQ(page->goOtherButton()->frame(), page->bottomTipView()->frame());
    // The content is the picture's lower edge, 254 + 46 = 300, plus 10 points.
    EXPECT_EQ(page->scrollView()->contentSize(), QSizeF(320, 310));
    // The content of 310 is shorter than the visible 416 points, so the shade must be stretched or
    // the list would show below it.
    EXPECT_GE(page->rewardRulesbgView()->frame().height(), 416);

    // The rules lie over the list, so they are closed before any row is tapped.
    s.h.tap(page->rewardRulesCloseButton());
    s.h.finishAnimations();
    EXPECT_FALSE(page->rulesShown());
    auto* limei = dynamic_cast<MakeTelePhoneCellViewCell*>(page->listView()->cellForRowAtIndexPath({0, 0}));
    auto* other = dynamic_cast<MakeTelePhoneCellViewCell*>(page->listView()->cellForRowAtIndexPath({0, 1}));
    auto* plain = dynamic_cast<MakeTelePhoneCellViewCell*>(page->listView()->cellForRowAtIndexPath({0, 2}));
    // A cell of another class would make its cast null, so all three are checked before they are
    // used.
    ASSERT_TRUE(limei && other && plain);
    EXPECT_EQ(limei->rightTitleLabel()->text(), QStringLiteral("小智推荐"));
    EXPECT_FALSE(limei->leftBigImageView()->image().isNull());
    EXPECT_FALSE(limei->leftSmallImageView()->isHidden());
    EXPECT_TRUE(other->leftBigImageView()->image().isNull()) << "a recommended entry of another name: the badge only";
    EXPECT_FALSE(other->leftSmallImageView()->isHidden());
    EXPECT_FALSE(plain->leftBigImageView()->image().isNull());
    EXPECT_TRUE(plain->leftSmallImageView()->isHidden());
    // A tap on an entry opens nothing.
    s.h.tap(plain);
    s.h.finishAnimations();
    EXPECT_EQ(top<MakeTelePhoneFareViewController>(), page);

    // The picture under the list: back to the tabs.
    s.h.tap(page->goOtherButton());
    s.h.finishAnimations();
    // Only the root page is left, so the button returns over the whole stack and not just one
    // page.
    EXPECT_EQ(nav()->viewControllers().size(), 1u);

    // The next visit: closed, until the bar's button opens the rules.
    route("519");
    // The earlier page was taken off the stack, so the pointer is fetched anew and must not be
    // used from before.
    page = top<MakeTelePhoneFareViewController>();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->rulesShown());
    ASSERT_TRUE(page->rewardRulesShowButton());
    s.h.tap(page->rewardRulesShowButton());
    s.h.finishAnimations();
    EXPECT_TRUE(page->rulesShown());
}

TEST_F(PagesScreen, EscClosesTheOpenRulesBeforeItLeavesThePage)
{
    launch();  // a first launch: the rules open by themselves
    storeEarnCreditList({entry("limei", "小智推荐", "y")});
    route("519");
    auto* page = top<MakeTelePhoneFareViewController>();
    // The open rules are the precondition: were they closed, the first Esc would rightly leave the
    // page and the test would blame the wrong thing.
    ASSERT_TRUE(page && page->rulesShown());
    s.h.key(Qt::Key_Escape);
    s.h.finishAnimations();
    ASSERT_EQ(top<MakeTelePhoneFareViewController>(), page) << "Esc left the page under its open rules";
    EXPECT_FALSE(page->rulesShown());
    // Opened again from the bar, and closed again by Esc; then Esc leaves.
    s.h.tap(page->rewardRulesShowButton());
    s.h.finishAnimations();
    ASSERT_TRUE(page->rulesShown());
    s.h.key(Qt::Key_Escape);
    s.h.finishAnimations();
    EXPECT_FALSE(page->rulesShown());
    s.h.key(Qt::Key_Escape);
    s.h.finishAnimations();
    // top() gives null when the page on top is of another type, which is how leaving is recognised
    // here.
    EXPECT_FALSE(top<MakeTelePhoneFareViewController>());
}

TEST_F(PagesScreen, TheEarnCreditRowsCarryChevronsAndGoingToCallOnlyReturnsToTheRoot)
{
    signIn();
    launch();
    storeEarnCreditList({entry("limei", "下载应用赚话费", "y"), entry("", "邀请好友赚话费", "n")});
    // Tab 2 is chosen before the page opens, so that the last check can tell that the selected tab
    // is kept.
    app->router().selectTab(2);
    s.h.finishAnimations();
    route("519");
    auto* page = top<MakeTelePhoneFareViewController>();
    ASSERT_TRUE(page);
    // The rules may open by themselves on this visit, and would then catch the taps meant for the
    // rows.
    if (page->rulesShown())
        s.h.tap(page->rewardRulesCloseButton());
    s.h.finishAnimations();
    // Each row carries its chevron and a pressed look; a tap only deselects it.
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        ui::TableViewCell* cell = page->listView()->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->accessoryType(), ui::CellAccessory::DisclosureIndicator);
        EXPECT_NE(cell->selectionStyle(), ui::CellSelectionStyle::None);
        s.h.tap(cell);
        s.h.finishAnimations();
        // An invalid index path means no selection: the row may light up under the tap but must
        // not stay selected.
        EXPECT_FALSE(page->listView()->indexPathForSelectedRow().isValid());
        EXPECT_EQ(top<MakeTelePhoneFareViewController>(), page);
    }
    // "赚到话费了，去打电话": back to the root of the stack, the tab it was opened from staying.
    s.h.tap(page->goOtherButton());
    s.h.finishAnimations();
    EXPECT_FALSE(top<MakeTelePhoneFareViewController>());
    EXPECT_EQ(nav()->viewControllers().size(), 1u);
    // Returning to the root touches only the stack; a jump to the dialling tab would change this
    // index.
    EXPECT_EQ(app->pavoTabBarController()->currentSelectedIndex(), 2);
}

TEST_F(PagesScreen, AnEmptyEarnCreditListPutsThePictureAtTheTop)
{
    storeEarnCreditList({});
    route("519");
    auto* page = top<MakeTelePhoneFareViewController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->listView()->numberOfRowsInSection(0), 0);
    // Without rows the list has no height, and the picture keeps only its 20-point gap from the
    // top.
    EXPECT_EQ(page->bottomTipView()->frame(), QRectF(32, 20, 255, 46));
    // Without the switch the page is not offered. (The back button closes the rules first,
    // open by themselves on this first visit.)
    if (page->rulesShown())
        back();
    // This press leaves the page. If it stayed on the stack, the check below would find the old
    // page and could not show that the route is refused.
    back();
    // The switch goes off while the client is running, so the route has to read it on every call.
    settings::showHiddenFunction.setValue(false);
    route("519");
    EXPECT_FALSE(top<MakeTelePhoneFareViewController>());
}

TEST_F(PagesScreen, Page512ShowsThePackagedTariffFilledIn)
{
    route("512");
    auto* tariff = top<TariffInfoViewController>();
    ASSERT_TRUE(tariff);
    const QString text = tariff->textView()->text();
    // The text opens with the filled-in name, so a start with "$[APP_NAME]$" or with an empty name
    // fails.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Pavo资费说明"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0.04元/分钟")));
    EXPECT_TRUE(text.contains(QStringLiteral("0.08元/分钟")));
    EXPECT_TRUE(text.contains(QStringLiteral("国内通话低至0.01元/分钟"))) << "as the hub's tariff row says";
    EXPECT_FALSE(text.contains(QStringLiteral("$[")));
    // The text is drawn dark on the page's grey.
    const QImage shot = s.h.grab();
    const QRectF area = windowRect(tariff->textView());
    // The text view must end inside the 320-point page, or long lines would run off its right
    // edge.
    EXPECT_LE(area.right(), 320);
    // Measures the part of the view's upper half that is not the page's grey. More than three
    // percent means that text was really painted, which the string checks above cannot tell.
    EXPECT_GT(1.0 - UiHarness::share(shot, area.adjusted(0, 0, 0, -area.height() / 2), QColor(246, 246, 246), 30), 0.03);
}
