/*
 * Turns a valid date into the text the record keeps.
 */
#include "contact/ContactRecordNode.h"

void ContactRecordNode::dateStringFromDate(const QDateTime& date)
{
    if (date.isValid())
        recordDateString_ = date.toLocalTime().toString(QLatin1String(kDateFormat));
}
