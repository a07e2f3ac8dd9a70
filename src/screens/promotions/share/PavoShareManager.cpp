/*
 * Sends a share to one of three outlets: the message composer, the mail program or the clipboard.
 * initShare comes first, as it fills the platform list and the service's registration and
 * shareWithShowType does nothing before it. The panel and the direct SMS call meet in
 * sharePlatform, which takes the text from didSelectSocialPlatform and adds the registered link
 * for mail and copy, but not for SMS. Controllers and the panel are held weakly and read as null
 * once destroyed; the composer is owned until its finish callback.
 */
#include "screens/promotions/share/PavoShareManager.h"

#include "app/shell/PavoApplication.h"
#include "app/shell/SignInSession.h"
#include "core/PublicFunction.h"
#include "platform/Resources.h"
#include "ui/ProgressHUD.h"
#include "ui/ViewController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShareManager, "pavo.sharemanager")

namespace {

constexpr double kNoticeSeconds = 1.5;

QString setting(const char* key) { return PublicFunction::getLocalStringDataValue(QLatin1String(key)); }

QString configured(const QVariantMap& section, const char* key) { return section.value(QLatin1String(key)).toString(); }

} // namespace

PavoShareManager& PavoShareManager::shareInstance()
{
    // Built on the first call. The constructor is private, so std::make_shared could not reach it
    // and the object is created with new.
    static const std::shared_ptr<PavoShareManager> instance(new PavoShareManager);  // lives for the process
    return *instance;
}

// The empty deleter matters: the static in shareInstance already owns the manager, and a normal
// deleter here would free it a second time.
void PavoShareManager::installAsShareService()
{
    // The shell holds the one manager; it is never destroyed before the process ends.
    PavoShareService::install(std::shared_ptr<PavoShareService>(&shareInstance(), [](PavoShareService*) {}));
}

void PavoShareManager::initShare()
{
    // Clearing first lets initShare run again without listing SMS twice.
    shareList_.clear();
    // A key absent from the section gives an empty string, and the registration still goes ahead
    // with it.
    const QVariantMap section = SignInSession::clientConfigurationWithKey(QLatin1String(kConfigurationSection));
    SocialShareService::Registration r;
    r.appKey = configured(section, "ios_share_app_key");
    r.logEnabled = false;
    shareList_ << QLatin1String(SocialShareService::kPlatformSms);
    r.wechatAppId = configured(section, "ios_share_wechat_app_id");
    r.linkUrl = configured(section, "ios_share_link_url");
    r.qzoneSso = true;
    r.qqAppId = configured(section, "ios_share_qq_app_id");
    r.qqAppKey = configured(section, "ios_share_qq_app_key");
    r.sinaSso = false;
    // textWithLink reads linkUrl back from this registration, so the link added to mail and copied
    // text is the one set here.
    SocialShareService::shared().setRegistration(r);
    // Set whatever the configuration held: empty keys do not keep the panel shut.
    initialized_ = true;
}

void PavoShareManager::becomeActive() { SocialShareService::shared().applicationDidBecomeActive(); }

bool PavoShareManager::handleOpenURL(const QUrl& url) { return SocialShareService::shared().handleOpenURL(url); }

bool PavoShareManager::openURL(const QUrl& url) { return SocialShareService::shared().handleOpenURL(url); }

void PavoShareManager::clearShareAccount()
{
    // The platforms are named here rather than taken from shareList_, so a list replaced through
    // createShareList does not change what logout clears. A failed save is logged and the loop
    // goes on.
    for (const char* platform : {SocialShareService::kPlatformSms}) {
        SocialAccount empty;
        empty.platformName = QLatin1String(platform);
        if (!SocialShareService::shared().saveAccount(empty))
            qCWarning(lcShareManager) << "the share account of" << platform << "was not cleared";
    }
}

PavoShareManager::Content PavoShareManager::didSelectSocialPlatform(const QString& platform)
{
    // Remembered for shareType(), whichever way the share was started.
    shareType_ = platform;
    Content content;
    // Every platform of the desktop sends the invitation text: SMS's own when one was
    // set, else the server's.
    content.text = smsShareText_.isEmpty() ? setting(kShareMessageContent) : smsShareText_;
    // sharePlatform uses the text alone; the image name is there for other callers of this method.
    content.imageName = QLatin1String(kShareImage);
    return content;
}

QStringList PavoShareManager::panelPlatforms() const
{
    // An empty list offers nothing at all, not even mail or copy: the desktop's own entries only
    // extend a list that has been filled.
    if (shareList_.isEmpty())
        return {};
    QStringList out = shareList_;
    // Mail only where the desktop has a program that takes a "mailto:" address, as a
    // telephone address is offered only where something dials it.
    const bool mail = PavoApplication::shared().canOpenURL(QUrl(QStringLiteral("mailto:")));
    for (const char* desktop : {SocialShareService::kPlatformEmail, SocialShareService::kPlatformCopy}) {
        const QLatin1String name(desktop);
        // The contains test keeps a platform already in the list from appearing twice. With only
        // SMS listed, the result is SMS, mail, copy where a mail program exists, and SMS, copy
        // where none does.
        if (!out.contains(name) && (mail || name != QLatin1String(SocialShareService::kPlatformEmail)))
            out << name;
    }
    return out;
}

QString PavoShareManager::titleOfPlatform(const QString& platform)
{
    if (platform == QLatin1String(SocialShareService::kPlatformSms))
        return QStringLiteral("短信");
    if (platform == QLatin1String(SocialShareService::kPlatformEmail))
        return QStringLiteral("邮件");
    if (platform == QLatin1String(SocialShareService::kPlatformCopy))
        return QStringLiteral("复制文字和链接");
    // A platform without a title here is shown under its own identifier.
    return platform;
}

QString PavoShareManager::imageOfPlatform(const QString& platform)
{
    // The picture's name is the platform's identifier after "share_"; mail is the exception, with
    // "share_mail".
    return QStringLiteral("share_") + (platform == QLatin1String(SocialShareService::kPlatformEmail) ? QStringLiteral("mail")
                                                                                                       : platform);
}

void PavoShareManager::shareWithShowType(int showType, ui::ViewController* viewController)
{
    (void)showType;
    shareController_ = viewController;
    const QStringList platforms = panelPlatforms();
    // Tested before the old panel is touched, so a call that cannot open a new panel leaves an
    // open one in place.
    if (!initialized_ || platforms.isEmpty() || !viewController)
        return;
    // Closed without animation, so the old panel is hidden at once and does not slide out under
    // the new one.
    if (panel_)
        panel_->dismiss(false);
    QList<SharePanelView::Item> items;
    for (const QString& p : platforms)
        items << SharePanelView::Item{p, titleOfPlatform(p), imageOfPlatform(p)};
    // The panel can outlive the controller it was opened for. The weak pointer turns a later pick
    // into nothing instead of a call on a destroyed controller.
    QPointer<ui::ViewController> on = viewController;
    auto* panel = new SharePanelView(items, [this, on](const QString& platform) {
        if (on)
            sharePlatform(platform, on);
    });
    panel_ = panel;
    panel->showInView(viewController->view());
}

void PavoShareManager::sharePlatform(const QString& platform, ui::ViewController* viewController)
{
    const Content content = didSelectSocialPlatform(platform);
    if (platform == QLatin1String(SocialShareService::kPlatformSms)) {
        presentComposer(viewController, content.text);
    } else if (platform == QLatin1String(SocialShareService::kPlatformEmail)) {
        const QUrl mail = SocialShareService::mailtoUrl(Resources::localizedString(QStringLiteral("invite_title")),
                                                        textWithLink(content.text));
        // Only a failure is announced here; when the address is opened, no notice is shown.
        if (!PavoApplication::shared().openURL(mail))
            showNotice(viewController, QStringLiteral("没有可以发邮件的程序"), false);
    } else if (platform == QLatin1String(SocialShareService::kPlatformCopy)) {
        // Without a clipboard nothing is copied, and so no notice says that it was.
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(textWithLink(content.text));
            showNotice(viewController, QStringLiteral("邀请文字和链接已复制"), true);
        }
    }
}

void PavoShareManager::shareSMS(ui::ViewController* viewController, const QString& message, const QImage& image)
{
    (void)image;  // an SMS carries text only
    // Stored rather than passed on, because didSelectSocialPlatform reads it back. An empty
    // message selects the stored invitation text. The value stays for later shares until another
    // call replaces it.
    smsShareText_ = message;
    shareController_ = viewController;
    sharePlatform(QLatin1String(SocialShareService::kPlatformSms), viewController);
}

QString PavoShareManager::textWithLink(const QString& text) const
{
    const QString link = SocialShareService::shared().registration().linkUrl;
    // Text that already holds the link is not given it again. For a link L, "Join" becomes "Join",
    // a line break and L; "Join L" stays as it is; empty text becomes L alone.
    if (link.isEmpty() || text.contains(link))
        return text;
    return text.isEmpty() ? link : text + QLatin1Char('\n') + link;
}

void PavoShareManager::presentComposer(ui::ViewController* viewController, const QString& body)
{
    if (!viewController)
        return;
    if (!ui::MessageComposeViewController::canSendText()) {
        showNotice(viewController, QStringLiteral("您的设备不支持发短信"), false);
        return;
    }
    // Both are tested because the presenter may have been destroyed with its composer still held
    // here. The weak pointer is then null, and a new message may replace the stale one.
    if (composer_ && composerPresenter_)
        return;  // one message at a time
    auto composer = std::make_shared<ui::MessageComposeViewController>();
    composer->setMessageComposeDelegate(this);
    composer->setBody(body);
    // Kept with its presenter until the finish callback, which needs the presenter to take the
    // composer down.
    composer_ = composer;
    composerPresenter_ = viewController;
    viewController->presentViewController(composer, true);
}

void PavoShareManager::messageComposeViewControllerDidFinishWithResult(ui::MessageComposeViewController* controller,
                                                                       ui::MessageComposeResult result)
{
    (void)result;  // the desktop's SMS program, the clipboard or nothing: the subscriber saw which
    // Detached before the dismissal, so that closing the composer cannot call back into this
    // method.
    controller->setMessageComposeDelegate(nullptr);
    if (composerPresenter_)
        composerPresenter_->dismissViewController(true);
    composerPresenter_.clear();
    // Released last, so this reference keeps the composer alive while it is being dismissed. With
    // both members empty, presentComposer accepts the next message.
    composer_.reset();
}

void PavoShareManager::showNotice(ui::ViewController* viewController, const QString& text, bool success)
{
    if (!viewController)
        return;
    ui::ProgressHUD* hud = ui::ProgressHUD::showHUDAddedTo(viewController->view(), false, QString(), false);
    if (success)
        hud->showSuccess(text, kNoticeSeconds);
    else
        hud->showError(text, kNoticeSeconds);
}
