#pragma once
// The fixture of the tests of the real client through X: an Xvfb of the test process's own
// (started before the application object, so that Qt runs on it), the demo operator's API
// server on loopback, the client launched in a home of its own (a first run), and a person's
// mouse and keyboard through XTest. Helpers find the screens a person sees and wait (bounded,
// in real time) for what the client does.

#include "XTestInput.h"

#include "client/ClientLaunch.h"
#include "localplatform/demo/DemoOperator.h"

#include <QPointer>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class LoginViewController;
class MenuTable;
class PavoClientDelegate;
class PavoTabBarController;
class SSCardRechargeViewController;
class QWidget;
namespace ui {
class Button;
class NavigationController;
class ViewController;
class Window;
} // namespace ui

namespace xclient {

// Whether the process runs on its own Xvfb (else why not).
bool onOwnX(std::string* why = nullptr);

class XClientTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Launches the client (a first run, logged out).
    void launch();
    // Swipes the first-run pages away with the mouse, as a person does.
    void swipeFirstRunPagesAway();
    // The login screen on the window (after the first-run pages), or null.
    LoginViewController* loginScreen();
    // Signs the demo account in through the login screen, by mouse and keyboard.
    void logInByMouse();
    // Waits for the day's system message on the dial tab and closes it by its close area.
    void closeTheDaysMessage();
    // All of the above: the client launched, the demo account signed in by mouse and
    // keyboard, the day's message closed (unless the caller leaves it up).
    void launchSignedIn(bool closingTheDaysMessage = true);

    // The login stack's top screen once it is one of that class (bounded), or null.
    template <typename Screen>
    Screen* waitForLoginTop(int ms = 5000)
    {
        Screen* s = nullptr;
        waitUntil([&] { return (s = dynamic_cast<Screen*>(topOfLoginStack())) != nullptr && !loginStackMoving(); }, ms);
        settle();
        return s;
    }
    static ui::ViewController* topOfLoginStack();
    static bool loginStackMoving();
    // The brand's prepaid-card screen, opened from the recharge tab's first row.
    SSCardRechargeViewController* openBrandCard();
    // A click on a tab's button; true when that tab is selected then.
    bool selectTab(int index);
    // The stack of the tab bar's screens, and its top screen.
    static ui::NavigationController* tabStack();
    static ui::ViewController* topOfTabStack();
    // The tab stack's top screen once it is one of that class and has slid in (bounded: taps
    // wait while a slide runs), or null.
    template <typename Screen>
    Screen* waitForTop(int ms = 5000)
    {
        Screen* s = nullptr;
        waitUntil([&] { return (s = dynamic_cast<Screen*>(topOfTabStack())) != nullptr && !tabStackMoving(); }, ms);
        settle();
        return s;
    }
    static bool tabStackMoving();
    // The buttons a person sees with this title.
    QList<ui::Button*> shownButtons(const QString& title);
    // The cell of a menu's row brought into sight with the mouse's wheel (and above the tab
    // bar when it is on show), or null.
    QWidget* menuRowInSight(MenuTable* menu, int tag);
    // A click on a menu's row, brought into sight first; false when it is not there.
    bool clickRow(MenuTable* menu, int tag);
    // The More tab's menu.
    static MenuTable* moreMenu();
    // Opens a screen of the More tab by a click on its row (the tab selected).
    template <typename Screen>
    Screen* openMoreRow(int tag)
    {
        return clickRow(moreMenu(), tag) ? waitForTop<Screen>() : nullptr;
    }
    // The back button a person sees in the tab bar's stack's bar, or null.
    ui::Button* shownBackButton();

    ui::Window& window() { return *client.window; }
    PavoTabBarController& tabs() { return *client.tabBar; }
    // The desktop's window the client's window lies on.
    QWindow* handle();

    // A person's input, at a view's centre (or a point of it) in the window.
    bool click(QWidget* view, int holdMs = XTestInput::kClickMs);
    bool clickAt(const QPointF& windowPoint, int holdMs = XTestInput::kClickMs);
    bool key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { return input->key(key, modifiers); }
    bool type(const QString& text) { return input->type(text); }
    bool wheel(const QPointF& windowPoint, int notches, Qt::Orientation orientation = Qt::Vertical,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        return input->wheel(handle(), onStage(windowPoint), notches, orientation, modifiers);
    }
    bool drag(const QPointF& from, const QPointF& to, int ms = 250)
    {
        return input->drag(handle(), onStage(from), onStage(to), 10, ms);
    }
    QPointF centreOf(QWidget* view) const;
    // A point of the client's window on the desktop's window (its stage).
    QPointF onStage(const QPointF& windowPoint) const;

    // Runs the client until `done` holds (true) or `ms` of real time passed (false).
    static bool waitUntil(const std::function<bool()>& done, int ms = 3000);
    // Runs the client for `ms` of real time.
    static void run(int ms) { XTestInput::hold(ms); }
    // Ends the client's running animations (their end states are what a person sees next).
    static void settle();
    // The widget that has the keyboard.
    static QWidget* focus();
    // Writes the window's picture when the test failed (the path is printed).
    void pictureOnFailure();
    // Starts the demo operator (again, when one runs: that one stops first) as ./run does,
    // keeping its subscribers in `stateFile` when one is named; why it did not start, or "".
    std::string startOperator(const std::string& stateFile = {});

    std::unique_ptr<localplatform::DemoOperator> demo;
    std::unique_ptr<ClientSession> session;
    LaunchedClient client;
    std::unique_ptr<XTestInput> input;
    std::string home;
    // Set before SetUp: the demo operator runs its SIP peers too (kamailio behind the relay,
    // sipp answering every call) and the client registers with them.
    bool withVoice = false;
};

// The fixture of the tests that start signed in: the client launched, the first-run pages
// swiped away and the demo account signed in by mouse and keyboard, the day's message closed
// unless the test keeps it to meet it itself.
class SignedInTest : public XClientTest {
protected:
    void SetUp() override;

    // Set before SetUp: the day's system message is left for the test.
    bool keepTheDaysMessage = false;
};

} // namespace xclient
