// Inviting friends (page 517) and the award money in the launched client, against the
// loopback API server: the offer's texts and highlights, the table's bands and rows, the SMS
// invitation through the composer, the rules and back, the award query (its form, the money
// in yuan, failures, a reply without a result) and how both screens look.
#include "screens/promotions/PromotionScreensSupport.h"

#include "app/views/CommonShowTextViewController.h"
#include "core/SettingKeys.h"
#include "platform/MessageComposer.h"
#include "platform/Resources.h"
#include "screens/promotions/invite/AwardAmountViewController.h"
#include "screens/promotions/invite/InviteCellView.h"
#include "screens/promotions/invite/InviteFriendViewController.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/MessageComposeViewController.h"
#include "ui/TableView.h"
#include "ui/TextView.h"

using namespace promotions_test;
using pavo::test::UiHarness;

namespace {

class InviteScreen : public PromotionScreenTest {
protected:
    // Everything the screens read is stored before the client is launched, so each expected text
    // in the tests can be traced to a value set here.
    void SetUp() override
    {
        PromotionScreenTest::SetUp();
        // The recording composer takes the place of the platform's, so a message that is sent ends
        // up in handedOff(), where the test can count and read it.
        composer = std::make_shared<RecordingMessageComposer>();
        composer->setMessageHandler("sms-program.desktop");
        MessageComposer::install(composer);
        // Each pair holds the key first and the value second, while setLocalDataString takes the
        // value first; the call in the loop swaps them.
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, QString>>{
                 {settings::inviteTitle.name(), QStringLiteral("邀请好友用Pavo电话，话费送不停")},
                 {settings::inviteMoney.name(), "5"},
                 {settings::inviteCommission.name(), "10%"},
                 {settings::inviteDate.name(), QStringLiteral("2026年12月31日")},
                 {settings::inviteRule.name(), QStringLiteral("1. 好友注册，您得5元。\n2. 好友充值，您得10%提成。")},
                 {"kAwardPariseNum", "7"},
                 {"kAwardPariseDate", QStringLiteral("今天")},
                 {"kShareMessageContent", QStringLiteral("来Pavo打电话，注册就送话费")}})
            PublicFunction::setLocalDataString(value, key);
        // The money is in cents, so 1250 must appear on the award screen as 12.50元.
        api.server().setReply("bounty/award_money", R"({"result":0,"reason":"查询成功","money":1250})");
    }
    // The composer is installed globally and would outlast the test. It is removed after the base
    // class has torn down, so it stays in place for as long as the fixture may still need it.
    void TearDown() override
    {
        PromotionScreenTest::TearDown();
        MessageComposer::install(nullptr);
    }
    InviteFriendViewController* open()
    {
        if (!s.delegate)
            launch();
        route("517");
        return top<InviteFriendViewController>();
    }
    // The returned screen may still be asking: finishing the animations does not wait for the
    // server. Callers pump until the label no longer reads "正在查询" before they check the money.
    AwardAmountViewController* openAward(InviteFriendViewController* invite)
    {
        s.h.tap(invite->queryButton());
        s.h.finishAnimations();
        return top<AwardAmountViewController>();
    }
    // Only runs in the highlight colour count, so a run that merely changes the font is left out.
    // The parts are joined in the order of the runs: with the values set above the offer gives
    // "5|10%|2026年12月31日".
    static QString highlighted(ui::Label* label)
    {
        QStringList parts;
        for (const ui::TextRun& run : label->textRuns())
            if (run.colour == QColor(242, 120, 99))
                parts << label->text().mid(run.start, run.length);
        return parts.join('|');
    }

    // Shared with MessageComposer, and kept here so that a test can read what was handed off.
    std::shared_ptr<RecordingMessageComposer> composer;
};

} // namespace

TEST_F(InviteScreen, TheOfferAndTheWaysToInviteAreShownWithTheirValuesHighlighted)
{
    InviteFriendViewController* invite = open();
    ASSERT_TRUE(invite) << "page 517 opens the invitation";
    EXPECT_EQ(barTitle(invite), Resources::localized("invite_title"));
    EXPECT_EQ(invite->headlineLabel()->text(), QStringLiteral("邀请好友用Pavo电话，话费送不停"));
    EXPECT_EQ(invite->offerLabel()->text(),
              Resources::fillTemplate(Resources::localized("invite_sub_title"), {"5", "10%", QStringLiteral("2026年12月31日")}));
    EXPECT_EQ(highlighted(invite->offerLabel()), QStringLiteral("5|10%|2026年12月31日"));

    ASSERT_EQ(invite->dataModel().size(), 2);
    EXPECT_EQ(invite->tableView()->numberOfSections(), 2);
    // The index path is section first, then row. Each section has one row of interest: the SMS row
    // in section 0, 40 high, and the description in section 1, 90 high and not selectable.
    auto* sms = dynamic_cast<InviteCellView*>(invite->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(sms);
    EXPECT_EQ(sms->textLable()->text(), Resources::localized("invite_sms"));
    EXPECT_FALSE(sms->iconView()->image().isNull());
    EXPECT_EQ(sms->accessoryType(), ui::CellAccessory::DisclosureIndicator);
    EXPECT_TRUE(sms->tipsImgView()->isHidden());
    EXPECT_NEAR(sms->frame().height(), 40, 0.5);
    ui::TableViewCell* terms = invite->tableView()->cellForRowAtIndexPath({1, 0});
    ASSERT_TRUE(terms);
    EXPECT_NEAR(terms->frame().height(), 90, 0.5);
    EXPECT_EQ(terms->selectionStyle(), ui::CellSelectionStyle::None);

    // "规则" shows the server's rules; its button comes back here.
    auto* rulesButton = dynamic_cast<ui::Button*>(invite->navigationItem().rightBarButtonItem());
    ASSERT_TRUE(rulesButton);
    EXPECT_EQ(rulesButton->currentTitle(), QStringLiteral("规则"));
    s.h.tap(rulesButton);
    s.h.finishAnimations();
    auto* rules = top<CommonShowTextViewController>();
    ASSERT_TRUE(rules);
    EXPECT_EQ(barTitle(rules), Resources::localized("Award_rule"));
    EXPECT_EQ(rules->textView()->text(), QStringLiteral("1. 好友注册，您得5元。\n2. 好友充值，您得10%提成。"));
    EXPECT_EQ(rules->btn()->currentTitle(), QStringLiteral("立即邀请"));
    s.h.tap(rules->btn());
    s.h.finishAnimations();
    // Comparing with the first pointer shows that the button returned to the existing invitation
    // screen and did not open a second one on top of the rules.
    EXPECT_EQ(top<InviteFriendViewController>(), invite);
}

TEST_F(InviteScreen, TheSmsRowSendsTheServersInvitationTextThroughTheComposer)
{
    InviteFriendViewController* invite = open();
    ASSERT_TRUE(invite);
    s.h.tap(invite->tableView()->cellForRowAtIndexPath({0, 0}));
    s.h.finishAnimations();
    // The composer is presented over the invitation and not pushed, so it is reached through
    // presentedViewController() and not through top().
    auto* shown = dynamic_cast<ui::MessageComposeViewController*>(invite->presentedViewController());
    ASSERT_TRUE(shown) << "the SMS composer";
    EXPECT_EQ(shown->body(), QStringLiteral("来Pavo打电话，注册就送话费"));
    EXPECT_FALSE(invite->tableView()->cellForRowAtIndexPath({0, 0})->isSelected()) << "the row is deselected";
    s.h.tap(shown->sendButton());
    s.h.finishAnimations();
    // Exactly one message, so neither opening the composer nor closing it may hand one off by
    // itself. The body must arrive as it was offered.
    ASSERT_EQ(composer->handedOff().size(), 1);
    EXPECT_EQ(composer->handedOff()[0].body, QStringLiteral("来Pavo打电话，注册就送话费"));
    EXPECT_FALSE(invite->presentedViewController());
    // The description row does nothing.
    s.h.tap(invite->tableView()->cellForRowAtIndexPath({1, 0}));
    s.h.finishAnimations();
    EXPECT_FALSE(invite->presentedViewController());
}

TEST_F(InviteScreen, TheAwardIsAskedEachTimeAndShownInYuan)
{
    InviteFriendViewController* invite = open();
    ASSERT_TRUE(invite);
    AwardAmountViewController* award = openAward(invite);
    ASSERT_TRUE(award);
    EXPECT_EQ(barTitle(award), Resources::localized("award_title"));
    // "正在查询" is what the label says while the query runs. Any other text means the reply has been
    // handled, whether it succeeded or failed, so a failure ends this wait too and shows up in the
    // comparison below.
    ASSERT_TRUE(pumpUntil([&] { return award->moneyLbl()->text() != QStringLiteral("正在查询"); }));
    EXPECT_EQ(api.requestsTo("bounty/award_money"), 1);
    const auto request = api.server().requests().back();
    EXPECT_TRUE(request.signatureOk);
    EXPECT_EQ(request.form.at("data"), "");
    EXPECT_EQ(award->moneyLbl()->text(), QStringLiteral("12.50元"));
    ASSERT_EQ(award->moneyLbl()->textRuns().size(), 1);
    // The run covers the five characters of "12.50" and leaves the unit in the label's own font.
    EXPECT_EQ(award->moneyLbl()->textRuns()[0].length, 5);
    // A QFont keeps its size either in points or in pixels, and pointSizeF() gives -1 when it was
    // set in pixels. The check accepts a size of 30 in whichever unit the screen used.
    EXPECT_EQ(award->moneyLbl()->textRuns()[0].font.pointSizeF() > 0 ? award->moneyLbl()->textRuns()[0].font.pointSizeF()
                                                                      : award->moneyLbl()->textRuns()[0].font.pixelSize(),
              30);
    EXPECT_EQ(award->moneyLbl()->textColor(), QColor(241, 30, 30));
    EXPECT_EQ(award->praiseTopLbl()->text(), Resources::fillTemplate(Resources::localized("award_top_text"), {"7"}));
    EXPECT_EQ(highlighted(award->praiseTopLbl()), "7");
    EXPECT_EQ(highlighted(award->praiseMidLbl()), QStringLiteral("今天"));
    EXPECT_EQ(award->awardBtn()->currentTitle(), Resources::localized("award_btn_title"));
    s.h.tap(award->awardBtn());
    s.h.finishAnimations();
    EXPECT_EQ(top<AwardAmountViewController>(), award) << "the award button does nothing";

    // Back and again: a second request.
    s.h.backButton();
    s.h.finishAnimations();
    // The second reply differs from the first, so an amount kept from the earlier visit could not
    // pass for a fresh answer.
    api.server().setReply("bounty/award_money", R"({"result":0,"reason":"ok","money":0})");
    award = openAward(invite);
    ASSERT_TRUE(award);
    ASSERT_TRUE(pumpUntil([&] { return award->moneyLbl()->text() != QStringLiteral("正在查询"); }));
    // The server counts over the whole test, so 2 means one request for each visit.
    EXPECT_EQ(api.requestsTo("bounty/award_money"), 2);
    EXPECT_EQ(award->moneyLbl()->text(), QStringLiteral("0.00元"));
}

// (A reply without "result" reaches no screen: the request client answers it as a failure;
// InviteFlow's test holds that the screen would keep its text.)
TEST_F(InviteScreen, AFailedAwardQueryShowsQueryFailed)
{
    InviteFriendViewController* invite = open();
    ASSERT_TRUE(invite);
    const struct {
        const char* what;
        const char* reply;
        bool garbage;
        QString shown;
    } cases[] = {
        {"result 101", R"({"result":101,"reason":"配置未变"})", false, QStringLiteral("查询失败")},
        {"result 11", R"({"result":11,"reason":"请先登录"})", false, QStringLiteral("查询失败")},
        {"a malformed reply", "", true, QStringLiteral("查询失败")},
        {"a reply without result", R"({"money":1250})", false, QStringLiteral("查询失败")},
    };
    // Keeps step with the server's count, which goes on rising from case to case. Waiting for
    // exactly this number makes sure the text belongs to this case's own request.
    int asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        api.server().setMode("bounty/award_money",
                             c.garbage ? localplatform::ApiServer::Mode::Garbage : localplatform::ApiServer::Mode::Normal);
        if (!c.garbage)
            api.server().setReply("bounty/award_money", c.reply);
        AwardAmountViewController* award = openAward(invite);
        ASSERT_TRUE(award);
        ++asked;
        ASSERT_TRUE(pumpUntil([&] { return api.requestsTo("bounty/award_money") == asked; }));
        ASSERT_TRUE(pumpUntil([&] { return award->moneyLbl()->text() != QStringLiteral("正在查询"); }));
        EXPECT_EQ(award->moneyLbl()->text(), c.shown);
        // A failure text has no number to enlarge, so no run may be left on the label.
        EXPECT_TRUE(award->moneyLbl()->textRuns().isEmpty());
        // The next case taps the query button of the invitation screen, so that screen has to be
        // on top again.
        s.h.backButton();
        s.h.finishAnimations();
    }
}

TEST_F(InviteScreen, ALateAwardReplyIsShownNowhere)
{
    InviteFriendViewController* invite = open();
    ASSERT_TRUE(invite);
    api.server().setMode("bounty/award_money", localplatform::ApiServer::Mode::Stall);
    ASSERT_TRUE(openAward(invite));
    // Taken from the navigation stack as a weak pointer, so that the test can see the screen
    // destroyed without delaying it.
    std::weak_ptr<ui::ViewController> award = nav()->viewControllers().back();
    ASSERT_TRUE(pumpUntil([&] { return api.requestsTo("bounty/award_money") == 1; }));
    s.h.backButton();
    s.h.finishAnimations();
    s.h.settle();
    EXPECT_TRUE(award.expired());
    int replies = 0;
    // With the screen gone, the notification is the only sign that the late reply was handled. The
    // address of the counter serves as the observer's identity, and the lambda refers to that
    // local variable, so the observer must be removed before the test returns.
    NotificationCenter::defaultCenter().addObserver(&replies, InviteFlow::kAwardFinish, [&replies](const Notification&) { ++replies; });
    api.server().setMode("bounty/award_money", localplatform::ApiServer::Mode::Normal);
    api.server().releaseStalled();
    EXPECT_TRUE(pumpUntil([&] { return replies == 1; })) << "the reply came";
    NotificationCenter::defaultCenter().removeObserver(&replies);
    // The invitation is still on top and is the same object, so the late reply neither brought the
    // award screen back nor opened anything else.
    EXPECT_EQ(top<InviteFriendViewController>(), invite);
}

TEST_F(InviteScreen, BothScreensLookAsTheyShould)
{
    InviteFriendViewController* invite = open();
    ASSERT_TRUE(invite);
    const QImage page = s.h.grab();
    s.h.savePng("share-invite");
    const QRectF band = windowRect(invite->tableView()->headerViewForSection(0));
    // The limits follow what fills each area: a plain band must be mostly its colour, a button or
    // icon about a third, and text only a few percent or less, since most of its label is
    // background.
    EXPECT_GT(UiHarness::share(page, band, QColor(89, 186, 252), 10), 0.6) << "the blue band";
    EXPECT_GT(UiHarness::share(page, windowRect(invite->offerLabel()), QColor(242, 120, 99), 40), 0.01) << "highlighted values";
    EXPECT_GT(UiHarness::share(page, windowRect(invite->headlineLabel()), QColor(242, 120, 99), 40), 0.05) << "the headline";
    auto* sms = dynamic_cast<InviteCellView*>(invite->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(sms);
    EXPECT_GT(UiHarness::share(page, windowRect(sms->iconView()), QColor(60, 170, 90), 30), 0.3) << "the SMS icon";
    const QRectF button = windowRect(invite->queryButton());
    // The lower edge must not pass 480, or the button would lie below the visible part of the
    // page.
    EXPECT_LE(button.bottom(), 480) << "the query button is on screen";
    EXPECT_GT(UiHarness::share(page, button, QColor(48, 119, 205), 50), 0.3) << "the blue button";

    AwardAmountViewController* award = openAward(invite);
    ASSERT_TRUE(award);
    // The picture may be taken only after the reply; before it the label still shows the text of
    // the running query and not the red amount.
    ASSERT_TRUE(pumpUntil([&] { return award->moneyLbl()->text() != QStringLiteral("正在查询"); }));
    s.h.finishAnimations();
    const QImage money = s.h.grab();
    s.h.savePng("share-award");
    EXPECT_GT(UiHarness::share(money, windowRect(award->moneyLbl()), QColor(241, 30, 30), 40), 0.015) << "the red money";
    // These labels are checked for being drawn at all. A label without visible text would be
    // background throughout, so at least half a percent of its area must differ from the grey 246.
    for (ui::Label* l : {award->topLbl(), award->praiseTitleLbl(), award->praiseTopLbl(), award->praiseBottomLbl()})
        EXPECT_LT(UiHarness::share(money, windowRect(l), QColor(246, 246, 246), 6), 0.995) << "text in " << l->text().toStdString();
}
