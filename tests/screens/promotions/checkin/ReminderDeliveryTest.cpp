// The daily sign-in reminder in the running client: chosen for 12:30, it falls due while
// the client is in the background and goes to the desktop's notification service (a
// private session bus with a notification service of the test's own); the subscriber's
// click brings the client to the front and clears its badge, and opens no page: the
// check-in page code the reminder carries is not acted on. In front, a reminder that falls
// due is not shown and opens nothing.
#include "app/shell/StartupFixture.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "platform/DesktopNotifier.h"
#include "platform/HandsetServices.h"
#include "platform/LocalNotifications.h"
#include "platform/Resources.h"
#include "screens/common/SignRecord.h"
#include "screens/promotions/checkin/SignViewController.h"
#include "support/PrivateSessionBus.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pavo::test;

TEST(SignReminder, TheReminderReachesTheDesktopAndItsClickBringsTheClientForwardOnTheSameScreen)
{
    PrivateSessionBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon on this machine";
    FakeNotificationService desktop(bus.address());
    ASSERT_TRUE(desktop.registered());
    DesktopNotifier::install(std::make_shared<FreedesktopNotifier>(bus.address(), "Pavo"));
    QTemporaryDir scheduleDir;
    LocalNotificationService::install(
        std::make_shared<DesktopLocalNotifications>(scheduleDir.filePath("LocalNotifications.plist")));
    auto handset = std::make_shared<RecordingHandsetServices>();
    HandsetServices::install(handset);

    Startup s;
    s.logIn(QStringLiteral("10001"));
    settings::mobile.setValue(QStringLiteral("13800138000"));
    std::vector<std::weak_ptr<ui::ViewController>> opened;
    // The check-in page as the promotion screens list it, recording what it makes.
    ScreenCatalogue::add<SignViewController>({.pageCodes = {521}, .factory = [&opened] {
                                                  auto screen = std::make_shared<ui::ViewController>();
                                                  opened.push_back(screen);
                                                  return screen;
                                              }});
    PavoClientDelegate& d = s.launch();
    auto pump = [&s] { s.h.settle(); };

    // The subscriber chose 12:30 on the record screen.
    const QDateTime halfPast = s.h.clock().now().addSecs(30 * 60);
    ASSERT_TRUE(SignRecord::settingLastSignNotice(halfPast));
    SignRecord::arrangeSignNoticeWithDate(halfPast);

    PavoApplication::shared().enterBackground();
    s.h.advance(30 * 60 * 1000);
    ASSERT_TRUE(pumpEventsUntil([&] { return desktop.shown.size() == 1; }, pump));
    EXPECT_EQ(desktop.shown[0].body, Resources::localizedString("signNotice_notify"));
    EXPECT_TRUE(opened.empty()) << "nothing opens before the click";
    pumpEventsUntil([] { return false; }, pump, 100);  // the service's id comes back

    ASSERT_TRUE(d.tabBarNavigation());
    ui::ViewController* before = d.tabBarNavigation()->topViewController();
    handset->calls.clear();
    ASSERT_TRUE(desktop.click(desktop.shown[0].id));
    ASSERT_TRUE(pumpEventsUntil([&] { return handset->calls.contains(QStringLiteral("badge 0")); }, pump));
    pumpEventsUntil([] { return false; }, pump, 100);
    s.h.finishAnimations();
    EXPECT_EQ(handset->calls.filter(QStringLiteral("badge")), (QStringList{"badge 1", "badge 0"})) << "the badge is cleared";
    EXPECT_EQ(PavoApplication::shared().applicationState(), ApplicationState::Active);
    EXPECT_TRUE(opened.empty()) << "the click opened the check-in page";
    EXPECT_EQ(d.tabBarNavigation()->topViewController(), before) << "the client comes forward as it was";

    // The next day, in front: the reminder is not shown and opens nothing.
    s.h.advance(24 * 3600 * 1000);
    pumpEventsUntil([] { return false; }, pump, 200);
    EXPECT_EQ(desktop.shown.size(), 1u);
    EXPECT_TRUE(opened.empty());

    s.end();
    LocalNotificationService::install(nullptr);
    DesktopNotifier::install(nullptr);
    HandsetServices::install(nullptr);
}
