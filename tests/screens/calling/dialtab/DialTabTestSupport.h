#pragma once

#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "contact/ContactManager.h"
#include "core/FMDataBaseManager.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Paths.h"
#include "platform/SoundPlayer.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookAccess.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "support/UiHarness.h"
#include "support/ViewsOf.h"
#include "ui/AlertView.h"
#include "ui/Animator.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace dialtest {

// The packaged test address book: Chinese and Latin names, one to three numbers each.
inline QString vcardPath() { return QStringLiteral(PAVO_TESTS_ROOT "/screens/calling/dialtab/contacts.vcf"); }

inline QString folder()
{
    // One folder per process: the contact engine is a process-wide object bound to the
    // address-book store it first opened.
    static const QString path = [] {
        const QString p = Paths::dataDir() + QStringLiteral("/dialtab");
        QDir().mkpath(p);
        return p;
    }();
    return path;
}

// A fresh address book, call-record database and settings for each test, the contact
// engine over them, a recording call starter, analytics and sound player, and the window.
class DialTabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddressBook::setDefaultPath(folder() + QStringLiteral("/AddressBook.sqlite"));
        AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
        auto& db = FMDataBaseManager::shareInstance();
        ASSERT_TRUE(db.createGloabDatabase(folder() + QStringLiteral("/gloab.db")));
        ASSERT_TRUE(db.createUserDatabase(folder() + QStringLiteral("/user.db")));
        for (const char* key : {"callBackContactNode", settings::dialSoundFlag.name(), settings::showHiddenFunction.name(),
                                settings::qqLoginFlag.name(), settings::mobile.name(), settings::qqBindTipNeedShow.name(),
                                settings::systemAlertShowDate.name(), settings::currentCountryCode.name(),
                                settings::accountId.name()})
            PublicFunction::setLocalIdDataValue(QVariant(), QString::fromLatin1(key));
        settings::appContactName.setValue(QStringLiteral(""));
        settings::appContactNumbers.setValue(QStringLiteral(""));
        Analytics::install(analytics);
        SoundPlayer::install(sound);
        // No link of an earlier test: the dial tab does without what this test offers not.
        ScreenCatalogue::clear();
        ScreenCatalogue::offer(callingLinks::startCall, [this](const CallRequest& r) { calls.append(r); });
        ui::Animator::setAnimationsEnabled(true);

        contacts();  // the engine exists from here on, bound to this test's store
        clearStores();
    }
    void TearDown() override
    {
        ui::Animator::shared().finishAll();
        // The engine's one-second load window runs on this test's clock: let it close, so
        // that the next test in the same process starts with an engine at rest.
        for (int i = 0; i < 5 && (i == 0 || contacts().isDataChanged()); ++i) {
            h.advance(1100);
            contacts().waitUntilIdle();
            h.settle();
        }
        ScreenCatalogue::clear();
        Analytics::install(nullptr);
        SoundPlayer::install(nullptr);
    }

    static ContactManager& contacts() { return ContactManager::shareInstance(); }

    void clearStores()
    {
        auto book = AddressBook::create();
        ASSERT_TRUE(book);
        for (const AddressBookPerson& p : book->copyArrayOfAllPeople())
            book->removeRecord(p.recordID);
        ASSERT_TRUE(book->save());
        contacts().myRecordEngine().deleteAllRecord();
        loadContacts();
    }

    // Reloads the contact engine and waits until its snapshot and announcements are in.
    void loadContacts()
    {
        h.settle();
        contacts().waitUntilIdle();
        h.advance(1100);
        contacts().loadAllContact();
        contacts().waitUntilIdle();
        h.settle();
        h.advance(1100);
        contacts().waitUntilIdle();
        h.settle();
    }

    void importVCard()
    {
        QString error;
        ASSERT_EQ(contacts().importVCardFile(vcardPath(), &error), 6) << error.toStdString();
        loadContacts();
    }

    // The record id of a contact by its name (spaces not counted: "李 四" is 李四).
    int idOf(const QString& name)
    {
        for (const auto& node : contacts().allContactDict())
            if (node->getContactFullName().remove(QLatin1Char(' ')) == QString(name).remove(QLatin1Char(' ')))
                return node->contactID();
        ADD_FAILURE() << "no contact " << name.toStdString();
        return -1;
    }

    QString fullName(const QString& name) { return contacts().getOneContactByID(idOf(name))->getContactFullName(); }

    QStringList alertMessages() const
    {
        QStringList out;
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            out << a->message();
        return out;
    }

    pavo::test::UiHarness h;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<SilentSoundPlayer> sound = std::make_shared<SilentSoundPlayer>();
    QList<CallRequest> calls;
};

using pavo::test::viewsOf;

// The dial screen as tab 0 of the tab bar in the root navigation stack.
struct DialTabs {
    std::shared_ptr<DialViewController> dial = std::make_shared<DialViewController>();
    std::shared_ptr<PavoTabBarController> tabs = std::make_shared<PavoTabBarController>();
    std::shared_ptr<CustomNavigationController> nav;

    explicit DialTabs(pavo::test::UiHarness& h)
    {
        QList<std::shared_ptr<ui::ViewController>> screens{dial};
        for (int i = 1; i < 4; ++i)
            screens << std::make_shared<ui::ViewController>();
        tabs->setViewControllers(screens);
        nav = std::make_shared<CustomNavigationController>(tabs);
        h.window().setRootViewController(nav);
        tabs->customTabBar();
        h.settle();
        h.finishAnimations();
    }
    DialPlateView* plate() const { return dial->myDialPlateView(); }
    // Taps the plate's key of a code through the window.
    void key(pavo::test::UiHarness& h, int code) { h.tap(plate()->keyWithCode(code)); }
    void type(pavo::test::UiHarness& h, const QString& digits)
    {
        for (const QChar c : digits)
            key(h, c.digitValue());
    }
};

} // namespace dialtest
