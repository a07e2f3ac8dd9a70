// The personal centre and the account's own screens through the window on the virtual
// clock, with the real application delegate and the platform's API server on loopback:
// each opened by its page code (or from the screen or login screen that leads to it),
// driven by taps and typing, alert buttons tapped; the exact request forms, the replies'
// notices and follow-up steps, a malformed reply, and how the screens look.
#include "screens/more/MoreScreensTestSupport.h"

#include "app/views/MoreCellView.h"
#include "call/VoiceAccount.h"
#include "core/AccountRecord.h"
#include "core/ActivityEngnie.h"
#include "core/SettingKeys.h"
#include "core/pavo_md5.h"
#include "core/pavo_rc4.h"
#include "app/kit/MenuTable.h"
#include "platform/Resources.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/bindphone/BindPhoneStepOneViewController.h"
#include "screens/account/bindphone/BindPhoneStepTwoViewController.h"
#include "screens/account/findpwd/FindPwdViewController.h"
#include "ui/ImageView.h"
#include "screens/account/modifypwd/ModifyPWDViewController.h"
#include "screens/account/personal/PersonalCenterFlow.h"
#include "screens/account/personal/PersonalCenterViewController.h"

#include <QApplication>

using namespace more_test;
using localplatform::ApiServer;

using Resources::localized;

namespace {


// The SIP account as the password change sees it.
class RecordingVoiceAccount final : public VoiceAccount {
public:
    bool sp_is_registered() override { return registered; }
    bool sp_unregister() override
    {
        // A count and not a flag, so that a test can tell one release from two. Clearing
        // registered as well means that a later password change in the same test finds no
        // registration left to drop.
        ++unregistered;
        registered = false;
        return true;
    }
    bool isCallInProgress() override { return false; }
    // Runs fn at once, which agrees with isCallInProgress being false: work held back for the end
    // of a call happens inside the same call here, and a test needs no extra step to see its
    // effect.
    void afterCurrentCall(std::function<void()> fn) override { fn(); }
    bool registered = true;
    int unregistered = 0;
};

// The fixture sets up what these screens share: a voice account that records its release, and the
// key with which passwords are encrypted. Tests set the account's country, number and email
// themselves where the case depends on them, before the screen opens.
class PersonalScreens : public MoreScreenTest {
protected:
    void SetUp() override
    {
        MoreScreenTest::SetUp();
        // The setter belongs to the class and not to one screen, so every password screen a test
        // opens, also after a relaunch, meets this same recorder.
        ModifyPWDViewController::setVoiceAccount(&voice);
        // The password-change test encrypts its expected form with this same text. If the two
        // differ, the comparison of the request's data fails though the screen did its work.
        settings::publicKey.setValue(QStringLiteral("test-server-key"));
    }
    void TearDown() override
    {
        // The recorder is a member and dies with the fixture, while the class-wide pointer would
        // stay behind into the next test. It is taken back before the base fixture shuts the rest
        // down.
        ModifyPWDViewController::setVoiceAccount(nullptr);
        MoreScreenTest::TearDown();
    }
    // Messages of all the alerts now showing. Tests compare the result with a list of one, so a
    // missing alert and a second, unexpected one both fail.
    QStringList alertTexts() const
    {
        QStringList out;
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            out << a->message();
        return out;
    }
    // Taps a button and waits for the loopback server's reply to reach the screen.
    bool tapAndWait(QWidget* button, const std::string& path)
    {
        const int before = requestsTo(path);
        s.h.tap(button);
        const bool sent = pumpUntil([&] { return requestsTo(path) > before; });
        // The reply follows the request through the client's request road.
        pumpUntil([&] { return !ui::ProgressHUD::HUDForView(nav()->view()) ||
                               !ui::ProgressHUD::HUDForView(nav()->view())->labelText().contains("请稍候"); });
        s.h.settle();
        return sent;
    }
    // Two places a progress box can hang: the tab bar navigation's view, where the phone-binding
    // tests look for it, and a screen's own view, where recovery and the password change show
    // theirs. Looking in the wrong one makes a wait run out.
    QString navBox() const { return boxText(app->tabBarNavigation()->view()); }
    QString viewBox(ui::ViewController* screen) const { return boxText(screen->view()); }
    RecordingVoiceAccount voice;
};

} // namespace

// The first case has a bound number but is not a China account, so the missing bind row can come
// only from the country. The two China cases differ only in the number: without one the row's
// subtitle is the prompt, with one it is the number itself.
TEST_F(PersonalScreens, ThePersonalCentreShowsTheAccountOnlyForChinaAndTheBoundNumberOrNone)
{
    struct Case {
        bool china;
        const char* mobile;
        QList<int> tags;
        QString subtitle;
    } cases[] = {
        {false, "13800138000", {PersonalCenterFlow::kModifyPwdRow, PersonalCenterFlow::kFindPwdRow}, {}},
        {true, "", {PersonalCenterFlow::kBindPhoneRow, PersonalCenterFlow::kModifyPwdRow, PersonalCenterFlow::kFindPwdRow},
         localized("bind_phone_sub_title")},
        {true, "13800138000",
         {PersonalCenterFlow::kBindPhoneRow, PersonalCenterFlow::kModifyPwdRow, PersonalCenterFlow::kFindPwdRow},
         "13800138000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.china);
        // Both settings are stored before the page opens, and the round ends with back(), so each
        // case is judged on a centre opened under its own settings.
        settings::isChinaAccount.setValue(c.china);
        settings::mobile.setValue(QString::fromLatin1(c.mobile));
        auto* centre = openPage<PersonalCenterViewController>("525");
        ASSERT_TRUE(centre) << "page 525 opens the personal centre";
        // Flattened over the sections in menu order; the comparison therefore checks the order of
        // the rows as well as which ones are there.
        QList<int> tags;
        for (const auto& section : centre->menu()->sections())
            for (const auto& row : section->child())
                tags << row->tag();
        EXPECT_EQ(tags, c.tags);
        EXPECT_EQ(centre->menu()->sections().size(), c.china ? 2 : 1);
        // What the window shows: the account id only in China's account section.
        QStringList shown;
        // Hidden labels are left out, since only what the subscriber can see counts. The texts are
        // joined with a bar so that the id cannot arise from the end of one label and the start of
        // the next, and the bound number 13800138000 does not itself contain 10001.
        for (ui::Label* l : viewsOf<ui::Label>(centre->view()))
            if (l->isVisible())
                shown << l->text();
        EXPECT_EQ(shown.join('|').contains("10001"), c.china) << shown.join('|').toStdString();
        if (c.china) {
            // Asked for only under China: in the other case the menu has no such row, as the tags
            // above show.
            MoreCellView* row = centre->menu()->cellOfTag(PersonalCenterFlow::kBindPhoneRow);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->subTextLable()->text(), c.subtitle);
        }
        back();
    }
}

TEST_F(PersonalScreens, TheCentresRowsOpenTheirScreensAndTheBoundNumberShowsOnReturn)
{
    settings::isChinaAccount.setValue(true);
    settings::mobile.setValue(QString());
    auto* centre = openPage<PersonalCenterViewController>("525");
    ASSERT_TRUE(centre);
    const struct {
        int tag;
        const char* event;
        // A function and not a value, because the question must be put after the row's tap; when
        // this table is built the centre is still on top.
        std::function<bool()> opened;
    } rows[] = {
        {PersonalCenterFlow::kBindPhoneRow, "PersonalCenter_click_bindPhone", [&] { return top<BindPhoneStepOneViewController>(); }},
        {PersonalCenterFlow::kModifyPwdRow, "PersonalCenter_click_modifyPwd", [&] { return top<ModifyPWDViewController>(); }},
        {PersonalCenterFlow::kFindPwdRow, "PersonalCenter_click_findPwd", [&] { return top<FindPwdViewController>(); }},
    };
    for (const auto& r : rows) {
        s.h.tap(centre->menu()->cellOfTag(r.tag));
        s.h.finishAnimations();
        EXPECT_TRUE(r.opened()) << r.tag;
        // Exactly one, read straight after the row's own tap, also shows that no earlier row's tap
        // sent this event.
        EXPECT_EQ(analytics->count(r.event), 1) << r.event;
        back();
        // Compared by pointer: it must be the same centre, since the next round and the steps
        // after the loop go on using it. A different screen on top ends the test here.
        ASSERT_EQ(top<PersonalCenterViewController>(), centre);
    }
    // A number bound meanwhile shows when the centre comes back into view.
    s.h.tap(centre->menu()->cellOfTag(PersonalCenterFlow::kBindPhoneRow));
    s.h.finishAnimations();
    // Stored directly while the bind screen covers the centre, with no request sent. The new text
    // can therefore come only from the centre reading the setting again on its return.
    settings::mobile.setValue("13911112222");
    back();
    EXPECT_EQ(centre->menu()->cellOfTag(PersonalCenterFlow::kBindPhoneRow)->subTextLable()->text(), "13911112222");
}

TEST_F(PersonalScreens, RecoveryFromTheLoginScreenAsksForAChinesePhoneAndSendsItsDigits)
{
    // Logged out, nothing stored: the login screen's own country decides.
    settings::mobile.setValue(QString());
    settings::email.setValue(QString());
    ASSERT_TRUE(app->presentLoginScreen());
    s.h.finishAnimations();
    // Recovery is pushed on the login screen's own navigation, not on the signed-in one, so this
    // test asks this stack for its top screen instead of using top().
    auto stack = app->loginNavigation();
    auto* login = dynamic_cast<LoginViewController*>(stack->topViewController());
    ASSERT_TRUE(login);
    s.h.tap(login->findPwdButton());
    s.h.finishAnimations();
    auto* find = dynamic_cast<FindPwdViewController*>(stack->topViewController());
    ASSERT_TRUE(find) << "the login screen's link opens recovery";
    // With no stored number or email to go by, the country code +86 is what makes this recovery by
    // phone; the next test shows +852 giving the email form.
    EXPECT_EQ(find->curChooseCountryCode(), "+86");
    EXPECT_EQ(find->findPwdType(), FindPwdFlow::Kind::Phone);
    EXPECT_TRUE(find->accountTextField()->text().isEmpty());
    EXPECT_EQ(find->accountTextField()->placeholder(), localized("find_pwd_no_bind_phone_tip"));
    EXPECT_EQ(find->tipLabel()->text(), localized("find_pwd_has_phoneNumber"));
    {
        // The tip's text stands inside its box (as drawn: what differs from the screen's
        // grey) with room around it, on every side.
        const QImage shot = s.h.grab();
        // Converted to window coordinates to match the grabbed picture, then widened outwards to
        // whole pixels so that a box starting between two pixels loses none of its edge.
        const QRect area = find->tipImageView()->convertRect(find->tipImageView()->bounds(), nullptr).toAlignedRect();
        const QColor screen(246, 246, 246);
        // Both start empty and grow to the smallest rectangle around the pixels that qualify. Ink
        // is dark, far from the screen's 246 grey, so an ink pixel widens the box too: (40, 40,
        // 40) counts for both.
        QRect box, ink;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (!pavo::test::UiHarness::near(c, screen, 6))
                    box |= QRect(x, y, 1, 1);
                if (qGray(c.rgb()) < 100)
                    ink |= QRect(x, y, 1, 1);
            }
        // An empty rectangle has no meaningful edges, so the margins below would compare nonsense;
        // the test stops here instead.
        ASSERT_FALSE(ink.isEmpty()) << "no tip drawn";
        // The difference of two tops is the number of box rows above the text: with the box from
        // 100 and the ink from 104, rows 100 to 103 are free, which is just enough. The sides ask
        // for 6 columns in the same way.
        EXPECT_GE(ink.top() - box.top(), 4) << "the text touches the box's top";
        EXPECT_GE(box.bottom() - ink.bottom(), 4) << "the text touches the box's bottom";
        EXPECT_GE(ink.left() - box.left(), 6) << "the text touches the box's left";
        EXPECT_GE(box.right() - ink.right(), 6) << "the text touches the box's right";
    }

    // Ten digits, one short of a Chinese mobile number, so the screen must refuse it without
    // asking the server.
    typeInto(find->accountTextField(), "1391111222");
    s.h.tap(find->findPwdBtn());
    s.h.finishAnimations();
    EXPECT_EQ(alertTexts(), QStringList{localized("find_pwd_phone_error")});
    EXPECT_TRUE(tapAlert(0));
    EXPECT_EQ(requestsTo("user/find_pwd"), 0) << "ten digits send nothing";

    api.server().setReply("user/find_pwd", R"({"result":0,"reason":"密码已通过短信发送到您绑定的手机，请查收"})");
    // The refused entry is still in the field and typing adds to it: 1391111222 and this 2 make
    // the eleven digits 13911112222. The request expected below proves that the first ten were
    // kept.
    typeInto(find->accountTextField(), "2");
    const int before = requestsTo("user/find_pwd");
    s.h.tap(find->findPwdBtn());
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("user/find_pwd") > before; }));
    // The digits go alone, without the +86 of the chosen country.
    EXPECT_EQ(lastData("user/find_pwd"), "account=13911112222");
    ASSERT_TRUE(pumpUntil([&] { return viewBox(find) == QStringLiteral("密码已通过短信发送到您绑定的手机，请查收"); }));
    QPointer<QWidget> findView = find->view();
    // The clock is virtual, so the 2 s can be pinned from both sides: at 1999 ms the screen must
    // still be there, and one more millisecond must start its leaving.
    s.h.advance(1999);
    EXPECT_EQ(stack->topViewController(), find) << "the notice stays 2 s";
    s.h.advance(1);
    s.h.finishAnimations();
    EXPECT_EQ(dynamic_cast<LoginViewController*>(stack->topViewController()), login) << "then the screen leaves";
}

TEST_F(PersonalScreens, RecoveryForAnotherCountrySendsTheAddressWithItsAtEscaped)
{
    settings::mobile.setValue(QString());
    settings::email.setValue(QString());
    auto find = std::make_shared<FindPwdViewController>();
    // Set before the push, so the screen already knows its country when it is shown. The stored
    // number and email were emptied first because a stored number would decide the kind instead.
    find->setCurChooseCountryCode("+852");
    nav()->pushViewController(find, false);
    s.h.finishAnimations();
    EXPECT_EQ(find->findPwdType(), FindPwdFlow::Kind::Email);
    EXPECT_EQ(find->accountTextField()->keyboardType(), ui::KeyboardType::EmailAddress);
    // An address without its @ stands for the malformed entry; the alert must come and the request
    // count stay at zero.
    typeInto(find->accountTextField(), "li.pavo.example");
    s.h.tap(find->findPwdBtn());
    s.h.finishAnimations();
    EXPECT_EQ(alertTexts(), QStringList{localized("find_pwd_email_error")});
    EXPECT_TRUE(tapAlert(0));
    EXPECT_EQ(requestsTo("user/find_pwd"), 0);

    // Typing adds to what is there and a refusal leaves the text, so without this the good address
    // would be joined to the bad one.
    find->accountTextField()->setText(QString());
    typeInto(find->accountTextField(), "li@pavo.example");
    s.h.tap(find->findPwdBtn());
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("user/find_pwd") == 1; }));
    EXPECT_EQ(lastData("user/find_pwd"), "account=li%40pavo.example");
}

// Number and email are both stored, and the number decides: the form is for a phone and comes
// filled in, so the button can be tapped without typing.
TEST_F(PersonalScreens, AStoredNumberWinsAndAMalformedReplyEndsTheBox)
{
    settings::mobile.setValue("13800138000");
    settings::email.setValue("li@pavo.example");
    auto* find = openPage<FindPwdViewController>("510");
    ASSERT_TRUE(find) << "page 510 opens recovery";
    EXPECT_EQ(find->findPwdType(), FindPwdFlow::Kind::Phone);
    EXPECT_EQ(find->accountTextField()->text(), "13800138000");

    api.server().setMode("user/find_pwd", ApiServer::Mode::Garbage);
    s.h.tap(find->findPwdBtn());
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("user/find_pwd") == 1; }));
    // Two conditions, because neither an empty box nor the waiting text is the answer. Waiting
    // only for the waiting text to go would also end when no box was showing.
    ASSERT_TRUE(pumpUntil([&] { return !viewBox(find).isEmpty() && !viewBox(find).contains("请稍候"); }));
    EXPECT_EQ(viewBox(find), QStringLiteral("请检查您的网络后重试"));
    // Past the 2 s for which notices stay, so a screen that wrongly left after a failure, as it
    // does after a success, would be gone by the check below.
    s.h.advance(2500);
    s.h.finishAnimations();
    EXPECT_TRUE(viewBox(find).isEmpty()) << "the box goes";
    EXPECT_EQ(top<FindPwdViewController>(), find) << "the screen stays";
}

// Each case breaks one rule only, so its message names the check that caught it. Seventeen letters
// are repeated correctly and differ from the old password; 123456 has a fair length and agrees
// with its repeat but equals the old one; abcdef and abcdeg fail only by their last letter.
TEST_F(PersonalScreens, APasswordChangeIsCheckedOnTheHandsetFirst)
{
    auto* change = openPage<ModifyPWDViewController>("509");
    ASSERT_TRUE(change) << "page 509 opens the password change";
    EXPECT_FALSE(change->modifyPwdBtn()->isEnabled());
    const QString seventeen(17, QLatin1Char('a'));
    struct Case {
        QString oldPwd, newPwd, confirm;
        QString message;
        bool emptied;
    } cases[] = {
        {"123456", seventeen, seventeen, QStringLiteral("密码长度小于6位或超过16位，请重新输入。"), true},
        {"123456", "123456", "123456", QStringLiteral("新密码与旧密码一致，无需修改。"), true},
        {"123456", "abcdef", "abcdeg", QStringLiteral("两次输入的新密码不一致，请重新输入。"), true},
    };
    for (const Case& c : cases) {
        // The old password survives a refusal, and typing adds to a field, so the second round
        // would otherwise enter 123456123456.
        for (ui::TextField* f : {change->oldPwdField(), change->newPwdField(), change->confirmPwdField()})
            f->setText(QString());
        typeInto(change->oldPwdField(), c.oldPwd);
        typeInto(change->newPwdField(), c.newPwd);
        typeInto(change->confirmPwdField(), c.confirm);
        // Three filled fields are enough to enable the button even when the entries break a rule;
        // the rules are applied at the tap.
        EXPECT_TRUE(change->modifyPwdBtn()->isEnabled());
        s.h.tap(change->modifyPwdBtn());
        s.h.finishAnimations();
        EXPECT_EQ(alertTexts(), QStringList{c.message});
        // The null check turns a missing alert into a failed expectation with an empty title, not
        // a crash of the whole run.
        EXPECT_EQ(topAlert() ? topAlert()->buttonTitleAtIndex(0) : QString(), QStringLiteral("我知道了"));
        EXPECT_TRUE(tapAlert(0));
        EXPECT_EQ(change->newPwdField()->text().isEmpty(), c.emptied) << c.message.toStdString();
        EXPECT_EQ(change->confirmPwdField()->text().isEmpty(), c.emptied);
        EXPECT_EQ(change->oldPwdField()->text(), c.oldPwd);
    }
    EXPECT_EQ(requestsTo("user/change_pwd"), 0) << "no check passed, nothing sent";
    // The pending mark is for a change whose outcome is unknown. Nothing was sent here, so no
    // doubt may be recorded.
    EXPECT_FALSE(AccountRecord::isPasswordChangePending());
}

TEST_F(PersonalScreens, TabGoesDownThePasswordFormWhateverOrderItsRowsWereLaidIn)
{
    auto* change = openPage<ModifyPWDViewController>("509");
    ASSERT_TRUE(change);
    ui::TextField* old = change->oldPwdField();
    ui::TextField* fresh = change->newPwdField();
    ui::TextField* repeated = change->confirmPwdField();
    // The table asks for the middle row again (as it does when a row is laid anew): its field
    // moves into a new cell, which joins the window last.
    change->modifyPwdTableView()->reloadRowsAtIndexPaths({ui::IndexPath{0, 1}});
    s.h.settle();
    // The test proves something only if the middle field really sits in the reloaded cell, hence a
    // hard stop here. Qt's default Tab chain follows the order in which widgets joined the window,
    // so a form relying on it would now reach this field last.
    ASSERT_EQ(change->modifyPwdTableView()->cellForRowAtIndexPath(ui::IndexPath{0, 1})->isAncestorOf(fresh), true);
    s.h.tap(old);
    ASSERT_EQ(QApplication::focusWidget(), old);
    // One walk from the old-password field, each step starting where the last ended: down to new
    // and repeated, round to old, then backwards over the same edge to repeated and on to new. The
    // wrap is thus tried in both directions.
    const struct {
        Qt::Key key;
        ui::TextField* focus;
    } steps[] = {{Qt::Key_Tab, fresh}, {Qt::Key_Tab, repeated}, {Qt::Key_Tab, old},
                 {Qt::Key_Backtab, repeated}, {Qt::Key_Backtab, fresh}};
    for (const auto& step : steps) {
        s.h.key(step.key);
        EXPECT_EQ(QApplication::focusWidget(), step.focus) << "after " << (step.key == Qt::Key_Tab ? "Tab" : "Shift-Tab");
    }
}

// Enter only ends the editing; the next Tab goes on from the field that had the keys, not back
// to the top of the form, where typing would replace the password already entered.
TEST_F(PersonalScreens, AfterEnterEndsTheEditingTabGoesOnFromTheFieldThatHadTheKeys)
{
    auto* change = openPage<ModifyPWDViewController>("509");
    ASSERT_TRUE(change);
    typeInto(change->oldPwdField(), "123456");
    ASSERT_EQ(QApplication::focusWidget(), change->oldPwdField());
    s.h.key(Qt::Key_Return);
    // If Enter left the focus where it was, the Tab below would reach the next field anyway and
    // prove nothing about remembering the place.
    ASSERT_NE(QApplication::focusWidget(), change->oldPwdField()) << "Enter ends the editing";
    s.h.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), change->newPwdField());
    EXPECT_EQ(change->oldPwdField()->text(), "123456");
}

TEST_F(PersonalScreens, APasswordChangeStoresTheNewPasswordOnlyAfterTheServerTookIt)
{
    auto* change = openPage<ModifyPWDViewController>("509");
    ASSERT_TRUE(change);
    // First a refusal: the old password stays, the entries too.
    api.server().setReply("user/change_pwd", R"({"result":3,"reason":"旧密码错误，请重新输入"})");
    typeInto(change->oldPwdField(), "123456");
    // The password contains & and =, the form's own separators. Sent as plain text it would split
    // the data in the wrong place; the form expected below carries it encrypted.
    typeInto(change->newPwdField(), "abc&=9");
    typeInto(change->confirmPwdField(), "abc&=9");
    s.h.tap(change->modifyPwdBtn());
    ASSERT_TRUE(pumpUntil([&] { return viewBox(change) == QStringLiteral("旧密码错误，请重新输入"); }));
    EXPECT_EQ(lastData("user/change_pwd"), "old_passwd=" + pavo_rc4::RC4Encrypt("123456", "test-server-key").toStdString() +
                                               "&new_passwd=" + pavo_rc4::RC4Encrypt("abc&=9", "test-server-key").toStdString());
    EXPECT_EQ(settings::accountPassword.value(), "123456");
    // A clear refusal differs from no answer: the server is known to have kept the old password,
    // so the next start has nothing to check.
    EXPECT_FALSE(AccountRecord::isPasswordChangePending()) << "the server said no: nothing is in doubt";
    s.h.advance(2000);
    s.h.finishAnimations();
    EXPECT_TRUE(change->newPwdField()->hasFocus()) << "the cursor goes to the new password";
    EXPECT_EQ(change->newPwdField()->text(), "abc&=9");

    // Then the server takes it.
    api.server().setReply("user/change_pwd", R"({"result":0,"reason":"密码修改成功"})");
    // Emptied so that the types and positions found below belong to the accepted attempt alone.
    // The entries are still in the fields, which is why the button can be tapped again without
    // typing.
    s.clearRequests();
    s.h.tap(change->modifyPwdBtn());
    ASSERT_TRUE(pumpUntil([&] { return viewBox(change) == QStringLiteral("密码修改成功"); }));
    EXPECT_EQ(settings::accountPassword.value(), "abc&=9");
    EXPECT_FALSE(AccountRecord::isPasswordChangePending());
    // What hangs on the password is asked for again: goods, template, messages, recharge
    // state; the template already with the new password's MD5.
    for (int type : {28, 25, 15, 27})
        EXPECT_TRUE(s.requests.contains(type)) << type;
    // The two lists run in parallel: the position of type 25 in requests picks that request's
    // details in requestInfos. A type that was not found gives -1, so the check that follows must
    // stop the test before the lookup.
    const int templ = int(s.requests.indexOf(25));
    ASSERT_GE(templ, 0);
    // The MD5 of the new password in this request shows the order inside the screen: the password
    // is stored first and the requests that depend on it are built afterwards.
    EXPECT_TRUE(s.requestInfos.at(templ).value("data").toString().contains(pavo_md5::shareUtility().md5("abc&=9")));
    EXPECT_EQ(voice.unregistered, 0) << "the SIP account lets go only with the screen";
    s.h.advance(1999);
    EXPECT_EQ(top<ModifyPWDViewController>(), change);
    s.h.advance(1);
    s.h.finishAnimations();
    EXPECT_EQ(voice.unregistered, 1) << "the next direct call registers with the new password";
    EXPECT_FALSE(top<ModifyPWDViewController>());

    // Not registered: nothing to let go of. (The server signs with the password it took.)
    api.server().setPassword("10001", "abc&=9");
    // The earlier screen has left the stack, so its pointer may not be used again; a new screen is
    // opened, and its old password is now the one just stored.
    change = openPage<ModifyPWDViewController>("509");
    typeInto(change->oldPwdField(), "abc&=9");
    typeInto(change->newPwdField(), "654321");
    typeInto(change->confirmPwdField(), "654321");
    s.h.tap(change->modifyPwdBtn());
    ASSERT_TRUE(pumpUntil([&] { return viewBox(change) == QStringLiteral("密码修改成功"); }))
        << viewBox(change).toStdString() << " / " << alertTexts().join('|').toStdString();
    s.h.advance(2000);
    s.h.finishAnimations();
    // Still one: the first change left the recorder unregistered, so this second success finds no
    // registration and must not ask for its release again.
    EXPECT_EQ(voice.unregistered, 1);
}

// In both cases the client cannot know whether the server took the new password. The stored one
// must stay, the change must be marked as pending, and both passwords must survive a restart so
// that the next start can find out which is right.
TEST_F(PersonalScreens, AChangeWhoseReplyNeverCameIsCheckedAtTheNextStart)
{
    const struct {
        const char* name;
        ApiServer::Mode mode;
        const char* boxText;
    } cases[] = {
        {"no network", ApiServer::Mode::Drop, "请检查您的网络后重试"},
        {"an unreadable answer", ApiServer::Mode::Garbage, "请检查您的网络后重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* change = openPage<ModifyPWDViewController>("509");
        ASSERT_TRUE(change);
        api.server().setMode("user/change_pwd", c.mode);
        typeInto(change->oldPwdField(), "123456");
        typeInto(change->newPwdField(), "abcdef");
        typeInto(change->confirmPwdField(), "abcdef");
        s.h.tap(change->modifyPwdBtn());
        ASSERT_TRUE(pumpUntil([&] { return viewBox(change) == QString::fromUtf8(c.boxText); })) << viewBox(change).toStdString();
        EXPECT_EQ(settings::accountPassword.value(), "123456") << "nothing stored without the server's yes";
        // The opposite of the refusal case, where the mark is cleared: here no readable answer
        // settled the matter.
        EXPECT_TRUE(AccountRecord::isPasswordChangePending());
        s.h.advance(2500);
        s.h.finishAnimations();
        EXPECT_TRUE(viewBox(change).isEmpty()) << "the box never holds the window";

        // The client ends here and starts again: still signed in, with both passwords for the
        // server to choose from (its logins: the delegate's own check).
        s.end();
        // The relaunch makes a new application delegate, so the fixture's pointer is moved to it;
        // everything after this line, the next round's page included, goes through the new one.
        app = &s.launch();
        s.h.finishAnimations();
        EXPECT_TRUE(app->userIsLogined());
        EXPECT_FALSE(app->loginNavigation());
        const auto pending = AccountRecord::interruptedPasswordChange();
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->storedPassword, "123456");
        EXPECT_EQ(pending->newPassword, "abcdef");
        // Clears the pending change, so that the second round starts with none and its own mark
        // can be seen to appear. The stored password is still 123456, which that round types as
        // the old one.
        AccountRecord::abandonPasswordChange();
    }
}

TEST_F(PersonalScreens, TheNewNumberIsCheckedAndBoundWithTheTextedCode)
{
    // Set before the page is asked for, since page 507 leads to this screen for a recharged
    // account.
    settings::isRechargedAccount.setValue(true);
    settings::bindPhoneTip.setValue(QStringLiteral("更换后请使用新手机号登录"));
    auto* one = openPage<BindPhoneStepOneViewController>("507");
    ASSERT_TRUE(one) << "page 507 opens the bound phone for a recharged account";
    EXPECT_EQ(one->headerLabel()->text(), localized("bind_phone_section_title") + "13800138000");
    EXPECT_EQ(one->bindPhoneTip()->text(), QStringLiteral("更换后请使用新手机号登录"));
    EXPECT_FALSE(one->getVerifyNOBtn()->isEnabled());

    // Twelve digits are typed and the field keeps the first eleven, dropping the last 3.
    typeInto(one->newBindPhoneTextField(), "139111122223");
    EXPECT_EQ(one->newBindPhoneTextField()->text(), "13911112222") << "a twelfth digit is refused";
    // The number is already complete, so the password alone holds the button back: five characters
    // leave it disabled and the sixth enables it.
    typeInto(one->passwordTextField(), "12345");
    EXPECT_FALSE(one->getVerifyNOBtn()->isEnabled());
    typeInto(one->passwordTextField(), "6");
    EXPECT_TRUE(one->getVerifyNOBtn()->isEnabled());

    // The number bound now is refused on the handset.
    one->newBindPhoneTextField()->setText(QString());
    typeInto(one->newBindPhoneTextField(), "13800138000");
    s.h.tap(one->getVerifyNOBtn());
    s.h.finishAnimations();
    EXPECT_EQ(alertTexts(), QStringList{localized("bind_phone_already_bind")});
    EXPECT_TRUE(tapAlert(0));
    EXPECT_EQ(requestsTo("user/bind_req"), 0);
    // The event counts the tap, not a request: it is recorded although the number was refused and
    // nothing was sent.
    EXPECT_EQ(analytics->count("BindPhone_click_sendVerifyNO"), 1);

    api.server().setReply("user/bind_req", R"({"result":0,"reason":"验证码已发送到13911112222，请查收"})");
    one->newBindPhoneTextField()->setText(QString());
    typeInto(one->newBindPhoneTextField(), "13911112222");
    s.h.tap(one->getVerifyNOBtn());
    ASSERT_TRUE(pumpUntil([&] { return navBox() == QStringLiteral("验证码已发送到13911112222，请查收"); }));
    // Binding sends the password as its MD5, unlike the password change, which sends both of its
    // passwords encrypted with the key.
    EXPECT_EQ(lastData("user/bind_req"), "passwd=" + pavo_md5::shareUtility().md5("123456").toStdString() +
                                             "&new_phone=13911112222");
    s.h.advance(2000);
    s.h.finishAnimations();
    auto* two = top<BindPhoneStepTwoViewController>();
    ASSERT_TRUE(two) << "step two follows 2 s after the success";
    // Step two gets the number from step one. It needs it again, because the submit form carries
    // the new number beside the code.
    EXPECT_EQ(two->bindNewPhone(), "13911112222");
    EXPECT_EQ(two->newNumberLabel()->text(), localized("bind_phone_section_title2") + "13911112222");
    EXPECT_FALSE(two->bindNewPhoneBtn()->isEnabled());

    // A wrong code: the server's reason, the code stays, nothing stored.
    api.server().setReply("user/bind_submit", R"({"result":8,"reason":"验证码错误，请重新输入"})");
    typeInto(two->verifyNOTextField(), "111111");
    EXPECT_TRUE(two->bindNewPhoneBtn()->isEnabled());
    s.h.tap(two->bindNewPhoneBtn());
    ASSERT_TRUE(pumpUntil([&] { return navBox() == QStringLiteral("验证码错误，请重新输入"); }));
    EXPECT_EQ(lastData("user/bind_submit"), "new_phone=13911112222&code=111111");
    EXPECT_EQ(settings::mobile.value(), "13800138000");
    // Longer than the 2 s after which a success moves on, so staying on step two is shown to be
    // the result of the refusal and not of looking too early.
    s.h.advance(2500);
    s.h.finishAnimations();
    EXPECT_EQ(top<BindPhoneStepTwoViewController>(), two);

    api.server().setReply("user/bind_submit", R"({"result":0,"reason":"绑定成功"})");
    // The code is not typed again: it stayed in the field after the refusal, and only the server's
    // reply has changed.
    s.h.tap(two->bindNewPhoneBtn());
    ASSERT_TRUE(pumpUntil([&] { return navBox() == QStringLiteral("绑定成功"); }));
    EXPECT_EQ(settings::mobile.value(), "13911112222");
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, "10001"), 2);
    // One for the refused code and one for the accepted one, since this event too counts taps and
    // not results.
    EXPECT_EQ(analytics->count("BindPhone_click_bindNewPhone"), 2);
    s.h.advance(2000);
    s.h.finishAnimations();
    EXPECT_EQ(top<BindPhoneStepOneViewController>(), one) << "back to the stack's second screen: step one, opened by 507";
}

// Two ways a step could appear unasked: a delayed push that outlives its screen, and a
// notification meant for someone else. Both replies report success, so only the screen's own
// bookkeeping can hold the push back.
TEST_F(PersonalScreens, AReplyReachesOnlyTheScreenThatSentItAndNotOneThatLeft)
{
    settings::isRechargedAccount.setValue(true);
    auto* one = openPage<BindPhoneStepOneViewController>("507");
    ASSERT_TRUE(one);
    api.server().setReply("user/bind_req", R"({"result":0,"reason":"验证码已发送"})");
    typeInto(one->newBindPhoneTextField(), "13911112222");
    typeInto(one->passwordTextField(), "123456");
    s.h.tap(one->getVerifyNOBtn());
    ASSERT_TRUE(pumpUntil([&] { return navBox() == QStringLiteral("验证码已发送"); }));
    // The subscriber leaves before the 2 s are up: no second step appears later.
    back();
    // Runs past the moment at which the push was due. If leaving did not call it off, step two
    // would now stand on the stack, and the count of one screen below would fail.
    s.h.advance(3000);
    s.h.finishAnimations();
    EXPECT_FALSE(top<BindPhoneStepTwoViewController>());
    EXPECT_EQ(nav()->viewControllers().size(), 1);

    // Another screen's request of the same type is not this one's reply.
    one = openPage<BindPhoneStepOneViewController>("507");
    // Result 0 is what success looks like, but this newly opened screen has sent no request. It
    // must know its own replies and not act on the notification's name alone.
    NotificationCenter::defaultCenter().post("kNotificationChangePhoneFinish", nullptr, {{"result", 0}, {"reason", "x"}});
    s.h.advance(2500);
    s.h.finishAnimations();
    EXPECT_EQ(top<BindPhoneStepOneViewController>(), one) << "a reply it did not ask for pushes nothing";
}

TEST_F(PersonalScreens, TheFormsLookRight)
{
    settings::isChinaAccount.setValue(true);
    auto* centre = openPage<PersonalCenterViewController>("525");
    ASSERT_TRUE(centre);
    const QImage picture = s.h.grab();
    // The bind-phone row: title and number side by side, neither over the other, drawn.
    MoreCellView* row = centre->menu()->cellOfTag(PersonalCenterFlow::kBindPhoneRow);
    ASSERT_TRUE(row);
    // Widgets with different parents have unrelated positions; mapped to the window, they can be
    // compared with each other and with the grabbed picture.
    auto inWindow = [&](QWidget* w) {
        return QRectF(w->mapTo(&s.h.window(), QPoint(0, 0)), QSizeF(w->width(), w->height()));
    };
    const QRectF title = inWindow(row->textLable());
    const QRectF number = inWindow(row->subTextLable());
    // The width of the text, not of its label: the labels may be wider than their words, and their
    // boxes may overlap without the words touching.
    const double titleWidth = QFontMetricsF(row->textLable()->font()).horizontalAdvance(row->textLable()->text());
    const double numberWidth = QFontMetricsF(row->subTextLable()->font()).horizontalAdvance(row->subTextLable()->text());
    // The title runs from its left edge and the number ends at its right edge. For example, a
    // title at 15 that is 70 wide ends at 85, and a number 90 wide ending at 290 begins at 200, so
    // they stand clear.
    EXPECT_LT(title.left() + titleWidth, number.right() - numberWidth) << "the number stands clear of the title";
    EXPECT_LE(numberWidth, number.width());
    EXPECT_LE(number.right(), inWindow(row->contentView()).right()) << "the number is not cut by the row's arrow";
    // Measured over the title's words alone. A blank area would be nearly all white; at most 97
    // percent white means that something was painted there, which the widths above cannot show.
    EXPECT_LT(pavo::test::UiHarness::share(picture, QRectF(title.topLeft(), QSizeF(titleWidth, title.height())),
                                           Qt::white, 12),
              0.97)
        << "the title is drawn";
    // The tip under the menu is one line inside its picture.
    auto* tip = viewNamed<ui::Label>(centre->view(), "personalCenterTip");
    ASSERT_TRUE(tip);
    EXPECT_LE(QFontMetricsF(tip->font()).horizontalAdvance(tip->text()), tip->width());

    auto* change = openPage<ModifyPWDViewController>("509");
    ASSERT_TRUE(change);
    // The three fields lie inside their rows, one under the other.
    double lastBottom = 0;
    // Each field must start at or below the bottom of the one before it, so the loop checks order
    // and overlap together. When it ends, lastBottom is the edge of the repeated password, which
    // the button must lie beneath.
    for (ui::TextField* f : {change->oldPwdField(), change->newPwdField(), change->confirmPwdField()}) {
        const QRectF r = inWindow(f);
        EXPECT_GE(r.top(), lastBottom);
        lastBottom = r.bottom();
        EXPECT_TRUE(f->isSecureTextEntry());
    }
    EXPECT_LT(lastBottom, inWindow(change->modifyPwdBtn()).top()) << "the button below the fields";
}
