/*
 * Builds the demo operator's small web site: a public home page and tariff page, and two pages
 * about the demo account that need credentials in their query. install() binds each path to a
 * handler, which gathers its data from constants, fixture files and the account and payment
 * objects, writes the body and passes it to pageOf() for the frame and style. The domestic prices
 * shown and the call costs worked out use the same Rate constants, so they agree. The account
 * pages run signedIn() before they read any data.
 */
#include "localplatform/demo/DemoWebPages.h"

#include "localplatform/LocalPlatform.h"
#include "localplatform/demo/DemoAccountChanges.h"
#include "localplatform/demo/DemoCommon.h"
#include "localplatform/demo/DemoPayments.h"
#include "localplatform/demo/DemoSubscribers.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>

namespace localplatform {

namespace {

using json = nlohmann::json;

// The banner's negative margins (-12px and -14px) cancel the body's padding so that it reaches the
// page edges; change the two together. The in and out classes colour the amounts in
// accountDetails().
constexpr char kStyle[] =
    "body{margin:0;padding:12px 14px;font-family:\"Noto Sans CJK SC\",\"WenQuanYi Micro Hei\",sans-serif;"
    "font-size:15px;line-height:1.6;color:#333;background:#f4f4f4}"
    "h1{font-size:17px;margin:4px 0 10px;color:#2f74d0}h2{font-size:15px;margin:14px 0 4px}p{margin:0 0 6px}"
    "table{width:100%;border-collapse:collapse;background:#fff;font-size:14px}"
    "th,td{padding:7px 4px;border-bottom:1px solid #e2e2e2;text-align:left}"
    "th{color:#666;font-weight:normal;background:#fafafa;white-space:nowrap}td.n{text-align:right;white-space:nowrap}"
    "td.k{white-space:nowrap}"
    ".in{color:#2a9d3a}.out{color:#d8412f}.note{color:#888;font-size:13px;margin-top:12px}"
    ".card{background:#fff;padding:10px 12px;margin:0 0 10px;border-radius:6px}"
    ".big{font-size:26px;color:#d8412f}.banner{background:#2f74d0;color:#fff;margin:-12px -14px 12px;padding:18px 14px}"
    ".banner h1{color:#fff;font-size:22px;margin:0}.banner p{margin:4px 0 0;color:#dce8fa}";

std::string rateText(const DemoWebPages::Rate& rate) { return demo_yuan_text(rate.cents) + "元/分钟"; }

// localtime_r fills a struct of this call's own, where localtime would share one between threads.
// Tags in the format pass through unchanged: "%m-%d<br>%H:%M" gives 14 characters, well within
// buf, and a longer format must still fit its 40 bytes.
std::string dateText(std::time_t when, const char* format)
{
    std::tm local{};
    localtime_r(&when, &local);
    char buf[40];
    std::strftime(buf, sizeof buf, format, &local);
    return buf;
}

// Escapes the title but inserts the body as it is, so callers must run html_escaped on outside
// text they put there.
ApiServer::Page pageOf(const std::string& title, const std::string& body, int status = 200)
{
    ApiServer::Page p;
    p.status = status;
    p.body = "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + html_escaped(title) +
             "</title><meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><style>" + kStyle +
             "</style></head><body>" + body + "</body></html>";
    return p;
}

} // namespace

DemoWebPages::DemoWebPages(std::string fixtures, std::string uid, std::string pageKey, const DemoAccountChanges& account,
                           const DemoPayments& payments)
    : fixtures_(std::move(fixtures)), uid_(std::move(uid)), pageKey_(std::move(pageKey)), account_(account),
      payments_(payments)
{
}

// The handlers hold this pointer, so the object must outlive their use by the API server.
void DemoWebPages::install(ApiServer& api)
{
    api.setPageHandler("/site/", [this](const ReceivedRequest&) { return website(); });
    // The base URL is copied now and not asked for on each request, so it has to be settled before
    // install() is called.
    api.setPageHandler("/site", [base = api.baseUrl()](const ReceivedRequest&) {
        ApiServer::Page p;
        p.status = 302;
        p.location = base + "/site/";
        return p;
    });
    api.setPageHandler("/pages/tariff.html", [this](const ReceivedRequest&) { return tariff(); });
    api.setPageHandler("/pages/account", [this](const ReceivedRequest& r) { return accountDetails(r); });
    api.setPageHandler("/pages/calls", [this](const ReceivedRequest& r) { return callCosts(r); });
}

// Rounds up to whole minutes before multiplying: 61 seconds at 15 cents is (61 + 59) / 60 = 2
// minutes, so 30 cents. A length of zero or less costs nothing.
long long DemoWebPages::costOf(int seconds, const Rate& rate)
{
    return seconds <= 0 ? 0 : (seconds + 59) / 60 * rate.cents;
}

// Accepts a query only if uid is the demo account's and pwd, the hex of the password enciphered
// with RC4 under pageKey_, deciphers to the password account_ gives now. That is asked for on each
// request, so a changed password there ends older links. An empty key, a pwd that is not hex or an
// empty password also means no.
bool DemoWebPages::signedIn(const ReceivedRequest& r) const
{
    std::string cipher;
    if (pageKey_.empty() || demo_request_field(r.query, "uid") != uid_
        || !demo_from_hex(demo_request_field(r.query, "pwd"), &cipher))
        return false;
    const std::string password = account_.passwordOf(uid_);
    return !password.empty() && ApiServer::rc4(cipher, pageKey_) == password;
}

ApiServer::Page DemoWebPages::website() const
{
    const std::string body =
        "<div class=\"banner\"><h1>Pavo电话</h1><p>省钱、清晰的网络电话，国内通话低至" + rateText(kPackage) +
        "</p></div>"
        "<h2>产品介绍</h2><p>Pavo电话是演示运营商为手机和电脑用户提供的网络电话。拨打国内手机和固定电话，"
        "可以选择回拨或直拨：回拨时平台先呼叫您的手机，您接听后再为您接通对方，通话稳定、不耗流量；"
        "直拨通过Wi-Fi或移动数据直接呼出，接通快。通讯录智能搜索、通话记录、号码归属地一应俱全。</p>"
        "<h2>资费标准</h2><table><tr><th>拨打方式</th><th>国内资费</th></tr><tr><td>" +
        std::string(kCallBack.way) + "</td><td>" + rateText(kCallBack) + "</td></tr><tr><td>" + kDirect.way + "</td><td>" +
        rateText(kDirect) + "</td></tr><tr><td>" + kPackage.way + "</td><td>折合" + rateText(kPackage) +
        "</td></tr></table><p class=\"note\">国际及港澳台长途请见<a href=\"../pages/tariff.html\">资费说明</a>。"
        "按分钟计费，不足一分钟按一分钟计。</p>"
        "<h2>充值方式</h2><p>支付宝、银联在线支付、应用商店、运营商充值卡和Pavo充值卡，充值即时到账。</p>"
        "<h2>下载客户端</h2><table><tr><th>平台</th><th>版本</th></tr><tr><td>Linux桌面版</td><td>1.0.0</td></tr>"
        "<tr><td>手机版</td><td>1.0.0</td></tr></table>"
        "<h2>联系我们</h2><p>客服电话：400-000-0000（每天9:00-18:30）<br>客服QQ：10000<br>微信公众号：PavoKefu</p>"
        "<p class=\"note\">Copyright © 2026 Pavo · 演示运营商</p>";
    return pageOf("Pavo电话官网", body);
}

// The domestic rows follow the Rate constants; the international prices are plain text and have to
// be edited here.
ApiServer::Page DemoWebPages::tariff() const
{
    const std::string body =
        "<h1>资费说明</h1><h2>国内通话</h2><table><tr><th>拨打方式</th><th>资费</th></tr><tr><td>" +
        std::string(kCallBack.way) + "</td><td>" + rateText(kCallBack) + "</td></tr><tr><td>" + kDirect.way +
        "（Wi-Fi/4G）</td><td>" + rateText(kDirect) + "</td></tr><tr><td>" + kPackage.way + "</td><td>折合" +
        rateText(kPackage) + "</td></tr></table>"
        "<h2>国际及港澳台长途</h2><table><tr><th>地区</th><th>资费</th></tr>"
        "<tr><td>美国、加拿大</td><td>0.12元/分钟</td></tr><tr><td>香港、澳门、台湾</td><td>0.30元/分钟</td></tr>"
        "<tr><td>其他国家和地区</td><td>1.20元/分钟起</td></tr></table>"
        "<p class=\"note\">按分钟计费，不足一分钟按一分钟计。套餐内分钟数优先扣除。</p>";
    return pageOf("资费说明", body);
}

ApiServer::Page DemoWebPages::accountDetails(const ReceivedRequest& r) const
{
    if (!signedIn(r))
        return pageOf("账户明细", "<h1>账户明细</h1><p>登录信息已失效，请在客户端重新登录后再查看。</p>", 403);
    // Parsing with exceptions off turns text that is not JSON into a value that is no object, and
    // walletText then shows a dash for each date instead of failing the page.
    const json wallet = json::parse(read_file(fixtures_ + "/user/wallet.json"), nullptr, false);
    auto walletText = [&](const char* key) {
        return wallet.is_object() && wallet.contains(key) && wallet[key].is_string() ? wallet[key].get<std::string>()
                                                                                      : std::string("—");
    };
    // The membership time is cut to 10 characters, the date part of a text like "2026-01-31
    // 00:00:00". The cut comes before the escaping, so it cannot split an entity, and the 3-byte
    // dash survives it whole.
    std::string body = "<h1>账户明细</h1><div class=\"card\"><p>账号：" + html_escaped(uid_) + "<br>绑定手机：" +
                       html_escaped(account_.demoMobile()) + "</p><p>账户余额<br><span class=\"big\">¥" +
                       demo_yuan_text(payments_.balanceCents()) + "</span></p><p>余额有效期至：" +
                       html_escaped(walletText("valid_date")) +
                       "<br>会员有效期至：" + html_escaped(walletText("vip_validtime").substr(0, 10)) + "</p></div>";
    body += "<h2>收支记录</h2><table><tr><th>时间</th><th>项目</th><th>金额</th><th>余额</th></tr>";
    const auto moves = payments_.movements();
    // Walks the list from its end, so the last entry is shown first. Amounts below zero get the
    // out class, zero and above the in class.
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        body += "<tr><td class=\"k\">" + dateText(it->when, "%m-%d<br>%H:%M") + "</td><td>" + html_escaped(it->item) + "</td><td class=\"n " +
                (it->cents < 0 ? "out" : "in") + "\">" + demo_yuan_text(it->cents, true) + "</td><td class=\"n\">" +
                demo_yuan_text(it->balance) + "</td></tr>";
    if (moves.empty())
        body += "<tr><td colspan=\"4\">暂无记录</td></tr>";
    body += "</table><p class=\"note\">充值即时到账；通话费每月月初结算上月，月租套餐于每月1日扣除。</p>";
    return pageOf("账户明细", body);
}

ApiServer::Page DemoWebPages::callCosts(const ReceivedRequest& r) const
{
    if (!signedIn(r))
        return pageOf("话费清单", "<h1>话费清单</h1><p>登录信息已失效，请在客户端重新登录后再查看。</p>", 403);
    // Anything but a JSON array leaves rows empty, and the page then says there were no calls.
    const json calls = json::parse(read_file(fixtures_ + "/data/calls.json"), nullptr, false);
    const std::time_t now = std::time(nullptr);
    std::string rows;
    int count = 0, minutes = 0;
    long long total = 0;
    if (calls.is_array())
        for (const json& c : calls) {
            if (!c.is_object())
                continue;
            // A way other than "callback", or none at all, is charged at the direct rate.
            const Rate& rate = c.value("way", std::string()) == "callback" ? kCallBack : kDirect;
            const int seconds = c.value("seconds", 0);
            const long long cost = costOf(seconds, rate);
            // Call times are stored as ages, so the list moves along with the clock: days_ago 1
            // with seconds_ago 3600 is 90000 seconds before now.
            const std::time_t when = now - c.value("days_ago", 0) * 86400 - c.value("seconds_ago", 0);
            char length[24];
            std::snprintf(length, sizeof length, "%d分%02d秒", seconds / 60, seconds % 60);
            rows += "<tr><td class=\"k\">" + dateText(when, "%m-%d<br>%H:%M") + "</td><td>" + html_escaped(c.value("number", std::string())) +
                    "<br><span class=\"note\">" + html_escaped(c.value("region", std::string())) + "</span></td><td class=\"k\">" + rate.way +
                    "</td><td class=\"n\">" + length + "</td><td class=\"n\">" + demo_yuan_text(cost) + "</td></tr>";
            ++count;
            // Rounded up for each call, as costOf() does, so the minutes fit the costs: calls of
            // 61 and 10 seconds count 2 + 1 = 3 minutes, not the 2 that 71 seconds in one call
            // would give.
            minutes += (seconds + 59) / 60;
            total += cost;
        }
    std::string body = "<h1>话费清单</h1><div class=\"card\"><p>账号：" + html_escaped(uid_) + "　最近30天</p><p>通话" +
                       std::to_string(count) + "次，计费" + std::to_string(minutes) + "分钟，话费合计<br><span class=\"big\">¥" +
                       demo_yuan_text(total) + "</span></p></div>";
    body += "<table><tr><th>时间</th><th>号码</th><th>方式</th><th>时长</th><th>话费</th></tr>" +
            (rows.empty() ? std::string("<tr><td colspan=\"5\">最近30天没有通话</td></tr>") : rows) + "</table>";
    body += "<p class=\"note\">" + std::string(kCallBack.way) + rateText(kCallBack) + "，" + kDirect.way + rateText(kDirect) +
            "，不足一分钟按一分钟计；套餐内分钟数优先抵扣，实际扣费以账户明细为准。</p>";
    return pageOf("话费清单", body);
}

} // namespace localplatform
