/*
 * Builds the map for an outgoing feedback message and reads the entries and contact text shown
 * with it. The account and device values are fetched at each call, so a message carries those
 * current when it is built.
 */
#include "screens/more/feedback/FeedbackFlow.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"

namespace FeedbackFlow {

QVariantMap message(const QString& content)
{
    const QVariantMap contact{{QStringLiteral("uid"), settings::accountId.value()},
                              {QStringLiteral("手机号"), settings::mobile.value()}};
    return {{QStringLiteral("content"), content},
            {QStringLiteral("remark"), QVariantMap{{QStringLiteral("mac地址"), PublicFunction::getDeviceID()}}},
            {QStringLiteral("contact"), contact}};
}

bool isDevReply(const QVariantMap& entry) { return entry.value(QStringLiteral("type")).toString() == QLatin1String(kDevReply); }

QString contactRowText(const QString& contactDetails)
{
    // Both values go into one arg() call, so a "%1" typed in the contact details is not taken for
    // a placeholder.
    return QStringLiteral("%1 : %2").arg(Resources::localized("Your contact information"), contactDetails);
}

} // namespace FeedbackFlow
