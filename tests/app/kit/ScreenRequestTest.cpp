// The screens' request helper against the loopback API server: how its progress box ends
// for each kind of reply, a handler that changes the ending, and that it acts on the end of
// its own request only (replaced, cancelled, or outlived by its owner).
#include "app/kit/ScreenRequest.h"
#include "core/WebServerController.h"
#include "support/LoopbackApi.h"
#include "support/UiHarness.h"
#include "ui/ProgressHUD.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using localplatform::ApiServer;
using pavo::test::LoopbackApi;

namespace {

// Request type 38 goes to "contacts/backup".
constexpr int kType = 38;
// Must be the path that kType is sent to, since replies, modes and request counts on the server
// are all kept by path.
const std::string kPath = "contacts/backup";
// The text a failure ends with when the reply has no integer result or gives no reason.
const QString kNetworkText = QStringLiteral("请检查您的网络后重试");

class ScreenRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, but TearDown still runs.
        ASSERT_TRUE(api.ok());
        screen = std::make_shared<ui::ViewController>();
        h.window().setRootViewController(screen);
        h.settle();
    }
    void TearDown() override
    {
        // The facade is shared by the whole process, so a request left waiting by one test would
        // still be live in the next.
        WebServerController::sharedInstance().stopRequestWithType(kType);
        h.window().setRootViewController(nullptr);
        h.settle();
    }
    QWidget* view() { return screen->view(); }
    // Null when the view has no box, which is how the tests check that a box has gone.
    ui::ProgressHUD* box() { return ui::ProgressHUD::HUDForView(view()); }
    // Replies come through the loopback server, so tests wait for a condition instead of a fixed
    // time. The result says whether the condition was met.
    bool until(const std::function<bool()>& done) { return LoopbackApi::pumpUntil(h, done); }
    // The box shows its ending (success or error).
    bool ended() { return box() && box()->showsOutcome(); }

    pavo::test::UiHarness h;
    LoopbackApi api;
    std::shared_ptr<ui::ViewController> screen;
};

} // namespace

TEST_F(ScreenRequestTest, TheBoxWaitsThenEndsAsTheReplySays)
{
    struct Case {
        const char* what;
        std::string body;           // the server's reply ("" with a mode)
        ApiServer::Mode mode;
        ui::HUDMode ending;
        QString text;
    };
    const Case cases[] = {
        {"success with its reason", R"({"result":0,"reason":"已保存"})", ApiServer::Mode::Normal, ui::HUDMode::Success,
         QStringLiteral("已保存")},
        {"a refusal with its reason", R"({"result":7,"reason":"余额不足"})", ApiServer::Mode::Normal,
         ui::HUDMode::Error, QStringLiteral("余额不足")},
        {"a refusal without a reason", R"({"result":7})", ApiServer::Mode::Normal, ui::HUDMode::Error, kNetworkText},
        {"no result", R"({"reason":"服务器忙"})", ApiServer::Mode::Normal, ui::HUDMode::Error, kNetworkText},
        {"a result that is no number", R"({"result":"ok","reason":"x"})", ApiServer::Mode::Normal,
         ui::HUDMode::Error, kNetworkText},
        {"no JSON", "", ApiServer::Mode::Garbage, ui::HUDMode::Error, kNetworkText},
        {"a dropped connection", "", ApiServer::Mode::Drop, ui::HUDMode::Error, kNetworkText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reply and mode are both set for each case, so a mode such as Garbage does not carry over
        // to the next one.
        api.server().setReply(kPath, c.body);
        api.server().setMode(kPath, c.mode);
        ScreenRequest request(kType);
        int handled = 0;
        request.send(view(), {{"data", QStringLiteral("x=1")}},
                     [&](const ScreenRequest::Reply&, ScreenRequest::Ending&) { ++handled; });
        // The box is up as soon as send returns, before a reply could be handled.
        ASSERT_TRUE(box());
        EXPECT_TRUE(box()->isBlocking());
        EXPECT_EQ(box()->labelText(), QStringLiteral("正在处理，请稍候..."));
        ASSERT_TRUE(until([&] { return ended(); }));
        // The handler runs once for every kind of reply, the dropped connection included, so a
        // screen can clean up after failures in the same place.
        EXPECT_EQ(handled, 1);
        EXPECT_EQ(box()->mode(), c.ending);
        EXPECT_EQ(box()->labelText(), c.text);
        EXPECT_FALSE(request.isWaiting());
        // Past the default stay of an ending. A box left here would also be found by the next
        // case, as they share the view.
        h.advance(1500);
        EXPECT_FALSE(box()) << "the box must not keep blocking the screen";
    }
}

// What reaches a screen is read once: a "result" that is no integer is no result, and
// every failure says something.
TEST(ScreenRequestReading, AReplyWithoutAnIntegerResultIsAFailure)
{
    struct Case {
        QVariantMap reply;
        bool hasResult;
        bool success;
        QString text;
    };
    // Whole numbers count in other forms too: " 0 " as text and 3.0 as a double are results, while
    // 0.5, a list, a null and "ok" are not. Without a result the server's reason is dropped for
    // the network text. A success without a reason stays silent, but a refusal without one gets
    // the network text.
    const Case cases[] = {
        {{{"result", 0}, {"reason", QStringLiteral("好")}}, true, true, QStringLiteral("好")},
        {{{"result", QStringLiteral(" 0 ")}}, true, true, QString()},
        {{{"result", 3.0}, {"reason", QStringLiteral("忙")}}, true, false, QStringLiteral("忙")},
        {{{"result", -1}}, true, false, kNetworkText},
        {{{"reason", QStringLiteral("服务器忙")}}, false, false, kNetworkText},
        {{{"result", QVariant()}, {"reason", QStringLiteral("x")}}, false, false, kNetworkText},
        {{{"result", QStringLiteral("ok")}}, false, false, kNetworkText},
        {{{"result", 0.5}}, false, false, kNetworkText},
        {{{"result", QVariantList{0}}}, false, false, kNetworkText},
        {{}, false, false, kNetworkText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QJsonDocument::fromVariant(c.reply).toJson(QJsonDocument::Compact).toStdString());
        // Reading and ending are two steps: read settles whether there is an integer result, and
        // endingOf derives success and text from that alone.
        const ScreenRequest::Reply r = ScreenRequest::read(c.reply);
        EXPECT_EQ(r.hasResult, c.hasResult);
        const ScreenRequest::Ending e = ScreenRequest::endingOf(r);
        EXPECT_EQ(e.success, c.success);
        EXPECT_EQ(e.text, c.text);
    }
}

TEST_F(ScreenRequestTest, TheHandlerMayChangeTheEndingAndItsTime)
{
    api.server().setReply(kPath, R"({"result":-3,"reason":"no data"})");
    ScreenRequest request(kType);
    request.setProgressText(QStringLiteral("备份中"));
    // Replaces the default stay, which the 1500 ms steps of the other tests outlast.
    request.setEndingSeconds(2.0);
    // The ending arrives already filled in from the reply and is shown after the handler returns.
    // Changing the text alone leaves success as it was, so the box still ends as an error.
    request.send(view(), {}, [](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
        if (reply.result == -3)
            ending.text = QStringLiteral("服务器上没有您的通讯录备份");
    });
    EXPECT_EQ(box()->labelText(), QStringLiteral("备份中"));
    ASSERT_TRUE(until([&] { return ended(); }));
    EXPECT_EQ(box()->mode(), ui::HUDMode::Error);
    EXPECT_EQ(box()->labelText(), QStringLiteral("服务器上没有您的通讯录备份"));
    // At 1500 ms the two seconds are not over; the next 1000 ms bring the total to 2500 and the
    // box must be gone.
    h.advance(1500);
    EXPECT_TRUE(box()) << "the ending stays its two seconds";
    h.advance(1000);
    EXPECT_FALSE(box());
}

TEST_F(ScreenRequestTest, AReplyToAnotherRequestOfTheTypeNeverReachesIt)
{
    // Stall holds the reply back, so the request is still open when the second one is made.
    api.server().setMode(kPath, ApiServer::Mode::Stall);
    ScreenRequest request(kType);
    int handled = 0;
    request.send(view(), {}, [&](const ScreenRequest::Reply&, ScreenRequest::Ending&) { ++handled; });
    // Waiting for the server to see the request makes sure that one under way is replaced, not one
    // that never left.
    ASSERT_TRUE(until([&] { return api.requestsTo(kPath) == 1; }));
    // Another part of the client asks the same type: the facade replaces the helper's
    // request, whose box goes at once, with no text.
    api.server().setMode(kPath, ApiServer::Mode::Normal);
    // Counts a reply that holds a map; an empty optional, which reports a failure, adds nothing.
    int others = 0;
    WebServerController::sharedInstance().requestHttpServer(
        0, kType, {}, [&](const std::optional<QVariantMap>& reply) { others += reply ? 1 : 0; });
    h.advance(500);
    EXPECT_FALSE(box());
    EXPECT_FALSE(request.isWaiting());
    // Lets the held first reply go, so that a late answer to the replaced request gets its chance
    // to reach the wrong handler.
    api.server().releaseStalled();
    ASSERT_TRUE(until([&] { return others == 1; }));
    h.advance(1500);
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(box());
}

TEST_F(ScreenRequestTest, CancellingStopsTheRequestAndTheBox)
{
    api.server().setMode(kPath, ApiServer::Mode::Stall);
    ScreenRequest request(kType);
    int handled = 0;
    request.send(view(), {}, [&](const ScreenRequest::Reply&, ScreenRequest::Ending&) { ++handled; });
    // The request must have reached the server before the cancel, or the test would not cover one
    // in flight.
    ASSERT_TRUE(until([&] { return api.requestsTo(kPath) == 1; }));
    request.cancel();
    h.advance(500);
    EXPECT_FALSE(box());
    EXPECT_FALSE(request.isWaiting());
    // Cancelling ends the request in the shared facade as well, not just the helper's interest in
    // it.
    EXPECT_FALSE(WebServerController::sharedInstance().hasLiveRequest(kType));
    api.server().releaseStalled();
    // The condition is never true, so this pumps until its limit runs out. That gives the released
    // reply time to arrive; without it a count of zero would prove little.
    LoopbackApi::pumpUntil(h, [] { return false; }, 200);
    EXPECT_EQ(handled, 0);
}

TEST_F(ScreenRequestTest, AHelperThatWentIsNeverCalledBack)
{
    api.server().setMode(kPath, ApiServer::Mode::Stall);
    // Lives outside the block below, so the handler's reference stays valid even if it were called
    // after the helper is gone.
    int handled = 0;
    {
        // The block ends with the request still waiting, so the destructor runs in the middle of
        // it.
        ScreenRequest request(kType);
        request.send(view(), {}, [&](const ScreenRequest::Reply&, ScreenRequest::Ending&) { ++handled; });
        ASSERT_TRUE(until([&] { return api.requestsTo(kPath) == 1; }));
    }
    h.advance(500);
    EXPECT_FALSE(box()) << "its box goes with it";
    api.server().setMode(kPath, ApiServer::Mode::Normal);
    api.server().releaseStalled();
    // The facade must be done with the type before the count is checked, or a callback could still
    // be on its way.
    ASSERT_TRUE(until([&] { return !WebServerController::sharedInstance().hasLiveRequest(kType); }));
    h.advance(1500);
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(box());
}

TEST_F(ScreenRequestTest, WithoutAViewThereIsNoBoxButTheHandlerRuns)
{
    api.server().setReply(kPath, R"({"result":0,"reason":"ok","lastbackup":"2014-05-06 09:07"})");
    ScreenRequest request(kType);
    QString last;
    // The reply's map keeps the server's other fields, so a handler can read more than result and
    // reason.
    request.send(nullptr, {}, [&](const ScreenRequest::Reply& reply, ScreenRequest::Ending&) {
        last = reply.map.value("lastbackup").toString();
    });
    EXPECT_FALSE(box());
    // The handler's own effect is the signal here, as there is no box whose ending could be
    // awaited.
    ASSERT_TRUE(until([&] { return !last.isEmpty(); }));
    EXPECT_EQ(last, QStringLiteral("2014-05-06 09:07"));
    EXPECT_FALSE(box());
}

// Work before the request and after its reply (a backup document made, a restore written)
// goes on behind the same box: shown ahead, taken over by the send, showing how far the work
// came, and ended by the handler's owner when the work is done.
TEST_F(ScreenRequestTest, TheBoxMayComeBeforeTheRequestAndStayAfterTheReply)
{
    api.server().setReply(kPath, R"({"result":0,"reason":"已恢复"})");
    ScreenRequest request(kType);
    // The box can be shown without a request; send must then reuse this same object, or two boxes
    // would cover the view.
    ui::ProgressHUD* early = request.showBox(view());
    ASSERT_TRUE(early);
    EXPECT_EQ(box(), early);
    // Setting a progress turns the box into a bar. The send below turns it back into the waiting
    // form, since the length of a request is not known.
    early->setProgress(0.4);
    EXPECT_EQ(early->mode(), ui::HUDMode::DeterminateBar);
    EXPECT_TRUE(early->isBlocking());

    // Setting later tells the helper not to end the box when the handler returns; whoever set it
    // must then call end, or the box goes on blocking the screen.
    request.send(view(), {{"data", QStringLiteral("x=1")}},
                 [](const ScreenRequest::Reply&, ScreenRequest::Ending& ending) { ending.later = true; });
    EXPECT_EQ(box(), early) << "the send takes the box over";
    EXPECT_EQ(early->mode(), ui::HUDMode::Indeterminate);
    ASSERT_TRUE(until([&] { return api.requestsTo(kPath) == 1; }));
    // Far longer than an ending stays, so a box still standing afterwards shows that no timer is
    // taking it down.
    h.advance(5000);
    ASSERT_TRUE(until([&] { return !request.isWaiting(); }));
    ASSERT_EQ(box(), early) << "the reply leaves the box to the handler's owner";
    EXPECT_FALSE(box()->showsOutcome());
    // The helper still hands out its box after the reply, although it is no longer waiting.
    request.box()->setProgress(0.8);
    EXPECT_DOUBLE_EQ(box()->progress(), 0.8);

    // Built by hand, since the reply's own ending was put off. The stay is counted from end, so
    // the box is gone 1500 ms later.
    ScreenRequest::Ending ending;
    ending.success = true;
    ending.text = QStringLiteral("已恢复");
    request.end(ending);
    ASSERT_TRUE(ended());
    EXPECT_EQ(box()->mode(), ui::HUDMode::Success);
    EXPECT_EQ(box()->labelText(), QStringLiteral("已恢复"));
    h.advance(1500);
    EXPECT_FALSE(box());
}
