#pragma once

#include <QString>

// The default-code page without a view: the per-account key of each mode and what a tap
// stores (the text as typed, with no check). The calling screens put the area code in front of a
// fixed-line number dialled without one; the international code is only shown by the
// dial-assistant hub.
class DefaultZoneFlow {
public:
    DefaultZoneFlow() = delete;

    static constexpr char kUserDefaultZone[] = "kUserDefaultZone";
    static constexpr char kUserDefaultCityCode[] = "kUserDefaultCityCode";

    // The per-account key of the mode: the international code (`isSetCityCode`) or the
    // area code.
    static QString key(bool isSetCityCode, const QString& accountId);
    // The stored value of the mode for the signed-in account ("" when none).
    static QString stored(bool isSetCityCode);

    // Stores the text as typed (the empty text for none) under the mode's key of the
    // signed-in account; false when no account is signed in.
    static bool store(bool isSetCityCode, const QString& text);
};
