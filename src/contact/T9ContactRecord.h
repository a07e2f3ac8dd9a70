#pragma once

#include <QString>
#include <QtGlobal>

// A matched byte range of a hit's field: location is the 0-based index of the
// first matched byte of the UTF-8 text, length the number of matched keys.
struct T9Range {
    quint32 location = 0;
    quint32 length = 0;
    bool operator==(const T9Range&) const = default;
};

// One dial-pad or text search hit; read-only after creation.
class T9ContactRecord {
public:
    enum SearchGroup : quint32 { GroupName = 1, GroupPhone = 2, GroupPinyin = 3, GroupInitials = 4 };

    T9ContactRecord() = default;
    T9ContactRecord(qint32 index, qint32 abRecordID, quint32 searchGroup, const QString& name, const QString& value,
                    const QString& pinyinOfAcronym, T9Range range)
        : m_index(index), m_abRecordID(abRecordID), m_searchGroup(searchGroup), m_strName(name), m_strValue(value),
          m_strPinyinOfAcronym(pinyinOfAcronym), m_rangeMatch(range)
    {
    }

    qint32 index() const { return m_index; }
    qint32 abRecordID() const { return m_abRecordID; }
    quint32 searchGroup() const { return m_searchGroup; }
    // The display name without spaces.
    const QString& strName() const { return m_strName; }
    // Initials for an initials hit, pinyin for a pinyin hit, the number otherwise.
    const QString& strValue() const { return m_strValue; }
    // The pinyin for an initials or pinyin hit, the number otherwise.
    const QString& strPinyinOfAcronym() const { return m_strPinyinOfAcronym; }
    T9Range rangeMatch() const { return m_rangeMatch; }

private:
    qint32 m_index = 0;
    qint32 m_abRecordID = -999;
    quint32 m_searchGroup = 0;
    QString m_strName;
    QString m_strValue;
    QString m_strPinyinOfAcronym;
    T9Range m_rangeMatch;
};
