#pragma once
// The demo operator's push service: what a handset's push service does for the platform,
// over the API server's own address. A client opens a channel ("push/connect", data
// "token=<its stored token or nothing>", answered with the channel's token: the one it
// proposed when it is 64 hexadecimal digits, else a new one) and holds a long poll on it
// ("push/poll", data "token=<t>&seq=<the last push it took>"), which the service answers as
// soon as a push waits, or empty after the hold. A channel's pushes are numbered one by one;
// a poll drops what waits at or below its "seq", unless that is a number the channel never
// gave (then nothing). A reply carries at most eight pushes and the last number given:
//
//   {"result":0,"reason":"","pushes":[{"seq":3,"payload":{"aps":{"alert":".."},"redirect":{..}}}],"last":4}
//
// An unknown token is answered with result 2: the client opens a new channel. The platform
// learns which account holds a token from the token report (type 33, "statistic/token")
// and from account-signed polls; a push goes to every channel of its account. The opened
// pushes come back as push feedback (type 18, "statistic/push_notify", "push_id=<id>").
//
// The pushes are data: the rows of pushes.json beside this file, each a name, the payload's
// "aps" and "redirect" (its "id" is given at each send), and "welcome": true for the one
// sent shortly after the demo account reports its token (when a delay is set). "@API@" in
// a row stands for the API server's address. A person sends more from the page at
// "/demo/pushes" on the API server. Thread-safe: the API server calls in from its threads.

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace localplatform {

class ApiServer;

class DemoPushes {
public:
    static constexpr int kMaxPushesPerReply = 8;
    static constexpr int kDefaultHoldMs = 25000;

    struct Row {
        std::string name;
        bool welcome = false;
        nlohmann::json payload;  // "aps" and "redirect"
    };

    // `account`: the demo account's id (its token report starts the welcome push).
    explicit DemoPushes(std::string account);
    ~DemoPushes();
    DemoPushes(const DemoPushes&) = delete;
    DemoPushes& operator=(const DemoPushes&) = delete;

    // Reads the rows of a push list (a JSON array as pushes.json holds it), "@API@" filled
    // with `apiUrl`; false (and why) when it is no such list.
    bool load(const std::string& path, const std::string& apiUrl, std::string* why = nullptr);
    // Answers "push/connect", "push/poll", the token report and the push feedback, and
    // serves the page of the pushes at "/demo/pushes".
    void install(ApiServer& api);
    // Wakes every held poll and ends the welcome timer; polls after it are answered at once.
    void stop();

    // How long a poll is held without a push (tests shorten it).
    void setHoldMs(int ms);
    // The welcome push goes this long after the demo account first reports a token; a
    // negative delay (the default) sends none.
    void setWelcomeDelayMs(int ms);

    // Sends the row of `name` to every channel of `uid`: the push's id, or "" when there is
    // no such row.
    std::string send(const std::string& name, const std::string& uid);
    // Sends a payload as it is (a test's own, hostile ones included).
    std::string sendPayload(const nlohmann::json& payload, const std::string& uid);

    std::vector<Row> rows() const;
    // The channels that an account holds now.
    int channelsOf(const std::string& uid) const;
    // The push ids the clients reported as opened, in order.
    std::vector<std::string> opened() const;
    // The pushes sent so far (id and row name), in order.
    std::vector<std::pair<std::string, std::string>> sent() const;

    // The answers (JSON) of the entry points, for the API server's threads.
    std::string connect(const std::string& data);
    std::string poll(const std::string& data, const std::string& signedUid);
    std::string tokenReport(const std::string& data, const std::string& signedUid);
    std::string feedback(const std::string& data);
    // The page of the pushes, with a send link per row; `sent` names the row just sent.
    std::string page(const std::string& sent) const;

private:
    struct Entry {
        long long seq;
        nlohmann::json payload;
    };
    struct Channel {
        std::string uid;
        long long nextSeq = 1;
        std::deque<Entry> waiting;
        bool welcomed = false;
    };
    std::string queueLocked(nlohmann::json payload, const std::string& uid, const std::string& name);
    void welcomeLoop();

    const std::string account_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool stopping_ = false;
    int holdMs_ = kDefaultHoldMs;
    int welcomeDelayMs_ = -1;
    std::vector<Row> rows_;
    std::map<std::string, Channel> channels_;  // by token
    std::vector<std::string> opened_;
    std::vector<std::pair<std::string, std::string>> sent_;
    long long nextId_ = 1;
    // Welcome pushes due: (due time, token).
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> welcomes_;
    std::thread welcomeThread_;
};

// The demo operator's push list (pushes.json beside this file).
std::string demo_push_list();

} // namespace localplatform
