/*
 * Turns a goods record into a keyed map and back, and compares two records. encode() and decode()
 * share their key names as plain literals, so a field added or renamed must change in both, and in
 * the comparison if it should count there. Comparing is not read-only: it may rewrite null texts
 * in both records.
 */
#include "core/RechargeCellNode.h"

#include "platform/KeyedArchive.h"

// Texts start as "" rather than null, the price included, so two fresh records compare equal.
RechargeCellNode::RechargeCellNode()
    : totalFlagStr(""), nameStr(""), bidStr(""), desStr(""), appleIdStr(""), goodsTypeStr(""), priceNumStr(""),
      recommendFlag(""), jumpURL(""), adImageURL(""), jumpFlag(""), minuteStr("")
{
}

QVariantMap RechargeCellNode::encode() const
{
    return {
        {"totalFlagStr", totalFlagStr}, {"nameStr", nameStr},         {"goodsID", goodsID},
        {"bidStr", bidStr},             {"desStr", desStr},           {"buyLimit", buyLimit},
        {"appleIdStr", appleIdStr},     {"sortID", sortID},           {"goodsTypeStr", goodsTypeStr},
        {"priceNumStr", priceNumStr},   {"recommendFlag", recommendFlag}, {"jumpURL", jumpURL},
        {"adImageURL", adImageURL},     {"jumpFlag", jumpFlag},       {"minuteStr", minuteStr},
    };
}

void RechargeCellNode::decode(const QVariantMap& f)
{
    using namespace KeyedArchive;
    totalFlagStr = text(f, "totalFlagStr");
    nameStr = text(f, "nameStr");
    goodsID = int32(f, "goodsID");
    bidStr = text(f, "bidStr");
    desStr = text(f, "desStr");
    buyLimit = int32(f, "buyLimit");
    appleIdStr = text(f, "appleIdStr");
    sortID = int32(f, "sortID");
    goodsTypeStr = text(f, "goodsTypeStr");
    priceNumStr = text(f, "priceNumStr");
    recommendFlag = text(f, "recommendFlag");
    jumpURL = text(f, "jumpURL");
    adImageURL = text(f, "adImageURL");
    jumpFlag = text(f, "jumpFlag");
    minuteStr = text(f, "minuteStr");
}

namespace {
void normalise(RechargeCellNode& n)
{
    // The pointers reach into the record itself, so the change outlasts the comparison.
    // priceNumStr is left out on purpose of the null test below, which must still tell a null
    // price from an empty one.
    for (QString* s : {&n.totalFlagStr, &n.nameStr, &n.bidStr, &n.desStr, &n.appleIdStr, &n.goodsTypeStr,
                       &n.recommendFlag, &n.jumpURL, &n.adImageURL, &n.jumpFlag, &n.minuteStr}) {
        if (s->isEmpty())
            *s = QString("");
    }
}
} // namespace

bool RechargeCellNode::isEqualRechargeCell(RechargeCellNode& o)
{
    normalise(*this);
    normalise(o);
    // With a null price a record is unequal even to itself; an empty but non-null price equals
    // another such price.
    return totalFlagStr == o.totalFlagStr && nameStr == o.nameStr && goodsID == o.goodsID && bidStr == o.bidStr &&
           desStr == o.desStr && buyLimit == o.buyLimit && appleIdStr == o.appleIdStr && sortID == o.sortID &&
           goodsTypeStr == o.goodsTypeStr && !priceNumStr.isNull() && !o.priceNumStr.isNull() &&
           priceNumStr == o.priceNumStr && recommendFlag == o.recommendFlag && jumpFlag == o.jumpFlag &&
           adImageURL == o.adImageURL && minuteStr == o.minuteStr && jumpURL == o.jumpURL;
}
