/*
 * Builds a SIP set-up on loopback from child processes: one or two relays come up first, because
 * the ports they report go into the configuration kamailio is then started with. Between those
 * steps plain UDP sockets hold the ports promised to a program that is not running yet, and each
 * is closed just before its program starts. The functions that can fail return an empty string on
 * success and a readable reason otherwise.
 */
#include "localplatform/sip/RelayedRegistrar.h"

#include "localplatform/LocalPlatform.h"
#include "localplatform/process/LoopbackPorts.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace localplatform {

namespace {

// kamailio in the foreground on the configuration written in `dir`, with little memory.
std::vector<std::string> kamailio_argv(const std::string& dir)
{
    return {"kamailio", "-DD", "-E", "-f", dir + "/kamailio.cfg", "-Y", dir, "-m", "32", "-M", "4", "-n", "1"};
}

// Leaves -1 behind, so releasing twice does nothing. The stop, restart, called-party and
// destructor paths rely on this, as more than one of them may release the same socket.
void release_port(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// A UDP socket bound to 127.0.0.1:`port`, or -1.
int hold_port(int port)
{
    // Close-on-exec keeps programs executed later from inheriting the socket; a copy in one of
    // them would keep the port taken after it is closed here.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof(at)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Looks one folder below /usr/lib first (/usr/lib/x86_64-linux-gnu/kamailio/modules/, say), then
// in /usr/lib itself; tm.so marks a usable folder. With the error code a missing /usr/lib gives an
// empty range instead of an exception. The path ends in a slash.
std::string kamailio_modules()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib", ec)) {
        const fs::path candidate = entry.path() / "kamailio" / "modules";
        if (fs::exists(candidate / "tm.so", ec))
            return candidate.string() + "/";
    }
    return fs::exists("/usr/lib/kamailio/modules/tm.so", ec) ? "/usr/lib/kamailio/modules/" : "";
}

std::string RelayedRegistrar::start_registrar(const std::string& dir, const std::string& md5_password,
                                              const std::function<std::string(std::string)>& edit)
{
    const std::string modules = kamailio_modules();
    if (modules.empty())
        return "kamailio's modules are not installed (scripts/bootstrap)";
    const std::string cfg_template = read_file(kamailio_config_template());
    if (cfg_template.empty())
        return "cannot read " + kamailio_config_template();

    // A port asked of the OS may be taken by someone else before kamailio binds it: then
    // kamailio ends, and another pair of ports is tried.
    std::string why;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Each attempt begins from nothing: processes and held ports of the one before, or of an
        // earlier start, are let go, and slow_rport returns to 0, which the configuration step
        // below tests.
        stop_registrar();
        kport = free_udp_port();
        // kport is only a number so far, with no socket of this object on it, so the same port
        // could be offered again.
        do
            sipp_port = free_udp_port();
        while (sipp_port == kport);
        held_sipp_fd = hold_port(sipp_port);
        // The second proxy reaches kamailio on a port of its own, which names that proxy in
        // what kamailio writes (Record-Route, Via): a dialog stays on the proxy it began on.
        slow_kport = 0;
        // A delay of 0 still asks for the second proxy. Without one slow_kport stays 0, and the
        // checks after kamailio's start then skip it.
        if (slow_probe_delay_ms >= 0)
            do
                slow_kport = free_udp_port();
            while (slow_kport == kport || slow_kport == sipp_port);

        // The relay binds a port of the OS's choice itself and names it.
        if (!relay.start({relay_program(), "0", std::to_string(kport)}, dir + "/relay.log", dir))
            return "cannot start " + relay_program();
        const std::string ready = relay.wait_log_line("READY ", 8000);
        // "READY 40123" gives 40123 after the six characters of the prefix; no line, on time-out
        // or an early end, gives 0 and is refused below.
        rport = ready.empty() ? 0 : std::atoi(ready.c_str() + 6);
        if (rport <= 0)
            return "the relay did not start:\n" + relay.log();
        if (slow_probe_delay_ms >= 0) {
            if (!slow_relay.start({relay_program(), "--probe-delay", std::to_string(slow_probe_delay_ms), "0",
                                   std::to_string(slow_kport)},
                                  dir + "/relay-slow.log", dir))
                return "cannot start " + relay_program();
            const std::string slow = slow_relay.wait_log_line("READY ", 8000);
            slow_rport = slow.empty() ? 0 : std::atoi(slow.c_str() + 6);
            if (slow_rport <= 0)
                return "the second relay did not start:\n" + slow_relay.log();
        }

        std::string cfg = cfg_template;
        cfg = replace_all(cfg, "@KPORT@", std::to_string(kport));
        cfg = replace_all(cfg, "@RPORT@", std::to_string(rport));
        if (slow_rport > 0) {
            const std::string alias = "alias=\"127.0.0.1:" + std::to_string(rport) + "\"\n";
            cfg = replace_all(cfg, alias,
                              alias + "listen=udp:127.0.0.1:" + std::to_string(slow_kport) + " advertise 127.0.0.1:" +
                                  std::to_string(slow_rport) + "\nalias=\"127.0.0.1:" + std::to_string(slow_rport) + "\"\n");
        }
        cfg = replace_all(cfg, "@SIPP_PORT@", std::to_string(sipp_port));
        cfg = replace_all(cfg, "@PASSWORD@", md5_password);
        // The control socket in the run folder; a folder whose path is too long for a
        // socket's address gets one in the temporary folder.
        rpc_socket = dir + "/kamailio_rpc.sock";
        // The path needs room for its closing zero, so a length equal to the array's is already
        // too long: with 108 bytes, 107 characters fit. Process id and port in the other name keep
        // parallel runs apart.
        if (rpc_socket.size() >= sizeof(sockaddr_un::sun_path))
            rpc_socket = (std::filesystem::temp_directory_path() /
                          ("pavo-kamailio-" + std::to_string(getpid()) + "-" + std::to_string(kport) + ".sock"))
                             .string();
        cfg = replace_all(cfg, "@RPC_SOCKET@", rpc_socket);
        cfg = replace_all(cfg, "@MPATH@", modules);
        // Runs last, so the caller's function sees the text with the ports, password and paths
        // filled in.
        if (edit)
            cfg = edit(cfg);
        // The stream is a temporary that is flushed and closed at the end of this statement,
        // before kamailio reads the file.
        std::ofstream(dir + "/kamailio.cfg") << cfg;
        if (!kamailio.start(kamailio_argv(dir), dir + "/kamailio.log", dir))
            return "cannot start kamailio";
        if (wait_port_bound(kport, kamailio) && (slow_kport == 0 || wait_port_bound(slow_kport, kamailio)))
            return {};
        // Taken before the next attempt stops kamailio and starts over; after the fourth failure
        // the caller gets the last attempt's log.
        why = "kamailio did not start:\n" + kamailio.log();
        if (!udp_port_taken(kport) && (slow_kport == 0 || !udp_port_taken(slow_kport)))
            break; // not a lost port: trying again would fail the same way
    }
    stop_registrar();
    return why;
}


// Closes the held sockets only; the child processes are stopped by the destructors of the
// PeerProcess members, which run after this body.
RelayedRegistrar::~RelayedRegistrar()
{
    release_port(held_port_fd);
    release_port(held_sipp_fd);
}

// May be called when nothing was started or after a partial start: the port releases accept -1 and
// the socket file is removed only if a path was set.
void RelayedRegistrar::stop_registrar()
{
    release_port(held_port_fd);
    release_port(held_sipp_fd);
    relay.stop();
    slow_relay.stop();
    slow_rport = 0;
    kamailio.stop();
    if (!rpc_socket.empty()) {
        std::error_code ec;
        std::filesystem::remove(rpc_socket, ec);
    }
}

void RelayedRegistrar::stop_kamailio()
{
    kamailio.stop();
    // The hold can succeed only once kamailio has let the port go, hence after the stop. A second
    // call keeps the socket it already has instead of overwriting its descriptor.
    if (kport > 0 && held_port_fd < 0)
        held_port_fd = hold_port(kport);
}

// Reuses the kamailio.cfg already in the folder, so the ports and the control socket's path stay
// as they were and the relays need no change. The output goes to a second log, which leaves the
// first run's log readable.
std::string RelayedRegistrar::restart_kamailio(const std::string& dir)
{
    if (kport <= 0)
        return "kamailio was never started";
    kamailio.stop();
    // The port was held for kamailio while it was down (someone else may have taken it in the
    // moment between its end and the hold: then the start below says so).
    release_port(held_port_fd);
    if (!kamailio.start(kamailio_argv(dir), dir + "/kamailio-again.log", dir))
        return "cannot start kamailio";
    if (wait_port_bound(kport, kamailio))
        return {};
    return "kamailio did not start again on port " + std::to_string(kport) + ":\n" + kamailio.log();
}

// Sends one datagram and waits for one back. Parameters go out as JSON strings: method
// "htable.sets" with t, k and v becomes "params":["t","k","v"].
std::string RelayedRegistrar::rpc(const std::string& method, const std::vector<std::string>& params)
{
    if (!kamailio.running() || rpc_socket.empty())
        return "kamailio is not running";
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    if (rpc_socket.size() >= sizeof(to.sun_path))
        return "the control socket's path is too long";
    std::memcpy(to.sun_path, rpc_socket.c_str(), rpc_socket.size() + 1);

    // JSON strings: quotes, backslashes and control characters escaped.
    const auto quoted = [](const std::string& text) {
        std::string out = "\"";
        // Unsigned, so that bytes of 0x80 and above (UTF-8 text) do not turn negative and fall
        // under the control characters; they pass unchanged.
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += char(c);
            } else if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += char(c);
            }
        }
        return out + "\"";
    };
    std::string request = R"({"jsonrpc":"2.0","method":)" + quoted(method) + R"(,"params":[)";
    for (size_t i = 0; i < params.size(); ++i)
        request += (i ? "," : "") + quoted(params[i]);
    request += R"(],"id":1})";

    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::string("no socket: ") + std::strerror(errno);
    // An address of the kernel's choice (abstract, nothing left on disk) for the answer.
    sa_family_t family = AF_UNIX;
    std::string why;
    // The socket needs an address of its own, or kamailio would have nowhere to send the answer.
    // Passing the family alone as the address makes Linux choose one.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&family), sizeof(family)) != 0)
        why = std::string("cannot bind the answer's address: ") + std::strerror(errno);
    else if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) < 0)
        why = "kamailio's control socket refused the request: " + std::string(std::strerror(errno));
    if (why.empty()) {
        pollfd p{fd, POLLIN, 0};
        char answer[2048];
        const int ready = poll(&p, 1, 3000);
        // A time-out and a failed poll both end as -1. An answer longer than 2047 bytes loses its
        // tail, as the rest of a datagram is dropped.
        const ssize_t n = ready > 0 ? recv(fd, answer, sizeof(answer) - 1, 0) : -1;
        if (n <= 0)
            why = "kamailio did not answer " + method;
        else if (const std::string text(answer, size_t(n)); text.find("\"error\"") != std::string::npos ||
                                                              text.find("\"result\"") == std::string::npos)
            why = "kamailio refused " + method + ": " + text;
    }
    // Failures after the socket was opened come through here too, so the descriptor is closed once
    // on each path.
    close(fd);
    return why;
}

std::string RelayedRegistrar::start_called_party(PeerProcess& peer, const std::vector<std::string>& argv,
                                                 const std::string& log, const std::string& dir)
{
    // The hold must go first, or the called party could not bind sipp_port.
    release_called_party_port();
    if (!peer.start(argv, log, dir))
        return "cannot start " + (argv.empty() ? std::string("the called party") : argv[0]);
    if (!wait_port_bound(sipp_port, peer)) {
        // The log is copied into the reason before the process is stopped. On success the process
        // keeps running and stopping it is left to the owner of `peer`.
        const std::string why = "the called party did not take port " + std::to_string(sipp_port) + ":\n" + peer.log();
        peer.stop();
        return why;
    }
    return {};
}

void RelayedRegistrar::release_called_party_port() { release_port(held_sipp_fd); }

} // namespace localplatform
