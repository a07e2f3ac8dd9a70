/*
 * Turns a pay type into a map of four texts and back for archiving; the key spellings in encode()
 * and decode() must stay identical, or a stored field is no longer found.
 */
#include "core/PayTypeNode.h"

#include "platform/KeyedArchive.h"

QVariantMap PayTypeNode::encode() const
{
    return {{"descStr", descStr}, {"payKindStr", payKindStr}, {"payTypeStr", payTypeStr},
            {"leftIconImageName", leftIconImageName}};
}

void PayTypeNode::decode(const QVariantMap& f)
{
    descStr = KeyedArchive::text(f, "descStr");
    payKindStr = KeyedArchive::text(f, "payKindStr");
    payTypeStr = KeyedArchive::text(f, "payTypeStr");
    leftIconImageName = KeyedArchive::text(f, "leftIconImageName");
}

bool PayTypeNode::isEqualPayTypeCell(const PayTypeNode& o) const
{
    return descStr == o.descStr && payKindStr == o.payKindStr && payTypeStr == o.payTypeStr;
}
