/*
 * Compares two call-log rows by their date texts and reduces the outcome to -1, 0 or 1.
 */
#include "contact/RecordMegerNode.h"

int RecordMegerNode::compareWithOther(const RecordMegerNode& other) const
{
    if (other.lastDateString_.isEmpty())
        return 1;
    if (lastDateString_.isEmpty())
        return -1;
    // Text order equals time order only if the dates put the larger units first at fixed width:
    // "2024-01-09" comes before "2024-01-10".
    const int c = QString::compare(lastDateString_, other.lastDateString_);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
