/*
 * Moves an account's bound number and password, whichever of two stores holds the account. find()
 * copies the account into a Holder, whose demo flag later steers setPassword and setMobile to the
 * members here or to subscribers_. Binding a number takes two calls: bindRequest leaves the number
 * and a code in pending_, and bindSubmit must repeat both. lock_ guards what changes here, and it
 * is released before subscribers_ or the password callback is called.
 */
#include "localplatform/demo/DemoAccountChanges.h"

#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoCommon.h"
#include "localplatform/demo/DemoOperator.h"

#include <nlohmann/json.hpp>

namespace localplatform {

namespace {

using json = nlohmann::json;

constexpr char kBrand[] = "【Pavo电话】";


// A password that arrived RC4-enciphered as hex; false when it is no such thing.
bool decipher(const std::string& hex, const std::string& key, std::string* out)
{
    // RC4 is its own inverse, so the call that enciphers also deciphers. It cannot notice a wrong
    // key: the result is then other bytes and still true, and the caller's comparison with the old
    // password has to refuse them.
    std::string cipher;
    if (key.empty() || !demo_from_hex(hex, &cipher))
        return false;
    *out = ApiServer::rc4(cipher, key);
    return true;
}

} // namespace

// The demo account's values are copied, but subscribers_ is held by reference and must outlive
// this object.
DemoAccountChanges::DemoAccountChanges(const DemoAccount& demo, DemoSubscribers& subscribers, std::string passwordKey)
    : demoUid_(demo.uid),
      demoMobile_(demo.mobile),
      demoPassword_(demo.password),
      subscribers_(subscribers),
      passwordKey_(std::move(passwordKey)),
      random_(std::random_device{}())
{
}

bool DemoAccountChanges::find(const std::string& account, Holder* out) const
{
    // Without this, an empty account would match the demo account whenever that has no number.
    if (account.empty())
        return false;
    {
        std::lock_guard g(lock_);
        if (account == demoUid_ || account == demoMobile_) {
            *out = {demoUid_, demoMobile_, {}, demoPassword_, true};
            return true;
        }
    }
    // The block above has already released lock_, so it is not held during the lookup in the other
    // store.
    DemoSubscribers::Record r;
    if (!subscribers_.find(account, &r))
        return false;
    *out = {r.uid, r.mobile, r.email, r.password, false};
    return true;
}

void DemoAccountChanges::setPassword(const Holder& who, const std::string& password)
{
    if (!who.demo) {
        subscribers_.setPassword(who.uid, password);
        return;
    }
    // The callback is copied under lock_ and called after its release: it may well read
    // demoPassword(), which would deadlock on this non-recursive mutex.
    std::function<void()> changed;
    {
        std::lock_guard g(lock_);
        demoPassword_ = password;
        changed = demoPasswordChanged_;
    }
    if (changed)
        changed();
}

void DemoAccountChanges::setDemoPasswordChanged(std::function<void()> fn)
{
    std::lock_guard g(lock_);
    demoPasswordChanged_ = std::move(fn);
}

void DemoAccountChanges::setMobile(const Holder& who, const std::string& mobile)
{
    if (!who.demo) {
        subscribers_.setMobile(who.uid, mobile);
        return;
    }
    // The old number is read and replaced under one lock, so two changes cannot both report the
    // same predecessor to subscribers_.
    std::string before;
    {
        std::lock_guard g(lock_);
        before = demoMobile_;
        demoMobile_ = mobile;
    }
    subscribers_.replaceTakenNumber(before, mobile);
}

std::string DemoAccountChanges::makeCode()
{
    // Each draw advances random_, hence the lock; a caller must not hold lock_ already.
    std::lock_guard g(lock_);
    // Built as text, so leading zeros survive: the draws 0, 4, 2, 0, 0, 7 give "042007".
    std::uniform_int_distribution<int> digit(0, 9);
    std::string code;
    for (int i = 0; i < 6; ++i)
        code += char('0' + digit(random_));
    return code;
}

std::string DemoAccountChanges::bindRequest(const std::string& uid, const std::string& data)
{
    const auto fields = ApiServer::formFields(data);
    const std::string phone = demo_request_field(fields, "new_phone");
    Holder who;
    if (!find(uid, &who))
        return demo_result_text(2, "账号不存在");
    // The request carries the MD5 of the password in hex, so the stored password is hashed before
    // comparing.
    if (demo_request_field(fields, "passwd") != ApiServer::md5Hex(who.password))
        return demo_result_text(3, "密码错误，请重新输入");
    if (!demo_is_mobile_number(phone))
        return demo_result_text(4, "手机号码格式不正确");
    if (phone == who.mobile)
        return demo_result_text(5, "该号码已是您绑定的手机号");
    if (subscribers_.isNumberTaken(phone))
        return demo_result_text(6, "该手机号码已绑定其他账号");
    // Drawn before the block below takes lock_, because makeCode locks it itself.
    const std::string code = makeCode();
    {
        std::lock_guard g(lock_);
        // A repeated request overwrites the earlier entry, so only the latest number and code
        // count. The key is the uid that find() reported, since its argument may also be a number
        // or an address.
        pending_[who.uid] = {phone, code};
    }
    DemoSms sms;
    sms.phone = phone;
    sms.text = std::string(kBrand) + "您正在更换绑定手机，验证码：" + code + "。如非本人操作，请忽略本短信。";
    sms.code = code;
    subscribers_.sendSms(sms);
    return demo_result_text(0, "验证码已发送到" + phone + "，请查收");
}

std::string DemoAccountChanges::bindSubmit(const std::string& uid, const std::string& data)
{
    const auto fields = ApiServer::formFields(data);
    const std::string phone = demo_request_field(fields, "new_phone");
    Holder who;
    if (!find(uid, &who))
        return demo_result_text(2, "账号不存在");
    {
        std::lock_guard g(lock_);
        const auto it = pending_.find(who.uid);
        // The number must be the one the code was texted to; otherwise a code received on one
        // phone could bind another.
        if (it == pending_.end() || it->second.phone != phone)
            return demo_result_text(7, "请先获取验证码");
        if (it->second.code != demo_request_field(fields, "code"))
            return demo_result_text(8, "验证码错误，请重新输入");
        // The code is spent before the number is checked again, so a reply of 6 below also costs
        // it and the client has to start over with bindRequest.
        pending_.erase(it);
    }
    // Meanwhile another account may have taken the number.
    if (subscribers_.isNumberTaken(phone))
        return demo_result_text(6, "该手机号码已绑定其他账号");
    setMobile(who, phone);
    return demo_result_text(0, "绑定成功，新手机号：" + phone);
}

std::string DemoAccountChanges::findPassword(const std::string& data)
{
    const std::string account = demo_request_field(ApiServer::formFields(data), "account");
    Holder who;
    if (!find(account, &who))
        return demo_result_text(2, "该账号不存在或未绑定手机");
    DemoSms sms;
    sms.password = who.password;
    // A bound number takes precedence; the address serves only an account without one.
    if (!who.mobile.empty()) {
        sms.phone = who.mobile;
        sms.text = std::string(kBrand) + "您的登录密码：" + who.password + "。请妥善保管，登录后可在个人中心修改。";
        subscribers_.sendSms(sms);
        return demo_result_text(0, "密码已通过短信发送到您绑定的手机，请查收");
    }
    // No mail leaves this machine: the letter is listed with the texts.
    sms.phone = who.email;
    sms.text = std::string(kBrand) + "（邮件）您的登录密码：" + who.password + "。";
    subscribers_.sendSms(sms);
    return demo_result_text(0, "密码已发送到您的邮箱，请查收");
}

std::string DemoAccountChanges::changePassword(const std::string& uid, const std::string& data)
{
    const auto fields = ApiServer::formFields(data);
    Holder who;
    if (!find(uid, &who))
        return demo_result_text(2, "账号不存在");
    std::string oldPassword, newPassword;
    // Both fields are deciphered before any comparison, so bad hex in either, or an empty
    // passwordKey_, answers 6 and not 3.
    if (!decipher(demo_request_field(fields, "old_passwd"), passwordKey_, &oldPassword) ||
        !decipher(demo_request_field(fields, "new_passwd"), passwordKey_, &newPassword))
        return demo_result_text(6, "参数错误");
    if (oldPassword != who.password)
        return demo_result_text(3, "旧密码错误，请重新输入");
    // Both bounds are inclusive: 6 and 16 pass, 5 and 17 are refused.
    if (demo_characters(newPassword) < 6 || demo_characters(newPassword) > 16)
        return demo_result_text(4, "密码长度应为6到16位");
    setPassword(who, newPassword);
    return demo_result_text(0, "密码修改成功，请牢记新密码");
}

std::string DemoAccountChanges::demoLogin(const std::string& data, const std::string& successReply) const
{
    // Number and password are copied together, so the login is checked against one moment's
    // account, and lock_ is free again during the JSON work.
    DemoAccount now;
    {
        std::lock_guard g(lock_);
        now.uid = demoUid_;
        now.mobile = demoMobile_;
        now.password = demoPassword_;
    }
    // The fixture names the number the account had when it was written.
    json body = json::parse(successReply, nullptr, false);
    // With exceptions off, text that does not parse yields a discarded value, which is no object;
    // the reply is then handed on unchanged.
    if (body.is_object())
        body["mobile"] = now.mobile;
    return demo_login_reply(data, body.is_object() ? demo_json_text(body) : successReply, now);
}

std::string DemoAccountChanges::passwordOf(const std::string& uid) const
{
    {
        std::lock_guard g(lock_);
        if (uid == demoUid_)
            return demoPassword_;
    }
    return subscribers_.passwordOf(uid);
}

std::string DemoAccountChanges::mobileOf(const std::string& uid) const
{
    Holder who;
    // find() also matches numbers and addresses. Comparing the uid makes a call with the demo
    // account's number answer "" and not that number.
    return find(uid, &who) && who.uid == uid ? who.mobile : std::string();
}

std::string DemoAccountChanges::demoMobile() const
{
    std::lock_guard g(lock_);
    return demoMobile_;
}

std::string DemoAccountChanges::demoPassword() const
{
    std::lock_guard g(lock_);
    return demoPassword_;
}

nlohmann::json DemoAccountChanges::state() const
{
    std::lock_guard g(lock_);
    // restore() reads these same two names, so they must change together.
    return {{"demo_mobile", demoMobile_}, {"demo_password", demoPassword_}};
}

void DemoAccountChanges::restore(const nlohmann::json& state)
{
    if (!state.is_object())
        return;
    std::lock_guard g(lock_);
    // The null default covers a missing name. Each value is taken on its own, and only when it is
    // a non-empty string, so a partial state keeps the other member as it was.
    // demoPasswordChanged_ is not called here.
    if (state.value("demo_mobile", json()).is_string() && !state["demo_mobile"].get<std::string>().empty())
        demoMobile_ = state["demo_mobile"].get<std::string>();
    if (state.value("demo_password", json()).is_string() && !state["demo_password"].get<std::string>().empty())
        demoPassword_ = state["demo_password"].get<std::string>();
}

} // namespace localplatform
