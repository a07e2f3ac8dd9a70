#pragma once
// The demo operator's new subscribers: what the platform does with a registration by phone
// (request type 2), by e-mail (type 3) or with a prepaid card (type 6), and the logins of
// the accounts so opened (type 7). A phone or card registration makes the password itself
// and "sends" it by SMS (to the sink, and into the list of messages sent); the subscriber
// then logs in with it. An e-mail registration takes the subscriber's own password,
// enciphered with the operator's server key, and signs in at once. Replies carry Chinese
// reasons, as the real platform's do.
//
// Every entry point takes the request's data field ("phone=..&device_id=.."), each value
// escaped on its own, and answers the reply's JSON. Thread-safe: the API server calls it
// from its own threads.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace localplatform {

// A text message the platform sent to a subscriber's phone.
struct DemoSms {
    std::string phone;
    std::string text;
    std::string password;  // the password the text carries
    std::string code;      // the verification code it carries
};

// The prepaid cards the demo operator accepts for opening an account, each good once.
struct DemoCard {
    std::string key;
    std::string value;  // the balance it brings, in yuan ("10.00")
};
const std::vector<DemoCard>& demo_cards();

// Helpers of the operator's services: an 11-digit mobile number starting with 1; upper- or
// lower-case hex to bytes (false for anything else); the characters of UTF-8 text.
bool demo_is_mobile_number(const std::string& s);
bool demo_from_hex(const std::string& hex, std::string* out);
size_t demo_characters(const std::string& utf8);

class DemoSubscribers {
public:
    using SmsSink = std::function<void(const DemoSms&)>;

    // `passwordKey`: the RC4 key of the e-mail registration's password (the operator's
    // server key); `takenNumbers`: numbers that have an account already (the demo account's).
    DemoSubscribers(std::string passwordKey, std::vector<std::string> takenNumbers, std::string firstUid = "10002");

    // Called on the API server's thread for every SMS, after it is listed.
    void setSmsSink(SmsSink sink);
    // Called after an account is opened here or its password changes (outside the lock, on
    // the changing request's thread), so that what checks passwords elsewhere, the SIP
    // registrar, follows.
    void setPasswordsChanged(std::function<void()> fn);
    // Every account opened here with its password as it stands: (uid, password).
    std::vector<std::pair<std::string, std::string>> passwords() const;

    std::string phoneRegister(const std::string& data);  // type 2, "account/reg"
    std::string emailRegister(const std::string& data);  // type 3, "account/email_reg"
    std::string cardRegister(const std::string& data);   // type 6, "account/paycard_reg"
    // Type 5, "account/mo_reg" ("sid=..&device_id=..&ptype=.."): the SIM registration, asked
    // again and again by the client until the platform has the SMS that carries the session
    // id. Before it arrived: a failure the client polls past; once it did: the account
    // opened for the number that sent it, with its id, number and password (which this
    // reply alone carries: no SMS goes back). A number that has an account already is
    // refused.
    std::string simRegister(const std::string& data);
    // An SMS reached the platform's registration number (its gateway): `text` is the
    // session id the client wrote into it.
    void smsReceived(const std::string& from, const std::string& text);
    // Type 7 for an account opened here; empty when the account is none of these.
    std::string login(const std::string& data);

    // The password of an account opened here ("" for none), for account signatures.
    std::string passwordOf(const std::string& uid) const;
    std::vector<DemoSms> messages() const;
    // The password in the last SMS to a number; "" when none was sent.
    std::string lastPasswordSentTo(const std::string& phone) const;
    // The verification code in the last SMS to a number; "" when none was sent.
    std::string lastCodeSentTo(const std::string& phone) const;

    // For the operator's other services (DemoAccountChanges): a text they send, listed and
    // passed to the sink like the registration's own.
    void sendSms(const DemoSms& sms);
    // An account opened here, by id, number or e-mail address.
    struct Record {
        std::string uid, mobile, email, password;
    };
    bool find(const std::string& account, Record* out) const;
    bool setPassword(const std::string& uid, const std::string& password);
    bool setMobile(const std::string& uid, const std::string& mobile);
    // A number bound to an account: one opened here or one of the taken numbers.
    bool isNumberTaken(const std::string& number) const;
    // A taken number of an account kept elsewhere (the demo account's) changed.
    void replaceTakenNumber(const std::string& before, const std::string& after);

    // What the operator keeps of it across its starts (DemoOperator's state file), and
    // taking that back at a start; a state that is no such object changes nothing.
    nlohmann::json state() const;
    void restore(const nlohmann::json& state);

private:
    struct Account {
        std::string uid, mobile, email, password, balance;
        bool loggedIn = false;
    };
    std::string open(Account account);  // the new uid; under lock_
    void sendPassword(const std::string& phone, const std::string& password);  // under lock_
    Account* findByMobile(const std::string& mobile);
    Account* findByLogin(const std::string& account);
    const Account* findByMobile(const std::string& mobile) const
    {
        return const_cast<DemoSubscribers*>(this)->findByMobile(mobile);
    }
    const Account* findByLogin(const std::string& account) const
    {
        return const_cast<DemoSubscribers*>(this)->findByLogin(account);
    }
    std::string makePassword();
    void notifyPasswords() const;  // outside lock_

    mutable std::mutex lock_;
    std::string passwordKey_;
    std::vector<std::string> taken_;
    long nextUid_;
    std::map<std::string, Account> accounts_;  // by uid
    std::vector<std::string> usedCards_;
    struct SimSession {
        std::string phone;  // the number that sent the session id
        std::string uid;    // the account opened for it; a repeated ask gets it again
    };
    std::map<std::string, SimSession> simSessions_;  // by session id
    std::vector<DemoSms> sent_;
    SmsSink sink_;
    std::function<void()> passwordsChanged_;
    std::mt19937 random_;
};

} // namespace localplatform
