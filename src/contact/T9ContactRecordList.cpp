#include "T9ContactRecordList.h"

T9ContactRecordList::T9ContactRecordList(std::shared_ptr<const T9RecordTextTable> texts, T9MergedRef hits)
    : m_texts(std::move(texts)), m_hits(std::move(hits))
{
}

qint32 T9ContactRecordList::abRecordIDAt(qsizetype i) const
{
    return (*m_texts)[hit(i).record].abRecordID;
}

T9ContactRecord T9ContactRecordList::at(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < size());
    const T9MergedHit& h = hit(i);
    const T9RecordTexts& t = (*m_texts)[h.record];
    const T9Range range{h.location, h.length};
    switch (h.group) {
    case T9ContactRecord::GroupInitials:
        return T9ContactRecord(qint32(h.indexInGroup), t.abRecordID, quint32(h.group), t.name, t.initials, t.pinyin, range);
    case T9ContactRecord::GroupPinyin:
        return T9ContactRecord(qint32(h.indexInGroup), t.abRecordID, quint32(h.group), t.name, t.pinyin, t.pinyin, range);
    default:
        return T9ContactRecord(qint32(h.indexInGroup), t.abRecordID, quint32(h.group), t.name, t.phone, t.phone, range);
    }
}

T9ContactRecordList T9ContactRecordList::withoutRecordIDs(const QSet<qint32>& ids) const
{
    if (isNull())
        return {};
    T9ContactRecordList out = *this;
    auto picked = std::make_shared<std::vector<uint32_t>>();
    picked->reserve(size_t(size()));
    for (qsizetype i = 0; i < size(); ++i) {
        if (!ids.contains(abRecordIDAt(i)))
            picked->push_back(m_picked ? (*m_picked)[size_t(i)] : uint32_t(i));
    }
    out.m_picked = std::move(picked);
    if (!out.m_hits)
        out.m_hits = std::make_shared<std::vector<T9MergedHit>>();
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
