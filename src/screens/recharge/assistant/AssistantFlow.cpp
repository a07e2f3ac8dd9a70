#include "screens/recharge/assistant/AssistantFlow.h"

#include "core/PublicFunction.h"

#include <QRegularExpression>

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
    if (accountId.isEmpty())
        return QString("");
    return PublicFunction::getLocalStringDataValue(PublicFunction::userKey(accountId, QString::fromLatin1(kCityCodeKey)));
}

QString tariffTeaser(const QVariantMap& softwareInfo)
{
    static const QRegularExpression leadingRate(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)"));
    QString lowest;
    double lowestValue = 0;
    for (const char* key : {"ios_software_backcall_fee", "ios_software_directcall_fee"}) {
        const QRegularExpressionMatch m = leadingRate.match(softwareInfo.value(QString::fromLatin1(key)).toString());
        if (!m.hasMatch())
            continue;
        const double v = m.captured(1).toDouble();
        if (lowest.isEmpty() || v < lowestValue) {
            lowest = m.captured(1);
            lowestValue = v;
        }
    }
    return lowest.isEmpty() ? QString("") : QString::fromUtf8(kTariffFormat).arg(lowest);
}

QString value(Row row, const QString& accountId, const QVariantMap& softwareInfo)
{
    switch (row) {
    case Row::CityCode: return cityCode(accountId);
    case Row::Tariff: return tariffTeaser(softwareInfo);
    default: return QString("");
    }
}

} // namespace AssistantFlow
