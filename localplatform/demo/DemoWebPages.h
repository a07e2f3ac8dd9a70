#pragma once
// The demo operator's own web pages, served by its API server on loopback at addresses its
// configuration reply names (so the client learns them from the platform, never from a fixed
// port):
//
//   /site/                            the operator's website: the product, its rates, the
//                                     ways to pay, the client's download, customer service
//   /pages/tariff.html                the rates by way of calling and region
//   /pages/account?uid=..&pwd=..      the account's details: number, bound phone, balance,
//                                     validity, and every movement of the balance
//   /pages/calls?uid=..&pwd=..        the call costs: the recent calls with their minutes and
//                                     what each costs at the rates above
//
// The account's pages get the account id and its password, RC4-enciphered as hex under the
// page key the client is packaged with; a page whose password does not decipher to the
// account's own says so and shows nothing of the account. The rates are this file's alone:
// the tariff page, the website and the call costs all read them.
#include "localplatform/api/ApiServer.h"

#include <string>

namespace localplatform {

class DemoAccountChanges;
class DemoPayments;

class DemoWebPages {
public:
    struct Rate {
        const char* way;   // "回拨", "直拨"
        long long cents;   // a minute (a started minute counts whole)
    };
    // Domestic calls by way of calling (the rates the client's own tip names), and the lowest
    // a minute comes to: the 100-yuan goods' 10,000 minutes (the hub's "国内低至0.01元/分钟").
    static constexpr Rate kCallBack{"回拨", 8};
    static constexpr Rate kDirect{"直拨", 4};
    static constexpr Rate kPackage{"100元套餐（含10000分钟）", 1};

    // `fixtures`: the demo fixtures folder (the account's recent calls, data/calls.json);
    // `uid`: the demo account; `pageKey`: the key of the passwords in the pages' addresses.
    DemoWebPages(std::string fixtures, std::string uid, std::string pageKey, const DemoAccountChanges& account,
                 const DemoPayments& payments);

    // Serves the pages on `api` (started, so that its address is known).
    void install(ApiServer& api);

    // The cost of a call of `seconds` at `rate`, in cents.
    static long long costOf(int seconds, const Rate& rate);

private:
    ApiServer::Page website() const;
    ApiServer::Page tariff() const;
    ApiServer::Page accountDetails(const ReceivedRequest& r) const;
    ApiServer::Page callCosts(const ReceivedRequest& r) const;
    // Whether the request's uid and enciphered password are the demo account's.
    bool signedIn(const ReceivedRequest& r) const;

    std::string fixtures_, uid_, pageKey_;
    const DemoAccountChanges& account_;
    const DemoPayments& payments_;
};

} // namespace localplatform
