#pragma once
// The demo operator's caller-number display service (request type 14, "user/show_num",
// data "operate=<word>"): while it is on, callees see the subscriber's bound number. Per
// account: "status" 0 never opened, 1 on, 2 opened and now off; "flag" 2 while it renews
// itself; "renewal_time" the last day it is paid for ("yyyy-MM-dd", China's day).
//
//   search   the state
//   open     on for 30 days from today (renewing itself), when the account's balance
//            covers a month (6 yuan); else result -1. Opening what is on changes nothing.
//   stop     off (status 2) until it is opened again
//   cancel   renewal off; recover renewal on (both only once it was opened)
//
// Every answer carries the state; refusals carry result 1 (or -1) and a reason. Reasons
// speak of the service as the platform names it ("去电显号"). Thread-safe: the API server
// calls it from its own threads.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace localplatform {

class DemoDisplayNumber {
public:
    // The day number today (days since the epoch, in China's day) and an account's balance
    // in cents; the system clock's day unless a test brings its own.
    using Today = std::function<long()>;
    using Balance = std::function<long long(const std::string& uid)>;
    explicit DemoDisplayNumber(Balance balance, Today today = {});

    // The reply to a request of account `uid` with data `data`.
    std::string answer(const std::string& uid, const std::string& data);

    static constexpr long long kMonthlyCents = 600;
    static constexpr int kDaysPaid = 30;

    // "yyyy-MM-dd" of a day number.
    static std::string dayText(long day);

    // What the operator keeps of it across its starts (DemoOperator's state file), and
    // taking that back at a start; a state that is no such object changes nothing.
    nlohmann::json state() const;
    void restore(const nlohmann::json& state);

private:
    struct Service {
        int status = 0;
        int flag = 0;
        long paidUntil = -1;
    };
    std::string reply(int result, const std::string& reason, const Service& s) const;

    mutable std::mutex lock_;
    Balance balance_;
    Today today_;
    std::map<std::string, Service> services_;
};

} // namespace localplatform
