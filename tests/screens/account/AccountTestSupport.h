#pragma once

// The world of an account-screen test: the 320 x 480 window on virtual time, a settings
// store and credential file of the test's own, the loopback API server with the client's
// security set to its test keys, message boxes and analytics that record, and a sign-in
// delegate that records what the sequence asks of the application delegate.
#include "core/FMDataBaseManager.h"
#include "core/PublicFunction.h"
#include "localplatform/api/ApiServer.h"
#include "platform/AlertPresenter.h"
#include "platform/Analytics.h"
#include "platform/CredentialStore.h"
#include "platform/DeviceInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsStore.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/SignInOutcome.h"
#include "support/UiHarness.h"
#include "app/navigation/CustomNavigationController.h"
#include "core/SettingKeys.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "support/RecordingAlerts.h"
#include "support/ServerPointing.h"
#include "support/TestSettings.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace account_test {

using localplatform::ApiServer;

using pavo::test::RecordingAlerts;

// Records the delegate's calls by name, in order; takes the login stack off the window as
// the application delegate does.
class RecordingSignInDelegate final : public SignInDelegate {
public:
    void getRecharegeListData() override { calls << "getRecharegeListData"; }
    void getTempletConfigure() override { calls << "getTempletConfigure"; }
    void getSysMessage() override { calls << "getSysMessage"; }
    void checkRechargeState() override { calls << "checkRechargeState"; }
    void clearLastAccountInfo() override { calls << "clearLastAccountInfo"; }
    void getUserInfo() override { calls << "getUserInfo"; }
    void getAdInfoList() override { calls << "getAdInfoList"; }
    void renewSignReminder() override { calls << "renewSignReminder"; }
    void removeLoginStack(ui::NavigationController* stack) override
    {
        calls << "removeLoginStack";
        if (stack && stack->view())
            ui::viewOf(stack->view())->removeFromSuperview();
        if (onRemove)
            onRemove(stack);
    }
    void makeMainWindowKeyAndVisible() override { calls << "makeMainWindowKeyAndVisible"; }
    void handleTokenReport() override { calls << "handleTokenReport"; }
    void setUserIsLogined(bool on) override { calls << (on ? "setUserIsLogined YES" : "setUserIsLogined NO"); }
    QVariantMap clientConfigurationWithKey(const QString& key) const override
    {
        return configuration.contains(key) ? configuration.value(key).toMap() : SignInDelegate::clientConfigurationWithKey(key);
    }

    QStringList calls;
    QVariantMap configuration;  // sections that replace the packaged ones
    std::function<void(ui::NavigationController*)> onRemove;
};

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pavo::test::useSettingsIn(dir.path());
        device = std::make_shared<FixedDeviceInfo>();
        DeviceInfo::install(device);
        alerts = std::make_shared<RecordingAlerts>();
        AlertPresenter::install(alerts);
        analytics = std::make_shared<RecordingAnalytics>();
        Analytics::install(analytics);
        delegate = std::make_shared<RecordingSignInDelegate>();
        SignInOutcome::setDelegate(delegate);

        server = std::make_unique<ApiServer>(ApiServer::testKeys());
        ASSERT_TRUE(server->start());
        pavo::test::pointClientAt(*server);
        // As start-up seeds them.
        settings::currentCountryCode.setValue("+86");
        settings::currentCountryName.setValue(QStringLiteral("中国"));
        settings::isChinaAccount.setValue(true);
    }
    void TearDown() override
    {
        loginStack.reset();
        h.advance(3000);
        h.settle();
        SignInOutcome::setDelegate(nullptr);
        server->stop();
        pavo::test::forgetServer();
        FMDataBaseManager::shareInstance().setUserDatabaseHandle(nullptr);
        Analytics::install(nullptr);
        AlertPresenter::install(nullptr);
        DeviceInfo::install(nullptr);
        pavo::test::dropSettings();
    }

    static void seed(const QString& key, const QString& value) { pavo::test::seed(key, value); }

    // A login screen as the application delegate lays it: the root of its own stack, over
    // the window.
    std::shared_ptr<LoginViewController> presentLogin()
    {
        auto login = std::make_shared<LoginViewController>();
        loginStack = std::make_shared<CustomNavigationController>(login);
        loginStack->setIsNeedPopActive(true);
        QWidget* navView = loginStack->view();
        ui::viewOf(navView)->setFrame(h.window().bounds());
        h.window().presentView(navView);
        loginStack->beginAppearanceTransition(true, false);
        loginStack->endAppearanceTransition();
        delegate->onRemove = [this](ui::NavigationController*) { ui::releaseLater(std::move(loginStack)); };
        h.settle();
        return login;
    }

    void typeInto(ui::TextField* field, const QString& text)
    {
        field->setFocus();
        h.settle();
        field->selectAll();
        h.type(text);
        h.finishAnimations();
    }

    // Taps the login button and waits for the server's reply to reach the screens.
    bool loginWith(LoginViewController& screen, const QString& account, const QString& password,
                   const char* notification = "kNotificationPhoneLoginFinish")
    {
        int replies = 0;
        NotificationCenter::defaultCenter().addObserver(&replies, QLatin1String(notification),
                                                        [&replies](const Notification&) { ++replies; });
        typeInto(screen.accountTextField(), account);
        typeInto(screen.pwdTextField(), password);
        h.tap(screen.accountLoginButton());
        const bool ok = until([&] { return replies > 0; });
        NotificationCenter::defaultCenter().removeObserver(&replies);
        h.settle();
        return ok;
    }

    // Until the server's replies reached the screens (`done`), with a real-time limit.
    bool until(const std::function<bool()>& done, int ms = 10000) { return h.pumpUntil(done, ms); }

    pavo::test::UiHarness h;
    QTemporaryDir dir;
    std::shared_ptr<FixedDeviceInfo> device;
    std::shared_ptr<RecordingAlerts> alerts;
    std::shared_ptr<RecordingAnalytics> analytics;
    std::shared_ptr<RecordingSignInDelegate> delegate;
    std::unique_ptr<ApiServer> server;
    std::shared_ptr<CustomNavigationController> loginStack;
};

} // namespace account_test
