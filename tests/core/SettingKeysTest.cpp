// Typed setting keys over the real settings store: each type read as its accessor reads it,
// written and read back by the store a new process opens, removed; and the names the rest
// of the client stores under.
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class SettingKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        open();
    }
    void TearDown() override { pavo::test::dropSettings(); }
    // The store as a new process finds it.
    void open()
    {
        pavo::test::useSettingsIn(dir.path());
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingKeysTest, EachTypeReadsAsItsAccessorAndSurvivesARestart)
{
    EXPECT_FALSE(settings::showHiddenFunction.value());
    EXPECT_EQ(settings::mobile.value(), QString(""));
    EXPECT_EQ(settings::dialModeType.value(), 0);
    EXPECT_FALSE(settings::rechargeAdViewInfo.value().isValid());

    settings::showHiddenFunction.setValue(true);
    settings::mobile.setValue(QStringLiteral("13800138000"));
    settings::dialModeType.setValue(2);
    settings::rechargeAdViewInfo.setValue(QByteArray("archived"));
    open();
    EXPECT_TRUE(settings::showHiddenFunction.value());
    EXPECT_TRUE(PublicFunction::getLocalDataBoolen(QStringLiteral("kShowHiddenFunction")));
    EXPECT_EQ(settings::mobile.value(), QStringLiteral("13800138000"));
    EXPECT_EQ(settings::dialModeType.value(), 2);
    EXPECT_EQ(settings::rechargeAdViewInfo.value().toByteArray(), QByteArray("archived"));

    settings::mobile.remove();
    settings::showHiddenFunction.remove();
    EXPECT_EQ(settings::mobile.value(), QString(""));
    EXPECT_FALSE(settings::showHiddenFunction.value());
}

TEST_F(SettingKeysTest, ValuesStoredByOthersReadThroughTheKeys)
{
    // The server's switch written as text, the dial mode as a number in text, a text key
    // holding a number: read as the accessors read them.
    PublicFunction::setLocalDataString(QStringLiteral("YES"), QStringLiteral("kIsChinaAcount"));
    PublicFunction::setLocalDataString(QStringLiteral("1"), QStringLiteral("kDialModeType"));
    PublicFunction::setLocalIdDataValue(42, QStringLiteral("kPhoneType"));
    EXPECT_TRUE(settings::isChinaAccount.value());
    EXPECT_EQ(settings::dialModeType.value(), 1);
    EXPECT_EQ(settings::phoneType.value(), QString(""));
}

TEST(SettingKeys, NamesAreTheStoredOnes)
{
    EXPECT_EQ(settings::accountId.key(), QStringLiteral("xvid"));
    EXPECT_EQ(settings::isChinaAccount.key(), QStringLiteral("kIsChinaAcount"));
    EXPECT_EQ(settings::tariffWebUrl.key(), QStringLiteral("kTariffWebURl"));
    EXPECT_EQ(settings::shareTextSms.key(), QStringLiteral("share_text_sms"));
}
