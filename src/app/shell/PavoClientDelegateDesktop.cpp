// The URL schemes the client answers on the desktop.
#include "app/shell/PavoClientDelegate.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"

QStringList PavoClientDelegate::urlSchemes()
{
    // openURL() tests these schemes in the same order; an unset brand or QQ id adds no entry, so
    // the list holds two to four.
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
    // Without an id the prefix is dropped too, so bare "tencent" never counts as a scheme; id
    // "100" gives "tencent100".
    return appId.isEmpty() ? QString() : QStringLiteral("tencent") + appId;
}
