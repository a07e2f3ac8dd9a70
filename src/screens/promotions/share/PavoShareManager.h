#pragma once

#include "app/shell/PavoShareService.h"
#include "platform/SocialShare.h"
#include "screens/promotions/share/SharePanelView.h"
#include "ui/MessageComposeViewController.h"

#include <QImage>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace ui {
class ViewController;
} // namespace ui

// The client's one front to the social-share service: registered at launch, told of each
// activation, it opens the share panel (page 518, the invitation screen's other ways) and
// the SMS invitation, supplies each share's text, and clears the share account at logout.
// The platform list it keeps is SMS; on the desktop the panel adds the desktop's own
// stand-ins for a handset's messengers: the mail program and the text with its link copied.
// Main thread only; one per process.
class PavoShareManager final : public PavoShareService, public ui::MessageComposeViewControllerDelegate {
public:
    // The packaged configuration's section of the share service's registration.
    static constexpr char kConfigurationSection[] = "ios_share_info";
    // The setting that holds the text of a share.
    static constexpr char kShareMessageContent[] = "kShareMessageContent";
    static constexpr char kShareImage[] = "Icon@2x.png";

    static PavoShareManager& shareInstance();
    // Installs the one manager as the shell's share service (PavoShareService).
    static void installAsShareService();

    void initShare() override;
    void becomeActive() override;
    // Show type 0 (the service's share screen over `viewController`) and any other (its
    // icon sheet in `viewController`) are one panel on the desktop: the icon sheet over the
    // window. Nothing before initShare.
    void shareWithShowType(int showType, ui::ViewController* viewController) override;
    // The SMS invitation with `message` (empty: the server's invitation text) on the
    // handset's composer, presented by `viewController`. SMS carries no picture: `image`
    // is not sent.
    void shareSMS(ui::ViewController* viewController, const QString& message, const QImage& image = QImage());
    QString smsShareText() const { return smsShareText_; }
    void setSmsShareText(const QString& text) override { smsShareText_ = text; }
    // Logout: an empty account for each platform of the list {SMS}.
    void clearShareAccount() override;
    bool handleOpenURL(const QUrl& url);
    bool openURL(const QUrl& url);
    void createShareList(const QStringList& platforms) { shareList_ = platforms; }
    QStringList shareList() const { return shareList_; }

    // What the service asks before a share leaves for `platform`: its text and picture.
    struct Content {
        QString text;
        QString imageName;
    };
    Content didSelectSocialPlatform(const QString& platform);
    QString shareType() const { return shareType_; }

    // The platforms the panel offers, in order, and their titles.
    QStringList panelPlatforms() const;
    static QString titleOfPlatform(const QString& platform);
    static QString imageOfPlatform(const QString& platform);
    // A platform picked in the panel: the SMS composer, the mail program with the text
    // and its link, or both copied; each says only what it did.
    void sharePlatform(const QString& platform, ui::ViewController* viewController);
    // The panel now open, or null.
    SharePanelView* openPanel() const { return panel_; }

    void messageComposeViewControllerDidFinishWithResult(ui::MessageComposeViewController* controller,
                                                         ui::MessageComposeResult result) override;

private:
    PavoShareManager() = default;
    QString textWithLink(const QString& text) const;
    void presentComposer(ui::ViewController* viewController, const QString& body);
    void showNotice(ui::ViewController* viewController, const QString& text, bool success);

    QStringList shareList_;
    QString smsShareText_;
    QString shareType_;
    bool initialized_ = false;
    QPointer<ui::ViewController> shareController_;
    QPointer<ui::ViewController> composerPresenter_;
    std::shared_ptr<ui::MessageComposeViewController> composer_;
    QPointer<SharePanelView> panel_;
};
