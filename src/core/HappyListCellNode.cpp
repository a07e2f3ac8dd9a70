/*
 * Copies five texts to a map and back under keys equal to the member names; a key renamed in one
 * method only would break the round trip.
 */
#include "core/HappyListCellNode.h"

#include "platform/KeyedArchive.h"

QVariantMap HappyListCellNode::encode() const
{
    return {{"happyListIsNeedImage", happyListIsNeedImage},
            {"happyListJumpViewIndex", happyListJumpViewIndex},
            {"happyListSubTitle", happyListSubTitle},
            {"happyListTitle", happyListTitle},
            {"happyListCellType", happyListCellType}};
}

// Overwrites every field, so nothing set on the object before survives.
void HappyListCellNode::decode(const QVariantMap& f)
{
    happyListIsNeedImage = KeyedArchive::text(f, "happyListIsNeedImage");
    happyListJumpViewIndex = KeyedArchive::text(f, "happyListJumpViewIndex");
    happyListSubTitle = KeyedArchive::text(f, "happyListSubTitle");
    happyListTitle = KeyedArchive::text(f, "happyListTitle");
    happyListCellType = KeyedArchive::text(f, "happyListCellType");
}
