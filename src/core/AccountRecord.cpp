#include "core/AccountRecord.h"

#include "core/PublicFunction.h"
#include "core/pavo_md5.h"

#include <QUrl>

bool AccountRecord::isSignedIn()
{
    return !PublicFunction::getLocalStringDataValue(kAccountId).isEmpty() &&
           !PublicFunction::getLocalStringDataValue(kPassword).isEmpty();
}

void AccountRecord::removeSignInKeys()
{
    for (const char* key : {kMobile, kEmail, kAccountId, kPassword})
        PublicFunction::setLocalDataString(QString(), key);
}

void AccountRecord::setCountry(const QString& code, const QString& name)
{
    PublicFunction::setLocalDataString(code, kCountryCode);
    PublicFunction::setLocalDataString(name, kCountryName);
    PublicFunction::setLocalDataBoolen(code == QLatin1String(kChinaCode), kIsChinaAccount);
}

void AccountRecord::writeBalanceKeys(const QVariantMap& reply)
{
    if (reply.contains(QStringLiteral("first")))
        PublicFunction::setLocalIdDataValue(reply.value(QStringLiteral("first")), kFirstLoginFlag);
    const QVariant balance = reply.contains(QStringLiteral("basicbalance")) ? reply.value(QStringLiteral("basicbalance"))
                                                                             : reply.value(QStringLiteral("balance"));
    PublicFunction::setLocalIdDataValue(balance, kLoginBalance);
}

int AccountRecord::packagedDialMode(const QString& configured)
{
    if (configured == QLatin1String("back"))
        return 0;
    if (configured == QLatin1String("direct"))
        return 1;
    if (configured == QLatin1String("auto"))
        return 2;
    return 3;
}

int AccountRecord::serverFirstDialMode(int serverDefault, int packaged)
{
    return serverDefault >= 0 && serverDefault <= 3 ? serverDefault : packaged;
}

QString AccountRecord::requestAccount(const QString& account, const QString& countryCode)
{
    if (countryCode == QLatin1String(kChinaCode))
        return account;
    // Only the unreserved characters stay as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(account));
}

QString AccountRecord::loginRequestData(const QString& account, const QString& password)
{
    return QStringLiteral("account=%1&passwd=%2&ptype=%3&netmode=%4")
        .arg(account, pavo_md5::shareUtility().md5(password), PublicFunction::getPlatformInfo(),
             PublicFunction::getCurrentPhoneNetMode());
}
