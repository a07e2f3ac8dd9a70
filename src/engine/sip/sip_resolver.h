// Host names of SIP destinations (a proxy, a Record-Route, a Contact given by name),
// looked up on a thread of the resolver's own so that the stack's thread never waits on
// the name service. Each name server is asked with a 2 s wait, twice, as the stack's
// resolver always was; an answer is kept for a minute (used a while longer when a
// renewed lookup fails), a failure for ten seconds, so that the retransmissions of a
// request to a name that does not resolve fail at once instead of each waiting again.
//
// Datagrams for a name not yet known wait for its lookup (a few per name, a bounded set
// of names) and are sent by the resolver's thread when it ends, or dropped when it
// fails. Numeric hosts never reach the resolver's thread.
#pragma once

#include <sys/socket.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class sip_resolver {
public:
    struct options {
        int family = AF_INET;   // the transport's: AF_INET or AF_INET6
        int timeout_s = 2;      // the wait for one answer of a name server
        int attempts = 2;       // how often each name server is asked
        // A name server (numeric "host:port") asked instead of the system's; tests set it.
        std::string name_server;
        // Milliseconds of a steady clock (cache ages); tests move it. A steady clock when empty.
        std::function<int64_t()> clock;
    };
    static constexpr int64_t kKeepAnswerMs = 60000;
    static constexpr int64_t kKeepStaleAnswerMs = 600000;
    static constexpr int64_t kKeepFailureMs = 10000;
    static constexpr size_t kMaxWaitingPerName = 16;
    static constexpr size_t kMaxNames = 64;

    sip_resolver();
    explicit sip_resolver(options o);
    ~sip_resolver();
    sip_resolver(const sip_resolver&) = delete;
    sip_resolver& operator=(const sip_resolver&) = delete;

    // The socket the datagrams leave by; -1 while there is none (waiting datagrams then
    // stay until one is set again, or their lookup fails).
    void set_socket(int fd);

    enum class result { sent, waiting, failed };
    // Sends `n` bytes to host:port: at once for a numeric host or a known name, else once
    // the name is looked up. `failed`: a bad host or port, a name whose lookup failed
    // lately, too much waiting already, or the send itself failed.
    result send(const char* host, int port, const void* bytes, size_t n);

    // The address of host:port when the host is numeric or a known name; false otherwise
    // (a lookup of the name is then started).
    bool address(const char* host, int port, sockaddr_storage* out, unsigned* out_length);

    // Fills a sockaddr for a numeric host of `family` (AF_UNSPEC: either); false for names.
    static bool numeric(const char* host, int port, int family, sockaddr_storage* out, unsigned* out_length);

    // How many lookups have ended, with an answer or not (tests).
    int lookups() const;

private:
    struct waiting_datagram {
        std::vector<unsigned char> bytes;
        int port = 0;
    };
    struct entry {
        enum class state { looking, known, failed } st = state::looking;
        sockaddr_storage addr{};
        unsigned addr_length = 0;
        int64_t since = 0;        // when the answer or failure came
        int64_t answered = 0;     // when the name last resolved
        int64_t last_used = 0;
        bool renewing = false;    // a lookup runs for a known (aging) answer
        std::vector<waiting_datagram> waiting;
    };

    int64_t now() const;
    // Under lock_: the entry for `name`, a lookup started when it needs one.
    entry& entry_for(const std::string& name);
    void run();
    bool lookup(const std::string& name, sockaddr_storage* out, unsigned* out_length);
    static void with_port(sockaddr_storage* addr, int port);
    int send_to(const sockaddr_storage& addr, unsigned length, const void* bytes, size_t n);

    options options_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::map<std::string, entry> names_;
    std::vector<std::string> queue_;
    int fd_ = -1;
    bool stop_ = false;
    int lookups_ = 0;
    std::thread thread_;
};
