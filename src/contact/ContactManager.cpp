/*
 * Keeps the client's contacts as one immutable-by-convention snapshot and answers lookups,
 * searches and call-log grouping from it. A change notice or a caller enters through
 * loadAllContact(), which checks permission and a one-second window and then wakes the loader;
 * loadOnce() builds the new snapshot on the loader's thread, publishes it and only then posts the
 * end notifications. Readers take the current snapshot pointer under a short lock and work on it
 * without further locking. Where both locks are needed, commonMutex_ is taken before
 * snapshotMutex_, and code that publishes holds commonMutex_ throughout.
 */
#include "contact/ContactManager.h"

#include "contact/ABHelper.h"
#include "contact/DeskContactEngine.h"
#include "contact/PhoneNumberRules.h"
#include "contact/T9SearchEngine.h"
#include "core/FMDataBaseManager.h"
#include "core/NotificationNames.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookAccess.h"
#include "platform/addressbook/VCardImporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSet>
#include <QtDebug>

#include <malloc.h>

// The address book's loading and searching, for the developers (off unless QT_LOGGING_RULES
// turns on "pavo.contact.debug").
Q_LOGGING_CATEGORY(lcContact, "pavo.contact")

namespace {

// Key under which each successful load stores the call-back contact it found.
const QString kCallBackRecord = QStringLiteral("callBackContactNode");

void post(const QString& name) { NotificationCenter::defaultCenter().post(name); }

// qAddPostRoutine() takes a plain function without arguments, so the member call needs this
// wrapper.
void endSharedThreads() { ContactManager::shareInstance().endThreads(); }

} // namespace

ContactManager& ContactManager::shareInstance()
{
    // Lives for the process, like the handset's engine; never destroyed. Its threads end
    // with the application object, before exit() destroys the statics a load reads.
    static ContactManager* instance = [] {
        auto* manager = new ContactManager;
        // Registered together with the creation, so a process that never uses the engine does not
        // create it just to shut it down.
        qAddPostRoutine(endSharedThreads);
        return manager;
    }();
    return *instance;
}

void ContactManager::endThreads()
{
    // Comes first: a change notice or a closing window that still arrives while the threads are
    // ending is then refused by loadAllContact().
    canLoadData_.store(false);
    if (myAddressBookHandle_)
        myAddressBookHandle_->unregisterExternalChangeCallback();
    loader_.stop();
    heads_.stop();
    phoneOwnerShipEngine_.waitUntilLoaded();
}

// snapshot_ starts as an empty snapshot rather than null, so lookups made before the first load
// find no contacts and need no null check.
ContactManager::ContactManager()
    : snapshot_(std::make_shared<ContactSnapshot>()),
      heads_(Paths::cacheDir() + QStringLiteral("/ContactHead")),
      loader_([this] { loadOnce(); })
{
    // Waiting here means the handle and its change callback are in place, or known to be
    // unavailable, when the constructor returns. Without an address book the object still works on
    // its empty snapshot.
    Scheduler::shared().runOnMainAndWait([this] {
        QString error;
        myAddressBookHandle_ = AddressBook::create(&error);
        if (!myAddressBookHandle_) {
            qWarning() << "address book unavailable:" << error;
            return;
        }
        // The callback captures this, so it has to be unregistered before the object goes.
        myAddressBookHandle_->registerExternalChangeCallback([this] { loadAllContact(); });
    });
}

// Reached only by instances other than the shared one. Sources of new loads and running work are
// ended before the members they use are destroyed.
ContactManager::~ContactManager()
{
    if (myAddressBookHandle_)
        myAddressBookHandle_->unregisterExternalChangeCallback();
    loader_.stop();
    heads_.stop();
    // The timer's function captures this as well; an id of 0 means that no window is open.
    if (refreshTimer_)
        Scheduler::shared().cancel(refreshTimer_);
}

// ---- loading ----

bool ContactManager::addressBookIsAuthentication(bool ask)
{
    // The status is read before any request, so the call that asks the user still answers false.
    // If access is then granted, the contacts arrive through the load started in the callback.
    const AddressBookAuthorization status = AddressBookAccess::authorizationStatus();
    if (ask && status == AddressBookAuthorization::NotDetermined) {
        AddressBookAccess::requestAccess([this](bool granted) {
            if (granted)
                loadAllContact();
        });
    }
    return status == AddressBookAuthorization::Authorized;
}

// Answers true only when a load was requested right now. False covers a refusal as well as a load
// put off to the end of the window, so it does not mean that the change is lost.
bool ContactManager::loadAllContact()
{
    if (!canLoadData_.load())
        return false;
    if (!addressBookIsAuthentication(false)) {
        qCDebug(lcContact, "通讯录未鉴权");
        return false;
    }
    // Done before the window check, so a changed photo is read again even when the load itself is
    // put off.
    clearContactHeadCache();
    // Test and set are one step: of two threads arriving together, one sees false and opens the
    // window, the other sees true and leaves a reload behind.
    if (isDataChanged_.exchange(true)) {
        // A change inside the one-second window is not dropped: it is loaded when the
        // window closes, so the index never stays behind the address book.
        reloadAfterWindow_.store(true);
        return false;
    }
    Scheduler::shared().runOnMainAndWait([this] { openWindow(); });
    loader_.request();
    return true;
}

// refreshTimer_ is a plain value, not an atomic, which is why loadAllContact() sends this call to
// the main thread.
void ContactManager::openWindow()
{
    Scheduler& scheduler = Scheduler::shared();
    if (refreshTimer_)
        scheduler.cancel(refreshTimer_);
    // Example: a change at 0 ms loads at once; changes at 200 ms and 700 ms only set
    // reloadAfterWindow_; at about 1000 ms a single further load covers both. That load opens a
    // window of its own, so steady changes cause about one load a second.
    refreshTimer_ = scheduler.after(1000, [this] {
        refreshTimer_ = 0;
        // Must be cleared before the reload below, or loadAllContact() would find the window still
        // open and put the load off again with no timer left to make it.
        isDataChanged_.store(false);
        if (reloadAfterWindow_.exchange(false))
            loadAllContact();
    });
}

void ContactManager::waitUntilIdle() { loader_.waitUntilIdle(); }

// The body of one load, handed to loader_ in the constructor and run on its thread.
void ContactManager::loadOnce()
{
    post(notificationNames::loadContactDataBegin);
    loadContactFlag_.store(true);
    QElapsedTimer clock;
    clock.start();
    QString error;
    // The load reads through a handle of its own, not through the one kept for change notices.
    const auto book = AddressBook::create(&error);
    // On failure the snapshot and timings of the previous load stay as they are, and neither end
    // notification is posted.
    if (!book) {
        qWarning() << "address book unavailable:" << error;
        loadContactFlag_.store(false);
        return;
    }
    qCDebug(lcContact, "联系人开始加载");
    // The flag goes up from inside the build, when the search engines start, and comes down only
    // after the snapshot is published.
    ContactLoader::Built built = ContactLoader::build(*book, settings::appContactName.value(),
                                                      clock, [this] { loadSearchEngineFlag_.store(true); });
    // When no call-back contact was found, an invalid QVariant is passed instead of an empty map.
    PublicFunction::setLocalIdDataValue(built.callBackRecord.isEmpty() ? QVariant() : QVariant(built.callBackRecord),
                                        kCallBackRecord);
    {
        // Held over both the list and the publishing. Otherwise pickUpCommonContact() could copy
        // the old snapshot, this load could publish the new one, and the copy published afterwards
        // would bring the old contacts back.
        std::lock_guard lock(commonMutex_);
        built.snapshot->commonContactIDList = commonIDsInIndexOrder(*built.snapshot);
        publish(std::move(built.snapshot));
    }
    // Replaces the build's total, so that the common list and the publishing count too; 2,500,000
    // ns become 2.5 ms.
    built.timings.total = clock.nsecsElapsed() / 1e6;
    {
        std::lock_guard lock(timingsMutex_);
        timings_ = built.timings;
    }
    loadSearchEngineFlag_.store(false);
    loadContactFlag_.store(false);
    // A load of a large address book frees as much as it keeps (the store's copy, the
    // index's working lists, the last snapshot), in the arenas of the threads that built
    // it: handed back now, it does not stay with the process for good.
    malloc_trim(0);
    // Posted after the publishing and after both flags are down, so a listener that calls
    // snapshot() at once gets the new contacts.
    post(notificationNames::allContactDataChanged);
    post(notificationNames::searchLoadFinished);
    qCDebug(lcContact, "联系人加载结束");
}

ContactManager::LoadTimings ContactManager::lastLoadTimings() const
{
    std::lock_guard lock(timingsMutex_);
    return timings_;
}

// Callers hold commonMutex_. Dropping the last reference can free a whole address book of nodes,
// and doing that under snapshotMutex_ would hold up every reader.
void ContactManager::publish(ContactSnapshotPtr next)
{
    ContactSnapshotPtr old;
    {
        std::lock_guard lock(snapshotMutex_);
        old = std::exchange(snapshot_, std::move(next));
    }
    // The old snapshot is released outside the lock; readers may still hold it.
}

// Two calls can return different snapshots if a load ends between them. Code that combines several
// containers should take the pointer once and keep it, which also keeps the contents alive.
ContactSnapshotPtr ContactManager::snapshot() const
{
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

// ---- lookup ----

ContactNodePtr ContactManager::getOneContactByID(int contactID) const
{
    // The map is keyed by the id as decimal text, so id 42 is looked up as "42"; an unknown id
    // gives a null node.
    if (contactID == ContactNode::kNoContactID)
        return nullptr;
    return snapshot()->allContactDict.value(QString::number(contactID));
}

QHash<QString, QList<int>> ContactManager::phoneRelationDict() const
{
    // Holding the pointer keeps the iterators below valid even if a load publishes a new snapshot
    // meanwhile.
    const ContactSnapshotPtr snap = snapshot();
    QHash<QString, QList<int>> dict;
    dict.reserve(snap->numberOwner.size());
    for (auto it = snap->numberOwner.cbegin(); it != snap->numberOwner.cend(); ++it)
        dict.insert(it.key(), snap->ownersOfNumber(it.key()));
    return dict;
}

ContactNodePtr ContactManager::contactInfoWithPhone(const QString& phone) const
{
    if (phone.isEmpty())
        return nullptr;
    const ContactSnapshotPtr snap = snapshot();
    // Two steps: the number gives its first owner's id, and the id gives the node. A number shared
    // by several contacts therefore shows the first of them.
    const int owner = snap->firstOwnerOfNumber(phone);
    return owner == ContactNode::kNoContactID ? nullptr : snap->allContactDict.value(QString::number(owner));
}

// Works on copies, so the published snapshot stays unchanged. If "A" holds contacts 3 and 7,
// removing 3 leaves "A" with 7; removing both drops "A" from the key list but leaves it in the map
// with an empty list. Sections should therefore be walked by outSortKeyList.
QMap<QString, QList<ContactNodePtr>> ContactManager::getSortContactDictAfterRemoveList(const QList<int>& removeIDs,
                                                                                     QStringList* outSortKeyList) const
{
    const ContactSnapshotPtr snap = snapshot();
    // An empty index returns early and leaves outSortKeyList untouched.
    if (snap->sortContactDict.isEmpty())
        return {};
    QStringList keys = snap->sortKeyList;
    // Qt containers share their data until one is written to, so this copy is cheap and the
    // changes below detach it from the snapshot.
    QMap<QString, QList<ContactNodePtr>> result = snap->sortContactDict;
    for (int id : removeIDs) {
        const ContactNodePtr node = snap->allContactDict.value(QString::number(id));
        if (!node)
            continue;
        const QString key = node->getContactSortKey();
        QList<ContactNodePtr> list = result.value(key);
        // A repeated id in removeIDs finds no entry the second time and changes nothing.
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i]->contactID() == id) {
                list.removeAt(i);
                break;
            }
        }
        if (list.isEmpty())
            keys.removeAll(key);
        result.insert(key, list);
    }
    if (outSortKeyList)
        *outSortKeyList = keys;
    return result;
}

// ---- address book ----

std::shared_ptr<AddressBook> ContactManager::contactAddressBook() const { return AddressBook::create(); }

std::optional<AddressBookPerson> ContactManager::getOneABRecordWithID(int contactID, const AddressBook* book) const
{
    if (contactID == ContactNode::kNoContactID || !book)
        return std::nullopt;
    return book->personWithRecordID(contactID);
}

bool ContactManager::updateOneContact(const ContactNode& node)
{
    // Without access the helper is not called at all.
    return addressBookIsAuthentication(false) && ABHelper::shareControl().updateOneContact(node);
}

int ContactManager::importVCardFile(const QString& path, QString* error)
{
    if (!addressBookIsAuthentication(false)) {
        if (error)
            *error = QStringLiteral("no access to the address book");
        return -1;
    }
    const auto book = contactAddressBook();
    if (!book) {
        if (error)
            *error = QStringLiteral("the address book cannot be opened");
        return -1;
    }
    return VCardImporter::importFile(path, *book, error);
}

// True only when the removal and the save both succeed. The snapshot is not touched here, so the
// contact stays in lookups until a later load publishes without it.
bool ContactManager::deleteOneContactByID(int contactID)
{
    if (contactID == ContactNode::kNoContactID || !addressBookIsAuthentication(false))
        return false;
    const auto book = contactAddressBook();
    if (!book || !book->personWithRecordID(contactID))
        return false;
    return book->removeRecord(contactID) && book->save();
}

// ---- head images ----

QByteArray ContactManager::contactHeadWithContactID(int contactID) { return heads_.contactHeadWithContactID(contactID); }

void ContactManager::loadHeadInThread(const QString& contactIDText) { heads_.loadHeadInThread(contactIDText); }

QString ContactManager::contactHeadKey(int contactID) { return ContactHeadCache::contactHeadKey(contactID); }

QString ContactManager::headPathWithKey(const QString& key) const { return heads_.headPathWithKey(key); }

QByteArray ContactManager::contactHeadWithKey(const QString& key) const { return heads_.contactHeadWithKey(key); }

bool ContactManager::saveContactHead(const QByteArray& jpeg, const QString& key) { return heads_.saveContactHead(jpeg, key); }

void ContactManager::clearContactHeadCache() { heads_.clear(); }

// ---- search ----

void ContactManager::pushOneKey(int key)
{
    if (key > 9)
        qCDebug(lcContact, "搜索键值不在区域内");
    // The keys typed so far are held by the engine of the current snapshot, not by this class. A
    // snapshot without an engine ignores the key.
    if (const auto engine = snapshot()->keySearchEngine)
        engine->pushOneKey(key);
}

void ContactManager::popOneKey()
{
    if (const auto engine = snapshot()->keySearchEngine)
        engine->popOneKey();
}

void ContactManager::resetKey()
{
    if (const auto engine = snapshot()->keySearchEngine)
        engine->resetKey();
}

T9ContactRecordList ContactManager::searchResult()
{
    const auto engine = snapshot()->keySearchEngine;
    return engine ? engine->getSearchResult() : T9ContactRecordList();
}

T9ContactRecordList ContactManager::searchResultWithRemoveList(const QList<int>& removeIDs)
{
    const T9ContactRecordList all = searchResult();
    if (all.isEmpty())
        return {};
    // The exclusion works on the finished result, so the engine and its typed keys are left as
    // they were.
    return all.withoutRecordIDs(QSet<qint32>(removeIDs.cbegin(), removeIDs.cend()));
}

T9ContactRecordList ContactManager::searchResultWithText(const QString& text)
{
    // The whole text comes with each call, unlike the dial-pad search, which builds on earlier key
    // presses.
    const auto engine = snapshot()->textSearchEngine;
    return engine ? engine->searchTextOnly(text) : T9ContactRecordList();
}

T9ContactRecordList ContactManager::searchResultWithText(const QString& text, const QList<int>& removeIDs)
{
    const T9ContactRecordList all = searchResultWithText(text);
    if (all.isEmpty())
        return {};
    return all.withoutRecordIDs(QSet<qint32>(removeIDs.cbegin(), removeIDs.cend()));
}

// ---- common contacts ----

QList<int> ContactManager::commonIDsInIndexOrder(const ContactSnapshot& snap)
{
    // The engine supplies the marks, the snapshot the order. With marks 9, 4, 12 and an index of
    // "A": 4 and "B": 9, the result is 4, 9: the marking order is lost, and 12 is left out because
    // no such contact is filed.
    const QList<int> marked = commonContactEngine_.commonContactList();
    const QSet<int> markedSet(marked.cbegin(), marked.cend());
    QList<int> ids;
    for (const QString& key : snap.sortKeyList)
        for (const ContactNodePtr& node : snap.sortContactDict.value(key))
            if (markedSet.contains(node->contactID()))
                ids.append(node->contactID());
    return ids;
}

// A published snapshot may be in use by readers on other threads, so the list is changed in a copy
// that then replaces it. The nodes are held by pointer and are shared, not duplicated.
void ContactManager::pickUpCommonContact()
{
    // Taken before snapshot() is read, so no load can publish between the copy and its publishing.
    std::lock_guard lock(commonMutex_);
    auto next = std::make_shared<ContactSnapshot>(*snapshot());
    next->commonContactIDList = commonIDsInIndexOrder(*next);
    publish(next);
}

void ContactManager::refreshCommonContact()
{
    pickUpCommonContact();
    post(notificationNames::commonContactDataChanged);
}

// Answers from the published list, so a newly made mark shows only after pickUpCommonContact() or
// a load.
bool ContactManager::isCommonContactWithID(int contactID) const
{
    return snapshot()->commonContactIDList.contains(contactID);
}

// ---- per-user database ----

bool ContactManager::createUserDataBaseWithUserID(const QString& userID)
{
    if (userID.isEmpty())
        return false;
    QString error;
    // The path is worked out first so that an account without a usable location is reported and
    // refused before the database is opened.
    const QString path = FMDataBaseManager::userDatabasePathForAccount(userID, &error);
    if (path.isEmpty()) {
        qWarning() << "用户数据库所在文件不存在" << error;
        return false;
    }
    qCDebug(lcContact).noquote() << QStringLiteral("用户数据库路径:%1").arg(path);
    return FMDataBaseManager::shareInstance().createUserDatabaseForAccount(userID, &error);
}

// ---- call log ----

QList<RecordMegerNodePtr> ContactManager::megerContactRecord()
{
    // One snapshot serves the whole run, so records of the same contact cannot be split by a load
    // that ends in between.
    const ContactSnapshotPtr snap = snapshot();
    auto contactByID = [&](int id) -> ContactNodePtr {
        return id == ContactNode::kNoContactID ? nullptr : snap->allContactDict.value(QString::number(id));
    };
    QList<RecordMegerNodePtr> rows;
    QHash<QString, RecordMegerNodePtr> byKey;
    for (const ContactRecordNodePtr& record : recordEngine_.allRecord()) {
        ContactNodePtr owner;
        // A stored contact id counts only while that contact still owns the number. For a record
        // of contact 5, owners 5 and 8 give 5, owner 8 alone gives 8, and no owner leaves the
        // record under its bare number.
        if (const ContactNodePtr own = contactByID(record->contactID())) {
            const QList<int> owners = snap->ownersOfNumber(record->phoneNum());
            if (!owners.isEmpty())
                owner = owners.contains(own->contactID()) ? own : contactByID(owners.first());
        } else if (!record->phoneNum().isEmpty()) {
            // Reached when the stored id is missing or no longer known: the number alone decides.
            owner = contactByID(snap->firstOwnerOfNumber(record->phoneNum()));
        }
        if (owner && owner->contactID() == ContactNode::kNoContactID)
            owner.reset();
        // The prefixes keep contact 123 apart from the phone number "123".
        const QString key = owner ? QStringLiteral("contactID_%1").arg(owner->contactID())
                                  : QStringLiteral("phone_") + record->phoneNum();
        // A further record only widens the time range and joins the row. The date, last time and
        // number shown stay those of the first record met, so the order of allRecord() decides
        // what a row displays.
        if (RecordMegerNodePtr row = byKey.value(key)) {
            row->setMaxTime(std::max(row->maxTime(), record->recordTotalTime()));
            row->setMinTime(std::min(row->minTime(), record->recordTotalTime()));
            row->appendRecord(record);
            continue;
        }
        auto row = std::make_shared<RecordMegerNode>();
        row->setLastDateString(record->recordDateString());
        row->setLastTime(record->recordTotalTime());
        row->setMaxTime(record->recordTotalTime());
        row->setMinTime(record->recordTotalTime());
        row->setPhoneNumber(record->phoneNum());
        row->setContactID(owner ? owner->contactID() : ContactNode::kNoContactID);
        row->setContactName(owner ? owner->getContactFullName() : record->phoneNum());
        row->appendRecord(record);
        // The map and the list hold the same row object, so later updates found through the key
        // show in the result. Rows keep the order in which their first records appeared.
        byKey.insert(key, row);
        rows.append(row);
    }
    return rows;
}

// ---- numbers ----

QString ContactManager::deleteCountryCodeFromPhoneNumber(const QString& phone, const QString& countryCode)
{
    return PhoneNumberRules::deleteCountryCodeFromPhoneNumber(phone, countryCode);
}

QString ContactManager::addCountryCodeForPhoneNumber(const QString& phone, const QString& countryCode)
{
    return PhoneNumberRules::addCountryCodeForPhoneNumber(phone, countryCode);
}

QString ContactManager::phoneAttributionWithPhoneNumber(const QString& phone, const QString& countryCode) const
{
    // The region lookups need this object's loaded engine, so they are members, while the
    // country-code functions can be static.
    return PhoneNumberRules::phoneAttributionWithPhoneNumber(phoneOwnerShipEngine_, phone, countryCode);
}

QString ContactManager::phoneZoneWithPhoneNumber(const QString& phone) const
{
    return PhoneNumberRules::phoneZoneWithPhoneNumber(phoneOwnerShipEngine_, phone);
}

// ---- shortcut engine ----

DeskContactEngine& ContactManager::myDeskContactEngine()
{
    // Created on first use, with the lock making sure that two threads do not each create one. The
    // reference returned is kept alive by deskContactEngine_, so it must not be held across
    // setMyDeskContactEngine().
    std::lock_guard lock(deskMutex_);
    if (!deskContactEngine_)
        deskContactEngine_ = std::make_shared<DeskContactEngine>([this](int id) {
            // The name is looked up at each call, so it follows later loads; an unknown id gives
            // an empty string.
            const ContactNodePtr node = getOneContactByID(id);
            return node ? node->getContactFullName() : QString();
        });
    return *deskContactEngine_;
}

// Passing null makes the next myDeskContactEngine() call create the default engine again.
void ContactManager::setMyDeskContactEngine(std::shared_ptr<DeskContactEngine> engine)
{
    std::lock_guard lock(deskMutex_);
    deskContactEngine_ = std::move(engine);
}

// ---- backup document ----

QString ContactManager::getRecoveryJsonString(const ContactBackup::Progress& progress)
{
    // No access and a book that cannot be opened both give an empty string, so the caller cannot
    // tell them apart from the result.
    if (!addressBookIsAuthentication(false))
        return QStringLiteral("");
    const auto book = contactAddressBook();
    return book ? ContactBackup::documentOfBook(*book, progress) : QStringLiteral("");
}

ContactManager::RecoveryReport ContactManager::recoveryContactWithDataList(const QVariantList& dataList,
                                                                           int recoveryType,
                                                                           const ContactBackup::Progress& progress)
{
    // The book is opened through a function handed to the restore; each null answer comes with its
    // reason in `why`.
    return ContactBackup::restore(dataList, recoveryType, [this](QString* why) -> std::shared_ptr<AddressBook> {
        if (!addressBookIsAuthentication(false)) {
            *why = QStringLiteral("no access to the address book");
            return nullptr;
        }
        auto book = contactAddressBook();
        if (!book)
            *why = QStringLiteral("the address book cannot be opened");
        return book;
    }, progress);
}
