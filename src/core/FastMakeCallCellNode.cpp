/*
 * Turns three texts into a keyed map and back; encode() and decode() must name the same keys for a
 * round trip.
 */
#include "core/FastMakeCallCellNode.h"

#include "platform/KeyedArchive.h"

QVariantMap FastMakeCallCellNode::encode() const
{
    return {{"fastNameStr", fastNameStr}, {"fastTimerStr", fastTimerStr}, {"fastTitleStr", fastTitleStr}};
}

void FastMakeCallCellNode::decode(const QVariantMap& f)
{
    fastNameStr = KeyedArchive::text(f, "fastNameStr");
    fastTimerStr = KeyedArchive::text(f, "fastTimerStr");
    fastTitleStr = KeyedArchive::text(f, "fastTitleStr");
}
