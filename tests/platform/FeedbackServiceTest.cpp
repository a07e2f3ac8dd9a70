// The feedback layer against the demo operator's feedback service on loopback: a post and
// the fetch that shows it with the support's reply, one post at a time, the deadline of a
// fetch that never ends, and answers that are not a conversation.
#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoFeedback.h"
#include "platform/DeviceInfo.h"
#include "platform/Clock.h"
#include "platform/FeedbackService.h"
#include "platform/Scheduler.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <gtest/gtest.h>

using localplatform::DemoFeedback;

namespace {

// The demo operator and the service are both given this key; the refusal test changes only the
// service's side.
constexpr char kAppKey[] = "5f28bcfb72a789123ef1d9bd";

// Keeps one entry for each fetch or post that ended. An empty string means success and any other
// text is the error, so the list sizes count the ends and the entries tell how they went.
class Heard final : public FeedbackDelegate {
public:
    void feedbackDidFetch(const QString& error) override { fetches << error; }
    void feedbackDidPost(const QString& error) override { posts << error; }
    QStringList fetches, posts;
};

class FeedbackServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scheduler::install(scheduler);
        DeviceInfo::install(device);
        ASSERT_TRUE(demo.start());
        service.setServiceURL(QUrl(QString::fromStdString(demo.baseUrl())));
        service.setAppKey(kAppKey);
        service.setDelegate(&heard);
    }
    void TearDown() override
    {
        // heard is declared after service and so is destroyed before it. Clearing the delegate
        // first also keeps anything that ends while the demo stops from being reported.
        service.setDelegate(nullptr);
        demo.stop();
        DeviceInfo::install(nullptr);
        Scheduler::install(nullptr);
    }
    // Two things have to turn for an answer to arrive: Qt's events, which carry the loopback
    // traffic, and the jobs queued on the virtual scheduler. Virtual time stays put meanwhile, so
    // a request's deadline passes only when a test advances the scheduler.
    bool until(const std::function<bool()>& done, int ms = 5000)
    {
        return pavo::test::pumpEventsUntil(done, [this] { scheduler->runPending(); }, ms);
    }

    static QVariantMap message(const QString& text)
    {
        return {{"content", text},
                {"remark", QVariantMap{{QStringLiteral("mac地址"), "DEVICE"}}},
                {"contact", QVariantMap{{"uid", "10001"}, {QStringLiteral("手机号"), ""}}}};
    }

    // The scheduler is built from the clock, and members are initialised in the order they are
    // declared, so the clock has to stay above it.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>(clock);
    std::shared_ptr<FixedDeviceInfo> device = std::make_shared<FixedDeviceInfo>();
    DemoFeedback demo{kAppKey};
    FeedbackService service;
    Heard heard;
};

} // namespace

TEST_F(FeedbackServiceTest, APostedMessageComesBackWithTheSupportsReply)
{
    ASSERT_TRUE(service.post(message(QStringLiteral("通话有回声"))));
    // The refusal is the return value alone: the delegate hears one end, that of the first post,
    // and the operator receives one message.
    EXPECT_FALSE(service.post(message(QStringLiteral("第二条")))) << "one post at a time";
    ASSERT_TRUE(until([&] { return heard.posts.size() == 1; }));
    EXPECT_EQ(heard.posts, QStringList{""});
    ASSERT_EQ(demo.received().size(), 1u) << "the second tap sent nothing";
    const auto got = demo.received()[0];
    EXPECT_EQ(got.deviceId, device->deviceId_.toStdString());
    EXPECT_EQ(got.content, "通话有回声");
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(got.contactJson)).toVariant().toMap(),
              (QVariantMap{{"uid", "10001"}, {QStringLiteral("手机号"), ""}}));

    service.sync();
    service.sync();  // one fetch at a time: the second is answered by the first's end
    ASSERT_TRUE(until([&] { return !heard.fetches.isEmpty(); }));
    EXPECT_EQ(heard.fetches, QStringList{""});
    EXPECT_EQ(demo.fetches(), 1);
    // The user's own message comes first and the support's reply after it, told apart by "type".
    const auto list = service.topicAndReplies();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value("type").toString(), "user");
    EXPECT_EQ(list[0].value("content").toString(), QStringLiteral("通话有回声"));
    EXPECT_EQ(list[1].value("type").toString(), "dev_reply");
    EXPECT_EQ(list[1].value("content").toString().toStdString(), DemoFeedback::replyTo(""));
    EXPECT_FALSE(list[1].value("datetime").toString().isEmpty());
}

TEST_F(FeedbackServiceTest, AFetchThatNeverEndsEndsAtItsDeadlineAndKeepsTheList)
{
    service.post(message("a"));
    ASSERT_TRUE(until([&] { return heard.posts.size() == 1; }));
    // A fetch that succeeds fills the list with two entries, so the last size check can show that
    // the failed fetch did not empty it.
    service.sync();
    ASSERT_TRUE(until([&] { return heard.fetches.size() == 1; }));
    ASSERT_EQ(service.topicAndReplies().size(), 2);

    demo.setHoldFetches(true);
    service.sync();
    // The request must have reached the operator before time moves; otherwise the deadline could
    // pass on a fetch that was never held.
    ASSERT_TRUE(until([&] { return demo.fetches() == 2; }));
    // One millisecond short of the limit the fetch is still running; the next one ends it with an
    // error.
    scheduler->advance(FeedbackService::kRequestTimeoutMs - 1);
    EXPECT_EQ(heard.fetches.size(), 1);
    EXPECT_TRUE(service.isFetching());
    scheduler->advance(1);
    ASSERT_EQ(heard.fetches.size(), 2);
    EXPECT_FALSE(heard.fetches[1].isEmpty());
    EXPECT_FALSE(service.isFetching());
    EXPECT_EQ(service.topicAndReplies().size(), 2);
    demo.releaseFetches();
}

TEST_F(FeedbackServiceTest, RefusalsAndAnswersThatAreNoConversationAreErrors)
{
    localplatform::ApiServer other(localplatform::ApiServer::testKeys());
    ASSERT_TRUE(other.start());
    // The page is valid JSON with result 0, but its "list" is an object where an array is needed.
    other.setPageHandler("/list", [](const localplatform::ReceivedRequest&) {
        return localplatform::ApiServer::Page{200, "application/json", R"({"result":0,"list":{"no":"array"}})", {}};
    });
    // The settings are not put back between cases: the wrong key stays in force for those after
    // the first, and each address replaces the one before.
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"wrong application key", [&] { service.setAppKey("wrong"); }},
        {"not a list", [&] { service.setServiceURL(QUrl(QString::fromStdString(other.baseUrl()))); }},
        {"nobody there", [&] { service.setServiceURL(QUrl("http://127.0.0.1:1")); }},
        {"no address", [&] { service.setServiceURL(QUrl()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.fetches.clear();
        heard.posts.clear();
        c.arrange();
        service.sync();
        ASSERT_TRUE(until([&] { return !heard.fetches.isEmpty(); }));
        EXPECT_FALSE(heard.fetches[0].isEmpty());
        EXPECT_TRUE(service.topicAndReplies().isEmpty());
        // The post is accepted even when there is no address to send to; the failure comes later,
        // through the delegate.
        EXPECT_TRUE(service.post(message("x")));
        ASSERT_TRUE(until([&] { return !heard.posts.isEmpty(); }));
        EXPECT_FALSE(heard.posts[0].isEmpty());
    }
    other.stop();
}
