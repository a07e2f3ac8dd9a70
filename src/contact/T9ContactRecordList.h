#pragma once

#include "contact/T9ContactRecord.h"
#include "contact/t9_engine.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

// The texts of one record as QStrings (what createListContainerWithDataSource
// reports beside the records it makes).
struct T9RecordTexts {
    qint32 abRecordID = -999;
    QString name;
    QString phone;
    QString pinyin;
    QString initials;
};
using T9RecordTextTable = std::vector<T9RecordTexts>;

// What the hits of one search-engine build read their texts from: the core's
// record store (UTF-8, each text once), and the few display names whose UTF-8
// form does not read back as the same text (broken UTF-16 in the address book),
// by person. Immutable once built.
struct T9SearchTexts {
    T9StoreRef store;
    QHash<quint32, QString> names;
};

// A list of search hits. Hits are made when read, so that a key press that
// matches most of the address book costs no more than the merge itself; the
// list shares the texts of the build it came from and stays valid after the
// engine is rebuilt or its keys change. Nothing in it changes once made, so
// any thread may read it without a lock. A default-made list is "nothing"
// (isNull), which callers tell apart from an empty list.
class T9ContactRecordList {
public:
    T9ContactRecordList() = default;
    T9ContactRecordList(std::shared_ptr<const T9SearchTexts> texts, T9MergedRef hits);

    bool isNull() const { return !m_texts; }
    bool isEmpty() const { return size() == 0; }
    qsizetype size() const { return m_picked ? qsizetype(m_picked->size()) : (m_hits ? qsizetype(m_hits->size()) : 0); }
    qsizetype count() const { return size(); }
    T9ContactRecord at(qsizetype i) const;
    T9ContactRecord operator[](qsizetype i) const { return at(i); }
    qint32 abRecordIDAt(qsizetype i) const;

    // A new list of the hits whose record id is not listed, in order.
    T9ContactRecordList withoutRecordIDs(const QSet<qint32>& ids) const;
    QList<T9ContactRecord> toList() const;

    class const_iterator {
    public:
        const_iterator(const T9ContactRecordList* l, qsizetype i) : m_list(l), m_i(i) {}
        T9ContactRecord operator*() const { return m_list->at(m_i); }
        const_iterator& operator++() { ++m_i; return *this; }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }
    private:
        const T9ContactRecordList* m_list;
        qsizetype m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    uint32_t hitIndex(qsizetype i) const { return m_picked ? (*m_picked)[size_t(i)] : uint32_t(i); }

    std::shared_ptr<const T9SearchTexts> m_texts;
    T9MergedRef m_hits;
    std::shared_ptr<const std::vector<uint32_t>> m_picked;  // a filtered view of m_hits
};
