/*
 * Keeps contacts and groups in an SQLite store and tells the handles that listen when someone else
 * has saved. An edit is queued on its handle and written by save, which applies the queue in one
 * transaction; reads go straight to the tables, so they do not show what is still queued. Ids are
 * the exception: they are reserved in the store at once. Handles on one path share a Store and its
 * lock. Where locks nest, the order is the store's lock, then the registry mutex, then a handle's
 * mutex_; another order can deadlock.
 */
#include "platform/addressbook/AddressBook.h"

#include "platform/Paths.h"
#include "platform/Scheduler.h"
#include "platform/addressbook/AddressBookAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <map>


// One connection per store file for the whole process, shared by its handles: the store is
// opened once however many handles the client makes (the loader, the head cache, the
// screens, the change watcher), and closed with the last of them. Its lock gives the
// connection to one handle at a time, so that a save's transaction is never seen half done
// by another handle's reads, and an id reserved meanwhile is not part of it.
struct AddressBook::Store {
    sqlite3* db = nullptr;
    std::recursive_mutex lock;
    ~Store()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

namespace {

// Guards the default path, the open stores, the observers and the watchers.
std::mutex g_registryMutex;
QString g_defaultPath;
// The open stores, by path (under the registry lock).
std::map<QString, std::weak_ptr<AddressBook::Store>> g_stores;
std::atomic<int> g_storeOpens{0};
// Handles with a change callback, by store path.
std::vector<std::pair<const AddressBook*, std::weak_ptr<AddressBook::ChangeCallback>>> g_observers;

// Saves of other processes (an import tool, a second client) are seen through the store's
// revision counter, read every two seconds on a connection of its own while some handle of
// this process listens to the store. Saves of this process announce themselves at once and
// move the watcher's known revision under the registry lock, so nothing is announced twice.
constexpr qint64 kWatchIntervalMs = 2000;
// One per store path while at least one handle listens. `known` is the revision up to which
// changes count as announced, `users` the number of registrations, and `store` keeps the
// connection open for the timer.
struct Watcher {
    std::shared_ptr<AddressBook::Store> store;
    qint64 known = -1;
    TimerId timer = 0;
    int users = 0;
};
std::map<QString, Watcher> g_watchers;

// Gives -1 when the counter cannot be read, which pollWatcher drops as no news.
qint64 readRevision(sqlite3* db)
{
    sqlite3_stmt* s = nullptr;
    qint64 revision = -1;
    if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'revision'", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        revision = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return revision;
}

// The posted task holds a weak reference, so a callback unregistered before the task runs is
// skipped; one that has started is kept alive to its end by the locked pointer.
void announceTo(const std::vector<std::weak_ptr<AddressBook::ChangeCallback>>& targets)
{
    for (const auto& weak : targets) {
        Scheduler::shared().runOnMain([weak] {
            if (auto callback = weak.lock())
                (*callback)();
        });
    }
}

qint64 readRevision(AddressBook::Store& store)
{
    std::lock_guard lock(store.lock);
    return readRevision(store.db);
}

void pollWatcher(const QString& path)
{
    std::shared_ptr<AddressBook::Store> store;
    {
        std::lock_guard lock(g_registryMutex);
        const auto it = g_watchers.find(path);
        if (it == g_watchers.end())
            return;
        store = it->second.store;
    }
    // Read outside the registry lock (a save holds the store while it takes the registry),
    // and only when the store is free: this runs on the main thread, and another thread may
    // hold the store for seconds (a restore of 50,000 contacts). A save of this process
    // announces itself; another process's is seen at the next round.
    std::unique_lock busy(store->lock, std::try_to_lock);
    if (!busy.owns_lock())
        return;
    const qint64 revision = readRevision(store->db);
    busy.unlock();
    std::vector<std::weak_ptr<AddressBook::ChangeCallback>> targets;
    {
        std::lock_guard lock(g_registryMutex);
        // Looked up again, as the watcher may have gone while the registry was unlocked. With
        // `known` at 8, a reading of 7 or 8 is dropped; 9 is stored and announced.
        const auto it = g_watchers.find(path);
        // Revisions only grow: one read before a save of this process, which announced
        // itself, is not news.
        if (it == g_watchers.end() || revision < 0 || revision <= it->second.known)
            return;
        it->second.known = revision;
        for (const auto& [book, callback] : g_observers)
            if (book->path() == path)
                targets.push_back(callback);
    }
    announceTo(targets);
}

// Run on each fresh open: IF NOT EXISTS and OR IGNORE leave existing tables and counters alone.
// The next_ counters hold the next free id, starting at 1. No foreign keys tie grp_member to the
// other tables, so applyChange has to delete the memberships itself.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO meta(key, value) VALUES('next_person_id', 1), ('next_group_id', 1), ('revision', 0);"
    "CREATE TABLE IF NOT EXISTS person(id INTEGER PRIMARY KEY, data TEXT NOT NULL, image BLOB);"
    "CREATE TABLE IF NOT EXISTS grp(id INTEGER PRIMARY KEY, name TEXT);"
    "CREATE TABLE IF NOT EXISTS grp_member(group_id INTEGER NOT NULL, person_id INTEGER NOT NULL,"
    " PRIMARY KEY(group_id, person_id));";

// Without access the readers give empty results, the same as for an empty store; save reports an
// error.
bool hasAccess() { return AddressBookAccess::authorizationStatus() == AddressBookAuthorization::Authorized; }

// A prepared statement that finalises itself.
class Statement {
public:
    // A failed prepare leaves stmt_ null, which operator bool reports. Binding to a null statement
    // just gives an error code in SQLite, so applyChange can bind first and test later.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    void bind(int i, qint64 v) { sqlite3_bind_int64(stmt_, i, v); }
    // A null array is stored as NULL, an empty one that is not null as a blob of no bytes. The
    // Update case of applyChange depends on the difference.
    void bind(int i, const QByteArray& v)
    {
        if (v.isNull())
            sqlite3_bind_null(stmt_, i);
        else
            sqlite3_bind_blob(stmt_, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    void bindText(int i, const QString& v)
    {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(stmt_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(stmt_); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

QString columnText(sqlite3_stmt* s, int col)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, col)) : QString();
}

// SQLite gives a null pointer for a blob of no bytes as well, so an empty picture reads back as a
// null array.
QByteArray columnBlob(sqlite3_stmt* s, int col)
{
    const void* p = sqlite3_column_blob(s, col);
    return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(s, col)) : QByteArray();
}

// Expects the id in column 0 and the JSON in column 1. fromRawData does not copy, so the JSON must
// be parsed before the statement moves on.
AddressBookPerson personFromRow(sqlite3_stmt* s)
{
    const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                                                    sqlite3_column_bytes(s, 1));
    AddressBookPerson p = AddressBookPerson::fromJson(QJsonDocument::fromJson(json).object());
    p.recordID = sqlite3_column_int(s, 0);
    return p;
}

} // namespace

// The kind decides which of the other fields count. The queueing methods fill this struct by
// position, so a field moved or inserted changes what their initialisers mean.
struct AddressBook::Change {
    enum Kind { Add, Update, Remove, AddGroup, RemoveGroup, AddMember, RemoveMember } kind;
    AddressBookPerson person;  // Add, Update
    int id = -1;               // Remove: person; AddGroup, RemoveGroup, members: group
    int member = -1;           // members: person
    QString name;              // AddGroup
};

AddressBook::AddressBook(QString path) : path_(std::move(path)) {}

AddressBook::~AddressBook()
{
    // g_observers holds a bare pointer to this handle, which announceSave and pollWatcher follow,
    // so it has to go before the members do.
    unregisterExternalChangeCallback();
}

int AddressBook::storeOpens() { return g_storeOpens.load(); }

QString AddressBook::defaultPath()
{
    {
        std::lock_guard lock(g_registryMutex);
        if (!g_defaultPath.isEmpty())
            return g_defaultPath;
    }
    return Paths::dataDir() + QStringLiteral("/AddressBook.sqlite");
}

void AddressBook::setDefaultPath(const QString& path)
{
    std::lock_guard lock(g_registryMutex);
    g_defaultPath = path;
}

std::shared_ptr<AddressBook> AddressBook::create(QString* error) { return createWithPath(defaultPath(), error); }

// A handle is given out only once its store is open, so the other methods use store_ and db_
// without a null test.
std::shared_ptr<AddressBook> AddressBook::createWithPath(const QString& path, QString* error)
{
    std::shared_ptr<AddressBook> book(new AddressBook(path));
    if (!book->openStore(error))
        return nullptr;
    return book;
}

bool AddressBook::openStore(QString* error)
{
    // Held through the whole opening, so that two threads asking for one path cannot open it
    // twice.
    std::lock_guard lock(g_registryMutex);
    if (auto open = g_stores[path_].lock()) {
        store_ = std::move(open);
        db_ = store_->db;
        return true;
    }
    const QString dir = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(dir);
        return false;
    }
    const QByteArray file = QFile::encodeName(path_);
    ++g_storeOpens;
    if (sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path_, QString::fromUtf8(sqlite3_errmsg(db_)));
        // SQLite normally hands out a connection even when opening fails; it carries the message,
        // so it is closed after that has been read.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 10000);
    // WAL with normal syncing: a save is atomic and never corrupts the store; only the
    // last saves before a power cut may be lost.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    char* msg = nullptr;
    if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &msg) != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("cannot prepare %1: %2").arg(path_, QString::fromUtf8(msg ? msg : "?"));
        sqlite3_free(msg);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    store_ = std::make_shared<Store>();
    store_->db = db_;
    g_stores[path_] = store_;
    return true;
}

void AddressBook::setError(const QString& error) const
{
    std::lock_guard lock(mutex_);
    lastError_ = error;
}

QString AddressBook::lastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

QList<AddressBookPerson> AddressBook::copyArrayOfAllPeople() const
{
    std::lock_guard store(store_->lock);
    QList<AddressBookPerson> people;
    if (!hasAccess())
        return people;
    Statement s(db_, "SELECT id, data FROM person ORDER BY id");
    if (!s)
        return people;
    while (s.step() == SQLITE_ROW)
        people.append(personFromRow(s.get()));
    return people;
}

std::optional<AddressBookPerson> AddressBook::personWithRecordID(int recordID) const
{
    std::lock_guard store(store_->lock);
    if (!hasAccess())
        return std::nullopt;
    Statement s(db_, "SELECT id, data, image FROM person WHERE id = ?");
    if (!s)
        return std::nullopt;
    s.bind(1, recordID);
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    AddressBookPerson p = personFromRow(s.get());
    p.imageData = columnBlob(s.get(), 2);
    return p;
}

QByteArray AddressBook::imageDataWithRecordID(int recordID) const
{
    std::lock_guard store(store_->lock);
    if (!hasAccess())
        return {};
    Statement s(db_, "SELECT image FROM person WHERE id = ?");
    if (!s)
        return {};
    s.bind(1, recordID);
    return s.step() == SQLITE_ROW ? columnBlob(s.get(), 0) : QByteArray();
}

int AddressBook::personCount() const
{
    std::lock_guard store(store_->lock);
    if (!hasAccess())
        return 0;
    Statement s(db_, "SELECT count(*) FROM person");
    return s && s.step() == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : 0;
}

QList<AddressBookGroup> AddressBook::copyArrayOfAllGroups() const
{
    std::lock_guard store(store_->lock);
    QList<AddressBookGroup> groups;
    if (!hasAccess())
        return groups;
    Statement s(db_, "SELECT id, name FROM grp ORDER BY id");
    if (!s)
        return groups;
    while (s.step() == SQLITE_ROW)
        groups.append({sqlite3_column_int(s.get(), 0), columnText(s.get(), 1), {}});
    Statement m(db_, "SELECT person_id FROM grp_member WHERE group_id = ? ORDER BY person_id");
    for (AddressBookGroup& g : groups) {
        // The statement is reused for each group, and SQLite refuses to bind to one that has run
        // and was not reset.
        sqlite3_reset(m.get());
        m.bind(1, g.recordID);
        while (m.step() == SQLITE_ROW)
            g.members.append(sqlite3_column_int(m.get(), 0));
    }
    return groups;
}

// Takes effect at once, outside the queue, so revert does not give an id back. With the counter at
// 5, it becomes 6 and 5 is returned.
int AddressBook::reserveID(const char* key)
{
    std::lock_guard store(store_->lock);
    Statement s(db_, "UPDATE meta SET value = value + 1 WHERE key = ? RETURNING value - 1");
    if (!s)
        return -1;
    sqlite3_bind_text(s.get(), 1, key, -1, SQLITE_STATIC);
    const int id = s.step() == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : -1;
    // Steps to the end, since outside a transaction the update is committed when its statement
    // finishes.
    while (s.step() == SQLITE_ROW) {
    }
    return id;
}

// Takes ids in blocks, so that many additions do not each write to the store. With the counter at
// 101 and a block of 8, the counter moves to 109, ids 101 to 108 are handed out from memory, and
// the next block is 16, doubling up to 4096. Ids left over when the handle goes are skipped.
int AddressBook::reservePersonID()
{
    std::lock_guard store(store_->lock);
    std::lock_guard lock(mutex_);
    if (reservedNext_ >= reservedEnd_) {
        Statement s(db_, "UPDATE meta SET value = value + ? WHERE key = 'next_person_id' RETURNING value - ?");
        if (!s)
            return -1;
        s.bind(1, reserveBlock_);
        s.bind(2, reserveBlock_);
        const int first = s.step() == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : -1;
        while (s.step() == SQLITE_ROW) {
        }
        if (first < 0)
            return -1;
        reservedNext_ = first;
        reservedEnd_ = first + reserveBlock_;
        reserveBlock_ = std::min(reserveBlock_ * 2, 4096);
    }
    return reservedNext_++;
}

bool AddressBook::queue(Change change)
{
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(change));
    return true;
}

// The caller's person gets its id before any save, so it can be used in addGroupMember right away.
// What is queued is a copy: later edits to `person` need updateRecord.
bool AddressBook::addRecord(AddressBookPerson& person)
{
    const int id = reservePersonID();
    if (id < 0) {
        setError(QStringLiteral("cannot reserve a record id"));
        return false;
    }
    person.recordID = id;
    return queue({Change::Add, person, -1, -1, {}});
}

// Only the id's range is checked here. A person who is gone by the time of the save makes that
// save fail.
bool AddressBook::updateRecord(const AddressBookPerson& person)
{
    return person.recordID >= 0 && queue({Change::Update, person, -1, -1, {}});
}

bool AddressBook::removeRecord(int recordID)
{
    return recordID >= 0 && queue({Change::Remove, {}, recordID, -1, {}});
}

int AddressBook::addGroup(const QString& name)
{
    const int id = reserveID("next_group_id");
    return id >= 0 && queue({Change::AddGroup, {}, id, -1, name}) ? id : -1;
}

bool AddressBook::removeGroup(int groupID)
{
    return groupID >= 0 && queue({Change::RemoveGroup, {}, groupID, -1, {}});
}

bool AddressBook::addGroupMember(int groupID, int personID)
{
    return groupID >= 0 && personID >= 0 && queue({Change::AddMember, {}, groupID, personID, {}});
}

bool AddressBook::removeGroupMember(int groupID, int personID)
{
    return groupID >= 0 && personID >= 0 && queue({Change::RemoveMember, {}, groupID, personID, {}});
}

bool AddressBook::hasUnsavedChanges() const
{
    std::lock_guard lock(mutex_);
    return !pending_.empty();
}

void AddressBook::revert()
{
    std::lock_guard lock(mutex_);
    pending_.clear();
}

// Runs inside save's transaction with the store's lock held. It writes to `error` without a null
// test, and a false answer makes save roll everything back.
bool AddressBook::applyChange(const Change& change, QString* error)
{
    auto run = [&](Statement& s) {
        if (!s || s.step() != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(db_));
            return false;
        }
        return true;
    };
    switch (change.kind) {
    case Change::Add: {
        Statement s(db_, "INSERT INTO person(id, data, image) VALUES(?, ?, ?)");
        s.bind(1, change.person.recordID);
        s.bindText(2, QString::fromUtf8(QJsonDocument(change.person.toJson()).toJson(QJsonDocument::Compact)));
        s.bind(3, change.person.imageData);
        return run(s);
    }
    case Change::Update: {
        // A null picture is bound as NULL and coalesce keeps the stored one, so a record whose
        // picture was not loaded can be updated without losing it. An empty array that is not null
        // replaces it.
        Statement s(db_, "UPDATE person SET data = ?, image = coalesce(?, image) WHERE id = ?");
        s.bindText(1, QString::fromUtf8(QJsonDocument(change.person.toJson()).toJson(QJsonDocument::Compact)));
        s.bind(2, change.person.imageData);
        s.bind(3, change.person.recordID);
        if (!run(s))
            return false;
        // Matching no row is no error to SQLite, so the count tells a removed person from a
        // successful update.
        if (sqlite3_changes(db_) == 0) {
            *error = QStringLiteral("person %1 no longer exists").arg(change.person.recordID);
            return false;
        }
        return true;
    }
    case Change::Remove: {
        Statement s(db_, "DELETE FROM person WHERE id = ?");
        s.bind(1, change.id);
        Statement m(db_, "DELETE FROM grp_member WHERE person_id = ?");
        m.bind(1, change.id);
        return run(s) && run(m);
    }
    case Change::AddGroup: {
        Statement s(db_, "INSERT INTO grp(id, name) VALUES(?, ?)");
        s.bind(1, change.id);
        s.bindText(2, change.name);
        return run(s);
    }
    case Change::RemoveGroup: {
        Statement s(db_, "DELETE FROM grp WHERE id = ?");
        s.bind(1, change.id);
        Statement m(db_, "DELETE FROM grp_member WHERE group_id = ?");
        m.bind(1, change.id);
        return run(s) && run(m);
    }
    case Change::AddMember:
    case Change::RemoveMember: {
        // A membership is added only when both ends exist by now, counting earlier changes of the
        // same queue; otherwise nothing is inserted and the save goes on. A repeated one is
        // ignored through the primary key.
        Statement s(db_, change.kind == Change::AddMember
                             ? "INSERT OR IGNORE INTO grp_member(group_id, person_id)"
                               " SELECT ?1, ?2 WHERE EXISTS(SELECT 1 FROM grp WHERE id = ?1)"
                               " AND EXISTS(SELECT 1 FROM person WHERE id = ?2)"
                             : "DELETE FROM grp_member WHERE group_id = ?1 AND person_id = ?2");
        s.bind(1, change.id);
        s.bind(2, change.member);
        return run(s);
    }
    }
    return false;
}

bool AddressBook::save(QString* error)
{
    QString why;
    auto fail = [&](const QString& e) {
        setError(e);
        if (error)
            *error = e;
        return false;
    };
    if (!hasAccess())
        return fail(QStringLiteral("no access to the address book"));
    std::vector<Change> changes;
    {
        std::lock_guard lock(mutex_);
        // Taken under the handle's mutex alone, so other threads can go on queueing during the
        // write; what they add waits for the next save.
        changes.swap(pending_);
    }
    if (changes.empty())
        return true;
    std::lock_guard store(store_->lock);
    // IMMEDIATE takes the write lock up front, waiting up to the busy timeout of 10 seconds, so
    // that a competing writer is met here and not halfway through the queue.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errmsg(db_)));
    for (const Change& c : changes) {
        if (!applyChange(c, &why)) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(why);
        }
    }
    qint64 revision = -1;
    {
        // The counter moves in the same transaction as the data, so another process sees both
        // together. The braces finalise the statement before COMMIT, which SQLite refuses while a
        // write statement is unfinished.
        Statement s(db_, "UPDATE meta SET value = value + 1 WHERE key = 'revision' RETURNING value");
        if (s && s.step() == SQLITE_ROW)
            revision = sqlite3_column_int64(s.get(), 0);
        while (s && s.step() == SQLITE_ROW) {
        }
    }
    {
        std::lock_guard lock(g_registryMutex);
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            why = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(why);
        }
        // Moved before the store's lock is released: after a save to revision 5, the next poll
        // reads 5, finds it not above `known` and stays quiet.
        if (const auto it = g_watchers.find(path_); it != g_watchers.end() && revision >= 0)
            it->second.known = revision;
    }
    announceSave(this);
    return true;
}

// The saver is left out, as it knows of its own save. Targets are collected under the registry
// lock and posted after it is released, since a callback may itself register or unregister, which
// takes that lock.
void AddressBook::announceSave(const AddressBook* saver)
{
    std::vector<std::weak_ptr<ChangeCallback>> targets;
    {
        std::lock_guard lock(g_registryMutex);
        for (const auto& [book, callback] : g_observers)
            if (book != saver && book->path_ == saver->path_)
                targets.push_back(callback);
    }
    announceTo(targets);
}

void AddressBook::registerExternalChangeCallback(ChangeCallback callback)
{
    // Keeps a handle to one callback. Otherwise a second registration would raise `users` again,
    // and the single decrement on leaving would keep the timer running.
    unregisterExternalChangeCallback();
    // callback_ is the sole lasting owner of the box; the registry and the posted tasks hold weak
    // references, so resetting it is enough to silence tasks that have not run yet.
    auto box = std::make_shared<ChangeCallback>(std::move(callback));
    // Read before the registry lock is taken (a save holds the store while it takes it).
    const qint64 revision = readRevision(*store_);
    std::lock_guard lock(g_registryMutex);
    callback_ = box;
    g_observers.emplace_back(this, box);
    Watcher& watcher = g_watchers[path_];
    if (watcher.users++ == 0) {
        // The store's own connection: it sees every commit of other processes.
        watcher.store = store_;
        watcher.known = revision;
        // Captures the path and not the handle, as the timer goes on for the other listeners when
        // this handle leaves.
        watcher.timer = Scheduler::shared().every(kWatchIntervalMs, [path = path_] { pollWatcher(path); });
    }
}

void AddressBook::unregisterExternalChangeCallback()
{
    std::lock_guard lock(g_registryMutex);
    const auto before = g_observers.size();
    std::erase_if(g_observers, [this](const auto& e) { return e.first == this; });
    callback_.reset();
    // The handle was not registered. Returning here keeps a repeated call, or the destructor after
    // an explicit one, from lowering `users` again.
    if (g_observers.size() == before)
        return;
    const auto it = g_watchers.find(path_);
    if (it != g_watchers.end() && --it->second.users == 0) {
        Scheduler::shared().cancel(it->second.timer);
        // Drops the watcher's hold on the store; a poll under way finds no watcher at its second
        // look and stops.
        g_watchers.erase(it);
    }
}
