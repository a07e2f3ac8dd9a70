#include "screens/more/zone/DefaultZoneFlow.h"

#include "core/AccountRecord.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"

#include <algorithm>

namespace {

QString accountId() { return settings::accountId.value(); }

bool isAreaCode(const QString& text)
{
    if (text.size() < 3 || text.size() > 4 || text.front() != QLatin1Char('0'))
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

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

QString DefaultZoneFlow::problem(bool isSetCityCode, const QString& text)
{
    if (isSetCityCode || text.isEmpty() || isAreaCode(text))
        return QString();
    return QString::fromUtf8(kBadAreaCodeText);
}

bool DefaultZoneFlow::store(bool isSetCityCode, const QString& text)
{
    const QString id = accountId();
    if (id.isEmpty() || !problem(isSetCityCode, text).isNull())
        return false;
    PublicFunction::setLocalDataString(text.isNull() ? QString("") : text, key(isSetCityCode, id));
    return true;
}
