/*
 * Keeps one check-in record per account and answers with JSON text. checkIn takes the current day
 * from today_, compares it with the account's last day and updates streak and minutes under lock_;
 * minutesOf reads the total, and state and restore carry the records over as JSON. awardMoney
 * depends on the account id alone, so it takes no lock.
 */
#include "localplatform/demo/DemoPromotions.h"

#include "localplatform/demo/DemoCommon.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace localplatform {

// An empty today is replaced by demo_china_day, so checkIn can call today_ without testing it.
DemoPromotions::DemoPromotions(std::string demoUid, Today today)
    : demoUid_(std::move(demoUid)), today_(today ? std::move(today) : Today(demo_china_day))
{
}

std::string DemoPromotions::checkIn(const std::string& uid)
{
    if (uid.empty())
        return nlohmann::json{{"result", 11}, {"reason", "请先登录再签到"}}.dump();
    std::lock_guard g(lock_);
    const long today = today_();
    CheckIns& c = checkIns_[uid];
    if (c.lastDay == today)
        return nlohmann::json{{"result", 1}, {"reason", "今天已经签过到了"}, {"sign_result", {{"present_minute", 0}}}}
            .dump();
    // Last day 100 with streak 6 gives 7 on day 101; if day 101 is skipped, day 102 starts again
    // at 1.
    c.streak = c.lastDay == today - 1 ? c.streak + 1 : 1;
    c.lastDay = today;
    // Streak 6 pays 3 minutes, streak 7 pays 3 + 10 = 13, and streak 8 pays 3 again.
    const int minutes = kDailyMinutes + (c.streak % 7 == 0 ? kSeventhDayBonus : 0);
    c.minutes += minutes;
    return nlohmann::json{{"result", 0},
                          {"reason", "签到成功"},
                          {"sign_result", {{"present_minute", minutes}, {"continuous_days", c.streak}}}}
        .dump();
}

std::string DemoPromotions::awardMoney(const std::string& uid)
{
    if (uid.empty())
        return nlohmann::json{{"result", 11}, {"reason", "请先登录"}}.dump();
    return nlohmann::json{{"result", 0}, {"reason", "查询成功"}, {"money", uid == demoUid_ ? kDemoAwardCents : 0}}.dump();
}

int DemoPromotions::minutesOf(const std::string& uid) const
{
    std::lock_guard g(lock_);
    const auto it = checkIns_.find(uid);
    return it == checkIns_.end() ? 0 : it->second.minutes;
}

nlohmann::json DemoPromotions::state() const
{
    std::lock_guard g(lock_);
    nlohmann::json checkIns = nlohmann::json::object();
    for (const auto& [uid, c] : checkIns_)
        checkIns[uid] = {{"last_day", c.lastDay}, {"streak", c.streak}, {"minutes", c.minutes}};
    return {{"check_ins", checkIns}};
}

void DemoPromotions::restore(const nlohmann::json& state)
{
    if (!state.is_object() || !state.value("check_ins", nlohmann::json()).is_object())
        return;
    std::lock_guard g(lock_);
    // The records are replaced, not merged. An entry that is no object is skipped, and a missing
    // field takes the value it has in a new record.
    checkIns_.clear();
    for (const auto& [uid, c] : state["check_ins"].items())
        if (c.is_object())
            checkIns_[uid] = {c.value("last_day", -1L), c.value("streak", 0), c.value("minutes", 0)};
}

} // namespace localplatform
