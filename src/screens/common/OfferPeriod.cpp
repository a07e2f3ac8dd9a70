/*
 * Stores the end of an offer period under a key of the signed-in account; without an account the
 * key is empty and nothing is stored.
 */
#include "screens/common/OfferPeriod.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QString>

QString OfferPeriod::accountKey(const QString& baseKey)
{
    const QString account = settings::accountId.value();
    return account.isEmpty() ? QString() : PublicFunction::userKey(account, baseKey);
}

void OfferPeriod::startAtFirstSignIn()
{
    const QString endKey = accountKey(QString::fromLatin1(kEndDateKey));
    if (endKey.isEmpty())
        return;
    // Counted from the shared clock's present time, so every call works out a new end.
    PublicFunction::setLocalIdDataValue(Clock::shared().now().addSecs(kSeconds), endKey);
}
