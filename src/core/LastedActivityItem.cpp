/*
 * Converts an entry to a keyed map and back. Both directions take their keys from the same
 * constants, so writing and reading cannot drift apart.
 */
#include "core/LastedActivityItem.h"

#include "platform/KeyedArchive.h"

namespace {
// These strings are the stored format: after a change here, decode() no longer finds that field in
// maps written earlier.
const char* const kTitle = "dialAcitemTitle";
const char* const kDesc = "dialAcitemDesc";
const char* const kJumpUrl = "dialAcitemJumpUrl";
const char* const kNotRechargeUrl = "dialAcitemNotRechargeUrl";
const char* const kWaitRechargeUrl = "dialAcitemWaitRechargeUrl";
const char* const kRechargeUrl = "dialAcitemRechargeUrl";
const char* const kHiden = "dialAcitemHiden";
} // namespace

QVariantMap LastedActivityItem::encode() const
{
    return {{kTitle, itemTitle},
            {kDesc, itemDesc},
            {kJumpUrl, itemJumpUrl},
            {kNotRechargeUrl, itemNotRechargeUrl},
            {kWaitRechargeUrl, itemWaitRechargeUrl},
            {kRechargeUrl, itemRechargeUrl},
            {kHiden, itemHiden}};
}

void LastedActivityItem::decode(const QVariantMap& f)
{
    itemTitle = KeyedArchive::text(f, kTitle);
    itemDesc = KeyedArchive::text(f, kDesc);
    itemJumpUrl = KeyedArchive::text(f, kJumpUrl);
    itemNotRechargeUrl = KeyedArchive::text(f, kNotRechargeUrl);
    itemWaitRechargeUrl = KeyedArchive::text(f, kWaitRechargeUrl);
    itemRechargeUrl = KeyedArchive::text(f, kRechargeUrl);
    itemHiden = KeyedArchive::text(f, kHiden);
    // Not part of the map, so it is reset by hand; a reused object would otherwise keep its former
    // value.
    itemJumpType = 0;
}
