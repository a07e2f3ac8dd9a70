// The call-back: request type 8 to the loopback API server, the accepted answer (indicator,
// a type-0 record, closing after 10 s), the refused one (closing after 1 s, no record), and
// the call-back view's own button, which only closes it.
#include "CallingTestSupport.h"

#include "app/shell/PavoClientDelegate.h"
#include "app/shell/ScreenCatalogue.h"
#include "localplatform/api/ApiServer.h"
#include "contact/ContactRecordNode.h"
#include "core/SettingKeys.h"
#include "support/ServerPointing.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "screens/calling/CallingLinkKeys.h"
#include "ui/ProgressHUD.h"

using namespace calling_test;
using localplatform::ApiServer;

namespace {

// Each test gets its own loopback server, started in SetUp with the client pointed at it, and
// dialModeType 0 so that call() opens the call-back view. A test sets the reply first, then goes
// through callBack(), then moves the harness clock with h.advance() to check closing times to the
// millisecond.
class CallBackScreenTest : public CallingTest {
protected:
    void SetUp() override
    {
        CallingTest::SetUp();
        server = std::make_unique<ApiServer>(ApiServer::testKeys());
        // A fatal failure here skips the test body, but gtest still runs TearDown, so the server
        // object has to exist before this check.
        ASSERT_TRUE(server->start());
        pavo::test::pointClientAt(*server);
        server->setPassword("1001", "123456");
        settings::dialModeType.setValue(0);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the server still listens; only then is the server
        // stopped and the client's pointing to it dropped.
        CallingTest::TearDown();
        server->stop();
        pavo::test::forgetServer();
    }

    // Calls and waits for the server's answer to reach the screen.
    std::shared_ptr<CallViewController> callBack(const QString& number)
    {
        // The observer must exist before call(), or an early notification would be missed. The
        // checks in this helper are EXPECT because gtest's ASSERT macros return without a value,
        // so callers test the returned pointer themselves.
        Posted answer("kNotificationCallFinish");
        auto screen = call(number, QStringLiteral("李四"), 12);
        EXPECT_TRUE(screen);
        EXPECT_TRUE(until([&] { return answer.count() == 1; }, 10000));
        h.settle();
        return screen;
    }

    ui::Button* ownButton(CallViewController& s)
    {
        // Looks only at direct children and returns the first button, so a second button placed
        // ahead of it in the view would be tapped instead. The result is null when there is none.
        for (QWidget* w : ui::viewOf(s.callBackView())->subviews())
            if (auto* b = dynamic_cast<ui::Button*>(w))
                return b;
        return nullptr;
    }

    std::unique_ptr<ApiServer> server;
};

} // namespace

TEST_F(CallBackScreenTest, AnAcceptedCallBackWritesATypeZeroRecordAndClosesAfterTenSeconds)
{
    server->setReply("call", R"({"result":0,"reason":"回拨请求成功，请留意来电"})");
    // Watched from before the call, because the record is posted while callBack() is still waiting
    // for the answer.
    Posted refresh("CallRecordRefresh");
    // Dialled with dashes on purpose: the request and the record below must both carry the bare
    // 13800138000.
    auto screen = callBack(QStringLiteral("138-0013-8000"));
    ASSERT_TRUE(screen);
    // Fatal, since back() on an empty list of requests would be undefined.
    ASSERT_EQ(server->countFor("call"), 1);
    const auto request = server->requests().back();
    EXPECT_TRUE(request.signatureOk);
    EXPECT_EQ(ApiServer::urlDecode(request.form.at("data")), "callee=13800138000");

    EXPECT_FALSE(screen->callBackView()->isHidden());
    EXPECT_TRUE(screen->directCallView()->isHidden());
    EXPECT_EQ(screen->callBackName()->text(), QStringLiteral("李四"));
    EXPECT_EQ(screen->callBackCallTitle()->text(), QStringLiteral("回拨请求已发送"));
    EXPECT_EQ(screen->callBackCallPhone()->text(), QStringLiteral("13900139000"));
    EXPECT_EQ(screen->callBackCallSubTitle()->text(), QStringLiteral("请留意接听来电，接听后即可与对方通话"));
    EXPECT_FALSE(screen->callBackPhoneAttribute()->text().isEmpty());

    ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(screen->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), QStringLiteral("回拨请求成功，请留意来电"));
    EXPECT_EQ(hud->mode(), ui::HUDMode::Success);
    ASSERT_EQ(refresh.count(), 1);
    const auto record = refresh.last().value("Record").value<ContactRecordNodePtr>();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->recordType(), 0);
    EXPECT_EQ(record->recordTotalTime(), 0);
    EXPECT_EQ(record->contactID(), 12);
    EXPECT_EQ(record->phoneNum(), QStringLiteral("13800138000"));

    // Exactly 3.5 s, blocking taps.
    EXPECT_TRUE(hud->isBlocking());
    // The clock stops 1 ms short of the limit and then steps over it, so closing early and closing
    // late both fail. The pointer comparison also proves that the same indicator is still up, not
    // a replacement.
    h.advance(3499);
    EXPECT_EQ(ui::ProgressHUD::HUDForView(screen->view()), hud) << "the indicator closed before 3.5 s";
    h.advance(1);
    EXPECT_FALSE(ui::ProgressHUD::HUDForView(screen->view())) << "the indicator stayed past 3.5 s";
    EXPECT_FALSE(screen->isClosed());
    // 3500 ms have already passed, so this reaches 9999 and the next step 10000: the ten seconds
    // count from the answer, not from the indicator's end.
    h.advance(6499);
    EXPECT_FALSE(screen->isClosed());
    h.advance(1);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_FALSE(CallWrapper::shareCallWrapper().isCalling());
    EXPECT_EQ(recordCount(), 1);
    EXPECT_EQ(sound->count("long CallEnded.mp3 repeats 0 volume 1"), 0) << "no end tone for a call-back";
}

TEST_F(CallBackScreenTest, ARefusedCallBackClosesAfterOneSecondWithoutARecord)
{
    // An explicit refusal, a reply without a result and a reply that is not JSON must all end
    // alike. The passes share one fixture, so each has to leave the call flag down and no record
    // behind before the next call starts.
    for (const char* reply : {R"({"result":1,"reason":"余额不足"})", R"({"reason":"没有结果"})", "not json"}) {
        SCOPED_TRACE(reply);
        server->setReply("call", reply);
        Posted refresh("CallRecordRefresh");
        auto screen = callBack(QStringLiteral("13800138000"));
        ASSERT_TRUE(screen);
        // The refusal's reason is not shown in an indicator, unlike the accepted answer's.
        EXPECT_FALSE(ui::ProgressHUD::HUDForView(screen->view()));
        h.advance(999);
        EXPECT_FALSE(screen->isClosed());
        h.advance(1);
        EXPECT_TRUE(screen->isClosed());
        EXPECT_EQ(refresh.count(), 0);
        EXPECT_EQ(recordCount(), 0);
        EXPECT_FALSE(CallWrapper::shareCallWrapper().isCalling());
    }
}

TEST_F(CallBackScreenTest, TheCallBackViewsButtonOnlyClosesIt)
{
    server->setReply("call", R"({"result":0,"reason":"回拨请求成功"})");
    bool cleared = false;
    // The handler holds a reference to the local flag, so it is replaced by an empty one at the
    // end of the test, before the flag goes out of scope.
    ScreenCatalogue::offer(shellLinks::clearDialInput, [&] { cleared = true; });
    auto screen = callBack(QStringLiteral("13800138000"));
    ASSERT_TRUE(screen);
    ASSERT_EQ(recordCount(), 1);
    ui::Button* close = ownButton(*screen);
    ASSERT_TRUE(close);
    h.tap(close);
    h.settle();
    EXPECT_TRUE(screen->isClosed());
    EXPECT_TRUE(cleared);
    EXPECT_FALSE(CallWrapper::shareCallWrapper().isCalling());
    // Runs past the ten-second automatic close, to show that closing by hand leaves no timer to
    // fire later. The shared pointer keeps the closed screen available for the timer check.
    h.advance(11000);
    EXPECT_EQ(recordCount(), 1) << "no second record";
    EXPECT_EQ(sound->count("long CallEnded.mp3 repeats 0 volume 1"), 0) << "no end tone";
    EXPECT_FALSE(screen->hasRunningTimers());
    ScreenCatalogue::offer(shellLinks::clearDialInput, {});
}

// The shell's "in a call" check (a push in front waits for the call's end) covers the
// call-back, which the call engine never sees: the call screen's flag counts.
TEST_F(CallBackScreenTest, TheShellCountsACallBackAsACall)
{
    ScreenCatalogue::clear();
    registerCallingScreens();
    const PavoClientServices services = PavoClientServices::real();
    EXPECT_FALSE(services.isCalling());

    server->setReply("call", R"({"result":0,"reason":"回拨请求成功，请留意来电"})");
    auto screen = callBack(QStringLiteral("13800138000"));
    ASSERT_TRUE(screen);
    // The two answers must differ here: the engine reports no call while the shell's service
    // reports one, so the service cannot be relying on the engine alone.
    EXPECT_FALSE(CallManager::shareInstance().isCalling()) << "no call through the engine";
    EXPECT_TRUE(services.isCalling());
    // Uses the screen's own constant, while the accepted-answer test spells out the 10000 ms;
    // changing the delay therefore breaks that test and not this one.
    h.advance(CallViewController::kCallBackAcceptedCloseMs);
    h.settle();
    ASSERT_TRUE(screen->isClosed());
    EXPECT_FALSE(services.isCalling());

    ScreenCatalogue::clear();
}
