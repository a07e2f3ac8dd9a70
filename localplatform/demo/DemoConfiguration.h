#pragma once
// The demo operator's console over its configuration reply (request 23, "config/app"): the
// switches an operator turns for the clients of its brand.
//
// - The tariff page: published, the reply names it ("url_tariff") and the clients show that
//   page; unpublished, the reply leaves it out and a client that never had it shows its
//   packaged tariff.
// - The hidden functions: shown ("hidefunction" "appear"), or hidden ("hide"), as while a
//   new client version is in the application store's review; the clients then offer only
//   what every version has (the packaged help centre, no offers page...).
// - A new version: none announced, one the subscriber may take later ("auto"), or one the
//   client must take ("force": the client ends once the subscriber answers its alert). The
//   reply's "upgradeinfo" names the version (kNewVersion), its notes and the download page
//   (the operator's website).
// - The enterprise certificate the clients are signed with: valid for long, or running out
//   in kCertificateDaysLeft days (the reply names that day, "cer_expiration_date", and the
//   download page of the new version, "version_update_url"): a client reminds its subscriber
//   at its next start, once a day.
//
// Every change gives the reply a flag of its own, so that a client that asks with the
// flag it has gets the new configuration. Thread-safe: the API server reads the reply on its
// own threads while the console is turned.

#include <mutex>
#include <string>

namespace localplatform {

class DemoConfiguration {
public:
    enum class Update { None, Offered, Forced };
    static constexpr const char* kNewVersion = "1.1.0";
    static constexpr int kCertificateDaysLeft = 10;

    // `appReply`: the fixture's reply with its placeholders filled.
    explicit DemoConfiguration(std::string appReply = {});

    void setAppReply(std::string appReply);
    void setPublishesTariffPage(bool on);
    void setShowsHiddenFunctions(bool on);
    void setAnnouncesUpdate(Update update);
    void setCertificateExpiring(bool on);
    bool publishesTariffPage() const;
    bool showsHiddenFunctions() const;
    Update announcesUpdate() const;
    bool certificateExpiring() const;
    // The day the certificate runs out while it is running out ("yyyy-MM-dd", local time).
    static std::string certificateExpiryDay();

    // The reply as the switches stand.
    std::string appReply() const;

private:
    mutable std::mutex lock_;
    std::string appReply_;
    bool tariffPage_ = true;
    bool hiddenFunctions_ = true;
    Update update_ = Update::None;
    bool certificateExpiring_ = false;
};

} // namespace localplatform
