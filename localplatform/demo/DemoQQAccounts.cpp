/*
 * Answers QQ logins, QQ bindings and phone bindings for accounts it opens itself and, through
 * callbacks, for accounts of other books. thirdLogin checks the token, then finds the account
 * bound to the open id or opens one; thirdBind ties an open id to an existing account; bindRequest
 * issues a code that bindSubmit must get back before the number is stored. lock_ guards the maps,
 * while the SMS sink and the password callback run after it is released. state and restore carry
 * accounts and bindings over, but not pending codes or sent messages.
 */
#include "localplatform/demo/DemoQQAccounts.h"

#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoCommon.h"

#include <nlohmann/json.hpp>

namespace localplatform {

namespace {

// A "+86" prefix, a space or a dash makes the number fail.
bool isMobile(const std::string& n)
{
    if (n.size() != 11 || n[0] != '1')
        return false;
    for (char c : n)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

// firstUid must start with a number that fits a long, as std::stol throws otherwise. New accounts
// count up from it.
DemoQQAccounts::DemoQQAccounts(std::string appId, TokenCheck tokenCheck, PasswordOf otherPasswords, MobileOf otherMobiles,
                               std::string firstUid)
    : appId_(std::move(appId)), tokenCheck_(std::move(tokenCheck)), otherPasswords_(std::move(otherPasswords)),
      otherMobiles_(std::move(otherMobiles)), nextUid_(std::stol(firstUid)), random_(std::random_device{}())
{
}

void DemoQQAccounts::setSmsSink(SmsSink sink)
{
    // A bindRequest that has already copied the former sink can still call it after this returns.
    std::lock_guard g(lock_);
    sink_ = std::move(sink);
}

void DemoQQAccounts::setPasswordsChanged(std::function<void()> fn)
{
    std::lock_guard g(lock_);
    passwordsChanged_ = std::move(fn);
}

std::vector<std::pair<std::string, std::string>> DemoQQAccounts::passwords() const
{
    std::lock_guard g(lock_);
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [uid, a] : accounts_)
        out.emplace_back(uid, a.password);
    return out;
}

// The caller holds lock_, and otherPasswords_ runs under it. thirdBind and bindRequest take an
// empty result to mean that there is no such account.
std::string DemoQQAccounts::passwordOfLocked(const std::string& uid) const
{
    const auto it = accounts_.find(uid);
    if (it != accounts_.end())
        return it->second.password;
    return otherPasswords_ ? otherPasswords_(uid) : std::string();
}

// The number bound to an account opened here, else to one of the other books.
std::string DemoQQAccounts::mobileOfLocked(const std::string& uid) const
{
    // An account opened here that has no number yet answers empty and is not looked up in the
    // other books.
    if (accounts_.contains(uid)) {
        const auto it = mobiles_.find(uid);
        return it == mobiles_.end() ? std::string() : it->second;
    }
    return otherMobiles_ ? otherMobiles_(uid) : std::string();
}

std::string DemoQQAccounts::thirdLogin(const std::string& data)
{
    const auto f = ApiServer::formFields(data);
    if (demo_request_field(f, "opentype") != "qq")
        return demo_result_text(1, "不支持的登录方式");
    if (demo_request_field(f, "appid") != appId_)
        return demo_result_text(1, "应用未在QQ登录注册");
    const std::string openId = demo_request_field(f, "openid");
    // Without a token check every login is refused. The check runs before lock_ is taken, so a
    // slow one doesn't hold up other requests.
    if (openId.empty() || !tokenCheck_ || !tokenCheck_(openId, demo_request_field(f, "accesstoken")))
        return demo_result_text(5, "QQ授权已失效，请重新登录");
    std::string answer;
    std::function<void()> changed;
    {
        std::lock_guard g(lock_);
        bool first = false;
        auto bound = boundQQ_.find(openId);
        if (bound == boundQQ_.end()) {
            // The first login with an open id opens its account. The password is drawn from 100000
            // to 999999, so it has six digits and no leading zero.
            Account a;
            a.uid = std::to_string(nextUid_++);
            a.password = std::to_string(std::uniform_int_distribution<int>(100000, 999999)(random_));
            accounts_[a.uid] = a;
            bound = boundQQ_.emplace(openId, a.uid).first;
            first = true;
            // Copied under the lock but called after it, so the callback can call passwords(),
            // which takes lock_ itself. For a known open id it stays empty and nothing is called.
            changed = passwordsChanged_;
        }
        const std::string uid = bound->second;
        // thirdBind may have tied the open id to an account of another book, so password and
        // number go through the lookups that cover both, not straight to accounts_.
        answer = nlohmann::json{{"result", 0},
                                {"reason", "登录成功"},
                                {"uid", uid},
                                {"pwd", passwordOfLocked(uid)},
                                {"mobile", mobileOfLocked(uid)},
                                {"basicbalance", "0.10"},
                                {"first", first ? "1" : "0"}}
                     .dump();
    }
    if (changed)
        changed();
    return answer;
}

std::string DemoQQAccounts::thirdBind(const std::string& uid, const std::string& data)
{
    const auto f = ApiServer::formFields(data);
    if (demo_request_field(f, "opentype") != "qq" || demo_request_field(f, "appid") != appId_)
        return demo_result_text(1, "不支持的绑定方式");
    const std::string openId = demo_request_field(f, "openid");
    if (openId.empty() || !tokenCheck_ || !tokenCheck_(openId, demo_request_field(f, "accesstoken")))
        return demo_result_text(5, "QQ授权已失效，请重新绑定");
    std::lock_guard g(lock_);
    if (uid.empty() || passwordOfLocked(uid).empty())
        return demo_result_text(2, "账号不存在");
    // This comes before the old binding is removed, so a bind refused with 29 leaves the account's
    // present QQ identity in place.
    const auto bound = boundQQ_.find(openId);
    if (bound != boundQQ_.end())
        return bound->second == uid ? demo_result_text(28, "该QQ账号已绑定") : demo_result_text(29, "该QQ账号已绑定其他账号");
    // An account bound to Q1 that now binds Q2 loses Q1, and a later login with Q1 opens a new
    // account. The loop has to stop after the erase, which invalidates its iterator.
    for (auto it = boundQQ_.begin(); it != boundQQ_.end(); ++it)
        if (it->second == uid) {
            boundQQ_.erase(it);  // an account has one QQ identity: the new one replaces it
            break;
        }
    boundQQ_[openId] = uid;
    return demo_result_text(0, "绑定成功");
}

std::string DemoQQAccounts::bindRequest(const std::string& uid, const std::string& data)
{
    const auto f = ApiServer::formFields(data);
    const std::string phone = demo_request_field(f, "new_phone");
    DemoSms sms;
    SmsSink sink;
    {
        std::lock_guard g(lock_);
        const std::string password = passwordOfLocked(uid);
        if (uid.empty() || password.empty())
            return demo_result_text(2, "账号不存在");
        // The request carries the MD5 hex of the password, so the stored text is hashed for the
        // comparison.
        if (demo_request_field(f, "passwd") != ApiServer::md5Hex(password))
            return demo_result_text(3, "密码错误");
        if (!isMobile(phone))
            return demo_result_text(4, "手机号码格式不正确");
        const std::string code = std::to_string(std::uniform_int_distribution<int>(100000, 999999)(random_));
        // An account has one pending code: a new request replaces the former code together with
        // its number.
        codes_[uid] = {phone, code};
        sms = {phone, "您的验证码是" + code + "，10分钟内有效。【Pavo电话】", std::string(), code};
        sent_.push_back(sms);
        sink = sink_;
    }
    if (sink)
        sink(sms);
    return demo_result_text(0, "验证码已发送，请注意查收");
}

std::string DemoQQAccounts::bindSubmit(const std::string& uid, const std::string& data)
{
    const auto f = ApiServer::formFields(data);
    std::lock_guard g(lock_);
    const auto it = codes_.find(uid);
    // Number and code must both match the pending request, so a code sent to one number can't bind
    // another. A mismatch leaves the pending entry as it was.
    if (it == codes_.end() || it->second.first != demo_request_field(f, "new_phone")
        || it->second.second != demo_request_field(f, "code"))
        return demo_result_text(6, "验证码错误");
    // The number is read before erase invalidates the iterator. The erase makes a code good for
    // one binding.
    mobiles_[uid] = it->second.first;
    codes_.erase(it);
    return demo_result_text(0, "绑定成功");
}

void DemoQQAccounts::releaseOtherBindings()
{
    std::lock_guard g(lock_);
    // Drops the QQ identities tied to accounts that were not opened here; the next login with one
    // of them opens a new account.
    std::erase_if(boundQQ_, [&](const auto& binding) { return !accounts_.contains(binding.second); });
}

// Unlike passwordOfLocked, this asks no other book: a uid that was not opened here gives an empty
// string.
std::string DemoQQAccounts::passwordOf(const std::string& uid) const
{
    std::lock_guard g(lock_);
    const auto it = accounts_.find(uid);
    return it == accounts_.end() ? std::string() : it->second.password;
}

std::string DemoQQAccounts::mobileOf(const std::string& uid) const
{
    std::lock_guard g(lock_);
    const auto it = mobiles_.find(uid);
    return it == mobiles_.end() ? std::string() : it->second;
}

std::string DemoQQAccounts::openIdBoundTo(const std::string& uid) const
{
    std::lock_guard g(lock_);
    // The map is keyed by open id, so finding the entry of an account takes a scan.
    for (const auto& [openId, owner] : boundQQ_)
        if (owner == uid)
            return openId;
    return {};
}

std::string DemoQQAccounts::lastCodeSentTo(const std::string& phone) const
{
    std::lock_guard g(lock_);
    // The search runs from the newest message back and ends at the first one to this phone, even
    // if that holds no code.
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
        if (it->phone == phone) {
            // find and size both count bytes, so the offset lands right behind the marker although
            // its characters take several bytes each. Six bytes are the whole code, since
            // bindRequest draws it from 100000 up.
            const size_t at = it->text.find("验证码是");
            return at == std::string::npos ? std::string() : it->text.substr(at + std::string("验证码是").size(), 6);
        }
    return {};
}

std::vector<DemoSms> DemoQQAccounts::messages() const
{
    std::lock_guard g(lock_);
    return sent_;
}

nlohmann::json DemoQQAccounts::state() const
{
    std::lock_guard g(lock_);
    nlohmann::json accounts = nlohmann::json::array();
    for (const auto& [uid, a] : accounts_)
        accounts.push_back({{"uid", a.uid}, {"password", a.password}});
    return {{"next_uid", nextUid_}, {"accounts", accounts}, {"bound_qq", boundQQ_}, {"mobiles", mobiles_}};
}

void DemoQQAccounts::restore(const nlohmann::json& state)
{
    if (!state.is_object())
        return;
    std::lock_guard g(lock_);
    // The counter belongs with the accounts: if it stood at or below a restored uid, thirdLogin
    // would in time write a new account over that one.
    if (state.value("next_uid", nlohmann::json()).is_number_integer())
        nextUid_ = state["next_uid"].get<long>();
    // Each part is restored by itself. One that is missing or of another type keeps what is there
    // now, and one that is present replaces its map entirely.
    if (state.value("accounts", nlohmann::json()).is_array()) {
        accounts_.clear();
        for (const nlohmann::json& a : state["accounts"])
            if (a.is_object() && a.value("uid", nlohmann::json()).is_string())
                accounts_[a["uid"].get<std::string>()] = {a["uid"].get<std::string>(), a.value("password", std::string())};
    }
    // value() gives null for a missing name, which fails the object test; the state[name] below
    // needs the key to exist because state is const.
    auto texts = [&state](const char* name, std::map<std::string, std::string>* out) {
        if (!state.value(name, nlohmann::json()).is_object())
            return;
        out->clear();
        for (const auto& [key, value] : state[name].items())
            if (value.is_string())
                (*out)[key] = value.get<std::string>();
    };
    texts("bound_qq", &boundQQ_);
    texts("mobiles", &mobiles_);
}

} // namespace localplatform
