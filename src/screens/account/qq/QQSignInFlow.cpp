/*
 * Supplies what surrounds a QQ sign-in: configuration, permissions, failure texts, storing of the
 * authorisation and the request data. setAppId has to run first, because config, loginData and
 * bindData read the id it leaves and get an empty one until then. The provider's addresses are
 * read from the settings at each call.
 */
#include "screens/account/qq/QQSignInFlow.h"

#include "core/PublicFunction.h"
#include "core/RequestForm.h"
#include "core/SettingKeys.h"

#include <QUrl>

namespace QQSignInFlow {

namespace {
// A static inside a function exists from its first use, so setAppId does not depend on the order
// in which files are initialised.
QString& registeredAppId()
{
    static QString id;
    return id;
}
} // namespace

void setAppId(const QString& id) { registeredAppId() = id; }

QString appId() { return registeredAppId(); }

QQSignInConfig config()
{
    return {appId(), QUrl(settings::qqAuthorizeUrl.value()), QUrl(settings::qqTokenUrl.value()),
            QUrl(settings::qqUserInfoUrl.value())};
}

QStringList loginPermissions()
{
    return {QStringLiteral("get_simple_userinfo"), QStringLiteral("get_vip_info"), QStringLiteral("add_share")};
}

QStringList bindPermissions() { return {QStringLiteral("get_simple_userinfo"), QStringLiteral("get_vip_info")}; }

QString notLoggedInText(bool cancelled) { return QString::fromUtf8(cancelled ? kCancelledText : kFailedText); }

// Each value is tested on its own; a missing one leaves what was stored earlier in place.
void storeAuthorization(const QQSignIn& signIn)
{
    if (!signIn.openId().isEmpty())
        settings::qqLoginOpenId.setValue(signIn.openId());
    if (!signIn.accessToken().isEmpty())
        settings::qqLoginToken.setValue(signIn.accessToken());
    if (signIn.expirationDate().isValid())
        settings::qqLoginExpireDate.setValue(signIn.expirationDate());
}

QString nicknameOf(const QQUserInfoResponse& response)
{
    if (response.retCode != 0)
        return QString();
    // A successful answer that lacks the nickname also gives an empty string.
    return response.jsonResponse.value(QStringLiteral("nickname")).toString();
}

QString loginData(const QString& openId, const QString& accessToken)
{
    return RequestForm::join({{"opentype", QString::fromLatin1(kOpenType)},
                              {"appid", appId()},
                              {"openid", openId},
                              {"accesstoken", accessToken},
                              {"device_id", PublicFunction::getDeviceID()},
                              {"ptype", PublicFunction::getPlatformInfo()}});
}

// Carries the same identity as loginData without the two device fields, and puts appid before
// opentype.
QString bindData(const QString& openId, const QString& accessToken)
{
    return RequestForm::join({{"appid", appId()},
                              {"opentype", QString::fromLatin1(kOpenType)},
                              {"openid", openId},
                              {"accesstoken", accessToken}});
}

} // namespace QQSignInFlow
