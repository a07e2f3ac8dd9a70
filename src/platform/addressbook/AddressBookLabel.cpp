/*
 * Maps the standard labels to their Chinese display text through a table built on the first call.
 */
#include "platform/addressbook/AddressBookLabel.h"

#include <QHash>

namespace AddressBookLabel {

QString localizedLabel(const QString& label)
{
    static const QHash<QString, QString> texts = {
        {kMobile, QStringLiteral("手机")},       {kIPhone, QStringLiteral("iPhone")},
        {kHome, QStringLiteral("住宅")},         {kWork, QStringLiteral("工作")},
        {kMain, QStringLiteral("主要")},         {kHomeFax, QStringLiteral("住宅传真")},
        {kWorkFax, QStringLiteral("工作传真")},  {kOtherFax, QStringLiteral("其他传真")},
        {kPager, QStringLiteral("传呼")},        {kOther, QStringLiteral("其他")},
    };
    // The lookup is case-sensitive: "work" gives "工作", while "Work" is not a key and comes back
    // unchanged.
    const auto it = texts.constFind(label);
    return it == texts.constEnd() ? label : *it;
}

} // namespace AddressBookLabel
