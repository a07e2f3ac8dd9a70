// The tour's check-in and share steps (src/screens/promotions/checkin/CheckInTourSteps.h) over the harness
// in the launched client, against the loopback API server answering as the demo operator
// does: the same code the tour of ./run runs.
#include "PromotionScreensSupport.h"

#include "platform/MessageComposer.h"
#include "screens/promotions/checkin/CheckInTourSteps.h"

#include <QDir>

using namespace promotions_test;

namespace {

class CheckInTourTest : public PromotionScreenTest {
protected:
    // The steps, one after the other, each of them passing.
    void runTheSteps()
    {
        auto composer = std::make_shared<RecordingMessageComposer>();
        composer->setMessageHandler("sms-program.desktop");
        MessageComposer::install(composer);
        api.server().setReply("check_in", R"({"result":0,"reason":"签到成功","sign_result":{"present_minute":3}})");
        api.server().setReply("bounty/award_money", R"({"result":0,"reason":"查询成功","money":1250})");
        PublicFunction::setLocalDataString("517", "kSignHeartTarget");
        PublicFunction::setLocalDataString(QStringLiteral("赚更多话费"), "kSignHeartTitle");
        PublicFunction::setLocalDataString(QStringLiteral("我在用Pavo电话打电话，省钱又清晰。"), "kShareMessageContent");
        PavoClientDelegate& d = launch();

        QString pictures = qEnvironmentVariable("PAVO_TEST_ARTIFACTS");
        if (pictures.isEmpty())
            pictures = QDir::tempPath();
        pictures += "/pavo-checkin-tour";
        QDir().mkpath(pictures);
        pavo::test::HarnessTour tour(s.h, d.pavoTabBarController().get(), pictures);
        EXPECT_TRUE(checkInTourSteps(tour, &api.server())) << tour.lines.join('\n').toStdString();
        EXPECT_EQ(tour.passed, (QStringList{"checkin-page", "checkin-won", "checkin-records", "checkin-reminder-time",
                                            "checkin-reminder", "share-invite", "share-award", "share-sms", "share-panel"}));
        EXPECT_EQ(api.requestsTo("check_in"), 1);
        EXPECT_EQ(api.requestsTo("bounty/award_money"), 1);
        EXPECT_EQ(nav()->viewControllers().size(), 1u) << "back on the dial tab";
        MessageComposer::install(nullptr);
    }
};

} // namespace

TEST_F(CheckInTourTest, TheTourStepsShowTheCheckInItsRecordsTheReminderTheInvitationAndTheSharePanel)
{
    runTheSteps();
}

TEST_F(CheckInTourTest, TheReminderStepsHoldWhenItIsHalfPastEightAlready)
{
    // The time chooser opens on the present: at 08:30 and some seconds no wheel needs
    // turning, and the chooser keeps those seconds. The steps judge 08:30 as the wheels
    // show it, and failed at that minute of the day.
    s.h.clock().setNow(QDateTime(QDate(2026, 3, 18), QTime(8, 30, 37), QTimeZone("Asia/Shanghai")));
    runTheSteps();
}
