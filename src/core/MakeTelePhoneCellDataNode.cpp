/*
 * Writes an entry to a map and reads it back, under keys that partly differ from the member names.
 */
#include "core/MakeTelePhoneCellDataNode.h"

#include "platform/KeyedArchive.h"

QVariantMap MakeTelePhoneCellDataNode::encode() const
{
    // For example, name is stored as "appName"; decode() relies on these exact spellings.
    return {{"appName", name}, {"rightTitle", title}, {"rightSubTitle", subtitle},
            {"isRecommondCells", isRecommondCell}, {"isshow", isshow}};
}

void MakeTelePhoneCellDataNode::decode(const QVariantMap& f)
{
    name = KeyedArchive::text(f, "appName");
    title = KeyedArchive::text(f, "rightTitle");
    subtitle = KeyedArchive::text(f, "rightSubTitle");
    isRecommondCell = KeyedArchive::text(f, "isRecommondCells");
    isshow = KeyedArchive::text(f, "isshow");
}
