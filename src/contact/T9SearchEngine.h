#pragma once

#include "contact/T9ContactRecordList.h"
#include "contact/T9SearchContact.h"
#include "contact/t9_engine.h"

#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

// One search engine over the contacts of a load: built for dial-pad keys
// (reloadDataSource) or for typed text (reloadDataSourceForSearchOnly), driven
// by keys, and read as a list of hits, best first. The contact engine holds one
// of each kind and keeps readers away while it rebuilds them.
class T9SearchEngine {
public:
    T9SearchEngine();
    ~T9SearchEngine();
    T9SearchEngine(const T9SearchEngine&) = delete;
    T9SearchEngine& operator=(const T9SearchEngine&) = delete;

    void reloadDataSource(const QList<T9SearchContact>& contacts);
    void reloadDataSourceForSearchOnly(const QList<T9SearchContact>& contacts);
    // The same from records made once (createSearchTexts) and shared by both engines of a load.
    void reloadDataSourceWithTexts(std::shared_ptr<const T9SearchTexts> texts);
    void reloadDataSourceForSearchOnlyWithTexts(std::shared_ptr<const T9SearchTexts> texts);

    void pushOneKey(int key);
    void popOneKey();
    void resetKey();
    // The hits of the keys typed so far, or nothing (a null list).
    T9ContactRecordList getSearchResult();

    // The hits of a text (searched by its pinyin), or nothing.
    T9ContactRecordList searchTextOnly(const QString& text);
    void pushOneChar(unsigned char byte);

    // The number as the records hold it: digits only, Chinese country prefix removed.
    static QString dealWithPhoneNumber(const QString& number);
    // The record list handed to the core: the placeholder, then one record per number.
    static ContactDetailList createListContainerWithDataSource(const QList<T9SearchContact>& contacts,
                                                               T9RecordTextTable* texts = nullptr);
    // The same records in the core's compact store, with what the hits read their texts from.
    static std::shared_ptr<const T9SearchTexts> createSearchTexts(const QList<T9SearchContact>& contacts);

    T9ContactRecordList mySearchResult() const;
    void setMySearchResult(const T9ContactRecordList& result);

    bool bIniting() const { return m_bIniting; }
    bool bInitSuccess() const { return m_bInitSuccess; }
    bool bTryToUseButNoInitSuccess() const { return m_bTryToUseButNoInitSuccess; }
    bool bHasResult() const { return m_bHasResult; }

private:
    // Makes the records from the contacts when no texts are given (inside the rebuild).
    void reload(const QList<T9SearchContact>* contacts, std::shared_ptr<const T9SearchTexts> texts, bool forText);
    void resetData();
    void resetKeyLocked();
    bool acceptsKeysLocked();
    void forgetResultLocked();
    T9ContactRecordList searchingWithLists(const T9MergedRef& merged);

    std::mutex m_buildLock;     // held for a whole rebuild
    mutable std::mutex m_lock;  // the engine pointer, texts and hit list; never held while building
    T9EngineState* m_instance = nullptr;
    std::shared_ptr<const T9SearchTexts> m_texts;
    std::atomic<bool> m_bIniting{false};
    std::atomic<bool> m_bInitSuccess{false};
    std::atomic<bool> m_bTryToUseButNoInitSuccess{false};
    T9ContactRecordList m_arrayResult;
    std::atomic<bool> m_bHasResult{false};
};
