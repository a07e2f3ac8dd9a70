// The contact backup at 50,000 contacts, as the subscriber meets it, on the real event loop
// and timers: for each step, the longest time the main thread did not turn its loop (a
// stall the subscriber feels; the goal is under 100 ms everywhere) and how long the step
// took. The steps:
//  - the contacts tab opened as the client starts and loads the book;
//  - a backup of the whole book to the platform (the demo operator keeps it, on loopback);
//  - its restore over the book as it is (every contact there already);
//  - its restore into an emptied book (every contact written anew).
// Each restore runs until the contacts tab shows the book the restore left.
//
//   contact_backup_bench [CONTACTS]   (default 50000)
#include "bench/support/BenchHome.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "cli/Arguments.h"
#include "client/ClientLaunch.h"
#include "contact/ContactManager.h"
#include "core/FMDataBaseManager.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoContactBackups.h"
#include "platform/DeviceInfo.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookAccess.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "screens/calling/contacts/ContactBackupViewController.h"
#include "screens/calling/contacts/ContactListViewController.h"
#include "support/ServerPointing.h"
#include "ui/ProgressHUD.h"
#include "ui/TableView.h"
#include "ui/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using localplatform::ApiServer;

// The main thread's processor time so far, in nanoseconds.
qint64 mainThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The main thread's heartbeat: a timer every millisecond; the longest gap between two of
// its ticks is the longest the loop stood still. On a machine shared with other work a gap
// also holds time the thread waited for a processor; the processor time the main thread
// spent within a gap is the stall it made itself.
class StallMeter {
public:
    StallMeter()
    {
        clock_.start();
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed(), cpu = mainThreadCpuNs();
            longest_ = std::max(longest_, now - last_);
            longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
            last_ = now;
            lastCpu_ = cpu;
        });
        timer_.start();
    }
    void reset()
    {
        last_ = clock_.nsecsElapsed();
        lastCpu_ = mainThreadCpuNs();
        longest_ = longestCpu_ = 0;
    }
    double longestMs() const { return double(std::max(longest_, clock_.nsecsElapsed() - last_)) / 1e6; }
    double longestCpuMs() const { return double(std::max(longestCpu_, mainThreadCpuNs() - lastCpu_)) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0, lastCpu_ = 0, longestCpu_ = 0;
};

// Turns the loop until `done` holds or `limitMs` pass; whether it held.
bool runUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Contact i: a Chinese name of three characters, one to three numbers, every fifth an e-mail.
AddressBookPerson contact(int i)
{
    static const QString family = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    static const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚");
    AddressBookPerson p;
    p.lastName = family.at(i % family.size());
    p.firstName = QString(given.at((i / 7) % given.size())) + given.at((i / 161) % given.size());
    for (int n = 0; n <= i % 3; ++n)
        p.phones.append({n == 0 ? AddressBookLabel::kMobile : AddressBookLabel::kHome,
                         QStringLiteral("13%1%2").arg(n).arg(i, 8, 10, QLatin1Char('0'))});
    if (i % 5 == 0)
        p.emails.append({AddressBookLabel::kWork, QStringLiteral("c%1@example.cn").arg(i)});
    return p;
}

// Fills (or with `count` 0 empties) the address book from a child process, so that what it
// costs is not the client's.
bool fillBook(int count)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int argc = 1;
        char name[] = "filler";
        char* argv[] = {name, nullptr};
        QCoreApplication filler(argc, argv);
        auto book = AddressBook::create();
        for (const AddressBookPerson& p : book->copyArrayOfAllPeople())
            book->removeRecord(p.recordID);
        for (int i = 0; i < count; ++i) {
            AddressBookPerson p = contact(i);
            book->addRecord(p);
        }
        ::_exit(book && book->save() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Step {
    const char* name;
    double stallMs = 0;
    double cpuMs = 0;
    double tookMs = 0;
    bool ok = false;
};

// The demo's account signed in on the API server, which signs as the operator's does; the
// client's databases in the run's home.
void signInOn(ApiServer& server, const QTemporaryDir& home)
{
    server.setPassword("10001", "123456");
    pavo::test::pointClientAt(server, pavo::test::Pointing::Everything);
    for (const auto& [key, value] : std::initializer_list<std::pair<const SettingKey<QString>*, QString>>{
             {&settings::accountId, QStringLiteral("10001")},
             {&settings::accountPassword, QStringLiteral("123456")},
             // The operator's call-back contact, which the contact list writes into the book.
             {&settings::appContactName, QStringLiteral("Pavo")},
             {&settings::appContactNumbers, QStringLiteral("4008001234")}})
        key->setValue(value);
    FMDataBaseManager::shareInstance().createGloabDatabase(home.path() + "/gloab.db");
    FMDataBaseManager::shareInstance().createUserDatabase(home.path() + "/user.db");
}

// The contact list shows the book's `count` contacts, loaded and unchanged: its rows hold them,
// with the operator's call-back contact and the search row.
bool listShowsAll(ContactListViewController& list, int count)
{
    ContactManager& engine = ContactManager::shareInstance();
    ui::TableView* table = list.contactListTable();
    int rows = 0;
    for (int s = 0; table && s < table->numberOfSections(); ++s)
        rows += table->numberOfRowsInSection(s);
    return !engine.loadContactFlag() && !engine.isDataChanged() && engine.localContactCount() >= count &&
           engine.localContactCount() <= count + 1 && rows >= count;
}

// The progress box over a screen is gone or shows how its request ended.
bool boxHasEnded(QWidget* view)
{
    ui::ProgressHUD* box = ui::ProgressHUD::HUDForView(view);
    return !box || box->mode() == ui::HUDMode::Success || box->mode() == ui::HUDMode::Error;
}

bool boxSucceeded(QWidget* view)
{
    ui::ProgressHUD* box = ui::ProgressHUD::HUDForView(view);
    return box && box->mode() == ui::HUDMode::Success;
}

// Each step's longest stall of the main thread against the goal.
void report(int contacts, std::initializer_list<const Step*> steps)
{
    std::printf("contact_backup_bench: %d contacts; the main thread's longest stall in each step (goal < 100 ms),\n"
                "and the most processor time it spent in one stall (the stall it made itself)\n",
                contacts);
    bool met = true;
    for (const Step* s : steps) {
        std::printf("  %-30s stall %8.1f ms   processor %8.1f ms   took %8.1f ms%s\n", s->name, s->stallMs, s->cpuMs,
                    s->tookMs, s->ok ? "" : "   (did not finish as it should)");
        met = met && s->ok && s->stallMs < 100;
    }
    std::printf("goal: every stall under 100 ms: %s\n", met ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    long contactsArg = 50000;
    const int done = cli::read_numbers(argc, argv,
                                       "usage: contact_backup_bench [CONTACTS]\n"
                                       "  Backs an address book of CONTACTS contacts (default 50000, at most 200000)\n"
                                       "  up to the demo operator and restores it, through the client's screens on\n"
                                       "  the real event loop; prints, for the contacts tab's first opening, the\n"
                                       "  backup and both restores, the main thread's longest stall (goal < 100 ms).\n",
                                       {{"CONTACTS", 1, 200000, &contactsArg}});
    if (done >= 0)
        return done;
    const int contacts = int(contactsArg);

    QTemporaryDir home;
    bench::useTheRunsFolders(home);
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    if (!fillBook(contacts)) {
        std::fprintf(stderr, "contact_backup_bench: cannot fill the address book\n");
        return 1;
    }

    QApplication app(argc, argv);
    prepareClientProcess();
    DeviceInfo::install(std::make_shared<FixedDeviceInfo>());
    // The backups outlive the server that calls into them from its own threads.
    localplatform::DemoContactBackups backups;
    ApiServer server(ApiServer::testKeys());
    if (!server.start()) {
        std::fprintf(stderr, "contact_backup_bench: the API server cannot listen on 127.0.0.1\n");
        return 1;
    }
    backups.install(server);
    signInOn(server, home);

    ui::Window window(QSizeF(320, 480));
    auto list = std::make_shared<ContactListViewController>();
    auto tabs = std::make_shared<PavoTabBarController>();
    tabs->setViewControllers({std::make_shared<ui::ViewController>(), list, std::make_shared<ui::ViewController>(),
                              std::make_shared<ui::ViewController>()});
    auto nav = std::make_shared<CustomNavigationController>(tabs);
    window.setRootViewController(nav);
    tabs->customTabBar();
    window.makeKeyAndVisible();
    StallMeter meter;
    runUntil([] { return false; }, 200);

    ContactManager& engine = ContactManager::shareInstance();
    auto listShows = [&](int count) { return listShowsAll(*list, count); };
    auto measure = [&](Step& step, const std::function<void()>& start, const std::function<bool()>& finished) {
        QElapsedTimer t;
        meter.reset();
        t.start();
        start();
        step.ok = runUntil(finished, 600000);
        step.tookMs = double(t.nsecsElapsed()) / 1e6;
        step.stallMs = meter.longestMs();
        step.cpuMs = meter.longestCpuMs();
    };

    Step tab{"contacts tab, first opening"};
    measure(
        tab,
        [&] {
            engine.loadAllContact();
            tabs->setSelectedIndex(1);
        },
        [&] { return listShows(contacts); });

    auto screen = std::make_shared<ContactBackupViewController>();
    nav->pushViewController(screen, false);
    runUntil([] { return false; }, 500);
    auto boxEnded = [&] { return boxHasEnded(screen->view()); };
    auto succeeded = [&] { return boxSucceeded(screen->view()); };

    Step backup{"backup"};
    bool backupOk = false;
    measure(
        backup, [&] { screen->contactBackupData(); },
        [&] {
            if (!boxEnded())
                return false;
            backupOk = succeeded();
            return true;
        });
    backup.ok = backup.ok && backupOk && !backups.documentOf("10001").empty();
    runUntil([] { return false; }, 2500);

    Step over{"restore over the book"};
    bool overOk = false;
    measure(
        over, [&] { screen->downloadContactData(); },
        [&] {
            overOk = overOk || succeeded();
            return boxEnded() && listShows(contacts);
        });
    over.ok = over.ok && overOk;
    runUntil([] { return false; }, 2500);

    fillBook(0);
    runUntil([&] { return listShows(0); }, 60000);
    Step empty{"restore into an empty book"};
    bool emptyOk = false;
    measure(
        empty, [&] { screen->downloadContactData(); },
        [&] {
            emptyOk = emptyOk || succeeded();
            return boxEnded() && listShows(contacts);
        });
    empty.ok = empty.ok && emptyOk;

    report(contacts, {&tab, &backup, &over, &empty});
    server.stop();
    return 0;
}
