/*
 * Queues pushes per channel and hands them out through long polls. install hooks the methods to
 * the API server and starts the welcome thread; connect or tokenReport creates a channel, a signed
 * poll or report ties it to an account, and send, sendPayload or welcomeLoop appends numbered
 * entries that stay until a poll confirms them. lock_ guards the channels and lists, and the one
 * condition variable changed_ wakes both held polls and the welcome thread. load has to succeed
 * before send can find a row, and the destructor runs stop to end the thread.
 */
#include "localplatform/demo/DemoPushes.h"

#include "localplatform/LocalPlatform.h"
#include "localplatform/api/ApiServer.h"
#include "localplatform/demo/DemoCommon.h"

#include <algorithm>
#include <random>

namespace localplatform {

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Only lower-case digits count: a token with an "A" in it fails here, and connect then gives the
// client a new one.
bool isToken(const std::string& t)
{
    return t.size() == 64 && std::all_of(t.begin(), t.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string newToken()
{
    // The generator is shared by all calls and does no locking itself, hence this lock; connect
    // takes it while holding lock_.
    static std::mutex lock;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard g(lock);
    static const char* hex = "0123456789abcdef";
    std::string t;
    for (int i = 0; i < 64; ++i)
        t += hex[random() & 15];
    return t;
}

// A row name is a word of letters, digits and "-": it goes into the page's links as it is.
bool isRowName(const std::string& name)
{
    return !name.empty() && name.size() <= 40 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}

} // namespace

std::string demo_push_list()
{
    return std::string(PAVO_LOCALPLATFORM_DIR) + "/demo/pushes.json";
}

DemoPushes::DemoPushes(std::string account) : account_(std::move(account)) {}

DemoPushes::~DemoPushes()
{
    stop();
}

bool DemoPushes::load(const std::string& path, const std::string& apiUrl, std::string* why)
{
    // The address is filled in before parsing, so it becomes part of the JSON text. The last
    // argument turns a parse error into a discarded value instead of an exception, and the array
    // check below reports it.
    const json list = json::parse(replace_all(read_file(path), "@API@", apiUrl), nullptr, false);
    auto fail = [&](const std::string& text) {
        if (why)
            *why = path + ": " + text;
        return false;
    };
    if (!list.is_array())
        return fail("not a JSON array of pushes");
    // Rows gather in a local list and replace rows_ only once the whole list has passed, so a
    // failed load leaves the earlier rows in place.
    std::vector<Row> rows;
    for (const json& r : list) {
        if (!r.is_object() || !r.contains("name") || !r["name"].is_string() || !isRowName(r["name"].get<std::string>()))
            return fail("a row without a name of letters, digits and \"-\"");
        Row row;
        row.name = r["name"].get<std::string>();
        row.welcome = r.value("welcome", false);
        row.payload = json::object();
        // Only these two parts are copied, and only when they are objects; other keys of the row
        // don't reach the payload. The check below makes "aps" certain, which page relies on.
        for (const char* part : {"aps", "redirect"})
            if (r.contains(part) && r[part].is_object())
                row.payload[part] = r[part];
        if (!row.payload.contains("aps"))
            return fail("the row " + row.name + " has no \"aps\"");
        rows.push_back(std::move(row));
    }
    std::lock_guard g(lock_);
    rows_ = std::move(rows);
    return true;
}

void DemoPushes::install(ApiServer& api)
{
    auto data = [](const ReceivedRequest& r) {
        const auto it = r.form.find("data");
        return it == r.form.end() ? std::string() : it->second;
    };
    // Only an account-signed request speaks for an account.
    auto signedUid = [](const ReceivedRequest& r) {
        // An empty result means that the request speaks for no account; poll and tokenReport then
        // leave the channel's uid as it is.
        const auto auth = r.form.find("auth_type");
        const auto uid = r.form.find("uid");
        return r.signatureOk && auth != r.form.end() && auth->second == "uid" && uid != r.form.end() ? uid->second
                                                                                                     : std::string();
    };
    // The handlers capture this, so the object must outlive the last request that the server
    // passes to them.
    api.setHandler("push/connect", [this, data](const ReceivedRequest& r) { return connect(data(r)); });
    api.setWaitingHandler("push/poll",
                          [this, data, signedUid](const ReceivedRequest& r) { return poll(data(r), signedUid(r)); });
    api.setHandler("statistic/token",
                   [this, data, signedUid](const ReceivedRequest& r) { return tokenReport(data(r), signedUid(r)); });
    api.setHandler("statistic/push_notify", [this, data](const ReceivedRequest& r) {
        return r.signatureOk ? feedback(data(r)) : demo_result_text(403, "签名错误");
    });
    api.setPageHandler("/demo/pushes", [this](const ReceivedRequest&) {
        ApiServer::Page p;
        p.body = page(std::string());
        return p;
    });
    api.setPageHandler("/demo/pushes/send", [this](const ReceivedRequest& r) {
        const auto name = r.query.find("name");
        ApiServer::Page p;
        // send runs only if a name was given, and the name is kept only if send returned an id. An
        // unknown name thus shows the page without the "sent" line, with status 404.
        const std::string sentName =
            name != r.query.end() && !send(name->second, account_).empty() ? name->second : std::string();
        if (sentName.empty())
            p.status = 404;
        p.body = page(sentName);
        return p;
    });
    std::lock_guard g(lock_);
    // A second install keeps the running thread, as assigning to a joinable std::thread would end
    // the process. The new thread waits for lock_ until this method lets go of it.
    if (!welcomeThread_.joinable())
        welcomeThread_ = std::thread([this] { welcomeLoop(); });
}

void DemoPushes::stop()
{
    {
        // The flag is set under the lock so that a thread between testing it and falling asleep
        // can't miss the wake-up. The lock is released before the join, since welcomeLoop needs it
        // to see the flag and leave.
        std::lock_guard g(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (welcomeThread_.joinable())
        welcomeThread_.join();
}

void DemoPushes::setHoldMs(int ms)
{
    std::lock_guard g(lock_);
    // With 0 a poll is answered at once. A poll that is already waiting keeps the hold it started
    // with.
    holdMs_ = std::max(0, ms);
}

void DemoPushes::setWelcomeDelayMs(int ms)
{
    std::lock_guard g(lock_);
    welcomeDelayMs_ = ms;
}

std::string DemoPushes::connect(const std::string& data)
{
    std::string token = demo_request_field(ApiServer::formFields(data), "token");
    std::lock_guard g(lock_);
    if (!isToken(token))
        token = newToken();
    // try_emplace leaves an existing channel alone, so a client that reconnects with its token
    // keeps its uid, numbering and waiting pushes.
    channels_.try_emplace(token);
    return json{{"result", 0}, {"reason", "推送通道已连接"}, {"token", token}}.dump();
}

std::string DemoPushes::poll(const std::string& data, const std::string& signedUid)
{
    const auto fields = ApiServer::formFields(data);
    const std::string token = demo_request_field(fields, "token");
    long long taken = 0;
    // stoll throws on an empty, non-numeric or out-of-range seq; each of these counts as 0, that
    // is, nothing taken yet.
    try {
        taken = std::stoll(demo_request_field(fields, "seq"));
    } catch (...) {
        taken = 0;
    }
    std::unique_lock g(lock_);
    auto it = channels_.find(token);
    if (it == channels_.end())
        return demo_result_text(2, "推送令牌无效，请重新连接");
    if (!signedUid.empty())
        it->second.uid = signedUid;
    // A mark beyond the last push numbered on the channel was never this service's: it
    // drops nothing (the answer's "last" tells the client where the numbers are).
    if (taken >= it->second.nextSeq)
        taken = 0;
    // Pushes stay queued until a later poll confirms them, so a client whose reply got lost
    // receives them again. With 1 to 4 waiting and seq 2, entries 1 and 2 go and the poll answers
    // with 3 and 4.
    auto dropTaken = [&] {
        auto& waiting = channels_[token].waiting;
        while (!waiting.empty() && waiting.front().seq <= taken)
            waiting.pop_front();
        return !waiting.empty();
    };
    // The condition is tested before sleeping, so a push that already waits is answered without
    // delay. lock_ is free during the sleep, which lets queueLocked add a push and wake this poll.
    changed_.wait_for(g, std::chrono::milliseconds(holdMs_), [&] { return stopping_ || dropTaken(); });
    json pushes = json::array();
    for (const Entry& e : channels_[token].waiting) {
        // Needed when stopping_ ends the wait: dropTaken is then not run, and confirmed entries
        // can still be in the queue.
        if (e.seq <= taken)
            continue;
        // With pushes 1 to 10 waiting, this reply carries 1 to 8 while "last" says 10. The client
        // has to send seq 8 next, because 10 would drop 9 and 10 unseen.
        if (pushes.size() >= size_t(kMaxPushesPerReply))
            break;
        pushes.push_back(json{{"seq", e.seq}, {"payload", e.payload}});
    }
    return json{{"result", 0}, {"reason", ""}, {"pushes", pushes}, {"last", channels_[token].nextSeq - 1}}.dump();
}

std::string DemoPushes::tokenReport(const std::string& data, const std::string& signedUid)
{
    const std::string token = demo_request_field(ApiServer::formFields(data), "token");
    if (!isToken(token))
        return demo_result_text(1, "推送令牌格式不正确");
    std::lock_guard g(lock_);
    // A well-formed token that is not known yet gets its channel here, so a report may come before
    // connect.
    Channel& channel = channels_[token];
    if (!signedUid.empty())
        channel.uid = signedUid;
    // The flag belongs to the channel and is set at once, so a repeated report queues no second
    // welcome. While the delay is negative it stays unset, and a report made after a delay is set
    // still brings one.
    if (channel.uid == account_ && welcomeDelayMs_ >= 0 && !channel.welcomed) {
        channel.welcomed = true;
        // The due time is fixed here, so a later setWelcomeDelayMs doesn't move it. The notify
        // lets welcomeLoop take the new entry into account.
        welcomes_.emplace_back(Clock::now() + std::chrono::milliseconds(welcomeDelayMs_), token);
        changed_.notify_all();
    }
    return demo_result_text(0, "已收到");
}

std::string DemoPushes::feedback(const std::string& data)
{
    const std::string id = demo_request_field(ApiServer::formFields(data), "push_id");
    std::lock_guard g(lock_);
    if (!id.empty())
        opened_.push_back(id);
    return demo_result_text(0, "已收到");
}

// The caller holds lock_. The payload comes by value because this send's id is written into its
// "redirect"; without that object it goes out with no id. Ids count over all sends but seq counts
// per channel, so one push may be 3 on one channel and 1 on another. If no channel belongs to uid,
// the push is still recorded in sent_ and its id returned, but it isn't kept for a channel that
// joins later.
std::string DemoPushes::queueLocked(json payload, const std::string& uid, const std::string& name)
{
    const std::string id = "demo-" + std::to_string(nextId_++);
    if (payload.contains("redirect") && payload["redirect"].is_object())
        payload["redirect"]["id"] = id;
    for (auto& [token, channel] : channels_) {
        if (channel.uid != uid)
            continue;
        channel.waiting.push_back(Entry{channel.nextSeq++, payload});
    }
    sent_.emplace_back(id, name);
    // Polls of different channels and the welcome thread share changed_, so notify_one could wake
    // a waiter that has nothing to do.
    changed_.notify_all();
    return id;
}

std::string DemoPushes::send(const std::string& name, const std::string& uid)
{
    std::lock_guard g(lock_);
    // If a name occurs twice in the list, the first row is sent.
    for (const Row& r : rows_)
        if (r.name == name)
            return queueLocked(r.payload, uid, name);
    return {};
}

std::string DemoPushes::sendPayload(const nlohmann::json& payload, const std::string& uid)
{
    std::lock_guard g(lock_);
    return queueLocked(payload, uid, std::string());
}

void DemoPushes::welcomeLoop()
{
    std::unique_lock g(lock_);
    while (!stopping_) {
        if (welcomes_.empty()) {
            changed_.wait(g);
            continue;
        }
        // Pairs compare by due time first, so this finds the earliest welcome in whatever order
        // the reports came. After a wait the loop chooses anew, as an earlier one may have been
        // added.
        const auto next = std::min_element(welcomes_.begin(), welcomes_.end());
        if (Clock::now() < next->first) {
            changed_.wait_until(g, next->first);
            continue;
        }
        // Copied out because erase invalidates next.
        const std::string token = next->second;
        welcomes_.erase(next);
        const auto row = std::find_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.welcome; });
        auto channel = channels_.find(token);
        // The welcome is already off the list, so without a welcome row it is dropped, not tried
        // again.
        if (row == rows_.end() || channel == channels_.end())
            continue;
        // To this channel only: the account's other clients had theirs.
        const std::string id = "demo-" + std::to_string(nextId_++);
        json payload = row->payload;
        if (payload.contains("redirect") && payload["redirect"].is_object())
            payload["redirect"]["id"] = id;
        channel->second.waiting.push_back(Entry{channel->second.nextSeq++, payload});
        sent_.emplace_back(id, row->name);
        changed_.notify_all();
    }
}

std::vector<DemoPushes::Row> DemoPushes::rows() const
{
    std::lock_guard g(lock_);
    return rows_;
}

int DemoPushes::channelsOf(const std::string& uid) const
{
    std::lock_guard g(lock_);
    return int(std::count_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c.second.uid == uid; }));
}

std::vector<std::string> DemoPushes::opened() const
{
    std::lock_guard g(lock_);
    return opened_;
}

std::vector<std::pair<std::string, std::string>> DemoPushes::sent() const
{
    std::lock_guard g(lock_);
    return sent_;
}

std::string DemoPushes::page(const std::string& sent) const
{
    std::lock_guard g(lock_);
    std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>演示推送</title>"
        "<style>body{font-family:sans-serif;margin:24px}td{padding:6px 12px;border-bottom:1px solid #ddd}</style>"
        "</head><body><h2>演示运营商的推送</h2><p>发送给演示账号 " +
        html_escaped(account_) + " 正在运行的客户端（" +
        std::to_string(std::count_if(channels_.begin(), channels_.end(),
                                     [&](const auto& c) { return c.second.uid == account_; })) +
        " 个推送通道）。</p>";
    if (!sent.empty())
        html += "<p><b>已发送：" + html_escaped(sent) + "</b></p>";
    html += "<table>";
    for (const Row& r : rows_) {
        // operator[] on a const object requires the key to exist; load admits no row without
        // "aps".
        const json& aps = r.payload["aps"];
        const std::string alert = aps.contains("alert") && aps["alert"].is_string() ? aps["alert"].get<std::string>() : "";
        const json redirect = r.payload.value("redirect", json::object());
        const std::string target = redirect.contains("target") && redirect["target"].is_string()
                                       ? redirect["target"].get<std::string>()
                                       : "";
        html += "<tr><td>" + html_escaped(r.name) + "</td><td>" + html_escaped(alert) + "</td><td><code>" +
                html_escaped(target) + "</code></td><td><a href=\"/demo/pushes/send?name=" + r.name +
                "\">发送</a></td></tr>";
    }
    return html + "</table></body></html>";
}

} // namespace localplatform
