#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

// Who the subscriber is with one share platform.
struct SocialAccount {
    QString platformName;
    QString userName;
    QString usid;
    QString iconURL;
    QString accessToken;
    QString profileURL;
    QString openId;
    bool operator==(const SocialAccount&) const = default;
};

// The social-share service: the client's registration with it (its application key and
// the platforms' application ids), the accounts the subscriber holds with each platform,
// and the ways a share leaves a desktop. A desktop runs no messenger or micro-blog client
// to hand a share to; what it has is the SMS program (MessageComposer), the mail program
// ("mailto:") and the clipboard, so those are its platforms. Nothing here ever claims a
// message was sent. Main thread only.
class SocialShareService {
public:
    // Platform names.
    static constexpr char kPlatformSms[] = "sms";
    static constexpr char kPlatformEmail[] = "email";
    static constexpr char kPlatformCopy[] = "copy";  // the text and its link to the clipboard

    struct Registration {
        QString appKey;
        bool logEnabled = true;
        QString wechatAppId;
        QString qqAppId;
        QString qqAppKey;
        QString linkUrl;
        bool qzoneSso = false;
        bool sinaSso = false;
    };

    virtual ~SocialShareService() = default;

    virtual void setRegistration(const Registration& registration) = 0;
    virtual Registration registration() const = 0;
    // The client came to the front (a platform's client may have handed something back).
    virtual void applicationDidBecomeActive() = 0;
    // An address handed to the client that belongs to a platform's return; true when taken.
    virtual bool handleOpenURL(const QUrl& url) = 0;

    // The account for its platform, replacing the one stored; kept across runs.
    virtual bool saveAccount(const SocialAccount& account) = 0;
    virtual std::optional<SocialAccount> account(const QString& platformName) = 0;

    // The mail program's address for a share: its text (and link) as the body.
    static QUrl mailtoUrl(const QString& subject, const QString& body);

    static SocialShareService& shared();
    // Installs the process-wide service; null restores the desktop one.
    static void install(std::shared_ptr<SocialShareService> service);
};

// The desktop: the accounts in an owner-only property-list file of the client's
// configuration folder; no platform's return address is registered, so none is taken.
class DesktopSocialShare final : public SocialShareService {
public:
    static constexpr char kAccountsFileName[] = "share-accounts.plist";

    // `accountsFile` empty: kAccountsFileName in the client's configuration folder.
    explicit DesktopSocialShare(QString accountsFile = QString());

    void setRegistration(const Registration& registration) override;
    Registration registration() const override { return registration_; }
    void applicationDidBecomeActive() override;
    bool handleOpenURL(const QUrl& url) override;
    bool saveAccount(const SocialAccount& account) override;
    std::optional<SocialAccount> account(const QString& platformName) override;

private:
    QString path_;
    Registration registration_;
};
