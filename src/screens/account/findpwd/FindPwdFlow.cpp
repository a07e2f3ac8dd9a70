/*
 * Decides, apart from any view, how a password recovery runs. The kind is worked out first from
 * the stored settings and the country code, and it then steers the field's starting state, the
 * check of the entry and the request data. Nothing is kept between calls, so the caller holds the
 * kind and passes the same one to each step.
 */
#include "screens/account/findpwd/FindPwdFlow.h"

#include "core/RequestForm.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"

using Resources::localized;

namespace FindPwdFlow {

namespace {

// Compares with '0' to '9' directly, since QChar::isDigit would also accept digits of other
// scripts.
bool elevenDigits(const QString& s)
{
    if (s.size() != 11)
        return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

Kind kindFor(const QString& mobile, const QString& email, const QString& countryCode)
{
    if (!mobile.isEmpty())
        return Kind::Phone;
    if (!email.isEmpty())
        return Kind::Email;
    if (countryCode == QLatin1String("+86") || countryCode == QLatin1String("0086"))
        return Kind::Phone;
    if (!countryCode.isEmpty())
        return Kind::Email;
    return Kind::None;
}

Kind storedKind(const QString& countryCode)
{
    return kindFor(settings::mobile.value(), settings::email.value(), countryCode);
}

Field fieldFor(Kind kind)
{
    switch (kind) {
    case Kind::Phone: {
        const QString mobile = settings::mobile.value();
        // The text is empty when the kind came from the country code alone; only then is the
        // placeholder needed, and the field stays enabled for typing.
        return {mobile, mobile.isEmpty() ? localized("find_pwd_no_bind_phone_tip") : QString(""),
                localized("find_pwd_has_phoneNumber"), true, false};
    }
    case Kind::Email:
        return {settings::email.value(), localized("find_pwd_no_bind_email_tip"), localized("find_pwd_has_phoneNumber"),
                true, true};
    case Kind::None:
        break;
    }
    return {QString(""), localized("find_pwd_no_bind_phone"), localized("find_pwd_no_phoneNumber"), false, false};
}

Problem check(Kind kind, const QString& entry)
{
    // The length is exact: a number stored with "+86" in front has 14 characters and is refused.
    if (kind == Kind::Phone && !elevenDigits(entry))
        return {localized("find_pwd_phone_error"), localized("me_know")};
    if (kind == Kind::Email && !entry.contains(QLatin1Char('@')))
        return {localized("find_pwd_email_error"), localized("find_pwd_me_know")};
    // A default Problem has a null text, which means passed. Kind::None ends here too and is
    // stopped by requestData instead.
    return {};
}

QString requestData(Kind kind, const QString& entry)
{
    if (kind == Kind::None)
        return QString();
    return RequestForm::join({{"account", entry}});
}

} // namespace FindPwdFlow
