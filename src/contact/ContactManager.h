#pragma once

#include "contact/CommonContactEngine.h"
#include "contact/ContactBackup.h"
#include "contact/ContactHeadCache.h"
#include "contact/ContactLoader.h"
#include "contact/PhoneOnwerShipEngine.h"
#include "contact/ContactNode.h"
#include "contact/ContactSnapshot.h"
#include "contact/RecordEngine.h"
#include "contact/RecordMegerNode.h"
#include "contact/T9ContactRecordList.h"
#include "platform/Scheduler.h"
#include "platform/addressbook/AddressBookPerson.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class AddressBook;
class DeskContactEngine;

// The client's contact engine: a copy of the address book as ContactNodes, filed under
// index keys, with a number-to-contact map and the two search engines, reloaded on a
// thread of its own whenever the address book changes. The load itself, the head-image
// cache and the backup document live in ContactLoader, ContactHeadCache and ContactBackup.
//
// A load builds a complete ContactSnapshot aside and publishes it in one swap, then
// announces "allContactDataChanged" and "searchLoadFinished" (on the loading thread). Readers
// on any thread always see the last published snapshot, also while a new one is built.
class ContactManager {
public:
    static ContactManager& shareInstance();

    ContactManager();
    ~ContactManager();
    ContactManager(const ContactManager&) = delete;
    ContactManager& operator=(const ContactManager&) = delete;

    // Loading.
    bool loadAllContact();
    void setCanLoadData(bool can) { canLoadData_.store(can); }
    bool canLoadData() const { return canLoadData_.load(); }
    // Raised while a load builds its snapshot.
    bool loadContactFlag() const { return loadContactFlag_.load(); }
    bool loadSearchEngineFlag() const { return loadSearchEngineFlag_.load(); }
    // Raised from the start of a load for one second; loads asked for meanwhile are
    // made once the second is over.
    bool isDataChanged() const { return isDataChanged_.load(); }
    bool addressBookIsAuthentication(bool ask);
    // Opens or creates the per-user database "user.db" of an account.
    bool createUserDataBaseWithUserID(const QString& userID);
    // Blocks until no load is queued or running (for tools, tests and shutdown).
    void waitUntilIdle();
    // Ends the threads (a load under way, the heads, the region data are finished first);
    // no load is made after it. The process-wide engine's run when the application goes.
    void endThreads();
    // Where the last load spent its time, in milliseconds (diagnostics and the benchmark).
    using LoadTimings = ContactLoadTimings;
    LoadTimings lastLoadTimings() const;

    // The published state.
    ContactSnapshotPtr snapshot() const;
    ContactNodePtr getOneContactByID(int contactID) const;
    ContactNodePtr contactInfoWithPhone(const QString& phone) const;
    QMap<QString, QList<ContactNodePtr>> getSortContactDictAfterRemoveList(const QList<int>& removeIDs,
                                                                         QStringList* outSortKeyList) const;
    QHash<QString, ContactNodePtr> allContactDict() const { return snapshot()->allContactDict; }
    QMap<QString, QList<ContactNodePtr>> sortContactDict() const { return snapshot()->sortContactDict; }
    QStringList sortKeyList() const { return snapshot()->sortKeyList; }
    QList<int> commonContactIDList() const { return snapshot()->commonContactIDList; }
    // Every number with its owners' record ids, first owner first (made when asked for).
    QHash<QString, QList<int>> phoneRelationDict() const;
    int localContactCount() const { return snapshot()->localContactCount; }

    // Address-book access.
    std::shared_ptr<AddressBook> contactAddressBook() const;
    std::optional<AddressBookPerson> getOneABRecordWithID(int contactID, const AddressBook* book) const;
    bool updateOneContact(const ContactNode& node);
    // Adds the cards of a vCard file (.vcf) to the address book in one save; the change
    // reloads the contacts. Answers how many persons were added, or -1 with `error` set.
    int importVCardFile(const QString& path, QString* error = nullptr);
    bool deleteOneContactByID(int contactID);

    // Head images: the person's image bytes (as the address book holds them, PNG or
    // JPEG), kept under "ContactHead" by record id. A contact's first request queues a
    // read of the address book on the head-image queue and answers nothing; when an image
    // is found it is stored and "KNotifyContactHeadChanged" is posted with "ContactID" and
    // "Image". Every load forgets the states, so a changed photo is read again.
    QString contactHeadPath() const { return heads_.folder(); }
    QByteArray contactHeadWithContactID(int contactID);
    void loadHeadInThread(const QString& contactIDText);
    static QString contactHeadKey(int contactID);
    QByteArray contactHeadWithKey(const QString& key) const;
    QString headPathWithKey(const QString& key) const;
    bool saveContactHead(const QByteArray& jpeg, const QString& key);
    void clearContactHeadCache();

    // Dial-pad and text search over the published snapshot.
    void pushOneKey(int key);
    void popOneKey();
    void resetKey();
    T9ContactRecordList searchResult();
    T9ContactRecordList searchResultWithRemoveList(const QList<int>& removeIDs);
    T9ContactRecordList searchResultWithText(const QString& text);
    T9ContactRecordList searchResultWithText(const QString& text, const QList<int>& removeIDs);

    // Common contacts.
    void pickUpCommonContact();
    void refreshCommonContact();
    bool isCommonContactWithID(int contactID) const;

    // The call log: one row per contact or per number of no contact, latest first.
    QList<RecordMegerNodePtr> megerContactRecord();

    // Numbers (country code and region).
    static QString deleteCountryCodeFromPhoneNumber(const QString& phone, const QString& countryCode);
    static QString addCountryCodeForPhoneNumber(const QString& phone, const QString& countryCode);
    QString phoneAttributionWithPhoneNumber(const QString& phone, const QString& countryCode) const;
    QString phoneZoneWithPhoneNumber(const QString& phone) const;

    // Backup document: a JSON array of the contact objects; empty without persons or access.
    // Both read and write the address book through handles of their own: any thread may run
    // them (a backup of 50,000 contacts runs off the main thread); `progress`, when given,
    // hears how far they came on that thread.
    QString getRecoveryJsonString(const ContactBackup::Progress& progress = {});
    using RecoveryReport = ContactRecoveryReport;
    // Type 0 replaces the address book with the list; any other type merges: a contact of
    // the same display name gets what it lacks, everything else becomes a new person. All
    // changes are saved at once or not at all.
    RecoveryReport recoveryContactWithDataList(const QVariantList& dataList, int recoveryType,
                                               const ContactBackup::Progress& progress = {});

    RecordEngine& myRecordEngine() { return recordEngine_; }
    CommonContactEngine& myCommonContactEngine() { return commonContactEngine_; }
    PhoneOnwerShipEngine& myPhoneOwnerShipEngine() { return phoneOwnerShipEngine_; }
    DeskContactEngine& myDeskContactEngine();
    void setMyDeskContactEngine(std::shared_ptr<DeskContactEngine> engine);
    std::shared_ptr<AddressBook> myAddressBookHandle() const { return myAddressBookHandle_; }

private:
    void loadOnce();
    void publish(ContactSnapshotPtr next);
    QList<int> commonIDsInIndexOrder(const ContactSnapshot& snap);
    void openWindow();

    mutable std::mutex timingsMutex_;
    LoadTimings timings_;
    mutable std::mutex snapshotMutex_;
    ContactSnapshotPtr snapshot_;
    std::mutex commonMutex_;  // orders common-list rebuilds with the publishing of loads

    std::atomic<bool> canLoadData_{true};
    std::atomic<bool> loadContactFlag_{false};
    std::atomic<bool> loadSearchEngineFlag_{false};
    std::atomic<bool> isDataChanged_{false};
    std::atomic<bool> reloadAfterWindow_{false};
    TimerId refreshTimer_ = 0;

    std::shared_ptr<AddressBook> myAddressBookHandle_;
    ContactHeadCache heads_;

    RecordEngine recordEngine_;
    CommonContactEngine commonContactEngine_;
    PhoneOnwerShipEngine phoneOwnerShipEngine_;
    std::mutex deskMutex_;
    std::shared_ptr<DeskContactEngine> deskContactEngine_;
    // Last, so that its thread starts after everything a load touches exists.
    ContactLoader loader_;
};
