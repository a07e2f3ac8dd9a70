// The URL callbacks other programs hand to the client (the client's own "adspace" links, the
// wallet's return, the QQ sign-in's return, a contact's shortcut); the pushes are in
// PushMessages.cpp.
#include "app/shell/PavoClientDelegate.h"

#include "core/NotificationNames.h"
#include "core/SettingKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/QQSignIn.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrlQuery>

Q_DECLARE_LOGGING_CATEGORY(lcDelegate)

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
    const QString brand = settings::brandId.value();
    if (!brand.isEmpty() && scheme.compare(brand, Qt::CaseInsensitive) == 0) {
        NotificationCenter::defaultCenter().post(notificationNames::alixPayRechargeFinish, nullptr,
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
