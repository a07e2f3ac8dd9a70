/*
 * Holds the rules of card registration as static functions without state of their own: typed text
 * or a reply goes in, and a message, a form string or a classified result comes out. Only
 * storeOpenedAccount writes anything, to the settings.
 */
#include "screens/account/activating/ActivatingFlow.h"

#include "core/ReplyValue.h"
#include "core/RequestForm.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "screens/account/regist/RegistFlow.h"

QString ActivatingFlow::inputProblem(const QString& number, const QString& cardKey)
{
    if (QString problem = RegistFlow::phoneProblem(number); !problem.isNull())
        return problem;
    if (cardKey.isEmpty())
        return Resources::localized("input_pwd");
    // Null means no problem, which is why callers test isNull().
    return QString();
}

ActivatingFlow::CardKeyEdit ActivatingFlow::cardKeyEdited(const QString& text)
{
    // 18 characters pass untouched; 19 are kept whole but already flagged; 20 are flagged and cut
    // to 19.
    if (text.size() < kCardKeyLimit)
        return {text, false};
    return {text.left(kCardKeyLimit), true};
}

QString ActivatingFlow::cardRegisterData(const QString& number, const QString& cardKey)
{
    return RequestForm::join({{"phone", number}, {"cardkey", cardKey}});
}

ActivatingFlow::Reply ActivatingFlow::reply(const QVariantMap& reply)
{
    if (!reply.contains(QStringLiteral("result")))
        return {Reply::Kind::NoResult, Resources::localized("regist_fail")};
    const QString reason = ReplyValue::text(reply.value(QStringLiteral("reason")));
    if (!ReplyValue::resultIs(reply, 0))
        return {Reply::Kind::Failed, reason.isEmpty() ? Resources::localized("regist_fail") : reason};
    return {Reply::Kind::Opened, reason};
}

void ActivatingFlow::storeOpenedAccount(const QVariantMap& reply, const QString& number)
{
    settings::accountId.setValue(ReplyValue::text(reply.value(QStringLiteral("uid"))));
    // An empty number leaves the mobile stored earlier in place.
    if (!number.isEmpty())
        settings::mobile.setValue(number);
}
