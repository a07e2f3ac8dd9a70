/*
 * Holds the process-wide share service and its desktop implementation, which keeps one account per
 * platform in a property-list dictionary keyed by platform name. Saving and looking up both open
 * that file afresh, so no account is cached in the object, while the registration lives in memory
 * alone. shared() and install() go through one holder, which is given a factory for the desktop
 * service.
 */
#include "platform/SocialShare.h"

#include "platform/DictionaryFile.h"
#include "platform/Installed.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShare, "pavo.share")

namespace {

Installed<SocialShareService>& installedShare()
{
    static Installed<SocialShareService> service([] { return std::make_shared<DesktopSocialShare>(); });
    return service;
}

QVariantMap accountDictionary(const SocialAccount& a)
{
    // These keys are the file's format: account() reads the same six strings back, so a key
    // renamed here alone would come back as an empty field. The platform name is left out because
    // it is the key this map is stored under.
    return {{"userName", a.userName},     {"usid", a.usid},           {"iconURL", a.iconURL},
            {"accessToken", a.accessToken}, {"profileURL", a.profileURL}, {"openId", a.openId}};
}

} // namespace

QUrl SocialShareService::mailtoUrl(const QString& subject, const QString& body)
{
    // RFC 6068: no recipient, the subject and the body as fields, every reserved
    // character escaped (a "&" in the text must not start a field).
    auto escaped = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    // For example, the subject "A & B" becomes "A%20%26%20B".
    QString address = QStringLiteral("mailto:?subject=") + escaped(subject) + QStringLiteral("&body=") + escaped(body);
    return QUrl(address, QUrl::StrictMode);
}

SocialShareService& SocialShareService::shared() { return installedShare().get(); }

void SocialShareService::install(std::shared_ptr<SocialShareService> service)
{
    installedShare().install(std::move(service));
}

DesktopSocialShare::DesktopSocialShare(QString accountsFile) : path_(std::move(accountsFile))
{
    if (path_.isEmpty())
        path_ = Paths::configDir() + QLatin1Char('/') + QLatin1String(kAccountsFileName);
}

void DesktopSocialShare::setRegistration(const Registration& registration)
{
    registration_ = registration;
    if (registration_.logEnabled)
        qCInfo(lcShare) << "registered with the share service";
}

void DesktopSocialShare::applicationDidBecomeActive()
{
    // No platform's client runs beside the desktop client: nothing can have come back.
}

bool DesktopSocialShare::handleOpenURL(const QUrl& url)
{
    (void)url;
    return false;
}

bool DesktopSocialShare::saveAccount(const SocialAccount& account)
{
    if (account.platformName.isEmpty())
        return false;
    Paths::ensurePrivateDir(QFileInfo(path_).absolutePath());
    DictionaryFile::Opened opened = DictionaryFile::open(path_);
    // A refused file ends the save before anything is written; going on would replace the other
    // platforms' accounts with this one alone.
    if (!opened.refusal.isEmpty()) {
        qCWarning(lcShare).noquote() << opened.refusal;
        return false;
    }
    // The whole dictionary is read, changed in one entry and written back, so the other platforms'
    // entries survive.
    opened.values.insert(account.platformName, accountDictionary(account));
    QString error;
    if (DictionaryFile::write(path_, opened.values, &error))
        return true;
    qCWarning(lcShare).noquote() << "the share accounts were not written:" << error;
    return false;
}

std::optional<SocialAccount> DesktopSocialShare::account(const QString& platformName)
{
    DictionaryFile::Opened opened = DictionaryFile::open(path_);
    const QVariant stored = opened.values.value(platformName);
    // A platform that was never saved yields an invalid variant, which fails this test just as an
    // entry of another type does. Inside a map, a missing field simply reads as an empty string.
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap d = stored.toMap();
    return SocialAccount{platformName,
                         d.value("userName").toString(),
                         d.value("usid").toString(),
                         d.value("iconURL").toString(),
                         d.value("accessToken").toString(),
                         d.value("profileURL").toString(),
                         d.value("openId").toString()};
}
