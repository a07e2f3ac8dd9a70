/*
 * Checks how system messages are stored, read, flagged and deleted in the global database. The
 * SysMessageConnection calls take no database argument, so the fixture creates that database
 * before each test, and the calls reach it through the manager's global handle. Most tests store
 * messages through the same calls they then query; raw SQL serves to count rows independently or
 * to plant values the message setters cannot produce. Lists are compared as sequences of message
 * ids, which checks content and order at once.
 */
#include "DbTestSupport.h"

#include "core/SysMessageConnection.h"
#include "platform/Clock.h"

#include <QTimeZone>

using dbtest::scalar;

namespace {
class SysMessageTest : public dbtest::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_TRUE(manager().createGloabDatabase(gloabPath()));
    }
    void TearDown() override
    {
        // The installed clock is static state that would outlast the test. Clearing it here, not
        // in the test body, also covers a test that a failed ASSERT leaves early.
        Clock::install(nullptr);
        DatabaseTest::TearDown();
    }
    static std::shared_ptr<SysMessageObj> message(int msgId, const QString& time, const QString& text = "text",
                                                  int type = 0)
    {
        auto m = std::make_shared<SysMessageObj>();
        m->setMsg_msgId(msgId);
        m->setMsg_time(time);
        m->setMsg_text(text);
        m->setMsg_Type(type);
        return m;
    }
    // A missing list and an empty one both come out as no ids, so a test that must tell them apart
    // checks has_value() itself.
    static QList<int> order(const std::optional<SysMessageList>& list)
    {
        QList<int> ids;
        for (const auto& m : list.value_or(SysMessageList{}))
            ids << m->msg_msgId();
        return ids;
    }
};
} // namespace

TEST_F(SysMessageTest, StoringAKnownMessageIdReplacesItsRowInsteadOfAddingOne)
{
    auto first = message(7, "2015-03-01 10:00:00", "old");
    first->setMsg_title("t1");
    // The first version is stored as read so that the unread result below proves the replacement
    // overwrites the flag too, not just the texts.
    first->setMsg_IsRead(true);
    ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(first));

    // Quotes and markup must come back unchanged, which they would not if the text were pasted
    // into the SQL statement.
    auto second = message(7, "2015-03-02 10:00:00", "new <b>'quoted'</b>");
    second->setMsg_title("t2");
    second->setMsg_redirectType(1);
    second->setMsg_redirectPage("http://127.0.0.1/x?a=1&b='2'");
    second->setMsg_buttonTitle("去看看");
    ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(second));

    EXPECT_EQ(scalar(gloabPath(), "select count(*) from SysMessage"), 1);
    const auto stored = SysMessageConnection::sysMessageWithMsgID(7);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->msg_text(), second->msg_text());
    EXPECT_EQ(stored->msg_time(), second->msg_time());
    EXPECT_EQ(stored->msg_title(), "t2");
    EXPECT_FALSE(stored->msg_IsRead());
    EXPECT_EQ(stored->msg_redirectType(), 1);
    EXPECT_EQ(stored->msg_redirectPage(), second->msg_redirectPage());
    EXPECT_EQ(stored->msg_buttonTitle(), "去看看");
    // The test never sets msg_id, so a positive value must have come from storing or reading the
    // row.
    EXPECT_GT(stored->msg_id(), 0);

    EXPECT_EQ(SysMessageConnection::sysMessageWithMsgID(8), nullptr);
    EXPECT_FALSE(SysMessageConnection::updateOneSysMessage(nullptr));
}

TEST_F(SysMessageTest, NewestMessageComesFirstAcrossNewYear)
{
    // Received around New Year in Beijing time; 2014-12-29 already belongs to week 1 of 2015.
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2015, 1, 2), QTime(9, 0), QTimeZone::utc()),
                                               QTimeZone(8 * 3600));
    Clock::install(clock);
    // Ids are deliberately out of time order, so sorting by id or by insertion cannot pass. Row 2
    // is given in UTC: 16:30 on 31 December is 00:30 on 1 January at +8 hours. With a week-based
    // year in the text, rows 1 and 4 would become 2015-12-29 and 2015-12-31 and sort above row 3.
    const struct {
        int id;
        QDateTime received;
        const char* text;
    } cases[] = {
        {1, QDateTime(QDate(2014, 12, 29), QTime(8, 0), QTimeZone(8 * 3600)), "2014-12-29 08:00:00"},
        {2, QDateTime(QDate(2014, 12, 31), QTime(16, 30), QTimeZone::utc()), "2015-01-01 00:30:00"},
        {3, QDateTime(QDate(2015, 1, 2), QTime(23, 0), QTimeZone(8 * 3600)), "2015-01-02 23:00:00"},
        {4, QDateTime(QDate(2014, 12, 31), QTime(23, 59, 59), QTimeZone(8 * 3600)), "2014-12-31 23:59:59"},
    };
    for (const auto& c : cases) {
        const QString text = SysMessageObj::timeTextFromDate(c.received);
        EXPECT_EQ(text, c.text);
        // Read back in the same zone it was written in: the same moment.
        EXPECT_EQ(SysMessageObj::dateFromTimeText(text).toMSecsSinceEpoch(), c.received.toMSecsSinceEpoch());
        ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(message(c.id, text)));
    }
    EXPECT_EQ(order(SysMessageConnection::allSysMessage()), QList<int>({3, 2, 4, 1}));

    // The order is that of the time text.
    ASSERT_TRUE(SysMessageConnection::deleteAllSysMessages());
    // The older message has the later time of day, so the date must weigh first: 03-02 08:00 comes
    // before 03-01 23:00.
    ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(message(10, "2015-03-01 23:00:00")));
    ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(message(11, "2015-03-02 08:00:00")));
    EXPECT_EQ(order(SysMessageConnection::allSysMessage()), QList<int>({11, 10}));

    // A month out of range, a "T" separator and an empty text each give an invalid date, not a
    // guessed one.
    EXPECT_FALSE(SysMessageObj::dateFromTimeText("2015-13-01 00:00:00").isValid());
    EXPECT_FALSE(SysMessageObj::dateFromTimeText("2015-01-01T00:00:00").isValid());
    EXPECT_FALSE(SysMessageObj::dateFromTimeText("").isValid());
}

TEST_F(SysMessageTest, OnlyAStoredOneReadsAsRead)
{
    const auto db = manager().gloabDatabasehandle();
    // Raw SQL is needed because the setter takes a bool and could not store 2 or -1. The flag also
    // sets id and day: -1 gives id 99 on 2015-01-01, and 2 gives id 102 on 2015-01-04.
    for (int flag : {0, 1, 2, -1})
        ASSERT_TRUE(manager().updataDatabase(db, "insert into SysMessage(msg_msgId,msg_IsRead,msg_time) values(?,?,?)",
                                             {100 + flag, flag, QString("2015-01-0%1 00:00:00").arg(flag + 2)}));
    // This row names no read flag or time, and must still be listed and read as unread.
    ASSERT_TRUE(manager().updataDatabase(db, "insert into SysMessage(msg_msgId) values(?)", {200}));
    const auto all = SysMessageConnection::allSysMessage();
    ASSERT_TRUE(all.has_value());
    for (const auto& m : *all)
        EXPECT_EQ(m->msg_IsRead(), m->msg_msgId() == 101) << m->msg_msgId();

    ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(100, true));
    EXPECT_TRUE(SysMessageConnection::sysMessageWithMsgID(100)->msg_IsRead());
    ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(100, false));
    EXPECT_FALSE(SysMessageConnection::sysMessageWithMsgID(100)->msg_IsRead());
}

TEST_F(SysMessageTest, DeletionsByIdTypeAndAll)
{
    // Odd ids get type 1 and even ids type 0, while the day rises with the id, so newest first
    // means descending ids.
    for (int id = 1; id <= 4; ++id)
        ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(
            message(id, QString("2015-01-0%1 00:00:00").arg(id), "t", id % 2)));
    EXPECT_EQ(order(SysMessageConnection::allSysMessageWithType(1)), QList<int>({3, 1}));

    ASSERT_TRUE(SysMessageConnection::deleteOneSysMessage(3));
    EXPECT_EQ(order(SysMessageConnection::allSysMessage()), QList<int>({4, 2, 1}));
    ASSERT_TRUE(SysMessageConnection::deleteOneTypeSysMessages(0));
    EXPECT_EQ(order(SysMessageConnection::allSysMessage()), QList<int>({1}));
    ASSERT_TRUE(SysMessageConnection::deleteAllSysMessages());

    // An empty table answers an empty list, not nothing.
    const auto empty = SysMessageConnection::allSysMessage();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST_F(SysMessageTest, WithoutAGlobalDatabaseQueriesAnswerNothingAndChangesNo)
{
    // With no handle, list queries return no value, unlike the empty list an empty table gives, so
    // callers can tell the two apart.
    manager().setGloabDatabasehandle(nullptr);
    EXPECT_FALSE(SysMessageConnection::allSysMessage().has_value());
    EXPECT_FALSE(SysMessageConnection::allSysMessageWithType(0).has_value());
    EXPECT_EQ(SysMessageConnection::sysMessageWithMsgID(1), nullptr);
    EXPECT_FALSE(SysMessageConnection::updateOneSysMessage(message(1, "2015-01-01 00:00:00")));
    EXPECT_FALSE(SysMessageConnection::updateOneSysMessage(1, true));
    EXPECT_FALSE(SysMessageConnection::deleteOneSysMessage(1));
    EXPECT_FALSE(SysMessageConnection::deleteOneTypeSysMessages(0));
    EXPECT_FALSE(SysMessageConnection::deleteAllSysMessages());
}

TEST_F(SysMessageTest, ManyReadFlagsChangeInOneTransaction)
{
    for (int id = 1; id <= 300; ++id)
        ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(message(id, "2015-03-01 10:00:00")));
    QList<int> ids;
    // The odd ids from 1 to 299 make 150, the count expected below; 9999 must neither fail the
    // batch nor add a row.
    for (int id = 1; id <= 300; id += 2)
        ids << id;
    ids << 9999;  // no such message: nothing to change
    ASSERT_TRUE(SysMessageConnection::updateSysMessages(ids, true));
    EXPECT_EQ(scalar(gloabPath(), "select count(*) from SysMessage where msg_IsRead = 1"), 150);
    EXPECT_TRUE(SysMessageConnection::sysMessageWithMsgID(299)->msg_IsRead());
    EXPECT_FALSE(SysMessageConnection::sysMessageWithMsgID(300)->msg_IsRead());
    // An empty id list counts as success.
    EXPECT_TRUE(SysMessageConnection::updateSysMessages({}, true));
}
