/*
 * Gives tests a UDP endpoint on loopback. The constructor binds to port 0, so the system picks a
 * free port, which port() reports. Arriving datagrams wait in the socket's buffer until drain()
 * collects them, and send_to() sends from the same bound port.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace media_test {

// A plain UDP socket on loopback that records what arrives and can send anything.
class udp_peer {
public:
    udp_peer()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~udp_peer() { ::close(fd_); }
    int port() const { return port_; }

    std::vector<std::vector<uint8_t>> drain()
    {
        std::vector<std::vector<uint8_t>> out;
        uint8_t buf[2048];
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, sizeof(buf), MSG_DONTWAIT);
            // Stops once nothing is waiting, or on an error. An empty datagram gives n = 0 and is
            // kept as an empty vector.
            if (n < 0)
                break;
            out.emplace_back(buf, buf + n);
        }
        return out;
    }

    void send_to(int port, const uint8_t* data, size_t len)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::sendto(fd_, data, len, 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace media_test
