// Tab goes down a form as a person reads it: from the login screen's account to its password,
// and through the password change's old, new and repeated password, whatever order the
// fields were put into their rows; what is typed after each Tab lands in the field it names.
#include "XClient.h"

#include "screens/account/LoginViewController.h"
#include "screens/account/modifypwd/ModifyPWDViewController.h"
#include "screens/account/personal/PersonalCenterFlow.h"
#include "screens/account/personal/PersonalCenterViewController.h"
#include "screens/more/tab/MoreViewController.h"
#include "screens/more/tab/UserInfoHeadView.h"
#include "ui/Label.h"
#include "ui/TextField.h"

using namespace xclient;

namespace {

class TabOrderInput : public XClientTest {
protected:
    // Each step: a key, then the field that has the keyboard and what is typed into it.
    struct Step {
        Qt::Key key;
        ui::TextField* field;
        QString typed;
    };
    void walk(const QList<Step>& steps)
    {
        for (const Step& s : steps) {
            SCOPED_TRACE(s.typed.toStdString());
            ASSERT_TRUE(key(s.key));
            settle();
            ASSERT_EQ(focus(), s.field);
            if (!s.typed.isEmpty()) {
                ASSERT_TRUE(type(s.typed));
                settle();
            }
        }
    }
};

} // namespace

TEST_F(TabOrderInput, TheLoginScreensFirstTabGoesToTheAccount)
{
    launch();
    swipeFirstRunPagesAway();
    ASSERT_TRUE(waitUntil([&] { return loginScreen() != nullptr; }, 5000));
    LoginViewController* login = loginScreen();
    settle();
    ASSERT_NE(focus(), login->accountTextField());
    walk({{Qt::Key_Tab, login->accountTextField(), "13912345678"},
          {Qt::Key_Tab, login->pwdTextField(), "123456"},
          {Qt::Key_Backtab, login->accountTextField(), ""}});
    EXPECT_EQ(login->accountTextField()->text(), "13912345678");
    EXPECT_EQ(login->pwdTextField()->text(), "123456");
}

TEST_F(TabOrderInput, ThePasswordChangeGoesOldNewRepeated)
{
    launchSignedIn();
    ASSERT_TRUE(selectTab(3));
    ASSERT_TRUE(click(MoreViewController::sharedPointer()->headerCell()->accountLab()));
    auto* centre = waitForTop<PersonalCenterViewController>();
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(clickRow(centre->menu(), PersonalCenterFlow::kModifyPwdRow));
    auto* change = waitForTop<ModifyPWDViewController>();
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(click(change->oldPwdField()));
    settle();
    ASSERT_TRUE(type("123456"));
    walk({{Qt::Key_Tab, change->newPwdField(), "654321"},
          {Qt::Key_Tab, change->confirmPwdField(), "654322"},
          {Qt::Key_Tab, change->oldPwdField(), ""},
          {Qt::Key_Backtab, change->confirmPwdField(), ""},
          {Qt::Key_Backtab, change->newPwdField(), ""}});
    EXPECT_EQ(change->oldPwdField()->text(), "123456");
    EXPECT_EQ(change->newPwdField()->text(), "654321");
    EXPECT_EQ(change->confirmPwdField()->text(), "654322");
}
