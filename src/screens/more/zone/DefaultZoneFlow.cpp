/*
 * Keeps one text per account and mode in local storage; reading and writing both build their key
 * through key(), so they meet at the same entry.
 */
#include "screens/more/zone/DefaultZoneFlow.h"

#include "core/AccountRecord.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"

namespace {

QString accountId() { return settings::accountId.value(); }

} // namespace

QString DefaultZoneFlow::key(bool isSetCityCode, const QString& accountId)
{
    return PublicFunction::userKey(accountId, QString::fromLatin1(isSetCityCode ? kUserDefaultCityCode : kUserDefaultZone));
}

QString DefaultZoneFlow::stored(bool isSetCityCode)
{
    const QString id = accountId();
    return id.isEmpty() ? QString("") : PublicFunction::getLocalStringDataValue(key(isSetCityCode, id));
}

bool DefaultZoneFlow::store(bool isSetCityCode, const QString& text)
{
    const QString id = accountId();
    if (id.isEmpty())
        return false;
    // A null text is swapped for an empty one, so the setter is never handed a null string.
    PublicFunction::setLocalDataString(text.isNull() ? QString("") : text, key(isSetCityCode, id));
    return true;
}
