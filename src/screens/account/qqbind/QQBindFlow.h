#pragma once

#include <QString>

// The phone binding of a QQ account without a number, without a view: the buttons' states,
// the checks before each request, the requests' data (types 9 and 10) and what a binding
// stores.
namespace QQBindFlow {

inline constexpr int kCodeRequestType = 9;    // "kNotificationChangePhoneFinish"
inline constexpr int kBindRequestType = 10;   // "kNotificationBindNewPhoneFinish"
inline constexpr int kNumberLength = 11;
inline constexpr qint64 kDismissDelayMs = 1000;
// The number typed is not the one the code was sent for (or no code was asked for).
inline constexpr char kCodeForAnotherNumberText[] = "请先获取该手机号码的验证码";

struct Buttons {
    bool getCode = false;
    bool bind = false;
};
// Eleven characters or more enable the code button; a code besides enables binding.
Buttons buttonsFor(const QString& number, const QString& code);

// How a check failed: nothing, an alert (no title, "me_know") or a message box (tag 1, no
// title, "me_know"), with its text.
struct Problem {
    enum class Kind { None, Alert, MessageBox } kind = Kind::None;
    QString text;
    explicit operator bool() const { return kind != Kind::None; }
};
// Before the code request: exactly eleven characters ("qq_bind_number_error"), all digits
// ("input_legal_phone").
Problem codeRequestProblem(const QString& number);
// Before the binding: a number ("qq_bind_need_phone"), a code ("qq_bind_need_identify"),
// eleven digits ("input_legal_phone"), and the number the code was sent for.
Problem bindProblem(const QString& number, const QString& code, const QString& codeSentTo);

// "passwd=<MD5 of the stored password>&new_phone=<number>".
QString codeRequestData(const QString& storedPassword, const QString& number);
// "new_phone=<number>&code=<code>".
QString bindData(const QString& number, const QString& code);

// A binding the server confirmed: the number is the account's "mobile", activity 1001 is
// done for the stored account, and the tip to bind a number is no longer due.
void storeBinding(const QString& number);
// What "kQQbindTipNeedShow" holds as the screen goes: YES while no number is stored.
void storeTipFlagOnLeaving();

} // namespace QQBindFlow
