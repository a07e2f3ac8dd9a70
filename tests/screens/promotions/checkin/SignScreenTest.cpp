// The daily check-in opened by page code 521 in the launched client, against the loopback
// API server on virtual time: the request, the wait counter, the outcome of each reply
// (minutes won, a repeat, a failure with and without the server's alert, a malformed reply,
// a reply after the wait), the heart, the records, a reply after the screen has gone, and
// how it looks.
#include "screens/promotions/PromotionScreensSupport.h"

#include "screens/common/SignRecord.h"
#include "screens/promotions/calendar/QmCalendarView.h"
#include "screens/promotions/checkin/GifMovieView.h"
#include "screens/promotions/checkin/SignFlow.h"
#include "screens/promotions/checkin/SignRecordViewController.h"
#include "screens/promotions/checkin/SignViewController.h"
#include "screens/promotions/invite/InviteFriendViewController.h"
#include "platform/Resources.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

using namespace promotions_test;
using pavo::test::UiHarness;

namespace {

// A missing record counts as 0 days, the same as a record that holds no dates, so a test can ask
// for 0 without caring whether the record was ever written.
int signedDays()
{
    const auto info = SignRecord::signRecordInfo();
    return info ? int(info->signDates.size()) : 0;
}

// The numbers fill the template in the order wait in seconds, minutes won, days. The expected text
// is built from the same localized template the client has, so a change of wording doesn't break
// the tests, but a change in the order of the placeholders' values does.
QString successText(int wait, int minutes, int days)
{
    return Resources::fillTemplate(Resources::localized("checkin_success_desc"),
                                   {QString::number(wait), QString::number(minutes), QString::number(days)});
}

class SignScreen : public PromotionScreenTest {
protected:
    // The reply set here is a check-in won with 3 minutes. The request goes out as soon as page
    // 521 opens, so a test that wants another reply or server mode must set it before it opens the
    // page.
    void SetUp() override
    {
        PromotionScreenTest::SetUp();
        api.server().setReply("check_in", R"({"result":0,"reason":"签到成功","sign_result":{"present_minute":3}})");
    }
    // The check-in opened, its request answered (virtual time stands meanwhile).
    SignViewController* open()
    {
        // The client is launched only once per test. That lets a test store its settings before
        // the first open(), and lets a loop over several replies reuse the running client.
        if (!s.delegate)
            launch();
        route("521");
        SignViewController* sign = top<SignViewController>();
        // A wrong screen on top gives null here and is reported by the caller's ASSERT_TRUE,
        // because a fatal gtest assertion can't be used in a function that returns a value.
        if (sign) {
            // Waiting for the reply does not move the virtual clock, so the wait counter still
            // stands at "0..." when open() returns and the tests count their seconds from there.
            EXPECT_TRUE(pumpUntil([&] { return !SignRequest::shareInstance().isPending(); }));
        }
        return sign;
    }
    // Null stands for a bar without a record button, or with an item of another type. The tests
    // use it both to prove the button is not there yet and to tap it.
    ui::Button* recordButton(SignViewController* sign)
    {
        return dynamic_cast<ui::Button*>(sign->navigationItem().rightBarButtonItem());
    }
};

} // namespace

TEST_F(SignScreen, ACheckInWonCountsTheWaitThenShowsTheMinutesTheCelebrationAndTheRecords)
{
    SignViewController* sign = open();
    ASSERT_TRUE(sign) << "page 521 opens the check-in";
    EXPECT_EQ(api.requestsTo("check_in"), 1);
    // The newest request is taken to be the check-in. This holds because open() returns as soon as
    // that request has been answered, before the test does anything that could send another.
    const auto request = api.server().requests().back();
    EXPECT_TRUE(request.signatureOk);
    EXPECT_EQ(request.form.at("data"), "") << "no request data";
    EXPECT_EQ(request.form.at("uid"), "10001");
    EXPECT_EQ(barTitle(sign), Resources::localized("checkin_title"));

    // The wait: 3 s configured by default, the outcome a second later.
    EXPECT_EQ(sign->rewardLab()->text(), "0...");
    EXPECT_FALSE(sign->rewardLab()->isHidden());
    EXPECT_TRUE(sign->heartButton()->isHidden());
    EXPECT_FALSE(sign->signRewardlab()->isHidden()) << "the minutes show as soon as the reply is in";
    EXPECT_EQ(sign->signRewardlab()->text(), QStringLiteral("3分钟"));
    EXPECT_FALSE(recordButton(sign)) << "the record button comes with the outcome";
    QStringList counted;
    // The texts are gathered and compared as one list, so a failure prints the whole sequence and
    // shows whether a second was skipped or repeated.
    for (int i = 0; i < 3; ++i) {
        s.h.advance(1000);
        counted << sign->rewardLab()->text();
    }
    EXPECT_EQ(counted, (QStringList{"1...", "2...", "3..."}));
    EXPECT_TRUE(sign->heartButton()->isHidden());
    // The counter reaches "3..." at 3000 ms and stays visible for one more second; the outcome
    // replaces it at 4000 ms. This is why the other tests with the default wait advance by 4000.
    s.h.advance(1000);
    EXPECT_TRUE(sign->rewardLab()->isHidden());
    EXPECT_FALSE(sign->heartButton()->isHidden());
    EXPECT_EQ(sign->signResultLab()->text(), Resources::localized("checkin_success_title"));
    // The first 3 is the wait, the second is present_minute from the reply set in SetUp, and 7
    // fills the place of the days. Of these the test's own data sets only the minutes.
    EXPECT_EQ(sign->signDescLab()->text(), successText(3, 3, 7));
    EXPECT_FALSE(sign->signTopImgView()->isHidden());
    ASSERT_TRUE(sign->playGifWeb());
    EXPECT_TRUE(sign->playGifWeb()->isPlaying()) << "the celebration plays";
    ASSERT_TRUE(recordButton(sign));
    EXPECT_EQ(recordButton(sign)->currentTitle(), QStringLiteral("记录"));
    EXPECT_EQ(signedDays(), 1);
    EXPECT_EQ(SignFlow::signState(), SignFlow::CheckedIn);

    // The records: the calendar with today marked.
    s.h.tap(recordButton(sign));
    s.h.finishAnimations();
    auto* list = top<SignRecordViewController>();
    ASSERT_TRUE(list);
    EXPECT_EQ(barTitle(list), QStringLiteral("领取记录"));
    ASSERT_TRUE(list->myCalendar());
    int marked = 0;
    // Each comparison adds 0 or 1, so the sum is the number of marked cells. One recorded day must
    // give exactly one, which also catches a day marked twice in the grid.
    for (QmCalendarCell* cell : list->myCalendar()->dayButtons())
        marked += cell->dateType() == QmCalendarCell::Special;
    EXPECT_EQ(marked, 1);
    EXPECT_FALSE(list->myCalendar()->canSelectedDate());
}

TEST_F(SignScreen, TheConfiguredWaitAndHeartAreTheServers)
{
    // The value is the first argument and the key the second. All three are stored before open(),
    // so the screen finds them when it is built.
    PublicFunction::setLocalDataString("5", "kSignFirstInLeftTime");
    PublicFunction::setLocalDataString(QStringLiteral("赚更多话费"), "kSignHeartTitle");
    PublicFunction::setLocalDataString("517", "kSignHeartTarget");
    SignViewController* sign = open();
    ASSERT_TRUE(sign);
    // With a wait of 5 the counter shows "5..." at 5000 ms and the outcome comes at 6000 ms, the
    // same extra second as with the default wait of 3.
    s.h.advance(5000);
    EXPECT_EQ(sign->rewardLab()->text(), "5...");
    EXPECT_TRUE(sign->heartButton()->isHidden());
    s.h.advance(1000);
    EXPECT_FALSE(sign->heartButton()->isHidden()) << "the outcome after 6 s";
    EXPECT_EQ(sign->heartButton()->currentTitle(), QStringLiteral("赚更多话费"));

    // The heart beats: its pictures alternate every half second, its frame stays.
    const QRectF frame = sign->heartButton()->frame();
    QList<bool> phases;
    for (int i = 0; i < 4; ++i) {
        s.h.advance(500);
        phases << sign->isBigHeart();
        EXPECT_EQ(sign->heartButton()->frame(), frame);
    }
    // Which picture comes first is left open: the first phase is compared with itself, and only
    // the alternation after it is fixed. Both true, false, true, false and its opposite pass.
    EXPECT_EQ(phases, (QList<bool>{phases[0], !phases[0], phases[0], !phases[0]}));
    EXPECT_FALSE(sign->heartButton()->currentBackgroundImage().isNull());

    // The tap must do two things: log the click, and open the page named by the stored target 517,
    // which is the invitation screen.
    s.h.tap(sign->heartButton());
    s.h.finishAnimations();
    EXPECT_TRUE(analytics->entries().contains("CheckIn_click_heart"));
    EXPECT_TRUE(top<InviteFriendViewController>()) << "the heart's page, 517";
}

TEST_F(SignScreen, EachReplyHasItsOutcome)
{
    const struct {
        const char* what;
        const char* reply;
        QString title;      // after the wait
        // Null and empty differ here. A null string leaves the minutes unchecked, while
        // QString("") demands that the label be empty, as it must be when the day was already
        // checked in.
        QString reward;
        bool celebrates;
        QString alert;      // "" for none
        // The days on record once the outcome shows. A repeat expects 1 although it wins nothing:
        // the cleanup at the end of each case has emptied the record, so the day must come from
        // the repeat's own reply.
        int records;
    } cases[] = {
        {"again the same day", R"({"result":1,"reason":"今天已经签过到了","sign_result":{"present_minute":0}})",
         QStringLiteral("重复签到!"), QString(""), true, QString(), 1},
        {"result 11 with a reason", R"({"result":11,"reason":"今日签到名额已满"})", QStringLiteral("网络不给力，请稍后再试!"),
         QString(), false, QStringLiteral("今日签到名额已满"), 0},
        {"result 11 with a null reason", R"({"result":11,"reason":null})", QStringLiteral("网络不给力，请稍后再试!"), QString(),
         false, QStringLiteral("系统繁忙，请稍后再试"), 0},
        {"result 2", R"({"result":2,"reason":"失败"})", QStringLiteral("网络不给力，请稍后再试!"), QString(), false, QString(), 0},
        {"no sign_result", R"({"result":0,"reason":"ok"})", Resources::localized("checkin_success_title"), QStringLiteral("0分钟"),
         true, QString(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        api.server().setReply("check_in", c.reply);
        SignViewController* sign = open();
        ASSERT_TRUE(sign);
        // The alert is looked for before the clock moves, since it comes with the reply and not
        // with the outcome after the wait. It is tapped away so that it can't be counted in a
        // later case.
        if (!c.alert.isEmpty()) {
            ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
            ui::AlertView* alert = ui::AlertView::visibleAlerts().first();
            EXPECT_TRUE(alert->title().isEmpty());
            EXPECT_EQ(alert->message(), c.alert);
            EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("我知道了"));
            ASSERT_TRUE(pavo::test::tapAlertButton(s.h, 0));
        } else {
            EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
        }
        if (!c.celebrates) {
            EXPECT_TRUE(recordButton(sign)) << "a failure puts the record button up at once";
        }
        s.h.advance(4000);
        EXPECT_EQ(sign->signResultLab()->text(), c.title);
        if (!c.reward.isNull()) {
            EXPECT_EQ(sign->signRewardlab()->text(), c.reward);
        }
        // There may be no player at all after a failure, so a null pointer counts as not playing.
        EXPECT_EQ(sign->playGifWeb() && sign->playGifWeb()->isPlaying(), c.celebrates);
        EXPECT_EQ(signedDays(), c.records);
        // Back to the dial tab; the next case starts afresh.
        nav()->popToRootViewControllerAnimated(false);
        s.h.finishAnimations();
        // Without this the recorded day would carry over: the repeat leaves 1 day, and the
        // following case expects 0. The value kept for the user under its own key is reset as
        // well, since removing the file does not touch it.
        QFile::remove(SignRecord::recordFilePath("10001"));
        PublicFunction::setLocalIdDataValue(QVariant(), PublicFunction::userKey("10001", "kSignFirstOneDay"));
    }
}

TEST_F(SignScreen, AMalformedReplyIsAFailureAndAReplyAfterTheWaitReplacesTheNetworkText)
{
    api.server().setMode("check_in", localplatform::ApiServer::Mode::Garbage);
    SignViewController* sign = open();
    ASSERT_TRUE(sign);
    s.h.advance(4000);
    EXPECT_EQ(sign->signResultLab()->text(), QStringLiteral("网络不给力，请稍后再试!"));
    EXPECT_TRUE(sign->signTopImgView()->isHidden());
    EXPECT_EQ(SignFlow::signState(), SignFlow::FirstVisit) << "a failure before any check-in: the first visit still";
    EXPECT_EQ(signedDays(), 0);
    nav()->popToRootViewControllerAnimated(false);
    s.h.finishAnimations();

    // The platform answers only after the wait: the network text first, then the outcome.
    api.server().setMode("check_in", localplatform::ApiServer::Mode::Stall);
    api.server().setReply("check_in", R"({"result":0,"reason":"签到成功","sign_result":{"present_minute":5}})");
    // open() can't be used here. It waits until no request is pending, and a stalled reply keeps
    // the request pending for as long as the server holds it.
    route("521");
    sign = top<SignViewController>();
    ASSERT_TRUE(sign);
    // The count is 2 because the malformed reply above also answered a request. The clock may move
    // only after the server has this one, so that the wait runs out with a reply truly
    // outstanding.
    ASSERT_TRUE(pumpUntil([&] { return api.requestsTo("check_in") == 2; }));
    s.h.advance(4000);
    EXPECT_EQ(sign->signResultLab()->text(), QStringLiteral("网络不给力，请稍后再试!"));
    EXPECT_FALSE(sign->heartButton()->isHidden());
    api.server().setMode("check_in", localplatform::ApiServer::Mode::Normal);
    api.server().releaseStalled();
    ASSERT_TRUE(pumpUntil([&] { return !SignRequest::shareInstance().isPending(); }));
    s.h.settle();
    EXPECT_EQ(sign->signResultLab()->text(), Resources::localized("checkin_success_title"));
    EXPECT_EQ(sign->signRewardlab()->text(), QStringLiteral("5分钟"));
    EXPECT_TRUE(sign->playGifWeb() && sign->playGifWeb()->isPlaying());
    EXPECT_EQ(signedDays(), 1);
}

TEST_F(SignScreen, AReplyAfterTheScreenHasGoneIsRecordedAndShownNowhere)
{
    api.server().setMode("check_in", localplatform::ApiServer::Mode::Stall);
    launch();
    route("521");
    // A weak pointer watches the screen without keeping it alive. The shared pointer that lock()
    // makes in the next line lasts only for that statement, so it can't hold the screen either.
    std::weak_ptr<ui::ViewController> screen = nav()->viewControllers().back();
    ASSERT_TRUE(dynamic_cast<SignViewController*>(screen.lock().get()));
    // The request has to reach the server before the screen is left; otherwise there would be no
    // held reply to release afterwards.
    ASSERT_TRUE(pumpUntil([&] { return api.requestsTo("check_in") == 1; }));
    s.h.backButton();
    s.h.finishAnimations();
    s.h.settle();
    EXPECT_TRUE(screen.expired()) << "the screen has gone";
    api.server().setMode("check_in", localplatform::ApiServer::Mode::Normal);
    api.server().releaseStalled();
    // The pending request belongs to the shared SignRequest and not to the screen, so it can still
    // finish, and its day be recorded, when the screen is destroyed.
    ASSERT_TRUE(pumpUntil([&] { return !SignRequest::shareInstance().isPending(); }));
    EXPECT_EQ(signedDays(), 1) << "the server credited the minutes: they are recorded";
    EXPECT_EQ(SignFlow::signState(), SignFlow::CheckedIn);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
}

TEST_F(SignScreen, ItLooksLikeACheckInWon)
{
    SignViewController* sign = open();
    ASSERT_TRUE(sign);
    s.h.advance(4000);
    s.h.finishAnimations();
    const QImage img = s.h.grab();
    s.h.savePng("checkin-won");
    const QRectF top = windowRect(sign->signTopImgView());
    EXPECT_NEAR(top.width(), 320, 0.5);
    // The margins of 100 at both sides leave the middle 120 of the 320 points, where the picture's
    // own colour dominates. Filled areas must reach a large share, here 0.4, while the text checks
    // below ask for only 2 or 3 percent because glyphs cover little of their labels.
    EXPECT_GT(UiHarness::share(img, top.adjusted(100, 0, -100, 0), QColor(242, 125, 60), 40), 0.4) << "the orange of a check-in won";
    const QRectF reward = windowRect(sign->signRewardlab());
    EXPECT_GT(UiHarness::share(img, reward.adjusted(100, 6, -100, -6), QColor(255, 243, 193), 30), 0.03) << "the cream minutes";
    const QRectF result = windowRect(sign->signResultLab());
    EXPECT_GT(UiHarness::share(img, result.adjusted(90, 2, -90, -2), QColor(107, 75, 43), 60), 0.03) << "the brown title";
    const QRectF heart = windowRect(sign->heartButton());
    EXPECT_GT(UiHarness::share(img, heart.adjusted(8, 8, -8, -8), QColor(226, 80, 80), 50), 0.3) << "the red heart";
    EXPECT_GT(UiHarness::share(img, heart.adjusted(10, 20, -10, -20), QColor(255, 243, 193), 40), 0.02) << "its title";
    // The description lies between the title and the heart, clear of both.
    EXPECT_LT(result.bottom(), windowRect(sign->signDescLab()).top() + 1);
}
