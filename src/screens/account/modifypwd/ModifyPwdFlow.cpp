/*
 * Holds the rules for changing a password as functions without state. The button rule is a loose
 * first gate on length, check gives the full verdict with its message, and requestData enciphers
 * entries that have passed.
 */
#include "screens/account/modifypwd/ModifyPwdFlow.h"

#include "core/RequestForm.h"
#include "core/pavo_rc4.h"

namespace ModifyPwdFlow {

bool buttonEnabled(const QString& oldPwd, const QString& newPwd, const QString& confirm)
{
    // No upper limit here: 17 characters enable the button and are refused later by check.
    return oldPwd.size() >= kMinLength && newPwd.size() >= kMinLength && confirm.size() >= kMinLength;
}

Problem check(const QString& oldPwd, const QString& newPwd, const QString& confirm)
{
    if (oldPwd.isEmpty())
        return {QStringLiteral("旧密码不能为空。")};
    if (newPwd.isEmpty())
        return {QStringLiteral("新密码不能为空。")};
    if (confirm.isEmpty())
        return {QStringLiteral("请再次输入新密码。")};
    if (confirm != newPwd)
        return {QStringLiteral("两次输入的新密码不一致，请重新输入。"), true};
    if (oldPwd == newPwd)
        return {QStringLiteral("新密码与旧密码一致，无需修改。"), true};
    // Testing the repetition alone is enough, since it equals the new password by this point.
    // Lengths 6 and 16 both pass.
    if (confirm.size() < kMinLength || confirm.size() > kMaxLength)
        return {QStringLiteral("密码长度小于6位或超过16位，请重新输入。"), true};
    return {};
}

QString requestData(const QString& oldPwd, const QString& newPwd, const QString& key)
{
    const QString oldCipher = pavo_rc4::RC4Encrypt(oldPwd, key);
    const QString newCipher = pavo_rc4::RC4Encrypt(newPwd, key);
    // One failed cipher voids the whole request, so a half-filled form is never returned.
    if (oldCipher.isNull() || newCipher.isNull())
        return QString();
    return RequestForm::join({{"old_passwd", oldCipher}, {"new_passwd", newCipher}});
}

} // namespace ModifyPwdFlow
