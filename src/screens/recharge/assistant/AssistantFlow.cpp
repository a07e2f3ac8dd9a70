/*
 * Decides the hub's rows, titles and values without keeping state; only the international code is
 * read from storage. A row's place depends on the switch, so an index must be looked up in the
 * list from rows(), not cast to Row: index 1 is Fee with the switch on and CityCode with it off.
 */
#include "screens/recharge/assistant/AssistantFlow.h"

#include "core/PublicFunction.h"

namespace AssistantFlow {

QList<Row> rows(bool featureSwitch)
{
    if (!featureSwitch)
        return {Row::Balance, Row::CityCode};
    return {Row::Balance, Row::Fee, Row::CityCode, Row::Tariff, Row::Offers};
}

const char* key(Row row)
{
    switch (row) {
    case Row::Balance: return "Query_balance";
    case Row::Fee: return "dial_assistant_fee";
    case Row::CityCode: return "dial_assistant_city_code";
    case Row::Tariff: return "tariff_info";
    case Row::Offers: return "dial_assistant_key_youhui";
    }
    return "";
}

QString cityCode(const QString& accountId)
{
    // With no account there is no per-account key to read, so the value is empty.
    if (accountId.isEmpty())
        return QString("");
    return PublicFunction::getLocalStringDataValue(PublicFunction::userKey(accountId, QString::fromLatin1(kCityCodeKey)));
}

QString value(Row row, const QString& accountId)
{
    switch (row) {
    case Row::CityCode: return cityCode(accountId);
    case Row::Tariff: return QString::fromUtf8(kTariffValue);
    default: return QString("");
    }
}

} // namespace AssistantFlow
