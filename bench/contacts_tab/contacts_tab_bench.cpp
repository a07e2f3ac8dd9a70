// The contacts tab at 50,000 contacts, as the subscriber meets it: the client's tab bar
// with the contact list in its second tab, over an address book of N contacts (default
// 50,000) of Chinese and Latin names with one to three numbers each, one of them with a
// photo of P MB (default 10). Prints:
//  - the contact load, and the process's resident memory after it;
//  - opening the tab: the tab tapped in the window until its first frame is drawn (the
//    goal is under 100 ms), and a later opening;
//  - resident memory with the tab open (the goal is under 120 MB) and its peak;
//  - the photo: its contact's head image asked for (as the call and detail screens ask),
//    and how much of the photo the client keeps, on disk and in memory.
//
//   contacts_tab_bench [CONTACTS] [PHOTO_MB]   (default 50000 10)
#include "bench/support/BenchHome.h"
#include "core/SettingKeys.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "cli/Arguments.h"
#include "client/ClientLaunch.h"
#include "contact/ContactManager.h"
#include "core/FMDataBaseManager.h"
#include "core/PublicFunction.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Scheduler.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookAccess.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "screens/calling/contacts/ContactListViewController.h"
#include "ui/Animator.h"
#include "ui/Window.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kSurnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
const QString kGiven = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华建国志红玉梅鹏飞宇晨浩然子轩欣怡梓涵一诺思彤雨");
const QStringList kLatinFirst = {"Alice", "Bob", "Carol", "David", "Emma", "Frank", "Grace", "Henry", "Iris", "Jack",
                                 "Kate", "Leo", "Mia", "Noah", "Olga", "Paul", "Quinn", "Rosa", "Sam", "Tina"};
const QStringList kLatinLast = {"Smith", "Brown", "Lee", "Wong", "Garcia", "Miller", "Davis", "Lopez", "Clark", "Young"};

AddressBookPerson randomPerson(QRandomGenerator& rng)
{
    AddressBookPerson p;
    if (rng.bounded(10) < 7) {
        p.lastName = kSurnames.at(rng.bounded(kSurnames.size()));
        p.firstName = kGiven.at(rng.bounded(kGiven.size()));
        if (rng.bounded(2))
            p.firstName += kGiven.at(rng.bounded(kGiven.size()));
    } else {
        p.firstName = kLatinFirst.at(rng.bounded(kLatinFirst.size()));
        p.lastName = kLatinLast.at(rng.bounded(kLatinLast.size()));
    }
    const int numbers = 1 + rng.bounded(3);
    for (int n = 0; n < numbers; ++n)
        p.phones.append({n == 0 ? AddressBookLabel::kMobile : AddressBookLabel::kWork,
                         QStringLiteral("+86 138 %1").arg(rng.bounded(100000000), 8, 10, QChar('0'))});
    return p;
}

// A photo of about `megabytes` MB: a noisy picture as a camera writes it, as JPEG.
QByteArray photoOf(int megabytes)
{
    QRandomGenerator rng(7);
    int side = 512;
    for (;;) {
        QImage image(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < side; ++x)
                line[x] = rng.generate() | 0xFF000000u;
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
        if (bytes.size() >= qsizetype(megabytes) << 20 || side >= 8192)
            return bytes;
        side = int(side * 1.1);
    }
}

double residentMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

// The address book is filled by a child process, so that what filling it costs is not counted
// as the client's: `contacts` contacts, the one halfway with a photo of `photoMb` MB (its
// record id and size noted in `photoFile`), and the operator's call-back contact.
bool fillBookInAChild(int argc, char** argv, int contacts, int photoMb, const QString& photoFile)
{
    if (const pid_t child = ::fork(); child == 0) {
        QCoreApplication filler(argc, argv);
        QRandomGenerator rng(20260310);
        auto book = AddressBook::create();
        for (int i = 0; i < contacts; ++i) {
            AddressBookPerson p = randomPerson(rng);
            if (i == contacts / 2 && photoMb > 0)
                p.imageData = photoOf(photoMb);
            book->addRecord(p);
            if (!p.imageData.isEmpty()) {
                QFile f(photoFile);
                if (f.open(QIODevice::WriteOnly))
                    f.write(QByteArray::number(p.recordID) + ' ' + QByteArray::number(p.imageData.size()));
            }
        }
        // The operator's call-back contact, as the contact list added it on an earlier start.
        AddressBookPerson callBack;
        callBack.firstName = QStringLiteral("Pavo");
        callBack.phones.append({AddressBookLabel::kOther, QStringLiteral("4008001234")});
        book->addRecord(callBack);
        ::_exit(book->save() ? 0 : 1);
    } else {
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
}

// What the child noted of the photo: its contact's record id and its size (-1 and 0 for none).
void readPhotoNote(const QString& photoFile, int* photoID, qint64* photoBytes)
{
    QFile f(photoFile);
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> parts = f.readAll().split(' ');
        *photoID = parts.value(0).toInt();
        *photoBytes = parts.value(1).toLongLong();
    }
}

} // namespace

int main(int argc, char** argv)
{
    long contactsArg = 50000, photoArg = 10;
    const int done = cli::read_numbers(argc, argv,
                                       "usage: contacts_tab_bench [CONTACTS] [PHOTO_MB]\n"
                                       "  Opens the contacts tab in the client's tab bar over an address book of\n"
                                       "  CONTACTS contacts (default 50000, at most 500000), one with a photo of\n"
                                       "  PHOTO_MB MB (default 10, 0 for none, at most 100); prints the time to the\n"
                                       "  tab's first frame, resident memory and what is kept of the photo.\n",
                                       {{"CONTACTS", 1, 500000, &contactsArg}, {"PHOTO_MB", 0, 100, &photoArg}});
    if (done >= 0)
        return done;
    const int contacts = int(contactsArg), photoMb = int(photoArg);

    QTemporaryDir home;
    bench::useTheRunsFolders(home);
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    const QString photoFile = home.path() + "/photo";
    if (!fillBookInAChild(argc, argv, contacts, photoMb, photoFile)) {
        std::fprintf(stderr, "contacts_tab_bench: cannot fill the address book\n");
        return 1;
    }
    int photoID = -1;
    qint64 photoBytes = 0;
    readPhotoNote(photoFile, &photoID, &photoBytes);
    QApplication app(argc, argv);
    prepareClientProcess();

    const bench::VirtualTime time;
    const std::shared_ptr<VirtualScheduler>& scheduler = time.scheduler;
    FMDataBaseManager::shareInstance().createGloabDatabase(home.path() + "/gloab.db");
    FMDataBaseManager::shareInstance().createUserDatabase(home.path() + "/user.db");
    // The operator's call-back contact, which the contact list writes into the address book
    // unless it is there already.
    settings::appContactName.setValue(QStringLiteral("Pavo"));
    settings::appContactNumbers.setValue(QStringLiteral("4008001234"));
    const double before = residentMb("VmRSS:");
    QElapsedTimer t;
    t.start();
    ContactManager& engine = ContactManager::shareInstance();
    engine.loadAllContact();
    engine.waitUntilIdle();
    scheduler->runPending();
    const double loadMs = double(t.nsecsElapsed()) / 1e6;
    const double afterLoad = residentMb("VmRSS:");

    ui::Window window(QSizeF(320, 480));
    auto list = std::make_shared<ContactListViewController>();
    auto tabs = std::make_shared<PavoTabBarController>();
    tabs->setViewControllers({std::make_shared<ui::ViewController>(), list, std::make_shared<ui::ViewController>(),
                              std::make_shared<ui::ViewController>()});
    auto nav = std::make_shared<CustomNavigationController>(tabs);
    window.setRootViewController(nav);
    tabs->customTabBar();
    window.makeKeyAndVisible();
    if (!QTest::qWaitForWindowExposed(window.windowHandle()))
        std::fprintf(stderr, "contacts_tab_bench: the window was not exposed; frames are drawn offscreen anyway\n");
    scheduler->runPending();
    QCoreApplication::processEvents();
    window.grab();

    // The subscriber taps the tab, the first frame of the tab is drawn.
    auto openTab = [&](int index) {
        QElapsedTimer open;
        open.start();
        tabs->setSelectedIndex(index);
        scheduler->runPending();
        QCoreApplication::sendPostedEvents();
        const QPixmap frame = window.grab();
        return double(open.nsecsElapsed()) / 1e6 + (frame.isNull() ? 1e9 : 0);
    };
    const double firstOpen = openTab(1);
    const double withTab = residentMb("VmRSS:");
    openTab(0);
    const double secondOpen = openTab(1);
    // Scrolled through, as the subscriber looks for someone.
    QElapsedTimer scroll;
    scroll.start();
    ui::TableView* table = list->contactListTable();
    int frames = 0;
    if (table) {
        for (double y = 0; y < table->contentSize().height() && frames < 200; y += table->contentSize().height() / 200, ++frames) {
            table->setContentOffset(QPointF(0, y));
            window.grab();
        }
    }
    const double scrollMs = frames ? double(scroll.nsecsElapsed()) / 1e6 / frames : 0;
    const double afterScroll = residentMb("VmRSS:");

    // The photo's contact's head image, asked for as the call and detail screens ask.
    QByteArray head;
    if (photoID >= 0) {
        engine.contactHeadWithContactID(photoID);
        for (int i = 0; i < 500 && head.isEmpty(); ++i) {
            QTest::qWait(10);
            head = engine.contactHeadWithContactID(photoID);
        }
    }
    const double afterHead = residentMb("VmRSS:");
    const qint64 book = QFileInfo(AddressBook::defaultPath()).size();
    const qint64 headCache = folderBytes(Paths::cacheDir());

    std::printf("contacts_tab_bench: %d contacts, loaded in %.0f ms; resident %.0f MB before the load, %.0f MB after\n",
                contacts, loadMs, before, afterLoad);
    std::printf("  contacts tab, first opening to its first frame: %.1f ms (goal < 100 ms); again: %.1f ms\n",
                firstOpen, secondOpen);
    std::printf("  resident with the tab open: %.0f MB (goal < 120 MB); after scrolling it through (%.1f ms a "
                "frame): %.0f MB; peak %.0f MB\n",
                withTab, scrollMs, afterScroll, residentMb("VmHWM:"));
    if (photoID >= 0)
        std::printf("  photo of %.1f MB: the address book's store %.1f MB, the head cache %.2f MB on disk; its head "
                    "image %.1f KB in memory; resident after asking for it %.0f MB\n",
                    double(photoBytes) / 1048576.0, double(book) / 1048576.0, double(headCache) / 1048576.0,
                    double(head.size()) / 1024.0, afterHead);
    return 0;
}
