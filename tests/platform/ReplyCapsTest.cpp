// The services the client talks to besides the platform's API (the feedback service, the
// application store, the QQ provider's token and user addresses) hold each answer to their
// cap where the bytes arrive: a peer on loopback that sends a body without end costs a few
// megabytes past the cap, never the body, whether the main thread idles in its event loop
// or turns it only twice a second (a long start-up, a large address book being sorted).
#include "localplatform/api/HostileHttpServer.h"
#include "platform/DeviceInfo.h"
#include "platform/FeedbackService.h"
#include "platform/QQSignIn.h"
#include "support/VirtualTime.h"
#include "platform/StorePurchase.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr long long kOneGigabyte = 1024LL * 1024 * 1024;
// What may pass a cap before the client stops: its read buffer and the kernel's socket
// buffers on both ends, with room to spare. A reader that takes the body takes gigabytes.
constexpr long long kSlack = 32LL * 1024 * 1024;
constexpr char kReplyCapsAppId[] = "100000001";

class FeedbackHeard final : public FeedbackDelegate {
public:
    void feedbackDidFetch(const QString& error) override { errors << error; }
    QStringList errors;
};

class StoreHeard final : public StoreProductsRequestDelegate {
public:
    void productsRequestDidReceiveResponse(StoreProductsRequest&, const QList<StoreProduct>&,
                                           const QStringList&) override
    {
        answers << "products";
    }
    void requestDidFailWithError(StoreProductsRequest&, const StoreError&) override { answers << "failed"; }
    QStringList answers;
};

class QQHeard final : public QQSignInDelegate {
public:
    void qqSignInDidLogin() override { answers << "login"; }
    void qqSignInDidNotLogin(bool cancelled) override { answers << (cancelled ? "cancelled" : "failed"); }
    void qqSignInDidNotNetWork() override { answers << "no network"; }
    void qqSignInGetUserInfoResponse(const QQUserInfoResponse& r) override { answers << r.errorMessage; }
    QStringList answers;
};

// A page that the test answers itself: the provider's redirect with the code.
class KeptPage final : public QQAuthorizationPage {
public:
    std::unique_ptr<Handle> open(const QUrl& url, const QString&, QObject*, Finish f) override
    {
        asked = url;
        finish = std::move(f);
        return std::make_unique<Handle>();
    }
    QUrl asked;
    Finish finish;
};

class ReplyCapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeviceInfo::install(device);
        QQSignIn::setAuthorizationPage(page);
        ASSERT_TRUE(hostile.start());
    }
    void TearDown() override
    {
        hostile.stop();
        QQSignIn::setAuthorizationPage(nullptr);
        DeviceInfo::install(nullptr);
    }
    QUrl at(const std::string& path) const { return QUrl(QString::fromStdString(hostile.baseUrl() + path)); }
    // The main thread turns its loop as fast as events come, or (busy) every 500 ms.
    bool until(const std::function<bool()>& done, int ms = 30000)
    {
        return pavo::test::pumpEventsUntil(done, [this] {
            scheduler->runPending();
            if (busy)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }, ms);
    }
    void expectEachServiceCut();

    pavo::test::VirtualTime time;
    const std::shared_ptr<ManualClock>& clock = time.clock;
    const std::shared_ptr<VirtualScheduler>& scheduler = time.scheduler;
    std::shared_ptr<FixedDeviceInfo> device = std::make_shared<FixedDeviceInfo>();
    std::shared_ptr<KeptPage> page = std::make_shared<KeptPage>();
    localplatform::HostileHttpServer hostile;
    bool busy = false;
};

} // namespace

TEST_F(ReplyCapsTest, AnEndlessAnswerIsCutSoonAfterTheCapOfEachService) { expectEachServiceCut(); }

TEST_F(ReplyCapsTest, AnEndlessAnswerIsCutAtItsCapWhileTheMainThreadIsBusy)
{
    busy = true;
    expectEachServiceCut();
}

void ReplyCapsTest::expectEachServiceCut()
{
    FeedbackService feedback;
    FeedbackHeard feedbackHeard;
    feedback.setServiceURL(at("/feedback"));
    feedback.setDelegate(&feedbackHeard);
    StoreHeard storeHeard;
    StoreProductsRequest products({"pavo.store.6"});
    products.setDelegate(&storeHeard);
    QQHeard qqHeard;
    QQSignIn qq({kReplyCapsAppId, at("/qq/authorize"), at("/qq/token"), at("/qq/user")}, &qqHeard);

    struct Case {
        const char* what;
        std::string path;
        qint64 cap;
        std::function<void()> start;
        std::function<bool()> ended;
        std::function<void()> check;
    } cases[] = {
        {"feedback list", "/feedback/list", FeedbackService::kMaxReplyBytes, [&] { feedback.sync(); },
         [&] { return !feedbackHeard.errors.isEmpty(); },
         [&] {
             EXPECT_EQ(feedbackHeard.errors.value(0),
                       QString::fromUtf8(FeedbackService::kTooLongText).arg(1));
         }},
        {"store products", "/store/products", 1024 * 1024,
         [&] {
             StorePaymentQueue::setStoreURL(at("/store"));
             products.start();
         },
         [&] { return !storeHeard.answers.isEmpty(); },
         [&] { EXPECT_EQ(storeHeard.answers, QStringList{"failed"}); }},
        {"QQ token exchange", "/qq/token", QQSignIn::kMaxReplyBytes,
         [&] {
             ASSERT_TRUE(qq.authorize({"get_simple_userinfo"}));
             const QString state = QUrlQuery(page->asked).queryItemValue("state");
             page->finish(QQAuthorizationPage::Outcome::Redirected,
                          QUrl("tencent100000001://auth?code=abc&state=" + state));
         },
         [&] { return !qqHeard.answers.isEmpty(); },
         // The provider answered, with too much: a sign-in that failed, not a network down.
         [&] { EXPECT_EQ(qqHeard.answers, QStringList{"failed"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostile.serveEndless(c.path, R"({"result":0,"list":[{"content":")", kOneGigabyte);
        c.start();
        ASSERT_TRUE(until(c.ended));
        c.check();
        // The connection is closed, not left open with the rest unread. The server counts a
        // chunk once its write returns, which may be after the client has read it: the count
        // is whole only once the stream has ended.
        EXPECT_TRUE(until([&] { return hostile.streaming() == 0; }));
        const long long taken = hostile.bytesTaken(c.path);
        EXPECT_GT(taken, c.cap);
        EXPECT_LT(taken, c.cap + kSlack) << taken << " bytes read for an answer capped at " << c.cap;
    }
    feedback.setDelegate(nullptr);
    StorePaymentQueue::setStoreURL(QUrl());
}
