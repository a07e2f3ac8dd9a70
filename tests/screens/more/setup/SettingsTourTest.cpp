// The settings steps of the tour, run over the screen-test harness against the loopback API
// server as the tour runs them on the real client.
#include "core/SettingKeys.h"
#include "screens/more/MoreScreensTestSupport.h"

#include "platform/NotificationCenter.h"
#include "tools/pavo-tour/walk/SettingsWalkTourSteps.h"

using namespace more_test;

namespace {

// The service was never opened: the page's query says so, its opening says on.
template <typename Api>
void answerTheCallerDisplay(Api& api, int* asked)
{
    api.server().setHandler("user/show_num", [asked](const localplatform::ReceivedRequest& r) {
        const bool open = r.form.count("data") && r.form.at("data") == "operate=open";
        ++*asked;
        return std::string(open ? R"({"result":0,"reason":"去电显号开通成功","status":1,"flag":2,"renewal_time":"2026-04-01"})"
                                : R"({"result":0,"reason":"查询成功","status":0,"flag":0,"renewal_time":""})");
    });
}

} // namespace

TEST_F(MoreScreenTest, TheSettingsTourStepsPass)
{
    settings::showHiddenFunction.setValue(true);
    api.server().setReply("account/nobind_login",
                           R"({"result":0,"reason":"登录成功","uid":"10001","mobile":"13800138000","email":"","basicbalance":"25.80"})");
    int asked = 0;
    answerTheCallerDisplay(api, &asked);
    // The delegate's own requests are recorded, not sent, here: what its recharge-state check
    // would store after the sign-in, the test stores.
    NotificationCenter::defaultCenter().addObserver(this, "kNotificationPhoneLoginFinish", [](const Notification&) {
        settings::isRechargedAccount.setValue(true);
    });
    pavo::test::HarnessTour tour(s.h, app->pavoTabBarController().get());
    EXPECT_TRUE(settingsTourSteps(tour, QStringLiteral("13800138000"), QStringLiteral("123456"), &api.server()));
    EXPECT_TRUE(tour.failures.isEmpty()) << tour.failures.join('\n').toStdString();
    EXPECT_EQ(tour.passed.size(), 11);  // the wrong code's steps too, with the lock on
    for (const char* step : {"settings-caller-display-row", "settings-privacy-wrong-code", "settings-privacy-code-paste"})
        EXPECT_TRUE(tour.passed.contains(QString::fromLatin1(step))) << step;
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("10001_kUserDefaultZone"), "0755");
    EXPECT_TRUE(PublicFunction::getLocalDataBoolen("10001_kSecretPwdFlag"));
    EXPECT_GE(asked, 2);
    NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(MoreScreenTest, TheSettingsTourAsksAnAccountThatNeverRechargedToRechargeBeforeTheLock)
{
    api.server().setReply("account/nobind_login",
                           R"({"result":0,"reason":"登录成功","uid":"10001","mobile":"13800138000","email":"","basicbalance":"25.80"})");
    int asked = 0;
    answerTheCallerDisplay(api, &asked);
    settings::showHiddenFunction.setValue(true);
    settings::isRechargedAccount.setValue(false);
    pavo::test::HarnessTour tour(s.h, app->pavoTabBarController().get());
    EXPECT_TRUE(settingsTourSteps(tour, QStringLiteral("13800138000"), QStringLiteral("123456"), &api.server()));
    EXPECT_TRUE(tour.failures.isEmpty()) << tour.failures.join('\n').toStdString();
    EXPECT_EQ(tour.passed.size(), 8);  // no wrong code's steps without a lock
    EXPECT_FALSE(PublicFunction::getLocalDataBoolen("10001_kSecretPwdFlag"));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty()) << "the tour's end closed the request to recharge";
}
