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
    const QDateTime now = Clock::shared().now();
    PublicFunction::setLocalIdDataValue(now.addSecs(kSeconds), endKey);
    bool isNumber = false;
    const double tipSeconds = settings::bindTipSeconds.value().toDouble(&isNumber);
    if (isNumber && tipSeconds > double(kSeconds))
        PublicFunction::setLocalIdDataValue(now.addSecs(qint64(tipSeconds)), accountKey(QString::fromLatin1(kTipsEndDateKey)));
}
