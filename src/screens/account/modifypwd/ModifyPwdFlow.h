#pragma once

#include "core/NotificationNames.h"

#include <QString>

// What the change-password screen decides without a view: when its button may be pressed,
// the checks of the three entries (in their order, each with the message it shows and
// whether the new entries are emptied), and the data of request type 13 with both passwords
// RC4-enciphered under the server key.
namespace ModifyPwdFlow {

constexpr int kRequestType = 13;
constexpr const char* kFinishNotification = notificationNames::modifyPwdFinish;
// The success's and the failure's follow-up steps run this long after the reply.
constexpr qint64 kFollowUpDelayMs = 2000;
constexpr double kNoticeSeconds = 2.0;
constexpr int kMinLength = 6;
constexpr int kMaxLength = 16;

// Each of the three entries holds at least 6 characters.
bool buttonEnabled(const QString& oldPwd, const QString& newPwd, const QString& confirm);

struct Problem {
    QString text;               // null when the entries pass
    bool clearsNewEntries = false;
    bool isNull() const { return text.isNull(); }
};
// Old password empty, new password empty, repetition empty, repetition differs, new equals
// old, repetition shorter than 6 or longer than 16 characters. The old password's length
// is the server's to judge.
Problem check(const QString& oldPwd, const QString& newPwd, const QString& confirm);

// "old_passwd=%@&new_passwd=%@", each RC4-enciphered under `key` as upper-case hex and
// escaped on its own; null without a key (a password never travels in the clear).
QString requestData(const QString& oldPwd, const QString& newPwd, const QString& key);

} // namespace ModifyPwdFlow
