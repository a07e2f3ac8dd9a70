/*
 * Sends one ICMP echo request and sorts the outcome into a reply, no reply or no means of probing.
 * The host is resolved first, then a socket is opened, the eight-byte request is built,
 * checksummed and sent, and a loop reads packets until one matches or the deadline passes. Whether
 * the socket is raw decides how a packet is read: only then is there an IP header to skip and an
 * id to compare. A host that cannot be resolved and a send that fails both count as no reply.
 */
#include "platform/IcmpPinger.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Adds the data up as big-endian 16-bit words, an odd last byte counting as a high byte, folds the
// carries back in and inverts the sum. With id 0x1234 and sequence 1 the request's words are
// 0x0800, 0, 0x1234 and 1, which sum to 0x1A35 and give 0xE5CA.
quint16 checksum(const unsigned char* data, size_t len)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < len; i += 2)
        sum += quint32(data[i] << 8 | data[i + 1]);
    if (len & 1)
        sum += quint32(data[len - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

bool resolveHost(const QString& host, sockaddr_in* out, QString* detail)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* res = nullptr;
    const int rc = getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &res);
    if (rc != 0 || !res) {
        if (detail)
            *detail = QString("cannot resolve %1: %2").arg(host, QString::fromUtf8(gai_strerror(rc)));
        return false;
    }
    // The AF_INET hint makes the result an IPv4 address, so this copy size fits. Only the first
    // address found is used.
    std::memcpy(out, res->ai_addr, sizeof(sockaddr_in));
    freeaddrinfo(res);
    return true;
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

IcmpPinger::Result IcmpPinger::echo(const QString& host, int timeoutMs, QString* detail)
{
    sockaddr_in addr{};
    if (!resolveHost(host, &addr, detail))
        return Result::NoReply;

    Fd s;
    bool raw = false;
    s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s.fd < 0) {
        s.fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (s.fd < 0) {
        if (detail)
            *detail = QString("no ICMP socket: %1").arg(QString::fromUtf8(std::strerror(errno)));
        return Result::CannotProbe;
    }

    std::random_device rd;
    const quint16 id = quint16(rd());
    const quint16 seq = quint16(rd());
    unsigned char packet[8] = {ICMP_ECHO, 0, 0, 0, quint8(id >> 8), quint8(id), quint8(seq >> 8), quint8(seq)};
    // Computed while the two checksum bytes are still zero, and stored high byte first to match
    // how the words were read.
    const quint16 sum = checksum(packet, sizeof packet);
    packet[2] = quint8(sum >> 8);
    packet[3] = quint8(sum);
    if (::sendto(s.fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        if (detail)
            *detail = QString("send failed: %1").arg(QString::fromUtf8(std::strerror(errno)));
        return Result::NoReply;
    }

    // The clock starts after the lookup and the send, so neither counts against the timeout.
    // Packets that do not match use up the time left instead of starting it afresh.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{s.fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        unsigned char buf[1500];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t got = ::recvfrom(s.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (got <= 0)
            continue;
        const unsigned char* icmp = buf;
        size_t len = size_t(got);
        if (raw) {  // a raw socket hands over the IP header too
            // The low four bits give the header length in 32-bit words: 5 means 20 bytes, so at
            // least 28 must have arrived.
            const size_t ihl = size_t(buf[0] & 0x0F) * 4;
            if (len < ihl + 8)
                continue;
            icmp += ihl;
            len -= ihl;
        }
        if (len < 8 || from.sin_addr.s_addr != addr.sin_addr.s_addr)
            continue;
        if (icmp[0] != ICMP_ECHOREPLY)
            continue;  // our own request seen on loopback, or other traffic
        const quint16 rseq = quint16(icmp[6] << 8 | icmp[7]);
        const quint16 rid = quint16(icmp[4] << 8 | icmp[5]);
        // The unprivileged socket rewrites the id and filters replies by it itself.
        if (rseq != seq || (raw && rid != id))
            continue;
        if (detail)
            *detail = QString("reply from %1").arg(QString::fromLatin1(inet_ntoa(from.sin_addr)));
        return Result::Reply;
    }
    if (detail)
        *detail = QString("no reply within %1 ms").arg(timeoutMs);
    return Result::NoReply;
}
