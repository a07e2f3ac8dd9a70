/*
 * Checks registration input, builds the request data and turns a reply into what the progress
 * indicator shows. The functions are static and keep no state, so the caller holds the order:
 * check, build and send, read the reply, and store only after a success. Each check stops at the
 * first problem and returns a null string when there is none.
 */
#include "screens/account/regist/RegistFlow.h"

#include "core/AccountRecord.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "core/RequestForm.h"
#include "core/pavo_md5.h"
#include "core/pavo_rc4.h"
#include "platform/Resources.h"

#include <QRegularExpression>

using Resources::localized;

namespace {

constexpr int kPasswordMin = 6;
constexpr int kPasswordMax = 16;

// Both bounds are inclusive: 6 and 16 characters pass, 5 and 17 do not.
bool passwordLengthOk(const QString& password)
{
    return password.size() >= kPasswordMin && password.size() <= kPasswordMax;
}

} // namespace

QString RegistFlow::phoneProblem(const QString& number)
{
    static const QRegularExpression elevenDigits(QStringLiteral("^\\d{11}$"));
    // Length is tested first, so "12345" gets this text although it is all digits; eleven
    // characters with a letter among them get the next one.
    if (number.size() != 11)
        return localized("input_right_phone");
    if (!elevenDigits.match(number).hasMatch())
        return localized("input_legal_phone");
    return QString();
}

// The address needs no more than an "@": "a@b" passes, and together with the password "12345" the
// result is the password text.
QString RegistFlow::emailProblem(const QString& address, const QString& password)
{
    if (address.isEmpty())
        return localized("input_email_tip");
    if (!address.contains(QLatin1Char('@')))
        return localized("input_right_email");
    if (!passwordLengthOk(password))
        return localized("input_right_pwd");
    return QString();
}

QString RegistFlow::secondStepProblem(const QString& account, const QString& password, const QString& softwareName)
{
    if (account.isEmpty())
        return localized("please_putin") + softwareName + localized("input_account");
    // An empty password gets its own text, ahead of the length test that would refuse it as well.
    if (password.isEmpty())
        return localized("input_pwd");
    if (!passwordLengthOk(password))
        return localized("input_right_pwd");
    return QString();
}

QString RegistFlow::phoneRegisterData(const QString& number)
{
    return RequestForm::join(
        {{"phone", number}, {"device_id", PublicFunction::getDeviceID()}, {"ptype", PublicFunction::getPlatformInfo()}});
}

QString RegistFlow::emailRegisterData(const QString& address, const QString& password, const QString& key)
{
    const QString cipher = pavo_rc4::RC4Encrypt(password, key);
    // Null marks a failed encipherment and is passed on as a null result, which the caller has to
    // test before sending.
    if (cipher.isNull())
        return QString();
    return RequestForm::join({{"account", address},
                              {"passwd", cipher},
                              {"device_id", PublicFunction::getDeviceID()},
                              {"ptype", PublicFunction::getPlatformInfo()}});
}

// A reply with result 0 and no reason gives Succeeded with the default text for 2 seconds. One
// holding only a reason gives NoResult for 1 second, and that reason is not shown.
RegistFlow::Reply RegistFlow::phoneRegisterReply(const QVariantMap& reply)
{
    if (!reply.contains(QStringLiteral("result")))
        return {Reply::Kind::NoResult, localized("regist_fail"), kFailureSeconds};
    const QString reason = ReplyValue::text(reply.value(QStringLiteral("reason")));
    if (!ReplyValue::resultIs(reply, 0))
        return {Reply::Kind::Failed, reason.isEmpty() ? localized("regist_fail") : reason, kFailureSeconds};
    return {Reply::Kind::Succeeded, reason.isEmpty() ? localized("regist_success") : reason, kSuccessSeconds};
}

void RegistFlow::storePhoneRegistration(const QString& countryCode, const QString& countryName, const QString& number)
{
    AccountRecord::setCountry(countryCode, countryName);
    settings::mobile.setValue(number);
}
