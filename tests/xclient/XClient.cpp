#include "XClient.h"

#include "XvfbServer.h"

#include "app/shell/PageScrollView.h"
#include "app/shell/PavoApplication.h"
#include "app/shell/PavoClientDelegate.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/demo/PackagedKeys.h"
#include "app/dialogs/SystemAlertView.h"
#include "screens/account/LoginViewController.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/TextField.h"
#include "ui/Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QUrl>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace xclient {

namespace {

// The test process's own X server: started before main() makes the application object, so
// that Qt comes up on it. Not while ctest only lists the tests.
struct OwnX {
    XvfbServer server;
    std::string why;
    std::string folder;
    OwnX()
    {
        std::ifstream cmdline("/proc/self/cmdline");
        const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (args.find("--gtest_list_tests") != std::string::npos) {
            why = "listing only";
            return;
        }
        folder = localplatform::make_run_dir("pavo-xclient");
        why = folder.empty() ? "no temporary folder" : server.start(folder, 1280, 1024);
        if (!why.empty())
            return;
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // The client as its program runs: no shared OpenGL context before a web page.
        setenv("PAVO_TEST_GL_AS_THE_PROGRAM", "1", 1);
    }
    ~OwnX()
    {
        server.stop();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
};
OwnX& ownX()
{
    static OwnX x;
    return x;
}
const bool kStartedBeforeMain = (ownX(), true);

} // namespace

bool onOwnX(std::string* why)
{
    if (why)
        *why = ownX().why;
    return ownX().why.empty() && QGuiApplication::platformName() == QLatin1String("xcb");
}

void XClientTest::SetUp()
{
    std::string why;
    if (!onOwnX(&why))
        GTEST_SKIP() << "no X server of the test's own: " << why;
    home = localplatform::make_run_dir("pavo-xclient-home");
    ASSERT_FALSE(home.empty());
    setenv("PAVO_CREDENTIALS_FILE_ONLY", "1", 1);
    std::string listKey;
    const localplatform::ApiServerKeys keys = localplatform::packaged_api_keys(&listKey);
    demo = std::make_unique<localplatform::DemoOperator>(keys, listKey);
    localplatform::DemoOperator::Options options;
    options.sip = withVoice;
    options.dir = home + "/platform";
    std::filesystem::create_directories(options.dir);
    ASSERT_EQ(demo->start(options), "");
    QString inputWhy;
    input = XTestInput::open(&inputWhy);
    ASSERT_TRUE(input) << inputWhy.toStdString();
}

void XClientTest::TearDown()
{
    pictureOnFailure();
    client = LaunchedClient{};
    session.reset();
    // What the shutdown posted to the main thread runs now.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    input.reset();
    if (demo)
        demo->stop();
    if (!home.empty())
        std::filesystem::remove_all(home);
}

void XClientTest::launch()
{
    ClientOptions options;
    options.dataFolder = QString::fromStdString(home + "/client");
    options.apiServer = QString::fromStdString(demo->apiUrl());
    if (withVoice) {
        options.voiceProxyHost = QString::fromStdString(demo->voiceHost());
        options.voiceProxyPort = demo->voicePort();
    }
    session = std::make_unique<ClientSession>(options);
    PavoApplication::shared().setUrlOpener([](const QUrl&) { return true; });
    client = session->client();
    ASSERT_TRUE(session->launched());
    ASSERT_NE(client.window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return client.window->isVisible() && handle() && handle()->isExposed(); }, 5000));
    run(100);
    settle();
}

QWindow* XClientTest::handle()
{
    // The desktop's window: the stage the client's window lies on.
    return client.window ? client.window->window()->windowHandle() : nullptr;
}

QPointF XClientTest::onStage(const QPointF& windowPoint) const
{
    return QPointF(client.window->mapTo(client.window->window(), QPoint(0, 0))) + windowPoint;
}

QPointF XClientTest::centreOf(QWidget* view) const
{
    return QPointF(view->mapTo(client.window, view->rect().center()));
}

bool XClientTest::click(QWidget* view, int holdMs)
{
    if (!view)
        return false;
    return input->click(handle(), onStage(centreOf(view)), holdMs);
}

bool XClientTest::clickAt(const QPointF& p, int holdMs)
{
    return input->click(handle(), onStage(p), holdMs);
}

bool XClientTest::waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

void XClientTest::settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    ui::Animator::shared().finishAll();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QWidget* XClientTest::focus()
{
    return QApplication::focusWidget();
}

void XClientTest::swipeFirstRunPagesAway()
{
    auto pages = [&]() -> PageScrollView* {
        for (QWidget* w : window().findChildren<QWidget*>())
            if (auto* p = dynamic_cast<PageScrollView*>(w); p && p->isVisible())
                return p;
        return nullptr;
    };
    for (int i = 0; i < 6 && pages(); ++i) {
        drag(QPointF(280, 240), QPointF(30, 240));
        waitUntil([&] { return !pages(); }, 600);
        settle();
    }
    ASSERT_EQ(pages(), nullptr) << "the first-run pages are still up";
}

LoginViewController* XClientTest::loginScreen()
{
    PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
    if (!app || !app->loginNavigation())
        return nullptr;
    return dynamic_cast<LoginViewController*>(app->loginNavigation()->topViewController());
}

void XClientTest::logInByMouse()
{
    ASSERT_TRUE(waitUntil([&] { return loginScreen() != nullptr; }, 5000));
    LoginViewController* login = loginScreen();
    settle();
    const auto& account = localplatform::demo_account();
    ASSERT_TRUE(click(login->accountTextField()));
    settle();
    ASSERT_TRUE(type(QString::fromStdString(account.mobile)));
    ASSERT_TRUE(click(login->pwdTextField()));
    settle();
    ASSERT_TRUE(type(QString::fromStdString(account.password)));
    settle();
    ASSERT_TRUE(click(login->accountLoginButton()));
    PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
    ASSERT_TRUE(waitUntil([&] { return app->userIsLogined(); }, 10000)) << "not signed in by mouse";
    settle();
}

void XClientTest::closeTheDaysMessage()
{
    DialViewController& dial = DialViewController::shareInstance();
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!dial.messageAlertView())
                dial.displaySystemMessageAlert();
            return dial.messageAlertView() != nullptr;
        },
        10000))
        << "no system message after the sign-in";
    settle();
    ASSERT_TRUE(click(dial.messageAlertView()->closeArea()));
    settle();
    ASSERT_TRUE(waitUntil([&] { return dial.messageAlertView() == nullptr; }, 3000));
    settle();
}

void XClientTest::launchSignedIn()
{
    launch();
    if (HasFatalFailure())
        return;
    swipeFirstRunPagesAway();
    if (HasFatalFailure())
        return;
    logInByMouse();
    if (HasFatalFailure())
        return;
    closeTheDaysMessage();
}

ui::ViewController* XClientTest::topOfTabStack()
{
    PavoClientDelegate* d = PavoClientDelegate::sharePavoClientDelegate();
    return d && d->tabBarNavigation() ? d->tabBarNavigation()->topViewController() : nullptr;
}

void XClientTest::pictureOnFailure()
{
    if (!HasFailure() || !client.window)
        return;
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    const char* artifacts = std::getenv("PAVO_TEST_ARTIFACTS");
    const QString dir = QString::fromLocal8Bit(artifacts ? artifacts : QDir::tempPath().toLocal8Bit().constData()) +
                        "/pavo-ui-failures";
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/%1.%2.png").arg(t->test_suite_name(), t->name());
    if (client.window->grab().save(path))
        std::printf("window picture: %s\n", qPrintable(path));
}

} // namespace xclient
