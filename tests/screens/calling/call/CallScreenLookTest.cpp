// How the calling screens look: the direct call with its boards, the keypad, the call-back
// view, the daily tip and the system-message pop-up, drawn offscreen. Each picture is
// written beside the test's failure pictures (PAVO_TEST_ARTIFACTS) and its colours checked
// where the screen's parts must be.
#include "CallingTestSupport.h"

#include "app/dialogs/SystemAlertView.h"
#include "call/CallManager.h"
#include "core/SettingKeys.h"
#include "ui/Button.h"
#include "ui/Label.h"

using namespace calling_test;
using pavo::test::UiHarness;

namespace {

// picture() lets animations finish before it saves and returns the image, so the colour checks see
// the resting layout. They compare the share of matching pixels in a rectangle with a minimum
// between 0 and 1.
class CallScreenLookTest : public CallingTest {
protected:
    QImage picture(const QString& name)
    {
        h.finishAnimations();
        h.settle();
        const QString path = h.savePng(QStringLiteral("look-") + name);
        std::printf("picture: %s\n", qPrintable(path));
        return h.grab();
    }
};

} // namespace

TEST_F(CallScreenLookTest, DirectCallWithBoardsAndKeypad)
{
    auto screen = call("13800138000", QStringLiteral("张三"), 7);
    ASSERT_TRUE(screen);
    // The call's timers must be running before the engine event is fed in by hand below.
    ASSERT_TRUE(until([&] { return screen->hasRunningTimers(); }));
    CallManager::CallManagerEventCallback(ENGINE_EVENT_CALL_PROGRESS, ENGINE_CALL_CONNECTED, "Connected.", 200);
    h.settle();
    // 65000 ms of connected time is one minute and five seconds, hence the 01:05 expected below.
    h.advance(65000);
    QImage img = picture("direct-call");
    EXPECT_GT(UiHarness::share(img, QRectF(0, 0, 320, 20), QColor(48, 119, 205)), 0.9) << "the blue top panel";
    EXPECT_GT(UiHarness::share(img, QRectF(0, 200, 10, 200), QColor(246, 246, 246)), 0.9) << "the light body";
    // Only the letters are yellow, so 2% of the label's area is enough; the extra argument 40
    // loosens the colour match.
    EXPECT_GT(UiHarness::share(img, screen->callStateLbl()->frame(), QColor(253, 230, 74), 40), 0.02) << "yellow state";
    EXPECT_EQ(screen->callTimeLbl()->text(), QStringLiteral("01:05"));
    // The hang-up button is red.
    const QRectF hangup = screen->bigHangUpBtn()->frame();
    // The sample is inset by 20 at the sides and 10 at top and bottom to stay off the button's
    // edges, and half is enough because other colours may lie on the red.
    EXPECT_GT(UiHarness::share(img, hangup.adjusted(20, 10, -20, -10), QColor(226, 58, 54), 40), 0.5);

    // Picked by position, so reordering the function board's children would tap another button.
    h.tap(screen->functionBoardView()->subviews().at(2));  // the keypad button
    h.advance(120);
    // Saved directly, 120 ms after the tap, because picture() would finish the animation and lose
    // the half-way state.
    h.savePng(QStringLiteral("look-direct-call-flip"));
    h.finishAnimations();
    // The outer loop goes over the tags, so the keys are pressed as 1, 3, 8 whatever order the
    // board holds them in, and the name label must then read 138.
    for (int tag : {1, 3, 8})
        for (QWidget* w : ui::viewOf(screen->numberBoardView())->subviews())
            if (ui::viewOf(w)->tag() == tag)
                h.tap(w);
    img = picture("direct-call-keypad");
    EXPECT_EQ(screen->callNameLbl()->text(), QStringLiteral("138"));
    EXPECT_GT(UiHarness::share(img, screen->smallHangUpBtn()->frame().adjusted(20, 10, -20, -10), QColor(226, 58, 54), 40),
              0.5);

    // The failure arrives on a call that is already connected; this last state is only saved as a
    // picture, with no colour check.
    CallManager::CallManagerEventCallback(ENGINE_EVENT_CALL_PROGRESS, ENGINE_CALL_PROGRESS, "Busy here", 486);
    h.settle();
    picture("direct-call-failed");
}

TEST_F(CallScreenLookTest, CallBackView)
{
    settings::dialModeType.setValue(0);
    auto screen = call("13800138000", QStringLiteral("李四"), 12);
    ASSERT_TRUE(screen);
    // Drawn without waiting for a server answer, so the checks cover only the view's fixed areas:
    // banner, middle panel and body.
    const QImage img = picture("call-back");
    EXPECT_GT(UiHarness::share(img, QRectF(0, 0, 320, 20), QColor(48, 119, 205)), 0.9) << "the blue banner";
    EXPECT_GT(UiHarness::share(img, QRectF(0, 380, 10, 90), QColor(52, 52, 52)), 0.9) << "the dark body";
    EXPECT_GT(UiHarness::share(img, QRectF(40, 180, 240, 10), Qt::white), 0.9) << "the white middle panel";
}

TEST_F(CallScreenLookTest, DailyTipAndSystemMessage)
{
    // Set before call(), since the tip has to be on screen by the time the picture is taken.
    settings::directCallDate.setValue("2025-12-31");
    call("13800138000");
    picture("direct-call-tip");

    h.tap(tipView()->backButton());
    h.settle();
    // The call screen may or may not exist once the tip is dismissed; if it does, it is hung up so
    // that the pop-up is not drawn over a running call.
    if (auto screen = CallWrapper::shareCallWrapper().callViewController())
        screen->clickHangupBtn();
    h.advance(100);
    auto* popUp = new SystemAlertView(QStringLiteral("充值优惠"),
                                      QStringLiteral("本周充值100元送30元通话费，活动截止到本月底，快来参加吧！"),
                                      QStringLiteral("去看看"), QStringLiteral("2000"), nullptr);
    h.window().addOverlay(popUp, ui::Window::LevelAlert);
    popUp->show();
    const QImage img = picture("system-message");
    const QRectF card = popUp->normalRect();
    // Measured from the card's own frame, so the check follows the card if it moves, but it needs
    // the card to be at least 260 high.
    EXPECT_GT(UiHarness::share(img, QRectF(card.x() + 20, card.y() + 250, 200, 10), Qt::white), 0.9) << "the card";
    // A strip near the window's left edge, beyond the card; the tolerance of 30 accepts near-black
    // as well as pure black.
    EXPECT_GT(UiHarness::share(img, QRectF(2, 200, 10, 100), QColor(0, 0, 0), 30), 0.9) << "the dark outside";
}
