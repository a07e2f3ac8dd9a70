/*
 * Keeps receipts in one SQLite table and hands them out one at a time for sending. Each operation
 * on the table wraps its SQL in a lambda and passes it to sync, which queues it for the worker
 * thread, closes the connection afterwards and blocks the caller until then. Because just that
 * thread touches database_ and bOpen_, neither needs a lock; queueMutex_ guards the work list and
 * the stop flag. getRecord moves a row from 0 to 1, and deferRecord,
 * updateRecharge_resultWithRecordID or resetTakenRecords bring it back.
 */
#include "screens/recharge/store/DB_UnComfirmIAPOrderForm.h"

#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <future>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcReceipts, "pavo.receipts")

namespace {

// The table as the first form of the file had it; the goods id and the back-off columns were
// added after it, so files of that form are extended in place.
constexpr char kCreate[] =
    "CREATE TABLE IF NOT EXISTS receip([record_id] INTEGER PRIMARY KEY ASC AUTOINCREMENT DEFAULT 1,"
    "[brand_id] VARCHAR(100),[product_id] VARCHAR(100),[quantity] INTEGER,[receip] blob,"
    "[transacton_id] VARCHAR(100),[recharge_result] INTEGER,[goods_id] VARCHAR(100),"
    "[attempts] INTEGER DEFAULT 0,[not_before] INTEGER DEFAULT 0)";
// Every column a row is read and written by.
constexpr const char* kColumns[] = {"record_id",      "brand_id",        "product_id", "quantity", "receip",
                                    "transacton_id", "recharge_result", "goods_id",   "attempts", "not_before"};
// What SQLite keeps beside the file while it writes: moved aside with it, never applied to
// a new store.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};
// Pairs of a column name and the statement that adds it. CreateTables runs just those whose column
// is missing, so a file that already has goods_id gets attempts and not_before. Their defaults
// make existing rows due at once, with no refusals.
constexpr const char* kAddedColumns[][2] = {
    {"goods_id", "ALTER TABLE receip ADD COLUMN [goods_id] VARCHAR(100)"},
    {"attempts", "ALTER TABLE receip ADD COLUMN [attempts] INTEGER DEFAULT 0"},
    {"not_before", "ALTER TABLE receip ADD COLUMN [not_before] INTEGER DEFAULT 0"},
};

// A prepared statement finalized when it goes.
class Statement {
public:
    // A failed prepare leaves stmt_ null, which callers must test through operator bool before
    // they bind or step. Finalizing null does nothing, so the destructor needs no check.
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            qCWarning(lcReceipts) << "cannot prepare a statement:" << sqlite3_errmsg(db);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    void bindText(int i, const QString& text)
    {
        if (text.isNull()) {
            sqlite3_bind_null(stmt_, i);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes now; utf8 is gone before the statement is
        // stepped.
        sqlite3_bind_text(stmt_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bindInt(int i, qint64 v) { sqlite3_bind_int64(stmt_, i, v); }
    void bindBlob(int i, const QByteArray& bytes)
    {
        sqlite3_bind_blob(stmt_, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    QString text(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)) : QString("");
    }
    qint64 integer(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The names of the receipt table's columns; false when they cannot be read.
bool readColumns(sqlite3* db, QStringList* names)
{
    Statement columns(db, "PRAGMA table_info(receip)");
    if (!columns)
        return false;
    while (sqlite3_step(columns.get()) == SQLITE_ROW)
        *names << columns.text(1);
    return true;
}

} // namespace

DB_UnComfirmIAPOrderForm& DB_UnComfirmIAPOrderForm::shareInstance()
{
    static DB_UnComfirmIAPOrderForm store(Paths::dataDir() + QLatin1Char('/') + QLatin1String(kFileName));
    return store;
}

DB_UnComfirmIAPOrderForm::DB_UnComfirmIAPOrderForm(QString path) : path_(std::move(path))
{
    backgroundQueue_ = std::thread([this] { runQueue(); });
}

DB_UnComfirmIAPOrderForm::~DB_UnComfirmIAPOrderForm()
{
    {
        // stopping_ is set under the mutex so that the worker cannot miss it between testing the
        // condition and going to sleep.
        std::lock_guard lk(queueMutex_);
        stopping_ = true;
    }
    queueWake_.notify_all();
    backgroundQueue_.join();
}

qint64 DB_UnComfirmIAPOrderForm::nowMs() { return Clock::shared().now().toMSecsSinceEpoch(); }

void DB_UnComfirmIAPOrderForm::runQueue()
{
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lk(queueMutex_);
            queueWake_.wait(lk, [this] { return stopping_ || !work_.empty(); });
            // An empty list after the wait means stopping_ is set. Work queued before the stop is
            // still run first.
            if (work_.empty())
                return;
            next = std::move(work_.front());
            work_.pop_front();
        }
        next();
    }
}

// Runs work on the worker thread and waits for it. It must not be called from inside work: the
// worker would wait for a task that only it can run. That is why helpers such as EnsureReady and
// private_updateRecharge_resultWithRecordID do not call it.
void DB_UnComfirmIAPOrderForm::sync(const std::function<void()>& work)
{
    std::packaged_task<void()> task([&] {
        work();
        CloseDataBase();
    });
    std::future<void> done = task.get_future();
    {
        std::lock_guard lk(queueMutex_);
        // The queue holds task by reference, which works because done.get() below keeps this frame
        // in place until the task has run. get() also passes on an exception thrown by work.
        work_.emplace_back([&task] { task(); });
    }
    queueWake_.notify_one();
    done.get();
}

bool DB_UnComfirmIAPOrderForm::OpenDataBase()
{
    const QByteArray path = path_.toUtf8();
    if (sqlite3_open(path.constData(), &database_) != SQLITE_OK) {
        qCWarning(lcReceipts) << "cannot open the receipt store:" << (database_ ? sqlite3_errmsg(database_) : "");
        // A failed sqlite3_open usually leaves a handle behind, which holds the error text and
        // must still be closed; closing null does nothing.
        sqlite3_close(database_);
        database_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(database_, 2000);
    bOpen_ = true;
    return true;
}

// Does nothing when the connection is already closed, so sync can call it after any work.
// Statements must be finalized first, since sqlite3_close refuses a connection that still has one;
// those in the lambdas end with their scope, before this runs.
void DB_UnComfirmIAPOrderForm::CloseDataBase()
{
    if (!bOpen_)
        return;
    bOpen_ = false;
    sqlite3_close(database_);
    database_ = nullptr;
}

bool DB_UnComfirmIAPOrderForm::exec(const char* sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(database_, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK)
        qCWarning(lcReceipts) << "receipt store:" << (error ? error : "") << "in" << sql;
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

bool DB_UnComfirmIAPOrderForm::CreateTables()
{
    if (!exec(kCreate))
        return false;
    QStringList have;
    if (!readColumns(database_, &have))
        return false;
    for (const auto& [name, alter] : kAddedColumns)
        if (!have.contains(QLatin1String(name)) && !exec(alter))
            return false;
    return true;
}

// A path with no file passes: opening makes an empty database, quick_check answers ok and
// CreateTables adds the table. The column check at the end is for a table with the right name but
// other columns, which CREATE TABLE IF NOT EXISTS accepts as it is.
bool DB_UnComfirmIAPOrderForm::isSound()
{
    {
        Statement check(database_, "PRAGMA quick_check");
        if (!check || sqlite3_step(check.get()) != SQLITE_ROW || check.text(0) != QLatin1String("ok"))
            return false;
    }
    if (!CreateTables())
        return false;
    QStringList have;
    if (!readColumns(database_, &have))
        return false;
    return std::all_of(std::begin(kColumns), std::end(kColumns),
                       [&](const char* name) { return have.contains(QLatin1String(name)); });
}

bool DB_UnComfirmIAPOrderForm::openOrSetAside(QString* why)
{
    bool ok = false;
    QString reason;
    sync([&] {
        if (OpenDataBase() && isSound()) {
            ok = true;
            return;
        }
        // The connection is closed before the move, so that the open further down starts on a new
        // file at path_.
        CloseDataBase();
        QString error;
        const QString aside = AtomicFile::setAside(path_, &error);
        if (aside.isNull()) {
            reason = QStringLiteral("the unreadable receipt store %1 could not be moved aside: %2").arg(path_, error);
            return;
        }
        for (const char* companion : kCompanions)
            if (QFileInfo::exists(path_ + QLatin1String(companion)))
                AtomicFile::setAside(path_ + QLatin1String(companion), nullptr);
        qCWarning(lcReceipts).noquote() << "the receipt store could not be read; moved aside to" << aside;
        ok = OpenDataBase() && isSound();
        if (!ok)
            reason = QStringLiteral("no new receipt store could be made at %1").arg(path_);
    });
    if (!ok) {
        qCWarning(lcReceipts).noquote() << reason;
        if (why)
            *why = reason;
    }
    return ok;
}

// BEGIN IMMEDIATE asks for the write lock at once, where a plain BEGIN would wait for the first
// write, so a read-only or locked file fails here. ROLLBACK gives the lock back and leaves no
// change.
bool DB_UnComfirmIAPOrderForm::canStore()
{
    bool ok = false;
    sync([&] { ok = EnsureReady() && exec("BEGIN IMMEDIATE") && exec("ROLLBACK"); });
    return ok;
}

// sync closes the connection after each operation, so the next one opens it anew and runs
// CreateTables again. A store used without openOrSetAside, or whose file has gone since, therefore
// gets its table here.
bool DB_UnComfirmIAPOrderForm::EnsureReady()
{
    if (bOpen_)
        return true;
    if (!OpenDataBase())
        return false;
    if (!CreateTables()) {
        CloseDataBase();
        return false;
    }
    return true;
}

qint64 DB_UnComfirmIAPOrderForm::insertReceip(const QByteArray& receip, const QString& brandID,
                                               const QString& productID, int quantity, const QString& trasactonID,
                                               const QString& goodsID)
{
    qint64 id = -1;
    sync([&] {
        if (!EnsureReady())
            return;
        // The 0 for recharge_result is a literal and takes no bind position, so the goods id is
        // parameter 6. With state, attempts and not_before at 0 the row is due at once.
        Statement insert(database_,
                         "INSERT INTO receip(brand_id,product_id,quantity,receip,transacton_id,recharge_result,"
                         "goods_id,attempts,not_before) VALUES(?,?,?,?,?,0,?,0,0)");
        if (!insert)
            return;
        insert.bindText(1, brandID);
        insert.bindText(2, productID);
        insert.bindInt(3, quantity);
        insert.bindBlob(4, receip);
        insert.bindText(5, trasactonID);
        insert.bindText(6, goodsID);
        if (sqlite3_step(insert.get()) == SQLITE_DONE)
            id = sqlite3_last_insert_rowid(database_);
        else
            qCWarning(lcReceipts) << "a receipt was not stored:" << sqlite3_errmsg(database_);
    });
    return id;
}

bool DB_UnComfirmIAPOrderForm::deleteReceipWithID(qint64 recordID)
{
    bool ok = false;
    sync([&] {
        if (!EnsureReady())
            return;
        Statement del(database_, "DELETE FROM receip WHERE record_id = ?");
        if (!del)
            return;
        del.bindInt(1, recordID);
        // True also when no row had that id: a DELETE that matches nothing still ends in
        // SQLITE_DONE.
        ok = sqlite3_step(del.get()) == SQLITE_DONE;
    });
    return ok;
}

bool DB_UnComfirmIAPOrderForm::private_updateRecharge_resultWithRecordID(qint64 recordID, int value)
{
    Statement update(database_, "UPDATE receip SET recharge_result = ? WHERE record_id = ?");
    if (!update)
        return false;
    update.bindInt(1, value);
    update.bindInt(2, recordID);
    // An UPDATE that matches no row also ends in SQLITE_DONE, so sqlite3_changes tells whether the
    // id exists.
    return sqlite3_step(update.get()) == SQLITE_DONE && sqlite3_changes(database_) > 0;
}

// Reads the first due row and marks it taken within one queued task, so two callers of this store
// cannot get the same row. Order is by id among the rows that are due: if pending row 4 is
// deferred until 9000 and pending row 5 has not_before 0, a call at 5000 gives row 5, while at
// 9000 row 4 comes first.
bool DB_UnComfirmIAPOrderForm::getRecord(QVariantMap& record)
{
    const qint64 now = nowMs();
    bool found = false;
    QByteArray receip;
    QString recordId(""), brandId(""), productId(""), goodsId(""), quantity(""), transactionId(""), attempts("");
    sync([&] {
        if (!EnsureReady())
            return;
        qint64 id = 0;
        {
            Statement select(database_,
                             "SELECT record_id,brand_id,product_id,quantity,receip,transacton_id,goods_id,attempts "
                             "FROM receip WHERE recharge_result = 0 AND IFNULL(not_before,0) <= ? "
                             "ORDER BY record_id ASC LIMIT 1");
            if (!select)
                return;
            select.bindInt(1, now);
            if (sqlite3_step(select.get()) != SQLITE_ROW)
                return;
            id = select.integer(0);
            recordId = QString::number(id);
            brandId = select.text(1);
            productId = select.text(2);
            quantity = QString::number(select.integer(3));
            // The blob pointer is valid only until the statement is stepped or finalized, so the
            // bytes are copied here.
            receip = QByteArray(static_cast<const char*>(sqlite3_column_blob(select.get(), 4)),
                                sqlite3_column_bytes(select.get(), 4));
            transactionId = select.text(5);
            goodsId = select.text(6);
            attempts = QString::number(select.integer(7));
        }
        // The row counts as found just when it could be marked; otherwise it stays pending and the
        // fields read so far are emptied below.
        found = private_updateRecharge_resultWithRecordID(id, kTaken);
    });
    if (!found) {
        receip.clear();
        recordId = brandId = productId = goodsId = quantity = transactionId = attempts = QString("");
    }
    record.insert(QStringLiteral("receip"), receip);
    record.insert(QStringLiteral("record_id"), recordId);
    record.insert(QStringLiteral("brand_id"), brandId);
    record.insert(QStringLiteral("productID"), productId);
    record.insert(QStringLiteral("goodsID"), goodsId);
    record.insert(QStringLiteral("quantity"), quantity);
    record.insert(QStringLiteral("transactionID"), transactionId);
    record.insert(QStringLiteral("attempts"), attempts);
    return found;
}

bool DB_UnComfirmIAPOrderForm::updateRecharge_resultWithRecordID(qint64 recordID, int value)
{
    bool ok = false;
    sync([&] { ok = EnsureReady() && private_updateRecharge_resultWithRecordID(recordID, value); });
    return ok;
}

qint64 DB_UnComfirmIAPOrderForm::recordIdOfTransaction(const QString& trasactonID)
{
    qint64 id = -1;
    sync([&] {
        if (!EnsureReady())
            return;
        Statement select(database_, "SELECT record_id FROM receip WHERE transacton_id = ? ORDER BY record_id LIMIT 1");
        if (!select)
            return;
        // A null id is bound as NULL, and "= NULL" matches no row, so the result is then -1.
        select.bindText(1, trasactonID);
        if (sqlite3_step(select.get()) == SQLITE_ROW)
            id = select.integer(0);
    });
    return id;
}

// Belongs at start, before anything is sent: a row under way would become pending too and be
// offered a second time. attempts is kept, so the back-off goes on where it was.
int DB_UnComfirmIAPOrderForm::resetTakenRecords()
{
    int n = 0;
    sync([&] {
        if (EnsureReady() && exec("UPDATE receip SET recharge_result = 0 WHERE recharge_result = 1"))
            n = sqlite3_changes(database_);
    });
    return n;
}

bool DB_UnComfirmIAPOrderForm::deferRecord(qint64 recordID, qint64 notBeforeMs)
{
    bool ok = false;
    sync([&] {
        if (!EnsureReady())
            return;
        Statement update(database_,
                         "UPDATE receip SET recharge_result = 0, not_before = ?, attempts = IFNULL(attempts,0) + 1 "
                         "WHERE record_id = ?");
        if (!update)
            return;
        update.bindInt(1, notBeforeMs);
        update.bindInt(2, recordID);
        ok = sqlite3_step(update.get()) == SQLITE_DONE && sqlite3_changes(database_) > 0;
    });
    return ok;
}

int DB_UnComfirmIAPOrderForm::countRecords(int rechargeResult)
{
    int n = -1;
    sync([&] {
        if (!EnsureReady())
            return;
        // A negative state counts every row and has no parameter, which is why the bind below is
        // conditional.
        Statement count(database_, rechargeResult < 0 ? "SELECT COUNT(*) FROM receip"
                                                      : "SELECT COUNT(*) FROM receip WHERE recharge_result = ?");
        if (!count)
            return;
        if (rechargeResult >= 0)
            count.bindInt(1, rechargeResult);
        if (sqlite3_step(count.get()) == SQLITE_ROW)
            n = int(count.integer(0));
    });
    return n;
}
