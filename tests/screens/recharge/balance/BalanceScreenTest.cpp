// The balance opened by page code 504 in the launched client, against the loopback API
// server: the wallet request at every appearance, the rows of each kind of reply (a
// success, a server failure, a transport failure, damaged replies), the packages and
// coupons, the tariff, the account's pages in the client's own web view (their addresses
// never in the log beyond their host), the recharge button and the payment tip, and how it
// looks.
#include "BalanceTestSupport.h"
#include "support/LogCapture.h"
#include "support/PictureProbes.h"

#include "app/kit/MenuTable.h"
#include "app/views/MoreCellView.h"
#include "app/views/WebsiteViewController.h"
#include "core/PavoCommonFun.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "app/navigation/PavoTabBarController.h"
#include "platform/Resources.h"
#include "screens/recharge/balance/MonthBagCell.h"
#include "screens/recharge/balance/MonthBagViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "screens/recharge/tariff/TariffInfoViewController.h"
#include "ui/Button.h"
#include "ui/TableView.h"
#include "ui/TextView.h"
#include "ui/StyleSheet.h"
#include "ui/WebView.h"

using namespace balance_test;
using Resources::localized;
using BalanceRow = BalanceFlow::RowText;
using pavo::test::UiHarness;

namespace BalanceFlow {
// Readable rows in test failures.
inline void PrintTo(const RowText& r, std::ostream* os) { *os << r.tag << ':' << r.text.toStdString(); }
} // namespace BalanceFlow

namespace {

// Opens the balance in a launched client and compares what it shows with the replies of a local
// server that the test scripts itself. A test sets the reply or failure mode first, then opens the
// screen or makes it appear again, because the wallet request goes out at appearance. It waits for
// the server's running request count to rise and for the client to finish with the reply, and then
// reads the rows, cells or page on top. A scripted reply stays in force until replaced, so steps
// within one test depend on their order. Stored settings and the navigation stack are shared in
// the same way.
class BalanceScreen : public BalanceScreenTest {
protected:
    // The balance opened by its page code; its first reply in when `answered`.
    QueryBalanceViewController* open(bool answered = true)
    {
        // Routing may leave some other screen on top; the cast then gives null, which is why the
        // tests assert the returned pointer before using it.
        route("504");
        auto* balance = top<QueryBalanceViewController>();
        if (balance && answered) {
            // The waiting screen has five rows and the demo reply makes seven, so more than five
            // rows with no waiting text means the reply is in. A reply without packages and
            // coupons stays at five rows and would time out here; such tests pass `answered` as
            // false. EXPECT is used because ASSERT cannot return from a function that gives back a
            // value.
            EXPECT_TRUE(pumpUntil([&] { return balance->rows().size() > 5 && !balance->rows()[0].text.endsWith(localized("waiting")); }));
        }
        return balance;
    }
    // Finds a row by its tag, not its position, because tag 3 is absent from these rows: tag 4
    // sits at index 3. Gives null when no row has the tag or the cell is of another class.
    MoreCellView* cellOf(QueryBalanceViewController* b, int tag)
    {
        const QList<BalanceRow> rows = b->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].tag == tag)
                return dynamic_cast<MoreCellView*>(b->queryBalanceTableView()->cellForRowAtIndexPath({0, i}));
        return nullptr;
    }
    // Keeps the order of the rows, so comparing two tag lists checks both which rows exist and how
    // they are arranged.
    static QList<int> tags(const QList<BalanceRow>& rows)
    {
        QList<int> out;
        for (const BalanceRow& r : rows)
            out << r.tag;
        return out;
    }
    // Lets the transition end before returning, so a following top<>() sees the screen underneath
    // and not the one being left.
    void back()
    {
        s.h.backButton();
        s.h.finishAnimations();
    }
    // The balance appears again: the tariff page opened from the bar and left.
    void reappear(QueryBalanceViewController* b)
    {
        // This helper needs the tariff URL setting to be empty: with a URL stored the same button
        // opens a web page and the check for the packaged page fails. A failed ASSERT leaves only
        // this helper, not the calling test.
        ASSERT_TRUE(b->tariffButton());
        s.h.tap(b->tariffButton());
        s.h.finishAnimations();
        ASSERT_TRUE(top<TariffInfoViewController>());
        back();
        ASSERT_EQ(top<QueryBalanceViewController>(), b);
    }
    // The web page's side: its page has loaded (the screen's progress box goes).
    void pageLoaded(WebsiteViewController* web)
    {
        // The recording backend is told by the test that its page has finished. With any other
        // backend the cast gives null and only the animations are awaited.
        if (auto* page = dynamic_cast<ui::RecordingWebBackend*>(web->mainWebView()->backend()))
            page->finishLoad();
        s.h.finishAnimations();
    }
    // `requests` is the total since the server started, not an increment, and it must match
    // exactly, so one request too many also ends in a timeout. The count rises when the server
    // receives the request, before the client has handled the answer; the second condition waits
    // for that part.
    bool replied(int requests)
    {
        return pumpUntil([&] { return api.requestsTo("user/wallet") == requests && !WebServerController::sharedInstance().hasLiveRequest(11); });
    }
};

// Text that must not turn up in any captured log line.
const QString kPlain = QStringLiteral("123456");

} // namespace

// Follows one request from the waiting rows to the filled ones. The server stalls before the
// screen opens, since otherwise the reply could land before the waiting rows are read.
TEST_F(BalanceScreen, Page504AsksForTheWalletAndShowsTheAccount)
{
    // The first reply held back, to see the rows while it is awaited.
    api.server().setMode("user/wallet", localplatform::ApiServer::Mode::Stall);
    QueryBalanceViewController* b = open(false);
    ASSERT_TRUE(b) << "page 504 opens the balance";
    EXPECT_EQ(barTitle(b), localized("Query_balance"));
    // The request has to be at the server before the stalled replies are released further down.
    ASSERT_TRUE(pumpUntil([&] { return api.requestsTo("user/wallet") == 1; }));
    // While the reply is awaited: the packaged flags show validity and VIP too.
    const QString w = localized("waiting");
    // Packages and coupons have no waiting rows; tags 6 and 7 appear only after a reply that lists
    // some.
    EXPECT_EQ(b->rows(), (QList<BalanceRow>{{0, localized("query_balance_account") + w},
                                     {1, localized("query_balance_phone") + w},
                                     {2, localized("query_balance_money") + w},
                                     {4, localized("query_balance_valid_date") + w},
                                     {5, localized("query_balance_vip") + w}}));
    // Normal mode comes back before the release, so a request arriving later is not held as well.
    api.server().setMode("user/wallet", localplatform::ApiServer::Mode::Normal);
    api.server().releaseStalled();
    ASSERT_TRUE(pumpUntil([&] { return !b->rows()[0].text.endsWith(w); }));
    // The last request received is taken to be the wallet's, which the path check confirms before
    // the form is read.
    const auto request = api.server().requests().back();
    EXPECT_EQ(request.path, "user/wallet");
    EXPECT_TRUE(request.signatureOk);
    EXPECT_EQ(request.form.at("uid"), "10001");
    EXPECT_TRUE(request.form.count("data") == 0 || request.form.at("data").empty()) << "no request data";

    // The values come from the demo reply: "25.80" gains its unit, "2027-06-30 23:59:59" is cut to
    // the date, and three coupon entries give the count 3. The packages row carries no count.
    EXPECT_EQ(b->rows(), (QList<BalanceRow>{{0, localized("query_balance_account") + "10001"},
                                     {1, localized("query_balance_phone") + "13800138000"},
                                     {2, localized("query_balance_money") + QStringLiteral("25.80元")},
                                     {4, localized("query_balance_valid_date") + "2027-12-31"},
                                     {5, localized("query_balance_vip") + "2027-06-30"},
                                     {6, QStringLiteral("套餐：点击查看详情")},
                                     {7, localized("query_balance_coupon") + QStringLiteral("：3个")}}));
    // The cells show them: plain rows without an arrow, the two detail rows with one.
    MoreCellView* money = cellOf(b, BalanceFlow::MoneyRow);
    ASSERT_TRUE(money);
    EXPECT_EQ(money->textLable()->text(), localized("query_balance_money") + QStringLiteral("25.80元"));
    EXPECT_EQ(money->accessoryType(), ui::CellAccessory::None);
    EXPECT_EQ(money->selectionStyle(), ui::CellSelectionStyle::None);
    ASSERT_TRUE(cellOf(b, BalanceFlow::CouponsRow));
    EXPECT_EQ(cellOf(b, BalanceFlow::CouponsRow)->accessoryType(), ui::CellAccessory::DisclosureIndicator);
    // These lists are what the two detail rows hand on, so their sizes must match the two packages
    // and three coupons of the reply.
    EXPECT_EQ(b->monthBagArray().size(), 2);
    EXPECT_EQ(b->couponArray().size(), 3);
}

// The good reply is replaced by a failing one after the first load, so the two later appearances
// both fail. The total of requests runs from 1 at opening to 2 and 3 after the two returns.
TEST_F(BalanceScreen, EveryAppearanceAsksAgainAndAServerFailureKeepsTheRows)
{
    QueryBalanceViewController* b = open();
    ASSERT_TRUE(b);
    // Taken while the good reply is shown; both later comparisons are against this copy.
    const QList<BalanceRow> shown = b->rows();
    api.server().setReply("user/wallet", R"({"result":102,"reason":"账号不存在"})");
    // Into the packages and back: a second request.
    s.h.tap(cellOf(b, BalanceFlow::PackagesRow));
    s.h.finishAnimations();
    ASSERT_TRUE(top<MonthBagViewController>());
    back();
    ASSERT_EQ(top<QueryBalanceViewController>(), b);
    ASSERT_TRUE(replied(2));
    // The rows are expected not to change, so there is no change to wait for; settling gives a
    // wrong update the time to show itself.
    s.h.settle();
    EXPECT_EQ(b->rows(), shown) << "result 102 keeps the rows";
    // And a third: the coupons and back.
    s.h.tap(cellOf(b, BalanceFlow::CouponsRow));
    s.h.finishAnimations();
    back();
    ASSERT_TRUE(replied(3));
    EXPECT_EQ(b->rows(), shown);
    // The screen's own counter must agree with what the server counted.
    EXPECT_EQ(b->requestsSent(), 3);
}

// The connection is dropped on the very first request, so the account and phone shown cannot come
// from a wallet reply. The remaining three rows carry the no-network text instead of a value.
TEST_F(BalanceScreen, ATransportFailureShowsTheStoredAccountAndNoNetwork)
{
    api.server().setMode("user/wallet", localplatform::ApiServer::Mode::Drop);
    QueryBalanceViewController* b = open(false);
    ASSERT_TRUE(b);
    const QString none = localized("no_network");
    // The money row first ends with the waiting text, so its new ending marks the moment the
    // failure was handled.
    ASSERT_TRUE(pumpUntil([&] { return b->rows()[2].text.endsWith(none); }));
    EXPECT_EQ(b->rows(), (QList<BalanceRow>{{0, localized("query_balance_account") + "10001"},
                                     {1, localized("query_balance_phone") + "13800138000"},
                                     {2, localized("query_balance_money") + none},
                                     {4, localized("query_balance_valid_date") + none},
                                     {5, localized("query_balance_vip") + none}}));
    EXPECT_TRUE(b->monthBagArray().isEmpty());
    EXPECT_TRUE(b->couponArray().isEmpty());
}

// Runs damaged replies one after another on the same open screen. A case that keeps the rows is
// compared with whatever the case before it left, so the order of the table matters.
TEST_F(BalanceScreen, DamagedRepliesNeverCrashAndAFailedOneKeepsTheRows)
{
    QueryBalanceViewController* b = open();
    ASSERT_TRUE(b);
    const QString none = localized("no_network");
    enum Outcome { Kept, NoNetwork, Shown };
    struct Case {
        const char* reply;
        Outcome outcome;
        QList<int> rows;          // when shown
        const char* balance;      // when shown
    };
    // An object as balance reads as empty and leaves just the unit. A list that is text, or holds
    // no objects, gives no detail row, while one object among other entries is enough for row 6 or
    // 7. The result "2" as text counts as a number and keeps the rows, whereas "ok" does not and
    // ends as no network.
    const Case cases[] = {
        {R"({"result":102,"reason":"账号不存在"})", Kept, {}, nullptr},
        {R"({"result":1,"uid":"x"})", Kept, {}, nullptr},
        // A reply without a whole-number result is a failed request to the client's server
        // reader: the rows say there is no network.
        {R"({"reason":"no result"})", NoNetwork, {}, nullptr},
        {R"({"result":"ok","uid":"x"})", NoNetwork, {}, nullptr},
        {R"([1,2,3])", NoNetwork, {}, nullptr},
        {R"({"result":0,"uid":[1],"balance":{"yuan":1},"packagelist":"many","coupon_info":[1,2,"3"]})", Shown,
         {0, 1, 2, 4, 5}, "元"},
        {R"({"result":0,"balance":"9.90","packagelist":[null,{"package_name":"a"}],"coupon_info":[[],{"name":"b"}]})", Shown,
         {0, 1, 2, 4, 5, 6, 7}, "9.90元"},
        {R"({"result":"2","reason":"busy"})", Kept, {}, nullptr},
        {R"({"result":0,"balance":"1.00","vip_validtime":12})", Shown, {0, 1, 2, 4, 5}, "1.00元"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const QList<BalanceRow> before = b->rows();
        // Counts are running totals, so the expected number is worked out from the one before this
        // appearance.
        const int sent = api.requestsTo("user/wallet");
        api.server().setReply("user/wallet", c.reply);
        // The reply must already be set here, because returning from the tariff page sends the
        // request.
        reappear(b);
        ASSERT_TRUE(replied(sent + 1));
        s.h.settle();
        switch (c.outcome) {
        case Kept:
            EXPECT_EQ(b->rows(), before);
            break;
        case NoNetwork:
            // The package and coupon rows of an earlier reply go away too; just the five basic
            // rows remain.
            EXPECT_EQ(tags(b->rows()), (QList<int>{0, 1, 2, 4, 5}));
            EXPECT_EQ(b->rows()[2].text, localized("query_balance_money") + none);
            break;
        case Shown:
            EXPECT_EQ(tags(b->rows()), c.rows);
            // The money row is at index 2 in every outcome. The expected text holds a non-ASCII
            // unit, hence the decoding from UTF-8.
            EXPECT_EQ(b->rows()[2].text, localized("query_balance_money") + QString::fromUtf8(c.balance));
            break;
        }
    }
    // The entries that were objects are what the detail rows open.
    api.server().setReply("user/wallet", R"({"result":0,"packagelist":[7,{"package_name":"a"}],"coupon_info":[{"name":"b"},"c"]})");
    reappear(b);
    // The last case of the table showed no package row, so a size of 1 means the new reply is in.
    // The entries 7 and "c" are dropped and one object stays in each list.
    ASSERT_TRUE(pumpUntil([&] { return b->monthBagArray().size() == 1; }));
    EXPECT_EQ(b->couponArray().size(), 1);
}

// Follows both detail rows into the same screen class, which shows packages or coupons depending
// on the row tapped. The expected texts come from the demo reply, whose entries become one section
// each.
TEST_F(BalanceScreen, ThePackagesAndTheCouponsInDetail)
{
    QueryBalanceViewController* b = open();
    ASSERT_TRUE(b);
    s.h.tap(cellOf(b, BalanceFlow::PackagesRow));
    s.h.finishAnimations();
    auto* packages = top<MonthBagViewController>();
    ASSERT_TRUE(packages);
    EXPECT_EQ(barTitle(packages), localized("query_balance_month_bag"));
    ui::TableView* table = packages->monthBagTableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 100);
    auto* first = dynamic_cast<MonthBagCell*>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->nameLabel()->text(), localized("month_bag_name") + QStringLiteral("每月100分钟"));
    // The start and end dates are joined by 至 into one period.
    EXPECT_EQ(first->validDateLabel()->text(), localized("month_bag_valid_date") + QStringLiteral("2026-12-01至2026-12-31"));
    EXPECT_FALSE(first->minutesLabel()->isHidden());
    // The reply's month_left_time of 3600 is in seconds: 3600 / 60 = 60 minutes.
    EXPECT_EQ(first->minutesLabel()->text(), localized("month_bag_left_time") + QStringLiteral("60分钟"));
    // Packages have no used or unused state, so that label is hidden; the coupons below do show
    // it.
    EXPECT_TRUE(first->stateLabel()->isHidden());
    auto* second = dynamic_cast<MonthBagCell*>(table->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->minutesLabel()->isHidden()) << "call_time -1 hides the minutes";
    // A package does nothing when tapped.
    s.h.tap(first);
    s.h.finishAnimations();
    // Comparing the pointer, not just the class, shows that no second page of the same class was
    // pushed.
    EXPECT_EQ(top<MonthBagViewController>(), packages);
    back();

    s.h.tap(cellOf(b, BalanceFlow::CouponsRow));
    s.h.finishAnimations();
    auto* coupons = top<MonthBagViewController>();
    ASSERT_TRUE(coupons);
    EXPECT_EQ(barTitle(coupons), localized("query_balance_coupon"));
    // The earlier table belonged to the packages page that was just left, so the variable is
    // pointed at the new page's table before further use.
    table = coupons->monthBagTableView();
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 120);
    // Section 1 is the coupon with flag "y"; its active_condition of 10 fills the condition text
    // checked below.
    auto* used = dynamic_cast<MonthBagCell*>(table->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(used);
    EXPECT_EQ(used->stateLabel()->text(), localized("coupon_info_used"));
    EXPECT_EQ(used->minutesLabel()->text(), Resources::fillTemplate(localized("coupon_use_condition"), {"10"}));
    // The state has to start at or below the end of the condition text, so the two labels do not
    // overlap.
    EXPECT_GE(used->stateLabel()->frame().top(), used->minutesLabel()->frame().bottom());
    // A used coupon opens nothing; an unused one the page key "400" (the More tab here).
    s.h.tap(used);
    s.h.finishAnimations();
    EXPECT_EQ(top<MonthBagViewController>(), coupons);
    auto* unused = dynamic_cast<MonthBagCell*>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(unused);
    EXPECT_EQ(unused->stateLabel()->text(), localized("coupon_info_unuse"));
    {
        // The state is drawn in red, used or not: its words tell the two apart.
        const QImage shot = s.h.grab();
        // Strong red with little green and blue, which leaves out the white background and dark
        // text.
        auto red = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
        const QRectF unusedState = windowRect(unused->stateLabel()), usedState = windowRect(used->stateLabel());
        // Most of a label's rectangle is background between thin strokes, so one percent of red
        // pixels is enough to prove the text was drawn in red.
        EXPECT_GT(pavo::test::shareWhere(shot, unusedState, red), 0.01);
        EXPECT_GT(pavo::test::shareWhere(shot, usedState, red), 0.01) << "the used coupon's state is red too";
    }
    s.h.tap(unused);
    s.h.finishAnimations();
    // A stack of one controller means that both the coupons page and the balance were left.
    EXPECT_EQ(nav()->viewControllers().size(), 1u) << "the router went back to the tab bar";
    EXPECT_EQ(s.delegate->pavoTabBarController()->currentSelectedIndex(), 3);
}

TEST_F(BalanceScreen, AReplyWithTheSameRowsLandingDuringATapLetsTheTapOpenItsRow)
{
    // The balance asks again whenever it reappears; the reply may land while the subscriber
    // already presses a row. The same rows are not reloaded under the finger.
    QueryBalanceViewController* b = open();
    // The demo reply stays in force here, so the second answer brings the same rows as the first.
    ASSERT_TRUE(b);
    const int asked = api.requestsTo("user/wallet");
    // The point is worked out before the press and used again for the release, so both land on the
    // same spot.
    const QPointF coupons = s.h.centreOf(cellOf(b, BalanceFlow::CouponsRow));
    s.h.press(coupons);
    // The screen does not reappear while a row is pressed, so the request is sent directly, with
    // the balance's own request type.
    WebServerController::sharedInstance().requestHttpServer(0, BalanceFlow::kRequestType, QVariantMap());
    // The reply must be handled between press and release; waiting for it later would test an
    // ordinary tap.
    ASSERT_TRUE(replied(asked + 1));
    s.h.release(coupons);
    s.h.finishAnimations();
    auto* bag = top<MonthBagViewController>();
    ASSERT_TRUE(bag) << "the tap was lost";
    // The kind is checked as well, since packages open in the same class and a wrong row would
    // otherwise pass.
    EXPECT_EQ(bag->originalMonthBagType(), MonthBagFlow::Coupons);
}

TEST_F(BalanceScreen, TheAccountsPagesOpenInTheClientsWebViewAndTheLogNamesOnlyTheirHost)
{
    PublicFunction::setLocalDataString("http://127.0.0.1:9/account/detail?uid=%@&pwd=%@", "kAccountDetailWebURL");
    PublicFunction::setLocalDataString("http://127.0.0.1:9/account/calls?uid=%@&pwd=%@", "kAccountPayListWebURL");
    // An empty string is contained in every string, which would make the checks with `contains`
    // below meaningless; hence the assertion that follows.
    const QString cipher = PavoCommonFun::getRc4Pwd();
    ASSERT_FALSE(cipher.isEmpty());
    // Capturing starts before the balance opens, so the lines of the wallet request and of both
    // pages are covered.
    pavo::test::LogCapture log;
    QueryBalanceViewController* b = open();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->accountDetailButton());

    s.h.tap(b->accountDetailButton());
    s.h.finishAnimations();
    auto* detail = top<WebsiteViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(barTitle(detail), localized("account_detail"));
    EXPECT_EQ(detail->url(), PavoCommonFun::getAccountDetailUrl());
    // Shows that the address really carries the cipher, so its absence from the log is a real
    // result.
    EXPECT_TRUE(detail->url().contains(cipher));
    EXPECT_EQ(detail->mainWebView()->url(), QUrl(PavoCommonFun::getAccountDetailUrl())) << "loaded in the screen's own view";
    pageLoaded(detail);
    back();
    ASSERT_EQ(top<QueryBalanceViewController>(), b);

    s.h.tap(b->checkCostButton());
    s.h.finishAnimations();
    auto* calls = top<WebsiteViewController>();
    ASSERT_TRUE(calls);
    EXPECT_EQ(barTitle(calls), localized("check_cost"));
    EXPECT_EQ(calls->mainWebView()->url(), QUrl(PavoCommonFun::getCallLogUrl()));
    pageLoaded(calls);
    back();

    EXPECT_TRUE(s.opened.isEmpty()) << "nothing went to the system's browser";
    // Three things are looked for in each line: the cipher in any letter case, the path of the
    // pages, and the plain text. A line with the bare host passes.
    for (const QString& line : log.texts()) {
        EXPECT_FALSE(line.contains(cipher, Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("/account/"))) << line.toStdString();
        EXPECT_FALSE(line.contains(kPlain)) << line.toStdString();
    }
    EXPECT_TRUE(analytics->events().contains("QueryBalance_click_paymentDetail"));
    EXPECT_TRUE(analytics->events().contains("QueryBalance_click_calllist"));
}

// Taps the same button twice, first with no tariff URL stored and then with one, and expects the
// packaged text page and the web page in turn.
TEST_F(BalanceScreen, TheTariffButtonOpensTheServersPageOrThePackagedOne)
{
    QueryBalanceViewController* b = open();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->tariffButton());
    EXPECT_EQ(b->tariffButton()->currentTitle(), QStringLiteral("资费"));
    s.h.tap(b->tariffButton());
    s.h.finishAnimations();
    auto* tariff = top<TariffInfoViewController>();
    ASSERT_TRUE(tariff) << "no tariff URL stored: the packaged page";
    EXPECT_EQ(barTitle(tariff), localized("tariff_info"));
    EXPECT_TRUE(tariff->textView()->text().startsWith(QStringLiteral("Pavo资费说明")));
    EXPECT_FALSE(tariff->textView()->text().contains(QStringLiteral("$[")));
    EXPECT_FALSE(tariff->textView()->isEditable());
    back();

    // The setting changes while the balance stays open, so the second tap passes only if the
    // button reads the URL when tapped and not when the screen was built.
    settings::tariffWebUrl.setValue(QStringLiteral("http://127.0.0.1:9/tariff.html"));
    s.h.tap(b->tariffButton());
    s.h.finishAnimations();
    auto* web = top<WebsiteViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), QStringLiteral("http://127.0.0.1:9/tariff.html"));
    EXPECT_EQ(barTitle(web), localized("tariff_info"));
    // Both ways of opening the tariff record the same event, hence two.
    EXPECT_EQ(analytics->events().count("QueryBalance_click_tariff"), 2);
}

// Tries two controls that lead to the same tab, the tip and the recharge button. The tip text is
// stored before the screen opens.
TEST_F(BalanceScreen, TheRechargeButtonAndThePaymentTipLeadToTheRechargeTab)
{
    settings::payInfo.setValue(QStringLiteral("充值100元送50分钟，快来充值吧！"));
    QueryBalanceViewController* b = open();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->tipLabel());
    EXPECT_EQ(b->tipLabel()->text(), QStringLiteral("充值100元送50分钟，快来充值吧！"));
    EXPECT_EQ(b->chargeBtn()->currentTitle(), localized("recharge"));
    s.h.tap(b->favirationButton());
    s.h.finishAnimations();
    EXPECT_EQ(s.delegate->pavoTabBarController()->currentSelectedIndex(), 2);
    EXPECT_EQ(nav()->viewControllers().size(), 1u) << "a tab shows the tabs themselves";
    // Tab 2 is already selected after the first tap. Going back to tab 0 makes sure the second
    // check can pass only through the recharge button.
    s.delegate->router().selectTab(0);
    s.h.finishAnimations();
    // The tip's tap took the first balance off the stack, so a fresh one is opened and the old
    // pointer is not used again.
    b = open();
    ASSERT_TRUE(b);
    s.h.tap(b->chargeBtn());
    s.h.finishAnimations();
    EXPECT_EQ(s.delegate->pavoTabBarController()->currentSelectedIndex(), 2);
    // Joining the filtered events checks their order and that no other click of this screen was
    // recorded.
    EXPECT_EQ(analytics->events().filter("QueryBalance_click").join(','),
              QStringLiteral("QueryBalance_click_tips,QueryBalance_click_charge"));
}

TEST_F(BalanceScreen, WithoutThePaymentTipOrTheFooterFlag)
{
    QueryBalanceViewController* b = open();
    ASSERT_TRUE(b);
    // Without stored text the accessor gives null, so code that uses the label has to check it
    // first.
    EXPECT_FALSE(b->tipLabel()) << "no payment tip stored";
    EXPECT_TRUE(b->accountDetailButton());
}

// Checks the drawn picture by shares of pixels and by the positions of views, with tolerances, so
// small differences in font rendering do not fail it.
TEST_F(BalanceScreen, ItLooksRight)
{
    settings::payInfo.setValue(QStringLiteral("充值100元送50分钟"));
    QueryBalanceViewController* b = open();
    ASSERT_TRUE(b);
    s.h.finishAnimations();
    const QImage shot = s.h.grab();
    // Each row's text is drawn in its cell, dark on white, and the rows follow each other.
    double lastBottom = -1;
    for (ui::TableViewCell* cell : b->queryBalanceTableView()->visibleCells()) {
        auto* more = dynamic_cast<MoreCellView*>(cell);
        ASSERT_TRUE(more);
        const QRectF text = windowRect(more->textLable());
        const QRectF row = windowRect(more);
        EXPECT_TRUE(row.contains(text)) << more->textLable()->text().toStdString();
        // Whatever is not close to white counts as text: more than 4 percent of the label's
        // rectangle must be drawn.
        EXPECT_GT(1.0 - UiHarness::share(shot, text, Qt::white, 40), 0.04) << "text drawn: " << more->textLable()->text().toStdString();
        // A strip 10 wide that starts 30 before the right edge must be mostly white; the 2 cut off
        // at top and bottom keep the row's edges out.
        EXPECT_GT(UiHarness::share(shot, QRectF(row.right() - 30, row.top() + 2, 10, row.height() - 4), Qt::white, 4), 0.5);
        // Half a unit of overlap is allowed for rounding. The starting value of -1 lets a first
        // row at 0 pass.
        EXPECT_GE(row.top(), lastBottom - 0.5);
        lastBottom = row.bottom();
    }
    // The recharge button is the brand's blue with its title, under the table.
    const QRectF charge = windowRect(b->chargeBtn());
    // The inset keeps the button's edges out of the measurement, and asking for just half leaves
    // room for the title's pixels.
    EXPECT_GT(UiHarness::share(shot, charge.adjusted(4, 2, -4, -2), style::accent.color(), 30), 0.5);
    EXPECT_GE(charge.top(), windowRect(b->queryBalanceTableView()).bottom() - 0.5);
    // The lower edge must stay within a height of 480, as the footer below must stay within a
    // width of 320.
    EXPECT_LE(charge.bottom(), 480);
    // The footer's buttons sit side by side inside the window.
    const QRectF detail = windowRect(b->accountDetailButton()), cost = windowRect(b->checkCostButton());
    EXPECT_LE(detail.right(), cost.left());
    EXPECT_GE(detail.left(), 0);
    EXPECT_LE(cost.right(), 320);
}
