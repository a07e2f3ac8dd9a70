/*
 * Decides what a phone binding may send and records its outcome, holding no state of its own.
 * Input meets the loose button test first, then the strict check for its request, and then the
 * matching data string is built. Results persist through the shared settings, where the tip flag
 * follows from whether a number is stored.
 */
#include "screens/account/qqbind/QQBindFlow.h"

#include "core/AccountRecord.h"
#include "core/ActivityEngnie.h"
#include "core/RequestForm.h"
#include "core/SettingKeys.h"
#include "core/pavo_md5.h"
#include "platform/Resources.h"

#include <QRegularExpression>

namespace QQBindFlow {

namespace {
using Resources::localized;

// Unicode properties are not turned on, so \d matches ASCII 0-9 only and full-width digits are
// refused.
bool isElevenDigits(const QString& number)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{11}$"));
    return digits.match(number).hasMatch();
}
} // namespace

// Looser than the checks behind the buttons: twelve characters enable the code button, yet
// codeRequestProblem then refuses them.
Buttons buttonsFor(const QString& number, const QString& code)
{
    Buttons b;
    b.getCode = number.size() >= kNumberLength;
    b.bind = b.getCode && !code.isEmpty();
    return b;
}

Problem codeRequestProblem(const QString& number)
{
    if (number.size() != kNumberLength)
        return {Problem::Kind::Alert, localized("qq_bind_number_error")};
    if (!isElevenDigits(number))
        return {Problem::Kind::MessageBox, localized("input_legal_phone")};
    return {};
}

Problem bindProblem(const QString& number, const QString& code, const QString& codeSentTo)
{
    if (number.isEmpty())
        return {Problem::Kind::Alert, localized("qq_bind_need_phone")};
    if (code.isEmpty())
        return {Problem::Kind::Alert, localized("qq_bind_need_identify")};
    if (!isElevenDigits(number))
        return {Problem::Kind::MessageBox, localized("input_legal_phone")};
    // An empty codeSentTo is caught here too, since number is known to be non-empty by now.
    if (number != codeSentTo)
        return {Problem::Kind::Alert, QString::fromUtf8(kCodeForAnotherNumberText)};
    return {};
}

QString codeRequestData(const QString& storedPassword, const QString& number)
{
    return RequestForm::join({{"passwd", pavo_md5::shareUtility().md5(storedPassword)}, {"new_phone", number}});
}

QString bindData(const QString& number, const QString& code)
{
    return RequestForm::join({{"new_phone", number}, {"code", code}});
}

void storeBinding(const QString& number)
{
    settings::mobile.setValue(number);
    ActivityEngnie::modifyActivityWithID(AccountRecord::kActivityBoundPhone, AccountRecord::kActivityFinished,
                                         settings::accountId.value());
    settings::qqBindTipNeedShow.setValue(false);
}

// Derived from the stored number alone, so repeated calls give the same value.
void storeTipFlagOnLeaving() { settings::qqBindTipNeedShow.setValue(settings::mobile.value().isEmpty()); }

} // namespace QQBindFlow
