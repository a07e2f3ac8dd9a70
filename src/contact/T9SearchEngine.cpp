#include "T9SearchEngine.h"

#include "contact/ChineseToPinyin.h"

#include <QDebug>

T9SearchEngine::T9SearchEngine() = default;

T9SearchEngine::~T9SearchEngine()
{
    if (m_bIniting)
        qWarning("T9SearchEngine is deallocing but is still bIniting...");
    // A running rebuild holds the build lock until it has finished with the state.
    std::lock_guard<std::mutex> building(m_buildLock);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_instance)
        t9_engine_free(m_instance);
}

QString T9SearchEngine::dealWithPhoneNumber(const QString& number)
{
    QString digits;
    digits.reserve(number.size());
    for (const QChar c : number) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    if (digits.startsWith(QLatin1String("01")) && !digits.startsWith(QLatin1String("010")) && digits.size() == 12)
        digits.remove(0, 1);
    if (digits.startsWith(QLatin1String("86")))
        digits.remove(0, 2);
    if (digits.startsWith(QLatin1String("+86")) || digits.startsWith(QLatin1String("086")))
        digits.remove(0, 3);
    if (digits.startsWith(QLatin1String("0086")))
        digits.remove(0, 4);
    return digits;
}

ContactDetailList T9SearchEngine::createListContainerWithDataSource(const QList<T9SearchContact>& contacts,
                                                                    T9RecordTextTable* texts)
{
    ContactDetailList list;
    ContactDetailInfo placeholder;
    placeholder.index = T9_PLACEHOLDER_ID;
    placeholder.contactId = int32_t(T9_PLACEHOLDER_ID);
    list.records.push_back(placeholder);
    uint32_t index = 0;
    for (const T9SearchContact& contact : contacts) {
        QString name = contact.fullName;
        name.remove(QLatin1Char(' '));
        const std::string nameUtf8 = name.toStdString();
        const std::string pinyin = ChineseToPinyin::pinyinUtf8(name);
        const std::string initials = ChineseToPinyin::acronymUtf8(pinyin);
        const QString pinyinText = QString::fromStdString(pinyin);
        const QString initialsText = QString::fromStdString(initials);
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
            if (texts)
                texts->push_back({contact.abRecordID, name, phone, pinyinText, initialsText});
        }
    }
    return list;
}

void T9SearchEngine::reloadDataSource(const QList<T9SearchContact>& contacts)
{
    reload(contacts, false);
}

void T9SearchEngine::reloadDataSourceForSearchOnly(const QList<T9SearchContact>& contacts)
{
    reload(contacts, true);
}

void T9SearchEngine::resetData()
{
    if (m_bInitSuccess && m_instance)
        t9_engine_reset_keys(m_instance);
    m_bInitSuccess = false;
    m_bIniting = true;
    m_bTryToUseButNoInitSuccess = false;
    m_arrayResult = T9ContactRecordList();
    m_bHasResult = false;
    if (m_instance)
        t9_engine_free(m_instance);
    m_instance = t9_engine_new();
    m_texts.reset();
}

void T9SearchEngine::reload(const QList<T9SearchContact>& contacts, bool forText)
{
    bool idle = false;
    if (!m_bIniting.compare_exchange_strong(idle, true)) {
        qInfo(forText ? "------load search 1-----" : "------load search 2-----");
        return;
    }
    // The build runs outside m_lock: key input meanwhile sees the engine as not
    // built and answers at once instead of waiting for the build.
    std::lock_guard<std::mutex> building(m_buildLock);
    T9EngineState* engine = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        resetData();
        engine = m_instance;
    }
    auto texts = std::make_shared<T9RecordTextTable>();
    if (!contacts.isEmpty() && engine) {
        ContactDetailList list = createListContainerWithDataSource(contacts, texts.get());
        if (forText)
            t9_engine_build_text(engine, &list);
        else
            t9_engine_build(engine, &list);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_texts = std::move(texts);
    m_bInitSuccess = true;
    m_bIniting = false;
}

void T9SearchEngine::pushOneKey(int key)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_instance)
        return;
    if (!m_bInitSuccess) {
        m_bTryToUseButNoInitSuccess = true;
        return;
    }
    if (m_bTryToUseButNoInitSuccess)
        return;
    t9_engine_push_key(m_instance, key);
    m_arrayResult = T9ContactRecordList();
    m_bHasResult = false;
}

void T9SearchEngine::popOneKey()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_instance)
        return;
    if (!m_bInitSuccess) {
        m_bTryToUseButNoInitSuccess = true;
        return;
    }
    if (m_bTryToUseButNoInitSuccess)
        return;
    t9_engine_pop_key(m_instance);
    m_arrayResult = T9ContactRecordList();
    m_bHasResult = false;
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
    m_bTryToUseButNoInitSuccess = false;
    if (m_bInitSuccess) {
        t9_engine_reset_keys(m_instance);
        m_arrayResult = T9ContactRecordList();
        m_bHasResult = false;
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
    m_arrayResult = T9ContactRecordList(m_texts, merged);
    m_bHasResult = true;
    return m_arrayResult;
}

T9ContactRecordList T9SearchEngine::getSearchResult()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_instance || !m_bInitSuccess)
        return {};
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
    if (pinyin.empty())
        return {};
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
    m_arrayResult = result;
}
