/*
 * Checks how the record classes are stored and restored through ArchivedList. A record becomes a
 * property-list archive holding its class name and fields, and unarchive<T>() turns that back into
 * a shared pointer, which is null when the class differs. Some tests read the raw archive to pin
 * the stored key names, others make the full round trip, alone or in lists. The last test covers
 * the records' own comparison functions, whose treatment of missing values the round-trip checks
 * also depend on.
 */
#include "core/AccountCheckNode.h"
#include "core/ArchivedList.h"
#include "core/FastMakeCallCellNode.h"
#include "core/HappyListCellNode.h"
#include "core/MakeTelePhoneCellDataNode.h"
#include "core/PayTypeNode.h"
#include "core/RechargeCellNode.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Reads the archive without unarchive(), so a key renamed on both the writing and the reading side
// still fails here, where a round trip would pass.
QVariantMap archivedFields(const QByteArray& archive)
{
    return PropertyList::parse(archive).toMap();
}
} // namespace

TEST(ArchivedEntries, ArchiveKeysAreTheStoredNames)
{
    AccountCheckNode check;
    check.linkURLstr = "http://x";
    check.descriptstr = "info";
    MakeTelePhoneCellDataNode earn;
    earn.name = "app";
    earn.isRecommondCell = "y";

    struct Case {
        QByteArray archive;
        const char* className;
        const char* key;
        const char* value;
    };
    // Stored keys are not always the member names: descriptstr is kept as checkDescriptstr, name
    // as appName and isRecommondCell as isRecommondCells. The "n" for isshow is a default, since
    // the test never sets it.
    const Case cases[] = {
        {ArchivedList::archive(check), "AccountCheckNode", "checkDescriptstr", "info"},
        {ArchivedList::archive(check), "AccountCheckNode", "linkURLstr", "http://x"},
        {ArchivedList::archive(earn), "MakeTelePhoneCellDataNode", "appName", "app"},
        {ArchivedList::archive(earn), "MakeTelePhoneCellDataNode", "isRecommondCells", "y"},
        {ArchivedList::archive(earn), "MakeTelePhoneCellDataNode", "isshow", "n"},
    };
    for (const Case& c : cases) {
        const QVariantMap m = archivedFields(c.archive);
        EXPECT_EQ(m.value("$class").toString(), c.className);
        EXPECT_EQ(m.value(c.key).toString(), c.value) << c.key;
    }
    // Renaming a member must leave its stored key alone, or archives already written lose that
    // field on reading.
    EXPECT_FALSE(archivedFields(ArchivedList::archive(check)).contains("descriptstr"));
}

TEST(ArchivedEntries, EveryRecordRoundTrips)
{
    RechargeCellNode goods;
    goods.nameStr = QString::fromUtf8("100元");
    // A negative id and the largest 32-bit value show that numbers keep their sign and full range.
    goods.goodsID = -7;
    goods.buyLimit = 3;
    goods.sortID = 2147483647;
    goods.priceNumStr = "99.5";
    goods.jumpFlag = "y";
    auto g = ArchivedList::unarchive<RechargeCellNode>(ArchivedList::archive(goods));
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->isEqualRechargeCell(goods));
    EXPECT_EQ(g->goodsID, -7);
    EXPECT_EQ(g->sortID, 2147483647);

    PayTypeNode pay;
    pay.descStr = "wallet";
    pay.payKindStr = "701";
    pay.payTypeStr = "alipay";
    pay.leftIconImageName = "pay_icon";
    auto p = ArchivedList::unarchive<PayTypeNode>(ArchivedList::archive(pay));
    ASSERT_TRUE(p);
    // Checked on its own because isEqualPayTypeCell() ignores the icon name, so the comparison
    // below would pass even if it were lost.
    EXPECT_EQ(p->leftIconImageName, "pay_icon");
    EXPECT_TRUE(p->isEqualPayTypeCell(pay));

    FastMakeCallCellNode fast;
    fast.fastTimerStr = "10:00";
    EXPECT_EQ(ArchivedList::unarchive<FastMakeCallCellNode>(ArchivedList::archive(fast))->fastTimerStr, "10:00");
    HappyListCellNode happy;
    happy.happyListJumpViewIndex = "518";
    EXPECT_EQ(ArchivedList::unarchive<HappyListCellNode>(ArchivedList::archive(happy))->happyListJumpViewIndex, "518");

    // Lists keep order and skip what is not an archive of the class.
    QList<std::shared_ptr<PayTypeNode>> list{std::make_shared<PayTypeNode>(pay), std::make_shared<PayTypeNode>()};
    QVariantList stored = ArchivedList::archiveAll(list);
    // The stored list becomes pay, junk, blank record, fast. Reading it as PayTypeNode drops the
    // second and fourth and leaves two, so a record with nothing set still counts as an entry.
    stored.insert(1, QByteArray("junk"));
    stored.append(ArchivedList::archive(fast));
    const auto back = ArchivedList::unarchiveAll<PayTypeNode>(stored);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0]->descStr, "wallet");
}

TEST(ArchivedEntries, MissingKeysLeaveFieldsEmptyAndUnknownKeysAreIgnored)
{
    // An archive written by another version: one key fewer, one more.
    const QByteArray archive = KeyedArchive::archive("RechargeCellNode", {{"nameStr", "n"}, {"futureField", 1}});
    auto r = ArchivedList::unarchive<RechargeCellNode>(archive);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->nameStr, "n");
    // A missing text comes back null, not empty, and a missing number comes back 0. The difference
    // matters for priceNumStr, which compares differently when null.
    EXPECT_TRUE(r->desStr.isNull());
    EXPECT_EQ(r->goodsID, 0);
    // The archive itself is readable, but its class name is RechargeCellNode, so asking for
    // another class gives null.
    EXPECT_FALSE(ArchivedList::unarchive<PayTypeNode>(archive));
}

TEST(ArchivedEntries, GoodsAndPayTypeEquality)
{
    RechargeCellNode a, b;
    a.desStr = QString();  // missing
    b.desStr = "";
    EXPECT_TRUE(a.isEqualRechargeCell(b));
    EXPECT_FALSE(a.desStr.isNull());  // normalised in place

    // Each change touches one field, so a failure names the field the comparison overlooks.
    struct Change {
        const char* what;
        std::function<void(RechargeCellNode&)> apply;
    };
    const Change changes[] = {
        {"name", [](RechargeCellNode& n) { n.nameStr = "x"; }},
        {"goodsID", [](RechargeCellNode& n) { n.goodsID = 1; }},
        {"price", [](RechargeCellNode& n) { n.priceNumStr = "1"; }},
        {"price missing", [](RechargeCellNode& n) { n.priceNumStr = QString(); }},
        {"minutes", [](RechargeCellNode& n) { n.minuteStr = "5"; }},
        {"jumpURL", [](RechargeCellNode& n) { n.jumpURL = "u"; }},
    };
    for (const Change& c : changes) {
        // A fresh pair is made for each change, because the comparison can write to its records
        // and one case must not carry into the next.
        RechargeCellNode x, y;
        c.apply(y);
        EXPECT_FALSE(x.isEqualRechargeCell(y)) << c.what;
    }
    // A missing price is equal to nothing: two entries archived without one differ.
    RechargeCellNode unpriced, alsoUnpriced;
    unpriced.priceNumStr = alsoUnpriced.priceNumStr = QString();
    EXPECT_FALSE(unpriced.isEqualRechargeCell(alsoUnpriced));
    // The comparison is not reflexive: an entry with a null price doesn't even match itself, so a
    // search by equality can't find it.
    EXPECT_FALSE(unpriced.isEqualRechargeCell(unpriced));

    PayTypeNode p, q;
    p.descStr = q.descStr = "d";
    p.leftIconImageName = "one";
    q.leftIconImageName = "two";
    // Entries that differ only in their icon count as the same pay type.
    EXPECT_TRUE(p.isEqualPayTypeCell(q));
    q.payTypeStr = "other";
    EXPECT_FALSE(p.isEqualPayTypeCell(q));
}
