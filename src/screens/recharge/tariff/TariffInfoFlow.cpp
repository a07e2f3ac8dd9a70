/*
 * Reads the packaged tariff text and fills its placeholders from a configuration map.
 */
#include "screens/recharge/tariff/TariffInfoFlow.h"

#include "core/ReplyValue.h"
#include "platform/Resources.h"

namespace TariffInfoFlow {

QString packagedText() { return QString::fromUtf8(Resources::data(QStringLiteral("tariff"), QStringLiteral("txt"))); }

QString filled(QString text, const QVariantMap& softwareInfo)
{
    static const char* const kPlaceholders[][2] = {
        {"$[APP_NAME]$", "ios_software_name"},
        {"$[DIRECT_FEE]$", "ios_software_directcall_fee"},
        {"$[APP_WEBSITE]$", "ios_software_website"},
        {"$[BACK_FEE]$", "ios_software_backcall_fee"},
    };
    // Each pass searches the result of the one before: a product name containing "$[BACK_FEE]$"
    // would have that filled in as well.
    for (const auto& p : kPlaceholders) {
        text.replace(QString::fromLatin1(p[0]), ReplyValue::text(softwareInfo.value(QString::fromLatin1(p[1]))));
    }
    return text;
}

} // namespace TariffInfoFlow
