// Times the dial screen as the subscriber meets it: a key of the dial plate clicked in the
// window, through the contact engine's dial-pad search and the result table's reload, to a
// drawn frame of the window, over an address book of N contacts (default 50,000) of
// Chinese and Latin names with one to three numbers each. The goal is one 16 ms frame.
// Prints p50/p99/max by position in the typed sequence, by plate key and by sequence, as
// wall time and as the main thread's processor time.
//
//   dialtab_bench [CONTACTS] [ROUNDS]   (default 50000 10)
#include "bench/support/BenchHome.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "cli/Arguments.h"
#include "contact/ContactManager.h"
#include "core/FMDataBaseManager.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookAccess.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace {

const QString kSurnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
const QString kGiven = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华建国志红玉梅鹏飞宇晨浩然子轩欣怡梓涵一诺思彤雨");
const QStringList kLatinFirst = {"Alice", "Bob", "Carol", "David", "Emma", "Frank", "Grace", "Henry", "Iris", "Jack",
                                 "Kate", "Leo", "Mia", "Noah", "Olga", "Paul", "Quinn", "Rosa", "Sam", "Tina"};
const QStringList kLatinLast = {"Smith", "Brown", "Lee", "Wong", "Garcia", "Miller", "Davis", "Lopez", "Clark", "Young"};
const char* kMobilePrefixes[] = {"130", "131", "135", "136", "137", "138", "139", "150", "151", "158", "159",
                                 "177", "180", "185", "186", "187", "188", "189", "198", "199"};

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
    for (int n = 0; n < numbers; ++n) {
        const QString label = n == 0 ? AddressBookLabel::kMobile : AddressBookLabel::kWork;
        if (rng.bounded(5) == 0)
            p.phones.append({label, QStringLiteral("0%1-%2").arg(10 + rng.bounded(890)).arg(10000000 + rng.bounded(89999999))});
        else
            p.phones.append({label, QStringLiteral("+86 %1 %2")
                                        .arg(QLatin1String(kMobilePrefixes[rng.bounded(20)]))
                                        .arg(rng.bounded(100000000), 8, 10, QChar('0'))});
    }
    return p;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

struct Sample {
    double input;  // the click's handling: search and table reload
    double frame;  // drawing the window
    double cpu;    // the main thread's processor time for both (what waiting for a core adds is not in it)
    double total() const { return input + frame; }
};

// The calling thread's processor time in ms: on a shared machine the wall time of a key
// also holds the time spent waiting for a core, which this leaves out.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// What the subscriber types: a mobile prefix, pinyin of common surnames, initials, a
// Latin name, a fixed-line area code, and the one key that matches the most.
const char* const kSequences[] = {"1380013", "94264", "54", "2662", "010", "7"};

// One line of a table: the keys' times from the click to the drawn frame, and their parts.
void line(const char* what, const std::vector<Sample>& v)
{
    std::vector<double> total, input, frame, cpu;
    for (const Sample& s : v) {
        total.push_back(s.total());
        input.push_back(s.input);
        frame.push_back(s.frame);
        cpu.push_back(s.cpu);
    }
    std::printf("  %-16s p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms  (search+reload p50 %5.2f, frame p50 %5.2f; "
                "thread cpu p50 %5.2f p99 %5.2f max %5.2f)  n=%zu\n",
                what, percentile(total, 0.5), percentile(total, 0.99), percentile(total, 1.0),
                percentile(input, 0.5), percentile(frame, 0.5), percentile(cpu, 0.5), percentile(cpu, 0.99),
                percentile(cpu, 1.0), v.size());
}

// The address book of `contacts` random contacts, saved.
bool fillBook(int contacts)
{
    QRandomGenerator rng(20260310);
    auto book = AddressBook::create();
    for (int i = 0; i < contacts; ++i) {
        AddressBookPerson p = randomPerson(rng);
        book->addRecord(p);
    }
    return book->save();
}

// The tables by position, plate key and sequence, and the keys over one frame.
void printSamples(const std::map<int, std::vector<Sample>>& byPosition, const std::map<char, std::vector<Sample>>& byDigit,
                  std::map<std::string, std::vector<Sample>>& bySequence, const std::vector<Sample>& all,
                  const std::vector<Sample>& deletes, qint64 checksum);

} // namespace

int main(int argc, char** argv)
{
    long contactsArg = 50000, roundsArg = 10;
    const int done = cli::read_numbers(argc, argv,
                                       "usage: dialtab_bench [CONTACTS] [ROUNDS]\n"
                                       "  Clicks dial-plate keys in the dial screen over an address book of CONTACTS\n"
                                       "  contacts (default 50000, at most 500000) and times each key from the click\n"
                                       "  through the search and the result table's reload to a drawn frame; ROUNDS\n"
                                       "  (default 10, at most 1000) passes over the typed sequences. Prints p50/p99.\n",
                                       {{"CONTACTS", 1, 500000, &contactsArg}, {"ROUNDS", 1, 1000, &roundsArg}});
    if (done >= 0)
        return done;
    const int contacts = int(contactsArg), rounds = int(roundsArg);

    QTemporaryDir home;
    bench::useTheRunsFolders(home);
    QApplication app(argc, argv);

    const bench::VirtualTime time;
    const std::shared_ptr<VirtualScheduler>& scheduler = time.scheduler;
    AddressBook::setDefaultPath(home.path() + "/AddressBook.sqlite");
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    FMDataBaseManager::shareInstance().createGloabDatabase(home.path() + "/gloab.db");
    FMDataBaseManager::shareInstance().createUserDatabase(home.path() + "/user.db");
    if (!fillBook(contacts)) {
        std::fprintf(stderr, "dialtab_bench: cannot fill the address book\n");
        return 1;
    }
    QElapsedTimer t;
    t.start();
    ContactManager& engine = ContactManager::shareInstance();
    engine.loadAllContact();
    engine.waitUntilIdle();
    scheduler->runPending();
    const double loadMs = double(t.nsecsElapsed()) / 1e6;

    ui::Window window(QSizeF(320, 480));
    auto dial = std::make_shared<DialViewController>();
    auto tabs = std::make_shared<PavoTabBarController>();
    QList<std::shared_ptr<ui::ViewController>> screens{dial};
    for (int i = 1; i < 4; ++i)
        screens << std::make_shared<ui::ViewController>();
    tabs->setViewControllers(screens);
    auto nav = std::make_shared<CustomNavigationController>(tabs);
    window.setRootViewController(nav);
    tabs->customTabBar();
    window.makeKeyAndVisible();
    if (!QTest::qWaitForWindowExposed(window.windowHandle()))
        std::fprintf(stderr, "dialtab_bench: the window was not exposed; frames are drawn offscreen anyway\n");
    scheduler->runPending();
    QCoreApplication::processEvents();

    auto centreOf = [&](int code) {
        QWidget* key = dial->myDialPlateView()->keyWithCode(code);
        return key->mapTo(&window, key->rect().center());
    };
    auto click = [&](int code) {
        const QPoint at = centreOf(code);
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    };

    std::map<int, std::vector<Sample>> byPosition;  // key 1, 2, ... of a sequence
    std::map<std::string, std::vector<Sample>> bySequence;
    std::map<char, std::vector<Sample>> byDigit;  // which plate key
    std::vector<Sample> all, deletes;
    qint64 checksum = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const char* sequence : kSequences) {
            int position = 0;
            for (const char* c = sequence; *c; ++c) {
                const double cpu0 = threadCpuMs();
                t.restart();
                click(*c - '0');
                const double input = double(t.nsecsElapsed()) / 1e6;
                t.restart();
                const QPixmap frame = window.grab();
                const Sample s{input, double(t.nsecsElapsed()) / 1e6, threadCpuMs() - cpu0};
                checksum += frame.width() + dial->searchResult().size();
                byPosition[++position].push_back(s);
                byDigit[*c].push_back(s);
                bySequence[sequence].push_back(s);
                all.push_back(s);
            }
            // Taken back one key at a time, as a subscriber corrects a typo.
            for (const char* c = sequence; *c; ++c) {
                const double cpu0 = threadCpuMs();
                t.restart();
                click(DialPlateView::kDeleteKey);
                const double input = double(t.nsecsElapsed()) / 1e6;
                t.restart();
                window.grab();
                deletes.push_back({input, double(t.nsecsElapsed()) / 1e6, threadCpuMs() - cpu0});
            }
        }
    }
    if (!dial->t9pushKeyStr().isEmpty()) {
        std::fprintf(stderr, "dialtab_bench: the plate did not take the keys back\n");
        return 1;
    }

    std::printf("dialtab_bench: %d contacts (loaded in %.0f ms), %d rounds; a key clicked in the dial screen -> "
                "search -> result table reload -> drawn 320x480 frame\n",
                contacts, loadMs, rounds);
    printSamples(byPosition, byDigit, bySequence, all, deletes, checksum);
    return 0;
}

namespace {

void printSamples(const std::map<int, std::vector<Sample>>& byPosition, const std::map<char, std::vector<Sample>>& byDigit,
                  std::map<std::string, std::vector<Sample>>& bySequence, const std::vector<Sample>& all,
                  const std::vector<Sample>& deletes, qint64 checksum)
{
    std::printf("per position in a sequence:\n");
    for (const auto& [position, v] : byPosition)
        line(QStringLiteral("%1. key").arg(position).toUtf8().constData(), v);
    std::printf("per plate key:\n");
    for (const auto& [digit, v] : byDigit)
        line(QStringLiteral("key \"%1\"").arg(QChar::fromLatin1(digit)).toUtf8().constData(), v);
    std::printf("per sequence typed:\n");
    for (const char* sequence : kSequences) {
        const auto& v = bySequence[sequence];
        line(QStringLiteral("\"%1\"").arg(QLatin1String(sequence)).toUtf8().constData(), v);
    }
    std::printf("overall:\n");
    line("every key", all);
    line("delete key", deletes);
    size_t over = 0;
    for (const Sample& s : all)
        over += s.total() > 16.0 ? 1 : 0;
    std::printf("keys over one 16 ms frame: %zu of %zu (checksum %lld)\n", over, all.size(), (long long)checksum);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0)
        std::printf("machine load average %.1f (%d cores): wall times include waiting for a core\n", load[0],
                    QThread::idealThreadCount());
}

} // namespace
