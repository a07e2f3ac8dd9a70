// Feeds arbitrary RTP and RTCP datagrams (plain and compact) into a voice channel
// through its real sockets, and runs the channel's receive side over them.
//
// Input: one byte of settings, then datagrams, each a byte of kind and a byte of
// length followed by that many bytes. The kind's bit 4 sends the datagram from a
// stranger's address rather than the far end's. The same entry point serves libFuzzer (see
// CMakeLists.txt here) and the seeded driver that CI runs.

#include "engine/media/codec_db.h"
#include "engine/media/compact_header.h"
#include "engine/media/media_clock.h"
#include "engine/media/voice_channel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct fuzz_rig {
    fuzz_rig() : clock(std::make_shared<manual_media_clock>()), channel(0, nullptr, clock)
    {
        sender = ::socket(AF_INET, SOCK_DGRAM, 0);
        sink = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(sink, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        ::getsockname(sink, reinterpret_cast<sockaddr*>(&a), &len);
        const int sink_port = ntohs(a.sin_port);
        for (int p = 30000 + (::getpid() % 1000) * 20; p < 65000 && port < 0; p += 2)
            if (channel.SetLocalReceiver(p, "127.0.0.1") == 0)
                port = p;
        channel.SetSendDestination(sink_port, "127.0.0.1");
        codec_inst g729;
        ACMCodecDB::Codec(ACMCodecDB::CodecId("G729", 8000, 1), &g729);
        channel.SetSendCodec(g729, nullptr);
        channel.SetPacketTimeoutNotification(true, 1);
        channel.SetRxNsStatus(true, kNsHighSuppression);
        channel.StartReceive();
        channel.StartPlayout();
        channel.StartSend();
    }
    ~fuzz_rig()
    {
        ::close(sender);
        ::close(sink);
    }
    // From the call's far end (the sink, which the channel sends to), or from a stranger.
    void send(bool from_far_end, int to_port, const uint8_t* data, size_t len)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(to_port));
        ::sendto(from_far_end ? sink : sender, data, len, 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    void drain_sink()
    {
        uint8_t buf[2048];
        while (::recv(sink, buf, sizeof(buf), MSG_DONTWAIT) > 0) {
        }
    }

    std::shared_ptr<manual_media_clock> clock;
    voice_channel channel;
    int sender = -1, sink = -1, port = -1;
};

fuzz_rig& rig()
{
    static fuzz_rig r;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz_rig& r = rig();
    if (r.port < 0)
        return 0;
    const uint8_t settings = data[0];
    compact_set_packet_mode(settings & 1);
    size_t pos = 1;
    int16_t block[80];
    int16_t mic[80];
    for (int i = 0; i < 80; ++i)
        mic[i] = static_cast<int16_t>((i * 37 + settings) * 101);
    while (pos + 2 <= size) {
        const uint8_t kind = data[pos];
        const size_t len = data[pos + 1] + ((kind & 0x80) ? 256u : 0u);
        pos += 2;
        const size_t take = len < size - pos ? len : size - pos;
        r.send((kind & 0x10) == 0, (kind & 1) ? r.port + 1 : r.port, data + pos, take);
        pos += take;
        // Let time pass now and then, so that the jitter buffer, concealment and the
        // receive time-out all run.
        const int blocks = (kind >> 1) & 3;
        for (int b = 0; b <= blocks; ++b) {
            r.clock->advance_ms(10);
            r.channel.get_playout(block, 80);
            r.channel.process_capture(mic, 80, (kind & 8) != 0);
        }
    }
    call_statistics stats;
    r.channel.GetRTCPStatistics(&stats);
    remote_rtcp_data remote;
    r.channel.GetRemoteRTCPData(&remote);
    network_statistics net;
    r.channel.GetNetworkStatistics(&net);
    r.drain_sink();
    compact_set_packet_mode(0);
    return 0;
}
