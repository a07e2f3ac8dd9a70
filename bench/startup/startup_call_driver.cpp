// startup_call_driver: the client as its program runs (the same launch), worked by a person's
// mouse and keyboard through XTest on the X server of $DISPLAY: the first-run pages swiped
// away, the demo account signed in, the day's message closed, a direct call typed on the dial
// plate, held and hung up (with --voice-proxy), then a web page: the More tab's help opened,
// read for a while and left by its back button; then a long session, twice (LongSession.h:
// every tab, a call, ten web pages, the message centre, the store, the settings, 10 s idle).
// Prints its own resident memory (VmRSS of this process, which is the client) at each stage
// for startup_bench, and from the web page on also with the processes it started (the web
// page process, which ends with the last page):
//   rss started KB / rss signed-in KB / rss after-call KB /
//   rss before-web KB KB / rss during-web KB KB / rss after-web KB KB (10 s after) /
//   rss session-1 KB KB / rss session-2 KB KB (each after its 10 s idle)
// with a line per session step and the kinds of its memory after each session ("memory
// session-N ..."), and exits 0 when every stage and step did what it should.
//
//   startup_call_driver --data-folder DIR --api-server URL [--voice-proxy HOST:PORT[,HOST:PORT...]]
//                       --account NUMBER --password PASSWORD [--sessions N (default 2)]
//                       [--end-holding yes]   (ends without letting go of anything: under
//                                              heaptrack, what it held is told as not freed)
#include "core/SettingKeys.h"
#include "LongSession.h"
#include "cli/Arguments.h"
#include "XTestInput.h"

#include "app/shell/PageScrollView.h"
#include "app/shell/PavoApplication.h"
#include "app/shell/PavoClientDelegate.h"
#include "app/dialogs/SystemAlertView.h"
#include "app/navigation/CustomNavigationController.h"
#include "client/ClientLaunch.h"
#include "core/PublicFunction.h"
#include "platform/Clock.h"
#include "screens/account/LoginViewController.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/call/CallWrapper.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/more/tab/MoreMenuFlow.h"
#include "screens/more/tab/MoreViewController.h"
#include "app/kit/MenuTable.h"
#include "app/views/WebsiteViewController.h"
#include "app/navigation/PavoTabBarController.h"
#include "ui/Animator.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QWindow>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

long residentKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// The resident memory of this process and of every process it started, and theirs.
long residentWithChildrenKb()
{
    std::map<long, long> parentOf;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (comm) state ppid ...": the command may hold spaces and parentheses.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2)
            parentOf[std::atol(name.c_str())] = ppid;
    }
    const long self = ::getpid();
    long total = 0;
    for (const auto& [pid, ppid] : parentOf) {
        long p = pid;
        while (p > 1 && p != self)
            p = parentOf.count(p) ? parentOf[p] : 0;
        if (p != self)
            continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0)
                total += std::atol(line.c_str() + 6);
    }
    return total;
}

// The kinds of this process's resident memory (smaps_rollup, status): proportional, anonymous
// (the heap and the threads' stacks), of files (libraries, fonts) and of shared memory.
std::string memoryDetail()
{
    std::map<std::string, long> kb;
    for (const char* file : {"/proc/self/smaps_rollup", "/proc/self/status"}) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
                kb[line.substr(0, colon)] = std::atol(line.c_str() + colon + 1);
        }
    }
    const struct mallinfo2 heap = mallinfo2();
    char text[256];
    std::snprintf(text, sizeof text,
                  "pss %ld KB, anonymous %ld KB, of files %ld KB, shared memory %ld KB; malloc in use %zu KB, free %zu KB",
                  kb["Pss"], kb["RssAnon"], kb["RssFile"], kb["RssShmem"], (heap.uordblks + heap.hblkhd) / 1024,
                  heap.fordblks / 1024);
    return text;
}

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        // What the client's own code let go with deleteLater outside any event loop (see
        // LongSession.cpp) goes as the client's loop would let it go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The client left to run for a while, as a person reads.
void idle(int ms)
{
    waitUntil([] { return false; }, ms);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    ui::Animator::shared().finishAll();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int fail(const char* what)
{
    std::fprintf(stderr, "startup_call_driver: %s\n", what);
    return 1;
}

const char* const kUsage =
    "usage: startup_call_driver --data-folder DIR --api-server URL [--voice-proxy HOST:PORT[,HOST:PORT...]]\n"
    "                           --account NUMBER --password PASSWORD [--sessions N] [--end-holding yes]\n"
    "  the client worked through XTest on $DISPLAY for startup_bench (which starts it): the\n"
    "  resident memory at each stage on stdout; exit 0 when every stage did what it should\n";

// A bad argument: what is wrong and the usage, exit status 64.
int refuse(const std::string& what)
{
    std::fprintf(stderr, "startup_call_driver: %s\n%s", what.c_str(), kUsage);
    return 64;
}

struct Options {
    ClientOptions client;
    QString account, password, proxy;
    int sessions = 2;
    bool endHolding = false;
};

// The command line into `o`: -1 when the driver goes on, else its exit status (0 after --help,
// 64 after a bad argument).
int readArguments(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i)
        if (cli::is_help(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc)
            return refuse(std::string(argv[i]) + " needs a value");
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (!std::strcmp(argv[i], "--data-folder"))
            o->client.dataFolder = value;
        else if (!std::strcmp(argv[i], "--api-server"))
            o->client.apiServer = value;
        else if (!std::strcmp(argv[i], "--voice-proxy"))
            o->proxy = value;
        else if (!std::strcmp(argv[i], "--account"))
            o->account = value;
        else if (!std::strcmp(argv[i], "--password"))
            o->password = value;
        else if (!std::strcmp(argv[i], "--sessions")) {
            if (!cli::read_int("startup_call_driver", "--sessions", argv[i + 1], 0, 5, &o->sessions)) {
                std::fputs(kUsage, stderr);
                return 64;
            }
        } else if (!std::strcmp(argv[i], "--end-holding"))
            o->endHolding = value == QLatin1String("yes");
        else
            return refuse(std::string("unknown option ") + argv[i]);
    }
    QString proxyError;
    if (!o->proxy.isEmpty() && !parseVoiceProxies(o->proxy, &o->client.voiceProxies, &proxyError))
        return refuse("--voice-proxy " + o->proxy.toStdString() + ": " + proxyError.toStdString());
    if (o->client.dataFolder.isEmpty() || o->client.apiServer.isEmpty() || o->account.isEmpty())
        return refuse("--data-folder, --api-server and --account are needed");
    return -1;
}

// The desktop's window is the stage the client's window lies on; points are the stage's, and
// a view is clicked at its centre through XTest.
struct Stage {
    ui::Window* window;
    XTestInput* input;
    QWindow* handle() const { return window->window()->windowHandle(); }
    QPointF on(const QPointF& p) const { return QPointF(window->mapTo(window->window(), QPoint(0, 0))) + p; }
    bool click(QWidget* w) const
    {
        return w && input->click(handle(), on(QPointF(w->mapTo(window, w->rect().center()))));
    }
};

// A direct call to `number` typed on the plate, connected, held for a while and hung up; what
// went wrong, or null.
const char* directCall(const Stage& stage, const QString& number)
{
    settings::dialModeType.setValue(1);
    settings::directCallDate.setValue(Clock::shared().now().toString("yyyy-MM-dd"));
    if (!stage.input->type(number) || !stage.input->key(Qt::Key_Return))
        return "the plate did not take the number";
    std::shared_ptr<CallViewController> call;
    if (!waitUntil([&] { return (call = CallWrapper::shareCallWrapper().callViewController()) != nullptr; }, 5000))
        return "no call screen";
    if (!waitUntil([&] { return call->callStateLbl()->text() == QStringLiteral("通话中"); }, 20000))
        return "the call did not connect";
    idle(5000);
    stage.click(call->smallHangUpBtn());
    if (!waitUntil([&] { return call->isClosed(); }, 5000))
        return "the call did not end";
    return nullptr;
}

// Signed in by mouse and keyboard on the login screen, and the day's message closed; what went
// wrong, or null.
const char* signIn(const Stage& stage, PavoClientDelegate* delegate, const QString& account, const QString& password)
{
    LoginViewController* login = nullptr;
    if (!waitUntil(
            [&] {
                login = delegate && delegate->loginNavigation()
                            ? dynamic_cast<LoginViewController*>(delegate->loginNavigation()->topViewController())
                            : nullptr;
                return login != nullptr;
            },
            5000))
        return "no login screen";
    settle();
    if (!stage.click(login->accountTextField()) || !stage.input->type(account) || !stage.click(login->pwdTextField()) ||
        !stage.input->type(password) || !stage.click(login->accountLoginButton()))
        return "the login screen did not take the input";
    if (!waitUntil([&] { return delegate->userIsLogined(); }, 15000))
        return "not signed in";
    DialViewController& dial = DialViewController::shareInstance();
    if (!waitUntil(
            [&] {
                if (!dial.messageAlertView())
                    dial.displaySystemMessageAlert();
                return dial.messageAlertView() != nullptr;
            },
            10000))
        return "no day's message";
    settle();
    stage.click(dial.messageAlertView()->closeArea());
    waitUntil([&] { return dial.messageAlertView() == nullptr; }, 3000);
    settle();
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (const int status = readArguments(argc, argv, &o); status >= 0)
        return status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pavo"));
    QString why;
    const std::unique_ptr<XTestInput> input = XTestInput::open(&why);
    if (!input)
        return fail(qPrintable("no XTest input: " + why));

    ClientSession session(o.client);
    PavoApplication::shared().setUrlOpener([](const QUrl&) { return true; });
    const LaunchedClient client = session.client();
    ui::Window* window = client.window;
    if (!session.launched() || !window)
        return fail("the client did not launch");
    const Stage stage{window, input.get()};
    auto handle = [&] { return stage.handle(); };
    auto onStage = [&](const QPointF& p) { return stage.on(p); };
    auto click = [&](QWidget* w) { return stage.click(w); };
    if (!waitUntil([&] { return window->isVisible() && handle() && handle()->isExposed(); }, 10000))
        return fail("no window");
    idle(4000);
    std::printf("rss started %ld\n", residentKb());

    // The first-run pages, swiped away.
    auto pages = [&]() -> PageScrollView* {
        for (PageScrollView* p : window->findChildren<PageScrollView*>())
            if (p->isVisible())
                return p;
        return nullptr;
    };
    for (int i = 0; i < 6 && pages(); ++i) {
        input->drag(handle(), onStage(QPointF(280, 240)), onStage(QPointF(30, 240)), 10, 250);
        waitUntil([&] { return !pages(); }, 600);
        settle();
    }
    PavoClientDelegate* delegate = PavoClientDelegate::sharePavoClientDelegate();
    if (const char* failed = signIn(stage, delegate, o.account, o.password))
        return fail(failed);
    idle(3000);
    std::printf("rss signed-in %ld\n", residentKb());

    // A direct call typed on the plate, held for a while, hung up.
    if (!o.proxy.isEmpty()) {
        if (const char* failed = directCall(stage, o.account))
            return fail(failed);
        idle(3000);
        std::printf("rss after-call %ld\n", residentKb());
        std::fflush(stdout);
    }

    // A web page: the More tab's help, opened by its row, read and left by its back button.
    PavoTabBarController* tabs = delegate->pavoTabBarController().get();
    if (!tabs || !click(tabs->tabBarButtons().value(3)) || !waitUntil([&] { return tabs->selectedIndex() == 3; }, 3000))
        return fail("no More tab");
    settle();
    MenuTable* menu = MoreViewController::sharedPointer()->menu();
    const auto helpAt = menu ? menu->indexPathOfTag(MoreMenuFlow::kHelpRow) : std::nullopt;
    if (!helpAt)
        return fail("no help row");
    menu->table()->scrollToRowAtIndexPath(*helpAt, ui::ScrollPosition::Middle, false);
    settle();
    idle(3000);
    std::printf("rss before-web %ld %ld\n", residentKb(), residentWithChildrenKb());
    std::fflush(stdout);
    ui::NavigationController* stack = delegate->tabBarNavigation().get();
    if (!click(menu->table()->cellForRowAtIndexPath(*helpAt)))
        return fail("the help row is not on screen");
    WebsiteViewController* web = nullptr;
    if (!waitUntil([&] { return (web = dynamic_cast<WebsiteViewController*>(stack->topViewController())) != nullptr; }, 5000))
        return fail("the help row opened no web page");
    if (!waitUntil([&] { return !web->loadingIndicator(); }, 40000))
        return fail("the web page did not load");
    idle(3000);
    std::printf("rss during-web %ld %ld\n", residentKb(), residentWithChildrenKb());
    std::fflush(stdout);
    auto* back = dynamic_cast<ui::Button*>(web->navigationItem().leftBarButtonItem());
    if (!back)
        back = stack->navigationBar()->backButton();
    if (!click(back) || !waitUntil([&] { return stack->topViewController() == tabs; }, 5000))
        return fail("the web page's back button did not go back");
    idle(10000);
    std::printf("rss after-web %ld %ld\n", residentKb(), residentWithChildrenKb());
    std::fflush(stdout);

    // A person's long session, twice in the same client: what the second leaves beyond the
    // first is what grows with use.
    LongSessionOptions long_;
    long_.account = o.account;
    long_.call = !o.proxy.isEmpty();
    int failed = 0;
    for (int round = 1; round <= o.sessions; ++round) {
        const LongSessionOutcome o = runLongSession(long_, round);
        failed += o.failed;
        std::printf("session %d: %d steps, %d failed, %d web pages\n", round, o.steps, o.failed, o.webPages);
        std::printf("rss session-%d %ld %ld\n", round, residentKb(), residentWithChildrenKb());
        std::printf("memory session-%d %s\n", round, memoryDetail().c_str());
        std::fflush(stdout);
    }
    // Under a heap profiler: what the client holds now is what it reports as never freed.
    if (o.endHolding) {
        std::fflush(stdout);
        _exit(failed == 0 ? 0 : 3);
    }
    return failed == 0 ? 0 : 3;
}
