/*
 * Puts the contact manager under load from four reader threads while the main thread changes the
 * address book six times and waits for each reload. Readers check that every snapshot is
 * consistent in itself; exact totals are checked after they have been joined.
 */
#include "ContactEngineTestSupport.h"

#include <atomic>
#include <thread>

using namespace cetest;

class ContactEngineConcurrency : public ContactEngineTest {};

// Readers and searches on several threads while the address book changes and reloads;
// run under ThreadSanitizer by the contact_engine_tests_tsan test.
TEST_F(ContactEngineConcurrency, ReloadWhileSearching)
{
    QList<AddressBookPerson> people;
    const QStringList family = {"张", "李", "王", "Smith", "Brown", "赵", "Lee"};
    // Numbers run from 13800130000 to 13800130299, so person i can be found from i alone; ids[1]
    // owns 13800130001.
    for (int i = 0; i < 300; ++i)
        people << person(QString("名%1").arg(i), family[i % family.size()],
                         {{AddressBookLabel::kMobile, QString("1380013%1").arg(i, 4, 10, QChar('0'))}});
    const QList<int> ids = add(people);
    load();
    manager().myCommonContactEngine().addCommonContact(ids[3]);
    ContactRecordNode call;
    call.setContactID(ids[1]);
    call.setPhoneNum("13800130001");
    call.setRecordDateString("2026-01-01:00:00:00");
    ASSERT_TRUE(manager().myRecordEngine().insertOneRecord(&call));

    std::atomic<bool> stop{false};
    std::atomic<int> searches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            ContactManager& m = manager();
            int i = 0;
            while (!stop.load()) {
                ++i;
                // Steps of 7 with an offset per thread spread the lookups. The node can be null
                // once its contact has been removed.
                const ContactNodePtr node = m.getOneContactByID(ids[(i * 7 + t) % ids.size()]);
                if (node)
                    (void)node->getContactFullName();
                (void)m.contactInfoWithPhone(QString("1380013%1").arg(i % 300, 4, 10, QChar('0')));
                // Both dictionaries are read from this one snapshot. Asking the manager twice
                // could straddle a reload and give totals that do not match.
                const ContactSnapshotPtr snap = m.snapshot();
                int walked = 0;
                for (const QString& key : snap->sortKeyList)
                    walked += int(snap->sortContactDict.value(key).size());
                EXPECT_EQ(walked, snap->allContactDict.size()) << "a snapshot is always whole";
                QStringList keys;
                (void)m.getSortContactDictAfterRemoveList({ids[0]}, &keys);
                (void)m.isCommonContactWithID(ids[3]);
                // Threads 0 and 2 type keys, 1 and 3 search by text. The key sequence belongs to
                // the shared manager, so the two typists mix their digits and the results are not
                // compared.
                if (t % 2 == 0) {
                    m.pushOneKey(i % 10);
                    (void)m.searchResult();
                    (void)m.searchResultWithRemoveList({ids[0]});
                    m.popOneKey();
                } else {
                    (void)m.searchResultWithText(t == 1 ? "zhang" : "Smith");
                }
                if (i % 50 == 0) {
                    (void)m.megerContactRecord();
                    m.refreshCommonContact();
                }
                searches.fetch_add(1);
            }
        });
    }

    // Starts after the first load, so exactly the six rounds are counted.
    NotificationCounter changed("allContactDataChanged");
    for (int round = 0; round < 6; ++round) {
        auto b = book();
        AddressBookPerson extra = person(QString("新%1").arg(round), "钱", {{AddressBookLabel::kMobile, "13800130001"}});
        ASSERT_TRUE(b->addRecord(extra));
        // Rounds 1, 3 and 5 each remove one person, which gives the 3 in the final total of 303.
        if (round % 2)
            b->removeRecord(ids[round]);
        ASSERT_TRUE(b->save());
        // Finishing each reload before the next save keeps changes from being merged into one
        // notification.
        scheduler->runPending();
        manager().waitUntilIdle();
        scheduler->advance(1000);
        manager().waitUntilIdle();
    }
    // The readers loop until they see this, so it must come before the joins.
    stop.store(true);
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(changed.count(), 6);
    EXPECT_GT(searches.load(), 0);
    EXPECT_EQ(manager().allContactDict().size(), 300 + 6 - 3);
    // The six new contacts share the number; its first owner, ids[1], was removed in round 1.
    EXPECT_EQ(manager().phoneRelationDict().value("13800130001").size(), 6);
}
