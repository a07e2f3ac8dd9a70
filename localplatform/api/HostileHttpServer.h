#pragma once

// A loopback HTTP peer that misbehaves on purpose, for the tests and benchmarks of the
// client's HTTP layer: a body that never ends, a body that arrives one byte at a time, a
// redirect elsewhere. It records what reached it and how much of its body the client took,
// so that the client is judged by what it read.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace localplatform {

class HostileHttpServer {
public:
    struct Seen {
        std::string method;
        std::string path;
        std::string body;
    };

    HostileHttpServer()
    {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); };
        server_.Get(R"(.*)", handle);
        server_.Post(R"(.*)", handle);
    }
    ~HostileHttpServer() { stop(); }
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    bool start()
    {
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            return false;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 200 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return server_.is_running();
    }
    void stop()
    {
        stopping_ = true;
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // A chunked 200 reply to `path` that starts with `head` and goes on with "x" up to
    // `total` bytes, unless the client stops reading first. Its type is one the server
    // never compresses, so that what the client took is what crossed the socket.
    void serveEndless(const std::string& path, std::string head, long long total)
    {
        std::lock_guard<std::mutex> g(lock_);
        routes_[path] = Route{Route::Endless, std::move(head), total, 0, 0, {}};
    }
    // A plain 200 reply (sent chunked) to `path`.
    void serveReply(const std::string& path, const std::string& body)
    {
        serveEndless(path, body, (long long)body.size());
    }
    // A chunked 200 reply to `path` that sends one byte of "x" every `intervalMs` of real
    // time until the client goes away.
    void serveDrip(const std::string& path, int intervalMs)
    {
        std::lock_guard<std::mutex> g(lock_);
        routes_[path] = Route{Route::Drip, {}, 0, intervalMs, 0, {}};
    }
    // A redirect of `path` with `status` to `location`.
    void serveRedirect(const std::string& path, int status, std::string location)
    {
        std::lock_guard<std::mutex> g(lock_);
        routes_[path] = Route{Route::Redirect, {}, 0, 0, status, std::move(location)};
    }

    // Body bytes of `path` the client's socket took (written without error). A chunk counts
    // once its write returns, which may be after the client has read it: read the count
    // once streaming() is 0.
    long long bytesTaken(const std::string& path) const
    {
        std::lock_guard<std::mutex> g(lock_);
        auto it = taken_.find(path);
        return it == taken_.end() ? 0 : it->second;
    }
    // Streamed replies still being written.
    int streaming() const { return streaming_; }
    std::vector<Seen> requests() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return seen_;
    }

private:
    struct Route {
        enum Kind { Endless, Drip, Redirect } kind = Endless;
        std::string head;
        long long total = 0;
        int intervalMs = 0;
        int status = 0;
        std::string location;
    };

    void answer(const httplib::Request& req, httplib::Response& res)
    {
        Route route;
        {
            std::lock_guard<std::mutex> g(lock_);
            seen_.push_back(Seen{req.method, req.path, req.body});
            auto it = routes_.find(req.path);
            if (it == routes_.end()) {
                res.status = 404;
                return;
            }
            route = it->second;
        }
        const std::string path = req.path;
        switch (route.kind) {
        case Route::Redirect:
            res.status = route.status;
            res.set_header("Location", route.location);
            res.set_content("{}", "application/json");
            return;
        case Route::Endless:
            ++streaming_;
            res.set_chunked_content_provider(
                "application/octet-stream",
                [this, path, route](size_t offset, httplib::DataSink& sink) {
                    static const std::string filler(64 * 1024, 'x');
                    const long long at = (long long)offset;
                    if (stopping_ || at >= route.total) {
                        sink.done();
                        return true;
                    }
                    std::string chunk = at < (long long)route.head.size() ? route.head.substr(size_t(at)) : filler;
                    if (at + (long long)chunk.size() > route.total)
                        chunk.resize(size_t(route.total - at));
                    if (!sink.write(chunk.data(), chunk.size()))
                        return false;
                    add(path, (long long)chunk.size());
                    return true;
                },
                [this](bool) { --streaming_; });
            return;
        case Route::Drip:
            ++streaming_;
            res.set_chunked_content_provider(
                "image/png",
                [this, path, route](size_t, httplib::DataSink& sink) {
                    if (stopping_)
                        return false;
                    if (!sink.write("x", 1))
                        return false;
                    add(path, 1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(route.intervalMs));
                    return true;
                },
                [this](bool) { --streaming_; });
            return;
        }
    }

    void add(const std::string& path, long long n)
    {
        std::lock_guard<std::mutex> g(lock_);
        taken_[path] += n;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> streaming_{0};
    mutable std::mutex lock_;
    std::map<std::string, Route> routes_;
    std::map<std::string, long long> taken_;
    std::vector<Seen> seen_;
};

} // namespace localplatform
