/*
 * Keeps one small record per account for a paid monthly service and answers one-word commands on
 * it. A request first brings the record up to today's day number, renewing or ending a month that
 * ran out, and only then applies its command, so expiry needs no timer. One lock covers answering,
 * exporting and restoring the records.
 */
#include "localplatform/demo/DemoDisplayNumber.h"

#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoCommon.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace localplatform {

DemoDisplayNumber::DemoDisplayNumber(Balance balance, Today today)
    : balance_(std::move(balance)), today_(today ? std::move(today) : Today(demo_china_day))
{
}

std::string DemoDisplayNumber::dayText(long day)
{
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{day}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return text;
}

std::string DemoDisplayNumber::reply(int result, const std::string& reason, const Service& s) const
{
    return nlohmann::json{{"result", result},
                          {"reason", reason},
                          {"status", s.status},
                          {"flag", s.flag},
                          {"renewal_time", s.paidUntil < 0 ? std::string() : dayText(s.paidUntil)}}
        .dump();
}

std::string DemoDisplayNumber::answer(const std::string& uid, const std::string& data)
{
    if (uid.empty())
        return nlohmann::json{{"result", 11}, {"reason", "请先登录"}}.dump();
    const auto fields = ApiServer::formFields(data);
    const auto op = fields.find("operate");
    const std::string word = op == fields.end() ? std::string() : op->second;
    // Asked before the lock is taken, so the balance callback never runs while lock_ is held.
    // Without a callback the balance counts as 0.
    const long long balance = balance_ ? balance_(uid) : 0;

    std::lock_guard g(lock_);
    // The first request of an account creates its record, even a plain search, and state() then
    // lists it.
    Service& s = services_[uid];
    const long today = today_();
    // A paid month that ran out renews itself when it may and the balance covers it; else
    // the service ends.
    if (s.status == 1 && s.paidUntil < today) {
        // The new month counts from today, which is itself a paid day: renewed on day 100, it ends
        // on day 129, however long ago the old one ended.
        if (s.flag == 2 && balance >= kMonthlyCents)
            s.paidUntil = today + kDaysPaid - 1;
        else
            s.status = 2;
    }
    if (word == "search")
        return reply(0, "查询成功", s);
    if (word == "open") {
        if (s.status == 1)
            return reply(0, "去电显号已开通", s);
        // Days left over from before a stop are used up first: the end day stays and the balance
        // is not looked at. A service never opened has -1 here, so it always needs the balance.
        if (s.paidUntil < today) {
            if (balance < kMonthlyCents)
                return reply(-1, "余额不足，无法开通去电显号", s);
            s.paidUntil = today + kDaysPaid - 1;
        }
        s.status = 1;
        s.flag = 2;
        return reply(0, "去电显号开通成功", s);
    }
    if (s.status == 0)
        return reply(1, "您还未开通去电显号", s);
    if (word == "stop") {
        // paidUntil stays as it is, which lets a later open resume the remaining days.
        s.status = 2;
        return reply(0, "去电显号已关闭", s);
    }
    if (word == "cancel") {
        s.flag = 0;
        return reply(0, "已取消自动续订", s);
    }
    if (word == "recover") {
        s.flag = 2;
        return reply(0, "已开通自动续订", s);
    }
    return reply(1, "不支持的操作", s);
}

nlohmann::json DemoDisplayNumber::state() const
{
    std::lock_guard g(lock_);
    nlohmann::json services = nlohmann::json::object();
    for (const auto& [uid, s] : services_)
        services[uid] = {{"status", s.status}, {"flag", s.flag}, {"paid_until", s.paidUntil}};
    return {{"services", services}};
}

void DemoDisplayNumber::restore(const nlohmann::json& state)
{
    // The object test must come first, because value() throws on anything else. A missing
    // "services" reads as null and leaves the current records alone.
    if (!state.is_object() || !state.value("services", nlohmann::json()).is_object())
        return;
    std::lock_guard g(lock_);
    services_.clear();
    for (const auto& [uid, s] : state["services"].items())
        if (s.is_object())
            services_[uid] = {s.value("status", 0), s.value("flag", 0), s.value("paid_until", -1L)};
}

} // namespace localplatform
