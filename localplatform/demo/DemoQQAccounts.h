#pragma once
// The demo operator's side of QQ: a QQ login (request type 31, "account/third_login") signs in
// the account bound to the QQ identity, with the account's bound phone, opening one (with a
// password of the platform's making and no bound phone) the first time; a QQ binding (type 32,
// "user/third_bind") binds the identity to the signed-in account, and answers 28 when it is
// bound to it already. Both check the open id and token with the QQ provider. The phone binding
// of an account without a number (types 9 "user/bind_req" and 10 "user/bind_submit"): the
// account's password checked, a code sent by SMS to the new number, the number bound when the
// code comes back. Thread-safe: the API server calls it from its own threads.

#include "localplatform/demo/DemoSubscribers.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace localplatform {

class DemoQQAccounts {
public:
    // Whether a token is one the QQ provider gave out for the open id.
    using TokenCheck = std::function<bool(const std::string& openId, const std::string& token)>;
    // The password of an account of the operator's other books ("" for none).
    using PasswordOf = std::function<std::string(const std::string& uid)>;
    // The number bound to an account of the operator's other books ("" for none).
    using MobileOf = std::function<std::string(const std::string& uid)>;
    using SmsSink = std::function<void(const DemoSms&)>;

    DemoQQAccounts(std::string appId, TokenCheck tokenCheck, PasswordOf otherPasswords, MobileOf otherMobiles,
                   std::string firstUid = "30001");

    void setSmsSink(SmsSink sink);
    // Called after a QQ login opened an account (outside the lock, on the request's thread).
    void setPasswordsChanged(std::function<void()> fn);
    // Every account opened here with its password: (uid, password).
    std::vector<std::pair<std::string, std::string>> passwords() const;

    std::string thirdLogin(const std::string& data);                     // type 31
    std::string thirdBind(const std::string& uid, const std::string& data);  // type 32
    std::string bindRequest(const std::string& uid, const std::string& data);  // type 9
    std::string bindSubmit(const std::string& uid, const std::string& data);   // type 10

    // The password of an account opened by a QQ login ("" for none).
    std::string passwordOf(const std::string& uid) const;
    // The number bound to an account here ("" for none) and the QQ identity bound to it.
    std::string mobileOf(const std::string& uid) const;
    std::string openIdBoundTo(const std::string& uid) const;
    // The code in the last SMS to a number ("" when none was sent).
    std::string lastCodeSentTo(const std::string& phone) const;
    std::vector<DemoSms> messages() const;
    // The operator's console: the QQ identities bound to accounts of its other books let go
    // (as its support does on a subscriber's request); the next QQ login of such an identity
    // opens an account of its own.
    void releaseOtherBindings();

    // What the operator keeps of it across its starts (DemoOperator's state file), and
    // taking that back at a start; a state that is no such object changes nothing.
    nlohmann::json state() const;
    void restore(const nlohmann::json& state);

private:
    struct Account {
        std::string uid, password;
    };
    std::string passwordOfLocked(const std::string& uid) const;
    std::string mobileOfLocked(const std::string& uid) const;

    mutable std::mutex lock_;
    std::string appId_;
    TokenCheck tokenCheck_;
    PasswordOf otherPasswords_;
    MobileOf otherMobiles_;
    long nextUid_;
    std::map<std::string, Account> accounts_;       // opened by a QQ login, by uid
    std::map<std::string, std::string> boundQQ_;    // open id -> uid
    std::map<std::string, std::string> mobiles_;    // uid -> bound number
    std::map<std::string, std::pair<std::string, std::string>> codes_;  // uid -> (number, code)
    std::vector<DemoSms> sent_;
    SmsSink sink_;
    std::function<void()> passwordsChanged_;
    std::mt19937 random_;
};

} // namespace localplatform
