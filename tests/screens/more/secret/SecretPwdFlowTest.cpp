// The privacy code's rules: where the entry takes edits (typed, deleted, pasted), the code kept
// out of the settings file, the lock flag, and the growing wait after wrong codes that
// outlives the screen and cannot be shortened by setting the clock back.
#include "screens/more/MoreTestSupport.h"

#include "screens/more/secret/SecretPwdFlow.h"

#include <QFile>

using namespace more_test;

TEST(SecretPwdFlow, AnEditIsTakenWithinTheFourPlacesWhateverItBrings)
{
    const struct {
        int position;
        bool taken;
    } cases[] = {{-1, false}, {0, true}, {1, true}, {3, true}, {4, false}, {5, false}};
    for (const auto& c : cases)
        EXPECT_EQ(SecretPwdFlow::acceptsEditAt(c.position), c.taken) << c.position;
    for (const char* entry : {"", "1", "12", "123", "12345"})
        EXPECT_FALSE(SecretPwdFlow::isComplete(QString::fromUtf8(entry))) << entry;
    for (const char* entry : {"0000", "12a4", "密码四字"})
        EXPECT_TRUE(SecretPwdFlow::isComplete(QString::fromUtf8(entry))) << entry;
}

TEST(SecretPwdFlow, SettingStoresTheCodeInTheCredentialStoreAndTurnsTheLockOn)
{
    MoreWorld w;
    MoreWorld::signIn("10001");
    EXPECT_FALSE(SecretPwdFlow::setCode("", "1234")) << "no account";
    EXPECT_FALSE(SecretPwdFlow::setCode("10001", "123"));
    EXPECT_FALSE(SecretPwdFlow::setCode("10001", "12345"));
    EXPECT_FALSE(SecretPwdFlow::isLocked("10001"));

    ASSERT_TRUE(SecretPwdFlow::setCode("10001", "4821"));
    EXPECT_TRUE(SecretPwdFlow::isLocked("10001"));
    EXPECT_FALSE(SecretPwdFlow::isLocked("10002")) << "the lock is the account's";
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("10001_kSecretPwd"), "4821");

    ASSERT_TRUE(SettingsStore::standard().flush());
    QFile settings(w.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray bytes = settings.readAll();
    EXPECT_FALSE(bytes.contains("4821")) << "the code never reaches the settings file";
    EXPECT_TRUE(bytes.contains("10001_kSecretPwdFlag"));
    EXPECT_TRUE(QFile::exists(w.credentialsFile()));

    // A new code overwrites the old one.
    ASSERT_TRUE(SecretPwdFlow::setCode("10001", "0007"));
    EXPECT_EQ(SecretPwdFlow::verify("10001", "4821"), SecretPwdFlow::Verdict::Wrong);
    EXPECT_EQ(SecretPwdFlow::verify("10001", "0007"), SecretPwdFlow::Verdict::Matched);
}

TEST(SecretPwdFlow, AMissingOrMisshapenStoredCodeNeverMatches)
{
    MoreWorld w;
    EXPECT_EQ(SecretPwdFlow::verify("10001", ""), SecretPwdFlow::Verdict::Wrong);
    EXPECT_EQ(SecretPwdFlow::verify("10001", "0000"), SecretPwdFlow::Verdict::Wrong);
    PublicFunction::setLocalDataString("12345", "10002_kSecretPwd");  // stored by an older client
    EXPECT_EQ(SecretPwdFlow::verify("10002", "1234"), SecretPwdFlow::Verdict::Wrong);
    EXPECT_EQ(SecretPwdFlow::verify("", "1234"), SecretPwdFlow::Verdict::Wrong);
}

TEST(SecretPwdFlow, WrongCodesWaitLongerAfterEachFailureAndAMatchStartsAfresh)
{
    MoreWorld w;
    ASSERT_TRUE(SecretPwdFlow::setCode("10001", "4821"));
    constexpr qint64 minute = 60 * 1000;
    // failure number -> the wait it starts
    const qint64 waits[] = {0, 0, 0, 0, 1 * minute, 5 * minute, 15 * minute, 60 * minute, 60 * minute};
    for (int i = 0; i < int(std::size(waits)); ++i) {
        ASSERT_EQ(SecretPwdFlow::verify("10001", "0000"), SecretPwdFlow::Verdict::Wrong) << "failure " << i + 1;
        EXPECT_EQ(SecretPwdFlow::failures("10001"), i + 1);
        EXPECT_EQ(SecretPwdFlow::waitMs("10001"), waits[i]) << "failure " << i + 1;
        if (waits[i] > 0) {
            // While it waits even the right code is not compared, and nothing is counted.
            EXPECT_EQ(SecretPwdFlow::verify("10001", "4821"), SecretPwdFlow::Verdict::Waiting);
            EXPECT_EQ(SecretPwdFlow::failures("10001"), i + 1);
            w.clock->advance(waits[i] - 1000);
            EXPECT_EQ(SecretPwdFlow::waitMs("10001"), 1000);
            w.clock->advance(1000);
        }
        EXPECT_EQ(SecretPwdFlow::waitMs("10001"), 0);
    }
    EXPECT_EQ(SecretPwdFlow::waitMs("10002"), 0) << "another account does not wait";
    EXPECT_EQ(SecretPwdFlow::verify("10001", "4821"), SecretPwdFlow::Verdict::Matched);
    EXPECT_EQ(SecretPwdFlow::failures("10001"), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(SecretPwdFlow::verify("10001", "0000"), SecretPwdFlow::Verdict::Wrong);
    EXPECT_EQ(SecretPwdFlow::waitMs("10001"), 0) << "four free tries again";

    // Trying every code one by one: past the first few tries, an hour per code.
    qint64 total = 0;
    for (int n = 1; n <= 10000; ++n)
        total += SecretPwdFlow::waitAfterFailures(n);
    EXPECT_GT(total, qint64(300) * 24 * 60 * minute) << "more than 300 days";
}

TEST(SecretPwdFlow, TheWaitSurvivesARestartAndAClockSetBackCannotLengthenIt)
{
    MoreWorld w;
    ASSERT_TRUE(SecretPwdFlow::setCode("10001", "4821"));
    for (int i = 0; i < 6; ++i) {
        w.clock->advance(SecretPwdFlow::waitMs("10001"));
        ASSERT_EQ(SecretPwdFlow::verify("10001", "1111"), SecretPwdFlow::Verdict::Wrong);
    }
    EXPECT_EQ(SecretPwdFlow::waitMs("10001"), 5 * 60 * 1000);
    // The store read again from its file, as after a restart.
    pavo::test::useSettingsIn(w.dir.path());
    EXPECT_EQ(SecretPwdFlow::failures("10001"), 6);
    EXPECT_EQ(SecretPwdFlow::waitMs("10001"), 5 * 60 * 1000);
    w.clock->setNow(w.clock->now().addYears(-1));
    EXPECT_EQ(SecretPwdFlow::waitMs("10001"), 5 * 60 * 1000);
    w.clock->advance(5 * 60 * 1000);
    EXPECT_EQ(SecretPwdFlow::waitMs("10001"), 0);
    EXPECT_EQ(SecretPwdFlow::waitText(5 * 60 * 1000), QStringLiteral("尝试次数过多，请5分钟后再试"));
    EXPECT_EQ(SecretPwdFlow::waitText(61 * 1000), QStringLiteral("尝试次数过多，请2分钟后再试"));
    EXPECT_EQ(SecretPwdFlow::waitText(1), QStringLiteral("尝试次数过多，请1分钟后再试"));
}

// Setting the clock forward skips no wait: the wait is counted on the monotonic clock as
// well, the longer counting, also after a restart; after the machine's next boot the wall
// clock counts alone.
TEST(SecretPwdFlow, SettingTheClockForwardSkipsNoWait)
{
    MoreWorld w;
    ASSERT_TRUE(SecretPwdFlow::setCode("10001", "4821"));
    constexpr qint64 minute = 60 * 1000;
    // failure number -> the wait still owed after the clock is set a day forward
    for (int i = 1; i <= 8; ++i) {
        ASSERT_EQ(SecretPwdFlow::verify("10001", "1111"), SecretPwdFlow::Verdict::Wrong) << "failure " << i;
        const qint64 earned = SecretPwdFlow::waitAfterFailures(i);
        w.clock->setNow(w.clock->now().addDays(1));
        EXPECT_EQ(SecretPwdFlow::waitMs("10001"), earned) << "failure " << i;
        if (earned > 0) {
            EXPECT_EQ(SecretPwdFlow::verify("10001", "4821"), SecretPwdFlow::Verdict::Waiting) << "failure " << i;
        }
        w.clock->advance(earned);
    }
    EXPECT_EQ(SecretPwdFlow::failures("10001"), 8);

    // The wait of the ninth failure, across a restart of the client.
    ASSERT_EQ(SecretPwdFlow::verify("10001", "1111"), SecretPwdFlow::Verdict::Wrong);
    pavo::test::useSettingsIn(w.dir.path());
    w.clock->setNow(w.clock->now().addYears(1));
    EXPECT_EQ(SecretPwdFlow::waitMs("10001"), 60 * minute);
    w.clock->advance(30 * minute);
    EXPECT_EQ(SecretPwdFlow::waitMs("10001"), 30 * minute);

    // A new boot: its monotonic time is not the old one's, and the wall clock counts.
    w.clock->reboot();
    EXPECT_EQ(SecretPwdFlow::waitMs("10001"), 0) << "the wall clock, set forward before the boot, owes nothing";
    ASSERT_EQ(SecretPwdFlow::verify("10001", "1111"), SecretPwdFlow::Verdict::Wrong);
    w.clock->reboot();
    EXPECT_EQ(SecretPwdFlow::waitMs("10001"), 60 * minute);
    w.clock->advance(60 * minute);
    EXPECT_EQ(SecretPwdFlow::waitMs("10001"), 0);
    EXPECT_EQ(SecretPwdFlow::verify("10001", "4821"), SecretPwdFlow::Verdict::Matched);
}
