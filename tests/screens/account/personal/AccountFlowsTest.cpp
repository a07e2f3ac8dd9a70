// What the personal centre and the account's screens decide without a view, as tables: the
// personal centre's sections, the find-password screen's kind, field and check, the password
// change's checks and enciphered data, the bound phone's editing rules and checks, and the
// password-change mark that a restart reads.
#include "core/AccountRecord.h"
#include "core/ActivityEngnie.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "core/pavo_md5.h"
#include "core/pavo_rc4.h"
#include "platform/CredentialStore.h"
#include "platform/Resources.h"
#include "platform/SettingsStore.h"
#include "screens/account/bindphone/BindPhoneFlow.h"
#include "screens/account/findpwd/FindPwdFlow.h"
#include "screens/account/modifypwd/ModifyPwdFlow.h"
#include "screens/account/personal/PersonalCenterFlow.h"
#include "support/TestSettings.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Feeds tables of values to the decision functions behind the account screens and compares the
// section models, problems and request data they return, without building a view. The recovery
// functions form a chain: the kind picks the field and the check, and an entry without a problem
// becomes the request data. The checks get their input as arguments, while the personal centre's
// model and the recovery field also read the stored account, so those tests write the settings
// first. The last test is a single sequence in which each step starts from the settings the one
// before left.
QString text(const char* key) { return Resources::localized(key); }

using AccountFlows = pavo::test::SettingsTest;

} // namespace

TEST_F(AccountFlows, ThePersonalCentreShowsTheAccountSectionOnlyForChina)
{
    settings::accountId.setValue("10001");
    struct Case {
        bool china;
        QString mobile;
        int sections;
        QString subtitle;  // of the bind-phone row
    } cases[] = {
        {false, "13800138000", 1, {}},
        {true, "", 2, text("bind_phone_sub_title")},
        {true, "13800138000", 2, "13800138000"},
    };
    for (const Case& c : cases) {
        // The model is built from the settings, so both are written on every pass and nothing of
        // the previous case remains.
        settings::isChinaAccount.setValue(c.china);
        settings::mobile.setValue(c.mobile);
        const auto model = PersonalCenterFlow::model(QStringLiteral("Pavo电话"));
        ASSERT_EQ(model.size(), c.sections) << c.china;
        // The security section comes last in each case: it is index 1 when the account section
        // stands before it and index 0 when it is alone. Taking the last one lets the checks serve
        // both layouts.
        const auto& security = model.last();
        EXPECT_EQ(security.title, text("section_secure"));
        ASSERT_EQ(security.rows.size(), 2);
        EXPECT_EQ(security.rows[0].tag, PersonalCenterFlow::kModifyPwdRow);
        EXPECT_EQ(security.rows[1].tag, PersonalCenterFlow::kFindPwdRow);
        if (!c.china) {
            EXPECT_FALSE(security.title.contains("10001")) << "no account id for another country";
            continue;
        }
        EXPECT_EQ(model[0].title, QStringLiteral("Pavo电话账号：10001"));
        ASSERT_EQ(model[0].rows.size(), 1);
        EXPECT_EQ(model[0].rows[0].tag, PersonalCenterFlow::kBindPhoneRow);
        EXPECT_EQ(model[0].rows[0].title, text("bind_phone"));
        // Without a bound number the row shows its prompt, with one the number itself.
        EXPECT_EQ(model[0].rows[0].subTitle, c.subtitle);
    }
}

TEST_F(AccountFlows, RecoveryNamesTheAccountByWhatIsStoredThenByTheCountry)
{
    using Kind = FindPwdFlow::Kind;
    // The table fixes the precedence: a stored number, then a stored e-mail, then the country
    // code. In the first case the number wins over both an e-mail and +852. With nothing stored,
    // +86 and 0086 both mean China and give the phone, +852 gives the e-mail, and no country gives
    // None.
    struct Case {
        QString mobile, email, country;
        Kind kind;
    } cases[] = {
        {"13800138000", "li@pavo.example", "+852", Kind::Phone},  // a stored number wins
        {"", "li@pavo.example", "+86", Kind::Email},
        {"", "", "+86", Kind::Phone},
        {"", "", "0086", Kind::Phone},
        {"", "", "+852", Kind::Email},
        {"", "", "", Kind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindPwdFlow::kindFor(c.mobile, c.email, c.country), c.kind) << c.country.toStdString();

    settings::mobile.setValue("13800138000");
    EXPECT_EQ(FindPwdFlow::fieldFor(Kind::Phone).text, "13800138000");
    EXPECT_TRUE(FindPwdFlow::fieldFor(Kind::Phone).placeholder.isEmpty()) << "no placeholder over a stored number";
    // An empty stored number turns the field round: the text gives way to a placeholder.
    settings::mobile.setValue("");
    EXPECT_EQ(FindPwdFlow::fieldFor(Kind::Phone).placeholder, text("find_pwd_no_bind_phone_tip"));
    const FindPwdFlow::Field none = FindPwdFlow::fieldFor(Kind::None);
    EXPECT_FALSE(none.enabled);
    EXPECT_EQ(none.placeholder, text("find_pwd_no_bind_phone"));
    EXPECT_EQ(none.tip, text("find_pwd_no_phoneNumber"));
    EXPECT_TRUE(FindPwdFlow::fieldFor(Kind::Email).emailKeyboard);
}

TEST_F(AccountFlows, RecoveryChecksTheEntryAndEscapesItsValue)
{
    using Kind = FindPwdFlow::Kind;
    // A phone entry must be exactly eleven ASCII digits and is not tidied up first. "+8613800138"
    // has eleven characters but one is a plus, the spaced number is not stripped, and the
    // full-width digits are refused although Unicode counts them as digits. In the e-mail rows +,
    // & and = must be escaped, because a bare & would end the account field and a bare + can be
    // read as a space.
    struct Case {
        Kind kind;
        QString entry;
        QString problem;  // null: sent
        QString data;
    } cases[] = {
        {Kind::Phone, "1380013800", text("find_pwd_phone_error"), {}},
        {Kind::Phone, "13800138000", {}, "account=13800138000"},
        {Kind::Phone, "+8613800138", text("find_pwd_phone_error"), {}},
        {Kind::Phone, "138 0013 8000", text("find_pwd_phone_error"), {}},
        {Kind::Phone, QStringLiteral("１３８００１３８０００"), text("find_pwd_phone_error"), {}},
        {Kind::Email, "li.pavo.example", text("find_pwd_email_error"), {}},
        {Kind::Email, "li@pavo.example", {}, "account=li%40pavo.example"},
        {Kind::Email, "li+x&y=1@pavo.example", {}, "account=li%2Bx%26y%3D1%40pavo.example"},
    };
    for (const Case& c : cases) {
        const FindPwdFlow::Problem p = FindPwdFlow::check(c.kind, c.entry);
        EXPECT_EQ(p.text, c.problem) << c.entry.toStdString();
        // Request data is compared only for accepted entries; for a refused one the button's title
        // is checked instead.
        if (p.isNull()) {
            EXPECT_EQ(FindPwdFlow::requestData(c.kind, c.entry), c.data);
        } else {
            EXPECT_EQ(p.button, text("me_know"));
        }
    }
    EXPECT_TRUE(FindPwdFlow::requestData(Kind::None, "x").isNull()) << "nothing to send";
}

TEST_F(AccountFlows, APasswordChangeIsCheckedInTheOrderOfItsMessages)
{
    // One character over the limit; the last row of the table takes the limit itself, 16.
    const QString seventeen(17, QLatin1Char('a'));
    // Some rows break several rules at once and so fix the order. An empty new password also
    // differs from its confirmation and is too short, yet the message about emptiness wins; an
    // empty confirmation is likewise reported before the mismatch. The messages for an empty field
    // leave the entries alone, while mismatch, unchanged password and bad length clear the new
    // ones. Lengths 6 and 16 pass, 5 and 17 do not.
    struct Case {
        QString oldPwd, newPwd, confirm;
        QString problem;
        bool clears;
    } cases[] = {
        {"", "abcdef", "abcdef", QStringLiteral("旧密码不能为空。"), false},
        {"123456", "", "abcdef", QStringLiteral("新密码不能为空。"), false},
        {"123456", "abcdef", "", QStringLiteral("请再次输入新密码。"), false},
        {"123456", "abcdef", "abcdeg", QStringLiteral("两次输入的新密码不一致，请重新输入。"), true},
        {"123456", "123456", "123456", QStringLiteral("新密码与旧密码一致，无需修改。"), true},
        {"123456", seventeen, seventeen, QStringLiteral("密码长度小于6位或超过16位，请重新输入。"), true},
        {"123456", "abcde", "abcde", QStringLiteral("密码长度小于6位或超过16位，请重新输入。"), true},
        {"1", "abcdef", "abcdef", {}, false},  // the old password's length is the server's to judge
        {"123456", QString(16, QLatin1Char('b')), QString(16, QLatin1Char('b')), {}, false},
    };
    for (const Case& c : cases) {
        const ModifyPwdFlow::Problem p = ModifyPwdFlow::check(c.oldPwd, c.newPwd, c.confirm);
        EXPECT_EQ(p.text, c.problem) << c.oldPwd.toStdString() << "/" << c.newPwd.toStdString();
        EXPECT_EQ(p.clearsNewEntries, c.clears) << c.newPwd.toStdString();
    }
    // The button is stricter about the old password than the check: five characters keep it
    // disabled, although the check above lets a single one through.
    EXPECT_FALSE(ModifyPwdFlow::buttonEnabled("12345", "abcdef", "abcdef"));
    EXPECT_TRUE(ModifyPwdFlow::buttonEnabled("123456", "abcdef", "abcdef"));
}

TEST_F(AccountFlows, APasswordChangeSendsBothPasswordsEncipheredAndNothingWithoutAKey)
{
    const QString data = ModifyPwdFlow::requestData("123456", "new&pw=1", "server-key");
    // The expected text is made with the same cipher function, so this fixes the field names,
    // their order and the key used, not the cipher's own output.
    EXPECT_EQ(data, "old_passwd=" + pavo_rc4::RC4Encrypt("123456", "server-key") +
                        "&new_passwd=" + pavo_rc4::RC4Encrypt("new&pw=1", "server-key"));
    EXPECT_FALSE(data.contains("new&pw")) << "never in the clear";
    EXPECT_TRUE(ModifyPwdFlow::requestData("123456", "abcdef", "").isNull());
}

TEST_F(AccountFlows, TheNewNumberStopsAtElevenCharactersAndIsCheckedBeforeSending)
{
    // The argument is the whole text as it would stand after the edit, which is why typing and
    // pasting fall under the same rule.
    EXPECT_TRUE(BindPhoneFlow::numberEditAllowed("13911112222"));
    EXPECT_FALSE(BindPhoneFlow::numberEditAllowed("139111122223")) << "a twelfth digit, typed or pasted";
    // The button needs both a complete number and a password of at least six characters; each of
    // the two middle rows misses one of them by a single character.
    struct Case {
        QString number, password;
        bool enabled;
    } buttons[] = {
        {"13911112222", "123456", true},
        {"13911112222", "12345", false},  // deleted down to five
        {"1391111222", "123456", false},
        {"", "", false},
    };
    for (const Case& c : buttons)
        EXPECT_EQ(BindPhoneFlow::stepOneButtonEnabled(c.number, c.password), c.enabled) << c.number.toStdString();

    // Being the number already bound has its own message. The other refusals are ten digits, and
    // eleven characters of which one is a letter. With no number bound, a well-formed one passes.
    struct Check {
        QString number, bound;
        QString problem;
    } checks[] = {
        {"13800138000", "13800138000", text("bind_phone_already_bind")},
        {"1391111222", "13800138000", text("find_pwd_phone_error")},
        {"1391111222a", "13800138000", text("find_pwd_phone_error")},
        {"13911112222", "13800138000", {}},
        {"13911112222", "", {}},
    };
    for (const Check& c : checks)
        EXPECT_EQ(BindPhoneFlow::stepOneProblem(c.number, c.bound), c.problem) << c.number.toStdString();

    // The password goes out as its MD5 digest, so the & and = in it cannot disturb the form. The
    // code is sent as typed and therefore needs escaping: its space becomes %20.
    EXPECT_EQ(BindPhoneFlow::codeRequestData("pw&=1", "13911112222"),
              "passwd=" + pavo_md5::shareUtility().md5("pw&=1") + "&new_phone=13911112222");
    EXPECT_EQ(BindPhoneFlow::bindRequestData("13911112222", "12 34"), "new_phone=13911112222&code=12%2034");
}

TEST_F(AccountFlows, ABoundNumberIsStoredWithItsActivity)
{
    // The account must be set before the number is stored, because the activity's state is looked
    // up for this id afterwards.
    settings::accountId.setValue("10001");
    BindPhoneFlow::storeBoundNumber("13911112222");
    EXPECT_EQ(settings::mobile.value(), "13911112222");
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, "10001"), 2);
}

TEST_F(AccountFlows, AnInterruptedPasswordChangeKeepsBothPasswordsForTheNextStart)
{
    settings::accountId.setValue("10001");
    settings::accountPassword.setValue("123456");
    settings::mobile.setValue("13800138000");
    EXPECT_FALSE(AccountRecord::interruptedPasswordChange()) << "no change in flight";

    // The server refused: the old password still holds, the new one is forgotten.
    AccountRecord::beginPasswordChange("abcdef");
    AccountRecord::abandonPasswordChange();
    EXPECT_FALSE(AccountRecord::interruptedPasswordChange());
    EXPECT_EQ(settings::accountPassword.value(), "123456");
    // Abandoning must remove the new password itself as well as the mark, so its own entry is read
    // directly.
    EXPECT_TRUE(PublicFunction::getLocalStringDataValue(AccountRecord::kPasswordChangeTo).isEmpty());

    // The server took it: the new one is stored, the mark gone.
    AccountRecord::beginPasswordChange("abcdef");
    // Finishing makes the new password the stored one; the steps below take it as the old password
    // of the next change.
    AccountRecord::finishPasswordChange("abcdef");
    EXPECT_FALSE(AccountRecord::isPasswordChangePending());
    EXPECT_FALSE(AccountRecord::interruptedPasswordChange());
    EXPECT_EQ(settings::accountPassword.value(), "abcdef");

    // The process ended before the reply: the next start has both, the new one in the
    // credential store and never in the settings file.
    AccountRecord::beginPasswordChange("xyz789");
    // Opening the settings on the same directory again plays the restart: only what was kept
    // outside the process's memory can be found after it.
    pavo::test::useSettingsIn(dir.path());
    const auto change = AccountRecord::interruptedPasswordChange();
    ASSERT_TRUE(change);
    EXPECT_EQ(change->accountId, "10001");
    // The stored password is still the one from before this change, "abcdef" from the finished
    // change above. Both are handed back because it is unknown which of them the server now holds.
    EXPECT_EQ(change->storedPassword, "abcdef");
    EXPECT_EQ(change->newPassword, "xyz789");
    // The flush writes out what is pending, so the file read below is up to date.
    ASSERT_TRUE(SettingsStore::standard().flush());
    QFile file(dir.filePath("settings.plist"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("xyz789"));

    // Both refused: nothing half signed in; the number stays for the login and recovery screens.
    AccountRecord::dropInterruptedPasswordChange();
    // Dropping clears the id along with the password, which is why the next part has to set both
    // again.
    EXPECT_TRUE(settings::accountPassword.value().isEmpty());
    EXPECT_TRUE(settings::accountId.value().isEmpty());
    EXPECT_EQ(settings::mobile.value(), "13800138000");
    EXPECT_FALSE(AccountRecord::isPasswordChangePending());
    EXPECT_TRUE(PublicFunction::getLocalStringDataValue(AccountRecord::kPasswordChangeTo).isEmpty());

    // A mark of an account that logged out meanwhile concerns nobody signed in: let go.
    settings::accountId.setValue("10001");
    settings::accountPassword.setValue("123456");
    AccountRecord::beginPasswordChange("abcdef");
    // The mark was made for 10001, so it no longer matches the account that is signed in.
    settings::accountId.setValue("20002");
    // The query has a side effect here: on finding a mark of another account it removes it, which
    // the next line confirms. The two checks therefore have to stay in this order.
    EXPECT_FALSE(AccountRecord::interruptedPasswordChange());
    EXPECT_FALSE(AccountRecord::isPasswordChangePending());
    // Letting go of the mark leaves the current account's password as it was.
    EXPECT_EQ(settings::accountPassword.value(), "123456");
}
