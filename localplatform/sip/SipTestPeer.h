#pragma once
// A scripted UDP peer on loopback for the stack's tests and the call set-up benchmark:
// receives datagrams (wrapped or plain), sends SIP text back wrapped or plain.

#include "engine/sip/sip_packet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace sip_test {

struct Datagram {
    std::vector<unsigned char> bytes;
    std::string text; // unwrapped text
    bool wrapped = false;
    int from_port = 0;
    // When it reached the socket, by the kernel's wall clock (ns): the time between two
    // datagrams holds however late the receiving thread ran.
    int64_t arrived_ns = 0;
};

class Peer {
public:
    Peer()
    {
        sock_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        const int on = 1;
        setsockopt(sock_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        socklen_t len = sizeof a;
        getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Peer()
    {
        if (sock_ >= 0)
            close(sock_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // A registrar that goes down: whatever reaches its port until start() goes unanswered
    // and is thrown away. The port stays bound meanwhile (closed, another program could
    // take it before start() came); the client's socket, unconnected, cannot tell the two
    // apart: no answer either way.
    void stop() { down_ = true; }
    // Back up on the same port: what came while down is dropped.
    void start()
    {
        char scrap[5000];
        while (recv(sock_, scrap, sizeof scrap, MSG_DONTWAIT) >= 0) {
        }
        down_ = false;
    }

    int port() const { return port_; }
    int fd() const { return sock_; }

    std::optional<Datagram> receive(int timeout_ms = 3000)
    {
        if (down_) {
            poll(nullptr, 0, timeout_ms);
            return std::nullopt;
        }
        pollfd p{sock_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0)
            return std::nullopt;
        Datagram d;
        d.bytes.resize(5000);
        sockaddr_in from{};
        iovec iov{d.bytes.data(), 4999};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr m{};
        m.msg_name = &from;
        m.msg_namelen = sizeof from;
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        ssize_t n = recvmsg(sock_, &m, 0);
        if (n < 0)
            return std::nullopt;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec at{};
                std::memcpy(&at, CMSG_DATA(c), sizeof at);
                d.arrived_ns = int64_t(at.tv_sec) * 1000000000 + at.tv_nsec;
            }
        d.bytes.resize(static_cast<size_t>(n));
        d.from_port = ntohs(from.sin_port);
        last_port_ = d.from_port;
        std::vector<unsigned char> copy = d.bytes;
        copy.push_back(0);
        int length = static_cast<int>(n);
        int wrapped = 0;
        sip_packet_decode(copy.data(), &length, &wrapped, SIP_PACKET_MODE_HEADER);
        d.wrapped = wrapped == 1;
        d.text.assign(reinterpret_cast<char*>(copy.data()), static_cast<size_t>(length));
        return d;
    }

    // Next datagram whose text starts with `prefix` (others are skipped).
    std::optional<Datagram> receive_starting(const std::string& prefix, int timeout_ms = 3000)
    {
        for (int i = 0; i < 50; ++i) {
            auto d = receive(timeout_ms);
            if (!d)
                return std::nullopt;
            if (d->text.rfind(prefix, 0) == 0)
                return d;
        }
        return std::nullopt;
    }

    void send_raw(const void* data, size_t n, int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        sendto(sock_, data, n, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    void send_plain(const std::string& text, int port) { send_raw(text.data(), text.size(), port); }
    void send_wrapped(const std::string& text, int port)
    {
        std::vector<unsigned char> out(text.size() + 32);
        int n = 0;
        sip_packet_encode(text.data(), static_cast<int>(text.size()), out.data(), &n, 0);
        send_raw(out.data(), static_cast<size_t>(n), port);
    }
    // Replies go to the port the last datagram came from.
    void reply(const std::string& text) { send_wrapped(text, last_port_); }

private:
    int sock_ = -1;
    int port_ = 0;
    int last_port_ = 0;
    bool down_ = false;
};

// Header value of the first line starting with `name:` (case-sensitive), trimmed.
inline std::string header(const std::string& msg, const std::string& name)
{
    size_t pos = 0;
    while (pos < msg.size()) {
        size_t end = msg.find("\r\n", pos);
        if (end == std::string::npos)
            end = msg.size();
        std::string line = msg.substr(pos, end - pos);
        if (line.empty())
            break;
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0
            && line[name.size()] == ':') {
            std::string v = line.substr(name.size() + 1);
            while (!v.empty() && v.front() == ' ')
                v.erase(v.begin());
            return v;
        }
        pos = end + 2;
    }
    return {};
}

inline std::string body(const std::string& msg)
{
    size_t p = msg.find("\r\n\r\n");
    return p == std::string::npos ? std::string() : msg.substr(p + 4);
}

// A response to `request` with the request's Via, From, To (plus an optional tag),
// Call-ID and CSeq.
inline std::string response_to(const std::string& request, int code, const std::string& reason,
                               const std::string& to_tag = "", const std::string& extra = "",
                               const std::string& body_text = "")
{
    std::string to = header(request, "To");
    if (!to_tag.empty() && to.find("tag=") == std::string::npos)
        to += ";tag=" + to_tag;
    std::string r = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    r += "Via: " + header(request, "Via") + "\r\n";
    r += "From: " + header(request, "From") + "\r\n";
    r += "To: " + to + "\r\n";
    r += "Call-ID: " + header(request, "Call-ID") + "\r\n";
    r += "CSeq: " + header(request, "CSeq") + "\r\n";
    r += extra;
    r += "Content-Length: " + std::to_string(body_text.size()) + "\r\n\r\n" + body_text;
    return r;
}

} // namespace sip_test
