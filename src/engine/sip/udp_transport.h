// The stack's UDP transport: one socket, wrapped datagrams out, wrapped or plain in,
// a plain 4-byte keep-alive. Not thread-safe by itself: the stack calls it under its lock
// (sending) or from its own thread (receiving). Destinations given by name go through the
// transport's resolver (sip_resolver.h), whose thread sends what waited for a lookup.
#pragma once

#include "engine/sip/sip_resolver.h"

#include <osipparser2/osip_message.h>

#include <cstdint>
#include <memory>
#include <string>

// A whole UDP datagram: a longer plain SIP answer (a 3xx naming many places, say) is read
// and judged rather than cut off and lost.
constexpr int UDP_TRANSPORT_RECEIVE_SIZE = 65535;
constexpr int UDP_TRANSPORT_BIND_ATTEMPTS = 21; // the asked port and 20 random ones

struct udp_transport {
    int sock = -1;
    int port = 0;                          // the bound port once open
    int requested_port = 5060;             // 0: let the system choose
    bool ipv6 = false;                     // listen on "::0" instead of "0.0.0.0"
    uint32_t (*random)() = nullptr;        // port draws; the system's random source when null
    std::string port_text;                 // the bound port as text, for Contact rewriting
    sip_resolver::options resolver_options; // family set from `ipv6` when the resolver is made
    std::shared_ptr<sip_resolver> resolver; // made by the first open
};

// Receives a datagram's text (NUL-terminated at `length`) and the sender's numeric address.
using udp_datagram_handler = void (*)(void* user, char* text, int length, const char* host,
                                      int port);

// Binds the socket on the requested port, else on up to 20 random ports 1024..4607.
// 0 or -1 ("eXosip: Cannot bind on port: %i" is logged).
int udp_transport_open(udp_transport* t);
void udp_transport_close(udp_transport* t);

// Reads one datagram when there is one (non-blocking), unwraps it and hands it on.
// Datagrams of fewer than 6 bytes are dropped; a read error re-opens the socket; a
// marked datagram that cannot be unwrapped is logged and dropped. Returns 0 when a
// datagram was read (whatever became of it), 1 when none was waiting, -1 without a socket.
int udp_transport_receive(udp_transport* t, udp_datagram_handler handler, void* user);

// Serialises, wraps and sends a message to host:port: at once to a numeric address or a
// name already known, else once the resolver found the name (the caller never waits on
// the name service). Writes the FLOW line and the ladder entry when sent or handed on.
// 0 when sent or waiting for the name, -1 on failure (no socket, a name that did not
// resolve lately, message too long, send error).
int udp_transport_send(udp_transport* t, osip_message_t* msg, const char* host, int port);

// Sends the 4-byte keep-alive, never wrapped (to a name: once it is known). 0 or -1.
int udp_transport_send_keepalive(udp_transport* t, const char* host, int port);

// Fills a sockaddr for a numeric host; false for names or bad input.
bool udp_transport_resolve(const char* host, int port, struct sockaddr_storage* out,
                           unsigned* out_length);

// The local address that routes toward `probe_host` (no datagram is sent): numeric text
// into `out`, 0, or -1 when there is no route.
int udp_transport_local_address_toward(const char* probe_host, int port, char* out, int size);
