#pragma once

#include "contact/ContactManager.h"
#include "core/FMDataBaseManager.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/MessageComposer.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookAccess.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "support/TestSettings.h"
#include "support/UiHarness.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace cstest {

// A contact-screen test's world: the harness (window, virtual time), the process's contact
// engine over an address book emptied for the test, the global and per-user databases in a
// folder of the test's own, a settings store there, recording analytics and message services.
class ContactScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<pavo::test::UiHarness>();
        folder = Paths::dataDir() + "/cs-" + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(QDir().mkpath(folder));
        pavo::test::useSettingsIn(folder);
        AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
        AddressBookAccess::setRequestHandler(nullptr);
        auto& db = FMDataBaseManager::shareInstance();
        ASSERT_TRUE(db.createGloabDatabase(folder + "/gloab.db"));
        ASSERT_TRUE(db.createUserDatabase(folder + "/user.db"));
        settings::appContactName.setValue("");
        settings::appContactNumbers.setValue("");
        settings::currentCountryCode.setValue("+86");
        analytics = std::make_shared<RecordingAnalytics>();
        Analytics::install(analytics);
        composer = std::make_shared<RecordingMessageComposer>();
        MessageComposer::install(composer);
        // The engine is the process's own: empty its address book for this test.
        auto book = AddressBook::create();
        ASSERT_TRUE(book);
        for (const AddressBookPerson& p : book->copyArrayOfAllPeople())
            book->removeRecord(p.recordID);
        ASSERT_TRUE(book->save());
        load();
    }

    void TearDown() override
    {
        ui::Animator::shared().finishAll();
        h->settle();
        // No load or load window may outlive this test's virtual time.
        engine().waitUntilIdle();
        h->advance(1100);
        engine().waitUntilIdle();
        h.reset();
        Analytics::install(nullptr);
        MessageComposer::install(nullptr);
        auto& db = FMDataBaseManager::shareInstance();
        db.setGloabDatabasehandle(nullptr);
        db.setUserDatabaseHandle(nullptr);
        pavo::test::dropSettings();
    }

    static ContactManager& engine() { return ContactManager::shareInstance(); }

    // Loads the address book, waits until it is published and its notifications handled.
    void load()
    {
        // Asked for inside the engine's one-second window, the load is made when the window
        // closes (and opens one of its own): let two windows pass.
        engine().loadAllContact();
        for (int i = 0; i < 2; ++i) {
            engine().waitUntilIdle();
            h->settle();
            h->advance(1100);
        }
        engine().waitUntilIdle();
        h->settle();
    }

    // Adds persons in one save and loads; their record ids.
    QList<int> add(QList<AddressBookPerson> people)
    {
        auto b = AddressBook::create();
        QList<int> ids;
        for (auto& p : people) {
            EXPECT_TRUE(b->addRecord(p));
            ids.append(p.recordID);
        }
        EXPECT_TRUE(b->save());
        load();
        return ids;
    }

    static AddressBookPerson person(const QString& first, const QString& last,
                                    QList<AddressBookPerson::LabeledValue> phones = {})
    {
        AddressBookPerson p;
        p.firstName = first.isEmpty() ? QString() : first;
        p.lastName = last.isEmpty() ? QString() : last;
        p.phones = phones;
        return p;
    }
    static AddressBookPerson::LabeledValue mobile(const QString& n) { return {AddressBookLabel::kMobile, n}; }

    // Marks common contacts and lets the engine publish them.
    void markCommon(const QList<int>& ids)
    {
        for (int id : ids)
            EXPECT_TRUE(engine().myCommonContactEngine().addCommonContact(id));
        engine().refreshCommonContact();
        engine().waitUntilIdle();
        h->settle();
    }

    // A navigation stack in the window with `root` at its bottom.
    template <typename Nav>
    std::shared_ptr<Nav> showInStack(const std::shared_ptr<ui::ViewController>& root)
    {
        auto nav = std::make_shared<Nav>(root);
        h->window().setRootViewController(nav);
        h->settle();
        h->finishAnimations();
        return nav;
    }

    std::unique_ptr<pavo::test::UiHarness> h;
    QString folder;
    std::shared_ptr<RecordingAnalytics> analytics;
    std::shared_ptr<RecordingMessageComposer> composer;
};

} // namespace cstest
