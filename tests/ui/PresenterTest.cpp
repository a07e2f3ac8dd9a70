// The foundation's alerts as in-window alerts; the foundation's view functions; the
// handset services' desktop and recording backends.
#include "core/PavoCommonFun.h"
#include "core/PublicFunction.h"
#include "platform/HandsetServices.h"
#include "platform/NotificationCenter.h"
#include "platform/SoundPlayer.h"
#include "support/UiHarness.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/WindowAlertPresenter.h"

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

namespace {
// Tests the joins between the foundation code and the user interface: message boxes that become
// alerts in the window, helper functions that draw or build views, and the handset services' two
// backends. Backends are installed globally, so the tests that install one take it out again at
// the end. Delegate records the tag and button index of a click, the pair by which a caller tells
// its boxes apart. Alerts are animated, so tests run the animations out before they inspect or tap
// one.
struct Delegate : AlertDelegate {
    QList<std::pair<int, int>> clicked;
    void alertClickedButtonAtIndex(int tag, int index) override { clicked.append({tag, index}); }
};
// Removal sits in the destructor so that it also happens when a failed ASSERT leaves the test
// early. Declared after the harness, it is destroyed before the window goes.
struct PresenterScope {
    PresenterScope() { installWindowAlertPresenter(); }
    ~PresenterScope() { AlertPresenter::install(nullptr); }
};
} // namespace

TEST(Presenter, MessageBoxesBecomeInWindowAlerts)
{
    UiHarness h;
    PresenterScope scope;
    Delegate d;
    PublicFunction::ShowMessageBox(123, "提示", "没有安装钱包", "确定", &d);
    h.finishAnimations();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView* a = AlertView::visibleAlerts().first();
    EXPECT_EQ(a->tag(), 123);
    EXPECT_EQ(a->numberOfButtons(), 1);
    h.tap(a->buttonAtIndex(0));
    EXPECT_EQ(d.clicked, (QList<std::pair<int, int>>{{123, 0}}));

    PublicFunction::ShowMessageBox(10009, "提示", "就要过期了", "立即更新", "取消", &d);
    h.finishAnimations();
    // The tap on the first box has closed it, so first() is the new alert; were the old one still
    // up, it would be found instead.
    a = AlertView::visibleAlerts().first();
    h.tap(a->buttonAtIndex(1));
    // Buttons are numbered in the order given: 立即更新 is 0 and 取消 is 1.
    EXPECT_EQ(d.clicked.last(), (std::pair<int, int>{10009, 1}));
}

TEST(Presenter, MessageBoxFromAnotherThreadShowsOnTheMainThread)
{
    UiHarness h;
    PresenterScope scope;
    std::thread t([] { PublicFunction::ShowMessageBox(1, "t", "from a worker", "ok", nullptr); });
    // The worker finishes while the main thread is blocked here, so the call does not wait for the
    // alert to appear. The alert is still absent after the join and comes up once settle lets the
    // main thread handle its events.
    t.join();
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    h.settle();
    h.finishAnimations();
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1);
    h.key(Qt::Key_Escape);
    h.finishAnimations();
}

TEST(Presenter, ProcessBoxHasItsSizeSpinnerAndIsDismissed)
{
    UiHarness h;
    PresenterScope scope;
    // The returned object is the means to close the box, which has no buttons to tap.
    auto progress = PublicFunction::ShowProcessBox(7, QStringLiteral("正在备份..."), nullptr);
    h.finishAnimations();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView* a = AlertView::visibleAlerts().first();
    EXPECT_EQ(a->tag(), 7);
    EXPECT_EQ(a->numberOfButtons(), 0);
    // Centred across the 320 wide window: (320 - 279) / 2 = 20.5.
    EXPECT_EQ(a->box()->frame(), QRectF(20.5, 145, 279, 150));
    EXPECT_EQ(a->titleLabel()->text(), QStringLiteral("正在备份..."));
    progress->dismiss();
    h.finishAnimations();
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST(Presenter, TransformViewToImageIsAPictureOfTheBounds)
{
    UiHarness h;
    auto* v = new View(QRectF(10, 10, 50, 30));
    v->setBackgroundColor(Qt::red);
    auto* inner = new View(QRectF(0, 0, 10, 10));
    inner->setBackgroundColor(Qt::blue);
    v->addSubview(inner);
    h.window().addSubview(v);
    // The view lies at (10, 10) in the window, but the picture starts at its own corner: pixel (5,
    // 5) falls in the blue child and (30, 20) in the red around it.
    const QImage img = PublicFunction::transformViewToImage(v);
    EXPECT_EQ(img.size(), QSize(50, 30));
    EXPECT_TRUE(UiHarness::near(img.pixelColor(30, 20), Qt::red));
    EXPECT_TRUE(UiHarness::near(img.pixelColor(5, 5), Qt::blue));
}

TEST(Presenter, CreateCustomButtonText)
{
    UiHarness h;
    // With no images the button gets a fixed frame and the title in both states. It has no
    // superview, so the unique_ptr owns it.
    std::unique_ptr<Button> plain(PavoCommonFun::createCustomButtonText(QStringLiteral("备份"), Image(), Image()));
    EXPECT_EQ(plain->frame(), QRectF(0, 10, 60, 20));
    EXPECT_EQ(plain->titleForState(StateNormal), QStringLiteral("备份"));
    EXPECT_EQ(plain->titleForState(StateHighlighted), QStringLiteral("备份"));
    EXPECT_EQ(plain->titleColorForState(StateNormal), QColor(Qt::white));
    EXPECT_EQ(plain->titleColorForState(StateHighlighted), QColor(5, 55, 34));
    EXPECT_EQ(plain->titleFont().pixelSize(), 15);

    QPixmap pm(88, 60);
    pm.fill(Qt::darkGreen);
    const Image normal{pm};
    std::unique_ptr<Button> imaged(PavoCommonFun::createCustomButtonText(QString(), normal, normal));
    // With an image the frame follows its size at two pixels to a point: 88 x 60 becomes 44 x 30.
    EXPECT_EQ(imaged->frame(), QRectF(0, 0, 44, 30));
    EXPECT_FALSE(imaged->backgroundImageForState(StateHighlighted).isNull());
    EXPECT_TRUE(imaged->titleForState(StateNormal).isEmpty());
}

TEST(HandsetServices, DesktopBadgeGoesToTheWindowTitleAndKeyClicksToTheSoundPlayer)
{
    auto sound = std::make_shared<SilentSoundPlayer>();
    SoundPlayer::install(sound);
    HandsetServices::install(std::make_shared<DesktopHandsetServices>());
    {
        // The inner block destroys the window before the services and the sound player are taken
        // out below.
        UiHarness h;
        HandsetServices::shared().setApplicationIconBadgeNumber(3);
        EXPECT_EQ(h.window().windowTitle(), QStringLiteral("Pavo (3)"));
        // Zero removes the number and its brackets, not just the digit.
        HandsetServices::shared().setApplicationIconBadgeNumber(0);
        EXPECT_EQ(h.window().windowTitle(), QStringLiteral("Pavo"));
        HandsetServices::shared().playInputClick();
        EXPECT_EQ(sound->lastSystemSound(), HandsetServices::kInputClickSoundId);

        // Media keys are the headset's buttons, while remote-control events are received.
        QList<HandsetServices::RemoteControlEvent> got;
        // A handler alone is not enough: the first key press below must reach nobody, and the
        // second gets through once receiving has begun.
        HandsetServices::shared().setRemoteControlHandler([&](auto e) { got.append(e); });
        h.key(Qt::Key_MediaTogglePlayPause);
        EXPECT_TRUE(got.isEmpty());
        HandsetServices::shared().beginReceivingRemoteControlEvents();
        h.key(Qt::Key_MediaTogglePlayPause);
        EXPECT_EQ(got, (QList<HandsetServices::RemoteControlEvent>{HandsetServices::RemoteControlEvent::TogglePlayPause}));
        // The handler holds a reference to got, which ends with this block, so it is cleared
        // first.
        HandsetServices::shared().setRemoteControlHandler({});
    }
    HandsetServices::install(nullptr);
    SoundPlayer::install(nullptr);
}

TEST(HandsetServices, RecordingBackendKeepsWhatWasAskedAndMovesTheSensor)
{
    auto rec = std::make_shared<RecordingHandsetServices>();
    HandsetServices::install(rec);
    int changes = 0;
    // The address of changes serves as the observer's identity, and the same address removes it
    // below.
    NotificationCenter::defaultCenter().addObserver(&changes, HandsetServices::kProximityStateDidChange,
                                                    [&](const Notification&) { ++changes; });
    HandsetServices& s = HandsetServices::shared();
    s.setStatusBarStyle(HandsetServices::StatusBarStyleLightContent);
    s.setProximityMonitoringEnabled(true);
    s.setIdleTimerDisabled(true);
    // Monitoring is on, so this posts the one notice counted below and turns proximityState()
    // true.
    rec->setNear(true);
    EXPECT_TRUE(s.proximityState());
    s.setProximityMonitoringEnabled(false);
    rec->setNear(false);  // not monitored: no notice
    s.setIdleTimerDisabled(false);
    s.setApplicationIconBadgeNumber(1);
    s.setApplicationIconBadgeNumber(0);
    EXPECT_EQ(changes, 1);
    // The idle timer entries name the timer, not the flag: setIdleTimerDisabled(true) is kept as
    // "idleTimer off". The setNear calls leave no entry, as they move the sensor and ask for
    // nothing.
    EXPECT_EQ(rec->calls, (QStringList{"statusBarStyle 1", "proximity on", "idleTimer off", "proximity off", "idleTimer on",
                                       "badge 1", "badge 0"}));
    // The observer refers to the local changes, so it must leave the shared center before the test
    // returns.
    NotificationCenter::defaultCenter().removeObserver(&changes);
    HandsetServices::install(nullptr);
}
