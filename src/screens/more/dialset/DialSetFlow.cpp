/*
 * Decides which dial settings an account gets and turns stored values into the texts and switch
 * positions of their rows. The functions keep nothing between calls and read the settings afresh,
 * so a caller that wants a stable list has to hold on to the result of rows(). Only
 * toggleKeySound() writes.
 */
#include "screens/more/dialset/DialSetFlow.h"

#include "core/AccountRecord.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "screens/more/display/DisplayPhoneFlow.h"
#include "screens/more/zone/DefaultZoneFlow.h"

namespace {

QString text(const char* key) { return Resources::localizedString(QString::fromLatin1(key)); }

} // namespace

QList<DialSetFlow::Row> DialSetFlow::rows()
{
    const bool china = settings::isChinaAccount.value();
    QList<Row> out;
    // All three conditions are needed for this row. A Chinese account without a bound phone gets
    // CallType, DefaultZone and KeySound; any other account gets KeySound alone.
    if (settings::showHiddenFunction.value() && china &&
        !settings::mobile.value().isEmpty())
        out << Row::DisplayPhone;
    if (china)
        out << Row::CallType << Row::DefaultZone;
    out << Row::KeySound;
    return out;
}

QString DialSetFlow::title(Row row)
{
    switch (row) {
    case Row::DisplayPhone: return text("setup_display_phone");
    case Row::CallType: return text("dial_assistant_call_type");
    case Row::DefaultZone: return text("dial_assistant_default_zone");
    case Row::KeySound: return text("dial_assistant_key_sound");
    }
    return QString();
}

bool DialSetFlow::displaySwitchOn(const QString& storedType)
{
    return DisplayPhoneFlow::statusOfStoredType(storedType) == 1;
}

QString DialSetFlow::callTypeText(int mode)
{
    // The name for every mode not listed below, which includes 3, the mode that asks at each call.
    const char* name = "dial_assistant_call_type_select";
    switch (mode) {
    case 0: name = "dial_assistant_call_type_back"; break;
    case 1: name = "dial_assistant_call_type_direct"; break;
    case 2: name = "dial_assistant_call_type_auto"; break;
    default: break;
    }
    return Resources::fillTemplate(text("dial_assistant_call_type_des"), {text(name)});
}

QString DialSetFlow::zoneText() { return DefaultZoneFlow::stored(false); }

bool DialSetFlow::keySoundOn()
{
    // toInt() gives 0 for empty or non-numeric text, so those read as off, while "2" reads as on
    // and is toggled to "0".
    return settings::dialSoundFlag.value().toInt() != 0;
}

bool DialSetFlow::toggleKeySound()
{
    const bool on = !keySoundOn();
    if (on)
        Analytics::event(QStringLiteral("DialAssistant_click_keySound"));
    settings::dialSoundFlag.setValue(on ? QStringLiteral("1") : QStringLiteral("0"));
    return on;
}
