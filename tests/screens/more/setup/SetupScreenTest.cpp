// The settings page through the window: its rows by the switches and the account, the
// version row and its check, logout confirmed (and not, also with Esc) returning to the
// login screen on tab 0, and the privacy lock: the recharge alert, the account-password
// dialog, setting a code and turning the lock off again.
#include "screens/more/MoreScreensTestSupport.h"

#include "app/dialogs/CustomAlertView.h"
#include "app/views/MoreCellView.h"
#include "core/SettingKeys.h"
#include "screens/account/LoginViewController.h"
#include "screens/more/secret/SecretPwdViewController.h"
#include "screens/more/setup/SetupFlow.h"
#include "screens/more/setup/SetupViewController.h"

#include <QCoreApplication>

using namespace more_test;

namespace {

// Reads the first section only and keeps the order of its children, so comparing the result checks
// the rows' order as well.
QList<int> tagsOf(const SetupViewController& page)
{
    QList<int> tags;
    for (const auto& row : page.menu()->sections().value(0)->child())
        tags << row->tag();
    return tags;
}

} // namespace

class SetupScreen : public MoreScreenTest {
protected:
    // A null page is only reported here, since ASSERT_TRUE cannot be used in a function that
    // returns a value. Callers assert on the result before they use it.
    SetupViewController* openSettings()
    {
        auto* page = openPage<SetupViewController>("527");
        EXPECT_TRUE(page) << "page 527 opens the settings";
        return page;
    }
    MoreCellView* cellOf(SetupViewController* page, int tag) { return page->menu()->cellOfTag(tag); }
    // The ASSERT_TRUE leaves this helper only, so the calling test runs on after a missing row.
    // Animations are finished so that whatever the tap opened is in place for the next check.
    void tapRow(SetupViewController* page, int tag)
    {
        MoreCellView* cell = cellOf(page, tag);
        ASSERT_TRUE(cell) << tag;
        s.h.tap(cell);
        s.h.finishAnimations();
    }
    // Needs the settings page on top with its password dialog open. The dialog is looked up anew
    // on each call, so no pointer is kept from one step to the next.
    void tapPasswordDialogButton(bool right, const QString& typed = QString())
    {
        SetupViewController* page = top<SetupViewController>();
        ASSERT_TRUE(page && page->passwordDialog());
        CustomAlertView* dialog = page->passwordDialog();
        s.h.finishAnimations();
        // A null string, the default, leaves the field untouched, while an empty but non-null one
        // would still go through typeInto.
        if (!typed.isNull())
            typeInto(dialog->textField(), typed);
        s.h.tap(right ? dialog->rightButton() : dialog->leftButton());
        s.h.finishAnimations();
        // A dialog that closes leaves the window a moment later.
        s.h.advance(CustomAlertView::kRemoveDelayMs + 50);
        // Deferred deletions normally wait for the event loop; sending them here destroys what was
        // marked for deletion before the caller looks at the page again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(SetupScreen, RowsFollowTheAccountsCountryAndBoundPhone)
{
    using S = SetupFlow;
    const struct {
        bool china;
        const char* mobile;
        QList<int> tags;
    } cases[] = {
        {true, "13800138000", {S::kDisplayPhoneRow, S::kCallTypeRow, S::kSecretPwdRow, S::kCheckVersionRow, S::kAboutRow, S::kWebsiteRow}},
        {false, "13800138000", {S::kSecretPwdRow, S::kCheckVersionRow, S::kAboutRow, S::kWebsiteRow}},
        {true, "", {S::kCallTypeRow, S::kSecretPwdRow, S::kCheckVersionRow, S::kAboutRow, S::kWebsiteRow}},
    };
    // The settings are written before the page opens, and back() leaves it so that the next case
    // opens it with its own values. Without a bound phone only the display row drops out, leaving
    // five of six.
    for (const auto& c : cases) {
        settings::isChinaAccount.setValue(c.china);
        settings::mobile.setValue(c.mobile);
        SetupViewController* page = openSettings();
        ASSERT_TRUE(page);
        EXPECT_EQ(tagsOf(*page), c.tags) << c.china << " " << c.mobile;
        EXPECT_EQ(cellOf(page, S::kCheckVersionRow)->textLable()->text(), QStringLiteral("检查更新"));
        // Logout is a button of its own and not one of the tagged rows, so it is checked apart
        // from them, for each kind of account.
        EXPECT_FALSE(page->logoutBtn()->isHidden());
        EXPECT_EQ(page->logoutBtn()->currentTitle(), QStringLiteral("退出登录"));
        back();
    }
}

TEST_F(SetupScreen, AnEmptyOrEqualVersionHasNoNewOneANewerOneOpensTheUpdate)
{
    settings::version.setValue("2.4.1");
    // Nothing announced, the same version and an older one must all look alike: 2.4.1 shown, no
    // mark, and a tap that answers with the up-to-date alert.
    for (const char* announced : {"", "2.4.1", "2.4.0"}) {
        settings::updateVersion.setValue(announced);
        SetupViewController* page = openSettings();
        ASSERT_TRUE(page);
        MoreCellView* row = cellOf(page, SetupFlow::kCheckVersionRow);
        auto* version = dynamic_cast<ui::Label*>(row->contentView()->viewWithTag(SetupViewController::kVersionLabelTag));
        ASSERT_TRUE(version);
        EXPECT_EQ(version->text(), "2.4.1") << announced;
        QWidget* mark = row->contentView()->viewWithTag(SetupViewController::kNewMarkTag);
        // The mark may be missing or merely hidden; both count as not shown.
        EXPECT_TRUE(!mark || mark->isHidden()) << announced;
        EXPECT_FALSE(page->bNewVersionFlag());
        tapRow(page, SetupFlow::kCheckVersionRow);
        ASSERT_TRUE(topAlert()) << announced;
        EXPECT_EQ(topAlert()->title(), QStringLiteral("检查更新"));
        EXPECT_EQ(topAlert()->message(), QStringLiteral("当前已是最新版本"));
        ASSERT_TRUE(tapAlert(0));
        back();
    }
    // One count for each tap in the loop, read before the fourth tap further down adds its own.
    EXPECT_EQ(analytics->count("Setup_click_checkVersion"), 3);

    // The second part decides: 10 > 4, so 2.10 is newer than 2.4.1 although it has fewer parts and
    // would sort lower as text.
    settings::updateVersion.setValue("2.10");
    SetupViewController* page = openSettings();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->bNewVersionFlag()) << "2.10 is newer than 2.4.1";
    MoreCellView* row = cellOf(page, SetupFlow::kCheckVersionRow);
    EXPECT_EQ(dynamic_cast<ui::Label*>(row->contentView()->viewWithTag(SetupViewController::kVersionLabelTag))->text(), "2.10");
    QWidget* mark = row->contentView()->viewWithTag(SetupViewController::kNewMarkTag);
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->isHidden());
    tapRow(page, SetupFlow::kCheckVersionRow);
    // Looked up by the tag from ServerMessages, which tells this alert from the page's own
    // up-to-date alert on the same row.
    EXPECT_TRUE(ui::AlertView::visibleAlert(ServerMessages::kUpdateAlertTag)) << "the application's update alert";
}

// Two refusals in a row on the same page: first the alert's button 0, then Esc on a newly opened
// alert. Neither may touch the account, leave the page or count as a logout.
TEST_F(SetupScreen, CancellingTheLogoutKeepsTheAccountEvenWithEsc)
{
    SetupViewController* page = openSettings();
    ASSERT_TRUE(page);
    s.h.tap(page->logoutBtn());
    s.h.finishAnimations();
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->tag(), SetupViewController::kLogoutAlertTag);
    EXPECT_EQ(topAlert()->message(), QStringLiteral("确定要退出当前账号吗？"));
    ASSERT_TRUE(tapAlert(0));  // 取消
    s.h.tap(page->logoutBtn());
    s.h.finishAnimations();
    s.h.key(Qt::Key_Escape);
    s.h.finishAnimations();
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(settings::accountId.value(), "10001");
    EXPECT_TRUE(app->userIsLogined());
    EXPECT_FALSE(app->loginNavigation());
    EXPECT_EQ(top<SetupViewController>(), page);
    // Opening the confirmation is not counted; the event belongs to the confirmed logout, as the
    // next test shows with a count of 1.
    EXPECT_EQ(analytics->count("Setup_click_logout"), 0);
}

TEST_F(SetupScreen, LogoutFromAnotherTabLaysTheLoginScreenOverTabZero)
{
    // Starting from tab 3 gives the later check for index 0 its meaning: the logout itself must
    // have changed the tab.
    app->router().selectTab(3);
    s.h.finishAnimations();
    SetupViewController* opened = openSettings();
    ASSERT_TRUE(opened);
    // Held weakly so that the test does not keep the page alive itself. After the confirmation the
    // raw pointer may dangle, and only this one is asked.
    std::weak_ptr<ui::ViewController> page = opened->shared_from_this();
    s.h.tap(opened->logoutBtn());
    s.h.finishAnimations();
    ASSERT_TRUE(tapAlert(1));  // 退出
    s.h.settle();
    EXPECT_TRUE(page.expired()) << "the settings page went with the pop to the tabs";
    EXPECT_EQ(app->pavoTabBarController()->currentSelectedIndex(), 0);
    // A single controller means the stack is back at its root, with the login screen in a
    // navigation stack of its own and not pushed onto this one.
    EXPECT_EQ(nav()->viewControllers().size(), 1);
    EXPECT_FALSE(app->userIsLogined());
    auto login = app->loginNavigation();
    ASSERT_TRUE(login) << "a login stack over the tab bar";
    EXPECT_TRUE(dynamic_cast<LoginViewController*>(login->topViewController()));
    EXPECT_TRUE(login->view()->isVisible());
    EXPECT_TRUE(settings::accountId.value().isEmpty());
    EXPECT_TRUE(settings::accountPassword.value().isEmpty());
    EXPECT_EQ(analytics->count("Setup_click_logout"), 1);
    s.h.savePng("more-logout-login-screen");
}

// The tap moves the switch before the account is checked, so the refusal has to move it back: it
// must read off while the alert is still up, whatever is answered.
TEST_F(SetupScreen, ThePrivacyLockAsksANonRechargedAccountToRechargeFirst)
{
    settings::isRechargedAccount.setValue(false);
    SetupViewController* page = openSettings();
    ASSERT_TRUE(page);
    ui::Switch* lock = page->secretSwitch();
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->isOn());
    s.h.tap(lock);
    s.h.finishAnimations();
    EXPECT_FALSE(lock->isOn()) << "turned back off";
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->tag(), SetupViewController::kRechargeAlertTag);
    EXPECT_EQ(topAlert()->message(), QStringLiteral("充值用户才能设置隐私密码，是否前往充值？"));
    ASSERT_TRUE(tapAlert(1));  // 去充值
    s.h.settle();
    // Going to recharge also leaves the settings: the stack is down to its root before the
    // recharge tab is judged by its index, 2.
    EXPECT_EQ(nav()->viewControllers().size(), 1);
    EXPECT_EQ(app->pavoTabBarController()->currentSelectedIndex(), 2) << "the recharge tab";
    EXPECT_EQ(analytics->count("SecretPwd_click_charge"), 1);
}

// One page is followed through four stages: a wrong password and a cancel, a code set, a wrong
// code refused, the right code accepted. Each starts from the state the one before left, so their
// order matters.
TEST_F(SetupScreen, ACodeIsSetBehindTheAccountPasswordAndTheLockTurnedOffWithIt)
{
    // Without this the tap would bring the recharge alert, as in the test above, and no password
    // dialog.
    settings::isRechargedAccount.setValue(true);
    SetupViewController* page = openSettings();
    ASSERT_TRUE(page);
    s.h.tap(page->secretSwitch());
    s.h.finishAnimations();
    ASSERT_TRUE(page->passwordDialog()) << "the account password first";
    EXPECT_EQ(page->passwordDialog()->titleLabel()->text(), QStringLiteral("请输入当前账号的密码"));

    // A wrong password: the dialog stays, emptied.
    tapPasswordDialogButton(true, "654321");
    ASSERT_TRUE(page->passwordDialog());
    EXPECT_EQ(boxText(page->passwordDialog()), QStringLiteral("密码错误"));
    EXPECT_TRUE(page->passwordDialog()->textField()->text().isEmpty());
    s.h.advance(600);  // the error box goes
    // Cancelled: the switch goes back.
    tapPasswordDialogButton(false);
    EXPECT_FALSE(page->passwordDialog());
    EXPECT_FALSE(page->secretSwitch()->isOn());

    // Starts over after the cancel. The right account password does not turn the lock on by
    // itself; it only leads to the screen where a code is set.
    s.h.tap(page->secretSwitch());
    s.h.finishAnimations();
    tapPasswordDialogButton(true, "123456");
    auto* set = top<SecretPwdViewController>();
    ASSERT_TRUE(set) << "the set mode";
    EXPECT_EQ(set->viewType(), SecretPwdViewController::SetMode);
    typeInto(set->setSecretPwdTextField(), "4821");
    s.h.tap(set->setSecretPwdBtn());
    // The return to the settings is not immediate: virtual time has to pass and the animation has
    // to end before the top page is read.
    s.h.advance(600);
    s.h.finishAnimations();
    EXPECT_EQ(top<SetupViewController>(), page) << "back on the settings";
    // The key starts with the account's id, so the lock is stored for account 10001 and not for
    // the client as a whole.
    EXPECT_TRUE(PublicFunction::getLocalDataBoolen("10001_kSecretPwdFlag"));
    EXPECT_TRUE(page->secretSwitch()->isOn());

    // Off again: the account password, then the code.
    s.h.tap(page->secretSwitch());
    s.h.finishAnimations();
    tapPasswordDialogButton(true, "123456");
    auto* verify = top<SecretPwdViewController>();
    ASSERT_TRUE(verify);
    // The same screen class serves both ways; with the lock already on it opens to ask for the
    // code instead of setting one.
    EXPECT_EQ(verify->viewType(), SecretPwdViewController::VerifyMode);
    typeInto(verify->trueTextField(), "1111");
    s.h.tap(verify->verifySecretPwdBtn());
    s.h.advance(600);
    s.h.finishAnimations();
    EXPECT_TRUE(PublicFunction::getLocalDataBoolen("10001_kSecretPwdFlag")) << "a wrong code keeps the lock";
    // The same screen must still be on top, so the right code can be typed without passing the
    // account password again.
    EXPECT_EQ(top<SecretPwdViewController>(), verify);
    typeInto(verify->trueTextField(), "4821");
    s.h.tap(verify->verifySecretPwdBtn());
    s.h.finishAnimations();
    EXPECT_FALSE(PublicFunction::getLocalDataBoolen("10001_kSecretPwdFlag"));
    EXPECT_EQ(top<SetupViewController>(), page);
    EXPECT_FALSE(page->secretSwitch()->isOn());
    // One for each of the three taps on the switch: the cancelled try, the one that set the code
    // and the one that turned the lock off. Passwords and codes entered in between add nothing.
    EXPECT_EQ(analytics->count("Setup_click_secretpwd"), 3);
}

TEST_F(SetupScreen, LooksRowsAlignedAndTheLogoutButtonBelowThem)
{
    // A newer version makes the row show its mark, so the layout is measured with the version row
    // at its fullest.
    settings::updateVersion.setValue("2.10");
    SetupViewController* page = openSettings();
    ASSERT_TRUE(page);
    // Taken once, before the loop, so the colour checks below all read the same frame.
    const QImage shot = s.h.grab();
    s.h.savePng("more-settings");
    QList<double> lefts;
    double lastBottom = 0;
    for (int tag : tagsOf(*page)) {
        MoreCellView* cell = cellOf(page, tag);
        ASSERT_TRUE(cell) << tag;
        // Mapped to window coordinates, the ones the grabbed picture is sampled in, so geometry
        // and pixels can be compared directly.
        const QRectF r(cell->mapTo(&s.h.window(), QPoint(0, 0)), cell->size());
        EXPECT_NEAR(r.height(), SetupViewController::kRowHeight, 1) << tag;
        // Each top is held against the bottom of the row before, with half a pixel of slack; for
        // the first row that bottom is 0. After the loop lastBottom is the end of the last row,
        // which the button check uses.
        EXPECT_GE(r.top(), lastBottom - 0.5) << "rows do not overlap";
        lastBottom = r.bottom();
        lefts << cell->textLable()->mapTo(&s.h.window(), QPoint(0, 0)).x();
        // The row is white between its title, its mark and its value or switch.
        EXPECT_GT(pavo::test::UiHarness::share(shot, QRectF(r.left() + 165, r.top() + 2, 50, r.height() - 4), Qt::white), 0.9)
            << tag;
    }
    // Exact equality is fine here, as mapTo on a QPoint yields whole pixels.
    for (double x : lefts)
        EXPECT_EQ(x, lefts.first()) << "titles aligned";
    // The button must start at or below the last row and end at least 49 above the window's bottom
    // edge. A strip 20 wide, set in by 6, is then sampled, and less than a tenth of it may be the
    // page's grey.
    const QRectF button(page->logoutBtn()->mapTo(&s.h.window(), QPoint(0, 0)), page->logoutBtn()->size());
    EXPECT_GE(button.top(), lastBottom) << "the logout button under the rows";
    EXPECT_LE(button.bottom(), s.h.window().height() - 49);
    // The button's picture is drawn (not the page's grey).
    EXPECT_LT(pavo::test::UiHarness::share(shot, QRectF(button.left() + 6, button.top() + 6, 20, button.height() - 12),
                                           QColor(246, 246, 246)),
              0.1);
}
