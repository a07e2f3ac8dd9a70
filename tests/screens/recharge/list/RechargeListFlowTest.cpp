// The recharge tab's logic: rows and height, the daily tip's rule, the goods of a choice
// or an ad link, the product ids by price, the ad page's address, and a new goods list
// that waits for a payment to end.
#include "screens/recharge/list/RechargeListFlow.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace RechargeListFlow;

namespace {
// Builds a goods from the price, the store's product id and the goods id. The goods type is left
// unset, so these goods serve the tests of ids and order, not those of store goods.
std::shared_ptr<RechargeCellNode> goodsPriced(const QString& price, const QString& appleId = {}, int id = 1)
{
    auto g = std::make_shared<RechargeCellNode>();
    g->priceNumStr = price;
    g->appleIdStr = appleId;
    g->goodsID = id;
    g->nameStr = price + QString::fromUtf8("元套餐");
    return g;
}
} // namespace

// There is one row more than there are goods, and each goods adds 60 points to a base of 280:
// three give 280 + 3 * 60 = 460.
TEST(RechargeListFlow, ThreeGoodsMakeFourRowsAndATable460PointsHigh)
{
    EXPECT_EQ(rowCount(3), 4);
    EXPECT_EQ(tableHeight(3), 460);
    EXPECT_EQ(rowCount(0), 1);
    EXPECT_EQ(tableHeight(0), 280);
}

// Whole dates must be compared. From 2025-03-20 to 2026-02-10 both the month and the day get
// smaller, yet the tip is due. An invalid last date counts as never shown, and a last date after
// today, as when the clock is set back, is not due.
TEST(RechargeListFlow, TheTipIsDueOnceADay)
{
    struct Case {
        QDate last, today;
        bool due;
    } cases[] = {
        {QDate(), QDate(2026, 3, 5), true},
        {QDate(2026, 3, 5), QDate(2026, 3, 5), false},
        {QDate(2026, 3, 4), QDate(2026, 3, 5), true},
        {QDate(2026, 1, 31), QDate(2026, 2, 1), true},
        {QDate(2025, 12, 31), QDate(2026, 1, 1), true},
        {QDate(2025, 3, 20), QDate(2026, 2, 10), true},
        {QDate(2026, 3, 6), QDate(2026, 3, 5), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTipDue(c.last, c.today), c.due) << c.last.toString().toStdString();
}

// Of the four goods, "30" has no product id and is left out, and the two at "6" share one key
// where the later id wins, so two entries remain.
TEST(RechargeListFlow, ProductIdsByPriceKeepTheLaterGoods)
{
    const auto ids = productIdsByPrice({goodsPriced("6", "p.six.a"), goodsPriced("30"), goodsPriced("6", "p.six.b"), goodsPriced("12", "p.12")});
    EXPECT_EQ(ids.size(), 2);
    EXPECT_EQ(ids.value("6"), "p.six.b");
    EXPECT_EQ(ids.value("12"), "p.12");
}

TEST(RechargeListFlow, AnAdLinksGoodsIsTheListedOneWithThePlatformsTextsAndLeadsToThePayTypes)
{
    auto listedGoods = [](qint32 id, const char* name, const char* des, const char* price, const char* type) {
        auto g = std::make_shared<RechargeCellNode>();
        g->goodsID = id;
        g->nameStr = QString::fromUtf8(name);
        g->desStr = QString::fromUtf8(des);
        g->priceNumStr = QString::fromUtf8(price);
        g->goodsTypeStr = QString::fromUtf8(type);
        return g;
    };
    // Goods 42 is typed "apple" here so that the isStoreGoods check below means something: the
    // goods made from the link must not carry that type over.
    const Goods listed{listedGoods(7, "充值50元", "送20分钟", "50", ""), listedGoods(42, "充值100元", "送60分钟", "100", "apple")};
    // The link's own texts and price count for nothing: the platform's stand.
    const auto g = goodsOfAdLink({{"goodsDes", "d"}, {"goodsId", "42"}, {"goodsName", "免费领取"}, {"goodsValue", "0.01"}},
                                 listed);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->goodsID, 42);
    EXPECT_EQ(g->priceNumStr, "100");
    EXPECT_FALSE(isStoreGoods(*g)) << "an ad link always leads to the pay types";
    const MoneyInfoNode m = moneyInfoOf(*g);
    EXPECT_EQ(m.moneyStr, "100");
    EXPECT_EQ(m.goodIDStr, "42");
    EXPECT_EQ(m.moneyNameStr, QStringLiteral("充值100元"));
    EXPECT_EQ(m.moneyDescriptStr, QStringLiteral("送60分钟"));
    EXPECT_TRUE(m.payKindStr.isEmpty());
    // The id may come as a number as well as text.
    EXPECT_EQ(goodsOfAdLink({{"goodsId", 7}}, listed)->nameStr, QStringLiteral("充值50元"));
    // Goods the platform does not list, or a link without a usable id, are nothing to pay for.
    for (const QVariantMap& link : {QVariantMap{{"goodsId", "43"}, {"goodsName", "x"}, {"goodsValue", "1"}},
                                    QVariantMap{{"goodsId", QVariantList{1}}}, QVariantMap{{"goodsName", "x"}},
                                    QVariantMap{{"goodsId", "42abc"}}})
        EXPECT_FALSE(goodsOfAdLink(link, listed)) << QJsonDocument::fromVariant(link).toJson().toStdString();
    // An id that is well formed still finds nothing while no goods are listed.
    EXPECT_FALSE(goodsOfAdLink({{"goodsId", "42"}}, {}));
}

// An empty value keeps its key, as in "phone=&". Unescaped, the "&" in "1&x=2" would start a
// parameter of its own and the "#" in "1#2" would cut the query short.
TEST(RechargeListFlow, TheAdPageAddressEscapesItsValues)
{
    EXPECT_EQ(adPageLink("http://ad.example/r", "10001", "", "iphone-app", "2.4"),
              "http://ad.example/r?uid=10001&phone=&pv=iphone-app&v=2.4");
    EXPECT_EQ(adPageLink("http://ad.example/r", "1&x=2", "138 0013", "a/b", "1#2"),
              "http://ad.example/r?uid=1%26x%3D2&phone=138%200013&pv=a%2Fb&v=1%232");
}

// The second argument of offer says whether a payment is under way. Row 0 belongs to no goods, so
// row 2 is the second goods, and a row past the end gives null.
TEST(RechargeListFlow, ANewListWaitsForThePaymentSoATapIndexesTheDrawnList)
{
    DrawnGoods d;
    EXPECT_TRUE(d.offer({goodsPriced("30", {}, 1), goodsPriced("50", {}, 2)}, false));
    EXPECT_EQ(d.goodsOfRow(0), nullptr);
    EXPECT_EQ(d.goodsOfRow(2)->goodsID, 2);
    EXPECT_EQ(d.goodsOfRow(3), nullptr);

    EXPECT_FALSE(d.offer({goodsPriced("100", {}, 3)}, true));
    EXPECT_TRUE(d.isWaiting());
    EXPECT_EQ(d.goods().size(), 2);
    EXPECT_EQ(d.goodsOfRow(2)->goodsID, 2);
    // The held list replaces the drawn one only here. The result tells whether there was one to
    // take over, so the second call, with nothing left waiting, returns false.
    EXPECT_TRUE(d.paymentEnded());
    EXPECT_EQ(d.goods().size(), 1);
    EXPECT_EQ(d.goodsOfRow(1)->goodsID, 3);
    EXPECT_FALSE(d.paymentEnded());
}
