/*
 * Runs a small HTTP server on its own thread that stores posted messages per device and lists them
 * back. A post appends the message and a canned reply to the device's conversation, and a later
 * fetch returns both. The handlers, the accessors and the test switches share the state in Impl
 * under one lock, and a condition variable lets a fetch be held until a test or the shutdown wakes
 * it.
 */
#include "localplatform/demo/DemoFeedback.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>

namespace localplatform {

namespace {

std::string now()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

} // namespace

// The lock guards the fields below it; appKey is set at construction, before the server thread
// exists, and is only read afterwards.
struct DemoFeedback::Impl {
    std::string appKey;
    httplib::Server server;
    mutable std::mutex lock;
    std::condition_variable released;
    bool hold = false, release = false, stopping = false, refuse = false;
    std::map<std::string, std::vector<Entry>> conversations;
    std::vector<Received> received;
    int fetches = 0;
};

DemoFeedback::DemoFeedback(std::string appKey) : d(std::make_unique<Impl>()) { d->appKey = std::move(appKey); }

DemoFeedback::~DemoFeedback() { stop(); }

std::string DemoFeedback::replyTo(const std::string&)
{
    return "您好，我们已经收到您的反馈，会尽快处理。感谢您对Pavo电话的支持！";
}

std::string DemoFeedback::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Binding happens before the thread starts, so port_ is already known when baseUrl() is used. The
// loop then waits up to 200 x 5 ms, about a second, for the server to run.
bool DemoFeedback::start()
{
    auto& svr = d->server;
    // One request per connection: an idle client then keeps no worker thread waiting for its next
    // request.
    svr.set_keep_alive_max_count(1);
    svr.Post("/post", [this](const httplib::Request& r, httplib::Response& res) {
        // With exceptions off, malformed JSON gives a discarded value, which fails the is_object()
        // test and is refused like a wrong key.
        const nlohmann::json body = nlohmann::json::parse(r.body, nullptr, false);
        std::lock_guard g(d->lock);
        const bool shaped = body.is_object() && body.value("appkey", "") == d->appKey && body.contains("message") &&
                            body["message"].is_object() && body["message"].value("content", "") != "" &&
                            body.value("device_id", "") != "";
        if (!shaped || d->refuse) {
            res.set_content(R"({"result":1,"reason":"refused"})", "application/json");
            return;
        }
        const auto& m = body["message"];
        const std::string device = body["device_id"].get<std::string>();
        const std::string content = m["content"].get<std::string>();
        // Remark and contact are kept as JSON text, so a string keeps its quotes; an absent one
        // becomes "".
        d->received.push_back({device, content, m.contains("remark") ? m["remark"].dump() : std::string(),
                               m.contains("contact") ? m["contact"].dump() : std::string()});
        auto& conversation = d->conversations[device];
        conversation.push_back({"user", content, now()});
        conversation.push_back({"dev_reply", replyTo(content), now()});
        res.set_content(R"({"result":0})", "application/json");
    });
    svr.Get("/list", [this](const httplib::Request& r, httplib::Response& res) {
        std::unique_lock g(d->lock);
        // Counted before the key is checked, so refused fetches count too.
        ++d->fetches;
        if (d->hold) {
            // Waiting gives up the lock, so posts and the accessors carry on meanwhile. After 60
            // seconds the fetch is answered anyway.
            d->released.wait_for(g, std::chrono::seconds(60), [this] { return d->release || d->stopping; });
            d->release = false;
        }
        if (!r.has_param("appkey") || r.get_param_value("appkey") != d->appKey) {
            res.set_content(R"({"result":1,"reason":"refused"})", "application/json");
            return;
        }
        nlohmann::json list = nlohmann::json::array();
        // An unknown or missing device id is no error: it gets result 0 and an empty list.
        const auto it = d->conversations.find(r.has_param("device_id") ? r.get_param_value("device_id") : "");
        if (it != d->conversations.end())
            for (const Entry& e : it->second)
                list.push_back({{"type", e.type}, {"content", e.content}, {"datetime", e.datetime}});
        res.set_content(nlohmann::json{{"result", 0}, {"list", list}}.dump(), "application/json");
    });
    port_ = svr.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        return false;
    thread_ = std::thread([this] { d->server.listen_after_bind(); });
    for (int i = 0; i < 200 && !d->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return d->server.is_running();
}

// Held fetches are woken before the server stops; otherwise the join could wait for one until its
// 60 seconds ran out. The joinable() test lets the destructor call this again after an explicit
// stop.
void DemoFeedback::stop()
{
    {
        std::lock_guard g(d->lock);
        d->stopping = true;
    }
    d->released.notify_all();
    d->server.stop();
    if (thread_.joinable())
        thread_.join();
}

std::vector<DemoFeedback::Entry> DemoFeedback::conversation(const std::string& deviceId) const
{
    std::lock_guard g(d->lock);
    const auto it = d->conversations.find(deviceId);
    return it == d->conversations.end() ? std::vector<Entry>() : it->second;
}

std::vector<DemoFeedback::Received> DemoFeedback::received() const
{
    std::lock_guard g(d->lock);
    return d->received;
}

int DemoFeedback::fetches() const
{
    std::lock_guard g(d->lock);
    return d->fetches;
}

// Clearing release keeps an earlier release from letting the next held fetch straight through.
// Switching the hold off wakes nobody: a fetch already waiting still needs releaseFetches().
void DemoFeedback::setHoldFetches(bool on)
{
    std::lock_guard g(d->lock);
    d->hold = on;
    d->release = false;
}

void DemoFeedback::releaseFetches()
{
    {
        std::lock_guard g(d->lock);
        d->release = true;
    }
    d->released.notify_all();
}

void DemoFeedback::setRefusePosts(bool on)
{
    std::lock_guard g(d->lock);
    d->refuse = on;
}

} // namespace localplatform
