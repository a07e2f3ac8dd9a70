/*
 * Stores and reports the push token, and turns an incoming push into an alert, a desktop
 * notification or a page opened by the router. A push from the desktop channel enters at
 * deliverRemoteNotification, which passes it to didReceiveRemoteNotification while the application
 * is active and otherwise tries a notification. A click there leads to didResponseNotifications
 * with its own payload. The alert instead leaves its type and target in pushType_ and pushTarget_
 * until a button is pressed, so those two members describe the newest alert.
 */
#include "app/shell/PushMessages.h"

#include "app/shell/PageRouter.h"
#include "app/shell/PavoApplication.h"
#include "core/SettingKeys.h"
#include "core/NetPhoneServerController.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "platform/DesktopNotifier.h"
#include "platform/HandsetServices.h"
#include "platform/Resources.h"
#include "ui/Window.h"

namespace {

using Resources::localized;

} // namespace

void PushMessages::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& token, bool alertsEnabled)
{
    QString text = QString::fromLatin1(token.toHex());
    text.remove(QLatin1Char(' ')).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    // A new token is one the platform has not heard of: it is reported like a first one, or
    // the account's pushes would go to the old one.
    const bool changed = !text.isEmpty() && text != settings::remotePushDeviceToken.value();
    // An empty token leaves the stored one in place and does not count as a change, though a
    // changed alert permission can still cause a report below.
    if (!text.isEmpty())
        settings::remotePushDeviceToken.setValue(text);
    // The flag speaks for the stored token only, so a new token overrides it. With the same token
    // and the flag set, turning alerts from on to off still reports once, as the state differs.
    const bool reported = settings::remotePushTokenReportFlag.value() && !changed;
    if (!reported || settings::remotePushTokenState.value() != alertsEnabled) {
        settings::remotePushTokenState.setValue(alertsEnabled);
        shell_.reportPushToken();
    }
}

void PushMessages::didReceiveRemoteNotification(const QVariantMap& payload)
{
    // Active shows the alert, and Inactive counts as a tap and opens the page at once. Background
    // opens nothing here; deliverRemoteNotification handles that state itself.
    switch (PavoApplication::shared().applicationState()) {
    case ApplicationState::Active:
        if (shell_.isCalling())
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

void PushMessages::reportPush(const QString& id)
{
    // The id comes from the push: escaped on its own, it cannot add fields to the request.
    const QString data = NetPhoneServerController::requestData(
        {{"push_id", id}, {"msg_id", QString("")}, {"ext_flag", QString("")}});
    shell_.sendRequest(18, {{QStringLiteral("data"), data}});
}

void PushMessages::didResponseNotifications(const QVariantMap& payloadOrLaunchOptions)
{
    if (payloadOrLaunchOptions.isEmpty())
        return;
    // Two shapes arrive here: launch options that wrap the push under this key, or the push
    // itself. Both are reduced to payload.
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
    // The push has been reported by now, so one that leads nowhere below still counts as opened.
    const QString type = ReplyValue::text(redirect.value(QStringLiteral("type")));
    const QString target = ReplyValue::text(redirect.value(QStringLiteral("target")));
    if (type == QLatin1String("ui") || type == QLatin1String("in")) {
        if (!shell_.accountStored())
            return;
        const QString url = ReplyValue::text(redirect.value(QStringLiteral("url")));
        // The address wins over the target when both are given; showPushAlertView applies the same
        // order.
        const QString link = url.isEmpty() ? target : url;
        if (link.isEmpty())
            return;
        if (link.contains(QLatin1String("adspace")))
            router_.handleCommonJumpProtocol(link);
        else
            router_.localPageJumpWithUrl(link, 0, QString());
        return;
    }
    // Other types, an empty one included, open their target without a stored account. The alert's
    // button is stricter and follows only "url" here.
    router_.localPageJumpWithUrl(target, 1, QString());
}

void PushMessages::showPushAlertView(const QVariantMap& payload)
{
    HandsetServices::shared().setApplicationIconBadgeNumber(1);
    HandsetServices::shared().setApplicationIconBadgeNumber(0);
    const QVariantMap redirect = ReplyValue::map(payload.value(QStringLiteral("redirect")));
    // Kept in members because the button is pressed after this method has returned, when the
    // payload is gone.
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
    while (ui::AlertView* older = ui::AlertView::visibleAlert(kPushAlertTag))
        older->dismissWithClickedButtonIndex(older->cancelButtonIndex(), false);
    auto* pushAlert = new ui::AlertView(localized("tip"), alert, this, localized("canner"), {localized("look")});
    pushAlert->setTag(kPushAlertTag);
    pushAlert->show();
}

void PushMessages::alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex)
{
    // Index 1 is "look", the one button after the cancel button; the tag keeps out alerts that are
    // not push alerts.
    if (alert->tag() != kPushAlertTag || buttonIndex != 1)
        return;
    if (pushType_ == QLatin1String("ui") || pushType_ == QLatin1String("in")) {
        if (!shell_.accountStored() || pushTarget_.isEmpty())
            return;
        if (pushTarget_.contains(QLatin1String("adspace")))
            router_.handleCommonJumpProtocol(pushTarget_);
        else
            router_.localPageJumpWithUrl(pushTarget_, 0, QString());
    } else if (pushType_ == QLatin1String("url")) {
        router_.localPageJumpWithUrl(pushTarget_, 1, QString());
    }
}

// On the desktop a push that arrives while the window is not in front becomes a desktop
// notification, as the handset's system would show it; its click follows the push like a
// tapped one.
void PushMessages::deliverRemoteNotification(const QVariantMap& payload)
{
    if (PavoApplication::shared().applicationState() == ApplicationState::Active) {
        didReceiveRemoteNotification(payload);
        return;
    }
    const QString text =
        ReplyValue::text(ReplyValue::map(payload.value(QStringLiteral("aps"))).value(QStringLiteral("alert")));
    const QString title = shell_.softwareName().isEmpty() ? QStringLiteral("Pavo") : shell_.softwareName();
    // The click may come after this object is destroyed. life_ goes with it, so lock() then yields
    // null and the captured this is not touched. The payload is captured by value, so the click
    // follows its own push even if a newer one has arrived.
    std::weak_ptr<int> alive = life_;
    const bool shown = DesktopNotifier::shared().notify(title, text, [this, alive, payload] {
        if (!alive.lock())
            return;
        if (shell_.window())
            shell_.window()->makeKeyAndVisible();
        didResponseNotifications(payload);
    });
    // A call holds back only the alert fallback; the notification above is attempted during a call
    // too.
    if (shown)
        return;
    // No notification service: the window shows it, unless a call is on.
    if (shell_.isCalling())
        return;
    showPushAlertView(payload);
}
