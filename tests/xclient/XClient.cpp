/*
 * Runs the whole client inside the test process and works it as a person would, by clicks, drags
 * and keys sent through an X server of the test's own. That server is started during static
 * initialisation, so that it exists before Qt connects. For each test SetUp starts a demo operator
 * and opens the input, launch() points a client at that operator, and TearDown takes them apart
 * again. Client and test share one thread, so nothing in the client moves on unless waitUntil(),
 * settle() or another event-pumping helper runs. The navigation helpers build on this: they send
 * input, wait for the client's own state to change, and give null or false when it does not.
 */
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
#include "app/kit/MenuTable.h"
#include "support/OwnProcess.h"
#include "support/ViewsOf.h"
#include "support/WaitFor.h"
#include "screens/account/LoginViewController.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/more/tab/MoreViewController.h"
#include "screens/recharge/cards/SSCardRechargeViewController.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/Window.h"

#include <QApplication>
#include <QDir>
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
    // Empty means the server is up; otherwise the reason it is not, which onOwnX() hands to the
    // skip message.
    std::string why;
    std::string folder;
    OwnX()
    {
        std::ifstream cmdline("/proc/self/cmdline");
        // The arguments in this file are separated by NUL bytes. A string built from iterators
        // keeps them, so the search below covers the whole command line and not just the program's
        // name.
        const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (args.find("--gtest_list_tests") != std::string::npos) {
            why = "listing only";
            return;
        }
        folder = localplatform::make_run_dir("pavo-xclient");
        why = folder.empty() ? "no temporary folder" : server.start(folder, 1280, 1024);
        if (!why.empty())
            return;
        // Qt reads both variables when the application object is made, so they have to be set
        // before that; setting them later would leave the tests on the desktop's own display.
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // The client as its program runs: no shared OpenGL context before a web page.
        setenv("PAVO_TEST_GL_AS_THE_PROGRAM", "1", 1);
    }
    ~OwnX()
    {
        // The server goes first, since it was started with this folder.
        server.stop();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
};
// A static inside the function is built on the first call, so the server is there for whichever
// caller comes first and is stopped at process exit.
OwnX& ownX()
{
    static OwnX x;
    return x;
}
// The value is of no interest: the comma expression is there to build OwnX while statics are
// initialised, before main() runs.
const bool kStartedBeforeMain = (ownX(), true);

} // namespace

// Both halves count: the server started, and Qt really came up on xcb. A platform chosen by other
// means, such as offscreen, would draw nothing on the server for input to reach.
bool onOwnX(std::string* why)
{
    if (why)
        *why = ownX().why;
    return ownX().why.empty() && QGuiApplication::platformName() == QLatin1String("xcb");
}

void XClientTest::SetUp()
{
    // The client's services live for their process, as the program's do (the contact engine,
    // the receipt store, what is printed once): where this program runs several tests, each
    // runs in a process of its own, as under ctest.
    if (!pavo::test::runsAlone()) {
        pavo::test::runAlone();
        // Skipping returns from this function only. A fixture that overrides SetUp has to check
        // IsSkipped() itself before it uses the operator or the client.
        GTEST_SKIP() << "ran in a process of its own";
    }
    std::string why;
    if (!onOwnX(&why))
        GTEST_SKIP() << "no X server of the test's own: " << why;
    home = localplatform::make_run_dir("pavo-xclient-home");
    ASSERT_FALSE(home.empty());
    setenv("PAVO_CREDENTIALS_FILE_ONLY", "1", 1);
    ASSERT_EQ(startOperator(), "");
    QString inputWhy;
    input = XTestInput::open(&inputWhy);
    ASSERT_TRUE(input) << inputWhy.toStdString();
}

// Returns an empty string on success, otherwise what went wrong. It may be called again in the
// middle of a test: the running operator is stopped before its successor is made, and both use the
// same folder under `home`.
std::string XClientTest::startOperator(const std::string& stateFile)
{
    if (demo)
        demo->stop();
    std::string listKey;
    // This call also fills listKey, so it has to come before the operator is constructed with it.
    const localplatform::ApiServerKeys keys = localplatform::packaged_api_keys(&listKey);
    demo = std::make_unique<localplatform::DemoOperator>(keys, listKey);
    localplatform::DemoOperator::Options options;
    options.sip = withVoice;
    options.dir = home + "/platform";
    // The services that know the client as ./run's demo operator does (feedback, QQ).
    const localplatform::PackagedClientIds ids = localplatform::packaged_client_ids();
    options.qqAppId = ids.qqAppId;
    options.appKey = ids.appKey;
    options.pageKey = ids.pageKey;
    options.stateFile = stateFile;
    std::filesystem::create_directories(options.dir);
    return demo->start(options);
}

// The order matters: the picture needs a living window, `client` is emptied before the session
// behind it goes, and the operator and the folder go last because the client uses both. It runs
// after a skipped or half-finished SetUp too, hence the checks on `demo` and `home`.
void XClientTest::TearDown()
{
    pictureOnFailure();
    client = LaunchedClient{};
    session.reset();
    // What the shutdown posted to the main thread runs now.
    for (int i = 0; i < 5; ++i) {
        // Several rounds, because handling one posted event can post another.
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
        const QString host = QString::fromStdString(demo->voiceHost());
        options.voiceProxies = {{host, demo->slowVoicePort()}, {host, demo->voicePort()}};
    }
    session = std::make_unique<ClientSession>(options);
    // Links meant for the desktop are reported as opened, but nothing is started.
    PavoApplication::shared().setUrlOpener([](const QUrl&) { return true; });
    client = session->client();
    ASSERT_TRUE(session->launched());
    ASSERT_NE(client.window, nullptr);
    // A widget counts as visible before the X server has shown its window. Input sent before the
    // window is exposed could miss it, so the wait asks for both.
    ASSERT_TRUE(waitUntil([&] { return client.window->isVisible() && handle() && handle()->isExposed(); }, 5000));
    run(100);
    settle();
}

QWindow* XClientTest::handle()
{
    // The desktop's window: the stage the client's window lies on.
    return client.window ? client.window->window()->windowHandle() : nullptr;
}

// Input goes to the top-level window, while callers think in the client window's points. With the
// client window lying at (160, 20) on the stage, (10, 30) becomes (170, 50). The scale is not
// applied here.
QPointF XClientTest::onStage(const QPointF& windowPoint) const
{
    return QPointF(client.window->mapTo(client.window->window(), QPoint(0, 0))) + windowPoint;
}

QPointF XClientTest::centreOf(QWidget* view) const
{
    return QPointF(view->mapTo(client.window, view->rect().center()));
}

// True says that the click was sent, not that `view` took it: as with a real mouse, whatever lies
// on top at that point gets it. Callers check the effect themselves.
bool XClientTest::click(QWidget* view, int holdMs)
{
    // A view off the window (a covered tab's) is nowhere a person could click.
    if (!view || !client.window->isAncestorOf(view))
        return false;
    return input->click(handle(), onStage(centreOf(view)), holdMs);
}

bool XClientTest::clickAt(const QPointF& p, int holdMs)
{
    return input->click(handle(), onStage(p), holdMs);
}

// The condition is tried again and again, so it may also assign what it finds, and the last try's
// value stays. Events are pumped between tries, without which the client could not make the
// condition true.
bool XClientTest::waitUntil(const std::function<bool()>& done, int ms)
{
    return pavo::test::waitFor(done, ms, 0, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    });
}

// The first rounds let pending events start their animations, finishAll() ends these at once, and
// the last rounds deliver what the endings posted. It does not wait for answers from the network;
// use waitUntil() for those.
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

ui::ViewController* XClientTest::topOfLoginStack()
{
    PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
    return app && app->loginNavigation() ? app->loginNavigation()->topViewController() : nullptr;
}

bool XClientTest::loginStackMoving()
{
    PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
    return app && app->loginNavigation() && app->loginNavigation()->isTransitioning();
}

// Also false when there is no stack yet, so waiting for "not moving" does not prove that a screen
// is there.
bool XClientTest::tabStackMoving()
{
    ui::NavigationController* nav = tabStack();
    return nav && nav->isTransitioning();
}

SSCardRechargeViewController* XClientTest::openBrandCard()
{
    if (!selectTab(2))
        return nullptr;
    auto list = std::dynamic_pointer_cast<RechargeListViewController>(tabs().viewControllers().value(2));
    if (!list)
        return nullptr;
    QWidget* first = nullptr;
    // The list may still be empty when the tab opens, so the first row is awaited; `first` stays
    // null if the time runs out.
    waitUntil([&] { return (first = list->listTableView()->cellForRowAtIndexPath({0, 0})) != nullptr; });
    settle();
    if (!first || !click(first))
        return nullptr;
    return waitForTop<SSCardRechargeViewController>();
}

bool XClientTest::selectTab(int index)
{
    // An index out of range gives a null button, which click() refuses.
    if (!click(tabs().tabBarButtons().value(index)))
        return false;
    settle();
    // The answer comes from the tab bar itself, so a click that something else swallowed counts as
    // a failure.
    return tabs().selectedIndex() == index;
}

ui::NavigationController* XClientTest::tabStack()
{
    PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
    return app ? app->tabBarNavigation().get() : nullptr;
}

ui::ViewController* XClientTest::topOfTabStack()
{
    ui::NavigationController* nav = tabStack();
    return nav ? nav->topViewController() : nullptr;
}

QList<ui::Button*> XClientTest::shownButtons(const QString& title)
{
    QList<ui::Button*> out;
    for (ui::Button* b : pavo::test::viewsOf<ui::Button>(&window()))
        if (b->isVisible() && b->currentTitle() == title)
            out << b;
    return out;
}

ui::Button* XClientTest::shownBackButton()
{
    ui::NavigationController* nav = tabStack();
    ui::ViewController* top = nav ? nav->topViewController() : nullptr;
    if (!top || nav->isNavigationBarHidden() || !nav->navigationBar()->isVisible())
        return nullptr;
    // A screen's own left button takes the place of the bar's back button; the latter is used only
    // when the left item is missing or no ui::Button.
    QWidget* left = top->navigationItem().leftBarButtonItem();
    auto* back = dynamic_cast<ui::Button*>(left);
    if (!back)
        back = nav->navigationBar()->backButton();
    if (!back || !back->isVisible())
        return nullptr;
    // On the window's face: inside the window and not pushed off the bar.
    const QRect at(back->mapTo(&window(), QPoint(0, 0)), back->size());
    return window().rect().contains(at) ? back : nullptr;
}

QWidget* XClientTest::menuRowInSight(MenuTable* menu, int tag)
{
    const auto at = menu ? menu->indexPathOfTag(tag) : std::nullopt;
    if (!at)
        return nullptr;
    ui::TableView* table = menu->table();
    QRectF shown(table->mapTo(&window(), QPoint(0, 0)), QSizeF(table->size()));
    // The tab bar covers the table's lower end. With a table from 0 to 480 and the bar's top at
    // 431, only rows ending by 431 count as in sight, since a click further down would hit the
    // bar.
    if (QWidget* bar = tabs().barView(); bar && bar->isVisible() && window().isAncestorOf(bar))
        shown.setBottom(std::min(shown.bottom(), double(bar->mapTo(&window(), QPoint(0, 0)).y())));
    auto inSight = [&]() -> QWidget* {
        QWidget* cell = table->cellForRowAtIndexPath(*at);
        if (!cell || !cell->isVisible())
            return nullptr;
        const QRectF r(cell->mapTo(&window(), QPoint(0, 0)), QSizeF(cell->size()));
        // The whole row has to show: one from 420 to 464 above a bar at 431 is still scrolled.
        return shown.contains(r) ? cell : nullptr;
    };
    // The wheel turned towards the person scrolls the rows up, showing those below.
    for (int i = 0; i < 20 && !inSight(); ++i) {
        QWidget* cell = table->cellForRowAtIndexPath(*at);
        // A row without a cell has no position to compare, so it is taken to lie below.
        const bool below = !cell || cell->mapTo(&window(), QPoint(0, 0)).y() > shown.center().y();
        const double before = table->contentOffset().y();
        wheel(shown.center(), below ? -1 : 1);
        waitUntil([&] { return table->contentOffset().y() != before; }, 500);
        settle();
        // The wheel moved nothing, so the table is at its end and further turns would only use up
        // the 500 ms wait each time.
        if (table->contentOffset().y() == before)
            break;
    }
    return inSight();
}

bool XClientTest::clickRow(MenuTable* menu, int tag)
{
    QWidget* row = menuRowInSight(menu, tag);
    return row && click(row);
}

MenuTable* XClientTest::moreMenu()
{
    auto more = MoreViewController::sharedPointer();
    return more ? more->menu() : nullptr;
}

void XClientTest::swipeFirstRunPagesAway()
{
    // Looked up afresh on each call, because the pages may be deleted once they are swiped away
    // and a kept pointer would dangle.
    auto pages = [&]() -> PageScrollView* {
        for (QWidget* w : window().findChildren<QWidget*>())
            if (auto* p = dynamic_cast<PageScrollView*>(w); p && p->isVisible())
                return p;
        return nullptr;
    };
    // Does nothing when no pages are up, so it can be called on any launch; six swipes are the
    // limit.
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
    // The click's focus change has to be through before typing, as keys go to whichever field has
    // the focus.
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
            // Asked for again on every try, until the alert exists.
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

void XClientTest::launchSignedIn(bool closingTheDaysMessage)
{
    // A failed ASSERT leaves only the helper it stands in. Without this wrapper the next step
    // would go on with a client that is not ready.
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(swipeFirstRunPagesAway());
    ASSERT_NO_FATAL_FAILURE(logInByMouse());
    if (closingTheDaysMessage) {
        ASSERT_NO_FATAL_FAILURE(closeTheDaysMessage());
    }
}

void SignedInTest::SetUp()
{
    XClientTest::SetUp();
    // The base's SetUp may have skipped or failed, and then there is no operator for launch() to
    // take an address from.
    if (IsSkipped() || HasFailure())
        return;
    // keepTheDaysMessage is read here, so a fixture has to set it before this SetUp runs.
    launchSignedIn(!keepTheDaysMessage);
}

void XClientTest::pictureOnFailure()
{
    if (!HasFailure() || !client.window)
        return;
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    const char* artifacts = std::getenv("PAVO_TEST_ARTIFACTS");
    // The temporary byte array lives until the end of this statement, and fromLocal8Bit() copies
    // from it, so the pointer does not outlive its data.
    const QString dir = QString::fromLocal8Bit(artifacts ? artifacts : QDir::tempPath().toLocal8Bit().constData()) +
                        "/pavo-ui-failures";
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/%1.%2.png").arg(t->test_suite_name(), t->name());
    // The window draws itself into the picture; it is not a copy of what the X server shows.
    if (client.window->grab().save(path))
        std::printf("window picture: %s\n", qPrintable(path));
}

} // namespace xclient
