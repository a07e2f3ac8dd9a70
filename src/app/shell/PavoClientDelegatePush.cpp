// The application delegate's push handling (token, payloads by application state) and the
// URL callbacks other programs hand to the client (the client's own "adspace" links, the
// wallet's return). On the desktop the push channel (PushChannel) hands the token and the
// pushes in.
#include "app/shell/PavoClientDelegate.h"

#include "core/NetPhoneServerController.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "platform/HandsetServices.h"
#include "platform/NotificationCenter.h"
#include "platform/QQSignIn.h"
#include "platform/Resources.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrlQuery>

Q_DECLARE_LOGGING_CATEGORY(lcDelegate)

namespace {

QString settingText(const QString& key) { return PublicFunction::getLocalStringDataValue(key); }
using Resources::localized;

} // namespace

// ---- push ----

void PavoClientDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& token, bool alertsEnabled)
{
    QString text = QString::fromLatin1(token.toHex());
    text.remove(QLatin1Char(' ')).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    // A new token is one the platform has not heard of: it is reported like a first one, or
    // the account's pushes would go to the old one.
    const bool changed = !text.isEmpty() && text != settingText("kRemotePushDeviceToken");
    if (!text.isEmpty())
        PublicFunction::setLocalDataString(text, "kRemotePushDeviceToken");
    const bool reported = PublicFunction::getLocalDataBoolen("kRemotePushTokenReportFlag") && !changed;
    if (!reported || PublicFunction::getLocalDataBoolen("kRemotePushTokenState") != alertsEnabled) {
        PublicFunction::setLocalDataBoolen(alertsEnabled, "kRemotePushTokenState");
        handleTokenReport();
    }
}

void PavoClientDelegate::didReceiveRemoteNotification(const QVariantMap& payload)
{
    switch (PavoApplication::shared().applicationState()) {
    case ApplicationState::Active:
        if (services_.isCalling && services_.isCalling())
            return;  // nothing interrupts a call
        showPushAlertView(payload);
        break;
    case ApplicationState::Inactive:
        didResponseNotifications(payload);
        break;
    case ApplicationState::Background:
        break;
    }
}

void PavoClientDelegate::reportPush(const QString& id)
{
    // The id comes from the push: escaped on its own, it cannot add fields to the request.
    request(18, NetPhoneServerController::requestData({{"push_id", id}, {"msg_id", QString("")}, {"ext_flag", QString("")}}));
}

void PavoClientDelegate::didResponseNotifications(const QVariantMap& payloadOrLaunchOptions)
{
    if (payloadOrLaunchOptions.isEmpty())
        return;
    const QVariant launched = payloadOrLaunchOptions.value(QStringLiteral("UIApplicationLaunchOptionsRemoteNotificationKey"));
    const QVariantMap payload = launched.isValid() ? ReplyValue::map(launched) : payloadOrLaunchOptions;
    const QVariantMap redirect = ReplyValue::map(payload.value(QStringLiteral("redirect")));
    if (redirect.isEmpty() && !launched.isValid() && !payload.contains(QStringLiteral("aps")))
        return;  // launch options without a push
    HandsetServices::shared().setApplicationIconBadgeNumber(1);
    HandsetServices::shared().setApplicationIconBadgeNumber(0);
    const QString id = ReplyValue::text(redirect.value(QStringLiteral("id")));
    if (!id.isEmpty())
        reportPush(id);
    const QString type = ReplyValue::text(redirect.value(QStringLiteral("type")));
    const QString target = ReplyValue::text(redirect.value(QStringLiteral("target")));
    if (type == QLatin1String("ui") || type == QLatin1String("in")) {
        if (!accountStored())
            return;
        const QString url = ReplyValue::text(redirect.value(QStringLiteral("url")));
        const QString link = url.isEmpty() ? target : url;
        if (link.isEmpty())
            return;
        if (link.contains(QLatin1String("adspace")))
            handleCommonJumpProtocol(link);
        else
            localPageJumpWithUrl(link, 0, QString());
        return;
    }
    localPageJumpWithUrl(target, 1, QString());
}

void PavoClientDelegate::showPushAlertView(const QVariantMap& payload)
{
    HandsetServices::shared().setApplicationIconBadgeNumber(1);
    HandsetServices::shared().setApplicationIconBadgeNumber(0);
    const QVariantMap redirect = ReplyValue::map(payload.value(QStringLiteral("redirect")));
    pushType_ = ReplyValue::text(redirect.value(QStringLiteral("type")));
    pushTarget_ = ReplyValue::text(redirect.value(QStringLiteral("target")));
    const QString url = ReplyValue::text(redirect.value(QStringLiteral("url")));
    if ((pushType_ == QLatin1String("ui") || pushType_ == QLatin1String("in")) && !url.isEmpty())
        pushTarget_ = url;
    const QString id = ReplyValue::text(redirect.value(QStringLiteral("id")));
    if (!id.isEmpty())
        reportPush(id);
    const QString alert = ReplyValue::text(ReplyValue::map(payload.value(QStringLiteral("aps"))).value(QStringLiteral("alert")));
    // Its "look" follows the newest push: an older push's alert still on screen goes.
    while (ui::AlertView* older = visibleAlert(kPushAlertTag))
        older->dismissWithClickedButtonIndex(older->cancelButtonIndex(), false);
    showAlert(kPushAlertTag, localized("tip"), alert, localized("canner"), {localized("look")});
}

// ---- URL callbacks ----

bool PavoClientDelegate::openURL(const QUrl& url, const QString& sourceApplication)
{
    (void)sourceApplication;
    const QString scheme = url.scheme();
    if (scheme.compare(QLatin1String("adspace"), Qt::CaseInsensitive) == 0) {
        // From outside: one screen of a kind at most, however many links come.
        router_.handleHandedOverLink(url.toString(QUrl::FullyEncoded));
        return true;
    }
    const QString brand = settingText("kBrandId");
    if (!brand.isEmpty() && scheme.compare(brand, Qt::CaseInsensitive) == 0) {
        NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationAlixPayRechargeFininsh"), nullptr,
                                                 {{QStringLiteral("alixpayURL"), url.toString(QUrl::FullyEncoded)}});
        return true;
    }
    // The QQ sign-in's return, for the sign-in that waits for it.
    if (const QString qq = qqUrlScheme(); !qq.isEmpty() && scheme.compare(qq, Qt::CaseInsensitive) == 0)
        return QQSignIn::handleOpenURL(url);
    // A contact's shortcut: its detail over the contacts tab, for the signed-in subscriber.
    if (scheme.compare(QLatin1String(kShortcutScheme), Qt::CaseInsensitive) == 0) {
        const int id = shortcutContactID(url);
        if (id < 0) {
            qCWarning(lcDelegate) << "a contact shortcut's address that names no contact is not followed";
            return true;
        }
        if (!userIsLogined() || !accountStored())
            return true;
        if (!services_.openContactShortcut || !services_.openContactShortcut(id))
            qCInfo(lcDelegate) << "the contact of a shortcut is not in the address book:" << id;
        return true;
    }
    return true;
}

int PavoClientDelegate::shortcutContactID(const QUrl& url)
{
    if (!url.isValid() || url.scheme().compare(QLatin1String(kShortcutScheme), Qt::CaseInsensitive) != 0 ||
        url.host().compare(QLatin1String("contact"), Qt::CaseInsensitive) != 0 || !url.userInfo().isEmpty() ||
        url.port() != -1 || !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasFragment())
        return -1;
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    if (items.size() != 1 || items[0].first != QLatin1String("id"))
        return -1;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(items[0].second).hasMatch())
        return -1;
    return items[0].second.toInt();
}
