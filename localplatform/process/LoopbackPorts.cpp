/*
 * Finds UDP ports by binding sockets and letting the kernel choose, and tells who holds one by
 * matching socket inodes from /proc/net against the descriptors of a group's processes. The free_
 * functions close their probe sockets before returning, so their answer can be out of date at
 * once; HeldPorts keeps its sockets open instead. The wait for a peer polls that same inode match.
 */
#include "localplatform/process/LoopbackPorts.h"

#include "localplatform/process/PeerProcess.h"
#include "localplatform/process/ProcessTable.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace localplatform {

namespace {

// A UDP socket bound to `port` on `host` (port 0: the OS's choice, written to `bound`);
// -1 when the port is taken there.
int bound_udp(in_addr_t host, int port, int* bound = nullptr)
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(host);
    a.sin_port = htons(uint16_t(port));
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(s);
        return -1;
    }
    if (bound != nullptr)
        *bound = ntohs(a.sin_port);
    return s;
}

// Socket inodes bound to the UDP `port` (IPv4 and IPv6), from the kernel's tables.
std::set<unsigned long> socket_inodes(int port)
{
    std::set<unsigned long> inodes;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line)) {
            // "  sl  local_address rem_address st tx_queue rx_queue tr tm->when retrnsmt uid timeout inode"
            std::istringstream fields(line);
            // The two queue sizes form one field, joined by a colon, and so do the two timer
            // values, which makes the inode the tenth field.
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout
                  >> inode))
                continue;
            const size_t colon = local.rfind(':');
            if (colon == std::string::npos)
                continue;
            // The port is the hexadecimal number after the colon: an address ending in :1F90 is
            // port 8080. Inode 0 belongs to no open descriptor.
            if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == port && inode != 0)
                inodes.insert(inode);
        }
    }
    return inodes;
}

bool process_holds_inode(pid_t pid, const std::set<unsigned long>& inodes)
{
    const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(fd_dir.c_str());
    if (dir == nullptr)
        return false;
    bool held = false;
    while (dirent* e = readdir(dir)) {
        // readlink writes no terminator; the zeroed buffer and the byte kept back supply it.
        char target[64] = {};
        const std::string link = fd_dir + "/" + e->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        unsigned long inode = 0;
        if (n > 0 && std::sscanf(target, "socket:[%lu]", &inode) == 1 && inodes.count(inode) != 0) {
            held = true;
            break;
        }
    }
    closedir(dir);
    return held;
}

} // namespace

int free_udp_port()
{
    int port = -1;
    const int s = bound_udp(INADDR_LOOPBACK, 0, &port);
    if (s >= 0)
        close(s);
    return port;
}

// A holder on the wildcard address makes this bind fail as well. Failing to make a socket at all
// also counts as taken.
bool udp_port_taken(int port)
{
    const int s = bound_udp(INADDR_LOOPBACK, port);
    if (s >= 0)
        close(s);
    return s < 0;
}

int free_media_port(std::initializer_list<int> taken)
{
    // For example, 40000 passes if 40001 and 40002 are free too and none of the three is in
    // `taken`. After 200 candidates without a match the answer is -1.
    for (int tries = 0; tries < 200; ++tries) {
        const int media = free_udp_port();
        if (media <= 0 || media % 2 != 0 || media + 2 > 65535)
            continue;
        bool clear = !udp_port_taken(media + 1) && !udp_port_taken(media + 2);
        for (int t : taken)
            clear = clear && t != media && t != media + 1 && t != media + 2;
        if (clear)
            return media;
    }
    return -1;
}

std::string free_media_range(std::initializer_list<int> taken)
{
    const int first = free_media_port(taken);
    if (first <= 0)
        return {};
    // 40000 gives "40000-40064", and 65500 is cut to "65500-65535". Only the first three ports
    // were checked.
    return std::to_string(first) + "-" + std::to_string(std::min(first + 64, 65535));
}

// The sockets of a found group stay open during the search, so the kernel cannot offer the same
// ports again.
HeldPorts::HeldPorts(size_t count)
{
    for (int tries = 0; tries < 1000 && ports_.size() < count; ++tries) {
        int port = 0;
        const int first = bound_udp(INADDR_ANY, 0, &port);
        if (first < 0)
            continue;
        const int second = port % 2 == 0 && port + 2 <= 65535 ? bound_udp(INADDR_ANY, port + 1) : -1;
        const int third = second >= 0 ? bound_udp(INADDR_ANY, port + 2) : -1;
        // An odd first port or a taken neighbour ends here: third is -1, and whatever was bound is
        // closed before the next try.
        if (third < 0) {
            for (int s : {first, second})
                if (s >= 0)
                    close(s);
            continue;
        }
        ports_.push_back(port);
        held_.insert(held_.end(), {{port, first}, {port + 1, second}, {port + 2, third}});
    }
    // All or nothing: a caller gets `count` ports or an empty list.
    if (ports_.size() < count) {
        ports_.clear();
        let_go_all();
    }
}

HeldPorts::~HeldPorts() { let_go_all(); }

// Port + 2 stays held and ports_ keeps its entry: let_go(40000) closes 40000 and 40001, not 40002.
void HeldPorts::let_go(int port)
{
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->first == port || it->first == port + 1) {
            close(it->second);
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
}

void HeldPorts::let_go_all()
{
    for (const auto& [port, s] : held_)
        close(s);
    // Emptied because the destructor runs this again after a search that failed, and a second
    // close could hit a descriptor number reused since.
    held_.clear();
}

bool udp_port_held_by_group(int port, pid_t group)
{
    const std::set<unsigned long> inodes = socket_inodes(port);
    if (inodes.empty() || group <= 0)
        return false;
    for (const GroupProcess& p : group_processes(group))
        if (process_holds_inode(p.pid, inodes))
            return true;
    return false;
}

bool wait_port_bound(int port, PeerProcess& peer, int timeout_ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
        // Asked first, so that a peer that died ends the wait at once instead of at the timeout.
        if (!peer.running())
            return false;
        if (udp_port_held_by_group(port, peer.group()))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string enter_loopback_namespace()
{
    // The static runs the setup on the first call only; later calls get the same answer, a failure
    // included, without another try.
    static const std::string result = [] {
        if (unshare(CLONE_NEWNET) != 0)
            return std::string("no network namespace of our own (needs root): ") + strerror(errno);
        // A new namespace starts with its loopback down, and the route needs the device up, so the
        // order matters.
        for (const char* cmd : {"ip link set lo up", "ip route add default dev lo src 127.0.0.2"})
            if (std::system(cmd) != 0)
                return std::string("failed: ") + cmd;
        return std::string();
    }();
    return result;
}

} // namespace localplatform
