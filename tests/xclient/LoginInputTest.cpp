// The login screen by mouse and keyboard: clicks of ordinary length focus its fields, Tab
// and Shift-Tab go through them, what is typed goes only to the login screen (never to the
// dial plate it covers), and Enter there signs in, never places a call; the demo account
// signs in by clicking the button; a field's clear button clears it when clicked and goes
// when the editing ends.
#include "XClient.h"

#include "app/shell/PavoClientDelegate.h"
#include "screens/account/LoginViewController.h"
#include "screens/calling/dialtab/DialPlateView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "localplatform/api/ApiServer.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"

#include <QToolButton>

using namespace xclient;

namespace {

class LoginInput : public XClientTest {
protected:
    void SetUp() override
    {
        XClientTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        launch();
        swipeFirstRunPagesAway();
        ASSERT_TRUE(waitUntil([&] { return loginScreen() != nullptr; }, 5000));
        login = loginScreen();
        settle();
    }
    LoginViewController* login = nullptr;
};

// The clear button Qt lays into a field, when it is shown.
QWidget* clearButtonOf(ui::TextField* field)
{
    for (auto* b : field->findChildren<QToolButton*>())
        if (b->isVisibleTo(field))
            return b;
    return nullptr;
}

QString plateNumber()
{
    DialPlateView* plate = DialViewController::shareInstance().myDialPlateView();
    return plate && plate->isInput() && plate->phoneNumberLab() ? plate->phoneNumberLab()->text() : QString();
}

} // namespace

TEST_F(LoginInput, ClicksOfOrdinaryLengthFocusEitherField)
{
    for (const int ms : {50, 100, 150, 200}) {
        SCOPED_TRACE(ms);
        ASSERT_TRUE(click(login->accountTextField(), ms));
        settle();
        EXPECT_EQ(focus(), login->accountTextField());
        ASSERT_TRUE(click(login->pwdTextField(), ms));
        settle();
        EXPECT_EQ(focus(), login->pwdTextField());
    }
}

TEST_F(LoginInput, TabAndShiftTabGoThroughTheFields)
{
    ASSERT_TRUE(click(login->accountTextField()));
    settle();
    ASSERT_EQ(focus(), login->accountTextField());
    ASSERT_TRUE(key(Qt::Key_Tab));
    settle();
    EXPECT_EQ(focus(), login->pwdTextField());
    ASSERT_TRUE(key(Qt::Key_Backtab));
    settle();
    EXPECT_EQ(focus(), login->accountTextField());
}

TEST_F(LoginInput, TypedKeysGoToTheLoginScreenNeverToTheCoveredDialPlate)
{
    // Typed before any field was clicked, then with the account field focused.
    ASSERT_TRUE(type("13912345678"));
    ASSERT_TRUE(key(Qt::Key_Return));
    run(300);
    settle();
    EXPECT_EQ(plateNumber(), QString());
    ASSERT_TRUE(click(login->accountTextField()));
    ASSERT_TRUE(type("139"));
    ASSERT_TRUE(key(Qt::Key_Return));
    run(300);
    settle();
    EXPECT_EQ(plateNumber(), QString());
    EXPECT_EQ(login->accountTextField()->text().left(3), "139");
    EXPECT_EQ(demo->api().countFor("call"), 0);
    EXPECT_FALSE(PavoClientDelegate::sharePavoClientDelegate()->userIsLogined());
}

TEST_F(LoginInput, TheDemoAccountSignsInByClickingTheButton)
{
    logInByMouse();
    EXPECT_TRUE(PavoClientDelegate::sharePavoClientDelegate()->userIsLogined());
}

TEST_F(LoginInput, AFieldsClearButtonClearsItWhenClickedAndGoesWhenTheEditingEnds)
{
    ui::TextField* account = login->accountTextField();
    ASSERT_TRUE(click(account));
    settle();
    ASSERT_TRUE(type("13912345678"));
    settle();
    QWidget* clear = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (clear = clearButtonOf(account)) != nullptr; }, 2000)) << "no clear button";
    // Whole on the screen: nothing of it is cut by the row.
    EXPECT_EQ(clear->visibleRegion().boundingRect().size(), clear->size());
    ASSERT_TRUE(click(clear));
    settle();
    EXPECT_EQ(account->text(), QString());
    EXPECT_EQ(focus(), account);

    ASSERT_TRUE(type("139"));
    settle();
    ASSERT_TRUE(waitUntil([&] { return clearButtonOf(account) != nullptr; }, 2000));
    ASSERT_TRUE(click(login->pwdTextField()));
    settle();
    ASSERT_EQ(focus(), login->pwdTextField());
    EXPECT_TRUE(waitUntil([&] { return clearButtonOf(account) == nullptr; }, 2000)) << "the clear button stayed";
    EXPECT_EQ(account->text(), "139");
}
