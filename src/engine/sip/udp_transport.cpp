/*
 * Carries SIP messages over one non-blocking UDP socket. Opening binds the socket and lends its
 * descriptor to the resolver, which sends the messages; closing takes it back first. Sending
 * serialises and encodes a message, passes the bytes to the resolver and then traces it, while
 * receiving decodes a datagram and calls the handler before it returns. Both fail with -1 until an
 * open has succeeded, and a read error re-opens the socket, so the port can change during use.
 */
#include "engine/sip/udp_transport.h"

#include "engine/sip/sip_log.h"
#include "engine/sip/sip_packet.h"
#include "engine/sip/sip_random.h"
#include "engine/sip/sip_trace.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int bind_one(const udp_transport* t, int port)
{
    struct addrinfo hints{};
    hints.ai_family = t->ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    // Host and port are both numeric, so getaddrinfo does no name lookup here and cannot wait on
    // the network.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    struct addrinfo* list = nullptr;
    if (getaddrinfo(t->ipv6 ? "::0" : "0.0.0.0", service, &hints, &list) != 0)
        return -1;
    int sock = -1;
    for (auto* ai = list; ai != nullptr; ai = ai->ai_next) {
        sock = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (sock < 0)
            continue;
        if (ai->ai_family == AF_INET6) {
            // Without this option an IPv6 wildcard socket may also claim the IPv4 port, depending
            // on the system's setting.
            int on = 1;
            setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        }
        if (bind(sock, ai->ai_addr, ai->ai_addrlen) == 0)
            break;
        close(sock);
        // Matters after the last address: the number of a closed descriptor would otherwise be
        // returned as a bound socket.
        sock = -1;
    }
    freeaddrinfo(list);
    return sock;
}

// Needed when port 0 was asked for, as only the system then knows the number it picked. Returns 0
// when the system does not tell.
int bound_port(int sock)
{
    struct sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return 0;
    if (ss.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
}

} // namespace

bool udp_transport_resolve(const char* host, int port, struct sockaddr_storage* out,
                           unsigned* out_length)
{
    return sip_resolver::numeric(host, port, AF_UNSPEC, out, out_length);
}

int udp_transport_open(udp_transport* t)
{
    if (t == nullptr)
        return -1;
    // Closing first turns a repeated open into a re-open; the old socket would otherwise still
    // hold the port.
    udp_transport_close(t);
    int port = t->requested_port < 0 ? 5060 : t->requested_port;
    for (int attempt = 0; attempt < UDP_TRANSPORT_BIND_ATTEMPTS; ++attempt) {
        // The first attempt takes the asked port, later ones a draw. The mask leaves at most 3583,
        // so the ports stay within 1024 to 4607: a draw of 5 gives 1029.
        if (attempt > 0)
            port = 1024 + static_cast<int>((t->random ? t->random() : sip_random_u32()) & 0xDFF);
        int sock = bind_one(t, port);
        if (sock < 0)
            continue;
        t->sock = sock;
        t->port = port == 0 ? bound_port(sock) : port;
        t->port_text = std::to_string(t->port);
        // The resolver outlives a close and only gets the new descriptor on a re-open, so a later
        // change of ipv6 or resolver_options does not reach it.
        if (!t->resolver) {
            sip_resolver::options o = t->resolver_options;
            o.family = t->ipv6 ? AF_INET6 : AF_INET;
            t->resolver = std::make_shared<sip_resolver>(o);
        }
        t->resolver->set_socket(sock);
        return 0;
    }
    sip_log(SIP_LOG_ERROR, "eXosip: Cannot bind on port: %i\n", port);
    return -1;
}

void udp_transport_close(udp_transport* t)
{
    if (t != nullptr && t->sock >= 0) {
        // The resolver has to let go of the descriptor before it is closed, since the system may
        // give the same number to the next file or socket opened.
        if (t->resolver)
            t->resolver->set_socket(-1);
        close(t->sock);
        t->sock = -1;
    }
}

int udp_transport_receive(udp_transport* t, udp_datagram_handler handler, void* user)
{
    if (t == nullptr || t->sock < 0)
        return -1;
    // One buffer per thread, reused by each call, so a handler must copy text it wants to keep.
    // The extra byte leaves room for the terminator when a datagram fills the whole receive size.
    static thread_local std::vector<unsigned char> storage(UDP_TRANSPORT_RECEIVE_SIZE + 1);
    unsigned char* buf = storage.data();
    struct sockaddr_storage from{};
    socklen_t from_len = sizeof from;
    ssize_t n = recvfrom(t->sock, buf, UDP_TRANSPORT_RECEIVE_SIZE, 0,
                         reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n < 0) {
        // Nothing was waiting, or a signal came first. The socket is still usable, so it is kept
        // and the caller can try again later.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 1;
        sip_log(SIP_LOG_ERROR, "Could not read socket\n");
        // The new socket may land on another port. If the open fails, sock stays -1 and the next
        // receive returns -1.
        udp_transport_open(t);
        return 0;
    }
    // Empty datagrams and 4-byte keep-alives end here too and never reach the handler.
    if (n < 6) {
        sip_log(SIP_LOG_DEBUG, "Dummy SIP message received\n");
        return 0;
    }
    // Whatever the unwrapping made of it (plain text, or a datagram left as it arrived: too
    // long to unwrap, or a length field that does not fit) goes to the parser.
    int length = static_cast<int>(n);
    int wrapped = 0;
    sip_packet_decode(buf, &length, &wrapped, SIP_PACKET_MODE_HEADER);
    buf[length] = 0;
    char host[NI_MAXHOST];
    // The numeric form avoids a reverse name lookup, which could block the receiving thread.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&from), from_len, host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) != 0)
        std::snprintf(host, sizeof host, "127.0.0.1");
    int port = from.ss_family == AF_INET6
                   ? ntohs(reinterpret_cast<sockaddr_in6*>(&from)->sin6_port)
                   : ntohs(reinterpret_cast<sockaddr_in*>(&from)->sin_port);
    if (handler != nullptr)
        handler(user, reinterpret_cast<char*>(buf), length, host, port);
    return 0;
}

int udp_transport_send(udp_transport* t, osip_message_t* msg, const char* host, int port)
{
    if (t == nullptr || t->sock < 0 || msg == nullptr || !t->resolver)
        return -1;
    if (host == nullptr || *host == 0 || port <= 0 || port > 65535) {
        sip_log(SIP_LOG_ERROR, "Message sent: (to dest=%s:%i) failure\n", host ? host : "", port);
        return -1;
    }
    char* text = nullptr;
    size_t length = 0;
    if (osip_message_to_str(msg, &text, &length) != 0 || text == nullptr)
        return -1;
    // Checked before encoding because the output buffer below has a fixed size. From here on the
    // serialised text must be freed on every way out.
    if (length > static_cast<size_t>(SIP_PACKET_MAX_TEXT)) {
        sip_log(SIP_LOG_ERROR, "Message of %zu bytes is too long to send to %s:%i\n", length, host,
                port);
        osip_free(text);
        return -1;
    }
    if (sip_log_enabled(SIP_LOG_MESSAGE))
        sip_log(SIP_LOG_MESSAGE, "Message sent: (to dest=%s:%i)\n%s\n", host, port, sip_log_redact(text).c_str());
    unsigned char out[SIP_PACKET_SEND_BUFFER];
    std::memset(out, 0, sizeof out);
    int out_length = 0;
    sip_packet_encode(text, static_cast<int>(length), out, &out_length, SIP_PACKET_MODE_HEADER);
    osip_free(text);
    // Only an outright failure stops here. A message still waiting for its name lookup goes on to
    // be traced and is reported as 0, like one already sent.
    if (t->resolver->send(host, port, out, static_cast<size_t>(out_length)) == sip_resolver::result::failed) {
        sip_log(SIP_LOG_ERROR, "Message sent: (to dest=%s:%i) failure\n", host, port);
        return -1;
    }
    sip_trace_sent(msg);
    return 0;
}

int udp_transport_send_keepalive(udp_transport* t, const char* host, int port)
{
    if (t == nullptr || t->sock < 0 || !t->resolver)
        return -1;
    struct sockaddr_storage to{};
    unsigned to_len = 0;
    // A name that is not yet known gives -1 and no keep-alive goes out; nothing is queued here for
    // later.
    if (!t->resolver->address(host, port, &to, &to_len))
        return -1;
    ssize_t sent = sendto(t->sock, SIP_KEEPALIVE_DATAGRAM, sizeof SIP_KEEPALIVE_DATAGRAM, 0,
                          reinterpret_cast<sockaddr*>(&to), to_len);
    return sent == static_cast<ssize_t>(sizeof SIP_KEEPALIVE_DATAGRAM) ? 0 : -1;
}

int udp_transport_local_address_toward(const char* probe_host, int port, char* out, int size)
{
    if (out == nullptr || size <= 0)
        return -1;
    struct sockaddr_storage to{};
    unsigned to_len = 0;
    if (!udp_transport_resolve(probe_host, port, &to, &to_len))
        return -1;
    int sock = socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return -1;
    int rc = -1;
    // Connecting a UDP socket sends nothing. It makes the system choose a route, and with it the
    // local address that getsockname then reads. The unspecified IPv4 address counts as no answer,
    // although it has by then been written to out.
    if (connect(sock, reinterpret_cast<sockaddr*>(&to), to_len) == 0) {
        struct sockaddr_storage local{};
        socklen_t len = sizeof local;
        if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &len) == 0
            && getnameinfo(reinterpret_cast<sockaddr*>(&local), len, out,
                           static_cast<socklen_t>(size), nullptr, 0, NI_NUMERICHOST) == 0
            && std::strcmp(out, "0.0.0.0") != 0)
            rc = 0;
    }
    close(sock);
    return rc;
}
