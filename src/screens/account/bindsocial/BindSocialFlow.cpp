/*
 * Judges whether a bind reply leaves the account bound, and keeps or clears the local marks of
 * that binding in the settings.
 */
#include "screens/account/bindsocial/BindSocialFlow.h"

#include "core/AccountRecord.h"
#include "core/ActivityEngnie.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"

namespace BindSocialFlow {

bool isBound(const QVariantMap& reply)
{
    // The start value -1 is not an accepted result, and a reply whose code cannot be read already
    // fails at the first operand.
    qint64 result = -1;
    return ReplyValue::resultCode(reply, &result) && (result == 0 || result == 28);
}

QString rowTitle(const QString& mainTitle, bool bound) { return bound ? mainTitle + QStringLiteral("：") : mainTitle; }

void storeBinding(const QString& nickname)
{
    settings::qqBindFlag.setValue(true);
    // Only a null nickname clears the stored one; an empty, non-null one is saved as it is.
    if (nickname.isNull())
        settings::qqNickName.remove();
    else
        settings::qqNickName.setValue(nickname);
    ActivityEngnie::modifyActivityWithID(AccountRecord::kActivityBoundQQ, AccountRecord::kActivityFinished,
                                         settings::accountId.value());
}

void forgetBinding()
{
    settings::qqBindFlag.remove();
    settings::qqNickName.remove();
}

} // namespace BindSocialFlow
