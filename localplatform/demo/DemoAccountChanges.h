#pragma once
// What the demo operator does when a signed-in subscriber changes the account: a new bound
// phone (request type 9 checks the password and texts a code to the new number, type 10
// binds it with that code), password recovery (type 12 texts the password to the account's
// bound number, or mails it to its address) and the password change (type 13, both
// passwords RC4-enciphered under the operator's server key). The demo account's number and
// password live here and follow the changes (its logins and signatures read them here); the
// accounts opened by DemoSubscribers keep theirs there. Texts go out through DemoSubscribers'
// SMS list and sink, so `./run` shows each code in the operator's log and as a desktop
// notification. Replies carry Chinese reasons, as the real platform's do.
//
// Every entry point takes the request's data field, each value escaped on its own, and
// answers the reply's JSON. Thread-safe: the API server calls it from its own threads, the
// password change without the server's lock (nothing here calls the server).

#include "localplatform/demo/DemoSubscribers.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>

namespace localplatform {

struct DemoAccount;

class DemoAccountChanges {
public:
    // `subscribers`: the accounts opened while the operator runs (and the SMS list);
    // `passwordKey`: the RC4 key of the password change (the operator's server key; empty:
    // no change succeeds).
    DemoAccountChanges(const DemoAccount& demo, DemoSubscribers& subscribers, std::string passwordKey);

    std::string bindRequest(const std::string& uid, const std::string& data);     // type 9, "user/bind_req"
    std::string bindSubmit(const std::string& uid, const std::string& data);      // type 10, "user/bind_submit"
    std::string findPassword(const std::string& data);                             // type 12, "user/find_pwd"
    std::string changePassword(const std::string& uid, const std::string& data);  // type 13, "user/change_pwd"

    // The demo account's login (type 7, "account=..&passwd=<md5>.."): `success` with the
    // account's number as it stands now when the account and password match, else a
    // failure (see demo_login_reply).
    std::string demoLogin(const std::string& data, const std::string& success) const;
    // The password of an account for its signatures (the demo account's or a subscriber's).
    std::string passwordOf(const std::string& uid) const;
    // The number bound to an account as it stands now (the demo account's or a subscriber's;
    // "" for none).
    std::string mobileOf(const std::string& uid) const;
    // The demo account as it stands now.
    std::string demoMobile() const;
    std::string demoPassword() const;
    // Called after each change of the demo account's password (outside the lock, on the
    // changing request's thread), so that what checks it elsewhere, the SIP registrar,
    // follows.
    void setDemoPasswordChanged(std::function<void()> fn);

    // What the operator keeps of it across its starts (DemoOperator's state file), and
    // taking that back at a start; a state that is no such object changes nothing.
    nlohmann::json state() const;
    void restore(const nlohmann::json& state);

private:
    struct Holder {
        std::string uid, mobile, email, password;
        bool demo = false;
    };
    bool find(const std::string& account, Holder* out) const;  // by id, number or address
    void setPassword(const Holder& who, const std::string& password);
    void setMobile(const Holder& who, const std::string& mobile);
    std::string makeCode();

    mutable std::mutex lock_;
    std::string demoUid_, demoMobile_, demoPassword_;
    DemoSubscribers& subscribers_;
    std::string passwordKey_;
    std::function<void()> demoPasswordChanged_;
    struct PendingBind {
        std::string phone, code;
    };
    std::map<std::string, PendingBind> pending_;  // by uid
    std::mt19937 random_;
};

} // namespace localplatform
