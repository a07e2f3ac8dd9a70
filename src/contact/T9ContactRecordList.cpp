/*
 * Turns the compact hits of a merge into full records at the moment they are read. A position in
 * the list goes through hitIndex to a hit, the hit names a record in the store, and the record
 * leads to its person, whose name, pinyin and initials are shared by all numbers of that contact.
 * Filtering copies no texts, only indices of the hits that remain.
 */
#include "T9ContactRecordList.h"

namespace {

// The size is passed along because a string_view need not end in a zero byte.
QString textOf(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

} // namespace

T9ContactRecordList::T9ContactRecordList(std::shared_ptr<const T9SearchTexts> texts, T9MergedRef hits)
    : m_texts(std::move(texts)), m_hits(std::move(hits))
{
}

qint32 T9ContactRecordList::abRecordIDAt(qsizetype i) const
{
    // Reads the id straight from the store without creating any text, which keeps filtering cheap.
    return m_texts->store->contactId[m_hits->record(hitIndex(i))];
}

T9ContactRecord T9ContactRecordList::at(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < size());
    const T9MergedHit h = m_hits->at(hitIndex(i));
    const T9RecordStore& store = *m_texts->store;
    const quint32 person = store.person[h.record];
    // A name listed here would come back altered from its UTF-8 form, so the kept QString takes
    // precedence over the store.
    const auto broken = m_texts->names.constFind(person);
    const QString name = broken != m_texts->names.constEnd() ? *broken : textOf(store.name.at(person));
    const T9Range range{h.location, h.length};
    const qint32 id = store.contactId[h.record];
    const quint32 group = quint32(h.group);
    switch (h.group) {
    case T9ContactRecord::GroupInitials:
        return T9ContactRecord(qint32(h.indexInGroup), id, group, name, textOf(store.initials.at(person)),
                               textOf(store.pinyin.at(person)), range);
    case T9ContactRecord::GroupPinyin: {
        const QString pinyin = textOf(store.pinyin.at(person));
        return T9ContactRecord(qint32(h.indexInGroup), id, group, name, pinyin, pinyin, range);
    }
    // Name and phone hits both carry the number in the two value fields; the group tells which
    // text the range refers to.
    default: {
        const QString phone = textOf(store.phone.at(h.record));
        return T9ContactRecord(qint32(h.indexInGroup), id, group, name, phone, phone, range);
    }
    }
}

T9ContactRecordList T9ContactRecordList::withoutRecordIDs(const QSet<qint32>& ids) const
{
    if (isNull())
        return {};
    T9ContactRecordList out = *this;
    if (ids.isEmpty()) {
        // Nothing to leave out: the same hits (a list of nothing stays an empty list).
        if (!out.m_hits)
            out.m_hits = std::make_shared<T9MergedHits>();
        return out;
    }
    // Holds indices into m_hits, not positions in this list, so a filtered list can be filtered
    // again: with picks {0, 2, 5}, leaving out position 1 gives {0, 5}. The earlier picks may be
    // shared with other lists and are replaced, not edited.
    auto picked = std::make_shared<std::vector<uint32_t>>();
    picked->reserve(size_t(size()));
    for (qsizetype i = 0; i < size(); ++i) {
        if (!ids.contains(abRecordIDAt(i)))
            picked->push_back(hitIndex(i));
    }
    out.m_picked = std::move(picked);
    if (!out.m_hits)
        out.m_hits = std::make_shared<T9MergedHits>();
    return out;
}

QList<T9ContactRecord> T9ContactRecordList::toList() const
{
    QList<T9ContactRecord> out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i));
    return out;
}
