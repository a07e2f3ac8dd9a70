/*
 * Runs a contact manager against an address book that the cases fill themselves, and checks what
 * it publishes: the index, notifications, search results, head images and stored records. The
 * usual path is add() to put persons in the book, then load() or a change callback to build the
 * index, then questions to manager(). The clock and the pending callbacks are moved by hand
 * through scheduler, while a load finishes on its own, so waitUntilIdle() has to come before a
 * look at its results. Loads are held to one per window of 1000 ms, which is why several cases
 * advance the clock between changes.
 */
#include "ContactEngineTestSupport.h"

#include "contact/ContactHeadCache.h"
#include "contact/T9SearchEngine.h"
#include "core/SettingKeys.h"

using namespace cetest;

class ContactManagerLoad : public ContactEngineTest {};

TEST_F(ContactManagerLoad, AChangeInTheAddressBookReloadsAndAnnouncesOnce)
{
    add({person("三", "张", {{AddressBookLabel::kMobile, "13800138000"}})});
    load();
    ASSERT_EQ(manager().allContactDict().size(), 1);

    // The counters are made after the first load, so they count only what the second person
    // causes.
    NotificationCounter begun("loadContactDataBegin");
    NotificationCounter changed("allContactDataChanged");
    NotificationCounter searched("searchLoadFinished");
    add({person("Alice", "Smith", {{AddressBookLabel::kWork, "+44 20 7946 0018"}})});
    scheduler->runPending();  // the change callback, on the main thread
    // runPending() delivers the change, which starts the load; without this wait the counts below
    // could still be 0.
    manager().waitUntilIdle();
    EXPECT_EQ(begun.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(searched.count(), 1);
    // The key comes from the display name: "Alice Smith" files under A and not S, while "张 三" is
    // read as Zhang and files under Z.
    EXPECT_EQ(manager().sortKeyList(), (QStringList{"A", "Z"}));
    // The number map is complete when the change is announced.
    ASSERT_TRUE(manager().contactInfoWithPhone("+442079460018"));
    // The number was stored with spaces, but the map answers to its cleaned form.
    EXPECT_EQ(manager().contactInfoWithPhone("+442079460018")->firstName(), "Alice");

    // Two more changes inside one second: one load now...
    scheduler->advance(1000);
    // The clock now stands 1000 ms past the last load, so Bob's change is loaded at once and opens
    // a new window.
    add({person("Bob", "")});
    scheduler->runPending();
    // No time has passed since Bob's load, so this change must wait: the count goes from 1 to 2,
    // not to 3.
    add({person("Carol", "")});
    scheduler->runPending();
    manager().waitUntilIdle();
    EXPECT_EQ(changed.count(), 2);
    // ...and the change the window held back is loaded when it closes, not lost.
    scheduler->advance(1000);
    manager().waitUntilIdle();
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(manager().allContactDict().size(), 4);
    // Another window passes with nothing held back. Its end must not start a load by itself, or
    // the manager would reload every second.
    scheduler->advance(1000);
    manager().waitUntilIdle();
    EXPECT_EQ(changed.count(), 3) << "nothing further without a change";
}

TEST_F(ContactManagerLoad, LoadInsideTheWindowAnswersNo)
{
    // The answer says whether this call started a load, not whether contacts are ready: the first
    // call gets true and the second, with no time passed, gets false.
    ASSERT_TRUE(manager().loadAllContact());
    EXPECT_FALSE(manager().loadAllContact());
    // The window is let run out with the switch off, so the refusal that follows can come only
    // from the switch. A refused call opens no window either: once the switch is back on, the very
    // next call starts a load without a further advance.
    manager().setCanLoadData(false);
    scheduler->advance(1000);
    manager().waitUntilIdle();
    EXPECT_FALSE(manager().loadAllContact());
    manager().setCanLoadData(true);
    EXPECT_TRUE(manager().loadAllContact());
    manager().waitUntilIdle();
}

TEST_F(ContactManagerLoad, RefusedAccessLeavesTheIndexAsItWas)
{
    add({person("Alice", "")});
    load();
    add({person("Bob", "")});
    scheduler->runPending();
    manager().waitUntilIdle();
    // Moves past the window of Bob's load, so that the refusal below is due to the denied status
    // and not to the time limit.
    scheduler->advance(1000);
    ASSERT_EQ(manager().allContactDict().size(), 2);

    AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Denied);
    EXPECT_FALSE(manager().loadAllContact());
    EXPECT_FALSE(manager().addressBookIsAuthentication(true));
    EXPECT_EQ(manager().allContactDict().size(), 2);
    // The recovery text is empty although the index still holds two contacts, so an empty text
    // here does not mean that there are no contacts.
    EXPECT_EQ(manager().getRecoveryJsonString(), "");
}

TEST_F(ContactManagerLoad, GrantingAccessStartsALoadButAnswersTheOldStatus)
{
    add({person("Alice", "")});
    struct Case {
        bool grant;
        bool loads;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        // Each round starts with a new manager, so contacts or state from the round before cannot
        // answer for this one.
        manager_.reset();
        AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::NotDetermined);
        AddressBookAccess::setRequestHandler([&] { return c.grant; });
        NotificationCounter changed("allContactDataChanged");
        // The answer is the status from before the request, so it is false even in the round where
        // the handler grants access. A caller learns of the grant from the load that follows: one
        // announcement and one contact, against none when refused.
        EXPECT_FALSE(manager().addressBookIsAuthentication(true));
        manager().waitUntilIdle();
        EXPECT_EQ(changed.count(), c.loads ? 1 : 0);
        EXPECT_EQ(manager().allContactDict().size(), c.loads ? 1 : 0);
        scheduler->advance(1000);
    }
}

TEST_F(ContactManagerLoad, IndexCopyWithoutSomeContacts)
{
    const QList<int> ids = add({person("Alice", ""), person("Andy", ""), person("Quinn", ""), person("Zed", "")});
    load();
    // The list starts with a stray entry to show that the call replaces its content and does not
    // append to it.
    QStringList keys{"untouched"};
    // Takes out Quinn and Alice; 9999 belongs to no contact and is passed over. A keeps Andy, and
    // Q is left with nobody.
    auto copy = manager().getSortContactDictAfterRemoveList({ids[2], ids[0], 9999}, &keys);
    EXPECT_EQ(keys, (QStringList{"A", "Z"}));
    EXPECT_EQ(names(copy["A"]), QStringList{"Andy"});
    // An emptied letter leaves the key list but stays in the copy with an empty list, so code that
    // walks the copy itself must expect empty sections.
    EXPECT_TRUE(copy.contains("Q"));
    EXPECT_TRUE(copy["Q"].isEmpty());
    EXPECT_EQ(manager().sortKeyList(), (QStringList{"A", "Q", "Z"})) << "the published index is not changed";

    // Both lookups answer with an empty pointer when nothing is found, so the result has to be
    // tested before use.
    EXPECT_FALSE(manager().getOneContactByID(-999));
    EXPECT_FALSE(manager().contactInfoWithPhone(""));
    ASSERT_TRUE(manager().getOneContactByID(ids[3]));
    EXPECT_EQ(manager().getOneContactByID(ids[3])->firstName(), "Zed");
}

TEST_F(ContactManagerLoad, ThePublishedSnapshotStaysWholeForItsReader)
{
    add({person("Alice", "")});
    load();
    // A reload publishes a new snapshot in place of the old one. Code that needs several answers
    // to agree should hold one snapshot, since separate calls to manager() may fall on either side
    // of a reload.
    const ContactSnapshotPtr before = manager().snapshot();
    add({person("Bob", "")});
    scheduler->runPending();
    manager().waitUntilIdle();
    EXPECT_EQ(before->allContactDict.size(), 1) << "a reader's snapshot is never rebuilt under it";
    EXPECT_EQ(manager().snapshot()->allContactDict.size(), 2);
}

TEST_F(ContactManagerLoad, CallBackContactIsRecordedByItsConfiguredName)
{
    // The name has to be set before load(), because the load is what compares persons with it and
    // writes the record.
    settings::appContactName.setValue("Pavo 回拨");
    const QList<int> ids = add({person("Alice", ""), person("Pavo 回拨", "", {{AddressBookLabel::kOther, "075512345"}})});
    load();
    const QVariantMap record = PublicFunction::getLocalIdDataValue("callBackContactNode").toMap();
    EXPECT_EQ(record.value("contactID").toInt(), ids[1]);
    EXPECT_EQ(record.value("firstName").toString(), "Pavo 回拨");
    // Numbers are grouped by label code kept as text; the number labelled kOther is found under
    // "8".
    EXPECT_EQ(record.value("phoneDict").toMap().value("8").toStringList(), QStringList{"075512345"});
    EXPECT_TRUE(manager().getOneContactByID(ids[1])) << "indexed like any other contact";

    // Without a configured name nothing is recorded, not even for nameless persons.
    settings::appContactName.setValue("");
    // This person's empty first name equals the empty setting, so a bare comparison of the two
    // would take it for the call-back contact.
    add({person("", "", {{AddressBookLabel::kOther, "1"}})});
    scheduler->runPending();
    manager().waitUntilIdle();
    // The record written by the first load is gone too, so a reload clears an outdated record and
    // does not merely skip writing.
    EXPECT_FALSE(PublicFunction::getLocalIdDataValue("callBackContactNode").isValid());
}

TEST_F(ContactManagerLoad, DialPadAndTextSearchRunOverTheLoadedContacts)
{
    const QList<int> ids = add({person("三", "张", {{AddressBookLabel::kMobile, "13800138000"}}),
                                person("Alice", "Smith", {{AddressBookLabel::kMobile, "13912345678"}})});
    load();
    // 9 4 = "ZS" initials of Zhang San on the keys.
    manager().resetKey();
    // Keys add up to one query, so the reset must come first. On the usual key pad 9 holds W to Z
    // and 4 holds G to I, which makes 94 the start of Zhang as well.
    manager().pushOneKey(9);
    manager().pushOneKey(4);
    const T9ContactRecordList hits = manager().searchResult();
    ASSERT_FALSE(hits.isEmpty());
    EXPECT_EQ(hits.at(0).abRecordID(), ids[0]);
    // Another contact may match the same keys, so it is enough that the first remaining hit is not
    // the removed one.
    EXPECT_TRUE(manager().searchResultWithRemoveList({ids[0]}).isEmpty() ||
                manager().searchResultWithRemoveList({ids[0]}).abRecordIDAt(0) != ids[0]);

    const T9ContactRecordList text = manager().searchResultWithText("Alice");
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(text.at(0).abRecordID(), ids[1]);
    EXPECT_TRUE(manager().searchResultWithText("Alice", {ids[1]}).isEmpty());
}

TEST_F(ContactManagerLoad, ContactsAreWrittenAndDeletedThroughTheEngine)
{
    const QList<int> ids = add({person("Alice", "", {{AddressBookLabel::kMobile, "1"}})});
    // Only the id and the company are set. The update writes those over the stored person and
    // leaves the first name Alice alone.
    ContactNode node;
    node.setContactID(ids[0]);
    node.setCompanyName("Pavo");
    EXPECT_TRUE(manager().updateOneContact(node));
    const auto stored = book()->personWithRecordID(ids[0]);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->organization, "Pavo");
    EXPECT_EQ(stored->firstName, "Alice");

    ContactNode fresh;
    // No person has this id, so the update adds one and the book grows from 1 to 2. Both outcomes
    // answer true, so the result does not tell a change from an addition.
    fresh.setContactID(424242);
    fresh.setFirstName("New");
    EXPECT_TRUE(manager().updateOneContact(fresh));
    EXPECT_EQ(book()->personCount(), 2);

    EXPECT_TRUE(manager().deleteOneContactByID(ids[0]));
    EXPECT_FALSE(manager().deleteOneContactByID(ids[0]));
    EXPECT_FALSE(manager().deleteOneContactByID(-999));
    EXPECT_EQ(book()->personCount(), 1);
}

TEST_F(ContactManagerLoad, HeadImagesAreKeptUnderContactHeadByRecordId)
{
    EXPECT_TRUE(manager().contactHeadPath().endsWith("/ContactHead"));
    EXPECT_TRUE(QDir(manager().contactHeadPath()).exists());
    EXPECT_TRUE(manager().saveContactHead("jpeg", ContactManager::contactHeadKey(5)));
    EXPECT_EQ(manager().contactHeadWithKey("5"), QByteArray("jpeg"));
    // The key becomes part of a file path, so one that would lead out of the head folder is
    // refused.
    EXPECT_FALSE(manager().saveContactHead("jpeg", "../escape"));
    EXPECT_TRUE(manager().contactHeadWithKey("").isEmpty());
}

TEST_F(ContactManagerLoad, HeadImagesComeFromThePersonsImageOnTheHeadQueue)
{
    AddressBookPerson withPhoto = person("Alice", "");
    withPhoto.imageData = QByteArray("\x89PNG-photo", 10);
    const QList<int> ids = add({withPhoto, person("Bob", "")});
    load();
    std::mutex m;
    std::condition_variable cv;
    QVariantMap info;
    // The observer is added before the first request, or the notification could pass unheard. It
    // may run on the head queue, so info is shared under the lock.
    NotificationCenter::defaultCenter().addObserver(this, "KNotifyContactHeadChanged", [&](const Notification& n) {
        std::lock_guard lock(m);
        info = n.userInfo;
        cv.notify_all();
    });
    EXPECT_TRUE(manager().contactHeadWithContactID(ids[0]).isEmpty()) << "the first request only queues the read";
    {
        std::unique_lock lock(m);
        // The condition is tested before waiting, so a notification that came earlier is not
        // missed; the 5 seconds keep a lost one from hanging the run.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !info.isEmpty(); }));
    }
    // The observer refers to m, cv and info on this stack, so it has to go before they do.
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(info.value("ContactID").toString(), QString::number(ids[0]));
    EXPECT_EQ(info.value("Image").toByteArray(), withPhoto.imageData);
    EXPECT_EQ(manager().contactHeadWithContactID(ids[0]), withPhoto.imageData);

    EXPECT_TRUE(manager().contactHeadWithContactID(ids[1]).isEmpty());
    manager().loadHeadInThread(QString::number(ids[1]));
    EXPECT_TRUE(manager().contactHeadWithContactID(ids[1]).isEmpty()) << "a person without an image is not asked again";
    EXPECT_TRUE(manager().contactHeadWithContactID(-999).isEmpty());
}

TEST_F(ContactManagerLoad, TheHeadCacheKeepsWhatTheHeadMakerMadeNotThePhoto)
{
    // A camera's photo is kept once, in the address book; the cache holds its head.
    AddressBookPerson withPhoto = person("Alice", "");
    withPhoto.imageData = QByteArray(3 << 20, 'p');
    AddressBookPerson unreadable = person("Bob", "");
    unreadable.imageData = QByteArray(2 << 20, 'u');
    const QList<int> ids = add({withPhoto, unreadable});
    load();
    // The first byte tells the photos apart: Alice's 3 << 20 bytes become the text "head of
    // 3145728", and Bob's photo gives no head at all.
    ContactHeadCache::setHeadMaker([](const QByteArray& photo) {
        return photo.startsWith('p') ? QByteArray("head of ") + QByteArray::number(photo.size()) : QByteArray();
    });
    for (int id : ids)
        manager().loadHeadInThread(QString::number(id));
    const QByteArray head = "head of " + QByteArray::number(3 << 20);
    EXPECT_EQ(manager().contactHeadWithContactID(ids[0]), head);
    // This request queues a read of the photo on the head queue: the maker stays installed
    // until that queue has ended, as the client's does for its life.
    EXPECT_EQ(manager().contactHeadWithContactID(ids[1]), QByteArray()) << "a photo nothing can show has no head";
    // Adding up every file in the folder shows that only Alice's 15 bytes were kept, and nothing
    // of either photo.
    qint64 cached = 0;
    for (const QFileInfo& f : QDir(manager().contactHeadPath()).entryInfoList(QDir::Files))
        cached += f.size();
    EXPECT_EQ(cached, head.size());
    EXPECT_EQ(book()->personWithRecordID(ids[0])->imageData.size(), 3 << 20) << "the photo stays in the book";
    manager_.reset();
    ContactHeadCache::setHeadMaker(nullptr);
}

TEST(ContactNumbers, AForeignNumberKeepsItsMeaningFromTheAddressBookToTheDialledForm)
{
    // stored is the number as the address book has it, held is the result of cleanPhoneNumber(),
    // and dialled is what remains after the country code is dealt with.
    struct Case {
        QString stored, countryCode, held, dialled;
    };
    // With +86 as the country code, +8613800138000 loses it and becomes 13800138000, while the
    // foreign +442079460018 turns its plus into 00. A number without a plus is left alone. The
    // last row keeps 00852 although +852 is the code passed in, so a matching code is not enough
    // for it to be dropped.
    const Case cases[] = {
        {"+44 20 7946 0018", "+86", "+442079460018", "00442079460018"},
        {"+86 138-0013-8000", "+86", "+8613800138000", "13800138000"},
        {"+1 (212) 555-1234", "+86", "+12125551234", "0012125551234"},
        {"138 0013 8000", "+86", "13800138000", "13800138000"},
        {"+852 6123 4567", "+852", "+85261234567", "0085261234567"},
    };
    for (const Case& c : cases) {
        const QString held = ContactNode::cleanPhoneNumber(c.stored);
        EXPECT_EQ(held, c.held) << c.stored.toStdString();
        EXPECT_EQ(ContactManager::deleteCountryCodeFromPhoneNumber(held, c.countryCode), c.dialled) << c.stored.toStdString();
    }
}

TEST_F(ContactManagerLoad, PerUserDatabaseIsMadeForSafeAccountIdsOnly)
{
    EXPECT_FALSE(manager().createUserDataBaseWithUserID(""));
    EXPECT_FALSE(manager().createUserDataBaseWithUserID("../../etc"));
    // A new id of 13 letters and digits for each run, so a folder left by an earlier run cannot
    // make the check for the file succeed.
    const QString id = "u" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    ASSERT_TRUE(manager().createUserDataBaseWithUserID(id));
    EXPECT_TRUE(QFile::exists(Paths::dataDir() + "/" + id + "/user.db"));
    // The record engine must be able to write and read as soon as the database is made, with no
    // further step in between.
    ContactRecordNode r;
    r.setPhoneNum("10086");
    r.setRecordDateString("2026-01-01:00:00:00");
    EXPECT_TRUE(manager().myRecordEngine().insertOneRecord(&r));
    EXPECT_EQ(manager().myRecordEngine().allRecord().size(), 1);
}
