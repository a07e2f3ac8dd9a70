/*
 * Prepares contacts for the T9 core, feeds it keys or pinyin bytes and hands back the merged hits.
 * A reload cleans the numbers, makes pinyin and initials, builds the core outside m_lock and then
 * publishes texts and success flag together. Until that moment input and searches are turned away.
 * A search result is kept until a key change, a key reset or a reload drops it. Methods ending in
 * Locked, as well as resetData and searchingWithLists, expect the caller to hold m_lock, which is
 * not recursive.
 */
#include "T9SearchEngine.h"

#include "contact/ChineseToPinyin.h"

#include <QDebug>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcContact)

T9SearchEngine::T9SearchEngine() = default;

T9SearchEngine::~T9SearchEngine()
{
    if (m_bIniting)
        qWarning("T9SearchEngine is deallocing but is still bIniting...");
    // A running rebuild holds the build lock until it has finished with the state.
    std::lock_guard<std::mutex> building(m_buildLock);
    // Same order as in reload, build lock before m_lock; the reverse order in one place could
    // deadlock.
    std::lock_guard<std::mutex> lock(m_lock);
    // Null if no reload ever ran, as the core is created in resetData.
    if (m_instance)
        t9_engine_free(m_instance);
}

namespace {

// The cleaned number as bytes: digits only, then the Chinese country prefix removed.
std::string cleanedNumber(const QString& number)
{
    // Works in steps, each looking at what the one before left. "+86 138 1234 5678" loses its plus
    // sign and spaces first, becomes 8613812345678 and then 13812345678.
    std::string digits;
    digits.reserve(size_t(number.size()));
    for (const QChar c : number) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.push_back(char(c.unicode()));
    }
    // substr stops at the end of the text, so a number shorter than the prefix simply does not
    // match.
    const auto startsWith = [&](std::string_view prefix) { return std::string_view(digits).substr(0, prefix.size()) == prefix; };
    // Drops a leading 0 dialled before a mobile number: 013812345678 has 12 digits and becomes
    // 13812345678. Numbers starting with 010 keep theirs.
    if (startsWith("01") && !startsWith("010") && digits.size() == 12)
        digits.erase(0, 1);
    if (startsWith("86"))
        digits.erase(0, 2);
    if (startsWith("+86") || startsWith("086"))
        digits.erase(0, 3);
    // Handles the international form: 008613812345678 matches none of the tests above and becomes
    // 13812345678 here.
    if (startsWith("0086"))
        digits.erase(0, 4);
    return digits;
}

// A QString read back from its UTF-8 form is the same text unless it holds a
// surrogate without its partner.
bool hasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A proper pair is stepped over as a whole, so any surrogate reaching the other branch has
        // no partner.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

QString T9SearchEngine::dealWithPhoneNumber(const QString& number)
{
    return QString::fromLatin1(cleanedNumber(number));
}

ContactDetailList T9SearchEngine::createListContainerWithDataSource(const QList<T9SearchContact>& contacts,
                                                                    T9RecordTextTable* texts)
{
    ContactDetailList list;
    ContactDetailInfo placeholder;
    placeholder.index = T9_PLACEHOLDER_ID;
    placeholder.contactId = int32_t(T9_PLACEHOLDER_ID);
    list.records.push_back(placeholder);
    // Counts real records only, across all contacts. With the placeholder in front, the record
    // with index 0 sits at records[1].
    uint32_t index = 0;
    for (const T9SearchContact& contact : contacts) {
        QString name = contact.fullName;
        name.remove(QLatin1Char(' '));
        const std::string nameUtf8 = name.toStdString();
        const std::string pinyin = ChineseToPinyin::pinyinUtf8(name);
        const std::string initials = ChineseToPinyin::acronymUtf8(pinyin);
        const QString pinyinText = QString::fromStdString(pinyin);
        const QString initialsText = QString::fromStdString(initials);
        // Name, pinyin and initials are repeated in the record of each number; a contact without
        // numbers yields no record.
        for (const QString& number : contact.phones) {
            const QString phone = dealWithPhoneNumber(number);
            ContactDetailInfo r;
            r.index = index++;
            r.contactId = contact.abRecordID;
            r.name = nameUtf8;
            r.phone = phone.toStdString();
            r.pinyin = pinyin;
            r.initials = initials;
            r.nameSortKey = t9_text_sort_key(r.name);
            r.phoneSortKey = t9_phone_sort_key(r.phone);
            r.pinyinSortKey = t9_text_sort_key(r.pinyin);
            r.initialsSortKey = t9_text_sort_key(r.initials);
            list.records.push_back(std::move(r));
            // The placeholder gets no row here, so in a table that was empty at the start row k
            // belongs to records[k + 1].
            if (texts)
                texts->push_back({contact.abRecordID, name, phone, pinyinText, initialsText});
        }
    }
    return list;
}

std::shared_ptr<const T9SearchTexts> T9SearchEngine::createSearchTexts(const QList<T9SearchContact>& contacts)
{
    auto texts = std::make_shared<T9SearchTexts>();
    auto store = std::make_shared<T9RecordStore>();
    // Counted beforehand so that the store can reserve its space once. The contact count is an
    // upper bound for the persons, as those without numbers are skipped below.
    qsizetype numbers = 0;
    for (const T9SearchContact& contact : contacts)
        numbers += contact.phones.size();
    store->reserve(size_t(contacts.size()), size_t(numbers));
    for (const T9SearchContact& contact : contacts) {
        if (contact.phones.isEmpty())
            continue;
        QString name = contact.fullName;
        name.remove(QLatin1Char(' '));
        const std::string pinyin = ChineseToPinyin::pinyinUtf8(name);
        // Each person is added once and its number ties all of that contact's records to the same
        // texts.
        const uint32_t person = store->addPerson(name.toStdString(), pinyin, ChineseToPinyin::acronymUtf8(pinyin));
        if (hasLoneSurrogate(name))
            texts->names.insert(person, name);
        for (const QString& number : contact.phones)
            store->addRecord(contact.abRecordID, person, cleanedNumber(number));
    }
    store->shrink();
    texts->store = std::move(store);
    return texts;
}

void T9SearchEngine::reloadDataSource(const QList<T9SearchContact>& contacts)
{
    reload(&contacts, nullptr, false);
}

void T9SearchEngine::reloadDataSourceForSearchOnly(const QList<T9SearchContact>& contacts)
{
    reload(&contacts, nullptr, true);
}

void T9SearchEngine::reloadDataSourceWithTexts(std::shared_ptr<const T9SearchTexts> texts)
{
    reload(nullptr, std::move(texts), false);
}

void T9SearchEngine::reloadDataSourceForSearchOnlyWithTexts(std::shared_ptr<const T9SearchTexts> texts)
{
    reload(nullptr, std::move(texts), true);
}

// Called with m_lock held at the start of a rebuild. Clearing m_bInitSuccess is what keeps key
// input and searches off the new, still empty core. Lists handed out earlier keep their own
// reference to the old texts.
void T9SearchEngine::resetData()
{
    if (m_bInitSuccess && m_instance)
        t9_engine_reset_keys(m_instance);
    m_bInitSuccess = false;
    m_bIniting = true;
    m_bTryToUseButNoInitSuccess = false;
    forgetResultLocked();
    if (m_instance)
        t9_engine_free(m_instance);
    m_instance = t9_engine_new();
    m_texts.reset();
}

void T9SearchEngine::reload(const QList<T9SearchContact>* contacts, std::shared_ptr<const T9SearchTexts> texts,
                            bool forText)
{
    bool idle = false;
    // Only one reload gets through. A call arriving while another is running returns at once and
    // its contacts are dropped, not queued.
    if (!m_bIniting.compare_exchange_strong(idle, true)) {
        qCDebug(lcContact, forText ? "------load search 1-----" : "------load search 2-----");
        return;
    }
    // The build runs outside m_lock: key input meanwhile sees the engine as not
    // built and answers at once instead of waiting for the build.
    std::lock_guard<std::mutex> building(m_buildLock);
    T9EngineState* engine = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        resetData();
        // The pointer remains valid after m_lock is released, because replacing or freeing the
        // core requires m_buildLock, which is held until the end.
        engine = m_instance;
    }
    // With neither texts nor contacts, an empty store is made, and the reload ends as a success
    // with nothing to find.
    if (!texts)
        texts = createSearchTexts(contacts ? *contacts : QList<T9SearchContact>());
    if (texts->store && texts->store->recordCount() > 0 && engine) {
        if (forText)
            t9_engine_build_text_store(engine, texts->store);
        else
            t9_engine_build_store(engine, texts->store);
    }
    // Texts and success flag change under one lock, so a search that sees the flag also sees the
    // texts its hits refer to.
    std::lock_guard<std::mutex> lock(m_lock);
    m_texts = std::move(texts);
    m_bInitSuccess = true;
    m_bIniting = false;
}

// Key input is refused before a build has finished, and stays refused until
// the dial pad resets its keys.
bool T9SearchEngine::acceptsKeysLocked()
{
    if (!m_instance)
        return false;
    if (!m_bInitSuccess) {
        // Remembers that a key was lost. If 1 is typed during the build and 3 after it, accepting
        // the 3 would search for "3" instead of "13", so input stays blocked until resetKey.
        m_bTryToUseButNoInitSuccess = true;
        return false;
    }
    return !m_bTryToUseButNoInitSuccess;
}

void T9SearchEngine::forgetResultLocked()
{
    m_arrayResult = T9ContactRecordList();
    m_bHasResult = false;
}

void T9SearchEngine::pushOneKey(int key)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!acceptsKeysLocked())
        return;
    t9_engine_push_key(m_instance, key);
    // The kept hits belong to the previous keys; dropping them makes the next getSearchResult
    // merge anew.
    forgetResultLocked();
}

void T9SearchEngine::popOneKey()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!acceptsKeysLocked())
        return;
    t9_engine_pop_key(m_instance);
    forgetResultLocked();
}

void T9SearchEngine::resetKey()
{
    std::lock_guard<std::mutex> lock(m_lock);
    resetKeyLocked();
}

void T9SearchEngine::resetKeyLocked()
{
    if (!m_instance)
        return;
    // Cleared even while a build is running, so keys typed after it has finished are accepted
    // again.
    m_bTryToUseButNoInitSuccess = false;
    if (m_bInitSuccess) {
        t9_engine_reset_keys(m_instance);
        forgetResultLocked();
    }
}

void T9SearchEngine::pushOneChar(unsigned char byte)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_instance && m_bInitSuccess)
        t9_engine_push_char(m_instance, byte);
}

T9ContactRecordList T9SearchEngine::searchingWithLists(const T9MergedRef& merged)
{
    // No entry in any list: nothing, and the hit list stays as it was.
    if (!merged)
        return {};
    // Joins the hits with the texts of the current build, so the list can be read after m_lock is
    // released.
    m_arrayResult = T9ContactRecordList(m_texts, merged);
    m_bHasResult = true;
    return m_arrayResult;
}

T9ContactRecordList T9SearchEngine::getSearchResult()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_instance || !m_bInitSuccess)
        return {};
    // Repeated reads between two key changes return the kept list without another merge.
    if (m_bHasResult)
        return m_arrayResult;
    T9KeyStep* step = t9_engine_current_keys(m_instance);
    if (!step)
        return {};
    return searchingWithLists(t9_engine_merge_keys(m_instance, step));
}

T9ContactRecordList T9SearchEngine::searchTextOnly(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_instance || text.isEmpty() || !m_bInitSuccess)
        return {};
    const std::string pinyin = ChineseToPinyin::pinyinUtf8(text);
    // Leaves before the reset, so a text without pinyin does not disturb the current keys and
    // hits.
    if (pinyin.empty())
        return {};
    // Each text search starts from no keys, otherwise its bytes would extend the previous query.
    // resetKey would lock m_lock a second time, hence the Locked form.
    resetKeyLocked();
    for (const char c : pinyin)
        t9_engine_push_char(m_instance, static_cast<unsigned char>(c));
    T9TextStep* step = t9_engine_current_text(m_instance);
    if (!step)
        return {};
    return searchingWithLists(t9_engine_merge_text(m_instance, step));
}

T9ContactRecordList T9SearchEngine::mySearchResult() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_arrayResult;
}

void T9SearchEngine::setMySearchResult(const T9ContactRecordList& result)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // m_bHasResult is left as it is, so getSearchResult returns this list only if a result was
    // already being held.
    m_arrayResult = result;
}
