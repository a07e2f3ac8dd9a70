#pragma once

#include "core/RechargeCellNode.h"
#include "screens/recharge/shared/MoneyInfoNode.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <memory>

// The recharge tab apart from its views: the rows and their heights, the daily tip's
// rule, the goods a choice or an ad link stands for, and the ad page's address.
namespace RechargeListFlow {

inline constexpr double kRowHeight = 60;
inline constexpr double kTableExtra = 280;
inline constexpr char kTipShownKey[] = "kLastShowRechargeTipTime";
inline constexpr char kAdSlot[] = "200001";
inline constexpr char kPromotionSlot[] = "200002";
inline constexpr char kDefaultPromotion[] = "Lumo电话,中国人最好的电话!";
inline constexpr char kPriceFormat[] = "%@元";
inline constexpr char kBrandCardFormat[] = "%@充值卡";

using Goods = QList<std::shared_ptr<RechargeCellNode>>;

// The stored goods ("kRechargeListNodeArray").
Goods storedGoods();
// Row 0 is the brand's card; goods i is row i + 1.
int rowCount(int goods);
double tableHeight(int goods);

// Due when the stored date's day is before today's, else its month, else its year.
bool isTipDue(const QDate& lastShown, const QDate& today);

// Store product id by price text; a later goods of the same price wins.
QMap<QString, QString> productIdsByPrice(const Goods& goods);

// The goods an "adspace" link of type "1" advertises by its "goodsId", as the platform lists
// it among `listed` (its name, description and price, never the link's own "goodsName",
// "goodsDes" and "goodsValue": any program may hand the client a link); it has no goods
// type. Null when the platform lists no such goods.
std::shared_ptr<RechargeCellNode> goodsOfAdLink(const QVariantMap& json, const Goods& listed);
// The copy a row tap hands on (price, description, id, name, type).
std::shared_ptr<RechargeCellNode> choiceCopy(const RechargeCellNode& goods);
// The choice of a goods (price, id, name, description; no pay type yet).
MoneyInfoNode moneyInfoOf(const RechargeCellNode& goods);
bool isStoreGoods(const RechargeCellNode& goods);

// "<jumpURL>?uid=..&phone=..&pv=..&v=.." with each value escaped.
QString adPageLink(const QString& jumpURL, const QString& uid, const QString& phone, const QString& pv,
                   const QString& v);

// The goods the table drew. A new list waits while a payment is under way, so that a tap
// always indexes the list on screen; it is taken when the payment ends.
class DrawnGoods {
public:
    const Goods& goods() const { return drawn_; }
    // The goods of a row (null for row 0 and rows past the end).
    std::shared_ptr<RechargeCellNode> goodsOfRow(int row) const;
    // A new list was stored: true when it is drawn now, false when it waits.
    bool offer(const Goods& goods, bool paymentUnderWay);
    bool isWaiting() const { return waiting_; }
    // The payment ended: true when a waiting list was taken.
    bool paymentEnded();

private:
    Goods drawn_, waitingList_;
    bool waiting_ = false;
};

} // namespace RechargeListFlow
