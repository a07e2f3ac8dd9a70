/*
 * Gives the contact engine tests a world of their own: a new folder with its stores, a clock that
 * moves when told to, and reset process-wide settings. Tests write through add() or book(), let
 * the manager catch up by driving the scheduler, and count its notifications with
 * NotificationCounter. The manager is built on first use, after SetUp has put everything it relies
 * on in place.
 */
#pragma once

#include "contact/ContactManager.h"
#include "core/FMDataBaseManager.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Scheduler.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookAccess.h"
#include "platform/addressbook/AddressBookLabel.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace cetest {

// Counts one notification name, from any thread.
class NotificationCounter {
public:
    // The object's address serves as the observer key and is captured by the callback, so a
    // counter must stay where it was created.
    explicit NotificationCounter(const QString& name) : name_(name)
    {
        NotificationCenter::defaultCenter().addObserver(this, name, [this](const Notification&) {
            std::lock_guard lock(mutex_);
            ++count_;
            changed_.notify_all();
        });
    }
    // Without this the notification center would keep a callback into a destroyed object.
    ~NotificationCounter() { NotificationCenter::defaultCenter().removeObserver(this); }
    int count() const
    {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    QString name_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// A fresh address-book store and databases in a folder of the test's own, virtual time,
// full access, an empty head cache, and a contact engine over them.
class ContactEngineTest : public ::testing::Test {
protected:
    // Many of these are process-wide, so values from an earlier test would leak in unless set
    // here. The random folder name keeps stores apart, also between runs that share a data
    // directory.
    void SetUp() override
    {
        folder = Paths::dataDir() + "/ce-" + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(QDir().mkpath(folder));
        AddressBook::setDefaultPath(folder + "/AddressBook.sqlite");
        // The engine keeps its heads in the process's cache folder: none from an earlier test.
        QDir(Paths::cacheDir() + "/ContactHead").removeRecursively();
        AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
        AddressBookAccess::setRequestHandler(nullptr);
        clock = std::make_shared<ManualClock>();
        // The scheduler shares the clock, so advancing it moves the time that other holders of the
        // clock see.
        scheduler = std::make_shared<VirtualScheduler>(clock);
        Scheduler::install(scheduler);
        auto& db = FMDataBaseManager::shareInstance();
        ASSERT_TRUE(db.createGloabDatabase(folder + "/gloab.db"));
        ASSERT_TRUE(db.createUserDatabase(folder + "/user.db"));
        PublicFunction::setLocalIdDataValue(QVariant(), "callBackContactNode");
        settings::appContactName.setValue("");
        settings::appContactNumbers.setValue("");
    }
    void TearDown() override
    {
        // The manager goes first, while the databases and the scheduler it was working with are
        // still installed.
        manager_.reset();
        auto& db = FMDataBaseManager::shareInstance();
        db.setGloabDatabasehandle(nullptr);
        db.setUserDatabaseHandle(nullptr);
        AddressBook::setDefaultPath(QString());
        AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
        AddressBookAccess::setRequestHandler(nullptr);
        Scheduler::install(nullptr);
    }

    // A test that never calls this runs without an engine watching the address book, so tests that
    // need the watching call it early.
    ContactManager& manager()
    {
        if (!manager_)
            manager_ = std::make_unique<ContactManager>();
        return *manager_;
    }

    // Loads and waits for the load to be published; lets the one-second window pass.
    void load()
    {
        // A failed ASSERT leaves load() but not the test that called it.
        ASSERT_TRUE(manager().loadAllContact());
        manager().waitUntilIdle();
        scheduler->runPending();
        scheduler->advance(1000);
        manager().waitUntilIdle();
    }

    // Each call opens another instance on the default path. Changes made through one must be saved
    // before another can be expected to show them.
    std::shared_ptr<AddressBook> book()
    {
        auto b = AddressBook::create();
        EXPECT_TRUE(b);
        return b;
    }

    // Adds persons and saves; returns their record ids.
    QList<int> add(QList<AddressBookPerson> people)
    {
        auto b = book();
        QList<int> ids;
        for (auto& p : people) {
            EXPECT_TRUE(b->addRecord(p));
            // addRecord fills in the id on the list's own copy, so the caller's persons keep their
            // old recordID and the returned list must be used. Ids are in the order of the
            // arguments.
            ids.append(p.recordID);
        }
        EXPECT_TRUE(b->save());
        return ids;
    }

    static AddressBookPerson person(const QString& first, const QString& last, QList<AddressBookPerson::LabeledValue> phones = {})
    {
        AddressBookPerson p;
        // An empty name is stored as a null string, the same as a name that was never set.
        p.firstName = first.isEmpty() ? QString() : first;
        p.lastName = last.isEmpty() ? QString() : last;
        p.phones = phones;
        return p;
    }

    QString folder;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<VirtualScheduler> scheduler;
    std::unique_ptr<ContactManager> manager_;
};

// Keeps the order of the nodes, so it can be used to check sorting.
inline QStringList names(const QList<ContactNodePtr>& nodes)
{
    QStringList out;
    for (const auto& n : nodes)
        out.append(n->getContactFullName());
    return out;
}

} // namespace cetest
