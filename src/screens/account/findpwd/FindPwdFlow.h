#pragma once

#include "core/NotificationNames.h"

#include <QString>

// What the find-password screen decides without a view: which account it recovers (a phone
// number, an e-mail address, or none it can name), how its field starts, the input check
// before anything is sent, and the data of request type 12.
namespace FindPwdFlow {

constexpr int kRequestType = 12;
constexpr const char* kFinishNotification = notificationNames::phoneFindPwdFinish;
// The screen leaves this long after a success.
constexpr qint64 kLeaveDelayMs = 2000;
constexpr double kNoticeSeconds = 2.0;

enum class Kind { Phone = 0, Email = 1, None = 2 };

// Fixed once when the screen loads: a stored "mobile" wins, then a stored "email", then the
// country chosen on the login screen ("+86" or "0086": a phone; any other: an e-mail
// address); nothing of these: none.
Kind kindFor(const QString& mobile, const QString& email, const QString& countryCode);
// The same from the stored keys.
Kind storedKind(const QString& countryCode);

// How the field and the button start for a kind.
struct Field {
    QString text;         // the stored number or address
    QString placeholder;  // a string-table text, or "" for none
    QString tip;          // the tip above the field
    bool enabled;         // the field and the button
    bool emailKeyboard;
};
Field fieldFor(Kind kind);

// The text of the check's message box, with its button's text; null when the entry passes.
struct Problem {
    QString text, button;
    bool isNull() const { return text.isNull(); }
};
// A phone: exactly 11 ASCII digits; an e-mail address: an "@" in it; nothing for none.
Problem check(Kind kind, const QString& entry);

// "account=%@", the entry escaped on its own (an address's "@" as "%40"); null for none.
QString requestData(Kind kind, const QString& entry);

} // namespace FindPwdFlow
