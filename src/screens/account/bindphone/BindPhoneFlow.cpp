/*
 * Answers the bound-phone screens' questions with free functions that take texts and return a
 * flag, a message or a form string. Only storeBoundNumber changes anything: the stored number and
 * the account's activity record.
 */
#include "screens/account/bindphone/BindPhoneFlow.h"

#include "core/ActivityEngnie.h"
#include "core/RequestForm.h"
#include "core/SettingKeys.h"
#include "core/pavo_md5.h"
#include "platform/Resources.h"

using Resources::localized;

namespace BindPhoneFlow {

bool numberEditAllowed(const QString& proposed) { return proposed.size() <= kNumberLength; }

bool stepOneButtonEnabled(const QString& number, const QString& password)
{
    // Looks at lengths only; whether the characters are digits is left to stepOneProblem when the
    // button is pressed.
    return number.size() >= kNumberLength && password.size() >= kMinPasswordLength;
}

QString stepOneProblem(const QString& number, const QString& boundNumber)
{
    if (number == boundNumber)
        return localized("bind_phone_already_bind");
    bool digits = number.size() == kNumberLength;
    for (const QChar c : number)
        digits = digits && c >= u'0' && c <= u'9';
    // Only '0' to '9' pass, so 11 characters with one letter or a full-width digit are refused,
    // which QChar::isDigit would not do for the latter.
    if (!digits)
        return localized("find_pwd_phone_error");
    return QString();
}

QString codeRequestData(const QString& password, const QString& number)
{
    return RequestForm::join({{"passwd", pavo_md5::shareUtility().md5(password)}, {"new_phone", number}});
}

QString bindRequestData(const QString& number, const QString& code)
{
    return RequestForm::join({{"new_phone", number}, {"code", code}});
}

void storeBoundNumber(const QString& number)
{
    settings::mobile.setValue(number);
    ActivityEngnie::modifyActivityWithID(kBoundPhoneActivity, kActivityFinished, settings::accountId.value());
}

} // namespace BindPhoneFlow
