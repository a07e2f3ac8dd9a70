// The share manager: its registration from the package, the panel of page 518 offering SMS
// with the desktop's mail program and copy, the text each share carries (page 518's own
// SMS text, else the server's invitation text), the SMS composer, and logout clearing the
// SMS account and nothing else.
#include "app/shell/StartupFixture.h"

#include "app/navigation/CustomNavigationController.h"
#include "core/PublicFunction.h"
#include "platform/MessageComposer.h"
#include "platform/SocialShare.h"
#include "app/shell/PavoShareService.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "screens/promotions/share/PavoShareManager.h"
#include "ui/Button.h"
#include "ui/MessageComposeViewController.h"
#include "ui/ProgressHUD.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pavo::test;


namespace {

// Drives the share manager through the launched client: the router opens page 518, the panel is
// looked up among the application's widgets, and its buttons are tapped. What would leave the
// client is caught at its edges, by a recording composer for SMS, the harness's list of opened
// addresses for mail, and the clipboard for copy. The tests also call the manager directly where
// the text or account it holds matters. The lookup here skips a panel that is being dismissed, so
// one still sliding out counts as closed, and it gives null when none is left.
SharePanelView* visibleSheet()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* sheet = dynamic_cast<SharePanelView*>(w); sheet && sheet->isVisible() && !sheet->isDismissing())
            return sheet;
    return nullptr;
}

// The client launched with the promotion screens, signed in, the share service's accounts
// and the SMS program of the test's own.
class ShareManagerTest : public ::testing::Test {
protected:
    // The share service and the composer are installed before any launch, so the client registers
    // with this test's own. The invitation text saved under kShareMessageContent is the fallback
    // that later tests expect whenever page 518 has no text of its own.
    void SetUp() override
    {
        SocialShareService::install(std::make_shared<DesktopSocialShare>(dir.filePath("share-accounts.plist")));
        composer = std::make_shared<RecordingMessageComposer>();
        composer->setMessageHandler("sms-program.desktop");
        MessageComposer::install(composer);
        s.logIn();
        settings::mobile.setValue("13800138000");
        PublicFunction::setLocalDataString(QStringLiteral("来Pavo打电话，注册就送话费"), "kShareMessageContent");
        registerPromotionScreens();
    }
    // The client ends before its services are removed, so that nothing still running reaches for
    // one that is gone.
    void TearDown() override
    {
        s.end();
        PavoShareService::install(nullptr);
        MessageComposer::install(nullptr);
        SocialShareService::install(nullptr);
    }
    PavoShareManager& manager() { return PavoShareManager::shareInstance(); }
    // Launched on a desktop with a mail program, or without one.
    PavoClientDelegate& launch()
    {
        PavoClientDelegate& d = s.launch();
        // Every scheme but mailto is reported as one the desktop can open. For mailto the answer
        // is mailProgram as it stands at the time of the question, since the lambda holds the
        // fixture and not a copy of the flag.
        PavoApplication::shared().setUrlChecker([this](const QUrl& url) { return url.scheme() != "mailto" || mailProgram; });
        return d;
    }
    bool mailProgram = true;

    // Declared before the other members, so it is destroyed after them and the accounts file keeps
    // its directory while they are torn down.
    QTemporaryDir dir;
    Startup s;
    std::shared_ptr<RecordingMessageComposer> composer;
};

} // namespace

TEST_F(ShareManagerTest, TheLaunchRegistersWithTheServiceFromThePackage)
{
    // The manager is already the share service before the launch, so the launch has it there to
    // register through.
    ASSERT_EQ(PavoShareService::shared(), &manager());
    launch();
    const SocialShareService::Registration r = SocialShareService::shared().registration();
    EXPECT_EQ(r.appKey, "5f28bcfb72a789123ef1d9bd");
    EXPECT_EQ(r.qqAppId, "100000001");
    EXPECT_EQ(r.qqAppKey, "0d3b9cbf6d3895bcab131fe2c9eb23db");
    EXPECT_EQ(r.wechatAppId, "wx00000000pavo0001");
    EXPECT_FALSE(r.linkUrl.isEmpty());
    EXPECT_FALSE(r.logEnabled);
    EXPECT_TRUE(r.qzoneSso);
    EXPECT_FALSE(r.sinaSso);
    // The two lists differ on purpose: mail and copy are offered in the panel without being in the
    // share list.
    EXPECT_EQ(manager().shareList(), QStringList{"sms"});
    EXPECT_EQ(manager().panelPlatforms(), (QStringList{"sms", "email", "copy"}));
    EXPECT_FALSE(manager().handleOpenURL(QUrl("pavo://share?x=1"))) << "no platform's return is the desktop's";
}

TEST_F(ShareManagerTest, Page518OffersSmsMailAndCopyAndSmsCarriesItsOwnText)
{
    PavoClientDelegate& d = launch();
    settings::shareTextSms.setValue(QStringLiteral("好友邀请你用Pavo打电话"));
    d.router().localPageJumpWithUrl("518", 0);
    s.h.finishAnimations();
    SharePanelView* sheet = visibleSheet();
    ASSERT_TRUE(sheet) << "the share panel";
    EXPECT_EQ(sheet->titles(), (QStringList{"短信", "邮件", "复制文字和链接"}));
    EXPECT_EQ(sheet->itemButtons().size(), 3);
    EXPECT_EQ(sheet->cancelButton()->currentTitle(), "取消");
    EXPECT_EQ(manager().smsShareText(), QStringLiteral("好友邀请你用Pavo打电话"));

    // Buttons stand in the order of the titles: 0 is SMS, 1 mail and 2 copy. The same indexes are
    // used in the tests below.
    s.h.tap(sheet->itemButtons()[0]);
    s.h.finishAnimations();
    EXPECT_EQ(manager().shareType(), "sms");
    auto* shown = dynamic_cast<ui::MessageComposeViewController*>(d.tabBarNavigation()->presentedViewController());
    ASSERT_TRUE(shown) << "the SMS composer";
    EXPECT_EQ(shown->body(), QStringLiteral("好友邀请你用Pavo打电话"));
    // Sending must do both things checked next: hand the text over exactly once and close the
    // composer.
    s.h.tap(shown->sendButton());
    s.h.finishAnimations();
    ASSERT_EQ(composer->handedOff().size(), 1);
    EXPECT_EQ(composer->handedOff()[0].body, QStringLiteral("好友邀请你用Pavo打电话"));
    EXPECT_FALSE(d.tabBarNavigation()->presentedViewController()) << "the composer closed";

    // Without a text of page 518's own, the server's invitation text.
    settings::shareTextSms.setValue(QString(""));
    d.router().localPageJumpWithUrl("518", 0);
    s.h.finishAnimations();
    ASSERT_TRUE(visibleSheet());
    // Asks the manager directly what an SMS share would carry, so the fallback is checked without
    // going through the composer again.
    EXPECT_EQ(manager().didSelectSocialPlatform("sms").text, QStringLiteral("来Pavo打电话，注册就送话费"));
    EXPECT_EQ(manager().didSelectSocialPlatform("sms").imageName, "Icon@2x.png");
}

TEST_F(ShareManagerTest, MailAndCopyCarryTheTextWithItsLinkAndSayOnlyWhatTheyDid)
{
    PavoClientDelegate& d = launch();
    // Read from the registration after the launch, so the expected text follows whatever link the
    // package holds.
    const QString link = SocialShareService::shared().registration().linkUrl;
    const QString text = QStringLiteral("来Pavo打电话，注册就送话费");
    d.router().localPageJumpWithUrl("518", 0);
    s.h.finishAnimations();
    ASSERT_TRUE(visibleSheet());
    // Emptied so that the count below covers only the address this tap opens.
    s.opened.clear();
    s.h.tap(visibleSheet()->itemButtons()[1]);
    s.h.finishAnimations();
    ASSERT_EQ(s.opened.size(), 1);
    const QUrl mail = s.opened[0];
    EXPECT_EQ(mail.scheme(), "mailto");
    // The fields are parsed and decoded before comparing, so the check does not depend on how the
    // address spells its escapes. The body is the text, a line break and then the link.
    const QUrlQuery fields(mail);
    EXPECT_EQ(fields.queryItemValue("body", QUrl::FullyDecoded), text + "\n" + link);
    EXPECT_EQ(fields.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("邀请好友"));

    d.router().localPageJumpWithUrl("518", 0);
    s.h.finishAnimations();
    s.h.tap(visibleSheet()->itemButtons()[2]);
    s.h.settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text + "\n" + link);
    ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(d.tabBarNavigation()->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), QStringLiteral("邀请文字和链接已复制"));
    // The success notice goes with a clipboard that was really filled, as checked above.
    EXPECT_EQ(hud->mode(), ui::HUDMode::Success);
}

TEST_F(ShareManagerTest, WithoutAMailProgramThePanelOffersNoMail)
{
    // Set before launch(), so the manager finds no mail program from its first question on.
    mailProgram = false;
    PavoClientDelegate& d = launch();
    EXPECT_EQ(manager().panelPlatforms(), (QStringList{"sms", "copy"}));
    d.router().localPageJumpWithUrl("518", 0);
    s.h.finishAnimations();
    SharePanelView* sheet = visibleSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->titles(), (QStringList{"短信", "复制文字和链接"})) << "a way the desktop cannot open";
}

TEST_F(ShareManagerTest, TheSmsInvitationUsesTheServersTextEvenRightAfterPage518)
{
    PavoClientDelegate& d = launch();
    settings::shareTextSms.setValue(QStringLiteral("page 518's text"));
    d.router().localPageJumpWithUrl("518", 0);
    s.h.finishAnimations();
    s.h.tap(visibleSheet()->cancelButton());
    s.h.finishAnimations();
    EXPECT_FALSE(visibleSheet());
    // Cancelling the panel leaves page 518's text in the manager. That is asserted because the
    // check below proves something only if there is an old text to leak into the invitation.
    ASSERT_EQ(manager().smsShareText(), "page 518's text");

    // An empty text asks for the server's invitation. The call must also drop the text page 518
    // left behind, or a later share could pick it up.
    manager().shareSMS(d.tabBarNavigation().get(), QString(""));
    s.h.finishAnimations();
    auto* shown = dynamic_cast<ui::MessageComposeViewController*>(d.tabBarNavigation()->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->body(), QStringLiteral("来Pavo打电话，注册就送话费"));
    EXPECT_TRUE(manager().smsShareText().isEmpty());
    s.h.tap(shown->cancelButton());
    s.h.finishAnimations();
    EXPECT_TRUE(composer->handedOff().isEmpty()) << "cancelled: nothing handed to the SMS program";

    // No SMS on this desktop: a notice, no composer.
    composer->setCanSendText(false);
    manager().shareSMS(d.tabBarNavigation().get(), QString(""));
    s.h.finishAnimations();
    // The earlier composer was closed by its cancel button, so finding none here means that this
    // call opened none.
    EXPECT_FALSE(d.tabBarNavigation()->presentedViewController());
    ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(d.tabBarNavigation()->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->mode(), ui::HUDMode::Error);
}

// Both accounts start with every field filled, so a field missed by the clearing, or one wiped by
// mistake, would show. The SMS account is not removed: it stays under its platform name with the
// other fields empty. A second service object reading the same file then shows that the clearing
// reached the disk and not just memory.
TEST_F(ShareManagerTest, LogoutLeavesAnEmptySmsAccountAndTouchesNoOther)
{
    SocialShareService& service = SocialShareService::shared();
    ASSERT_TRUE(service.saveAccount({"sms", "张三", "u1", "http://i", "token-1", "http://p", "o1"}));
    ASSERT_TRUE(service.saveAccount({"qq", "李四", "u2", "http://i2", "token-2", "http://p2", "o2"}));
    manager().clearShareAccount();
    EXPECT_EQ(service.account("sms"), (SocialAccount{"sms", "", "", "", "", "", ""}));
    EXPECT_EQ(service.account("qq"), (SocialAccount{"qq", "李四", "u2", "http://i2", "token-2", "http://p2", "o2"}));
    // Kept across runs.
    EXPECT_EQ(DesktopSocialShare(dir.filePath("share-accounts.plist")).account("sms")->userName, "");
}

TEST(SocialShare, TheMailAddressEscapesEveryReservedCharacterOfTheText)
{
    // The text holds the characters that would break an address if left bare: an ampersand would
    // start a new field, a hash would cut off the rest as a fragment, and a percent sign would
    // read as an escape. The link inside it brings a query of its own.
    const QString body = QStringLiteral("送你话费 & 优惠=100%? #1\nhttp://pavo.example/i?a=1&b=2");
    const QUrl mail = SocialShareService::mailtoUrl(QStringLiteral("邀请好友"), body);
    ASSERT_TRUE(mail.isValid());
    EXPECT_TRUE(mail.path().isEmpty()) << "no recipient";
    const QUrlQuery fields(mail);
    // Exactly the subject and the body: an unescaped ampersand in the text would have made more
    // fields.
    EXPECT_EQ(fields.queryItems().size(), 2);
    EXPECT_EQ(fields.queryItemValue("body", QUrl::FullyDecoded), body);
    EXPECT_EQ(fields.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("邀请好友"));
}

TEST_F(ShareManagerTest, ThePanelShowsItsIconsAndClosesByEscOrATapBesideIt)
{
    PavoClientDelegate& d = launch();
    d.router().localPageJumpWithUrl("518", 0);
    s.h.finishAnimations();
    SharePanelView* sheet = visibleSheet();
    ASSERT_TRUE(sheet);
    const QImage img = s.h.grab();
    s.h.savePng("share-panel");
    // Gives a view's bounds in window coordinates, the ones the grabbed image uses, so both can be
    // compared directly.
    auto windowRect = [](QWidget* v) { return ui::viewOf(v)->convertRect(ui::viewOf(v)->bounds(), nullptr); };
    const QRectF panel = windowRect(sheet->panel());
    EXPECT_NEAR(panel.bottom(), 480, 0.5) << "at the window's bottom";
    // Listed in the order of the panel's buttons, since the loop pairs them by index.
    const QColor icons[] = {QColor(60, 170, 90), QColor(48, 119, 205), QColor(242, 120, 99)};
    for (int i = 0; i < 3; ++i) {
        const QRectF icon = windowRect(sheet->itemButtons()[i]);
        // Samples a 40 by 40 square, centred across the button and starting 4 below its top. The
        // colour need fill only 0.4 of it, which leaves room for the icon's drawing.
        EXPECT_GT(UiHarness::share(img, QRectF(icon.center().x() - 20, icon.top() + 4, 40, 40), icons[i], 12), 0.4) << i;
        // The caption is looked for in a strip 24 high, starting 56 below the button's top. Thin
        // glyphs cover little of it, so a share of 0.02 is enough to tell text from an empty
        // strip.
        EXPECT_GT(UiHarness::share(img, QRectF(icon.left(), icon.top() + 56, icon.width(), 24), QColor(54, 54, 54), 90), 0.02)
            << "the caption under icon " << i;
    }
    // Takes the full width from the window's top to just above the panel, which must be dark
    // almost everywhere.
    EXPECT_GT(UiHarness::share(img, QRectF(0, 0, 320, panel.top() - 1), QColor(0, 0, 0), 150), 0.9) << "the dimmed screen";

    s.h.key(Qt::Key_Escape);
    s.h.finishAnimations();
    EXPECT_FALSE(visibleSheet()) << "Esc closes it";
    // Esc must reach the panel alone; the page count shows that it did not also act on the
    // navigation below.
    EXPECT_EQ(d.tabBarNavigation()->viewControllers().size(), 1u) << "and leaves the screen";

    d.router().localPageJumpWithUrl("518", 0);
    s.h.finishAnimations();
    ASSERT_TRUE(visibleSheet());
    // The middle of the dimmed area above the panel, away from all its buttons.
    s.h.tap(QPointF(160, 100));
    s.h.finishAnimations();
    EXPECT_FALSE(visibleSheet()) << "a tap beside the panel closes it";
    EXPECT_FALSE(d.tabBarNavigation()->presentedViewController()) << "nothing picked";
}
