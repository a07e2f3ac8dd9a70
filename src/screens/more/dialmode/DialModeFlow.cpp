/*
 * Joins localized strings with locally stored settings to make the four mode rows and the footer,
 * and gates every change of the stored mode made here. A mode is just its position in rows(), so
 * that list, the Mode enum and kModeCount have to change together.
 */
#include "screens/more/dialmode/DialModeFlow.h"

#include "core/AccountRecord.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"

namespace {

QString text(const char* key) { return Resources::localizedString(QString::fromLatin1(key)); }

QString setting(const char* key, const char* otherwise)
{
    // An empty stored string counts as missing, so a blank rate still puts "1K" or "4K" into the
    // tip.
    const QString stored = PublicFunction::getLocalStringDataValue(QString::fromLatin1(key));
    return stored.isEmpty() ? QString::fromLatin1(otherwise) : stored;
}

QString filled(const char* key, const QString& value)
{
    return Resources::fillTemplate(text(key), {value});
}

} // namespace

QList<DialModeFlow::Row> DialModeFlow::rows()
{
    return {
        {text("dial_back"), filled("dial_back_tip", setting("kDialModelCallBackRate", "1K")), "DialMode_click_callback"},
        {text("direct_dial"), filled("direct_dial_tip", setting("kDialModelDirectRate", "4K")), "DialMode_click_directCall"},
        {text("auto_dial"), text("auto_dial_tip"), "DialMode_click_smart"},
        {text("change_self"), text("change_self_tip"), "DialMode_click_manual"},
    };
}

QString DialModeFlow::footerText()
{
    const QString tips = settings::dialModelTips.value();
    return tips.isEmpty() ? text("foot_fix_text") : tips;
}

int DialModeFlow::storedMode()
{
    return settings::dialModeType.value();
}

bool DialModeFlow::choose(int mode)
{
    // Must come before rows().at(mode), which needs a valid index: -1 and 4 both end here.
    if (mode < 0 || mode >= kModeCount || mode == storedMode())
        return false;
    Analytics::event(QString::fromLatin1(rows().at(mode).event));
    settings::dialModeType.setValue(mode);
    return true;
}
