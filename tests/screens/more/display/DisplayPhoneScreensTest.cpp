// The caller-number display through the window against the loopback API server: the exact
// requests, the summary drawn from the stored state and from the server's answer, the
// switch page asking the server itself, the first-time confirmation (cancelling sends
// nothing), refusals and unreadable replies putting the moved switch back, and the balance
// alert of an "open" refused with -1.
#include "screens/more/MoreScreensTestSupport.h"

#include "app/views/MoreCellView.h"
#include "core/AccountRecord.h"
#include "core/SettingKeys.h"
#include "screens/more/display/DisplayNumberViewController.h"
#include "screens/more/display/DisplayPhoneViewController.h"
#include "screens/more/setup/SetupFlow.h"
#include "screens/more/setup/SetupViewController.h"

using namespace more_test;

namespace {

// Canned answers named after the status they carry. The second one's reason speaks of outgoing
// calls, which lets a test see the page reword it for incoming ones.
const char kState0[] = R"({"result":0,"reason":"查询成功","status":0,"flag":0,"renewal_time":""})";
const char kState1[] = R"({"result":0,"reason":"去电显号开通成功","status":1,"flag":2,"renewal_time":"2026-04-01"})";
const char kState2[] = R"({"result":0,"reason":"查询成功","status":2,"flag":0,"renewal_time":"2026-04-01"})";

} // namespace

// Fixture for the summary and the switch page, which both talk to the one path user/show_num.
// Tests set the reply or the server's mode before the action that sends a request, then count
// requests to that path to tell whether anything was asked.
class DisplayPhoneScreens : public MoreScreenTest {
protected:
    void SetUp() override
    {
        MoreScreenTest::SetUp();
        settings::showHiddenFunction.setValue(true);
    }
    // The switch page by page code 511, once its query has been answered.
    DisplayPhoneViewController* openSwitches(const char* state)
    {
        api.server().setReply("user/show_num", state);
        // Counted from here and not from zero, so the helper also works after earlier requests.
        const int before = requestsTo("user/show_num");
        auto* page = openPage<DisplayPhoneViewController>("511");
        EXPECT_TRUE(page);
        // The count alone can rise before the answer has been taken in, so the page's state is
        // waited for as well. A refused query leaves that state empty, so this helper suits
        // accepted replies only. The page is tested inside because the EXPECT above does not stop
        // on null.
        EXPECT_TRUE(pumpUntil([&] { return requestsTo("user/show_num") == before + 1 && page && page->state(); }));
        s.h.finishAnimations();
        s.h.advance(1100);  // the answer's box goes
        return page;
    }
    // Moves a switch and waits for the page's request to be answered.
    void move(ui::Switch* sw, const char* reply)
    {
        api.server().setReply("user/show_num", reply);
        const int before = requestsTo("user/show_num");
        s.h.tap(sw);
        ASSERT_TRUE(pumpUntil([&] { return requestsTo("user/show_num") == before + 1; }));
        // The progress texts begin with this word, so the wait ends when the result has taken
        // their place. The result's box is still up on return, and callers can read it at once.
        ASSERT_TRUE(pumpUntil([&] { return !boxText(nav()->view()).startsWith(QStringLiteral("正在")); }));
    }
};

TEST_F(DisplayPhoneScreens, TheSwitchPageAsksTheServerAndDrawsItsAnswer)
{
    // Stored and served states disagree on purpose: one section and a switch that is off can come
    // only from the answer.
    PublicFunction::setLocalDataString("2", AccountRecord::kOpenPhoneDisplayType);  // stored: on
    DisplayPhoneViewController* page = openSwitches(kState0);
    ASSERT_TRUE(page);
    EXPECT_EQ(lastData("user/show_num"), "operate=search");
    EXPECT_EQ(page->table()->numberOfSections(), 1) << "the server said never opened";
    EXPECT_FALSE(page->serviceSwitch()->isOn());
    // In state 0 there is no renewal row and the pointer is null, so tests that use the renewal
    // switch need a state of 1 or 2.
    EXPECT_FALSE(page->renewalSwitch());
    // The answer also replaces the stored type, from "2" to "0".
    EXPECT_EQ(PublicFunction::getLocalStringDataValue(AccountRecord::kOpenPhoneDisplayType), "0");
}

TEST_F(DisplayPhoneScreens, FromStateZeroAConfirmationComesFirstAndCancellingSendsNothing)
{
    DisplayPhoneViewController* page = openSwitches(kState0);
    ASSERT_TRUE(page);
    s.h.tap(page->serviceSwitch());
    s.h.finishAnimations();
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->message(), QStringLiteral("开通显号服务每月将从您的基本账户扣除6元，确定开通吗？"));
    ASSERT_TRUE(tapAlert(0));  // 取消
    // The condition never holds, so this runs the event loop for the whole wait. A request sent by
    // mistake would have time to arrive before the count below.
    pumpUntil([] { return false; }, 100);
    // The one request is the query the page made on opening.
    EXPECT_EQ(requestsTo("user/show_num"), 1) << "nothing sent";
    EXPECT_FALSE(page->serviceSwitch()->isOn()) << "the switch back off";

    api.server().setReply("user/show_num", kState1);
    s.h.tap(page->serviceSwitch());
    s.h.finishAnimations();
    ASSERT_TRUE(tapAlert(1));  // 好的
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("user/show_num") == 2; }));
    EXPECT_EQ(lastData("user/show_num"), "operate=open");
    // Waits for the state itself, as the request is counted before its reply has been worked
    // through.
    ASSERT_TRUE(pumpUntil([&] { return page->state() && page->state()->status == 1; }));
    EXPECT_EQ(boxText(nav()->view()), QStringLiteral("来电显号开通成功"));
    EXPECT_EQ(page->table()->numberOfSections(), 3);
    EXPECT_TRUE(page->serviceSwitch()->isOn());
    EXPECT_TRUE(page->renewalSwitch()->isOn());
    EXPECT_EQ(PublicFunction::getLocalStringDataValue(AccountRecord::kOpenPhoneDisplayType), "2");
}

TEST_F(DisplayPhoneScreens, ARefusalOrAnUnreadableReplyPutsTheMovedSwitchBack)
{
    // Starts with status 1 and flag 2, so both switches are on and each can be seen to return
    // there.
    DisplayPhoneViewController* page = openSwitches(kState1);
    ASSERT_TRUE(page);
    // Renewal off, refused: back on, the reason about incoming calls.
    move(page->renewalSwitch(), R"({"result":5,"reason":"去电显号暂时无法取消续订"})");
    EXPECT_EQ(lastData("user/show_num"), "operate=cancel");
    EXPECT_TRUE(page->renewalSwitch()->isOn());
    EXPECT_EQ(boxText(nav()->view()), QStringLiteral("来电显号暂时无法取消续订"));
    // Lets the box of this reply go, so that the next text read belongs to the next reply.
    s.h.advance(1500);
    // Service off, answered without "result" (the API client's network failure): back on.
    move(page->serviceSwitch(), R"({"reason":"?"})");
    EXPECT_EQ(lastData("user/show_num"), "operate=stop");
    EXPECT_TRUE(page->serviceSwitch()->isOn());
    EXPECT_EQ(boxText(nav()->view()), QStringLiteral("请检查您的网络后重试"));
    s.h.advance(1500);
    // A body that is no JSON at all: the same.
    api.server().setMode("user/show_num", localplatform::ApiServer::Mode::Garbage);
    s.h.tap(page->serviceSwitch());
    // Both parts matter: the switch has to be back on, and the progress text has to be gone.
    ASSERT_TRUE(pumpUntil([&] { return page->serviceSwitch()->isOn() && !boxText(nav()->view()).startsWith(QStringLiteral("正在")); }));
    // Without this the accepted reply below would arrive garbled too.
    api.server().setMode("user/show_num", localplatform::ApiServer::Mode::Normal);
    s.h.advance(1500);
    // Service off, accepted: the table of state 2.
    move(page->serviceSwitch(), R"({"result":0,"reason":"去电显号已关闭","status":2,"flag":2,"renewal_time":"2026-04-01"})");
    // Only an accepted reply keeps the switch where the tap put it. This one still carries flag 2,
    // so it is the service being off that disables the renewal switch.
    EXPECT_FALSE(page->serviceSwitch()->isOn());
    EXPECT_FALSE(page->renewalSwitch()->isEnabled()) << "renewal only while the service is on";
    EXPECT_EQ(PublicFunction::getLocalStringDataValue(AccountRecord::kOpenPhoneDisplayType), "1");
}

TEST_F(DisplayPhoneScreens, AnOpenRefusedForTheBalanceShowsTheBalanceAlert)
{
    // Status 2 means opened before, so no confirmation comes in between and the alert found below
    // is the balance one.
    DisplayPhoneViewController* page = openSwitches(kState2);
    ASSERT_TRUE(page);
    move(page->serviceSwitch(), R"({"result":-1,"reason":"余额不足"})");
    EXPECT_EQ(lastData("user/show_num"), "operate=open") << "from state 2 it opens at once";
    EXPECT_FALSE(page->serviceSwitch()->isOn());
    s.h.finishAnimations();
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->tag(), DisplayPhoneViewController::kBalanceAlertTag);
    EXPECT_EQ(topAlert()->message(), QStringLiteral("您的基本账户余额不足以开通此功能，建议您先去充值。"));
    // The second button leads out of the page: the stack is back to its root afterwards.
    ASSERT_TRUE(tapAlert(1));
    s.h.settle();
    EXPECT_EQ(nav()->viewControllers().size(), 1) << "back to the tabs";
}

TEST_F(DisplayPhoneScreens, TheSummaryDrawsTheStoredStateThenTheServers)
{
    const struct {
        const char* stored;
        const char* shown;
        const char* button;
    } cases[] = {{"1", "随机号码", "我要显号"}, {"2", "13800138000", "关闭显号"}, {"", "随机号码", "我要显号"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        PublicFunction::setLocalDataString(c.stored, AccountRecord::kOpenPhoneDisplayType);
        api.server().setReply("user/show_num", kState1);
        // Holds the answer back, so the labels checked next are drawn from the stored type alone.
        // It must be set before the page is pushed, since the page asks on opening.
        api.server().setMode("user/show_num", localplatform::ApiServer::Mode::Stall);
        auto summary = std::make_shared<DisplayNumberViewController>();
        nav()->pushViewController(summary, true);
        s.h.finishAnimations();
        EXPECT_EQ(summary->phoneShowLab()->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(summary->displayButton()->currentTitle(), QString::fromUtf8(c.button));
        EXPECT_EQ(summary->accountLab()->text(), QStringLiteral("您的账号 : 10001"));
        EXPECT_EQ(summary->phoneLab()->text(), QStringLiteral("绑定手机号 : 13800138000"));
        // Normal service comes first, then the held request is let go, and the summary gets its
        // answer.
        api.server().setMode("user/show_num", localplatform::ApiServer::Mode::Normal);
        api.server().releaseStalled();
        ASSERT_TRUE(pumpUntil([&] { return !summary->isWaiting(); }));
        // For the first and third cases this is a change from the random-number text to the
        // mobile. For the second the text stays as it was.
        EXPECT_EQ(summary->phoneShowLab()->text(), QStringLiteral("13800138000")) << "the server says on";
        EXPECT_TRUE(summary->phoneShowDescLab()->isHidden());
        back();
    }
}

// The API client reads a body without a numeric "result" as its network failure: the summary
// shows that failure and keeps what it drew.
TEST_F(DisplayPhoneScreens, AnUnreadableSummaryReplyShowsTheFailureAndKeepsTheStoredState)
{
    PublicFunction::setLocalDataString("2", AccountRecord::kOpenPhoneDisplayType);
    // The status is readable here and would mean never opened. If any of it were used, the stored
    // "2" and the open status checked below would change.
    api.server().setReply("user/show_num", R"({"reason":"?","status":0})");
    auto summary = std::make_shared<DisplayNumberViewController>();
    nav()->pushViewController(summary, true);
    s.h.finishAnimations();
    ASSERT_TRUE(pumpUntil([&] { return !summary->isWaiting(); }));
    EXPECT_EQ(boxText(nav()->view()), QStringLiteral("请检查您的网络后重试"));
    EXPECT_EQ(summary->openStatus(), 1) << "nothing taken from it";
    EXPECT_EQ(PublicFunction::getLocalStringDataValue(AccountRecord::kOpenPhoneDisplayType), "2");
    s.h.advance(2000);
    s.h.finishAnimations();
    // The failure does not close the page either, even after its notice has had time to go.
    EXPECT_EQ(top<DisplayNumberViewController>(), summary.get());
}

TEST_F(DisplayPhoneScreens, WithoutABoundPhoneTheSummaryOffersBinding)
{
    settings::mobile.setValue(QString(""));
    auto summary = std::make_shared<DisplayNumberViewController>();
    nav()->pushViewController(summary, true);
    s.h.finishAnimations();
    ASSERT_TRUE(pumpUntil([&] { return !summary->isWaiting(); }));
    EXPECT_EQ(summary->phoneShowLab()->text(), QStringLiteral("未绑定手机号"));
    EXPECT_TRUE(summary->phoneShowDescLab()->isHidden());
    // Gives a notice from the query time to disappear before the button is tapped.
    s.h.advance(1500);
    s.h.tap(summary->displayButton());
    s.h.finishAnimations();
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->tag(), DisplayNumberViewController::kBindAlertTag);
    EXPECT_EQ(top<DisplayNumberViewController>(), summary.get()) << "no switch page";
}

TEST_F(DisplayPhoneScreens, TheSettingsRowOpensTheSwitchPageThatAsksForItself)
{
    // Status 2 gives the page all three sections, so the renewal switch measured below exists.
    api.server().setReply("user/show_num", kState2);
    auto* settings = openPage<SetupViewController>("527");
    ASSERT_TRUE(settings);
    s.h.tap(settings->menu()->cellOfTag(SetupFlow::kDisplayPhoneRow));
    s.h.finishAnimations();
    auto* page = top<DisplayPhoneViewController>();
    ASSERT_TRUE(page);
    // The page came up from a menu row with no state handed to it, so a state can only come from
    // its own query.
    ASSERT_TRUE(pumpUntil([&] { return page->state().has_value(); }));
    EXPECT_EQ(page->state()->status, 2);
    EXPECT_EQ(analytics->count("Setup_click_displayPhone"), 1);
    s.h.advance(1500);
    s.h.savePng("more-display-phone");
    // Window coordinates again: the two switches sit in different rows, so their own positions
    // could not be compared.
    const QRectF sw(page->serviceSwitch()->mapTo(&s.h.window(), QPoint(0, 0)), page->serviceSwitch()->size());
    const QRectF renewal(page->renewalSwitch()->mapTo(&s.h.window(), QPoint(0, 0)), page->renewalSwitch()->size());
    EXPECT_EQ(sw.x(), renewal.x()) << "the switches aligned";
    EXPECT_GT(renewal.top(), sw.bottom());
    EXPECT_LE(sw.right(), 320);
}

TEST_F(DisplayPhoneScreens, TheSummaryHandsItsStateToTheSwitchPage)
{
    api.server().setReply("user/show_num", kState1);
    auto summary = std::make_shared<DisplayNumberViewController>();
    nav()->pushViewController(summary, true);
    s.h.finishAnimations();
    // The summary must have its answer before the button is tapped, because what it holds at that
    // moment is what it hands over.
    ASSERT_TRUE(pumpUntil([&] { return !summary->isWaiting(); }));
    s.h.advance(1500);
    // The server would now say otherwise: the page draws what the summary was told.
    api.server().setMode("user/show_num", localplatform::ApiServer::Mode::Drop);
    s.h.tap(summary->displayButton());
    s.h.finishAnimations();
    auto* page = top<DisplayPhoneViewController>();
    ASSERT_TRUE(page);
    // Gives a second query the time to show up in the count.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(requestsTo("user/show_num"), 1) << "no second query";
    ASSERT_TRUE(page->state());
    EXPECT_EQ(*page->state(), (DisplayPhoneFlow::State{1, 2, "2026-04-01"}));
    EXPECT_EQ(page->table()->numberOfSections(), 3);
    EXPECT_TRUE(page->serviceSwitch()->isOn());
    EXPECT_TRUE(page->renewalSwitch()->isOn());

    // A change made there is what the summary hands over next time.
    api.server().setMode("user/show_num", localplatform::ApiServer::Mode::Normal);
    move(page->serviceSwitch(), R"({"result":0,"reason":"已关闭","status":2,"flag":0,"renewal_time":"2026-04-01"})");
    s.h.advance(1500);
    back();
    // Dropping again, so the state found on the new page can only have been handed over by the
    // summary.
    api.server().setMode("user/show_num", localplatform::ApiServer::Mode::Drop);
    s.h.tap(summary->displayButton());
    s.h.finishAnimations();
    page = top<DisplayPhoneViewController>();
    ASSERT_TRUE(page && page->state());
    // The reply to the change was status 2 with flag 0. The summary's own answer had been {1, 2},
    // so this shows that the switch page's result reached it.
    EXPECT_EQ(*page->state(), (DisplayPhoneFlow::State{2, 0, "2026-04-01"}));
    EXPECT_FALSE(page->serviceSwitch()->isOn());
    EXPECT_FALSE(page->renewalSwitch()->isOn()) << "the renewal the change ended, not the one the summary was told";
}

TEST_F(DisplayPhoneScreens, TheSummaryHandsOverWhatItHoldsEvenWithoutAnAnswer)
{
    const struct {
        const char* name;
        // Each case brings its own way of failing, applied to the server just before the summary
        // opens.
        std::function<void(localplatform::ApiServer&)> fail;
    } cases[] = {
        {"refused", [](localplatform::ApiServer& a) { a.setReply("user/show_num", R"({"result":5,"reason":"系统繁忙"})"); }},
        {"no network",
         [](localplatform::ApiServer& a) { a.setMode("user/show_num", localplatform::ApiServer::Mode::Drop); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the server back first, so a case does not inherit the mode of the one before it.
        api.server().setMode("user/show_num", localplatform::ApiServer::Mode::Normal);
        PublicFunction::setLocalDataString("1", AccountRecord::kOpenPhoneDisplayType);  // stored: opened, now off
        c.fail(api.server());
        auto summary = std::make_shared<DisplayNumberViewController>();
        nav()->pushViewController(summary, true);
        s.h.finishAnimations();
        ASSERT_TRUE(pumpUntil([&] { return !summary->isWaiting(); }));
        s.h.advance(1500);
        // Taken after the summary's own query and across both cases, so the check below measures
        // the switch page alone.
        const int before = requestsTo("user/show_num");
        s.h.tap(summary->displayButton());
        s.h.finishAnimations();
        auto* page = top<DisplayPhoneViewController>();
        ASSERT_TRUE(page);
        pumpUntil([] { return false; }, 100);
        EXPECT_EQ(requestsTo("user/show_num"), before) << "the switch page asks nothing";
        ASSERT_TRUE(page->state());
        // Stored "1" reads as status 2. The flag and the date are not part of the stored type, so
        // they stay at zero and empty.
        EXPECT_EQ(*page->state(), (DisplayPhoneFlow::State{2, 0, QString()})) << "the stored state, no renewal, no date";
        EXPECT_EQ(page->table()->numberOfSections(), 3);
        EXPECT_FALSE(page->serviceSwitch()->isOn());
        s.h.advance(1500);
        s.h.finishAnimations();
        // The case's name goes into the picture's file name with its space turned into a dash: "no
        // network" becomes "no-network".
        s.h.savePng(QStringLiteral("more-display-handed-over-") + QString::fromLatin1(c.name).replace(' ', '-'));
        back();
        back();
    }
}

TEST_F(DisplayPhoneScreens, ASwitchPageWhoseQueryFailsStaysEmptyUnderTheNotice)
{
    // Opened without the openSwitches helper, which waits for a state that a refused query never
    // sets.
    api.server().setReply("user/show_num", R"({"result":5,"reason":"去电显号查询失败"})");
    auto* page = openPage<DisplayPhoneViewController>("511");
    ASSERT_TRUE(page);
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("user/show_num") == 1 && !page->isWaiting(); }));
    EXPECT_EQ(boxText(nav()->view()), QStringLiteral("来电显号查询失败"));
    EXPECT_FALSE(page->state());
    // No sections at all, unlike a known status 0, which draws the one service row.
    EXPECT_EQ(page->table()->numberOfSections(), 0);
    s.h.advance(1500);
    // Still one request after the notice has gone: a failed query is not repeated by itself.
    EXPECT_EQ(requestsTo("user/show_num"), 1) << "asked once";
}
