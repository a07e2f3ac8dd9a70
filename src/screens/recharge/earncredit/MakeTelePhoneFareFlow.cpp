/*
 * Turns the stored earn-credit entries into what the page draws. Frames and heights build on one
 * another from the entry count: the list's height shifts the picture below it, and that picture's
 * bottom sets the scrolling height.
 */
#include "screens/recharge/earncredit/MakeTelePhoneFareFlow.h"

#include "core/ArchivedList.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"

#include <algorithm>

namespace MakeTelePhoneFareFlow {

Entries storedList()
{
    return ArchivedList::unarchiveAll<MakeTelePhoneCellDataNode>(settings::makeTelephoneList.value());
}

QString rulesText(const QString& callBackTariff, const QString& validDays)
{
    return Resources::fillTemplate(QString::fromUtf8(kRulesFormat), {callBackTariff, validDays});
}

QRectF listFrame(int entries) { return QRectF(0, 0, kWidth, kRowHeight * std::max(0, entries)); }

QRectF bottomTipFrame(int entries)
{
    return kBottomTipAtZero.translated(0, listFrame(entries).height());
}

// With 3 entries the list is 234 high, the picture runs from 254 to 300, and the result is 310.
double contentHeight(int entries)
{
    const QRectF tip = bottomTipFrame(entries);
    return tip.top() + tip.height() + kContentBottomMargin;
}

double shadeHeight(double contentHeight, double visibleHeight) { return std::max(contentHeight, visibleHeight); }

RowPictures picturesOf(const MakeTelePhoneCellDataNode& entry)
{
    // A recommended entry whose name is not kLimeiName gets the badge but no icon.
    if (entry.isRecommondCell == QLatin1String(kYes))
        return {entry.name == QLatin1String(kLimeiName) ? QString::fromLatin1(kLimeiIcon) : QString(),
                QString::fromLatin1(kRecommendedBadge)};
    return {QString::fromLatin1(kNormalIcon), QString()};
}

} // namespace MakeTelePhoneFareFlow
