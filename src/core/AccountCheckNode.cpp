/*
 * Converts a link and its description to a keyed map and back; the description's key,
 * "checkDescriptstr", differs from its member's name.
 */
#include "core/AccountCheckNode.h"

#include "platform/KeyedArchive.h"

QVariantMap AccountCheckNode::encode() const
{
    return {{"linkURLstr", linkURLstr}, {"checkDescriptstr", descriptstr}};
}

void AccountCheckNode::decode(const QVariantMap& f)
{
    linkURLstr = KeyedArchive::text(f, "linkURLstr");
    descriptstr = KeyedArchive::text(f, "checkDescriptstr");
}
