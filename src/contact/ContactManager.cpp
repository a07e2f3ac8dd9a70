#include "contact/ContactManager.h"

#include "contact/ChineseToPinyin.h"
#include "contact/DeskContactEngine.h"
#include "contact/PhoneNumberRules.h"
#include "contact/T9SearchEngine.h"
#include "core/FMDataBaseManager.h"
#include "core/PublicFunction.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookAccess.h"
#include "platform/addressbook/AddressBookLabel.h"
#include "platform/addressbook/VCardImporter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtDebug>

#include <algorithm>

namespace {

const QString kLoadBegin = QStringLiteral("loadContactDataBegin");
const QString kAllChanged = QStringLiteral("allContactDataChanged");
const QString kSearchLoaded = QStringLiteral("searchLoadFinished");
const QString kCommonChanged = QStringLiteral("commonContactDataChanged");
const QString kCallBackName = QStringLiteral("ios_software_app_contact_name");
const QString kCallBackRecord = QStringLiteral("callBackContactNode");

void post(const QString& name) { NotificationCenter::defaultCenter().post(name); }

bool isLetterAZ(QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; }

// A node with what its place in the index is decided by, worked out once per load.
struct IndexEntry {
    ContactNodePtr node;
    QString name;
    QString pinyin;  // upper-cased pinyin of the display name
    int rank = 0;    // 0 no display name, 1 a pinyin, 2 a name without pinyin
};

// The name order of one index key. Within a letter key this is the literal order of the
// upper-cased pinyin; the "#" key gets the same order after the nameless and before the
// unreadable names, so that the sort is a consistent one there too. Ties keep the address
// book's order.
bool entryBefore(const IndexEntry& a, const IndexEntry& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank;
    return QString::compare(a.pinyin, b.pinyin, Qt::CaseSensitive) < 0;
}

QVariantMap phoneDictVariant(const ContactNode::LabelDict& dict)
{
    QVariantMap out;
    for (auto it = dict.cbegin(); it != dict.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QList<T9SearchContact> searchContacts(const ContactSnapshot& snap)
{
    QList<T9SearchContact> contacts;
    contacts.reserve(snap.allContactDict.size());
    for (const QString& key : snap.sortKeyList) {
        for (const ContactNodePtr& node : snap.sortContactDict.value(key)) {
            T9SearchContact c;
            c.abRecordID = node->contactID();
            c.fullName = node->getContactFullName();
            for (const QStringList& list : node->phoneDict())
                c.phones += list;
            contacts.append(std::move(c));
        }
    }
    return contacts;
}

} // namespace

ContactManager& ContactManager::shareInstance()
{
    // Lives for the process, like the handset's engine; never destroyed.
    static ContactManager* instance = new ContactManager;
    return *instance;
}

ContactManager::ContactManager() : snapshot_(std::make_shared<ContactSnapshot>())
{
    contactHeadPath_ = Paths::cacheDir() + QStringLiteral("/ContactHead");
    QDir().mkpath(contactHeadPath_);
    loader_ = std::thread([this] { loaderMain(); });
    headWorker_ = std::thread([this] { headQueueMain(); });
    Scheduler::shared().runOnMainAndWait([this] {
        QString error;
        myAddressBookHandle_ = AddressBook::create(&error);
        if (!myAddressBookHandle_) {
            qWarning() << "address book unavailable:" << error;
            return;
        }
        myAddressBookHandle_->registerExternalChangeCallback([this] { loadAllContact(); });
    });
}

ContactManager::~ContactManager()
{
    if (myAddressBookHandle_)
        myAddressBookHandle_->unregisterExternalChangeCallback();
    {
        std::lock_guard lock(loaderMutex_);
        stopping_ = true;
    }
    loaderWake_.notify_all();
    if (loader_.joinable())
        loader_.join();
    {
        std::lock_guard lock(headMutex_);
        headStopping_ = true;
    }
    headWake_.notify_all();
    if (headWorker_.joinable())
        headWorker_.join();
    if (refreshTimer_)
        Scheduler::shared().cancel(refreshTimer_);
}

// ---- loading ----

bool ContactManager::addressBookIsAuthentication(bool ask)
{
    const AddressBookAuthorization status = AddressBookAccess::authorizationStatus();
    if (ask && status == AddressBookAuthorization::NotDetermined) {
        AddressBookAccess::requestAccess([this](bool granted) {
            if (granted)
                loadAllContact();
        });
    }
    return status == AddressBookAuthorization::Authorized;
}

bool ContactManager::loadAllContact()
{
    if (!canLoadData_.load())
        return false;
    if (!addressBookIsAuthentication(false)) {
        qInfo("通讯录未鉴权");
        return false;
    }
    clearContactHeadCache();
    if (isDataChanged_.exchange(true)) {
        // A change inside the one-second window is not dropped: it is loaded when the
        // window closes, so the index never stays behind the address book.
        reloadAfterWindow_.store(true);
        return false;
    }
    Scheduler::shared().runOnMainAndWait([this] { openWindow(); });
    {
        std::lock_guard lock(loaderMutex_);
        loadRequested_ = true;
    }
    loaderWake_.notify_one();
    return true;
}

void ContactManager::openWindow()
{
    Scheduler& scheduler = Scheduler::shared();
    if (refreshTimer_)
        scheduler.cancel(refreshTimer_);
    refreshTimer_ = scheduler.after(1000, [this] {
        refreshTimer_ = 0;
        isDataChanged_.store(false);
        if (reloadAfterWindow_.exchange(false))
            loadAllContact();
    });
}

void ContactManager::waitUntilIdle()
{
    std::unique_lock lock(loaderMutex_);
    loaderIdle_.wait(lock, [this] { return !loadRequested_ && !loading_; });
}

void ContactManager::loaderMain()
{
    std::unique_lock lock(loaderMutex_);
    for (;;) {
        loaderWake_.wait(lock, [this] { return loadRequested_ || stopping_; });
        if (stopping_)
            break;
        loadRequested_ = false;
        loading_ = true;
        lock.unlock();
        loadOnce();
        lock.lock();
        loading_ = false;
        if (!loadRequested_)
            loaderIdle_.notify_all();
    }
    loading_ = false;
    loaderIdle_.notify_all();
}

void ContactManager::loadOnce()
{
    post(kLoadBegin);
    loadContactFlag_.store(true);
    QString error;
    const auto book = AddressBook::create(&error);
    if (!book) {
        qWarning() << "address book unavailable:" << error;
        loadContactFlag_.store(false);
        return;
    }
    qInfo("联系人开始加载");
    LoadTimings timings;
    QElapsedTimer total;
    total.start();
    QList<AddressBookPerson> people = book->copyArrayOfAllPeople();
    timings.readStore = total.nsecsElapsed() / 1e6;

    auto next = std::make_shared<ContactSnapshot>();
    next->localContactCount = int(people.size());
    const QString callBackName = PublicFunction::getLocalStringDataValue(kCallBackName);

    // Nodes, display names and pinyin are independent per person: made in slices on a few
    // threads, then filed in the address book's order.
    std::vector<IndexEntry> entries(size_t(people.size()));
    const auto makeSlice = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            auto node = std::make_shared<ContactNode>();
            node->createContactDataWithPerson(&people.at(i));
            node->fillPhoneList();
            IndexEntry& entry = entries[size_t(i)];
            entry.name = node->getContactFullName();
            entry.pinyin = ChineseToPinyin::pinyinFromChiniseString(entry.name).toUpper();
            entry.rank = entry.name.isEmpty() ? 0 : (entry.pinyin.isEmpty() ? 2 : 1);
            entry.node = std::move(node);
        }
    };
    const qsizetype count = people.size();
    const int slices = count < 2000 ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::thread> workers;
    for (int w = 1; w < slices; ++w)
        workers.emplace_back(makeSlice, count * w / slices, count * (w + 1) / slices);
    makeSlice(0, count / slices);
    for (std::thread& t : workers)
        t.join();

    QVariantMap callBackRecord;
    QHash<QString, QList<IndexEntry>> byKey;
    next->allContactDict.reserve(count);
    for (IndexEntry& entry : entries) {
        const ContactNodePtr& node = entry.node;
        if (!callBackName.isEmpty() && callBackName == node->firstName()) {
            callBackRecord = {{QStringLiteral("contactID"), node->contactID()},
                              {QStringLiteral("firstName"), node->firstName()},
                              {QStringLiteral("phoneDict"), phoneDictVariant(node->phoneDict())}};
        }
        if (node->contactID() == ContactNode::kNoContactID)
            continue;
        const QString key = !entry.pinyin.isEmpty() && isLetterAZ(entry.pinyin[0]) ? QString(entry.pinyin[0])
                                                                                    : QStringLiteral("#");
        next->allContactDict.insert(QString::number(node->contactID()), node);
        byKey[key].append(std::move(entry));
    }
    PublicFunction::setLocalIdDataValue(callBackRecord.isEmpty() ? QVariant() : QVariant(callBackRecord),
                                        kCallBackRecord);

    QStringList keys = byKey.keys();
    std::sort(keys.begin(), keys.end());
    if (keys.removeOne(QStringLiteral("#")))
        keys.append(QStringLiteral("#"));
    next->sortKeyList = keys;
    for (auto it = byKey.begin(); it != byKey.end(); ++it) {
        std::stable_sort(it->begin(), it->end(), entryBefore);
        QList<ContactNodePtr> nodes;
        nodes.reserve(it->size());
        for (const IndexEntry& e : *it)
            nodes.append(e.node);
        next->sortContactDict.insert(it.key(), nodes);
    }

    timings.index = total.nsecsElapsed() / 1e6 - timings.readStore;

    // The two search engines are built on threads of their own beside the number map;
    // the joins wait for them.
    loadSearchEngineFlag_.store(true);
    const QList<T9SearchContact> contacts = searchContacts(*next);
    next->keySearchEngine = std::make_shared<T9SearchEngine>();
    next->textSearchEngine = std::make_shared<T9SearchEngine>();
    QElapsedTimer searchClock;
    searchClock.start();
    std::atomic<qint64> keyNs{0}, textNs{0};
    std::thread keyBuilder([engine = next->keySearchEngine, &contacts, &searchClock, &keyNs] {
        engine->reloadDataSource(contacts);
        keyNs.store(searchClock.nsecsElapsed());
    });
    std::thread textBuilder([engine = next->textSearchEngine, &contacts, &searchClock, &textNs] {
        engine->reloadDataSourceForSearchOnly(contacts);
        textNs.store(searchClock.nsecsElapsed());
    });
    const double beforeMap = total.nsecsElapsed() / 1e6;
    // What only served the index is freed while the engines build.
    people = {};
    entries = {};
    byKey = {};

    next->phoneRelationDict.reserve(count * 2);
    for (const QString& key : next->sortKeyList) {
        for (const ContactNodePtr& node : next->sortContactDict.value(key)) {
            for (const QStringList& numbers : node->phoneDict()) {
                for (const QString& number : numbers) {
                    QList<int>& owners = next->phoneRelationDict[number];
                    if (!owners.contains(node->contactID()))
                        owners.append(node->contactID());
                }
            }
        }
    }
    {
        std::lock_guard lock(commonMutex_);
        next->commonContactIDList = commonIDsInIndexOrder(*next);
        timings.numberMap = total.nsecsElapsed() / 1e6 - beforeMap;
        keyBuilder.join();
        textBuilder.join();
        timings.search = std::max(keyNs.load(), textNs.load()) / 1e6;
        publish(next);
    }
    timings.total = total.nsecsElapsed() / 1e6;
    {
        std::lock_guard lock(timingsMutex_);
        timings_ = timings;
    }
    loadSearchEngineFlag_.store(false);
    loadContactFlag_.store(false);
    post(kAllChanged);
    post(kSearchLoaded);
    qInfo("联系人加载结束");
}

ContactManager::LoadTimings ContactManager::lastLoadTimings() const
{
    std::lock_guard lock(timingsMutex_);
    return timings_;
}

void ContactManager::publish(ContactSnapshotPtr next)
{
    ContactSnapshotPtr old;
    {
        std::lock_guard lock(snapshotMutex_);
        old = std::exchange(snapshot_, std::move(next));
    }
    // The old snapshot is released outside the lock; readers may still hold it.
}

ContactSnapshotPtr ContactManager::snapshot() const
{
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

// ---- lookup ----

ContactNodePtr ContactManager::getOneContactByID(int contactID) const
{
    if (contactID == ContactNode::kNoContactID)
        return nullptr;
    return snapshot()->allContactDict.value(QString::number(contactID));
}

ContactNodePtr ContactManager::contactInfoWithPhone(const QString& phone) const
{
    if (phone.isEmpty())
        return nullptr;
    const ContactSnapshotPtr snap = snapshot();
    const auto it = snap->phoneRelationDict.constFind(phone);
    if (it == snap->phoneRelationDict.constEnd() || it->isEmpty())
        return nullptr;
    return snap->allContactDict.value(QString::number(it->first()));
}

QMap<QString, QList<ContactNodePtr>> ContactManager::getSortContactDictAfterRemoveList(const QList<int>& removeIDs,
                                                                                     QStringList* outSortKeyList) const
{
    const ContactSnapshotPtr snap = snapshot();
    if (snap->sortContactDict.isEmpty())
        return {};
    QStringList keys = snap->sortKeyList;
    QMap<QString, QList<ContactNodePtr>> result = snap->sortContactDict;
    for (int id : removeIDs) {
        const ContactNodePtr node = snap->allContactDict.value(QString::number(id));
        if (!node)
            continue;
        const QString key = node->getContactSortKey();
        QList<ContactNodePtr> list = result.value(key);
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
    if (!addressBookIsAuthentication(false))
        return false;
    const auto book = contactAddressBook();
    if (!book)
        return false;
    if (auto person = getOneABRecordWithID(node.contactID(), book.get())) {
        node.insertDataIntoPerson(&*person);
        book->updateRecord(*person);
    } else {
        AddressBookPerson fresh;
        node.insertDataIntoPerson(&fresh);
        if (!book->addRecord(fresh))
            return false;
    }
    return book->save();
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

QByteArray ContactManager::contactHeadWithContactID(int contactID)
{
    if (contactID == ContactNode::kNoContactID)
        return {};
    const QString key = contactHeadKey(contactID);
    {
        std::lock_guard lock(headMutex_);
        const int state = contactHeadFlagDict_.value(key, 0);
        if (state == 0) {
            contactHeadFlagDict_.insert(key, 1);
            headQueue_.push_back(key);
            headWake_.notify_one();
            return {};
        }
        if (state != 2)
            return {};
    }
    return contactHeadWithKey(key);
}

void ContactManager::headQueueMain()
{
    std::unique_lock lock(headMutex_);
    for (;;) {
        headWake_.wait(lock, [this] { return headStopping_ || !headQueue_.empty(); });
        if (headStopping_)
            return;
        const QString key = headQueue_.front();
        headQueue_.pop_front();
        lock.unlock();
        loadHeadInThread(key);
        lock.lock();
    }
}

void ContactManager::loadHeadInThread(const QString& contactIDText)
{
    bool ok = false;
    const int id = contactIDText.toInt(&ok);
    if (contactIDText.isEmpty() || !ok)
        return;
    const auto book = contactAddressBook();
    const QByteArray image = book ? book->imageDataWithRecordID(id) : QByteArray();
    if (image.isEmpty() || !saveContactHead(image, contactIDText)) {
        std::lock_guard lock(headMutex_);
        if (contactHeadFlagDict_.value(contactIDText) == 1)
            contactHeadFlagDict_.insert(contactIDText, 3);
        qInfo().noquote() << QStringLiteral("取到%1头像为空").arg(contactIDText);
        return;
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("KNotifyContactHeadChanged"), nullptr,
                                             {{QStringLiteral("ContactID"), contactIDText},
                                              {QStringLiteral("Image"), image}});
    qInfo().noquote() << QStringLiteral("取到%1头像").arg(contactIDText);
}

QString ContactManager::contactHeadKey(int contactID) { return QString::number(contactID); }

QString ContactManager::headPathWithKey(const QString& key) const
{
    // Keys are record ids; anything else never names a file.
    static const QRegularExpression id(QStringLiteral("^-?[0-9]+$"));
    if (!id.match(key).hasMatch())
        return {};
    return contactHeadPath_ + QLatin1Char('/') + key;
}

QByteArray ContactManager::contactHeadWithKey(const QString& key) const
{
    const QString path = headPathWithKey(key);
    if (path.isEmpty())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ContactManager::saveContactHead(const QByteArray& jpeg, const QString& key)
{
    const QString path = headPathWithKey(key);
    if (jpeg.isEmpty() || path.isEmpty() || !AtomicFile::write(path, jpeg))
        return false;
    std::lock_guard lock(headMutex_);
    contactHeadFlagDict_.insert(key, 2);
    return true;
}

void ContactManager::clearContactHeadCache()
{
    std::lock_guard lock(headMutex_);
    headQueue_.clear();
    contactHeadFlagDict_.clear();
}

// ---- search ----

void ContactManager::pushOneKey(int key)
{
    if (key > 9)
        qInfo("搜索键值不在区域内");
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
    return all.withoutRecordIDs(QSet<qint32>(removeIDs.cbegin(), removeIDs.cend()));
}

T9ContactRecordList ContactManager::searchResultWithText(const QString& text)
{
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
    const QList<int> marked = commonContactEngine_.commonContactList();
    const QSet<int> markedSet(marked.cbegin(), marked.cend());
    QList<int> ids;
    for (const QString& key : snap.sortKeyList)
        for (const ContactNodePtr& node : snap.sortContactDict.value(key))
            if (markedSet.contains(node->contactID()))
                ids.append(node->contactID());
    return ids;
}

void ContactManager::pickUpCommonContact()
{
    std::lock_guard lock(commonMutex_);
    auto next = std::make_shared<ContactSnapshot>(*snapshot());
    next->commonContactIDList = commonIDsInIndexOrder(*next);
    publish(next);
}

void ContactManager::refreshCommonContact()
{
    pickUpCommonContact();
    post(kCommonChanged);
}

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
    const QString path = FMDataBaseManager::userDatabasePathForAccount(userID, &error);
    if (path.isEmpty()) {
        qWarning() << "用户数据库所在文件不存在" << error;
        return false;
    }
    qInfo().noquote() << QStringLiteral("用户数据库路径:%1").arg(path);
    return FMDataBaseManager::shareInstance().createUserDatabaseForAccount(userID, &error);
}

// ---- call log ----

QList<RecordMegerNodePtr> ContactManager::megerContactRecord()
{
    const ContactSnapshotPtr snap = snapshot();
    auto contactByID = [&](int id) -> ContactNodePtr {
        return id == ContactNode::kNoContactID ? nullptr : snap->allContactDict.value(QString::number(id));
    };
    QList<RecordMegerNodePtr> rows;
    QHash<QString, RecordMegerNodePtr> byKey;
    for (const ContactRecordNodePtr& record : recordEngine_.allRecord()) {
        ContactNodePtr owner;
        if (const ContactNodePtr own = contactByID(record->contactID())) {
            const auto it = snap->phoneRelationDict.constFind(record->phoneNum());
            if (it != snap->phoneRelationDict.constEnd() && !it->isEmpty())
                owner = it->contains(own->contactID()) ? own : contactByID(it->first());
        } else {
            const auto it = snap->phoneRelationDict.constFind(record->phoneNum());
            if (!record->phoneNum().isEmpty() && it != snap->phoneRelationDict.constEnd() && !it->isEmpty())
                owner = contactByID(it->first());
        }
        if (owner && owner->contactID() == ContactNode::kNoContactID)
            owner.reset();
        const QString key = owner ? QStringLiteral("contactID_%1").arg(owner->contactID())
                                  : QStringLiteral("phone_") + record->phoneNum();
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
    return PhoneNumberRules::phoneAttributionWithPhoneNumber(phoneOwnerShipEngine_, phone, countryCode);
}

QString ContactManager::phoneZoneWithPhoneNumber(const QString& phone) const
{
    return PhoneNumberRules::phoneZoneWithPhoneNumber(phoneOwnerShipEngine_, phone);
}

// ---- shortcut engine ----

DeskContactEngine& ContactManager::myDeskContactEngine()
{
    std::lock_guard lock(deskMutex_);
    if (!deskContactEngine_)
        deskContactEngine_ = std::make_shared<DeskContactEngine>([this](int id) {
            const ContactNodePtr node = getOneContactByID(id);
            return node ? node->getContactFullName() : QString();
        });
    return *deskContactEngine_;
}

void ContactManager::setMyDeskContactEngine(std::shared_ptr<DeskContactEngine> engine)
{
    std::lock_guard lock(deskMutex_);
    deskContactEngine_ = std::move(engine);
}

// ---- backup document ----

QString ContactManager::getRecoveryJsonString()
{
    if (!addressBookIsAuthentication(false))
        return QStringLiteral("");
    const auto book = contactAddressBook();
    if (!book)
        return QStringLiteral("");
    const QList<AddressBookPerson> people = book->copyArrayOfAllPeople();
    if (people.isEmpty())
        return QStringLiteral("");
    QHash<int, QMap<QString, QString>> groupsOf;
    for (const AddressBookGroup& group : book->copyArrayOfAllGroups())
        for (int member : group.members)
            groupsOf[member].insert(QString::number(group.recordID), group.name.isNull() ? QStringLiteral("") : group.name);
    QStringList objects;
    for (const AddressBookPerson& person : people) {
        ContactNode node;
        node.createContactDataWithPerson(&person);
        const QMap<QString, QString> groups = groupsOf.value(person.recordID);
        node.setGroupDict(groups.isEmpty() ? QMap<QString, QString>{{QStringLiteral("0"), QStringLiteral("")}} : groups);
        const QString object = node.createJsonString();
        if (!object.isEmpty())
            objects.append(object);
    }
    // Each object comes from the JSON writer, so the joined array is valid JSON.
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

ContactManager::RecoveryReport ContactManager::recoveryContactWithDataList(const QVariantList& dataList,
                                                                           int recoveryType)
{
    RecoveryReport report;
    if (dataList.isEmpty()) {
        report.error = QStringLiteral("the backup holds no contacts");
        return report;
    }
    if (!addressBookIsAuthentication(false)) {
        report.error = QStringLiteral("no access to the address book");
        report.failed = int(dataList.size());
        return report;
    }
    const auto book = contactAddressBook();
    if (!book) {
        report.error = QStringLiteral("the address book cannot be opened");
        report.failed = int(dataList.size());
        return report;
    }
    QList<ContactNode> backup;
    for (const QVariant& item : dataList) {
        if (item.typeId() != QMetaType::QVariantMap) {
            ++report.failed;
            continue;
        }
        ContactNode node;
        node.createContactDataWithJsonDict(item.toMap());
        backup.append(node);
    }
    const QList<AddressBookPerson> people = book->copyArrayOfAllPeople();

    if (recoveryType == 0) {
        // Replacing with a backup that is partly unreadable would lose contacts for good.
        if (report.failed > 0) {
            report.error = QStringLiteral("the backup holds unreadable contacts; nothing was replaced");
            return report;
        }
        for (const AddressBookPerson& p : people)
            book->removeRecord(p.recordID);
        for (const ContactNode& node : backup) {
            AddressBookPerson fresh;
            node.insertDataIntoPerson(&fresh);
            if (book->addRecord(fresh))
                ++report.added;
            else
                ++report.failed;
        }
    } else {
        // Existing persons by display name; what the restore adds joins them, so a name
        // that occurs twice in the backup is merged, not added twice.
        struct Existing {
            AddressBookPerson person;
            ContactNode node;
            bool touched = false;
            bool isNew = false;
        };
        QList<Existing> existing;
        QHash<QString, qsizetype> byName;
        auto remember = [&](Existing e) {
            const QString name = e.node.getContactFullName();
            existing.append(std::move(e));
            if (!byName.contains(name))
                byName.insert(name, existing.size() - 1);
        };
        for (const AddressBookPerson& p : people) {
            Existing e;
            e.person = p;
            e.node.createContactDataWithPerson(&p);
            remember(std::move(e));
        }
        for (const ContactNode& b : backup) {
            const auto found = byName.constFind(b.getContactFullName());
            if (found == byName.constEnd()) {
                Existing e;
                b.insertDataIntoPerson(&e.person);
                e.node = b;
                e.isNew = true;
                remember(std::move(e));
                continue;
            }
            Existing& e = existing[*found];
            // Only what the person lacks is added; its own values and labels stay as they are.
            bool changed = false;
            const ContactNode::LabelDict phones = b.phoneDict();
            for (auto it = phones.cbegin(); it != phones.cend(); ++it) {
                for (const QString& number : it.value()) {
                    if (e.node.containsPhoneNumber(number))
                        continue;
                    e.person.phones.append({ContactNode::phoneLabelForCode(it.key()), number});
                    ContactNode::LabelDict mine = e.node.phoneDict();
                    mine[it.key()].append(number);
                    e.node.setPhoneDict(mine);
                    changed = true;
                }
            }
            const ContactNode::LabelDict mails = b.emailDict();
            for (auto it = mails.cbegin(); it != mails.cend(); ++it) {
                for (const QString& mail : it.value()) {
                    const bool held = std::any_of(e.person.emails.cbegin(), e.person.emails.cend(), [&](const auto& m) {
                        return m.value.compare(mail, Qt::CaseInsensitive) == 0;
                    });
                    if (held)
                        continue;
                    const QString label = it.key() == QStringLiteral("0")   ? AddressBookLabel::kHome
                                          : it.key() == QStringLiteral("1") ? AddressBookLabel::kWork
                                                                            : AddressBookLabel::kOther;
                    e.person.emails.append({label, mail});
                    changed = true;
                }
            }
            if (changed)
                e.touched = true;
            else if (!e.isNew)
                ++report.unchanged;
        }
        for (Existing& e : existing) {
            if (e.isNew) {
                if (book->addRecord(e.person))
                    ++report.added;
                else
                    ++report.failed;
            } else if (e.touched) {
                // The stored person with its image, plus what was added.
                if (auto stored = book->personWithRecordID(e.person.recordID)) {
                    e.person.imageData = stored->imageData;
                    book->updateRecord(e.person);
                    ++report.updated;
                } else {
                    ++report.failed;
                }
            }
        }
    }
    QString error;
    if (!book->save(&error)) {
        report.failed += report.added + report.updated;
        report.added = report.updated = 0;
        report.error = error;
        return report;
    }
    report.ok = report.failed == 0;
    return report;
}
