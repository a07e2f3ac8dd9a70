#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

// The store receipts the platform has not confirmed yet, kept in a small SQLite file so that
// a purchase survives a failed send, a lost answer or the end of the process and is sent again
// until the platform confirms it. Every operation runs on the store's own serial queue and the
// caller waits for it; a connection is opened and closed around each operation. Every value is
// bound (no statement is built from a value), texts are stored as UTF-8.
//
// A row is pending (0) until it is taken for sending (1); an answer puts it back to pending or
// deletes it. Rows taken when the process ended are pending again at the next start
// (resetTakenRecords). A refused receipt waits before it is offered again (deferRecord), so
// that newer receipts go first.
class DB_UnComfirmIAPOrderForm {
public:
    static constexpr char kFileName[] = "DB_UnComfirmIAPOrderForm.sqlite3";
    static constexpr char kTableName[] = "receip";
    // recharge_result values.
    static constexpr int kPending = 0;
    static constexpr int kTaken = 1;

    // The one store, in the client's data folder.
    static DB_UnComfirmIAPOrderForm& shareInstance();
    // A store over a file of its own (tests, tools).
    explicit DB_UnComfirmIAPOrderForm(QString path);
    ~DB_UnComfirmIAPOrderForm();
    DB_UnComfirmIAPOrderForm(const DB_UnComfirmIAPOrderForm&) = delete;
    DB_UnComfirmIAPOrderForm& operator=(const DB_UnComfirmIAPOrderForm&) = delete;

    QString databasePath() const { return path_; }

    // At start: a file that cannot be read as this store (no database, another table of
    // that name, damaged pages, not a file at all) is moved aside with its journal, as
    // "<file>.unreadable-<seconds>" (nothing in it is lost), and a new store is made. False,
    // saying why, when there is no usable store even then.
    bool openOrSetAside(QString* why = nullptr);
    // Whether a receipt could be stored now: the store opens and takes a write. A purchase
    // whose receipt could not be kept would be paid and never credited.
    bool canStore();

    // The new row's record id, pending; -1 when the store cannot be opened or the row was not
    // stored. A null product or goods id is stored as NULL.
    qint64 insertReceip(const QByteArray& receip, const QString& brandID, const QString& productID, int quantity,
                        const QString& trasactonID, const QString& goodsID = QString());
    // False when the store cannot be opened or the statement failed.
    bool deleteReceipWithID(qint64 recordID);
    // The oldest pending row that is due, marked taken: "receip" (bytes), "record_id",
    // "brand_id", "productID", "goodsID", "quantity", "transactionID", "attempts" (texts,
    // empty when no row). False when there is none.
    bool getRecord(QVariantMap& record);
    // False when the store cannot be opened, the statement failed or no row has that id.
    bool updateRecharge_resultWithRecordID(qint64 recordID, int value);

    // Beyond the store's first form:
    // The record id of the row of a store transaction, -1 when none.
    qint64 recordIdOfTransaction(const QString& trasactonID);
    // Every taken row back to pending; how many.
    int resetTakenRecords();
    // A refused receipt: pending again, not offered before `notBeforeMs` (wall-clock ms since
    // the epoch), its refusals counted. False as for the update.
    bool deferRecord(qint64 recordID, qint64 notBeforeMs);
    // Rows by state (-1: all); -1 when the store cannot be opened.
    int countRecords(int rechargeResult = -1);

    // The moment a row is due against (wall-clock ms since the epoch), the platform's clock by
    // default.
    static qint64 nowMs();

private:
    void sync(const std::function<void()>& work);
    void runQueue();
    bool EnsureReady();
    bool OpenDataBase();
    void CloseDataBase();
    bool CreateTables();
    // The open file is this store, whole: its pages read and its table of the right form.
    bool isSound();
    bool exec(const char* sql);
    bool private_updateRecharge_resultWithRecordID(qint64 recordID, int value);

    QString path_;
    sqlite3* database_ = nullptr;
    bool bOpen_ = false;

    std::mutex queueMutex_;
    std::condition_variable queueWake_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::thread backgroundQueue_;
};
