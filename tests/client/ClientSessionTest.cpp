#include "app/shell/PavoApplication.h"
#include "app/shell/PavoClientDelegate.h"
#include "app/navigation/PavoTabBarController.h"
#include "platform/SettingsStore.h"
#include "client/ClientLaunch.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/contacts/ContactListViewController.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "ui/Label.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A driver's first launch: a fresh data folder, virtual time, the program's start-up.
TEST(ClientSession, LaunchesIntoItsDataFolderOnVirtualTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto clock = std::make_shared<ManualClock>();
    auto scheduler = std::make_shared<VirtualScheduler>(clock);
    ClientOptions options;
    options.dataFolder = dir.path() + QStringLiteral("/client");
    // Nothing listens there: the requests fail through the request road.
    options.apiServer = QStringLiteral("http://127.0.0.1:9");
    {
        ClientSession session(options, scheduler, clock);
        ASSERT_TRUE(session.launched());
        const LaunchedClient client = session.client();
        ASSERT_NE(client.window, nullptr);
        ASSERT_NE(client.tabBar, nullptr);
        ASSERT_NE(client.delegate, nullptr);
        EXPECT_EQ(client.delegate, PavoClientDelegate::sharePavoClientDelegate());
        EXPECT_EQ(client.window->frame().size(), QSizeF(320, 480));
        EXPECT_TRUE(client.window->isVisible());
        ASSERT_EQ(client.tabBar->viewControllers().size(), 4);
        // The program registered the screens its groups have: the dial and contacts tabs.
        EXPECT_NE(dynamic_cast<DialViewController*>(client.delegate->tabScreen(0).get()), nullptr);
        EXPECT_NE(dynamic_cast<ContactListViewController*>(client.delegate->tabScreen(1).get()), nullptr);
        EXPECT_TRUE(ScreenCatalogue::linked(callingLinks::contactChooser));
        EXPECT_TRUE(ScreenCatalogue::linked(shell::localPageJumpWithUrl));
        EXPECT_EQ(client.tabBar->currentSelectedIndex(), 0);
        EXPECT_EQ(PavoApplication::shared().applicationState(), ApplicationState::Active);

        // The settings live in the session's folder, seeded, with the given server kept.
        ASSERT_TRUE(SettingsStore::standard().flush());
        EXPECT_TRUE(QFile::exists(options.dataFolder + QStringLiteral("/config/pavo/settings.plist")));
        EXPECT_EQ(settings::mainServerAddress.value(), options.apiServer);
        EXPECT_EQ(settings::phoneType.value(), QStringLiteral("iphone-app"));

        // A first launch: the first of the first-run pictures covers the window.
        const QImage shown = client.window->grab().toImage();
        for (const QPoint at : {QPoint(10, 10), QPoint(300, 300)}) {
            const QColor c = shown.pixelColor(at);
            EXPECT_GT(c.blue(), c.red() + 60) << at.x() << "," << at.y();
        }
        // The driver's scheduler is the client's.
        EXPECT_EQ(&Scheduler::shared(), scheduler.get());
        client.tabBar->selectTabBarIndex(3);
        EXPECT_EQ(client.tabBar->currentSelectedIndex(), 3);
        scheduler->advance(3000);
        EXPECT_EQ(session.terminationStatus(), -1);
    }
    // The session's end gives the process its own time back and leaves no delegate.
    EXPECT_NE(&Scheduler::shared(), scheduler.get());
    EXPECT_EQ(PavoClientDelegate::sharePavoClientDelegate(), nullptr);
    EXPECT_EQ(PavoApplication::shared().delegate(), nullptr);
}

} // namespace
