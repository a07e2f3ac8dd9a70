/*
 * Builds the titled sections and their tagged rows from the stored settings and localized texts,
 * keeping nothing between calls, so each result reflects the settings of that moment.
 */
#include "screens/account/personal/PersonalCenterFlow.h"

#include "core/SettingKeys.h"
#include "platform/Resources.h"

using Resources::localized;

namespace PersonalCenterFlow {

QList<Section> model(const QString& softwareName)
{
    QList<Section> sections;
    if (settings::isChinaAccount.value()) {
        const QString mobile = settings::mobile.value();
        const QString title = Resources::fillTemplate(localized("section_account"), {softwareName}) + settings::accountId.value();
        // An empty stored number puts the bind_phone_sub_title text where the number would stand.
        sections << Section{title, {{kBindPhoneRow, localized("bind_phone"), mobile.isEmpty() ? localized("bind_phone_sub_title") : mobile}}};
    }
    sections << Section{localized("section_secure"),
                        {{kModifyPwdRow, localized("modify_pwd"), QString()}, {kFindPwdRow, localized("find_pwd"), QString()}}};
    return sections;
}

} // namespace PersonalCenterFlow
