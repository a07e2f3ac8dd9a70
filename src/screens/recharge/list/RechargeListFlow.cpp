/*
 * Holds the recharge tab's rules as plain functions, plus the one piece of state that keeps rows
 * and goods matched while a payment runs. Stored goods go into DrawnGoods, a row is looked up
 * there, and the goods found can be copied and turned into the payment choice. A list offered
 * during a payment is parked and must be released by paymentEnded.
 */
#include "screens/recharge/list/RechargeListFlow.h"

#include "core/ArchivedList.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"

#include <QUrl>

namespace RechargeListFlow {

Goods storedGoods()
{
    return ArchivedList::unarchiveAll<RechargeCellNode>(settings::rechargeListNodeArray.value());
}

int rowCount(int goods) { return goods + 1; }

double tableHeight(int goods) { return kRowHeight * goods + kTableExtra; }

// An earlier date has at least one smaller part, so it is found by one of the three tests: 31
// January against 1 February fails on the day but passes on the month. The same date passes none.
bool isTipDue(const QDate& last, const QDate& today)
{
    if (!last.isValid())
        return true;
    if (last.day() < today.day())
        return true;
    if (last.month() < today.month())
        return true;
    return last.year() < today.year();
}

QMap<QString, QString> productIdsByPrice(const Goods& goods)
{
    QMap<QString, QString> ids;
    for (const auto& g : goods)
        if (g && !g->appleIdStr.isEmpty())
            ids.insert(g->priceNumStr, g->appleIdStr);
    return ids;
}

std::shared_ptr<RechargeCellNode> goodsOfAdLink(const QVariantMap& json, const Goods& listed)
{
    const QVariant id = json.value(QStringLiteral("goodsId"));
    bool isNumber = false;
    // A missing or non-numeric id ends here with null, so it cannot match a goods whose id is 0.
    const qint64 goodsId = ReplyValue::text(id).toLongLong(&isNumber);
    if (!isNumber)
        return nullptr;
    for (const auto& g : listed) {
        if (g && g->goodsID == goodsId) {
            auto copy = choiceCopy(*g);
            // Set on the copy, so the listed goods keeps its own type.
            copy->goodsTypeStr = QString("");
            return copy;
        }
    }
    return nullptr;
}

// Fields not named here, such as appleIdStr, keep their defaults in the copy.
std::shared_ptr<RechargeCellNode> choiceCopy(const RechargeCellNode& from)
{
    auto g = std::make_shared<RechargeCellNode>();
    g->priceNumStr = from.priceNumStr;
    g->desStr = from.desStr;
    g->goodsID = from.goodsID;
    g->nameStr = from.nameStr;
    g->goodsTypeStr = from.goodsTypeStr;
    return g;
}

MoneyInfoNode moneyInfoOf(const RechargeCellNode& g)
{
    MoneyInfoNode m;
    m.moneyStr = g.priceNumStr;
    m.moneyDescriptStr = g.desStr;
    m.goodIDStr = QString::number(g.goodsID);
    m.moneyNameStr = g.nameStr;
    return m;
}

bool isStoreGoods(const RechargeCellNode& g) { return g.goodsTypeStr == QLatin1String("apple"); }

QString adPageLink(const QString& jumpURL, const QString& uid, const QString& phone, const QString& pv,
                   const QString& v)
{
    auto e = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    // One arg call with five strings replaces the markers in a single pass. Chained calls would
    // take escapes in the values for markers: "+86" becomes "%2B86", whose "%2" would be filled by
    // the next call. jumpURL goes in unescaped.
    return QStringLiteral("%1?uid=%2&phone=%3&pv=%4&v=%5").arg(jumpURL, e(uid), e(phone), e(pv), e(v));
}

// With 3 goods drawn, row 1 gives index 0, row 3 gives index 2, and row 4 gives null.
std::shared_ptr<RechargeCellNode> DrawnGoods::goodsOfRow(int row) const
{
    if (row < 1 || row > drawn_.size())
        return nullptr;
    return drawn_.at(row - 1);
}

bool DrawnGoods::offer(const Goods& goods, bool paymentUnderWay)
{
    if (paymentUnderWay) {
        // A further list offered during the same payment replaces the waiting one; only the latest
        // is kept.
        waitingList_ = goods;
        waiting_ = true;
        return false;
    }
    drawn_ = goods;
    waiting_ = false;
    waitingList_.clear();
    return true;
}

bool DrawnGoods::paymentEnded()
{
    if (!waiting_)
        return false;
    drawn_ = waitingList_;
    waitingList_.clear();
    waiting_ = false;
    return true;
}

} // namespace RechargeListFlow
