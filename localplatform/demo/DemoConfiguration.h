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
//
// Every change gives the reply a flag of its own, so that a client that asks with the
// flag it has gets the new configuration. Thread-safe: the API server reads the reply on its
// own threads while the console is turned.

#include <mutex>
#include <string>

namespace localplatform {

class DemoConfiguration {
public:
    // `appReply`: the fixture's reply with its placeholders filled.
    explicit DemoConfiguration(std::string appReply = {});

    void setAppReply(std::string appReply);
    void setPublishesTariffPage(bool on);
    void setShowsHiddenFunctions(bool on);
    bool publishesTariffPage() const;
    bool showsHiddenFunctions() const;

    // The reply as the switches stand.
    std::string appReply() const;

private:
    mutable std::mutex lock_;
    std::string appReply_;
    bool tariffPage_ = true;
    bool hiddenFunctions_ = true;
};

} // namespace localplatform
