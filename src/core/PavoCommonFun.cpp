/*
 * Answers small questions from the settings store and the packaged configuration, such as service
 * contacts, dial mode and account page addresses, and looks up host names. Text settings come
 * through PublicFunction::getLocalStringDataValue(), which does not return null for the keys used
 * here, so an emptiness test covers missing values too. The account page getters share pageUrl(),
 * which calls getRc4Pwd(); a missing password or key leaves an empty password in the address and
 * does not suppress the page. getIPWithHostName() stands apart and blocks its caller while the
 * resolver works.
 */
#include "core/PavoCommonFun.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "core/pavo_rc4.h"
#include "platform/Resources.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QVariantMap>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

Q_LOGGING_CATEGORY(lcCommon, "pavo.common")

namespace {
QString storedOr(const char* key, const QString& fallback)
{
    const QString value = PublicFunction::getLocalStringDataValue(QString::fromLatin1(key));
    return value.isEmpty() ? fallback : value;
}

QString pageUrl(const char* templateKey)
{
    const QString templ = PublicFunction::getLocalStringDataValue(QString::fromLatin1(templateKey));
    if (templ.isEmpty())
        return QString("");
    // The template is the server's text: only its literal "%@" are filled, never read as a
    // format; the values are escaped, so an account id cannot add fields to the address.
    const QString uid = QString::fromLatin1(QUrl::toPercentEncoding(PublicFunction::getLocalStringDataValue("xvid")));
    // The password is already hex digits or empty, so unlike the id it needs no percent-encoding.
    return Resources::fillTemplate(templ, {uid, PavoCommonFun::getRc4Pwd()});
}
} // namespace

QString PavoCommonFun::getCustomerPhone()
{
    // The fallback is read before storedOr() runs and may itself be "", so callers must accept an
    // empty number.
    return storedOr("kCustomerPhone", PublicFunction::getLocalStringDataValue("kCustomerServicePhone"));
}

QString PavoCommonFun::getCustomerQQ()
{
    return storedOr("kCustomerQQ", PublicFunction::getLocalStringDataValue("kCustomerServiceQQ"));
}

QString PavoCommonFun::getCustomerTime()
{
    return storedOr("kCustomerTime", QStringLiteral("9:00-18:30"));
}

int PavoCommonFun::getDefaultDialMode()
{
    const QString value = PublicFunction::getLocalStringDataValue("kDefaultDialMode").trimmed();
    // Only text is considered, so a mode stored as a number gives -1. Spaces round the digits are
    // dropped: " 2 " gives 2, while "2x" gives -1.
    bool ok = false;
    const int mode = value.toInt(&ok);
    return ok ? mode : -1;
}

QString PavoCommonFun::getRc4Pwd()
{
    const QString password = PublicFunction::getLocalStringDataValue("xvpsw");
    if (password.isEmpty())
        return QString("");
    const QVariantMap section =
        Resources::propertyList("OEMConfigure").toMap().value(QString::fromLatin1(kWebPageSecuritySection)).toMap();
    const QString key = section.value(QString::fromLatin1(kWebPagePasswordKey)).toString();
    if (key.isEmpty()) {
        qCWarning(lcCommon) << "the operator configuration has no key for the account pages' password";
        return QString("");
    }
    const QString hex = pavo_rc4::RC4Encrypt(password, key);
    return hex.isNull() ? QString("") : hex.toLower();
}

QString PavoCommonFun::getVipUrl()
{
    return pageUrl("kVIPWebURL");
}

QString PavoCommonFun::getAccountDetailUrl()
{
    return pageUrl("kAccountDetailWebURL");
}

QString PavoCommonFun::getCallLogUrl()
{
    return pageUrl("kAccountPayListWebURL");
}

QString PavoCommonFun::getWebSiteUrl()
{
    const QString named = settings::platformWebSiteUrl.value();
    return named.isEmpty() ? settings::webSiteUrl.value() : named;
}

QString PavoCommonFun::getIPWithHostName(const QString& hostName)
{
    if (hostName.isEmpty())
        return {};
    addrinfo hints{};
    // IPv4 only, to match the sockaddr_in cast below; naming one socket type keeps the resolver
    // from listing an address once per type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* answer = nullptr;
    const int rc = getaddrinfo(hostName.toUtf8().constData(), nullptr, &hints, &answer);
    if (rc != 0 || !answer) {
        qCInfo(lcCommon).noquote() << "cannot resolve" << hostName << ':' << gai_strerror(rc);
        return {};
    }
    QString dotted;
    for (const addrinfo* a = answer; a && dotted.isNull(); a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            dotted = QString::fromLatin1(text);
    }
    // The list must be released here once the lookup has succeeded; dotted holds its own copy of
    // the text and outlives it.
    freeaddrinfo(answer);
    return dotted;
}
