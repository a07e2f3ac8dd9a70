#pragma once
// The feedback service of the demo operator, on loopback: it keeps each device's
// conversation with the support and answers every message with a reply of the support
// ("dev_reply"), so that the client's next fetch shows both.
//
//   POST /post  {"appkey", "device_id", "message": {"content", "remark", "contact"}} -> {"result":0}
//   GET  /list?appkey=..&device_id=..  -> {"result":0,"list":[{"type","content","datetime"}]}
//
// A wrong application key is refused ({"result":1}).

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace localplatform {

class DemoFeedback {
public:
    struct Entry {
        std::string type;  // "user" or "dev_reply"
        std::string content;
        std::string datetime;
    };
    // A message as it arrived, with what it carried besides its text.
    struct Received {
        std::string deviceId;
        std::string content;
        std::string remarkJson;
        std::string contactJson;
    };

    explicit DemoFeedback(std::string appKey);
    ~DemoFeedback();
    DemoFeedback(const DemoFeedback&) = delete;
    DemoFeedback& operator=(const DemoFeedback&) = delete;

    bool start();
    void stop();
    std::string baseUrl() const;

    std::vector<Entry> conversation(const std::string& deviceId) const;
    std::vector<Received> received() const;
    int fetches() const;
    // The support's answer to a message.
    static std::string replyTo(const std::string& content);

    // For tests: fetches held until released (or the service stops); posts refused.
    void setHoldFetches(bool on);
    void releaseFetches();
    void setRefusePosts(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::thread thread_;
    int port_ = 0;
};

} // namespace localplatform
