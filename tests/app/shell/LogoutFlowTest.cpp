// Logout's sequence against a recording shell: what it asks of the call bridge and the
// shell, in order; the keys it removes and those it keeps; the QQ sign-in forgotten wherever
// the store keeps it; tab 0 selected only from another tab.
#include "app/shell/LogoutFlow.h"
#include "core/AccountRecord.h"
#include "core/PublicFunction.h"
#include "platform/Analytics.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"
#include "support/TestSettings.h"
#include "core/SettingKeys.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

namespace {

// A settings store and credential file of the test's own, and recorded analytics.
class LogoutWorld {
public:
    // The store is switched to the temporary directory before a test writes its first key, so
    // nothing lands in settings used elsewhere. The recorder is installed process-wide and kept in
    // a member too, so a test can read its events afterwards.
    LogoutWorld()
    {
        EXPECT_TRUE(dir.isValid());
        pavo::test::useSettingsIn(dir.path());
        analytics = std::make_shared<RecordingAnalytics>();
        Analytics::install(analytics);
    }
    ~LogoutWorld()
    {
        // Undone in the reverse order of the constructor. The body runs before the members are
        // destroyed, so the settings are dropped while their directory still exists.
        Analytics::install(nullptr);
        pavo::test::dropSettings();
    }
    // An object stands for process-wide state, and a second one would tear that state down under
    // the first.
    LogoutWorld(const LogoutWorld&) = delete;
    LogoutWorld& operator=(const LogoutWorld&) = delete;

    // Static because it writes to whichever settings store is current, so a world must exist
    // first. The id stored here is what the tests read back as settings::accountId.
    static void signIn(const QString& id, const QString& password = QStringLiteral("123456"))
    {
        PublicFunction::setLocalDataString(id, AccountRecord::kAccountId);
        PublicFunction::setLocalDataString(password, AccountRecord::kPassword);
    }
    QString credentialsFile() const { return dir.filePath("cred.plist"); }
    // Must name the file that the store made by useSettingsIn writes. With another name, the test
    // that reopens it would find neither the "+86" nor the dial mode it expects.
    QString settingsFile() const { return dir.filePath("settings.plist"); }

    QTemporaryDir dir;
    std::shared_ptr<RecordingAnalytics> analytics;
};

// Every action appends its name to one list, so a single comparison checks both which calls were
// made and their order. The sipIsRegistered query is listed as well, while selectedTab is not, so
// the tests say nothing about when the tab is read.
class RecordingShell final : public LogoutShell {
public:
    void endCallInProgress() override { calls << "endCallInProgress"; }
    bool sipIsRegistered() override
    {
        calls << "sipIsRegistered";
        return registered;
    }
    void unregisterSip() override { calls << "unregisterSip"; }
    void stopOutstandingRequests() override
    {
        calls << "stopOutstandingRequests";
        // Read at the moment of the call: it holds "10001" only if the account's keys are still
        // stored when the requests are stopped.
        accountWhenStopped = settings::accountId.value();
    }
    void clearShareAccount() override { calls << "clearShareAccount"; }
    void cancelSignReminder() override { calls << "cancelSignReminder"; }
    void clearLastAccountInfo() override { calls << "clearLastAccountInfo"; }
    void presentLoginScreen() override { calls << "presentLoginScreen"; }
    void popTabBarNavigationToRoot() override { calls << "popTabBarNavigationToRoot"; }
    int selectedTab() const override { return tab; }
    void selectTab(int index) override
    {
        calls << QStringLiteral("selectTab %1").arg(index);
        // Kept so that selectedTab answers with the new tab from here on, as a real shell would.
        tab = index;
    }
    void setUserIsLogined(bool on) override { calls << (on ? "setUserIsLogined YES" : "setUserIsLogined NO"); }

    // The defaults lead through the longest sequence: a registration to end, and a tab other than
    // 0 to leave. A test changes them before calling onLogOut to take the shorter one.
    bool registered = true;
    int tab = 3;
    QStringList calls;
    QString accountWhenStopped;
};

// Fills in an account whose values differ from what a logout leaves, so that a forgotten reset
// shows: "+852" against "+86", isChinaAccount false against true, the bind tip false against true,
// the QQ flags true against false. Needs a settings store already installed.
void storeSignedInAccount()
{
    LogoutWorld::signIn("10001", "123456");
    settings::mobile.setValue("13800138000");
    settings::email.setValue("a@b.c");
    settings::currentCountryCode.setValue("+852");
    settings::currentCountryName.setValue(QStringLiteral("中国香港"));
    settings::isChinaAccount.setValue(false);
    settings::qqLoginFlag.setValue(true);
    settings::qqBindFlag.setValue(true);
    settings::qqBindTipNeedShow.setValue(false);
    settings::qqNickName.setValue(QStringLiteral("小明"));
    settings::qqLoginOpenId.setValue("OPENID42");
    settings::qqLoginToken.setValue("TOKEN42");
    settings::qqLoginExpireDate.setValue(QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
    settings::isRechargedAccount.setValue(true);
    settings::isVip.setValue(true);
    PublicFunction::setLocalIdDataValue(QStringLiteral("25.80"), AccountRecord::kLoginBalance);
    PublicFunction::setLocalDataString("2", AccountRecord::kOpenPhoneDisplayType);
    // Kept: the dial mode and what belongs to the account by its id.
    settings::dialModeType.setValue(2);
    // These keys carry the account id as a prefix, which is what sets them apart from the
    // unprefixed ones that a logout removes.
    PublicFunction::setLocalDataString("4821", "10001_kSecretPwd");
    PublicFunction::setLocalDataBoolen(true, "10001_kSecretPwdFlag");
    PublicFunction::setLocalDataString("0755", "10001_kUserDefaultZone");
}

} // namespace

TEST(LogoutFlow, TheSequenceInOrderFromAnotherTab)
{
    LogoutWorld w;
    storeSignedInAccount();
    RecordingShell shell;
    LogoutFlow::onLogOut(shell);
    // The whole list is compared, so an additional call fails the test just as a missing or
    // misplaced one does.
    EXPECT_EQ(shell.calls, (QStringList{"endCallInProgress", "sipIsRegistered", "unregisterSip", "stopOutstandingRequests",
                                        "cancelSignReminder", "clearShareAccount", "clearLastAccountInfo",
                                        "presentLoginScreen", "popTabBarNavigationToRoot", "selectTab 0",
                                        "setUserIsLogined NO"}));
    EXPECT_EQ(shell.accountWhenStopped, "10001") << "the old account's requests stop before its keys go";
    EXPECT_EQ(w.analytics->events(), QStringList{"Setup_click_logout"});
}

TEST(LogoutFlow, FromTabZeroWithoutARegistrationNeitherUnregistersNorSelectsAgain)
{
    LogoutWorld w;
    storeSignedInAccount();
    RecordingShell shell;
    // Both conditions are turned off at once: no registration, and tab 0 already selected. Only
    // unregisterSip and selectTab may drop out.
    shell.registered = false;
    shell.tab = 0;
    LogoutFlow::onLogOut(shell);
    EXPECT_FALSE(shell.calls.contains("unregisterSip"));
    EXPECT_FALSE(shell.calls.contains("selectTab 0"));
    // Leaving out the tab selection, the step just before it, must not leave out this last one.
    EXPECT_EQ(shell.calls.last(), "setUserIsLogined NO");
}

TEST(LogoutFlow, TheAccountAndWhatTheServerSaidOfItGoTheAccountsOwnSettingsStay)
{
    LogoutWorld w;
    storeSignedInAccount();
    RecordingShell shell;
    LogoutFlow::onLogOut(shell);

    // Read untyped, because isValid tells a removed key from one that is still stored with an
    // empty value.
    for (const char* gone : {settings::accountId.name(), settings::accountPassword.name(), settings::mobile.name(),
                             settings::email.name(), settings::qqNickName.name(), settings::qqLoginOpenId.name(),
                             settings::qqLoginToken.name(), settings::qqLoginExpireDate.name(),
                             settings::isRechargedAccount.name(), settings::isVip.name(), AccountRecord::kLoginBalance,
                             AccountRecord::kOpenPhoneDisplayType})
        EXPECT_FALSE(PublicFunction::getLocalIdDataValue(gone).isValid()) << gone;
    // This group is checked by value, since each setting has a definite state after a logout: the
    // country, for example, goes from "+852" back to "+86" and its name with it.
    EXPECT_FALSE(settings::qqLoginFlag.value());
    EXPECT_FALSE(settings::qqBindFlag.value());
    EXPECT_TRUE(settings::qqBindTipNeedShow.value());
    EXPECT_EQ(settings::currentCountryCode.value(), "+86");
    EXPECT_EQ(settings::currentCountryName.value(), QStringLiteral("中国"));
    EXPECT_TRUE(settings::isChinaAccount.value());

    EXPECT_EQ(settings::dialModeType.value(), 2);
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("10001_kSecretPwd"), "4821");
    EXPECT_TRUE(PublicFunction::getLocalDataBoolen("10001_kSecretPwdFlag"));
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("10001_kUserDefaultZone"), "0755");
}

TEST(LogoutFlow, TheQQSignInGoesEvenWhereTheCredentialStoreKeepsIt)
{
    LogoutWorld w;
    // A store that keeps the QQ token and open id as secrets, as it may.
    const auto credentials = CredentialStore::createFileStore(w.credentialsFile());
    // Replaces the store the world installed, and must come before the account is stored, so that
    // the three keys named in the set are written to the credential file.
    SettingsStore::setStandard(std::make_shared<SettingsStore>(
        w.settingsFile(), credentials,
        QSet<QString>{settings::accountPassword.key(), settings::qqLoginToken.key(), settings::qqLoginOpenId.key()}));
    storeSignedInAccount();
    // Shows that the token really reached the credentials. Without this, the null checks below
    // would also pass for a token that had never been there.
    ASSERT_EQ(credentials->read(settings::qqLoginToken.name()), "TOKEN42");
    RecordingShell shell;
    LogoutFlow::onLogOut(shell);
    EXPECT_TRUE(credentials->read(settings::qqLoginToken.name()).isNull());
    EXPECT_TRUE(credentials->read(settings::qqLoginOpenId.name()).isNull());
    EXPECT_TRUE(credentials->read(settings::accountPassword.name()).isNull());
    // This key is not in the set above, so the check also relies on SettingsStore sending it to
    // the credentials by itself.
    EXPECT_EQ(credentials->read("10001_kSecretPwd"), "4821") << "the privacy code stays with its account";
}

// Each key the logout removes is off the disk when the logout returns: a store opened on
// the file next (the client started again after a crash, say) holds no account.
TEST(LogoutFlow, TheSettingsFileHoldsNoAccountOnceTheLogoutReturns)
{
    LogoutWorld w;
    storeSignedInAccount();
    RecordingShell shell;
    LogoutFlow::onLogOut(shell);
    // A second store on the same file, opened while the first is still in use, sees what has been
    // written out and not what the first holds in memory. Its credential file is a separate one
    // that no test writes to.
    SettingsStore onDisk(w.settingsFile(), CredentialStore::createFileStore(w.dir.filePath("unused.plist")));
    for (const QString& key : {QString::fromLatin1(AccountRecord::kAccountId), QString::fromLatin1(AccountRecord::kMobile),
                               QString::fromLatin1(AccountRecord::kEmail), QString::fromLatin1(AccountRecord::kLoginBalance)})
        EXPECT_FALSE(onDisk.contains(key)) << key.toStdString();
    // A missing key converts to false as well, so this holds whether the flag was removed or
    // written as false.
    EXPECT_FALSE(onDisk.value(settings::qqLoginFlag.key()).toBool());
    // The values that must be present prove that the file was read: an empty or missing file would
    // satisfy the checks above but not these two.
    EXPECT_EQ(onDisk.value(settings::currentCountryCode.key()).toString(), QStringLiteral("+86"));
    EXPECT_EQ(onDisk.value(settings::dialModeType.key()).toInt(), 2) << "the dial mode stays";
}
