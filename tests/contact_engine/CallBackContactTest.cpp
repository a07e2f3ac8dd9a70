/*
 * Tests how ABHelper keeps one call-back contact in the address book: adding it, refreshing its
 * numbers, and removing it without touching the user's own people. The configured name and numbers
 * live in two settings, which a test sets through configure() before it calls ABHelper. The
 * contact manager has to exist and catch up through reload() before the stored
 * "callBackContactNode" record can be expected to follow the book.
 */
#include "ContactEngineTestSupport.h"

#include "contact/ABHelper.h"
#include "core/SettingKeys.h"

using namespace cetest;

class CallBackContact : public ContactEngineTest {
protected:
    void configure(const QString& name, const QString& numbers)
    {
        settings::appContactName.setValue(name);
        settings::appContactNumbers.setValue(numbers);
    }
    // Compares the first name alone and reads the book anew, so it sees what has been saved.
    QList<AddressBookPerson> named(const QString& name)
    {
        QList<AddressBookPerson> out;
        for (const auto& p : book()->copyArrayOfAllPeople())
            if (p.firstName == name)
                out << p;
        return out;
    }
    // Time is virtual, so nothing scheduled runs until it is driven here. The first pair handles
    // work that is already due; advancing 1000 ms passes the one-second window, and the second
    // wait covers work that this started.
    void reload()
    {
        scheduler->runPending();
        manager().waitUntilIdle();
        scheduler->advance(1000);
        manager().waitUntilIdle();
    }
};

TEST_F(CallBackContact, AddedRefreshedAndRemoved)
{
    configure("Pavo 回拨", "075512345678,075587654321");
    manager();  // the engine watches the address book
    ASSERT_TRUE(ABHelper::addCallBackContactName("Pavo 回拨", "075512345678,075587654321", "Pavo 回拨", "icon.png"));
    auto added = named("Pavo 回拨");
    ASSERT_EQ(added.size(), 1);
    const QList<AddressBookPerson::LabeledValue> labelled = {{"Pavo 回拨", "075512345678"}, {"Pavo 回拨", "075587654321"}};
    EXPECT_EQ(added[0].phones, labelled) << "a new contact carries the given label";
    reload();
    const QVariantMap record = PublicFunction::getLocalIdDataValue("callBackContactNode").toMap();
    // The stored record refers to the person by record id, which is why the refresh below must
    // keep that id.
    EXPECT_EQ(record.value("contactID").toInt(), added[0].recordID);

    // The operator changes its numbers: the same person gets them, under the other label.
    configure("Pavo 回拨", "4008001234");
    ASSERT_TRUE(ABHelper::addCallBackContactName("Pavo 回拨", "4008001234", "Pavo 回拨", "icon.png"));
    auto refreshed = named("Pavo 回拨");
    ASSERT_EQ(refreshed.size(), 1);
    EXPECT_EQ(refreshed[0].recordID, added[0].recordID);
    EXPECT_EQ(refreshed[0].phones, (QList<AddressBookPerson::LabeledValue>{{AddressBookLabel::kOther, "4008001234"}}));
    reload();

    // A user's own contact that shares the number stays when the call-back contact goes.
    const QList<int> own = add({person("Mum", "", {{AddressBookLabel::kMobile, "4008001234"}})});
    reload();
    // Mum shares the number but not the name, so one person is removed.
    EXPECT_EQ(ABHelper::deleteContactPerson(), 1);
    EXPECT_TRUE(named("Pavo 回拨").isEmpty());
    EXPECT_TRUE(book()->personWithRecordID(own[0]));
    reload();
    EXPECT_FALSE(PublicFunction::getLocalIdDataValue("callBackContactNode").isValid());
}

TEST_F(CallBackContact, WrittenOnceItIsNotWrittenAgainOnEveryStart)
{
    // The contact list writes the call-back contact whenever it loads: once the address
    // book holds it as configured, nothing is saved, so 50,000 contacts are not loaded
    // again for nothing.
    configure("Pavo", "4008001234");
    manager();
    ASSERT_TRUE(ABHelper::addCallBackContactName("Pavo", "4008001234", "Pavo", "icon.png"));
    reload();
    ASSERT_TRUE(PublicFunction::getLocalIdDataValue("callBackContactNode").isValid());
    int saves = 0;
    auto watcher = book();
    // The callback counts saves made through other AddressBook instances. The watcher must stay
    // alive for as long as saves are to be counted.
    watcher->registerExternalChangeCallback([&saves] { ++saves; });
    // Created after the first reload, so the load caused by the initial write is not counted.
    NotificationCounter loads("loadContactDataBegin");
    for (int start = 0; start < 3; ++start)
        ASSERT_TRUE(ABHelper::addCallBackContactName("Pavo", "4008001234", "Pavo", "icon.png"));
    reload();
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(loads.count(), 0);
    // A changed number is written (and loaded) as before.
    configure("Pavo", "4008009999");
    ASSERT_TRUE(ABHelper::addCallBackContactName("Pavo", "4008009999", "Pavo", "icon.png"));
    reload();
    // This also shows that the watcher was listening, which gives the earlier zero its meaning.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(named("Pavo").value(0).phones.value(0).value, QStringLiteral("4008009999"));
    // The callback refers to the local variable saves, so it is taken off before the test returns.
    watcher->unregisterExternalChangeCallback();
}

TEST_F(CallBackContact, RemovalFindsDuplicatesButSparesNamesakes)
{
    configure("Pavo 回拨", "4008001234");
    const QList<int> ids = add({person("Pavo 回拨", "", {{AddressBookLabel::kOther, "4008001234"}}),
                                person("Pavo 回拨", "", {{AddressBookLabel::kOther, "400-800-1234"}}),
                                person("Pavo 回拨", "", {{AddressBookLabel::kMobile, "13800138000"}})});
    // "400-800-1234" equals the configured number once its dashes are gone, so both copies go. The
    // third person has the name but none of the numbers.
    EXPECT_EQ(ABHelper::deleteContactPerson(), 2);
    const auto left = book()->copyArrayOfAllPeople();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].recordID, ids[2]) << "a namesake with numbers of its own is the user's";
}

TEST_F(CallBackContact, EmptyConfigurationTouchesNothing)
{
    // The first person has no name, so an empty configured name would match if it were compared.
    add({person("", "", {{AddressBookLabel::kOther, "4008001234"}}), person("Anyone", "")});
    configure("", "");
    EXPECT_EQ(ABHelper::deleteContactPerson(), 0);
    EXPECT_FALSE(ABHelper::addCallBackContactName("", "", "", "icon.png"));
    // " , " contains a separator but no number, and is refused like an empty list.
    EXPECT_FALSE(ABHelper::addCallBackContactName("Pavo", " , ", "Pavo", "icon.png"));
    EXPECT_EQ(book()->personCount(), 2);
}

TEST_F(CallBackContact, ExistPhoneAndAddContact)
{
    add({person("A", "", {{AddressBookLabel::kMobile, "10086"}})});
    // existPhone answers 1 for a number in the book and 2 for one that is not, so the result
    // cannot be used as a boolean.
    EXPECT_EQ(ABHelper::shareControl().existPhone("10086"), 1);
    EXPECT_EQ(ABHelper::shareControl().existPhone("10010"), 2);
    // The number is already held by A, so B is refused despite the different name.
    EXPECT_FALSE(ABHelper::shareControl().addContactName("B", "10086", "work", ""));
    EXPECT_TRUE(ABHelper::shareControl().addContactName("C", "10010", AddressBookLabel::kWork, ""));
    EXPECT_EQ(book()->personCount(), 2);

    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::NotDetermined);
    AddressBookAccess::setRequestHandler([] { return false; });
    // The request handler answers no, which turns NotDetermined into Denied, and nothing is
    // written.
    EXPECT_FALSE(ABHelper::addCallBackContactName("Pavo", "4008001234", "Pavo", "icon.png"));
    EXPECT_EQ(AddressBookAccess::authorizationStatus(), AddressBookAuthorization::Denied);
    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    EXPECT_EQ(book()->personCount(), 2);
}
