// A small unwrapping UDP relay standing in for the voice proxy's wrapper: every
// datagram arriving on the listening port is unwrapped when it carries the header and
// forwarded plain to the upstream SIP server from a socket of its own per sender;
// what upstream sends back to that socket returns to the sender, wrapped again when the
// sender spoke wrapped and the wrapped datagram is no longer than 1430 bytes (anything
// longer goes back plain). Loopback only. Each new sender is printed ("sender <port>"), and
// "wrapped sender <port>" once it speaks wrapped.
//
// As an operator's voice proxy does, it answers the clients' reachability probes itself
// (a datagram "pong <n>" gets the same text back), after --probe-delay MS when given: a
// proxy further away, which the clients' selection should pass over.
//
//   pavo-sip-relay [--probe-delay MS] LISTEN-PORT UPSTREAM-PORT
// LISTEN-PORT 0 lets the OS choose; "READY <port>" is printed once the port is bound.

#include "engine/sip/sip_packet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int bound_socket(int port)
{
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        fprintf(stderr, "pavo-sip-relay: cannot bind 127.0.0.1:%d: %s\n", port, strerror(errno));
        exit(1);
    }
    return s;
}

int bound_port(int s)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// A port number: digits only, 0 to 65535 (0 only where `zero_ok`); -1 otherwise.
int port_argument(const char* text, bool zero_ok)
{
    char* end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < (zero_ok ? 0 : 1) || v > 65535)
        return -1;
    return int(v);
}

void usage(FILE* to)
{
    fprintf(to, "usage: pavo-sip-relay [--probe-delay MS] LISTEN-PORT UPSTREAM-PORT\n"
                "  Relays SIP datagrams between 127.0.0.1:LISTEN-PORT (0: a free port) and the SIP server on\n"
                "  127.0.0.1:UPSTREAM-PORT, unwrapping what clients send wrapped. Prints \"READY <port>\" when bound.\n"
                "  A client's reachability probe (\"pong <n>\") is answered with its own text, MS milliseconds\n"
                "  later with --probe-delay (0 to 10000; default 0).\n");
}

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    return a;
}

struct Sender {
    sockaddr_in addr{};
    int sock = -1;
    bool wrapped = false;
};

// A client's reachability probe: "pong " and a message number, nothing else.
bool is_probe(const unsigned char* data, ssize_t n)
{
    static constexpr char kPrefix[] = "pong ";
    constexpr ssize_t prefix = sizeof(kPrefix) - 1;
    if (n <= prefix || n > prefix + 10 || memcmp(data, kPrefix, size_t(prefix)) != 0)
        return false;
    for (ssize_t i = prefix; i < n; ++i)
        if (!isdigit(data[i]))
            return false;
    return true;
}

using Clock = std::chrono::steady_clock;

// A probe's answer waiting for its moment.
struct Answer {
    Clock::time_point due;
    sockaddr_in to{};
    std::string text;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    int probe_delay_ms = 0;
    int first = 1;
    if (argc >= 2 && strcmp(argv[1], "--probe-delay") == 0) {
        char* end = nullptr;
        errno = 0;
        const long v = argc >= 3 ? strtol(argv[2], &end, 10) : -1;
        if (argc < 3 || errno != 0 || end == argv[2] || *end != '\0' || v < 0 || v > 10000) {
            fprintf(stderr, "pavo-sip-relay: --probe-delay needs milliseconds from 0 to 10000\n");
            usage(stderr);
            return 64;
        }
        probe_delay_ms = int(v);
        first = 3;
    }
    if (argc - first != 2) {
        usage(stderr);
        return 64;
    }
    const int listen_port = port_argument(argv[first], true);
    const int upstream_port = port_argument(argv[first + 1], false);
    if (listen_port < 0 || upstream_port < 0) {
        fprintf(stderr, "pavo-sip-relay: not a port number: %s\n", listen_port < 0 ? argv[first] : argv[first + 1]);
        usage(stderr);
        return 64;
    }
    signal(SIGTERM, on_signal);
    signal(SIGINT, on_signal);
    const sockaddr_in upstream = loopback(upstream_port);
    const int front = bound_socket(listen_port);
    printf("READY %d\n", bound_port(front));
    fflush(stdout);

    std::map<std::pair<uint32_t, uint16_t>, Sender> senders;
    std::deque<Answer> answers;  // in the order they fall due: one delay for all
    std::vector<unsigned char> buf(65536);
    while (!g_stop) {
        std::vector<pollfd> fds{{front, POLLIN, 0}};
        std::vector<Sender*> owners{nullptr};
        for (auto& [key, sender] : senders) {
            fds.push_back({sender.sock, POLLIN, 0});
            owners.push_back(&sender);
        }
        int wait_ms = 200;
        if (!answers.empty()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(answers.front().due - Clock::now()).count();
            wait_ms = int(std::max<long long>(0, std::min<long long>(wait_ms, left)));
        }
        const int ready = poll(fds.data(), fds.size(), wait_ms);
        for (const auto now = Clock::now(); !answers.empty() && answers.front().due <= now; answers.pop_front())
            sendto(front, answers.front().text.data(), answers.front().text.size(), 0,
                   reinterpret_cast<const sockaddr*>(&answers.front().to), sizeof answers.front().to);
        if (ready <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(fds[i].fd, buf.data(), buf.size() - 1, 0,
                                 reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0)
                continue;
            if (i == 0 && is_probe(buf.data(), n)) {
                answers.push_back({Clock::now() + std::chrono::milliseconds(probe_delay_ms), from,
                                   std::string(reinterpret_cast<const char*>(buf.data()), size_t(n))});
                continue;
            }
            if (i == 0) {
                auto key = std::make_pair(from.sin_addr.s_addr, from.sin_port);
                Sender& s = senders[key];
                if (s.sock < 0) {
                    s.addr = from;
                    s.sock = bound_socket(0);
                    printf("sender %d\n", ntohs(from.sin_port));
                    fflush(stdout);
                }
                int length = int(n), wrapped = 0;
                if (n < 6)
                    continue; // keep-alives end here
                sip_packet_decode(buf.data(), &length, &wrapped, SIP_PACKET_MODE_HEADER);
                if (wrapped && !s.wrapped) {
                    s.wrapped = true;
                    printf("wrapped sender %d\n", ntohs(from.sin_port));
                    fflush(stdout);
                }
                sendto(s.sock, buf.data(), size_t(length), 0,
                       reinterpret_cast<const sockaddr*>(&upstream), sizeof upstream);
            } else {
                Sender* s = owners[i];
                // The wrapper carries nothing longer than SIP_PACKET_MAX_UNWRAP bytes: a
                // longer answer (a 3xx naming many places) goes back plain.
                if (s->wrapped && n + SIP_PACKET_OVERHEAD <= SIP_PACKET_MAX_UNWRAP) {
                    std::vector<unsigned char> out(size_t(n) + 16);
                    int out_len = 0;
                    sip_packet_encode(reinterpret_cast<char*>(buf.data()), int(n), out.data(), &out_len,
                                      SIP_PACKET_MODE_HEADER);
                    sendto(front, out.data(), size_t(out_len), 0,
                           reinterpret_cast<const sockaddr*>(&s->addr), sizeof s->addr);
                } else {
                    sendto(front, buf.data(), size_t(n), 0,
                           reinterpret_cast<const sockaddr*>(&s->addr), sizeof s->addr);
                }
            }
        }
    }
    for (auto& [key, sender] : senders)
        close(sender.sock);
    close(front);
    return 0;
}
