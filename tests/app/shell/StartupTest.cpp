// The application's start-up on virtual time: the settings the launch seeds, the window it
// builds, the login decision, the requests each activation sends 3 s later, the expiry
// reminder, and the lifecycle on the desktop's events.
#include "StartupFixture.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/shell/PageJumpManger.h"
#include "app/shell/PageScrollView.h"
#include "app/navigation/PavoTabBarController.h"
#include "core/AccountRecord.h"
#include "core/ArchivedList.h"
#include "core/MakeTelePhoneCellDataNode.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "core/pavo_md5.h"
#include "platform/AlertPresenter.h"
#include "platform/DeviceInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/WindowAlertPresenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

using pavo::test::Startup;
using namespace ui;

namespace {

// Adds nothing to a plain screen. Its type lets a test tell the offered login screen from any
// other by a dynamic_cast.
class LoginScreen : public ViewController {};

} // namespace

TEST(Startup, FirstLaunchSeedsTheSettings)
{
    Startup s;
    // The two versions differ so that the checks below show which is used: the stored version and
    // the one given to the call engine are both "2.1.7", the bundle's.
    s.services.shortVersion = QStringLiteral("2.1");
    s.services.bundleVersion = QStringLiteral("2.1.7");
    s.launch();

    const struct {
        SettingKey<QString> key;
        const char* value;
    } texts[] = {
        {settings::phoneType, "iphone-app"},       {settings::currentCountryCode, "+86"},
        {settings::currentCountryName, "中国"},    {settings::invitedWay, "ad"},
        {settings::agwAnType, "1"},                {settings::agwKnType, "1"},
        {settings::sendToFriendsHide, "hide"},     {settings::rechargeTipShowTime, "10"},
        {settings::newAccountFirstLoginFlag, "0"}, {settings::version, "2.1.7"},
        {settings::brandId, "pavo"},               {settings::appStoreId, PageJumpManger::kAppStoreId},
        {settings::mainServerAddress, "http://127.0.0.1:8060"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(t.key.value(), QString::fromUtf8(t.value)) << t.key.name();
    for (const SettingKey<bool>& key : {settings::isChinaAccount, settings::firstLoadApp, settings::autoRegist,
                                        settings::needShowRewardRules, settings::needReloadRechargeData,
                                        settings::showSlidScreenFlag})
        EXPECT_TRUE(key.value()) << key.name();
    EXPECT_FALSE(settings::rechargeTipText.value().isEmpty());
    EXPECT_FALSE(settings::publicKey.value().isEmpty());
    EXPECT_EQ(s.delegate->softwareName(), QStringLiteral("Pavo"));

    // "S", the seconds of the launch, and a number of 1000 to 1999.
    const QString seconds = QString::number(s.h.clock().now().toSecsSinceEpoch());
    const QRegularExpression sid(QStringLiteral("^S%1(1\\d\\d\\d)$").arg(seconds));
    EXPECT_TRUE(sid.match(settings::moPhoneSid.value()).hasMatch()) << settings::moPhoneSid.value().toStdString();

    // The list holds each node as its own archived bytes, so the single entry is unpacked before
    // its fields can be compared.
    const QVariantList list = settings::makeTelephoneList.value().toList();
    ASSERT_EQ(list.size(), 1);
    const auto node = ArchivedList::unarchive<MakeTelePhoneCellDataNode>(list.first().toByteArray());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->title, QStringLiteral("小智推荐"));
    EXPECT_EQ(node->subtitle, QStringLiteral("最快赚花费"));
    EXPECT_EQ(node->isshow, QStringLiteral("y"));
    EXPECT_EQ(node->isRecommondCell, QStringLiteral("y"));
    EXPECT_TRUE(node->name.isEmpty());

    // The launch's steps in their order; the services the window needs come after it.
    const QStringList expected{QStringLiteral("loadRegionData"),
                               QStringLiteral("createGloabDatabase"),
                               QStringLiteral("loadAllContact"),
                               QStringLiteral("startCallEngine:ios:pavo:2.1.7"),
                               QStringLiteral("registerForRemoteNotifications"),
                               QStringLiteral("selectOptimalVPS"),
                               QStringLiteral("detectorDelegate"),
                               QStringLiteral("findValidHttpServer")};
    // The whole list is compared, which fixes the order and also shows what is absent: with no
    // account stored, no user database is created.
    EXPECT_EQ(s.calls, expected);
}

// The values changed between the two launches stand for the user's and the server's work. A launch
// that seeded without looking at what is stored would put the first launch's values back over
// them.
TEST(Startup, LaterLaunchesKeepWhatTheUserAndTheServerChanged)
{
    Startup s;
    s.launch();
    const QString sid = settings::moPhoneSid.value();
    s.end();

    settings::sendToFriendsHide.setValue(QStringLiteral("show"));
    settings::mainServerAddress.setValue(QStringLiteral("http://10.1.2.3:9000"));
    settings::currentCountryCode.setValue(QStringLiteral("+852"));
    settings::isChinaAccount.setValue(false);
    settings::invitedWay.setValue(QStringLiteral("qr"));
    settings::newAccountFirstLoginFlag.setValue(QStringLiteral("7"));
    settings::defaultSameFlag.setValue(QStringLiteral("abc"));
    // Five seconds pass so that an identifier made anew would carry other seconds and differ from
    // the kept one for certain, whatever its random part.
    s.h.advance(5000);
    s.launch();

    EXPECT_EQ(settings::sendToFriendsHide.value(), QStringLiteral("show"));
    EXPECT_EQ(settings::mainServerAddress.value(), QStringLiteral("http://10.1.2.3:9000"));
    EXPECT_EQ(settings::currentCountryCode.value(), QStringLiteral("+852"));
    EXPECT_FALSE(settings::isChinaAccount.value());
    EXPECT_EQ(settings::invitedWay.value(), QStringLiteral("qr"));
    EXPECT_EQ(settings::moPhoneSid.value(), sid);
    // The exception among the seeds: this flag goes back to "0" at each launch, although "7" was
    // stored.
    EXPECT_EQ(settings::newAccountFirstLoginFlag.value(), QStringLiteral("0"));
    // Same package version: the default configuration's flag stays.
    EXPECT_EQ(settings::defaultSameFlag.value(), QStringLiteral("abc"));
}

TEST(Startup, ANewPackageVersionDropsTheDefaultConfigurationFlag)
{
    Startup s;
    // Both versions move together here and below, so the result does not depend on which of the
    // two the launch compares.
    s.services.shortVersion = s.services.bundleVersion = QStringLiteral("1.0");
    s.launch();
    s.end();
    settings::defaultSameFlag.setValue(QStringLiteral("abc"));
    s.services.shortVersion = s.services.bundleVersion = QStringLiteral("1.1");
    s.launch();
    // The key itself must be gone from the store, not merely hold an empty text.
    EXPECT_FALSE(SettingsStore::standard().contains(settings::defaultSameFlag.key()));
    EXPECT_EQ(settings::version.value(), QStringLiteral("1.1"));

    // The first request then carries no flag.
    s.h.advance(PavoClientDelegate::kActivationDelayMs);
    ASSERT_FALSE(s.requests.isEmpty());
    // Type 23 leads the activation requests. Its empty data shows the effect of the dropped flag:
    // the old "abc" is not sent for the new package.
    EXPECT_EQ(s.requests.first(), 23);
    EXPECT_EQ(s.requestInfos.first().value(QStringLiteral("data")).toString(), QString());
}

TEST(Startup, ActivationRequestsGoOutThreeSecondsLaterByLoginState)
{
    // Both cases begin with 23 and end with 16. The six types between them go out only for a
    // signed-in account.
    const struct {
        bool loggedIn;
        QList<int> types;
    } cases[] = {
        {true, {23, 25, 28, 27, 15, 35, 41, 16}},
        {false, {23, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loggedIn);
        Startup s;
        if (c.loggedIn)
            s.logIn();
        s.launch();
        const qint64 activated = s.h.clock().now().toMSecsSinceEpoch();
        // One millisecond short of the delay nothing may have gone out; the next millisecond
        // brings the whole list. The recorded times then confirm that the requests leave together
        // and are not spread out.
        s.h.advance(PavoClientDelegate::kActivationDelayMs - 1);
        EXPECT_TRUE(s.requests.isEmpty());
        s.h.advance(1);
        EXPECT_EQ(s.requests, c.types);
        for (qint64 at : s.requestTimes)
            EXPECT_EQ(at - activated, PavoClientDelegate::kActivationDelayMs);
        // Nothing more until the next activation.
        s.h.advance(60000);
        EXPECT_EQ(s.requests.size(), c.types.size());
    }
}

TEST(Startup, EachActivationSchedulesItsOwnRequests)
{
    Startup s;
    s.launch();
    // From the launch at 0 ms, the second activation comes at 1000 ms. The first batch is due at
    // 3000 and the second at 4000, so leaving the foreground in between does not cancel the first
    // batch, nor does the new activation merge with it.
    s.h.advance(1000);
    PavoApplication::shared().resignActive();
    PavoApplication::shared().becomeActive();
    s.h.advance(2000);
    EXPECT_EQ(s.requests, (QList<int>{23, 16}));
    s.h.advance(1000);
    EXPECT_EQ(s.requests, (QList<int>{23, 16, 23, 16}));
    EXPECT_EQ(s.calls.count(QStringLiteral("stopTestHttpServer")), 1);
    // One search for each activation, the launch's included; the single stop belongs to the one
    // time the application resigned.
    EXPECT_EQ(s.calls.count(QStringLiteral("findValidHttpServer")), 2);
}

TEST(Startup, TheInstallationIsReportedOncePerAccount)
{
    Startup s;
    s.logIn(QStringLiteral("777"));
    // The mark is stored under the account's own key, its id followed by "_IsRecordInstall",
    // before the launch. An installation already reported for 777 is thus still to be reported for
    // another account.
    PublicFunction::setLocalDataBoolen(true, "777_IsRecordInstall");
    s.launch();
    s.h.advance(PavoClientDelegate::kActivationDelayMs);
    EXPECT_FALSE(s.requests.contains(16));
    EXPECT_EQ(ServerMessages::installationKey(), QStringLiteral("777_IsRecordInstall"));
}

TEST(Startup, ASimulatorNeverReportsItsInstallation)
{
    auto device = std::make_shared<FixedDeviceInfo>();
    device->platform_ = QStringLiteral("iPhone Simulator");
    DeviceInfo::install(device);
    {
        Startup s;
        s.launch();
        s.h.advance(PavoClientDelegate::kActivationDelayMs);
        // A signed-out client would send 23 and 16; on a simulator the installation report, 16, is
        // left out.
        EXPECT_EQ(s.requests, QList<int>{23});
    }
    DeviceInfo::install(nullptr);
}

TEST(Startup, LoginDecisionNeedsTheAccountAndItsPassword)
{
    const struct {
        const char* id;
        const char* password;
        bool loggedIn;
    } cases[] = {
        {"10086001", "secret", true},
        {"10086001", "", false},
        {"", "secret", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + "/" + c.password);
        Startup s;
        ScreenCatalogue::offer(shellScreens::login, [] { return std::make_shared<LoginScreen>(); });
        // An empty value is left out of the store instead of being written as empty text, so these
        // cases test an account or password that was never saved.
        if (*c.id)
            settings::accountId.setValue(QString::fromLatin1(c.id));
        if (*c.password)
            settings::accountPassword.setValue(QString::fromLatin1(c.password));
        PavoClientDelegate& d = s.launch();
        EXPECT_EQ(d.userIsLogined(), c.loggedIn);
        EXPECT_EQ(d.loginNavigation() != nullptr, !c.loggedIn);
        // The user's database is opened for a signed-in account alone; an id without a password is
        // not enough to create it.
        EXPECT_EQ(s.calls.contains(QStringLiteral("createUserDatabase:10086001")), c.loggedIn);
        if (auto login = d.loginNavigation()) {
            // Over the tab bar, as large as the window.
            EXPECT_TRUE(dynamic_cast<LoginScreen*>(login->topViewController()));
            EXPECT_EQ(login->view()->parentWidget(), &s.h.window());
            EXPECT_EQ(login->view()->geometry(), QRect(0, 0, 320, 480));
        }
    }
}

TEST(Startup, TheWindowHoldsTheTabBarInItsRootStackOnTabZero)
{
    Startup s;
    PavoClientDelegate& d = s.launch();
    ASSERT_TRUE(d.tabBarNavigation());
    ASSERT_TRUE(d.pavoTabBarController());
    EXPECT_EQ(d.window(), &s.h.window());
    // The tab bar is the bottom of a navigation stack, and the stack is the window's root. Pages
    // pushed later therefore cover the whole tab bar, and the stack hides its own bar so that no
    // empty one shows above the tabs.
    EXPECT_EQ(s.h.window().rootViewController(), d.tabBarNavigation().get());
    EXPECT_EQ(d.tabBarNavigation()->viewControllers().value(0), d.pavoTabBarController());
    EXPECT_TRUE(d.tabBarNavigation()->isNavigationBarHidden());
    EXPECT_EQ(d.pavoTabBarController()->currentSelectedIndex(), 0);
    EXPECT_EQ(PavoClientDelegate::sharePavoClientDelegate(), &d);
    // Without a configured login screen nothing covers the tab bar.
    EXPECT_FALSE(d.loginNavigation());
}

// Screens reach the shell through its link keys: offered from the launch, the launched
// delegate's own, and taken back when the delegate goes.
TEST(Startup, TheShellOffersItsLinksFromItsLaunchToItsEnd)
{
    // The shell's keys are picked out of all declared ones by who offers them, so a key added to
    // the shell later is covered without a change here.
    auto shellKeys = [] {
        QStringList names;
        for (const ScreenCatalogue::DeclaredKey& key : ScreenCatalogue::declaredKeys())
            if (key.offeredBy == OfferedBy::Shell)
                names << key.name;
        return names;
    };
    auto offered = [&] {
        QStringList names;
        for (const QString& name : ScreenCatalogue::offeredNames())
            if (shellKeys().contains(name))
                names << name;
        return names;
    };
    // With no keys declared, the comparisons below would match empty lists and prove nothing.
    ASSERT_FALSE(shellKeys().isEmpty());
    Startup s;
    EXPECT_TRUE(offered().isEmpty()) << "none before the launch";
    // A call to a link that no one offers gives the result type's default, false here, so callers
    // need not ask first whether the shell is there.
    EXPECT_FALSE(ScreenCatalogue::call(shell::userIsLogined));
    ScreenCatalogue::call(shell::selectTab, 3);  // nothing to select yet: nothing happens
    s.logIn();
    PavoClientDelegate& d = s.launch();
    // The lists are compared in full, so a key that is declared but not offered by the launched
    // delegate fails here.
    EXPECT_EQ(offered(), shellKeys()) << "every key of the shell, offered by the launched delegate";

    ScreenCatalogue::call(shell::selectTab, 3);
    EXPECT_EQ(d.pavoTabBarController()->currentSelectedIndex(), 3);
    ScreenCatalogue::call(shell::localPageJumpWithUrl, QStringLiteral("https://news.pavo.example/1"), 2, QStringLiteral("新闻"));
    s.h.finishAnimations();
    // The page is pushed on the root stack above the tab bar, which makes two entries, once the
    // push animation has finished.
    EXPECT_EQ(d.tabBarNavigation()->viewControllers().size(), 2);
    EXPECT_TRUE(ScreenCatalogue::call(shell::userIsLogined));
    ScreenCatalogue::call(shell::setUserIsLogined, false);
    EXPECT_FALSE(d.userIsLogined());
    EXPECT_EQ(ScreenCatalogue::call(shell::clientConfigurationWithKey, QStringLiteral("ios_software_info")),
              d.getClientConfigurationWithKey(QStringLiteral("ios_software_info")));
    s.clearRequests();
    ScreenCatalogue::call(shell::getSysMessage);
    EXPECT_EQ(s.requests, QList<int>{15});

    s.end();
    EXPECT_TRUE(offered().isEmpty()) << "taken back with the delegate";
}

TEST(Startup, ATabWithoutItsScreenShowsTheScreensTitleOnly)
{
    Startup s;
    auto contacts = std::make_shared<ViewController>();
    // The catalogue offers a screen for tab 1 alone. The other three tabs fall back to a plain
    // screen that carries the tab's title.
    ScreenCatalogue::offer(shellScreens::contactsTab, [contacts] { return contacts; });
    PavoClientDelegate& d = s.launch();
    // The title at index 1 is left empty because the loop skips it: that tab has its real screen,
    // and no fallback label is looked for.
    const QStringList titles{QStringLiteral("拨号"), QString(), QStringLiteral("充值"), QStringLiteral("更多")};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        d.router().selectTab(i);
        s.h.settle();
        if (i == 1) {
            EXPECT_EQ(d.tabScreen(1), contacts);
            continue;
        }
        auto* label = d.tabScreen(i)->view()->findChild<Label*>(QStringLiteral("missingTabTitle"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), titles[i]);
        EXPECT_TRUE(label->isVisible());
        // Also in the bar, where the tab shows one.
        auto* barTitle = dynamic_cast<Label*>(d.pavoTabBarController()->navigationItem().titleView());
        ASSERT_NE(barTitle, nullptr);
        EXPECT_EQ(barTitle->text(), titles[i]);
    }
    // Another index is ignored.
    d.router().selectTab(7);
    // The loop ended on tab 3, and the index 7, beyond the four tabs, leaves it selected.
    EXPECT_EQ(d.pavoTabBarController()->currentSelectedIndex(), 3);
}

// The plate is 225 high and as wide as the screen, and its top is what remains above the fixed
// heights: 480 - 225 - 69 - 44 = 142 on the short screen, and 568 - 225 - 69 - 44 - 14 = 216 on
// the tall one, where a further 14 is taken off.
TEST(Startup, DialPlateRectangleFollowsTheScreen)
{
    EXPECT_EQ(PavoClientDelegate::dialPlateRect(QSizeF(320, 480), false), QRectF(0, 480 - 225 - 69 - 44, 320, 225));
    EXPECT_EQ(PavoClientDelegate::dialPlateRect(QSizeF(320, 568), true), QRectF(0, 568 - 225 - 69 - 44 - 14, 320, 225));
}

TEST(Startup, TheDialTabIsTheCataloguesAndItsPlateIsPlacedAtLaunch)
{
    Startup s;
    auto dial = std::make_shared<ViewController>();
    QRectF plate;
    ScreenCatalogue::offer(shellScreens::dialTab, [dial] { return dial; });
    // The rectangle is handed over by a link during the launch, so the dial screen must be
    // offering it by then. If the call did not come, `plate` would stay empty and the comparison
    // below would fail.
    ScreenCatalogue::offer(shellLinks::placeDialPlate, [&plate](const QRectF& rect) { plate = rect; });
    s.logIn();
    PavoClientDelegate& d = s.launch();
    EXPECT_EQ(d.tabScreen(0), dial);
    EXPECT_EQ(plate, QRectF(0, 480 - 225 - 69 - 44, 320, 225));
}

TEST(Startup, ExpiryReminderIsDueOncePerDayWithinFifteenDays)
{
    // The time of day matters at the limit. From 9:30, the start of 05-25 is 14 days and 14.5
    // hours away and so within the 15 days; the start of 05-26 is 15 days and 14.5 hours away and
    // so outside.
    const QDateTime now(QDate(2026, 5, 10), QTime(9, 30), QTimeZone::utc());
    const struct {
        const char* expiry;
        const char* lastTip;
        bool due;
    } cases[] = {
        {"2026-05-20", "", true},             // 10 days ahead
        {"2026-05-30", "", false},            // 20 days ahead
        {"2026-05-25", "", true},             // under 15 days from now
        {"2026-05-26", "", false},            // 15 days and more
        {"2026-04-01", "", true},             // already past
        {"2026-05-20", "2026-05-10", false},  // shown today
        {"2026-05-20", "2026-05-09", true},   // shown yesterday
        {"", "", false},
        {"2026/05/20", "", false},            // not of the stored form
        {"2026-02-30", "", false},
        {"soon", "", false},
    };
    // A date that cannot be read, whether in another form or naming a day that does not exist such
    // as 02-30, gives no reminder instead of counting as past.
    for (const auto& c : cases)
        EXPECT_EQ(ServerMessages::expiryReminderDue(QString::fromLatin1(c.expiry), now, QString::fromLatin1(c.lastTip)),
                  c.due)
            << c.expiry << " " << c.lastTip;
}

TEST(Startup, ExpiryReminderShowsAtLaunchOnceADay)
{
    Startup s;
    const QDate today = s.h.clock().now().date();
    // Taken from the virtual clock, so the date stays ten days ahead whenever the test is run.
    settings::cerExpirationDate.setValue(today.addDays(10).toString(QStringLiteral("yyyy-MM-dd")));
    settings::versionUpdateUrl.setValue(QStringLiteral("https://pavo.example/download"));
    s.launch();
    AlertView* reminder = Startup::alert(ServerMessages::kExpiryAlertTag);
    ASSERT_NE(reminder, nullptr);
    // Showing the reminder stores the day. This entry is what keeps the second launch of the same
    // day silent.
    EXPECT_EQ(settings::expirationDateTip.value(), today.toString(QStringLiteral("yyyy-MM-dd")));
    const QDate day = today.addDays(10);
    // The template filled with the packaged software name "Pavo", which it follows with
    // "电话" of its own: the product's name once.
    EXPECT_EQ(reminder->message(), QStringLiteral("你当前使用的企业版Pavo电话%1年%2月%3日就要过期了，赶紧更新最新的版本，谢谢支持")
                                       .arg(day.year())
                                       .arg(day.month())
                                       .arg(day.day()));
    // The first button opens the download page outside the client.
    reminder->clickButtonAtIndex(0);
    s.h.settle();
    EXPECT_EQ(s.opened, (QList<QUrl>{QUrl(QStringLiteral("https://pavo.example/download"))}));

    // launch() ends the running client first and clears its alerts, while the settings stay. The
    // count of 0 is therefore the new launch's own.
    s.launch();  // same day
    EXPECT_EQ(Startup::alertCount(ServerMessages::kExpiryAlertTag), 0);
    s.end();
    // A day later the stored day no longer matches, and the expiry is still nine days ahead, so
    // the reminder is due again.
    s.h.advance(24LL * 3600 * 1000);
    s.launch();  // next day
    EXPECT_EQ(Startup::alertCount(ServerMessages::kExpiryAlertTag), 1);
}

// The hold keeps a background task open for a while after the window is left. Were it made by
// blocking the main thread, the work scheduled below could not run until the hold was over.
TEST(Startup, BackgroundHoldIsATimerNotAWait)
{
    Startup s;
    s.launch();
    PavoApplication& app = PavoApplication::shared();
    app.enterBackground();
    EXPECT_EQ(app.applicationState(), ApplicationState::Background);
    EXPECT_EQ(app.backgroundTaskCount(), 1);
    // The main thread keeps running its work through the whole hold.
    bool ran = false;
    Scheduler::shared().after(3000, [&] { ran = true; });
    s.h.advance(PavoClientDelegate::kBackgroundDelayMs + 1000);
    EXPECT_TRUE(ran);
    // The scheduled work has run while the task is still open, so the two overlap.
    EXPECT_EQ(app.backgroundTaskCount(), 1);
    // Together with the step before, the delay, the hold and one second more have passed, by which
    // time the task must have been given back.
    s.h.advance(PavoClientDelegate::kBackgroundHoldMs);
    EXPECT_EQ(app.backgroundTaskCount(), 0);
}

TEST(Startup, WindowEventsDriveTheApplicationState)
{
    Startup s;
    s.launch();
    PavoApplication& app = PavoApplication::shared();
    EXPECT_EQ(app.applicationState(), ApplicationState::Active);
    // The state is driven through the window here, not through the application's own methods,
    // which shows that the window's events reach it.
    s.h.window().showMinimized();
    s.h.settle();
    EXPECT_EQ(app.applicationState(), ApplicationState::Background);
    EXPECT_EQ(s.calls.count(QStringLiteral("stopTestHttpServer")), 1);
    s.h.window().showNormal();
    s.h.window().activateWindow();
    s.h.settle();
    QCoreApplication::processEvents();
    app.becomeActive();  // the offscreen platform gives no focus back by itself
    EXPECT_EQ(app.applicationState(), ApplicationState::Active);
    // The first search belongs to the launch and the second to the return to the front.
    EXPECT_EQ(s.calls.count(QStringLiteral("findValidHttpServer")), 2);
}

TEST(Startup, AForcedUpdateEndsTheClientThroughTheOrderlyShutdown)
{
    Startup s;
    s.launch();
    // The update is stored after the launch, and the notification then makes the client look at
    // it, as a reply during a running session would.
    settings::updateVersion.setValue(QStringLiteral("9.0"));
    settings::updateMandatory.setValue(QStringLiteral("force"));
    settings::updateAddress.setValue(QStringLiteral("https://pavo.example/get"));
    NotificationCenter::defaultCenter().post("kNotificationUpdateVersion", nullptr);
    s.h.settle();
    AlertView* update = Startup::alert(ServerMessages::kUpdateAlertTag);
    ASSERT_NE(update, nullptr);
    // The launch's calls are dropped so that the list holds the shutdown's steps and nothing else.
    s.calls.clear();
    update->clickButtonAtIndex(1);
    s.h.settle();
    EXPECT_EQ(s.opened, (QList<QUrl>{QUrl(QStringLiteral("https://pavo.example/get"))}));
    // The loop is asked to end; nothing is stopped while work still runs.
    EXPECT_EQ(s.terminations, QList<int>{0});
    EXPECT_TRUE(PavoApplication::shared().isTerminating());
    // Nothing may be stopped yet: work already queued on the loop can still use the call engine,
    // the contacts or the databases.
    EXPECT_TRUE(s.calls.isEmpty());
    // After the loop: the call engine, the contact threads, then the stores.
    PavoApplication::shared().finish();
    // The detector's delegate is released first, and the databases are closed after the call
    // engine and the contacts have stopped.
    EXPECT_EQ(s.calls, (QStringList{QStringLiteral("detectorDelegate:none"), QStringLiteral("stopTestHttpServer"),
                                    QStringLiteral("stopCallEngine"), QStringLiteral("stopContacts"),
                                    QStringLiteral("closeDatabases")}));
}

namespace {

// A package of its own: the packaged files, with an operator configuration changed by
// `edit` (or none at all).
class OwnPackage {
public:
    // Copies the packaged files to a temporary directory and makes it the resources' root for as
    // long as the object lives. It must be declared before the Startup that uses it, so that the
    // client ends before the root is put back. Without a configuration, `edit` is not called and
    // the file is simply absent.
    explicit OwnPackage(const std::function<void(QString&)>& edit, bool withConfiguration = true)
    {
        const QString from = Resources::rootPath();
        for (const char* name : {"Info.plist", "LocalPageInfo.plist", "Localizable.plist"})
            QFile::copy(from + QLatin1Char('/') + QLatin1String(name), dir_.filePath(QLatin1String(name)));
        if (withConfiguration) {
            QFile in(from + QStringLiteral("/OEMConfigure.plist"));
            // The checks here are the kind that go on after a failure, since googletest's fatal
            // ones return from the function and cannot be used in a constructor.
            EXPECT_TRUE(in.open(QIODevice::ReadOnly));
            QString text = QString::fromUtf8(in.readAll());
            edit(text);
            QFile out(dir_.filePath(QStringLiteral("OEMConfigure.plist")));
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(text.toUtf8());
        }
        previous_ = Resources::rootPath();
        // The root is switched last, once the files are all in place.
        Resources::setRootPath(dir_.path());
    }
    // The old root is back before the members are destroyed, so the resources do not point to a
    // directory that has been removed.
    ~OwnPackage() { Resources::setRootPath(previous_); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Works on the configuration's text: the first two string values after the "ios_function_start"
// key are replaced, the switch first and the number of pages second. The order of the values in
// the packaged file therefore matters.
void setStartPages(QString& config, const char* open, const char* count)
{
    const qsizetype at = config.indexOf(QStringLiteral("<key>ios_function_start</key>"));
    ASSERT_GE(at, 0);
    static const QRegularExpression value(QStringLiteral("<string>[^<]*</string>"));
    QRegularExpressionMatch first = value.match(config, at);
    config.replace(first.capturedStart(), first.capturedLength(), QStringLiteral("<string>%1</string>").arg(open));
    // The second search must not find the first value again. The replacement starts at the same
    // offset, and ten characters further on lies beyond its opening tag, which has eight, so the
    // next "<string>" found is the second value's.
    QRegularExpressionMatch second = value.match(config, first.capturedStart() + 10);
    config.replace(second.capturedStart(), second.capturedLength(), QStringLiteral("<string>%1</string>").arg(count));
}

// Looks at the window's direct children only; pages placed deeper in the tree would not be
// counted.
int pagesShown(QWidget& window)
{
    int n = 0;
    for (QObject* child : window.children())
        n += dynamic_cast<PageScrollView*>(child) != nullptr;
    return n;
}

} // namespace

// The switch must be exactly "1": "yes" does not count. The number of pages must be there and
// above zero, so "1" with "0" or with an empty count shows nothing.
TEST(Startup, FirstRunPagesOnlyWhenSwitchedOnWithPages)
{
    const struct {
        const char* open;
        const char* count;
        int shown;
    } cases[] = {{"1", "3", 1}, {"1", "2", 1}, {"0", "3", 0}, {"yes", "3", 0}, {"1", "0", 0}, {"1", "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.open) + "/" + c.count);
        // The package is in place before the fixture launches and outlives it, so the launch reads
        // the edited configuration.
        OwnPackage package([&](QString& text) { setStartPages(text, c.open, c.count); });
        Startup s;
        s.launch();
        EXPECT_EQ(pagesShown(s.h.window()), c.shown);
        // The stored flag follows what was shown and does not stay on when the configuration
        // switches the pages off.
        EXPECT_EQ(settings::showSlidScreenFlag.value(), c.shown == 1);
    }
}

TEST(Startup, WithoutAnOperatorConfigurationTheRestOfTheLaunchRuns)
{
    // The empty edit is only there to fill the parameter; with no configuration wanted, it is not
    // run.
    OwnPackage package([](QString&) {}, false);
    Startup s;
    PavoClientDelegate& d = s.launch();
    EXPECT_FALSE(d.hasAppConfiguration());
    EXPECT_TRUE(d.getClientConfigurationWithKey(QStringLiteral("ios_software_info")).isEmpty());
    // What comes from the operator's configuration stays empty, while a seed that does not depend
    // on it, such as firstLoadApp below, is still written.
    EXPECT_TRUE(settings::phoneType.value().isEmpty());
    EXPECT_TRUE(settings::mainServerAddress.value().isEmpty());
    EXPECT_TRUE(settings::firstLoadApp.value());
    EXPECT_EQ(pagesShown(s.h.window()), 0);
    ASSERT_TRUE(d.pavoTabBarController());
    s.h.advance(PavoClientDelegate::kActivationDelayMs);
    // The same two requests as for any signed-out client, so the activation does not depend on the
    // configuration either.
    EXPECT_EQ(s.requests, (QList<int>{23, 16}));
}

// The check tries the old password first and the new one only if the old is refused with 3.
// Answers 3 then 0 mean that the change had arrived, and "new-pw" is stored. Two refusals leave no
// password that works, so the account is cleared. An answer that decides nothing, 9999, 403 or one
// without a result, keeps the old password and leaves the question open.
TEST(Startup, AnInterruptedPasswordChangeKeepsThePasswordTheServerAccepts)
{
    // What the server answers the check's logins, in turn: a result, or none for an answer
    // that cannot be read.
    const struct {
        const char* name;
        QList<QVariant> answers;
        int logins;             // logins sent
        const char* password;   // "xvpsw" afterwards
        bool loggedIn;
        // True when the record of the unfinished change must outlive the check, so that it can be
        // settled at another time.
        bool stillInDoubt;
    } cases[] = {
        {"the change never arrived", {0}, 1, "old-pw", true, false},
        {"the change arrived", {3, 0}, 2, "new-pw", true, false},
        {"both refused", {3, 3}, 2, "", false, false},
        {"no network", {9999}, 1, "old-pw", true, true},
        {"signature rejected", {403}, 1, "old-pw", true, true},
        {"the new one unreadable", {3, QVariant()}, 2, "old-pw", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Startup s;
        // The presenter puts messages into the window as alerts, where the test can read the one
        // about the invalid password.
        ui::installWindowAlertPresenter();
        ScreenCatalogue::offer(shellScreens::login, [] { return std::make_shared<LoginScreen>(); });
        s.logIn(QStringLiteral("10086001"), QStringLiteral("old-pw"));
        // Leaves the record as it is between sending a change and hearing of it: the old password
        // stored as the account's, the new one noted as pending.
        AccountRecord::beginPasswordChange(QStringLiteral("new-pw"));
        // The client ended before the change's answer came.
        PavoClientDelegate& d = s.launch();
        EXPECT_TRUE(d.userIsLogined()) << "signed in with the stored password while the server is asked";
        EXPECT_FALSE(d.loginNavigation());
        // In the order of the attempts: entry 0 belongs to the first login, entry 1 to the second.
        const QStringList md5s{pavo_md5::shareUtility().md5("old-pw"), pavo_md5::shareUtility().md5("new-pw")};
        int logins = 0;
        for (const QVariant& answer : c.answers) {
            // Before each answer exactly one further login is out. The second is thus sent in
            // response to the first one's refusal and not along with it.
            ASSERT_EQ(s.requests.count(7), logins + 1);
            const QString data = s.requestInfos[s.requests.lastIndexOf(7)].value("data").toString();
            EXPECT_TRUE(data.startsWith("account=10086001&passwd=" + md5s[logins])) << data.toStdString();
            ++logins;
            QVariantMap reply{{"reason", QStringLiteral("答复")}};
            // An invalid value leaves the result out altogether, which is how an unreadable answer
            // looks to the client.
            if (answer.isValid())
                reply.insert("result", answer);
            NotificationCenter::defaultCenter().post("kNotificationPhoneLoginFinish", nullptr, reply);
            s.h.finishAnimations();
        }
        // Counted after the last answer: an unclear result does not start another attempt by
        // itself.
        EXPECT_EQ(s.requests.count(7), c.logins);
        EXPECT_EQ(settings::accountPassword.value(), QString::fromLatin1(c.password));
        EXPECT_EQ(settings::accountId.value().isEmpty(), !c.loggedIn);
        EXPECT_EQ(d.userIsLogined(), c.loggedIn);
        EXPECT_EQ(d.loginNavigation() != nullptr, !c.loggedIn);
        // Both ways of asking must agree, the plain question and the stored record; a record left
        // behind after a settled case would set off the check again.
        EXPECT_EQ(AccountRecord::isPasswordChangePending(), c.stillInDoubt);
        EXPECT_EQ(AccountRecord::interruptedPasswordChange().has_value(), c.stillInDoubt);
        if (!c.loggedIn) {
            QStringList shown;
            for (ui::AlertView* a : ui::AlertView::visibleAlerts())
                shown << a->message();
            // One message and no other: the two refusals together tell the user once.
            EXPECT_EQ(shown, QStringList{QStringLiteral("您的账号密码已失效，请重新登录")});
        }
        // The client ends while the presenter is still installed; the presenter is removed
        // afterwards so that the next case installs its own.
        s.end();
        AlertPresenter::install(nullptr);
    }
}
