/*
 * Checks how the manager creates databases, runs statements and transactions, and opens and closes
 * its handles. The tests act through the fixture's manager and mostly judge the outcome with
 * tablesOf and scalar, which use connections of their own, so the code under test does not vouch
 * for itself. The global and the per-user database are separate handles in the one manager, and
 * clearing the global handle stands in for a restart of the client. Where a call must be refused,
 * several tests check both its answer and that the data on disk is unchanged.
 */
#include "DbTestSupport.h"

#include "core/SafeName.h"

#include <QFileInfo>

#include <thread>

using dbtest::DatabaseTest;
using dbtest::kInsertRecord;
using dbtest::scalar;
using dbtest::tablesOf;

TEST_F(DatabaseTest, FreshStartCreatesTheThreeGlobalTablesAndASecondStartCreatesNothing)
{
    ASSERT_TRUE(manager().createGloabDatabase(gloabPath()));
    EXPECT_EQ(tablesOf(gloabPath()), QStringList({"Activity", "CommonContact", "SysMessage"}));
    EXPECT_EQ(manager().gloabDatabasehandle()->createdTableCount(), 3);
    // The tables are made by exactly the statements of the schema (SQLite keeps the text
    // from the table name on).
    for (const FMTableSchema& t : FMDataBaseManager::gloabSchema()) {
        // Cuts the schema text at the table name: "create table X(a integer)" gives "X(a
        // integer)", which SQLite stores as "CREATE TABLE X(a integer)". The comparison is exact,
        // so spacing within the column list counts too.
        const QString columns = t.createSql.mid(t.createSql.indexOf(t.table));
        EXPECT_EQ(scalar(gloabPath(), QString("select count(*) from sqlite_master where sql = 'CREATE TABLE %1'")
                                          .arg(columns)),
                  1)
            << qPrintable(t.table);
    }
    // A marker row: if the second start dropped and made the tables again, 42 would be gone.
    ASSERT_TRUE(manager().updataDatabase(manager().gloabDatabasehandle(),
                                         "insert into CommonContact(contactID) values (?)", {42}));

    // Next start of the client.
    manager().setGloabDatabasehandle(nullptr);
    ASSERT_TRUE(manager().createGloabDatabase(gloabPath()));
    // The count belongs to the new handle, which found all three tables in place.
    EXPECT_EQ(manager().gloabDatabasehandle()->createdTableCount(), 0);
    EXPECT_EQ(scalar(gloabPath(), "select contactID from CommonContact"), 42);
}

TEST_F(DatabaseTest, TablesMissingAfterAFailedFirstCreationAreMadeAtTheNextStart)
{
    // What a failed first creation leaves: the file without its tables (or with some).
    ASSERT_TRUE(dbtest::execRaw(gloabPath(), "create table SysMessage(msg_id integer)"));
    // This statement makes no table, so the per-user database starts without CallRecord.
    ASSERT_TRUE(dbtest::execRaw(userPath(), "pragma user_version = 0"));

    ASSERT_TRUE(manager().createGloabDatabase(gloabPath()));
    EXPECT_EQ(tablesOf(gloabPath()), QStringList({"Activity", "CommonContact", "SysMessage"}));
    // SysMessage is already there and counts as present, though it has a single column; only the
    // other two are made, 3 - 1 = 2.
    EXPECT_EQ(manager().gloabDatabasehandle()->createdTableCount(), 2);

    ASSERT_TRUE(manager().createUserDatabase(userPath()));
    EXPECT_EQ(tablesOf(userPath()), QStringList({"CallRecord"}));
    // Having the table is not enough: the insert shows that it also has the five columns a record
    // needs.
    EXPECT_TRUE(manager().updataUserDatabaseWithSql(kInsertRecord, {-999, "10086", 3, "2015-01-01:10:00:00", 1}));
}

TEST_F(DatabaseTest, ATransactionWhoseSecondStatementFailsLeavesNoTraceOfTheFirst)
{
    ASSERT_TRUE(manager().createUserDatabase(userPath()));
    struct Case {
        const char* name;
        QList<FMStatement> statements;
    };
    // In each case the first statement is valid by itself, so a count of 0 afterwards means its
    // row was taken back. The second fails in a different way each time: a table that does not
    // exist, a null contactID, and two values for five marks.
    const QList<Case> cases = {
        {"unknown table", {{kInsertRecord, {1, "111", 1, "d", 1}}, {"insert into NoSuchTable values (?)", {1}}}},
        {"constraint", {{kInsertRecord, {1, "111", 1, "d", 1}}, {kInsertRecord, {QVariant(), "222", 1, "d", 1}}}},
        {"wrong value count", {{kInsertRecord, {1, "111", 1, "d", 1}}, {kInsertRecord, {2, "222"}}}},
    };
    // The cases share one database, so a row left behind by one would also upset the counts of the
    // next.
    for (const Case& c : cases) {
        EXPECT_FALSE(manager().transactionUpdataUserDatabaseWithSqlArray(c.statements)) << c.name;
        EXPECT_EQ(scalar(userPath(), "select count(*) from CallRecord"), 0) << c.name;
    }
    // Texts without bound values, as the record deletion sends them.
    EXPECT_FALSE(manager().transactionUpdataUserDatabaseWithSqlArray(
        QStringList{"insert into CallRecord(contactID,callType) values (1,1)", "delete from NoSuchTable"}));
    EXPECT_EQ(scalar(userPath(), "select count(*) from CallRecord"), 0);

    // No transaction is left open: the database takes the next one.
    EXPECT_TRUE(manager().transactionUpdataUserDatabaseWithSqlArray(
        QList<FMStatement>{{kInsertRecord, {1, "111", 1, "d", 1}}, {kInsertRecord, {2, "222", 1, "d", 0}}}));
    EXPECT_EQ(scalar(userPath(), "select count(*) from CallRecord"), 2);
}

TEST_F(DatabaseTest, AnEmptyTransactionIsRefusedWithoutOpeningTheDatabase)
{
    const QString path = folder + "/never.db";
    // Making a handle does not touch the disk; the file would appear only on opening. That is why
    // its absence at the end shows that the empty lists were turned down before any open.
    manager().setUserDatabaseHandle(FMDatabase::databaseWithPath(path, FMDataBaseManager::userSchema()));
    EXPECT_FALSE(manager().transactionUpdataUserDatabaseWithSqlArray(QStringList{}));
    EXPECT_FALSE(manager().transactionUpdataUserDatabaseWithSqlArray(QList<FMStatement>{}));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(DatabaseTest, BeforeAnyLoginEveryPerUserOperationAnswersNo)
{
    // SetUp cleared both handles, so these calls find no database. Updates, opens and closes
    // answer false, and queries answer a null pointer.
    EXPECT_FALSE(manager().updataUserDatabaseWithSql(kInsertRecord, {1, "1", 1, "d", 1}));
    EXPECT_FALSE(manager().transactionUpdataUserDatabaseWithSqlArray(QStringList{"delete from CallRecord"}));
    EXPECT_EQ(manager().queryUserDatabaseWithSql("select * from CallRecord"), nullptr);
    EXPECT_FALSE(manager().openUserDatabase());
    EXPECT_FALSE(manager().closeUserDatabase());
    EXPECT_FALSE(manager().updataDatabase(nullptr, "delete from SysMessage"));
    EXPECT_EQ(manager().queryDatabase(nullptr, "select 1"), nullptr);
}

TEST_F(DatabaseTest, PerUserDatabaseIsRefusedForABadAccountId)
{
    ASSERT_TRUE(manager().createUserDatabaseForAccount("10086"));
    const QString good = Paths::dataDir() + "/10086/user.db";
    EXPECT_EQ(manager().userDatabaseHandle()->databasePath(), good);
    EXPECT_EQ(tablesOf(good), QStringList({"CallRecord"}));

    // Taken one level above the data directory, where a name such as ../escape would leave
    // something if it were followed.
    const QStringList before = QDir(Paths::dataDir() + "/..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& bad : {QString(""), QString(".."), QString("../escape"), QString("a/b"), QString("/tmp/x"),
                               QString("x y"), QString("账号"), QString(SafeName::kMaxLength + 1, 'a')}) {
        // Puts a usable handle back in each round. A refusal clears it, so without this line the
        // null check below would pass from the second name on, whatever the call did.
        manager().setUserDatabaseHandle(FMDatabase::databaseWithPath(good, FMDataBaseManager::userSchema()));
        QString error;
        EXPECT_FALSE(manager().createUserDatabaseForAccount(bad, &error)) << qPrintable(bad);
        EXPECT_FALSE(error.isEmpty()) << qPrintable(bad);
        // The previous account's database no longer takes this account's records.
        EXPECT_EQ(manager().userDatabaseHandle(), nullptr) << qPrintable(bad);
        // The path function refuses the same names by itself, with a null string instead of an
        // error text.
        EXPECT_TRUE(FMDataBaseManager::userDatabasePathForAccount(bad).isNull());
    }
    EXPECT_FALSE(QFileInfo::exists(Paths::dataDir() + "/../escape"));
    EXPECT_EQ(QDir(Paths::dataDir() + "/..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST_F(DatabaseTest, OutsideValuesAreBoundNeverRunAsSql)
{
    ASSERT_TRUE(manager().createUserDatabase(userPath()));
    // Pasted into the insert text, this would close the value list and go on with a drop. Bound to
    // a mark it is plain text, and must come back character for character.
    const QString hostile = "1','2',3,'4',5); drop table CallRecord; --";
    ASSERT_TRUE(manager().updataUserDatabaseWithSql(kInsertRecord, {7, hostile, 3, "d", 1}));
    auto rs = manager().queryUserDatabaseWithSql("select phoneNumber from CallRecord where phoneNumber = ?", {hostile});
    ASSERT_NE(rs, nullptr);
    ASSERT_TRUE(rs->next());
    EXPECT_EQ(rs->stringForColumn("phoneNumber"), hostile);
    rs->close();
    manager().closeUserDatabase();

    // A second statement in one text is refused, not run.
    EXPECT_FALSE(manager().updataUserDatabaseWithSql("delete from CallRecord; drop table CallRecord"));
    // So is a count of values that does not match the marks.
    EXPECT_FALSE(manager().updataUserDatabaseWithSql(kInsertRecord, {7, "1"}));
    // Here one value meets a text without marks. The delete itself is valid, so the row still
    // counted below shows that it did not run.
    EXPECT_FALSE(manager().updataUserDatabaseWithSql("delete from CallRecord", {1}));
    EXPECT_EQ(tablesOf(userPath()), QStringList({"CallRecord"}));
    EXPECT_EQ(scalar(userPath(), "select count(*) from CallRecord"), 1);
}

TEST_F(DatabaseTest, ValuesReadBackWithTheirTypes)
{
    ASSERT_TRUE(manager().createUserDatabase(userPath()));
    // Covers a negative 64-bit number, a null string, a bool, and text with quotes and non-ASCII
    // characters. The null string must be stored as NULL, and true as 1.
    ASSERT_TRUE(manager().updataUserDatabaseWithSql(kInsertRecord, {qint64(-999), QString(), true, "中文 'x'", 3}));
    auto rs = manager().queryUserDatabaseWithSql("select * from CallRecord");
    ASSERT_NE(rs, nullptr);
    ASSERT_TRUE(rs->next());
    // Column names are found regardless of case: the table has contactID.
    EXPECT_EQ(rs->intForColumn("CONTACTID"), -999);
    EXPECT_TRUE(rs->columnIsNull("phoneNumber"));
    EXPECT_TRUE(rs->stringForColumn("phoneNumber").isNull());
    EXPECT_EQ(rs->intForColumn("duration"), 1);
    EXPECT_EQ(rs->stringForColumn("callDate"), "中文 'x'");
    EXPECT_EQ(rs->columnIndexForName("nothing"), -1);
    // An unknown column reads as 0, the same as a stored 0; only the index of -1 tells the two
    // apart.
    EXPECT_EQ(rs->intForColumn("nothing"), 0);
    EXPECT_FALSE(rs->next());
    EXPECT_FALSE(rs->hadError());
}

TEST_F(DatabaseTest, OneThreadsCloseDoesNotEndAnotherThreadsUse)
{
    ASSERT_TRUE(manager().createUserDatabase(userPath()));
    // Kept so that the state can be read from the handle itself, not through the manager's open
    // and close.
    const auto db = manager().userDatabaseHandle();
    ASSERT_TRUE(manager().openUserDatabase());
    std::thread other([&] {
        EXPECT_TRUE(manager().openUserDatabase());
        // Gives back the use this thread took one line above. The next close has nothing of its
        // own to end and must answer false, although the main thread still has the database open.
        EXPECT_TRUE(manager().closeUserDatabase());
        // A close without an open of this thread ends nothing.
        EXPECT_FALSE(manager().closeUserDatabase());
    });
    other.join();
    EXPECT_TRUE(db->isOpen());
    // Goes straight to the handle, so it works only because the main thread's open is still in
    // force.
    EXPECT_TRUE(db->executeUpdate(kInsertRecord, {1, "1", 1, "d", 1}));
    EXPECT_TRUE(manager().closeUserDatabase());
    // That was the last use, so now the database really closes.
    EXPECT_FALSE(db->isOpen());
}

TEST_F(DatabaseTest, AFileThatIsNotADatabaseIsReportedAndLeftAsItWas)
{
    // Without the header of an SQLite file these bytes cannot be read as a database.
    const QByteArray garbage(4096, 'x');
    {
        // The inner block closes the file, and so writes it out, before the manager opens the same
        // path.
        QFile f(gloabPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    EXPECT_FALSE(manager().createGloabDatabase(gloabPath()));
    EXPECT_EQ(manager().gloabDatabasehandle(), nullptr);
    QFile f(gloabPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte for byte the same: a file that cannot be read is neither emptied nor replaced by a new
    // database.
    EXPECT_EQ(f.readAll(), garbage);

    EXPECT_FALSE(manager().createGloabDatabase(""));
    EXPECT_FALSE(manager().createUserDatabase(""));
    // Missing parent folders are not made on this path; the call fails and leaves no handle set.
    EXPECT_FALSE(manager().createUserDatabase(folder + "/no/such/folder/user.db"));
    EXPECT_EQ(manager().userDatabaseHandle(), nullptr);
}
