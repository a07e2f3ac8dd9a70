#pragma once
// The demo operator: what the client meets on this machine in place of an operator's
// platform. One account that can log in, with its balance, goods, ads and messages,
// answered by the loopback API server from the fixtures beside this file; new subscribers
// who register by phone, e-mail or prepaid card and then log in (DemoSubscribers); and the SIP
// side of a direct call: two voice proxies (relays) in front of kamailio, where every account
// the operator has registers with the password it holds now, and a far end (sipp) that
// answers every call and echoes the voice.
//
// Every port is the operating system's choice; the fixtures name the server and the
// voice proxies with placeholders filled in at start: "@API@" (the server's base URL),
// "@VOICE_HOST@", "@VOICE_PORT@" (the relay) and "@VOICE_PORT_SLOW@" (the second relay,
// slower to answer the clients' probes), "@QQ@" (the QQ sign-in provider) and
// "@FEEDBACK@" (the feedback service), each of the last two a server of its own, and
// "@STORE@" (the application store, which also answers the receipt-order endpoint).

#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoAccountChanges.h"
#include "localplatform/demo/DemoConfiguration.h"
#include "localplatform/demo/DemoContactBackups.h"
#include "localplatform/demo/DemoDisplayNumber.h"
#include "localplatform/demo/DemoFeedback.h"
#include "localplatform/demo/DemoPayments.h"
#include "localplatform/demo/DemoPromotions.h"
#include "localplatform/demo/DemoPushes.h"
#include "localplatform/demo/DemoQQAccounts.h"
#include "localplatform/demo/DemoQQProvider.h"
#include "localplatform/demo/DemoStore.h"
#include "localplatform/demo/DemoStoreRecharge.h"
#include "localplatform/demo/DemoSubscribers.h"
#include "localplatform/demo/DemoWebPages.h"
#include "localplatform/process/PeerProcess.h"
#include "localplatform/sip/RelayedRegistrar.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace localplatform {

// The demo account, as the login screen takes it and the platform knows it.
struct DemoAccount {
    std::string uid = "10001";          // the account id, also the SIP user
    std::string mobile = "13800138000"; // the bound number: what the user types to log in
    std::string password = "123456";    // typed; requests carry only its MD5
};
const DemoAccount& demo_account();

// The demo operator's fixtures: "<type path>.json" per reply, and files/ served by GET at
// their path below it ("files/img/ad.png" at "/img/ad.png").
std::string demo_fixtures();
// The demo account's address book as the platform keeps its backup: a few hundred Chinese
// and Latin names with numbers of several regions (the contacts tab's restore brings it).
std::string demo_contact_backup();

// The reply to a login request (type path "account/nobind_login") whose data field is
// `data` ("account=..&passwd=<md5>&ptype=..&netmode=.."): the fixture `success` when the
// account (its number or id) and the password's MD5 match `account` (the demo account unless
// given), else a failure with a reason to show.
std::string demo_login_reply(const std::string& data, const std::string& success);
std::string demo_login_reply(const std::string& data, const std::string& success, const DemoAccount& account);

class DemoOperator {
public:
    struct Options {
        bool sip = true;    // false: the API server only (no kamailio, relay or sipp)
        std::string dir;    // where the SIP peers' configuration and logs go (required with sip)
        // The client's QQ application id and its application key with the feedback service
        // (the packaged ones for the real client, packaged_client_ids()); empty: the QQ
        // provider and the feedback service know no client.
        std::string qqAppId;
        std::string appKey;
        // The operator's console at the start (DemoConfiguration.h).
        bool tariffPage = true;
        bool hiddenFunctions = true;
        DemoConfiguration::Update update = DemoConfiguration::Update::None;
        bool certificateExpiring = false;
        // The key under which the account's pages get its password in their address (the
        // packaged one for the real client, packaged_client_ids()); empty: those pages say
        // the sign-in is not valid.
        std::string pageKey;
        // The welcome push goes this long after the demo account reports its push token
        // (its sign-in); negative: none (the tests and the tour send theirs when they want).
        int welcomePushAfterMs = -1;
        // Where the operator keeps its subscribers across its starts, as a platform does: the
        // accounts and their passwords, bound phones and QQ identities, the demo account's
        // balance and history, check-ins and the number display (not the contact backups, the
        // orders under way or the push channels). Read at the start when it exists, written
        // (owner-only, replaced whole) soon after each change and at the stop. Empty: every
        // start begins from the packaged data.
        std::string stateFile;
    };

    // `keys`: the signing keys the client uses (the packaged ones for the real client).
    // `addressListKey`: the key of the enciphered address list served at "/serverlist"
    // (empty: none served). `passwordKey`: the server key under which an e-mail
    // registration enciphers its password (empty: no e-mail registration succeeds).
    DemoOperator(ApiServerKeys keys, std::string addressListKey = {}, std::string passwordKey = {});
    ~DemoOperator();
    DemoOperator(const DemoOperator&) = delete;
    DemoOperator& operator=(const DemoOperator&) = delete;

    // Empty on success; else what went wrong (with a peer's log). Everything it started is
    // stopped again when it fails.
    std::string start(const Options& options);
    void stop();

    ApiServer& api() { return api_; }
    std::string apiUrl() const { return api_.baseUrl(); }
    // The operator's two voice proxies, both on "127.0.0.1" in front of the same kamailio:
    // the relay's port, and a second relay's that answers the clients' probes later (the
    // configuration names both; a client's probes should pick the first). 0 without SIP.
    std::string voiceHost() const { return "127.0.0.1"; }
    int voicePort() const { return sip_ ? sip_->rport : 0; }
    int slowVoicePort() const { return sip_ ? sip_->slow_rport : 0; }
    // The number of fixtures answered by the API server.
    int fixtures() const { return fixtures_; }
    // The subscribers who registered while the operator ran, and the SMS sent to them.
    DemoSubscribers& subscribers() { return subscribers_; }
    // The demo account's balance, orders and payment pages (see DemoPayments.h).
    DemoPayments& payments() { return payments_; }
    // The daily check-ins and the invitations' award money.
    DemoPromotions& promotions() { return promotions_; }
    // The accounts' contact backups and when they were made and restored.
    DemoContactBackups& contactBackups() { return contactBackups_; }
    // The push service: the clients' channels, the push list and what was sent and opened.
    DemoPushes& pushes() { return pushes_; }
    // The caller-number display service of each account.
    DemoDisplayNumber& displayNumber() { return displayNumber_; }
    // The bound phones and passwords as subscribers change them (the demo account's number
    // and password as they stand now).
    DemoAccountChanges& accountChanges() { return accountChanges_; }
    // The QQ sign-in provider, the accounts of QQ logins and bindings, the feedback service
    // (null until started).
    DemoQQProvider* qqProvider() { return qq_.get(); }
    DemoQQAccounts* qqAccounts() { return qqAccounts_.get(); }
    DemoFeedback* feedback() { return feedback_.get(); }
    // The switches over the configuration reply: the tariff page, the hidden functions, a new
    // version, the certificate running out.
    DemoConfiguration& configuration() { return configuration_; }
    // The application store and the crediting of its receipts (null until started).
    DemoStore* store() { return store_.get(); }
    // The operator's website and the account's pages (null until started).
    DemoWebPages* webPages() { return webPages_.get(); }
    DemoStoreRecharge* storeRecharge() { return storeRecharge_.get(); }

    // What the state file holds (Options::stateFile), as it stands now.
    nlohmann::json state() const;
    // Writes the state file when what it holds changed; false (and why) when it cannot.
    bool saveState(std::string* why = nullptr);

private:
    // Takes back what a state file holds; false (and why) when it is no state of ours.
    bool restoreState(const std::string& path, std::string* why);
    void restoreLaterParts();
    void saveLoop();
    std::string startSip(const std::string& dir);
    // Tells the SIP registrar every account's password that changed since it was last told
    // (the accounts opened meanwhile included); empty, else the last failure.
    std::string followPasswords();
    std::string startServices(const Options& options);
    int loadFixtures();
    // A fixture's text with the operator's addresses in place of its placeholders.
    std::string filled(const std::string& fixture) const;

    ApiServer api_;
    std::string listKey_;
    DemoSubscribers subscribers_;
    DemoAccountChanges accountChanges_;
    DemoPayments payments_;
    DemoPromotions promotions_{demo_account().uid};
    DemoContactBackups contactBackups_;
    DemoConfiguration configuration_;
    DemoPushes pushes_{demo_account().uid};
    // Only the demo account has a balance to pay the service with.
    DemoDisplayNumber displayNumber_{[this](const std::string& uid) {
        return uid == demo_account().uid ? payments_.balanceCents() : 0;
    }};
    std::unique_ptr<DemoQQProvider> qq_;
    std::unique_ptr<DemoQQAccounts> qqAccounts_;
    std::unique_ptr<DemoFeedback> feedback_;
    std::unique_ptr<DemoStore> store_;
    std::unique_ptr<DemoStoreRecharge> storeRecharge_;
    std::unique_ptr<DemoWebPages> webPages_;
    std::mutex sipLock_;  // the registrar's start, password changes and stop, in turn
    std::unique_ptr<RelayedRegistrar> sip_;
    std::map<std::string, std::string> registrarPasswords_;  // uid -> MD5 the registrar holds; under sipLock_
    PeerProcess farEnd_;
    int fixtures_ = 0;
    // The state file, what it was last written with, and the thread that keeps it current.
    std::string stateFile_;
    nlohmann::json restored_;
    std::mutex stateLock_;
    std::string savedState_;
    std::condition_variable stateWake_;
    bool stopSaving_ = false;
    std::thread saver_;
};

} // namespace localplatform
