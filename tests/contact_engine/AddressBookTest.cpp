/*
 * Drives the address book store through several handles and checks what each of them sees. A
 * handle collects its changes until save writes them as a whole, and the tests mostly read back
 * through another handle, so the answer comes from the store and not from the writer. Change
 * callbacks wait in the scheduler until runPending, which is why their counts are checked around
 * that call. The authorization status and the count of store openings belong to no single handle,
 * so tests set the first themselves and compare the second by difference.
 */
#include "ContactEngineTestSupport.h"

#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace cetest;

class AddressBookStore : public ContactEngineTest {};

TEST_F(AddressBookStore, SavedPersonsAndGroupsOutliveTheHandle)
{
    AddressBookPerson p = person("三", "张", {{AddressBookLabel::kMobile, "138 0013 8000"}});
    p.emails = {{AddressBookLabel::kWork, "zhang.san@example.com"}};
    p.addresses = {{AddressBookLabel::kHome, "长安街 1 号", "北京", "北京", "100000", "中国"}};
    p.birthday = QDateTime(QDate(1980, 5, 17), QTime(12, 0), Qt::UTC);
    p.imageData = QByteArray("\x89PNG\r\n", 6);
    {
        // The inner scope ends this handle, so the reads below have to come from what was saved.
        auto b = book();
        ASSERT_TRUE(b->addRecord(p));
        const int gid = b->addGroup("同事");
        ASSERT_GE(gid, 0);
        // The person's id is already usable before save, so the membership can go into the same
        // save.
        ASSERT_TRUE(b->addGroupMember(gid, p.recordID));
        EXPECT_EQ(b->personCount(), 0) << "nothing is visible before save";
        ASSERT_TRUE(b->save());
    }
    auto again = book();
    const auto people = again->copyArrayOfAllPeople();
    ASSERT_EQ(people.size(), 1);
    AddressBookPerson expected = p;
    expected.imageData.clear();  // the whole list comes without images
    EXPECT_EQ(people[0], expected);
    // Fetched singly by its id, the person does carry the image.
    EXPECT_EQ(again->personWithRecordID(p.recordID)->imageData, p.imageData);
    const auto groups = again->copyArrayOfAllGroups();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].name, "同事");
    EXPECT_EQ(groups[0].members, QList<int>{p.recordID});
}

TEST_F(AddressBookStore, SaveAppliesAllChangesOrNone)
{
    const QList<int> ids = add({person("A", ""), person("B", "")});
    auto first = book();
    auto second = book();
    ASSERT_TRUE(second->removeRecord(ids[1]));
    ASSERT_TRUE(second->save());

    // One handle still updates the person another handle removed: nothing of its
    // changes may land, also not the removal queued before.
    AddressBookPerson b = *first->personWithRecordID(ids[0]);
    ASSERT_FALSE(first->personWithRecordID(ids[1]));
    // This removal is valid by itself. It is queued ahead of the update that must fail, so finding
    // A afterwards shows that the whole save was taken back.
    ASSERT_TRUE(first->removeRecord(ids[0]));
    AddressBookPerson gone = person("B2", "");
    gone.recordID = ids[1];
    ASSERT_TRUE(first->updateRecord(gone));
    QString error;
    EXPECT_FALSE(first->save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(book()->copyArrayOfAllPeople().size(), 1);
    EXPECT_EQ(book()->copyArrayOfAllPeople()[0].firstName, "A");
}

TEST_F(AddressBookStore, RecordIdsAreNeverReused)
{
    const QList<int> ids = add({person("A", "")});
    auto b = book();
    // A holds the highest id here; numbering by highest id in use plus one would hand the same
    // number out again.
    ASSERT_TRUE(b->removeRecord(ids[0]));
    ASSERT_TRUE(b->save());
    const QList<int> next = add({person("B", "")});
    EXPECT_GT(next[0], ids[0]);
}

TEST_F(AddressBookStore, WithoutAccessReadsAreEmptyAndSavesFail)
{
    // Saved while access is still given, so the empty list below means hidden, not missing.
    add({person("A", "")});
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Denied);
    auto b = book();
    EXPECT_TRUE(b->copyArrayOfAllPeople().isEmpty());
    AddressBookPerson p = person("B", "");
    // Queuing a change works without access; the refusal comes at save.
    ASSERT_TRUE(b->addRecord(p));
    EXPECT_FALSE(b->save());
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    // A is visible again and B was not written, so the count is one and not two.
    EXPECT_EQ(book()->personCount(), 1);
}

TEST_F(AddressBookStore, AccessRequestAsksOnceAndRemembersTheAnswer)
{
    struct Case {
        bool userAnswer;
        AddressBookAuthorization after;
    };
    for (const Case& c : {Case{true, AddressBookAuthorization::Authorized}, Case{false, AddressBookAuthorization::Denied}}) {
        AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::NotDetermined);
        int asked = 0;
        AddressBookAccess::setRequestHandler([&] {
            ++asked;
            return c.userAnswer;
        });
        // Starts as the opposite of the expected answer, so the check below fails if no callback
        // ran.
        bool granted = !c.userAnswer;
        AddressBookAccess::requestAccess([&](bool g) { granted = g; });
        // The second request has to be answered from the stored status, without calling the
        // handler again.
        AddressBookAccess::requestAccess([&](bool g) { granted = g; });
        EXPECT_EQ(granted, c.userAnswer);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(AddressBookAccess::authorizationStatus(), c.after);
    }
}

TEST_F(AddressBookStore, ChangeCallbackReachesOtherHandlesOnTheMainThread)
{
    auto watcher = book();
    auto writer = book();
    int watcherCalls = 0;
    int writerCalls = 0;
    watcher->registerExternalChangeCallback([&] { ++watcherCalls; });
    writer->registerExternalChangeCallback([&] { ++writerCalls; });
    AddressBookPerson p = person("A", "");
    writer->addRecord(p);
    ASSERT_TRUE(writer->save());
    EXPECT_EQ(watcherCalls, 0) << "delivered through the main thread's queue";
    scheduler->runPending();
    EXPECT_EQ(watcherCalls, 1);
    EXPECT_EQ(writerCalls, 0) << "a handle does not hear its own saves";

    // After this, a further save must leave the watcher's count at 1.
    watcher->unregisterExternalChangeCallback();
    writer->removeRecord(p.recordID);
    ASSERT_TRUE(writer->save());
    scheduler->runPending();
    EXPECT_EQ(watcherCalls, 1);
}

TEST_F(AddressBookStore, AStoreThatCannotBeOpenedIsAnError)
{
    // A plain file stands where the path needs a folder, so the store cannot be opened whatever
    // rights the user has.
    QFile blocker(folder + "/notadir");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(AddressBook::createWithPath(folder + "/notadir/AddressBook.sqlite", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(AddressBookStore, SavesOfAnotherProcessAreHeardOnce)
{
    auto watcher = book();
    int calls = 0;
    watcher->registerExternalChangeCallback([&] { ++calls; });
    // Another program writes the store through a connection of its own.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(AddressBook::defaultPath()).constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    // The new person and the raised revision are committed together, so a reader cannot find one
    // without the other.
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN; INSERT INTO person(id, data) VALUES(1000, '{\"first\":\"Imported\"}');"
                           "UPDATE meta SET value = value + 1 WHERE key = 'revision'; COMMIT;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    // Advancing gives timers their turn; runPending then delivers what is queued.
    scheduler->advance(2000);
    scheduler->runPending();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(watcher->personWithRecordID(1000)->firstName, "Imported");

    // A save of this process is announced once, not again by the watcher.
    auto writer = book();
    AddressBookPerson p = person("Local", "");
    writer->addRecord(p);
    ASSERT_TRUE(writer->save());
    scheduler->runPending();
    // Leaves time for the local save to be noticed a second time. The count must stay at 2: one
    // for the import, one for this save.
    scheduler->advance(4000);
    scheduler->runPending();
    EXPECT_EQ(calls, 2);
    watcher->unregisterExternalChangeCallback();
    EXPECT_EQ(scheduler->pendingTimers(), 0);
}

TEST_F(AddressBookStore, HandlesShareOneOpeningOfTheStoreUntilTheLastGoes)
{
    // Earlier openings are already in this counter, so the checks use the difference from here.
    const int before = AddressBook::storeOpens();
    {
        auto loader = book();
        auto screen = book();
        auto heads = book();
        loader->registerExternalChangeCallback([] {});
        EXPECT_EQ(AddressBook::storeOpens() - before, 1);
        // Each handle keeps its own unsaved changes; a save is seen by all.
        AddressBookPerson p = person("A", "");
        ASSERT_TRUE(screen->addRecord(p));
        EXPECT_TRUE(screen->hasUnsavedChanges());
        EXPECT_FALSE(heads->hasUnsavedChanges());
        EXPECT_EQ(heads->personCount(), 0);
        ASSERT_TRUE(screen->save());
        EXPECT_EQ(heads->personCount(), 1);
        EXPECT_EQ(loader->personWithRecordID(p.recordID)->firstName, "A");
        loader->unregisterExternalChangeCallback();
    }
    // Closed with the last handle: the next one opens it again and finds what was saved.
    EXPECT_EQ(book()->personCount(), 1);
    EXPECT_EQ(AddressBook::storeOpens() - before, 2);
}

TEST_F(AddressBookStore, AnotherThreadNeverSeesASaveHalfDone)
{
    auto writer = book();
    auto reader = book();
    std::atomic<bool> done{false};
    std::atomic<int> oddCounts{0};
    std::thread reading([&] {
        // Each save adds two persons, so a whole view gives an even count and adds nothing. An odd
        // count would mean a read between the two inserts.
        while (!done.load())
            oddCounts += reader->personCount() % 2;
    });
    // Pairs saved in one transaction each, on the connection the reader shares.
    for (int i = 0; i < 50; ++i) {
        AddressBookPerson a = person("A" + QString::number(i), ""), b = person("B" + QString::number(i), "");
        ASSERT_TRUE(writer->addRecord(a));
        ASSERT_TRUE(writer->addRecord(b));
        ASSERT_TRUE(writer->save());
    }
    // Set before join, because the reader loops until it sees this flag.
    done = true;
    reading.join();
    EXPECT_EQ(oddCounts.load(), 0);
    EXPECT_EQ(reader->personCount(), 100);
}
