#pragma once
// Small helpers shared by everything that stands up the local SIP platform (kamailio behind
// our relay, sipp): free loopback ports, waiting for a peer to bind, config templating.

#include "PeerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

namespace interop {

// A UDP port on 127.0.0.1 that was free a moment ago.
inline int free_udp_port()
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

inline bool udp_port_taken(int port)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool taken = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
    close(s);
    return taken;
}

// Waits until `p` has bound `port`; false when it died or did not bind in time.
inline bool wait_port_taken(int port, PeerProcess& p, int ms = 8000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (udp_port_taken(port))
            return true;
        if (!p.running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string replace_all(std::string s, const std::string& from, const std::string& to)
{
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

// kamailio's module folder: Debian puts it under the multiarch folder.
inline std::string kamailio_modules()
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

// An even free port whose port + 2 is free too (sipp echoes RTP on both), clear of `taken`.
inline int free_media_port(std::initializer_list<int> taken)
{
    int media = free_udp_port();
    for (int tries = 0; tries < 50; ++tries) {
        bool clear = media % 2 == 0 && !udp_port_taken(media + 2);
        for (int t : taken)
            clear = clear && media != t && media + 2 != t;
        if (clear)
            break;
        media = free_udp_port();
    }
    return media;
}

// kamailio (registrar and proxy with digest authentication, in-memory location) behind our
// unwrapping relay, on distinct free loopback ports; `sipp_port` is kept for the called party.
struct RelayedRegistrar {
    int kport = 0, rport = 0, sipp_port = 0;
    PeerProcess kamailio, relay;

    // Writes `dir`/kamailio.cfg from `cfg_template` (`edit` may change it) and starts both
    // peers. Empty on success, else what went wrong with the peer's log.
    std::string start_registrar(const std::string& dir, const std::string& cfg_template,
                                const std::string& relay_path, const std::string& md5_password,
                                const std::function<std::string(std::string)>& edit = {})
    {
        kport = free_udp_port();
        do
            rport = free_udp_port();
        while (rport == kport);
        do
            sipp_port = free_udp_port();
        while (sipp_port == kport || sipp_port == rport);

        const std::string modules = kamailio_modules();
        if (modules.empty())
            return "kamailio's modules are not installed (scripts/bootstrap)";
        std::string cfg = read_file(cfg_template);
        cfg = replace_all(cfg, "@KPORT@", std::to_string(kport));
        cfg = replace_all(cfg, "@RPORT@", std::to_string(rport));
        cfg = replace_all(cfg, "@SIPP_PORT@", std::to_string(sipp_port));
        cfg = replace_all(cfg, "@PASSWORD@", md5_password);
        cfg = replace_all(cfg, "@MPATH@", modules);
        if (edit)
            cfg = edit(cfg);
        std::ofstream(dir + "/kamailio.cfg") << cfg;
        if (!kamailio.start({"kamailio", "-DD", "-E", "-f", dir + "/kamailio.cfg", "-Y", dir, "-m", "32", "-M", "4",
                             "-n", "1"},
                            dir + "/kamailio.log", dir)
            || !wait_port_taken(kport, kamailio))
            return "kamailio did not start:\n" + kamailio.log();
        if (!relay.start({relay_path, std::to_string(rport), std::to_string(kport)}, dir + "/relay.log", dir)
            || !wait_port_taken(rport, relay))
            return "the relay did not start:\n" + relay.log();
        return {};
    }

    void stop_registrar()
    {
        relay.stop();
        kamailio.stop();
    }
};

} // namespace interop
