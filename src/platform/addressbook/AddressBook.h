#pragma once

#include "platform/addressbook/AddressBookGroup.h"
#include "platform/addressbook/AddressBookPerson.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;

// A handle on the client's address book: a SQLite store under Paths::dataDir() that
// persons and groups live in (filled by the client itself and by vCard import).
//
// Reads see the saved state. Changes wait in the handle until save(), which applies all
// of them in one transaction or none, so a half-finished restore never reaches the store.
// A record id is reserved when a person or group is added and is never reused. Without
// address-book access (AddressBookAccess) reads are empty and save() fails.
//
// One thread uses a handle at a time; every thread may open handles of its own (they share
// the store's one connection, one at a time). When a
// handle saves, every other handle on the same store that registered a change callback
// hears of it on the main thread (Scheduler); saves made by another process are heard
// within two seconds.
class AddressBook {
public:
    using ChangeCallback = std::function<void()>;

    ~AddressBook();
    AddressBook(const AddressBook&) = delete;
    AddressBook& operator=(const AddressBook&) = delete;

    // A handle on the default store, or null (and `error` set) when it cannot be opened.
    static std::shared_ptr<AddressBook> create(QString* error = nullptr);
    static std::shared_ptr<AddressBook> createWithPath(const QString& path, QString* error = nullptr);
    // Paths::dataDir() + "/AddressBook.sqlite" unless another default is set (empty restores).
    static QString defaultPath();
    static void setDefaultPath(const QString& path);

    QString path() const { return path_; }
    QString lastError() const;

    // Every person in record-id order (the address book's order), without image data.
    QList<AddressBookPerson> copyArrayOfAllPeople() const;
    // One person with its image data.
    std::optional<AddressBookPerson> personWithRecordID(int recordID) const;
    QByteArray imageDataWithRecordID(int recordID) const;
    int personCount() const;
    QList<AddressBookGroup> copyArrayOfAllGroups() const;

    // Queues the addition and sets the person's reserved record id; false on failure.
    bool addRecord(AddressBookPerson& person);
    // Queues replacing the saved person with the same record id (saving fails when that
    // person is gone by then).
    bool updateRecord(const AddressBookPerson& person);
    bool removeRecord(int recordID);
    // Queues a new group; returns its reserved id, or -1.
    int addGroup(const QString& name);
    bool removeGroup(int groupID);
    bool addGroupMember(int groupID, int personID);
    bool removeGroupMember(int groupID, int personID);

    bool hasUnsavedChanges() const;
    bool save(QString* error = nullptr);
    void revert();

    void registerExternalChangeCallback(ChangeCallback callback);
    void unregisterExternalChangeCallback();

    // How many times this process opened a store file (its handles share one connection
    // per store while any of them lives).
    static int storeOpens();

    struct Store;

private:
    struct Change;
    explicit AddressBook(QString path);
    bool openStore(QString* error);
    int reserveID(const char* key);
    int reservePersonID();
    bool applyChange(const Change& change, QString* error);
    bool queue(Change change);
    void setError(const QString& error) const;
    static void announceSave(const AddressBook* saver);

    const QString path_;
    std::shared_ptr<Store> store_;
    sqlite3* db_ = nullptr;  // the store's connection
    mutable std::mutex mutex_;
    std::vector<Change> pending_;
    mutable QString lastError_;
    std::shared_ptr<ChangeCallback> callback_;
    // Person ids reserved in blocks that grow with each reservation, so that adding many
    // persons (an import, a restore) does not cost one store transaction per person.
    int reservedNext_ = 0;
    int reservedEnd_ = 0;
    int reserveBlock_ = 1;
};
