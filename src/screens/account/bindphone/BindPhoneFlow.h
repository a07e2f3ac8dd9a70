#pragma once

#include "core/NotificationNames.h"

#include <QString>

// What the bound-phone screens decide without a view: the editing rules of step one's
// number, when each step's button may be pressed, step one's checks, the data of request
// types 9 (the code to the new number) and 10 (the number bound with the code), and what a
// bound number changes on the handset.
namespace BindPhoneFlow {

constexpr int kCodeRequestType = 9;
constexpr int kBindRequestType = 10;
constexpr const char* kCodeFinishNotification = notificationNames::changePhoneFinish;
constexpr const char* kBindFinishNotification = notificationNames::bindNewPhoneFinish;
// Each step's follow-up (step two, the way back) runs this long after its success.
constexpr qint64 kFollowUpDelayMs = 2000;
constexpr double kNoticeSeconds = 2.0;
constexpr int kNumberLength = 11;
constexpr int kMinPasswordLength = 6;
// The bound-phone activity and its finished state.
constexpr int kBoundPhoneActivity = 1001;
constexpr int kActivityFinished = 2;

// May step one's number field become `proposed`? Not longer than 11 characters, typed or
// pasted.
bool numberEditAllowed(const QString& proposed);
// Step one's button: a number of 11 characters and a password of at least 6, whichever
// field was edited last.
bool stepOneButtonEnabled(const QString& number, const QString& password);
// Step two's button: a code typed.
inline bool stepTwoButtonEnabled(const QString& code) { return !code.isEmpty(); }

// Step one's check, before anything is sent: the number bound now ("bind_phone_already_bind")
// or not a number of 11 digits ("find_pwd_phone_error"); null when it passes.
QString stepOneProblem(const QString& number, const QString& boundNumber);

// Type 9: "passwd=%@&new_phone=%@" with the password's MD5; type 10:
// "new_phone=%@&code=%@"; every value escaped on its own.
QString codeRequestData(const QString& password, const QString& number);
QString bindRequestData(const QString& number, const QString& code);

// After type 10's success: the number becomes "mobile" and the account's bound-phone
// activity is finished.
void storeBoundNumber(const QString& number);

} // namespace BindPhoneFlow
