// Times a full contact load over an address-book store of N persons (default 50,000):
// reading the store, building the nodes, filing them under index keys in name order,
// the number map and both search engines, up to the published snapshot.
//   contact_load_bench [PERSONS] [RUNS]   (default 50000 5)

#include "cli/Arguments.h"
#include "contact/ContactManager.h"
#include "platform/NotificationCenter.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "support/VirtualTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Each of these characters is a single UTF-16 unit, so at() yields a whole one. A character
// outside the basic plane would be cut in half.
const QString kSurnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
const QString kGiven = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华建国志红玉梅鹏飞宇晨浩然子轩欣怡梓涵一诺思彤雨");
const QStringList kLatinFirst = {"Alice", "Bob", "Carol", "David", "Emma", "Frank", "Grace", "Henry", "Iris", "Jack",
                                 "Kate", "Leo", "Mia", "Noah", "Olga", "Paul", "Quinn", "Rosa", "Sam", "Tina"};
const QStringList kLatinLast = {"Smith", "Brown", "Lee", "Wong", "Garcia", "Miller", "Davis", "Lopez", "Clark", "Young"};

// Of ten kinds, 0 to 6 give a Chinese name, 7 and 8 a Latin one, and 9 no name at all, so about a
// tenth of the book has only numbers. The draws come from one generator in a fixed order; adding
// or moving one changes every person after it.
AddressBookPerson randomPerson(QRandomGenerator& rng, int i)
{
    AddressBookPerson p;
    const int kind = rng.bounded(10);
    if (kind < 7) {
        p.lastName = kSurnames.at(rng.bounded(kSurnames.size()));
        p.firstName = kGiven.at(rng.bounded(kGiven.size()));
        if (rng.bounded(2))
            p.firstName += kGiven.at(rng.bounded(kGiven.size()));
    } else if (kind < 9) {
        p.firstName = kLatinFirst.at(rng.bounded(kLatinFirst.size()));
        p.lastName = kLatinLast.at(rng.bounded(kLatinLast.size()));
    }  // else: a number only
    const int numbers = 1 + rng.bounded(3);
    for (int n = 0; n < numbers; ++n) {
        const QString label = n == 0 ? AddressBookLabel::kMobile : (n == 1 ? AddressBookLabel::kWork : AddressBookLabel::kHome);
        // i * 3 + n differs for every number in the book, because n stays below 3. Person 7's
        // third number ends in 7 * 3 + 2 = 23, written 00000023. At the limit of 2,000,000 persons
        // the largest is 5,999,999, which still fits the eight digits.
        p.phones.append({label, QStringLiteral("+86 1%1-%2").arg(30 + rng.bounded(60)).arg(i * 3 + n, 8, 10, QChar('0'))});
    }
    if (rng.bounded(4) == 0)
        p.emails.append({AddressBookLabel::kWork, QStringLiteral("user%1@example.com").arg(i)});
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    long personsArg = 50000, runsArg = 5;
    const int done = cli::read_numbers(argc, argv,
                                       "usage: contact_load_bench [PERSONS] [RUNS]\n"
                                       "  Times RUNS (default 5, at most 1000) full contact loads of an address-book store\n"
                                       "  of PERSONS persons (default 50000, at most 2000000).\n",
                                       {{"PERSONS", 1, 2000000, &personsArg}, {"RUNS", 1, 1000, &runsArg}});
    if (done >= 0)
        return done;
    const int persons = int(personsArg), runs = int(runsArg);
    QCoreApplication app(argc, argv);

    QTemporaryDir dir;
    // Set before the first create(), so that filling and loading both use the store in the
    // temporary folder.
    AddressBook::setDefaultPath(dir.path() + "/AddressBook.sqlite");
    const pavo::test::VirtualTime time;
    {
        // The fixed seed gives the same persons on each start, so figures from separate starts can
        // be compared.
        QRandomGenerator rng(20260101);
        auto book = AddressBook::create();
        for (int i = 0; i < persons; ++i) {
            AddressBookPerson p = randomPerson(rng, i);
            book->addRecord(p);
        }
        if (!book->save()) {
            std::fprintf(stderr, "cannot fill the store\n");
            return 1;
        }
    }

    QList<double> readMs, loadMs, announcedMs;
    QElapsedTimer t;
    // Atomic, so the observer may store the time from whichever thread posts the notification
    // while main reads it later.
    std::atomic<qint64> announcedAt{0};
    int observer = 0;
    // The address of the local int serves as the observer's identity. The timer is captured by
    // reference and restarted for each load, so the stored value counts from that load's start.
    NotificationCenter::defaultCenter().addObserver(&observer, "allContactDataChanged",
                                                    [&](const Notification&) { announcedAt.store(t.nsecsElapsed()); });
    ContactManager::LoadTimings parts;
    for (int run = 0; run < runs; ++run) {
        t.start();
        const int n = int(AddressBook::create()->copyArrayOfAllPeople().size());
        readMs << t.nsecsElapsed() / 1e6;
        // A different count would mean the timings belong to another amount of work, so the bench
        // gives up.
        if (n != persons)
            return 1;

        // A new manager for each run starts with no contacts from the last one. The timer restarts
        // after its construction, which is therefore not counted.
        ContactManager manager;
        t.restart();
        if (!manager.loadAllContact())
            return 1;
        // Reading the clock before the loader is idle would cut the load short, and the
        // announcement might not have come yet.
        manager.waitUntilIdle();
        loadMs << t.nsecsElapsed() / 1e6;
        announcedMs << announcedAt.load() / 1e6;
        parts = manager.lastLoadTimings();
        if (manager.allContactDict().size() != persons)
            return 1;
        // Moves the virtual clock on after the readings are taken, so work that falls due does not
        // count, and while this run's manager still exists.
        time.scheduler->advance(1000);
    }
    // Each list holds exactly one value per run, since a failed run returns early, and RUNS is at
    // least 1, so the indexes below are valid. Five runs give index 2, the true middle; four also
    // give index 2, the upper of the two middle values. Sorted separately, the three medians may
    // come from different runs.
    std::sort(readMs.begin(), readMs.end());
    std::sort(loadMs.begin(), loadMs.end());
    std::sort(announcedMs.begin(), announcedMs.end());
    std::printf("persons: %d, runs: %d\n", persons, runs);
    std::printf("store read only:   median %.1f ms (min %.1f, max %.1f)\n", readMs[runs / 2], readMs.first(), readMs.last());
    std::printf("load announced:    median %.1f ms (min %.1f, max %.1f)  [start to \"allContactDataChanged\"]\n",
                announcedMs[runs / 2], announcedMs.first(), announcedMs.last());
    std::printf("loader idle again: median %.1f ms (min %.1f, max %.1f)\n", loadMs[runs / 2], loadMs.first(), loadMs.last());
    // These parts are the last run's alone, not medians. The search engines are built beside the
    // number map, so the parts need not add up to the total.
    std::printf("last load inside: store %.1f, nodes+index+order %.1f, number map %.1f, search engines %.1f "
                "(beside the map), total %.1f ms\n",
                parts.readStore, parts.index, parts.numberMap, parts.search, parts.total);
    return 0;
}
