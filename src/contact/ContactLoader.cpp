#include "contact/ContactLoader.h"

#include "contact/ChineseToPinyin.h"
#include "contact/T9SearchEngine.h"
#include "platform/addressbook/AddressBook.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

bool isIndexLetter(QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; }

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

// Nodes, display names and pinyin are independent per person: made in slices on a few
// threads, then filed in the address book's order. The nodes first and the index's names
// after, so that what the load keeps lies together and what it lets go (names, pinyin, the
// store's copy) leaves whole pages free to hand back.
std::vector<IndexEntry> makeEntries(const QList<AddressBookPerson>& people)
{
    std::vector<IndexEntry> entries(size_t(people.size()));
    const auto makeNodes = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            auto node = std::make_shared<ContactNode>();
            node->createContactDataWithPerson(&people.at(i));
            entries[size_t(i)].node = std::move(node);
        }
    };
    const auto nameNodes = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            IndexEntry& entry = entries[size_t(i)];
            entry.name = entry.node->getContactFullName();
            entry.pinyin = ChineseToPinyin::pinyinFromChiniseString(entry.name).toUpper();
            entry.rank = entry.name.isEmpty() ? 0 : (entry.pinyin.isEmpty() ? 2 : 1);
        }
    };
    const qsizetype count = people.size();
    const int slices = count < 2000 ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const auto sliced = [&](const std::function<void(qsizetype, qsizetype)>& work) {
        std::vector<std::thread> workers;
        for (int w = 1; w < slices; ++w)
            workers.emplace_back(work, count * w / slices, count * (w + 1) / slices);
        work(0, count / slices);
        for (std::thread& t : workers)
            t.join();
    };
    sliced(makeNodes);
    sliced(nameNodes);
    return entries;
}

// The index's keys, letters first and "#" last, and each key's nodes in name order.
void sortIndex(QHash<QString, QList<IndexEntry>>& byKey, ContactSnapshot& next)
{
    QStringList keys = byKey.keys();
    std::sort(keys.begin(), keys.end());
    if (keys.removeOne(QStringLiteral("#")))
        keys.append(QStringLiteral("#"));
    next.sortKeyList = keys;
    for (auto it = byKey.begin(); it != byKey.end(); ++it) {
        std::stable_sort(it->begin(), it->end(), entryBefore);
        QList<ContactNodePtr> nodes;
        nodes.reserve(it->size());
        for (const IndexEntry& e : *it)
            nodes.append(e.node);
        next.sortContactDict.insert(it.key(), nodes);
    }
}

// Each number's first owner in index order, and every owner of a number that more than
// one contact holds.
void mapNumbers(ContactSnapshot& next, qsizetype count)
{
    next.numberOwner.reserve(count * 2);
    for (const QString& key : next.sortKeyList) {
        for (const ContactNodePtr& node : next.sortContactDict.value(key)) {
            const int id = node->contactID();
            for (const QStringList& numbers : node->phoneDict()) {
                for (const QString& number : numbers) {
                    const auto first = next.numberOwner.constFind(number);
                    if (first == next.numberOwner.constEnd()) {
                        next.numberOwner.insert(number, id);
                        continue;
                    }
                    if (*first == id)
                        continue;
                    QList<int>& owners = next.sharedNumberOwners[number];
                    if (owners.isEmpty())
                        owners.append(*first);
                    if (!owners.contains(id))
                        owners.append(id);
                }
            }
        }
    }
}

} // namespace

ContactLoader::ContactLoader(std::function<void()> load) : load_(std::move(load))
{
    thread_ = std::thread([this] { threadMain(); });
}

ContactLoader::~ContactLoader() { stop(); }

void ContactLoader::request()
{
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    wake_.notify_one();
}

void ContactLoader::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ContactLoader::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !requested_ && !loading_; });
}

void ContactLoader::threadMain()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return requested_ || stopping_; });
        if (stopping_)
            break;
        requested_ = false;
        loading_ = true;
        lock.unlock();
        load_();
        lock.lock();
        loading_ = false;
        if (!requested_)
            idle_.notify_all();
    }
    loading_ = false;
    idle_.notify_all();
}

ContactLoader::Built ContactLoader::build(const AddressBook& book, const QString& callBackName,
                                          const QElapsedTimer& clock, const std::function<void()>& searchStarting)
{
    Built built;
    ContactLoadTimings& timings = built.timings;
    QList<AddressBookPerson> people = book.copyArrayOfAllPeople();
    timings.readStore = clock.nsecsElapsed() / 1e6;

    auto next = std::make_shared<ContactSnapshot>();
    next->localContactCount = int(people.size());

    const qsizetype count = people.size();
    std::vector<IndexEntry> entries = makeEntries(people);
    QHash<QString, QList<IndexEntry>> byKey;
    next->allContactDict.reserve(count);
    for (IndexEntry& entry : entries) {
        const ContactNodePtr& node = entry.node;
        if (!callBackName.isEmpty() && callBackName == node->firstName()) {
            built.callBackRecord = {{QStringLiteral("contactID"), node->contactID()},
                                    {QStringLiteral("firstName"), node->firstName()},
                                    {QStringLiteral("phoneDict"), phoneDictVariant(node->phoneDict())}};
        }
        if (node->contactID() == ContactNode::kNoContactID)
            continue;
        const QString key = !entry.pinyin.isEmpty() && isIndexLetter(entry.pinyin[0]) ? QString(entry.pinyin[0])
                                                                                       : QStringLiteral("#");
        next->allContactDict.insert(QString::number(node->contactID()), node);
        byKey[key].append(std::move(entry));
    }
    sortIndex(byKey, *next);

    timings.index = clock.nsecsElapsed() / 1e6 - timings.readStore;

    // The two search engines share one record store, made once, and are built on threads
    // of their own beside the number map; the join waits for them.
    searchStarting();
    const QList<T9SearchContact> contacts = searchContacts(*next);
    next->keySearchEngine = std::make_shared<T9SearchEngine>();
    next->textSearchEngine = std::make_shared<T9SearchEngine>();
    QElapsedTimer searchClock;
    searchClock.start();
    std::atomic<qint64> keyNs{0}, textNs{0};
    std::thread searchBuilder([keys = next->keySearchEngine, text = next->textSearchEngine, &contacts, &searchClock,
                               &keyNs, &textNs] {
        const auto texts = T9SearchEngine::createSearchTexts(contacts);
        std::thread textBuilder([&] {
            text->reloadDataSourceForSearchOnlyWithTexts(texts);
            textNs.store(searchClock.nsecsElapsed());
        });
        keys->reloadDataSourceWithTexts(texts);
        keyNs.store(searchClock.nsecsElapsed());
        textBuilder.join();
    });
    const double beforeMap = clock.nsecsElapsed() / 1e6;
    // What only served the index is freed while the engines build.
    people = {};
    entries = {};
    byKey = {};

    mapNumbers(*next, count);
    timings.numberMap = clock.nsecsElapsed() / 1e6 - beforeMap;
    searchBuilder.join();
    timings.search = std::max(keyNs.load(), textNs.load()) / 1e6;
    timings.total = clock.nsecsElapsed() / 1e6;
    built.snapshot = std::move(next);
    return built;
}
