#pragma once

#include <QList>
#include <QString>

#include <optional>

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

    // The caller-number display switch: on while the stored type is missing, empty or
    // "2", off for "0" and "1", unchanged (nothing) for anything else.
    static std::optional<bool> displaySwitchOn(const QString& storedType);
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
