/*
 * Covers the marks for common contacts, which are kept in the global database apart from the
 * address book. The engine stores the marks, while the manager publishes the marked contacts that
 * still exist, in index order, so the two lists can differ.
 */
#include "ContactEngineTestSupport.h"

using namespace cetest;

class CommonContacts : public ContactEngineTest {};

TEST_F(CommonContacts, MarksFollowTheIndexOrderAndOutliveDeletedContacts)
{
    const QList<int> ids = add({person("Zed", ""), person("Amy", ""), person("Mia", "")});
    load();
    CommonContactEngine& engine = manager().myCommonContactEngine();
    // An id that no loaded contact has cannot be marked.
    EXPECT_FALSE(engine.addCommonContact(-999));
    ASSERT_TRUE(engine.addCommonContact(ids[0]));
    ASSERT_TRUE(engine.addCommonContact(ids[0]));
    ASSERT_TRUE(engine.addCommonContact(ids[1]));
    EXPECT_EQ(engine.commonContactList().size(), 2) << "the same contact twice is listed once";

    NotificationCounter changed("commonContactDataChanged");
    manager().refreshCommonContact();
    EXPECT_EQ(changed.count(), 1);
    // Zed was marked first, but Amy comes first in the index.
    EXPECT_EQ(manager().commonContactIDList(), (QList<int>{ids[1], ids[0]})) << "index order, not marking order";
    EXPECT_TRUE(manager().isCommonContactWithID(ids[0]));
    EXPECT_FALSE(manager().isCommonContactWithID(ids[2]));

    ASSERT_TRUE(manager().deleteOneContactByID(ids[1]));
    scheduler->runPending();
    manager().waitUntilIdle();
    EXPECT_EQ(manager().commonContactIDList(), QList<int>{ids[0]});
    EXPECT_TRUE(engine.commonContactList().contains(ids[1])) << "the mark of a deleted contact stays";

    ASSERT_TRUE(engine.removeCommonContact(ids[0]));
    EXPECT_FALSE(engine.commonContactList().contains(ids[0])) << "one removal clears both marks";
    // Removing a mark does not by itself promise a new published list, so it is picked up again
    // before the check.
    manager().pickUpCommonContact();
    EXPECT_TRUE(manager().commonContactIDList().isEmpty());
}

TEST_F(CommonContacts, WithoutTheGlobalDatabaseNothingIsMarked)
{
    // Without a database handle, calls return false or an empty list.
    FMDataBaseManager::shareInstance().setGloabDatabasehandle(nullptr);
    EXPECT_FALSE(manager().myCommonContactEngine().addCommonContact(1));
    EXPECT_FALSE(manager().myCommonContactEngine().removeCommonContact(1));
    EXPECT_TRUE(manager().myCommonContactEngine().commonContactList().isEmpty());
}
