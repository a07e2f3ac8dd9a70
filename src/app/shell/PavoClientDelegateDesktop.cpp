// The desktop's share of the delegate's push handling: a push that arrives while the
// window is not in front becomes a desktop notification, as the handset's system would
// show it; its click follows the push like a tapped one.
#include "app/shell/PavoClientDelegate.h"

#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "platform/DesktopNotifier.h"
#include "ui/Window.h"

void PavoClientDelegate::deliverRemoteNotification(const QVariantMap& payload)
{
    if (PavoApplication::shared().applicationState() == ApplicationState::Active) {
        didReceiveRemoteNotification(payload);
        return;
    }
    const QString text =
        ReplyValue::text(ReplyValue::map(payload.value(QStringLiteral("aps"))).value(QStringLiteral("alert")));
    const QString title = softwareName_.isEmpty() ? QStringLiteral("Pavo") : softwareName_;
    std::weak_ptr<int> alive = life_;
    const bool shown = DesktopNotifier::shared().notify(title, text, [this, alive, payload] {
        if (!alive.lock())
            return;
        if (window_)
            window_->makeKeyAndVisible();
        didResponseNotifications(payload);
    });
    if (shown)
        return;
    // No notification service: the window shows it, unless a call is on.
    if (services_.isCalling && services_.isCalling())
        return;
    showPushAlertView(payload);
}

QStringList PavoClientDelegate::urlSchemes()
{
    QStringList schemes{QStringLiteral("adspace")};
    const QString brand = settings::brandId.value();
    if (!brand.isEmpty())
        schemes << brand;
    if (const QString qq = qqUrlScheme(); !qq.isEmpty())
        schemes << qq;
    schemes << QString::fromLatin1(kShortcutScheme);
    return schemes;
}

QString PavoClientDelegate::qqUrlScheme()
{
    const QString appId =
        clientConfigurationWithKey(QStringLiteral("ios_share_info")).value(QStringLiteral("ios_share_qq_app_id")).toString();
    return appId.isEmpty() ? QString() : QStringLiteral("tencent") + appId;
}
