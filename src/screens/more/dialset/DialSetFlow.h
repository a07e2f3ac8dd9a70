#pragma once

#include <QList>
#include <QString>

// The dial settings page without a view: its rows by the account and the feature switch
// (fixed when the page loads), what each row shows, and the key sound.
class DialSetFlow {
public:
    DialSetFlow() = delete;

    static constexpr int kDisplaySwitchTag = 101;
    static constexpr int kKeySoundSwitchTag = 102;

    enum class Row { DisplayPhone, CallType, DefaultZone, KeySound };
    // In order: the caller-number display (feature switch, a Chinese account, a bound
    // phone), the dial mode and the default area code (a Chinese account), the key sound.
    static QList<Row> rows();
    static QString title(Row row);

    // The caller-number display switch: on exactly while the stored type says callees see
    // the bound number ("2"), as the caller-number page reads it; off for every other text,
    // none stored included (a service never opened shows no number).
    static bool displaySwitchOn(const QString& storedType);
    // "dial_assistant_call_type_des" filled with the stored mode's name.
    static QString callTypeText(int mode);
    // The area code stored for the signed-in account, or "".
    static QString zoneText();

    // The key sound is on while settings::dialSoundFlag reads as a number other than 0
    // (missing: off).
    static bool keySoundOn();
    // Flips the stored key sound and answers the new value; turning it on logs its event.
    static bool toggleKeySound();
};
