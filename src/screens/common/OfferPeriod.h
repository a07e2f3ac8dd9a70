#pragma once

#include <QString>
#include <QtGlobal>

// The offer period of a new account, which the dial tab's 30-minute banner
// (ThirtyMinutesTimerView) counts down before it invites the subscriber to bind a phone. Its
// end date, and the bind tip's (written by the banner's delegate when the tip is tapped), are
// per account, in the settings store.
class OfferPeriod {
public:
    OfferPeriod() = delete;

    // The per-account end of the offer, and of the bind tip after it.
    static constexpr const char* kEndDateKey = "kThirtyMinutesEndDate";
    static constexpr const char* kTipsEndDateKey = "kThirtyEndTipsInfoEndDate";
    // A new account's offer lasts this long from its first sign-in.
    static constexpr qint64 kSeconds = 30 * 60;

    // The first sign-in of a new account (the platform's reply says it is the first): the
    // signed-in account's offer starts now. Whether the banner shows stays the banner's to
    // say: an account that has recharged sees none.
    static void startAtFirstSignIn();
    // The signed-in account's settings key of a base key (as kEndDateKey); empty when no
    // account is signed in.
    static QString accountKey(const QString& baseKey);
};
