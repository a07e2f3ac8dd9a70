/*
 * Sends datagrams to hosts given by name without making the sender wait for the name service.
 * Numeric addresses go out at once; for a name, the cache either has an address or puts the name
 * in a queue for one worker thread, and datagrams wait with the name until the lookup ends. The
 * lock covers the cache, the queue and the socket, and the worker lets go of it while it looks up
 * a name. Answers are renewed in the background, and failures are remembered for a time too.
 */
#include "engine/sip/sip_resolver.h"

#include "engine/sip/sip_log.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

sip_resolver::sip_resolver() : sip_resolver(options{}) {}

sip_resolver::sip_resolver(options o) : options_(std::move(o))
{
    // Started in the constructor body, when all members exist, since run() uses the lock and the
    // queue at once.
    thread_ = std::thread([this] { run(); });
}

sip_resolver::~sip_resolver()
{
    {
        std::lock_guard g(lock_);
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep. Names still queued are not looked up any more.
        stop_ = true;
    }
    wake_.notify_all();
    // A lookup in progress ends within its own bound (2 s, twice, per name server).
    thread_.join();
}

// Milliseconds from a steady clock, so that changes to the system time do not age the cache;
// options_.clock can replace it.
int64_t sip_resolver::now() const
{
    if (options_.clock)
        return options_.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sip_resolver::set_socket(int fd)
{
    std::lock_guard g(lock_);
    fd_ = fd;
}

int sip_resolver::lookups() const
{
    std::lock_guard g(lock_);
    return lookups_;
}

// AI_NUMERICHOST keeps getaddrinfo from asking a name server, so this returns quickly even with
// the lock held. It gives false for a name, which then takes the way through the cache.
bool sip_resolver::numeric(const char* host, int port, int family, sockaddr_storage* out, unsigned* out_length)
{
    if (host == nullptr || *host == 0 || out == nullptr || port <= 0 || port > 65535)
        return false;
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    addrinfo* list = nullptr;
    if (getaddrinfo(host, service, &hints, &list) != 0 || list == nullptr)
        return false;
    std::memcpy(out, list->ai_addr, list->ai_addrlen);
    *out_length = static_cast<unsigned>(list->ai_addrlen);
    freeaddrinfo(list);
    return true;
}

// Cached addresses are looked up without a port, so one entry serves every port of its host and
// the port is filled into a copy for each use.
void sip_resolver::with_port(sockaddr_storage* addr, int port)
{
    if (addr->ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(addr)->sin6_port = htons(static_cast<uint16_t>(port));
    else
        reinterpret_cast<sockaddr_in*>(addr)->sin_port = htons(static_cast<uint16_t>(port));
}

// Callers hold lock_, so set_socket cannot change fd_ during the send. A negative fd_ means there
// is no socket, and a partial send counts as a failure.
int sip_resolver::send_to(const sockaddr_storage& addr, unsigned length, const void* bytes, size_t n)
{
    if (fd_ < 0)
        return -1;
    const ssize_t sent = sendto(fd_, bytes, n, 0, reinterpret_cast<const sockaddr*>(&addr), length);
    return sent == static_cast<ssize_t>(n) ? 0 : -1;
}

// Finds or creates the entry for a name and queues a lookup when one is due. The caller must hold
// lock_ for as long as it uses the reference, since the worker changes entries and another call
// may erase them.
sip_resolver::entry& sip_resolver::entry_for(const std::string& name)
{
    const int64_t t = now();
    auto it = names_.find(name);
    if (it == names_.end()) {
        if (names_.size() >= kMaxNames) {
            // The name used least lately gives way (never one still being looked up).
            auto oldest = names_.end();
            // Names being looked up may have datagrams waiting, so they stay. If all of them are
            // in that state nothing is erased and the map grows past kMaxNames.
            for (auto i = names_.begin(); i != names_.end(); ++i)
                if (i->second.st != entry::state::looking
                    && (oldest == names_.end() || i->second.last_used < oldest->second.last_used))
                    oldest = i;
            if (oldest != names_.end())
                names_.erase(oldest);
        }
        it = names_.emplace(name, entry{}).first;
        it->second.since = t;
        queue_.push_back(name);
        wake_.notify_one();
    }
    entry& e = it->second;
    e.last_used = t;
    const int64_t age = t - e.since;
    // A failure is answered from the cache until kKeepFailureMs has passed; then the name goes
    // back to looking and new datagrams can wait again.
    if (e.st == entry::state::failed && age >= kKeepFailureMs) {
        e.st = entry::state::looking;
        e.since = t;
        queue_.push_back(name);
        // The entry stays known during the renewal, so sends go on with the old address.
        // `renewing` keeps the name from being queued again by each of them.
        wake_.notify_one();
    } else if (e.st == entry::state::known && age >= kKeepAnswerMs && !e.renewing) {
        // The answer ages: renewed in the background while it is still used.
        e.renewing = true;
        queue_.push_back(name);
        wake_.notify_one();
    }
    return e;
}

// Here `waiting` means accepted but not yet sent; a later failure shows up only in the log, from
// run().
sip_resolver::result sip_resolver::send(const char* host, int port, const void* bytes, size_t n)
{
    if (host == nullptr || *host == 0 || port <= 0 || port > 65535 || bytes == nullptr)
        return result::failed;
    sockaddr_storage addr{};
    unsigned length = 0;
    std::lock_guard g(lock_);
    if (numeric(host, port, AF_UNSPEC, &addr, &length))
        return send_to(addr, length, bytes, n) == 0 ? result::sent : result::failed;
    entry& e = entry_for(host);
    switch (e.st) {
    case entry::state::known:
        addr = e.addr;
        with_port(&addr, port);
        return send_to(addr, e.addr_length, bytes, n) == 0 ? result::sent : result::failed;
    case entry::state::failed:
        return result::failed;
    case entry::state::looking:
        break;
    }
    // Limits what one unresolved name can hold; a datagram beyond that is refused and not queued.
    if (e.waiting.size() >= kMaxWaitingPerName)
        return result::failed;
    waiting_datagram w;
    // The bytes are copied because the caller's buffer need not outlive this call.
    w.bytes.assign(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + n);
    w.port = port;
    e.waiting.push_back(std::move(w));
    return result::waiting;
}

// Does not wait for a lookup: for a new name it returns false and starts one, so a later call can
// succeed.
bool sip_resolver::address(const char* host, int port, sockaddr_storage* out, unsigned* out_length)
{
    if (host == nullptr || *host == 0 || port <= 0 || port > 65535 || out == nullptr)
        return false;
    if (numeric(host, port, AF_UNSPEC, out, out_length))
        return true;
    std::lock_guard g(lock_);
    entry& e = entry_for(host);
    if (e.st != entry::state::known)
        return false;
    *out = e.addr;
    *out_length = e.addr_length;
    with_port(out, port);
    return true;
}

// Blocks for as long as the name service takes, so run() calls it without the lock.
bool sip_resolver::lookup(const std::string& name, sockaddr_storage* out, unsigned* out_length)
{
    // This thread's own resolver state: the wait and the tries, and a name server of the
    // test's choosing when one is given.
    res_init();
    _res.retrans = options_.timeout_s;
    _res.retry = options_.attempts;
    if (!options_.name_server.empty()) {
        // Takes "host:port" or a host alone, which means port 53. Text that is not an IPv4 address
        // leaves the system's own name servers in use.
        const size_t colon = options_.name_server.rfind(':');
        sockaddr_in ns{};
        ns.sin_family = AF_INET;
        ns.sin_port = htons(static_cast<uint16_t>(
            colon == std::string::npos ? 53 : std::atoi(options_.name_server.c_str() + colon + 1)));
        if (inet_pton(AF_INET, options_.name_server.substr(0, colon).c_str(), &ns.sin_addr) == 1) {
            _res.nscount = 1;
            _res.nsaddr_list[0] = ns;
        }
    }
    addrinfo hints{};
    hints.ai_family = options_.family;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (rc != 0 || list == nullptr) {
        sip_log(SIP_LOG_WARNING, "Could not resolve %s: %s", name.c_str(), gai_strerror(rc));
        return false;
    }
    // The first address in the list is used and the others are dropped.
    std::memcpy(out, list->ai_addr, list->ai_addrlen);
    *out_length = static_cast<unsigned>(list->ai_addrlen);
    freeaddrinfo(list);
    char text[INET6_ADDRSTRLEN] = {};
    getnameinfo(reinterpret_cast<sockaddr*>(out), *out_length, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
    sip_log(SIP_LOG_MESSAGE, "%s resolved to %s", name.c_str(), text);
    return true;
}

void sip_resolver::run()
{
    std::unique_lock g(lock_);
    for (;;) {
        wake_.wait(g, [this] { return stop_ || !queue_.empty(); });
        if (stop_)
            return;
        const std::string name = queue_.front();
        queue_.erase(queue_.begin());
        // Released for the lookup so that senders are not held up; the name was copied because the
        // queue may change meanwhile.
        g.unlock();
        sockaddr_storage addr{};
        unsigned length = 0;
        const bool ok = lookup(name, &addr, &length);
        g.lock();
        ++lookups_;
        // Searched again, as the entry may have been erased while the lock was free.
        auto it = names_.find(name);
        if (it == names_.end())
            continue;
        entry& e = it->second;
        const int64_t t = now();
        e.renewing = false;
        if (ok) {
            e.st = entry::state::known;
            e.addr = addr;
            e.addr_length = length;
            e.since = t;
            // `answered` is the time of the last real answer, while `since` is also moved by
            // failures, so the limit on stale answers is measured from `answered`.
            e.answered = t;
        } else if (e.st == entry::state::known && t - e.answered < kKeepStaleAnswerMs) {
            // The name service is away for now: the last answer serves a while longer.
            e.since = t - kKeepAnswerMs / 2;
        } else {
            e.st = entry::state::failed;
            e.since = t;
        }
        std::vector<waiting_datagram> waiting;
        // Taken out of the entry whatever the result, so a failed name holds no old datagrams that
        // a later success would send.
        waiting.swap(e.waiting);
        for (const waiting_datagram& w : waiting) {
            if (e.st != entry::state::known) {
                sip_log(SIP_LOG_WARNING, "Message to %s:%d dropped: the name does not resolve", name.c_str(), w.port);
                continue;
            }
            sockaddr_storage to = e.addr;
            with_port(&to, w.port);
            if (send_to(to, e.addr_length, w.bytes.data(), w.bytes.size()) != 0)
                sip_log(SIP_LOG_ERROR, "Message to %s:%d could not be sent", name.c_str(), w.port);
        }
    }
}
