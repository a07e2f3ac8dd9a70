/*
 * Checks the store of call records and the merged list built from it. Records go in through
 * insertOneRecord() and come back latest first; megerContactRecord() then gathers them into one
 * entry per contact, or per number where no contact holds it. The number decides whose call it
 * was, not the contact id saved with the record, so a load of the address book must come before
 * the merge. Dates are text of fixed width from year down to second, so their alphabetical order
 * is also their order in time.
 */
#include "ContactEngineTestSupport.h"

#include "contact/RecordMegerDetailNode.h"

using namespace cetest;

namespace {

// Builds a record in memory only; it reaches the database when a case inserts it. An id of -999
// stands for a call without a contact.
ContactRecordNode record(int contactID, const QString& number, int duration, const QString& date, int type = 1)
{
    ContactRecordNode r;
    r.setContactID(contactID);
    r.setPhoneNum(number);
    r.setRecordTotalTime(duration);
    r.setRecordDateString(date);
    r.setRecordType(type);
    return r;
}

} // namespace

class CallRecords : public ContactEngineTest {};

TEST_F(CallRecords, WrittenReadLatestFirstAndDeleted)
{
    RecordEngine& engine = manager().myRecordEngine();
    ContactRecordNode r = record(-999, "10086", 30, "");
    r.dateStringFromDate(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(r.recordDateString(), "2026-03-04:05:06:07");
    // An invalid date leaves the text already set, so a failed conversion cannot blank a record's
    // date.
    r.dateStringFromDate(QDateTime());
    EXPECT_EQ(r.recordDateString(), "2026-03-04:05:06:07");
    ASSERT_TRUE(engine.insertOneRecord(&r));
    const ContactRecordNode later = record(3, "10010", 5, "2026-03-05:00:00:00", 0);
    ASSERT_TRUE(engine.insertOneRecord(&later));
    EXPECT_FALSE(engine.insertOneRecord(nullptr));

    auto all = engine.allRecord();
    ASSERT_EQ(all.size(), 2);
    // 5 March was inserted last and is also the later date, so it comes before the call of 4
    // March.
    EXPECT_EQ(all[0]->phoneNum(), "10010");
    EXPECT_EQ(all[0]->recordType(), 0);
    EXPECT_EQ(all[1]->recordTotalTime(), 30);
    EXPECT_EQ(all[1]->contactID(), -999);

    // An empty list answers false and deletes nothing; it must never be read as a wish to delete
    // everything.
    EXPECT_FALSE(engine.deleteRecords({}));
    EXPECT_EQ(engine.allRecord().size(), 2);
    EXPECT_FALSE(engine.deleteOneRecord(-1));
    EXPECT_TRUE(engine.deleteOneRecord(all[0]->recordID()));
    EXPECT_EQ(engine.allRecord().size(), 1);
    // 999 is no record's id, but the call still succeeds and removes the one that exists.
    EXPECT_TRUE(engine.deleteRecords({all[1]->recordID(), 999}));
    EXPECT_TRUE(engine.allRecord().isEmpty());
    ASSERT_TRUE(engine.insertOneRecord(&r));
    EXPECT_TRUE(engine.deleteAllRecord());
    EXPECT_TRUE(engine.allRecord().isEmpty());
}

TEST_F(CallRecords, NoDatabaseMeansNoRecordsAndFailedWrites)
{
    // Without a handle, writes report failure while reads give an empty list, so a reader cannot
    // tell a missing database from one without calls.
    FMDataBaseManager::shareInstance().setUserDatabaseHandle(nullptr);
    const ContactRecordNode r = record(1, "1", 1, "2026-01-01:00:00:00");
    EXPECT_FALSE(manager().myRecordEngine().insertOneRecord(&r));
    EXPECT_TRUE(manager().myRecordEngine().allRecord().isEmpty());
    EXPECT_TRUE(manager().megerContactRecord().isEmpty());
}

TEST_F(CallRecords, MergedPerContactOrNumber)
{
    // Zhang holds two numbers; Li holds a number that Zhang's deleted colleague once had.
    const QList<int> ids = add({person("三", "张", {{AddressBookLabel::kMobile, "13800138000"}, {AddressBookLabel::kWork, "01065529988"}}),
                                person("四", "李", {{AddressBookLabel::kMobile, "13912345678"}})});
    load();
    // 777 is taken as an id that no loaded contact has.
    const int zhang = ids[0], li = ids[1], deleted = 777;
    RecordEngine& engine = manager().myRecordEngine();
    const ContactRecordNode rows[] = {
        record(zhang, "13800138000", 10, "2026-01-01:10:00:00"),
        record(zhang, "01065529988", 40, "2026-01-03:10:00:00"),  // latest call to Zhang
        record(deleted, "13912345678", 7, "2026-01-02:10:00:00"),  // contact gone, number now Li's
        record(zhang, "13912345678", 3, "2026-01-01:09:00:00"),    // Zhang's id, but Li's number
        record(-999, "10086", 60, "2026-01-04:10:00:00"),
        record(-999, "10086", 2, "2026-01-01:08:00:00"),
        record(li, "", 1, "2026-01-01:07:00:00"),                  // a number no one holds
    };
    for (const auto& r : rows)
        ASSERT_TRUE(engine.insertOneRecord(&r));

    // Seven rows become four entries, ordered by their latest call: 10086 on 4 January, Zhang on
    // the 3rd, Li on the 2nd, and the row without a number on the 1st.
    const auto merged = manager().megerContactRecord();
    ASSERT_EQ(merged.size(), 4);
    EXPECT_EQ(merged[0]->contactID(), -999);
    EXPECT_EQ(merged[0]->contactName(), "10086");
    EXPECT_EQ(merged[0]->maxTime(), 60);
    EXPECT_EQ(merged[0]->minTime(), 2);
    EXPECT_EQ(merged[0]->lastRecordList().size(), 2);

    EXPECT_EQ(merged[1]->contactID(), zhang);
    EXPECT_EQ(merged[1]->contactName(), "张 三");
    // The number and lastTime come from the latest call, the 40 seconds of 3 January, while the
    // shortest time, 10, comes from the earlier one on his other number.
    EXPECT_EQ(merged[1]->phoneNumber(), "01065529988");
    EXPECT_EQ(merged[1]->lastTime(), 40);
    EXPECT_EQ(merged[1]->lastDateString(), "2026-01-03:10:00:00");
    EXPECT_EQ(merged[1]->lastRecordList().size(), 2);
    EXPECT_EQ(merged[1]->minTime(), 10);

    // Neither of these two rows carries Li's id. They are counted as Li's because 13912345678 is
    // now Li's number, which gives the times 7 and 3.
    EXPECT_EQ(merged[2]->contactID(), li);
    EXPECT_EQ(merged[2]->lastRecordList().size(), 2);
    EXPECT_EQ(merged[2]->lastTime(), 7);
    EXPECT_EQ(merged[2]->minTime(), 3);

    EXPECT_EQ(merged[3]->contactID(), -999) << "a contact's record without a mapped number is a number row";
    EXPECT_EQ(merged[3]->contactName(), "");

    // The entry with the older last call compares as -1, so 3 January against 4 January gives -1
    // and the reverse gives 1.
    EXPECT_EQ(merged[1]->compareWithOther(*merged[0]), -1);
    EXPECT_EQ(merged[0]->compareWithOther(*merged[1]), 1);
    // An entry without a date counts as older than any dated one, from either side of the
    // comparison.
    RecordMegerNode undated;
    EXPECT_EQ(undated.compareWithOther(*merged[0]), -1);
    EXPECT_EQ(merged[0]->compareWithOther(undated), 1);
    RecordMegerDetailNode detail;
    EXPECT_TRUE(detail.recordList().isEmpty());
}
