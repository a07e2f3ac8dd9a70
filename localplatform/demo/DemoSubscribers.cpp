/*
 * Keeps the demo operator's accounts in memory and opens new ones from four kinds of registration:
 * phone, SIM, prepaid card and e-mail. Each one checks the number or address under lock_, adds the
 * account through open(), and leaves the lock before it tells the password listener and, where a
 * text was sent, the SMS sink. That order matters because the mutex is not recursive, and a
 * callback that reads back through passwords() or messages() locks it again. A SIM registration
 * succeeds only after smsReceived() has stored its session id. state() and restore() carry the
 * accounts across restarts.
 */
#include "localplatform/demo/DemoSubscribers.h"

#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoCommon.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace localplatform {

namespace {

using json = nlohmann::json;

constexpr char kSoftwareName[] = "Pavo电话";


} // namespace

// The length test comes first, so s[0] is not read from an empty string. The lambda takes unsigned
// char because isdigit is undefined for negative char values, which UTF-8 bytes can be.
bool demo_is_mobile_number(const std::string& s)
{
    return s.size() == 11 && s[0] == '1' && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Each pair of digits makes one byte: "4a" gives 4 * 16 + 10 = 74. Empty or odd-length text is
// refused before out is touched, but a bad digit further on returns false with the bytes decoded
// so far left in out, so use out only when the result is true.
bool demo_from_hex(const std::string& hex, std::string* out)
{
    if (hex.empty() || hex.size() % 2)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), one per character: "电话" is 6
// bytes and counts as 2.
size_t demo_characters(const std::string& utf8)
{
    return size_t(std::count_if(utf8.begin(), utf8.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

const std::vector<DemoCard>& demo_cards()
{
    static const std::vector<DemoCard> cards = {
        {"880000000000000001", "10.00"},
        {"880000000000000002", "10.00"},
        {"880000000000000003", "30.00"},
    };
    return cards;
}

DemoSubscribers::DemoSubscribers(std::string passwordKey, std::vector<std::string> takenNumbers, std::string firstUid)
    : passwordKey_(std::move(passwordKey)),
      taken_(std::move(takenNumbers)),
      nextUid_(std::stol(firstUid)),
      random_(std::random_device{}())
{
}

void DemoSubscribers::setSmsSink(SmsSink sink)
{
    std::lock_guard g(lock_);
    sink_ = std::move(sink);
}

void DemoSubscribers::setPasswordsChanged(std::function<void()> fn)
{
    std::lock_guard g(lock_);
    passwordsChanged_ = std::move(fn);
}

// The callback is copied under the lock and run after its release, so it can call passwords()
// without locking the same mutex twice.
void DemoSubscribers::notifyPasswords() const
{
    std::function<void()> changed;
    {
        std::lock_guard g(lock_);
        changed = passwordsChanged_;
    }
    if (changed)
        changed();
}

std::vector<std::pair<std::string, std::string>> DemoSubscribers::passwords() const
{
    std::lock_guard g(lock_);
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [uid, a] : accounts_)
        out.emplace_back(uid, a.password);
    return out;
}

// Draws six digits, leading zeros included, from the shared generator, so the caller must hold
// lock_.
std::string DemoSubscribers::makePassword()
{
    std::uniform_int_distribution<int> digit(0, 9);
    std::string p;
    for (int i = 0; i < 6; ++i)
        p += char('0' + digit(random_));
    return p;
}

// An empty number finds nobody; without that test an e-mail account, whose mobile is empty, would
// match. The pointer leads into accounts_, so use it only while lock_ is held.
DemoSubscribers::Account* DemoSubscribers::findByMobile(const std::string& mobile)
{
    for (auto& [uid, a] : accounts_)
        if (!mobile.empty() && a.mobile == mobile)
            return &a;
    return nullptr;
}

// The uid is looked up first and wins over a mobile or e-mail that reads the same. Empty text is
// turned away because phone accounts have an empty e-mail and would match it.
DemoSubscribers::Account* DemoSubscribers::findByLogin(const std::string& account)
{
    if (account.empty())
        return nullptr;
    if (auto it = accounts_.find(account); it != accounts_.end())
        return &it->second;
    for (auto& [uid, a] : accounts_)
        if (a.mobile == account || a.email == account)
            return &a;
    return nullptr;
}

// Any uid in the argument is replaced by the next number, so callers leave it empty: with the
// default start the first account is "10002" and the next "10003".
std::string DemoSubscribers::open(Account account)
{
    account.uid = std::to_string(nextUid_++);
    const std::string uid = account.uid;
    accounts_[uid] = std::move(account);
    return uid;
}

// Only lists the message; the caller copies sent_.back() and hands it to the sink once the lock is
// released.
void DemoSubscribers::sendPassword(const std::string& phone, const std::string& password)
{
    DemoSms sms{phone,
                std::string("【") + kSoftwareName + "】您的账号已开通，登录密码：" + password +
                    "。请在客户端输入此密码登录，并妥善保管。",
                password,
                {}};
    sent_.push_back(std::move(sms));
}

std::string DemoSubscribers::phoneRegister(const std::string& data)
{
    const auto fields = ApiServer::formFields(data);
    const std::string phone = demo_request_field(fields, "phone");
    SmsSink sink;
    DemoSms sms;
    {
        std::lock_guard g(lock_);
        if (!demo_is_mobile_number(phone))
            return demo_result_text(2, "手机号码格式不正确");
        if (std::find(taken_.begin(), taken_.end(), phone) != taken_.end() || findByMobile(phone))
            return demo_result_text(3, "该手机号码已注册，请直接登录");
        const std::string password = makePassword();
        open({{}, phone, {}, password, "0.00"});
        sendPassword(phone, password);
        sms = sent_.back();
        sink = sink_;
    }
    // Runs before the sink, so whatever follows the passwords has been told of the new one by the
    // time the subscriber's text goes out.
    notifyPasswords();
    if (sink)
        sink(sms);
    return demo_json_text({{"result", 0}, {"reason", "注册成功，密码已通过短信发送到您的手机，请查收"}});
}

// A sid goes through three stages: unknown until smsReceived() stores it (result 1, ask again),
// known without a uid (an account is opened and its uid kept in the session), and known with a uid
// (the same account is answered again). Keeping the uid stops a repeated poll from being refused
// because its own number is now registered.
std::string DemoSubscribers::simRegister(const std::string& data)
{
    const std::string sid = demo_request_field(ApiServer::formFields(data), "sid");
    std::string answer;
    bool opened = false;
    {
        std::lock_guard g(lock_);
        if (sid.empty())
            return demo_result_text(2, "注册信息不完整");
        const auto session = simSessions_.find(sid);
        if (session == simSessions_.end())
            return demo_result_text(1, "尚未收到您的注册短信，请稍候");
        SimSession& s = session->second;
        if (s.uid.empty()) {
            if (std::find(taken_.begin(), taken_.end(), s.phone) != taken_.end() || findByMobile(s.phone))
                return demo_result_text(3, "该手机号码已注册，请直接登录");
            s.uid = open({{}, s.phone, {}, makePassword(), "0.00"});
            opened = true;
        }
        Account& a = accounts_.at(s.uid);
        // "first" is worked out before loggedIn is set below, so the opening answer says "1" and a
        // repeated one "0".
        answer = demo_json_text({{"result", 0},
                                 {"reason", "注册成功"},
                                 {"uid", a.uid},
                                 {"mobile", a.mobile},
                                 {"passwd", a.password},
                                 {"first", a.loggedIn ? "0" : "1"}});
        a.loggedIn = true;  // the reply signs the subscriber in
    }
    if (opened)
        notifyPasswords();
    return answer;
}

// The first sender of a session id keeps it; a later SMS with the same text changes nothing. Empty
// texts, and senders that are not mobile numbers, are dropped.
void DemoSubscribers::smsReceived(const std::string& from, const std::string& text)
{
    std::lock_guard g(lock_);
    if (demo_is_mobile_number(from) && !text.empty() && !simSessions_.count(text))
        simSessions_[text] = SimSession{from, {}};
}

std::string DemoSubscribers::cardRegister(const std::string& data)
{
    const auto fields = ApiServer::formFields(data);
    const std::string phone = demo_request_field(fields, "phone");
    const std::string key = demo_request_field(fields, "cardkey");
    SmsSink sink;
    DemoSms sms;
    std::string uid, value;
    {
        std::lock_guard g(lock_);
        if (!demo_is_mobile_number(phone))
            return demo_result_text(2, "手机号码格式不正确");
        const auto& cards = demo_cards();
        const auto card = std::find_if(cards.begin(), cards.end(), [&](const DemoCard& c) { return c.key == key; });
        if (card == cards.end())
            return demo_result_text(4, "卡密码错误，请核对后重试");
        if (std::find(usedCards_.begin(), usedCards_.end(), key) != usedCards_.end())
            return demo_result_text(5, "该卡已被使用");
        if (std::find(taken_.begin(), taken_.end(), phone) != taken_.end() || findByMobile(phone))
            return demo_result_text(3, "该手机号码已注册，请登录后充值");
        // The card is spent only here, after the checks have passed, so a refused number leaves it
        // usable. state() saves usedCards_, which keeps the card spent after a restart.
        usedCards_.push_back(key);
        const std::string password = makePassword();
        value = card->value;
        uid = open({{}, phone, {}, password, value});
        sendPassword(phone, password);
        sms = sent_.back();
        sink = sink_;
    }
    notifyPasswords();
    if (sink)
        sink(sms);
    return demo_json_text({{"result", 0},
                           {"reason", "开户成功！账号已充值" + value + "元，登录密码已通过短信发送到" + phone + "，请查收后登录。"},
                           {"uid", uid}});
}

// The passwd field is the hex of RC4 bytes. RC4 is symmetric, so the call that enciphers also
// deciphers. Without a key the request is refused before anything is decoded.
std::string DemoSubscribers::emailRegister(const std::string& data)
{
    const auto fields = ApiServer::formFields(data);
    const std::string email = demo_request_field(fields, "account");
    std::string cipher, password;
    if (passwordKey_.empty() || !demo_from_hex(demo_request_field(fields, "passwd"), &cipher))
        return demo_result_text(6, "参数错误");
    password = ApiServer::rc4(cipher, passwordKey_);
    // Only the shape is checked, with text needed on both sides of the first @: "a@b" passes,
    // while "@b" (at is 0) and "a@" (at + 1 equals the size, 2) are refused.
    const size_t at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == email.size())
        return demo_result_text(2, "邮箱地址格式不正确");
    // Counted in characters, not bytes, so six Chinese characters, 18 bytes in UTF-8, are within
    // the range.
    if (demo_characters(password) < 6 || demo_characters(password) > 16)
        return demo_result_text(4, "密码长度应为6到16位");
    std::string uid;
    {
        std::lock_guard g(lock_);
        if (findByLogin(email))
            return demo_result_text(3, "该邮箱已注册，请直接登录");
        uid = open({{}, {}, email, password, "0.00"});
        accounts_[uid].loggedIn = true;  // the registration signs the subscriber in
    }
    notifyPasswords();
    return demo_json_text({{"result", 0}, {"reason", "注册成功"}, {"uid", uid}, {"email", email}, {"mobile", ""},
                           {"basicbalance", "0.00"}, {"first", "1"}});
}

std::string DemoSubscribers::login(const std::string& data)
{
    const auto fields = ApiServer::formFields(data);
    std::lock_guard g(lock_);
    Account* a = findByLogin(demo_request_field(fields, "account"));
    if (!a)
        return {};
    // The client sends the MD5 hex of the password, so the stored plain text is hashed for the
    // comparison.
    if (demo_request_field(fields, "passwd") != ApiServer::md5Hex(a->password))
        return demo_result_text(3, "密码错误");
    // Read before the flag is set. Accounts opened by an answered SIM or e-mail registration are
    // already marked, so their first login here reports "0".
    const bool first = !a->loggedIn;
    a->loggedIn = true;
    return demo_json_text({{"result", 0}, {"reason", "登录成功"}, {"uid", a->uid}, {"mobile", a->mobile}, {"email", a->email},
                           {"basicbalance", a->balance}, {"first", first ? "1" : "0"}});
}

std::string DemoSubscribers::passwordOf(const std::string& uid) const
{
    std::lock_guard g(lock_);
    const auto it = accounts_.find(uid);
    return it == accounts_.end() ? std::string() : it->second.password;
}

std::vector<DemoSms> DemoSubscribers::messages() const
{
    std::lock_guard g(lock_);
    return sent_;
}

std::string DemoSubscribers::lastPasswordSentTo(const std::string& phone) const
{
    std::lock_guard g(lock_);
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
        if (it->phone == phone)
            return it->password;
    return {};
}

// Searches from the newest message back and passes over those without a code, so a password SMS
// sent later does not hide an earlier code.
std::string DemoSubscribers::lastCodeSentTo(const std::string& phone) const
{
    std::lock_guard g(lock_);
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
        if (it->phone == phone && !it->code.empty())
            return it->code;
    return {};
}

void DemoSubscribers::sendSms(const DemoSms& sms)
{
    SmsSink sink;
    {
        std::lock_guard g(lock_);
        sent_.push_back(sms);
        sink = sink_;
    }
    if (sink)
        sink(sms);
}

bool DemoSubscribers::find(const std::string& account, Record* out) const
{
    std::lock_guard g(lock_);
    const Account* a = findByLogin(account);
    if (!a)
        return false;
    *out = {a->uid, a->mobile, a->email, a->password};
    return true;
}

bool DemoSubscribers::setPassword(const std::string& uid, const std::string& password)
{
    {
        std::lock_guard g(lock_);
        const auto it = accounts_.find(uid);
        if (it == accounts_.end())
            return false;
        it->second.password = password;
    }
    // The block above has released lock_ by now; notifyPasswords() takes it again and would
    // deadlock inside that block.
    notifyPasswords();
    return true;
}

bool DemoSubscribers::setMobile(const std::string& uid, const std::string& mobile)
{
    std::lock_guard g(lock_);
    const auto it = accounts_.find(uid);
    if (it == accounts_.end())
        return false;
    it->second.mobile = mobile;
    return true;
}

bool DemoSubscribers::isNumberTaken(const std::string& number) const
{
    std::lock_guard g(lock_);
    return std::find(taken_.begin(), taken_.end(), number) != taken_.end() ||
           findByMobile(number) != nullptr;
}

void DemoSubscribers::replaceTakenNumber(const std::string& before, const std::string& after)
{
    std::lock_guard g(lock_);
    std::replace(taken_.begin(), taken_.end(), before, after);
}

// SIM sessions and sent messages are left out, so after a restart a session id has to arrive by
// SMS again. The key names written here must match those restore() reads.
nlohmann::json DemoSubscribers::state() const
{
    std::lock_guard g(lock_);
    json accounts = json::array();
    for (const auto& [uid, a] : accounts_)
        accounts.push_back({{"uid", a.uid}, {"mobile", a.mobile}, {"email", a.email}, {"password", a.password},
                            {"balance", a.balance}, {"logged_in", a.loggedIn}});
    return {{"next_uid", nextUid_}, {"accounts", accounts}, {"used_cards", usedCards_}, {"taken", taken_}};
}

// Each part is taken on its own: where one is missing or of the wrong type the current value
// stays, while a list that is present replaces the old one whole, even when it is empty.
void DemoSubscribers::restore(const nlohmann::json& state)
{
    if (!state.is_object())
        return;
    std::lock_guard g(lock_);
    if (state.value("next_uid", json()).is_number_integer())
        nextUid_ = state["next_uid"].get<long>();
    if (state.value("accounts", json()).is_array()) {
        accounts_.clear();
        for (const json& a : state["accounts"]) {
            // A record without a string uid has no key for accounts_ and is passed over; the ones
            // after it still load.
            if (!a.is_object() || !a.value("uid", json()).is_string())
                continue;
            Account account{a["uid"].get<std::string>(), a.value("mobile", std::string()), a.value("email", std::string()),
                            a.value("password", std::string()), a.value("balance", std::string("0.00")),
                            a.value("logged_in", false)};
            accounts_[account.uid] = std::move(account);
        }
    }
    auto texts = [&state](const char* name, std::vector<std::string>* out) {
        if (!state.value(name, json()).is_array())
            return;
        out->clear();
        for (const json& t : state[name])
            if (t.is_string())
                out->push_back(t.get<std::string>());
    };
    texts("used_cards", &usedCards_);
    texts("taken", &taken_);
}

} // namespace localplatform
