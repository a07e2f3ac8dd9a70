#pragma once

#include <QString>

// The default-code page without a view: the per-account key of each mode, the check of an
// area code, and what a tap stores. The calling screens put the area code in front of a
// fixed-line number dialled without one; the international code is only shown by the
// dial-assistant hub.
class DefaultZoneFlow {
public:
    DefaultZoneFlow() = delete;

    static constexpr char kUserDefaultZone[] = "kUserDefaultZone";
    static constexpr char kUserDefaultCityCode[] = "kUserDefaultCityCode";
    static constexpr char kBadAreaCodeText[] = "区号应以0开头，共3到4位数字";

    // The per-account key of the mode: the international code (`isSetCityCode`) or the
    // area code.
    static QString key(bool isSetCityCode, const QString& accountId);
    // The stored value of the mode for the signed-in account ("" when none).
    static QString stored(bool isSetCityCode);

    // Null when the text may be stored; else the message to show. An area code is nothing
    // (no prefix) or a 0 and two or three more digits; the international code is stored as
    // typed.
    static QString problem(bool isSetCityCode, const QString& text);
    // Stores the text under the mode's key of the signed-in account; false when it is
    // refused (nothing stored) or no account is signed in.
    static bool store(bool isSetCityCode, const QString& text);
};
