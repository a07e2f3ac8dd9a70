#pragma once
// UDP ports on 127.0.0.1 for the peers of the local platform. Other checkouts run their
// own platforms on this machine at the same time, so no port is ever fixed: a port is
// asked of the operating system, and a peer counts as started only once a socket of its
// own holds the port (not merely once somebody does).

#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace localplatform {

class PeerProcess;

// A UDP port on 127.0.0.1 that was free a moment ago (the OS's choice for port 0).
int free_udp_port();

// An even free port whose port + 1 and port + 2 are free too (RTP, RTCP, and sipp's echo
// of both), clear of `taken`.
int free_media_port(std::initializer_list<int> taken);

// "first-last": 64 ports from a free even one, clear of `taken` at the start; empty when
// none is free. For a peer that binds its voice ports only when a call comes, seconds
// after it was told where: by then any socket bound to port 0 may hold a port that was
// free, and a peer given a range picks another within it (baresip and linphonec do).
std::string free_media_range(std::initializer_list<int> taken);

// Ports this process holds on every address until it lets them go, each with its next two
// (where a voice channel binds RTP and RTCP, or steps on to when the port is taken). A test
// that names the exact port the engine must bind holds its table while it sets the call
// up: a port merely free a moment ago may meanwhile be handed to any socket bound to port
// 0 (the test's own SIP peer, another test's), or be held on an address other than
// 127.0.0.1, and the engine would bind elsewhere. A held port stands for one another
// program holds; the one the engine is to bind is let go just before it binds.
class HeldPorts {
public:
    explicit HeldPorts(size_t count);
    ~HeldPorts();
    HeldPorts(const HeldPorts&) = delete;
    HeldPorts& operator=(const HeldPorts&) = delete;

    // The even first ports, in the order they were found; empty when none could be held.
    const std::vector<int>& ports() const { return ports_; }
    // Lets go of `port` and `port` + 1 where this holds them.
    void let_go(int port);

private:
    void let_go_all();

    std::vector<int> ports_;
    std::vector<std::pair<int, int>> held_; // port, socket
};

// True when some process holds the UDP port on 127.0.0.1 or on every address.
bool udp_port_taken(int port);

// True when a process of the group `group` holds a UDP socket bound to `port`.
bool udp_port_held_by_group(int port, pid_t group);

// Waits until `peer` (or one of its workers) has bound the UDP `port`; false when it ended,
// or did not bind within `timeout_ms` (another process holding the port does not count).
bool wait_port_bound(int port, PeerProcess& peer, int timeout_ms = 8000);

// Moves this process (the calling thread, and whatever it starts later) into a network
// namespace of its own: loopback up, and a default route over it, so that a peer client
// that wants a network (linphonec, baresip) finds one and every packet stays on
// 127.0.0.0/8. Done once per process; empty on success, else why (it needs root).
std::string enter_loopback_namespace();

} // namespace localplatform
