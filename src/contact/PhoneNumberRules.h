#pragma once

#include <QString>

class PhoneOnwerShipEngine;

// Brings numbers into one form for the subscriber's country code (the setting
// "kCurrentCountryCode", "+86" or "0086" for China) before they are dialled,
// recorded or shown with their region. The contact engine offers these as its
// own number operations.
class PhoneNumberRules {
public:
    // Cleaned; for China also without country code and carrier IP-call prefix.
    static QString deleteCountryCodeFromPhoneNumber(const QString& number, const QString& countryCode);
    // International form with the "00" prefix.
    static QString addCountryCodeForPhoneNumber(const QString& number, const QString& countryCode);
    // The region text of a number for a subscriber of that country code.
    static QString phoneAttributionWithPhoneNumber(const PhoneOnwerShipEngine& engine, const QString& number,
                                                   const QString& countryCode);
    // The Chinese area code ("10", "755") of a number, or the empty text.
    static QString phoneZoneWithPhoneNumber(const PhoneOnwerShipEngine& engine, const QString& number);
};
