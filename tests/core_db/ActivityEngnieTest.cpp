/*
 * Exercises the activity table in the global database and the per-user activity states, which are
 * kept apart from it in the settings store. Each test gets a new database and a clock fixed at one
 * moment, so expiry does not depend on the day of the run. Activities are written as objects and
 * read back through the queries, mostly compared as lists of ids, so order is checked along with
 * content. The later tests join the two sources, sorting activities by recorded state and end
 * date, and then take the database away to see which calls still work.
 */
#include "DbTestSupport.h"

#include "core/ActivityEngnie.h"
#include "core/PublicFunction.h"
#include "platform/Clock.h"

#include <QTimeZone>

using dbtest::scalar;

namespace {
// Adds the global database, the fixed clock and two user names to the common database fixture.
class ActivityTest : public dbtest::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_TRUE(manager().createGloabDatabase(gloabPath()));
        // 04:00 UTC in a zone of 8 * 3600 seconds is 12:00 local time, the moment the expiry test
        // places its end dates around.
        Clock::install(std::make_shared<ManualClock>(QDateTime(QDate(2015, 6, 1), QTime(4, 0), QTimeZone::utc()),
                                                     QTimeZone(8 * 3600)));
        // Users of this test only.
        user = "u" + QString::number(qHash(folder));
        other = user + "x";
    }
    void TearDown() override
    {
        Clock::install(nullptr);
        DatabaseTest::TearDown();
    }
    // Sets just the fields the ordering and expiry tests need; the others keep the defaults of
    // ActivityObj.
    static std::shared_ptr<ActivityObj> activity(int id, int sort, const QString& endDate, const QString& title = "t")
    {
        auto a = std::make_shared<ActivityObj>();
        a->setAcID(id);
        a->setAcSortIndex(sort);
        a->setAcEndDate(endDate);
        a->setAcTitle(title);
        return a;
    }
    // A missing list and an empty one both come out as no ids, so tests that must tell them apart
    // look at has_value() or isEmpty() themselves.
    static QList<int> ids(const std::optional<ActivityList>& list)
    {
        QList<int> out;
        for (const auto& a : list.value_or(ActivityList{}))
            out << a->acID();
        return out;
    }
    // States are stored under the user's name and not in the test's database. The name is derived
    // from the test's folder so that states left by another test are not picked up.
    QString user;
    QString other;
};
} // namespace

TEST_F(ActivityTest, StatesAreRecordedPerUserAndStateZeroRemovesTheEntry)
{
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, user), 0);
    ASSERT_TRUE(ActivityEngnie::modifyActivityWithID(1001, 2, user));
    ASSERT_TRUE(ActivityEngnie::modifyActivityWithID(1003, 3, user));
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, user), 2);
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1003, user), 3);
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, other), 0);
    // The stored form is one map per user, under the user's name plus a fixed suffix, with both
    // ids and states as strings.
    EXPECT_EQ(PublicFunction::getLocalIdDataValue(user + "_kActivityStateFlagKey").toMap(),
              QVariantMap({{"1001", "2"}, {"1003", "3"}}));

    // The cases run in order on the same id. States 1, 2 and 3 are kept; 0, 4 and -1 each follow a
    // kept state, so reading 0 afterwards means that the entry was removed and not that the write
    // was ignored.
    const struct {
        int state;
        int reads;
    } cases[] = {{1, 1}, {0, 0}, {2, 2}, {4, 0}, {3, 3}, {-1, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(ActivityEngnie::modifyActivityWithID(1001, c.state, user));
        EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, user), c.reads) << c.state;
        // Reading 0 could also come from a stored "0", so the map itself is checked for the
        // missing entry.
        EXPECT_EQ(PublicFunction::getLocalIdDataValue(user + "_kActivityStateFlagKey").toMap().contains("1001"),
                  c.reads != 0)
            << c.state;
    }
    // Asking for the other user's state above answered 0 without creating a map for that user.
    EXPECT_FALSE(PublicFunction::getLocalIdDataValue(other + "_kActivityStateFlagKey").isValid());

    // An empty user name is refused on writing and reads as state 0.
    EXPECT_FALSE(ActivityEngnie::modifyActivityWithID(1001, 2, ""));
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, ""), 0);
}

TEST_F(ActivityTest, TableKeepsActivitiesBySortPositionAndChangesThemInPlace)
{
    ASSERT_TRUE(ActivityEngnie::modifyActivityWithID(activity(1, 30, "2015-07-01 00:00:00", "a")));
    ASSERT_TRUE(ActivityEngnie::modifyActivityWithID(activity(2, 10, "2015-07-01 00:00:00", "b")));
    auto third = activity(3, 20, "2015-07-01 00:00:00", "c");
    third->setAcType(5);
    ASSERT_TRUE(ActivityEngnie::modifyActivityWithID(third));
    // The order follows the sort index and not the id or the order of insertion: 10, 20, 30 belong
    // to ids 2, 3, 1.
    EXPECT_EQ(ids(ActivityEngnie::allActivities()), QList<int>({2, 3, 1}));
    EXPECT_EQ(ids(ActivityEngnie::activitiesWithType(5)), QList<int>({3}));

    // Id 1 exists already, so this changes its row. The title holds quotes and a non-ASCII
    // character and must come back unchanged from the database.
    auto changed = activity(1, 5, "2016-01-01 12:00:00", "改 'a'");
    changed->setAcType(7);
    changed->setAcFinishFlag(2);
    changed->setAcDesc("d");
    changed->setAcTips("tip");
    changed->setAcJumpPage("300");
    changed->setAcJumpButtonTitle("go");
    changed->setAcShowFlag(false);
    changed->setAcIsNormal(false);
    changed->setAcParentTitle("p");
    ASSERT_TRUE(ActivityEngnie::modifyActivityWithID(changed));
    // Still three rows: the change did not insert a fourth.
    EXPECT_EQ(scalar(gloabPath(), "select count(*) from Activity"), 3);
    const auto back = ActivityEngnie::activityWithID(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->acType(), 7);
    EXPECT_EQ(back->acEndDate(), "2016-01-01 12:00:00");
    EXPECT_EQ(back->acFinishFlag(), 2);
    EXPECT_EQ(back->acTitle(), "改 'a'");
    EXPECT_EQ(back->acDesc(), "d");
    EXPECT_EQ(back->acTips(), "tip");
    EXPECT_EQ(back->acJumpPage(), "300");
    EXPECT_EQ(back->acJumpButtonTitle(), "go");
    EXPECT_FALSE(back->acShowFlag());
    EXPECT_FALSE(back->acIsNormal());
    EXPECT_EQ(back->acParentTitle(), "p");
    EXPECT_EQ(back->acSortIndex(), 5);
    // With index 5 in place of 30, activity 1 moves to the front, ahead of 10 and 20.
    EXPECT_EQ(ids(ActivityEngnie::allActivities()), QList<int>({1, 2, 3}));

    ASSERT_TRUE(ActivityEngnie::deleteActivityWithID(2));
    EXPECT_EQ(ActivityEngnie::activityWithID(2), nullptr);
    EXPECT_FALSE(ActivityEngnie::modifyActivityWithID(nullptr));
}

TEST_F(ActivityTest, ReplacingTheTableIsAllOrNothing)
{
    // The end date "x" is no date, but the table stores it as text and these checks do not look at
    // expiry.
    ASSERT_TRUE(ActivityEngnie::updateActivitiesWithList({activity(1, 1, "x"), activity(2, 2, "x")}));
    EXPECT_EQ(ids(ActivityEngnie::allActivities()), QList<int>({1, 2}));

    // A duplicate id fails the second insert: the old table stays as it was.
    EXPECT_FALSE(ActivityEngnie::updateActivitiesWithList({activity(5, 1, "x"), activity(5, 2, "x")}));
    EXPECT_EQ(ids(ActivityEngnie::allActivities()), QList<int>({1, 2}));

    ASSERT_TRUE(ActivityEngnie::updateActivitiesWithList({activity(9, 1, "x")}));
    EXPECT_EQ(ids(ActivityEngnie::allActivities()), QList<int>({9}));
    // An empty list is a valid replacement: it succeeds and leaves an empty table, the same end
    // state as deleteAllActivities().
    ASSERT_TRUE(ActivityEngnie::updateActivitiesWithList({}));
    EXPECT_TRUE(ActivityEngnie::allActivities()->isEmpty());
    ASSERT_TRUE(ActivityEngnie::updateActivitiesWithList({activity(9, 1, "x")}));
    ASSERT_TRUE(ActivityEngnie::deleteAllActivities());
    EXPECT_TRUE(ActivityEngnie::allActivities()->isEmpty());
}

TEST_F(ActivityTest, ActivitiesByStateAndExpiry)
{
    // Now is 2015-06-01 12:00 in the handset's zone (UTC+8).
    ASSERT_TRUE(ActivityEngnie::updateActivitiesWithList({
        activity(1, 1, "2015-06-01 12:00:01"),  // running, finished by the user
        activity(2, 2, "2015-06-01 12:00:00"),  // ends now: expired, state 1
        activity(3, 3, "2014-01-01 00:00:00"),  // expired, no state
        activity(4, 4, "not a date"),           // unparsable: expired
        activity(5, 5, "2016-01-01 00:00:00"),  // running, state 3
        activity(6, 6, "2016-01-01 00:00:00"),  // running, no state
    }));
    ASSERT_TRUE(ActivityEngnie::modifyActivityWithID(1, 2, user));
    ASSERT_TRUE(ActivityEngnie::modifyActivityWithID(2, 1, user));
    // A running activity with state 3 turns up in none of the groups below: it is not without a
    // state, and group "3" goes by expiry.
    ASSERT_TRUE(ActivityEngnie::modifyActivityWithID(5, 3, user));

    const auto byUser = ActivityEngnie::activitiesWithUserID(user);
    ASSERT_TRUE(byUser.has_value());
    const auto idsOf = [](const ActivityList& l) { return ids(l); };
    // Groups "0" to "2" follow the recorded state, with "0" for those without one, expired or not.
    // Group "3" holds the expired activities whatever their state. One activity can therefore
    // stand in two groups: 2 is in "1" and "3", while 3 and 4 are in "0" and "3".
    EXPECT_EQ(idsOf(byUser->value("0")), QList<int>({3, 4, 6}));
    EXPECT_EQ(idsOf(byUser->value("1")), QList<int>({2}));
    EXPECT_EQ(idsOf(byUser->value("2")), QList<int>({1}));
    EXPECT_EQ(idsOf(byUser->value("3")), QList<int>({2, 3, 4}));

    // Flags 0 to 3 give the same lists as the groups above. Flags outside that range, here 7 and
    // -2, answer like 0.
    const struct {
        int flag;
        QList<int> expected;
    } cases[] = {{0, {3, 4, 6}}, {1, {2}}, {2, {1}}, {3, {2, 3, 4}}, {7, {3, 4, 6}}, {-2, {3, 4, 6}}};
    for (const auto& c : cases)
        EXPECT_EQ(ids(ActivityEngnie::activitiesWithFinishFlag(c.flag, user)), c.expected) << c.flag;

    // Another user has recorded nothing.
    EXPECT_EQ(ids(ActivityEngnie::activitiesWithFinishFlag(0, other)), QList<int>({1, 2, 3, 4, 5, 6}));
    // Without a user there is no answer at all, which callers can tell from an answer with empty
    // lists.
    EXPECT_FALSE(ActivityEngnie::activitiesWithUserID("").has_value());
    EXPECT_FALSE(ActivityEngnie::activitiesWithFinishFlag(0, "").has_value());
}

TEST_F(ActivityTest, WithoutAGlobalDatabaseQueriesAnswerNothingAndChangesNo)
{
    // Without the handle, queries give an empty optional or a null pointer, and changes return
    // false. That includes replacing the table with an empty list, which succeeds when a database
    // is there.
    manager().setGloabDatabasehandle(nullptr);
    EXPECT_FALSE(ActivityEngnie::allActivities().has_value());
    EXPECT_FALSE(ActivityEngnie::activitiesWithType(0).has_value());
    EXPECT_EQ(ActivityEngnie::activityWithID(1), nullptr);
    EXPECT_FALSE(ActivityEngnie::modifyActivityWithID(activity(1, 1, "x")));
    EXPECT_FALSE(ActivityEngnie::updateActivitiesWithList({}));
    EXPECT_FALSE(ActivityEngnie::deleteActivityWithID(1));
    EXPECT_FALSE(ActivityEngnie::deleteAllActivities());
    // Grouping by user needs the activities themselves, so it fails too, although the states alone
    // would still be readable.
    EXPECT_FALSE(ActivityEngnie::activitiesWithUserID(user).has_value());
    // The states live in the settings store and do not need the database.
    EXPECT_TRUE(ActivityEngnie::modifyActivityWithID(1001, 2, user));
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, user), 2);
}
