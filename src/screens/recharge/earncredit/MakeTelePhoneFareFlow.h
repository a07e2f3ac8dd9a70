#pragma once

#include "core/MakeTelePhoneCellDataNode.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

// The earn-credit page apart from its views: the stored list, the rules texts, where the
// list and the picture under it go, and which pictures a row shows.
namespace MakeTelePhoneFareFlow {

inline constexpr double kRowHeight = 78;
inline constexpr double kWidth = 320;  // the window's width; its view holds the two equal
inline constexpr QRectF kBottomTipAtZero{32, 20, 255, 46};  // the picture under an empty list
inline constexpr double kContentBottomMargin = 10;

inline constexpr char kRulesTitle[] = "奖励规则";
inline constexpr char kRulesFormat[] =
    " 1.奖励话费按照  %@元 / 分钟赠送到您的账户，由于个人网络环境等因素，到账可能出现延迟，请谅解；\n\n"
    "2.奖励话费有效期 %@天，您可以通过获得新奖励或充值延长有效期；\n\n ";
inline constexpr char kRulesMainText[] =
    "3.同一台手机 / 平板设备上首次下载应用并打开试用才会获得分钟数，重复下载应用只赠送第一次下载的话费哦。";

inline constexpr char kRecommendedBadge[] = "makeTelephone_recommand.png";
inline constexpr char kLimeiIcon[] = "makeTelephone_leMei.png";
inline constexpr char kNormalIcon[] = "makeTelePhone_normal.png";
inline constexpr char kLimeiName[] = "limei";
inline constexpr char kYes[] = "y";

using Entries = QList<std::shared_ptr<MakeTelePhoneCellDataNode>>;

// The stored list, "kMakeTelephoneList" (entries that are not archived earn-credit entries
// are left out).
Entries storedList();
// The rules text filled with the call-back tariff and the reward's validity in days.
QString rulesText(const QString& callBackTariff, const QString& validDays);

// With n entries: the list is 78·n points high from the top; the picture under it starts
// 20 points below the list.
QRectF listFrame(int entries);
QRectF bottomTipFrame(int entries);
// The scrolling height: down to the picture's bottom and 10 points more.
double contentHeight(int entries);
// The rules shade: as high as the content, at least the visible height below the bar.
double shadeHeight(double contentHeight, double visibleHeight);

// The pictures of a row: the icon on the left (empty: none) and the "recommended" badge
// (empty: hidden).
struct RowPictures {
    QString icon;
    QString badge;
};
RowPictures picturesOf(const MakeTelePhoneCellDataNode& entry);

} // namespace MakeTelePhoneFareFlow
