/*
 * Supplies the guides' menu and looks up what a tapped row shows. The row tags link the two:
 * model() hands them out and guideFor() switches on them.
 */
#include "screens/more/help/RaidersFlow.h"

#include "core/SettingKeys.h"
#include "platform/Resources.h"

using Resources::localized;

namespace RaidersFlow {

namespace {
QString packaged(const char* name) { return Resources::pathForResource(QLatin1String(name), QStringLiteral("txt")); }
} // namespace

// With the switch off the sections hold 3 and 1 rows, with it on 4 and 1. The suggestions keep tag
// 6 either way, so rows are told apart by tag, not position.
QList<QList<Row>> model(bool featureSwitch)
{
    QList<Row> guides{{kTariffRow, localized("Tariff_info")}, {kUseRow, localized("Use_info")},
                      {kRechargeRow, localized("Recharge_info")}};
    if (featureSwitch)
        guides << Row{kAwardRuleRow, localized("Award_rule")};
    return {guides, {{kSuggestRow, localized("Suggest")}}};
}

// Tag 1 with the switch off gives "tariff_app" and a button to page 2000. The invitation rules
// come from a setting, so their path is empty and their type is 1.
std::optional<Guide> guideFor(int tag, bool featureSwitch)
{
    switch (tag) {
    case kTariffRow:
        return Guide{localized("Tariff_info"), packaged(featureSwitch ? "tariff" : "tariff_app"), QString(),
                QStringLiteral("当前优惠"), QStringLiteral("2000"), 0};
    case kUseRow:
        return Guide{localized("Use_info"), packaged("use"), QString(), QStringLiteral("立即设置"), QStringLiteral("3029"), 0};
    case kRechargeRow:
        return Guide{localized("Recharge_info"), packaged(featureSwitch ? "recharge" : "recharge_app"), QString(),
                QStringLiteral("查看详情"), QStringLiteral("2000"), 0};
    case kAwardRuleRow:
        return Guide{localized("Award_rule"), QString(), settings::inviteRule.value(), QStringLiteral("立即邀请"),
                QStringLiteral("517"), 1};
    case kSuggestRow:
        return Guide{localized("Suggest"), packaged("suggest"), QString(), QStringLiteral("我要反馈"), QStringLiteral("537"), 0};
    default:
        return std::nullopt;
    }
}

QString helpTextPath() { return packaged("helpText"); }

} // namespace RaidersFlow
