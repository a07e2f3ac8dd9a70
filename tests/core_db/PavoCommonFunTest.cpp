/*
 * Checks how stored settings and packaged resources become customer service details, a dial mode,
 * an encrypted password and the addresses of the account pages; host name lookup is checked too.
 * Settings and the resource root are shared by the whole process, so the fixture resets them
 * before each test. The tests then store values or point the root at a temporary folder, and
 * compare exact results. The hex form of the password checked in the RC4 test appears again inside
 * the page addresses.
 */
#include "core/PavoCommonFun.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "core/pavo_rc4.h"
#include "platform/Resources.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Has to name every setting the tests store: one left out would keep its value and change the
// result of a later test.
const char* const kKeys[] = {settings::customerPhone.name(),   settings::customerServicePhone.name(),
                             settings::customerQQ.name(),      settings::customerServiceQQ.name(),
                             settings::customerTime.name(),    settings::defaultDialMode.name(),
                             settings::accountId.name(),       settings::accountPassword.name(),
                             "kVIPWebURL",                     "kAccountDetailWebURL",
                             "kAccountPayListWebURL"};

class CommonFunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* key : kKeys)
            PublicFunction::setLocalDataString(QString(), key);
        Resources::setRootPath(QString());
    }
    // Done after each test as well, because the root may point at a temporary folder that is
    // deleted when the test ends.
    void TearDown() override { Resources::setRootPath(QString()); }
    // Takes the key first, while setLocalDataString takes the value first.
    static void set(const char* key, const QString& value) { PublicFunction::setLocalDataString(value, key); }
};
} // namespace

TEST_F(CommonFunTest, CustomerServiceFallsBackToThePackagedValues)
{
    // With nothing stored, the hours come from the package, but the phone number is empty.
    EXPECT_EQ(PavoCommonFun::getCustomerTime(), "9:00-18:30");
    EXPECT_EQ(PavoCommonFun::getCustomerPhone(), "");
    // The service values are the second choice: they are used now, and give way once customerPhone
    // and customerQQ are stored below.
    settings::customerServicePhone.setValue("4000000000");
    settings::customerServiceQQ.setValue("10000");
    EXPECT_EQ(PavoCommonFun::getCustomerPhone(), "4000000000");
    EXPECT_EQ(PavoCommonFun::getCustomerQQ(), "10000");
    settings::customerPhone.setValue("95000");
    settings::customerQQ.setValue("20000");
    settings::customerTime.setValue("8:00-20:00");
    EXPECT_EQ(PavoCommonFun::getCustomerPhone(), "95000");
    EXPECT_EQ(PavoCommonFun::getCustomerQQ(), "20000");
    EXPECT_EQ(PavoCommonFun::getCustomerTime(), "8:00-20:00");
    // An empty stored value counts as none, so the service number comes back.
    settings::customerPhone.setValue("");
    EXPECT_EQ(PavoCommonFun::getCustomerPhone(), "4000000000");
}

TEST_F(CommonFunTest, DefaultDialModeIsMinusOneWhenTheServerGaveNone)
{
    // Null, empty and non-numeric text all give -1, while "0" is a mode of its own. Blanks around
    // a number are ignored, so " 2 " gives 2.
    const struct {
        QString stored;
        int expected;
    } cases[] = {{QString(), -1}, {"", -1}, {"1", 1}, {"0", 0}, {"3", 3}, {" 2 ", 2}, {"abc", -1}};
    for (const auto& c : cases) {
        settings::defaultDialMode.setValue(c.stored);
        EXPECT_EQ(PavoCommonFun::getDefaultDialMode(), c.expected) << qPrintable(c.stored);
    }
}

TEST_F(CommonFunTest, PasswordForTheAccountPagesIsLowerCaseRc4UnderThePackagedKey)
{
    // Without a stored password the answer is empty.
    EXPECT_EQ(PavoCommonFun::getRc4Pwd(), "");
    // Expected values computed apart with a plain RC4 under "9a04d3e8bf15a6c7".
    const struct {
        QString password;
        const char* hex;
    } cases[] = {{"abc123", "7166322a896a"}, {"密码Pw", "f5abd7fc1bd8bde9"}};
    for (const auto& c : cases) {
        settings::accountPassword.setValue(c.password);
        const QString hex = PavoCommonFun::getRc4Pwd();
        EXPECT_EQ(hex, c.hex);
        EXPECT_FALSE(hex.contains(QRegularExpression("[A-Z]")));
    }
}

TEST_F(CommonFunTest, PasswordKeyComesFromTheOperatorConfiguration)
{
    settings::accountPassword.setValue("abc123");
    // Builds a resource folder that holds nothing but an OEMConfigure.plist with the given
    // section. The folder is deleted along with the returned object, so the caller must keep that
    // object while the root points there.
    const auto package = [](const QString& section) {
        auto dir = std::make_unique<QTemporaryDir>();
        QFile f(dir->path() + "/OEMConfigure.plist");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + section +
                 "</dict></plist>")
                    .toUtf8());
        return dir;
    };
    auto other = package("<key>ios_webpage_security</key><dict><key>ios_webpage_password_key</key>"
                         "<string>another-key</string></dict>");
    Resources::setRootPath(other->path());
    // The same password under another key gives other digits, which also shows that the key
    // follows a change of the root.
    EXPECT_EQ(PavoCommonFun::getRc4Pwd(), "081d8102714b");

    // No key packaged: no password rather than one under a key of our own invention.
    auto none = package("<key>ios_software_info</key><dict/>");
    Resources::setRootPath(none->path());
    EXPECT_EQ(PavoCommonFun::getRc4Pwd(), "");
}

TEST_F(CommonFunTest, AccountPageTemplatesFillOnlyTheirLiteralPlaceholders)
{
    EXPECT_EQ(PavoCommonFun::getVipUrl(), "");
    EXPECT_EQ(PavoCommonFun::getAccountDetailUrl(), "");
    EXPECT_EQ(PavoCommonFun::getCallLogUrl(), "");

    set("kVIPWebURL", "http://127.0.0.1/vip?uid=%@&pwd=%@");
    EXPECT_EQ(PavoCommonFun::getVipUrl(), "http://127.0.0.1/vip?uid=&pwd=");  // no account stored

    settings::accountId.setValue("10086");
    settings::accountPassword.setValue("abc123");
    // Placeholders are filled by position, not by the parameter name before them: the first takes
    // the account id, the second the encrypted password, and a third becomes empty. With just one,
    // the password is left out.
    const struct {
        const char* key;
        QString (*url)();
        QString templ;
        QString expected;
    } cases[] = {
        {"kVIPWebURL", &PavoCommonFun::getVipUrl, "http://127.0.0.1/vip?uid=%@&pwd=%@",
         "http://127.0.0.1/vip?uid=10086&pwd=7166322a896a"},
        {"kAccountDetailWebURL", &PavoCommonFun::getAccountDetailUrl, "http://127.0.0.1/d/%@/%@",
         "http://127.0.0.1/d/10086/7166322a896a"},
        // Other directives stay as they are; missing placeholders read no arguments.
        {"kAccountPayListWebURL", &PavoCommonFun::getCallLogUrl, "http://127.0.0.1/l?a=%s%d%n%1&u=%@&x=%%",
         "http://127.0.0.1/l?a=%s%d%n%1&u=10086&x=%%"},
        {"kAccountPayListWebURL", &PavoCommonFun::getCallLogUrl, "http://127.0.0.1/%@/%@/%@",
         "http://127.0.0.1/10086/7166322a896a/"},
    };
    // Two rows use the same key, so each template is stored right before its getter is called.
    for (const auto& c : cases) {
        set(c.key, c.templ);
        EXPECT_EQ(c.url(), c.expected) << qPrintable(c.templ);
    }
}

TEST_F(CommonFunTest, AccountPagesEscapeTheAccountIdTheyCarry)
{
    // An account id with address characters stays one value of the address.
    settings::accountId.setValue("a&b=c d/é");
    settings::accountPassword.setValue("abc123");
    set("kAccountDetailWebURL", "http://127.0.0.1/d?uid=%@&pwd=%@");
    EXPECT_EQ(PavoCommonFun::getAccountDetailUrl(), "http://127.0.0.1/d?uid=a%26b%3Dc%20d%2F%C3%A9&pwd=7166322a896a");
}

TEST_F(CommonFunTest, HostNamesResolveToTheirFirstIpv4Address)
{
    // Numeric addresses come back as they are, even one other than the usual loopback address.
    EXPECT_EQ(PavoCommonFun::getIPWithHostName("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(PavoCommonFun::getIPWithHostName("127.1.2.3"), "127.1.2.3");
    EXPECT_EQ(PavoCommonFun::getIPWithHostName("localhost"), "127.0.0.1");
    // No name gives a null string, not just an empty one.
    EXPECT_TRUE(PavoCommonFun::getIPWithHostName("").isNull());
    EXPECT_TRUE(PavoCommonFun::getIPWithHostName(QString()).isNull());
}
