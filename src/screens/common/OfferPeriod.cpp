#include "screens/common/OfferPeriod.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QString>

void OfferPeriod::startAtFirstSignIn()
{
    const QString account = settings::accountId.value();
    if (account.isEmpty())
        return;
    const QDateTime now = Clock::shared().now();
    PublicFunction::setLocalIdDataValue(now.addSecs(kSeconds), PublicFunction::userKey(account, QString::fromLatin1(kEndDateKey)));
    bool isNumber = false;
    const double tipSeconds = PublicFunction::getLocalIdDataValue(QString::fromLatin1(kTipsEndTimeKey)).toDouble(&isNumber);
    if (isNumber && tipSeconds > double(kSeconds))
        PublicFunction::setLocalIdDataValue(now.addSecs(qint64(tipSeconds)),
                                            PublicFunction::userKey(account, QString::fromLatin1(kTipsEndDateKey)));
}
