#pragma once
// The demo operator's promotions: the daily check-in (request type 22, "check_in") and the
// award money of invitations (type 42, "bounty/award_money"). A check-in credits minutes
// once a day (China's day, UTC+8): 3 minutes, 10 on every seventh day in a row; another
// check-in the same day is answered as a repeat (result 1) that credits nothing. The demo
// account has earned 12.50 yuan from its invitations; accounts opened here have earned
// nothing yet.
//
// Entry points take the request's account id (the common field "uid") and answer the
// reply's JSON. Thread-safe: the API server calls them from its own threads.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace localplatform {

class DemoPromotions {
public:
    // The day number today (days since the epoch, in China's day); the system clock's
    // unless a test brings its own.
    using Today = std::function<long()>;
    explicit DemoPromotions(std::string demoUid, Today today = {});

    std::string checkIn(const std::string& uid);      // type 22
    std::string awardMoney(const std::string& uid);   // type 42

    // Minutes credited to an account so far.
    int minutesOf(const std::string& uid) const;

    static constexpr int kDailyMinutes = 3;
    // "每天签到送3分钟，连续签到7天再送10分钟": the seventh day in a row brings both.
    static constexpr int kSeventhDayBonus = 10;
    static constexpr int kDemoAwardCents = 1250;

    // What the operator keeps of it across its starts (DemoOperator's state file), and
    // taking that back at a start; a state that is no such object changes nothing.
    nlohmann::json state() const;
    void restore(const nlohmann::json& state);

private:
    struct CheckIns {
        long lastDay = -1;
        int streak = 0;
        int minutes = 0;
    };
    mutable std::mutex lock_;
    std::string demoUid_;
    Today today_;
    std::map<std::string, CheckIns> checkIns_;
};

} // namespace localplatform
