#pragma once
// kamailio as registrar and proxy (digest authentication, in-memory location) behind our
// unwrapping relay, on loopback ports chosen at run time: what the client uses as its
// voice proxy. The called party (sipp, say) is started by the user on `sipp_port`, where
// kamailio sends every authenticated INVITE.

#include "localplatform/process/PeerProcess.h"

#include <functional>
#include <string>
#include <vector>

namespace localplatform {

// kamailio's module folder (Debian puts it below the multiarch folder); empty when
// kamailio is not installed.
std::string kamailio_modules();

struct RelayedRegistrar {
    int kport = 0;     // kamailio
    int rport = 0;     // the relay: the address clients register with
    int sipp_port = 0; // kept for the called party
    // kamailio's control socket (JSON-RPC over Unix datagrams, the owner's alone).
    std::string rpc_socket;
    PeerProcess kamailio, relay;
    // A second way in, in front of the same kamailio: set before start_registrar (0 or
    // more), a relay that answers the clients' reachability probes this many milliseconds
    // late, a proxy further away than the first (`slow_rport`; kamailio takes it as its own
    // address too). Below 0: none.
    int slow_probe_delay_ms = -1;
    int slow_rport = 0;
    int slow_kport = 0;  // kamailio's own port for that proxy
    PeerProcess slow_relay;
    // While kamailio is stopped: a socket that holds its port, so that no other program on
    // the machine (a parallel test's ephemeral socket, say) takes it before the restart.
    // It never reads, so what the relay sends meanwhile goes unanswered, as with kamailio down.
    int held_port_fd = -1;
    // The called party's port, held from kamailio's start (whose configuration names it)
    // until the called party is started, so that nobody takes it meanwhile.
    int held_sipp_fd = -1;

    RelayedRegistrar() = default;
    RelayedRegistrar(const RelayedRegistrar&) = delete;
    RelayedRegistrar& operator=(const RelayedRegistrar&) = delete;
    ~RelayedRegistrar();

    // Writes `dir`/kamailio.cfg from the template (`edit` may change the text; the password
    // is the MD5 of the account's password, as the client sends it) and starts the relay and
    // kamailio. Empty on success, else what went wrong, with the peer's log.
    std::string start_registrar(const std::string& dir, const std::string& md5_password,
                                const std::function<std::string(std::string)>& edit = {});
    void stop_registrar();
    // Stops kamailio alone (the relay stays: what the client sends is then lost, as with a
    // registrar that went down), and starts it again on the same port with the
    // configuration written by start_registrar in `dir`. Empty on success, else why.
    void stop_kamailio();
    std::string restart_kamailio(const std::string& dir);
    // Calls a method of kamailio's control interface with text parameters (a configuration
    // that loads htable can take "htable.sets" {table, key, value}, say). Empty on success,
    // else why (kamailio not running, no answer within 3 s, an error answered).
    std::string rpc(const std::string& method, const std::vector<std::string>& params);

    // Starts the called party: `argv` (sipp ... -p <sipp_port> ...) in `dir`, its output in
    // `log`, and waits until it holds `sipp_port`. Empty on success, else why, with its log.
    std::string start_called_party(PeerProcess& peer, const std::vector<std::string>& argv, const std::string& log,
                                   const std::string& dir);
    // Lets `sipp_port` go for a called party started otherwise (start_called_party does it).
    void release_called_party_port();
};

} // namespace localplatform
