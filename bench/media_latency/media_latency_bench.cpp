// Added one-way latency of our media path, in real time, with a file-like paced device:
//
//  uplink   capture -> RTP out: from the moment the device hands the engine a block
//           holding a click until the RTP packet carrying it leaves (seen on a loopback
//           socket), plus the device period the block waited in the "sound card";
//  downlink RTP in -> playout: from the moment a packet holding a click is sent to our
//           port until the device takes the block holding it for playout, plus one
//           device period until it is heard.
//
// PCMU (payload 0) is used so the click is found in the packets without decoding;
// G.729 would add its 5 ms look-ahead on the uplink. The jitter buffer runs as the
// product sets it (adaptive, 40 ms minimum) on a clean loopback path, so it stays at
// its minimum.
//
//   media_latency_bench [CLICKS] [DEVICE_PERIOD_MS]
#include "cli/Arguments.h"
#include "engine/media/paced_audio_device.h"
#include "engine/media/voice_engine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double now_ms()
{
    return std::chrono::duration<double, std::milli>(clock_type::now().time_since_epoch()).count();
}

int kPeriodMs = 20; // the device period (second argument: 10 or 20)

// Reads silence, or a click block when armed; notes when a loud block is played.
class probe_device final : public paced_audio_device {
public:
    probe_device() : paced_audio_device(nullptr, nullptr, kPeriodMs) {}
    ~probe_device() override { stop_thread(); }
    std::atomic<bool> arm_click{false};
    std::atomic<double> click_read_ms{0};
    std::atomic<double> loud_played_ms{0};

protected:
    int32_t backend_init() override { return 0; }
    bool backend_has_microphone() const override { return true; }
    bool backend_has_speaker() const override { return true; }
    bool read_block(int16_t* block) override
    {
        if (arm_click.exchange(false)) {
            for (size_t i = 0; i < kBlockSamples; ++i)
                block[i] = int16_t(20000 * std::sin(2 * M_PI * 1000 * double(i) / 8000));
            click_read_ms = now_ms();
            return true;
        }
        std::fill(block, block + kBlockSamples, int16_t{0});
        return true;
    }
    void write_block(const int16_t* block) override
    {
        int peak = 0;
        for (size_t i = 0; i < kBlockSamples; ++i)
            peak = std::max(peak, std::abs(int(block[i])));
        if (peak > 4000 && loud_played_ms == 0)
            loud_played_ms = now_ms();
    }
};

int udp_socket(int* port)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    timeval tv{0, 2000};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return s;
}

int free_pair()
{
    for (int tries = 0; tries < 100; ++tries) {
        int p = 0;
        int s = udp_socket(&p);
        close(s);
        if (p % 2 == 0 && p < 65000)
            return p;
    }
    return 42000;
}

uint8_t ulaw(int16_t pcm)
{
    const int bias = 0x84;
    int sign = (pcm >> 8) & 0x80;
    int v = sign ? -int(pcm) : pcm;
    v = std::min(v, 32635) + bias;
    int exponent = 7;
    for (int mask = 0x4000; (v & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (v >> (exponent + 3)) & 0x0f;
    return uint8_t(~(sign | (exponent << 4) | mantissa));
}

struct stats {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    void print(const char* name) const
    {
        if (v.empty()) {
            printf("%-34s no samples\n", name);
            return;
        }
        auto s = v;
        std::sort(s.begin(), s.end());
        double sum = 0;
        for (double x : s)
            sum += x;
        printf("%-34s n=%zu  mean %6.1f ms  median %6.1f ms  p90 %6.1f ms  max %6.1f ms\n", name, s.size(),
               sum / double(s.size()), s[s.size() / 2], s[s.size() * 9 / 10], s.back());
    }
};

// A PCMU packet of 20 ms: silence, or a loud 1 kHz click.
void fillPcmuPacket(uint8_t* pkt, uint16_t seq, uint32_t ts, bool click)
{
    pkt[0] = 0x80;
    pkt[1] = 0;
    pkt[2] = uint8_t(seq >> 8);
    pkt[3] = uint8_t(seq);
    pkt[4] = uint8_t(ts >> 24);
    pkt[5] = uint8_t(ts >> 16);
    pkt[6] = uint8_t(ts >> 8);
    pkt[7] = uint8_t(ts);
    pkt[8] = 0x12;
    pkt[9] = 0x34;
    pkt[10] = 0x56;
    pkt[11] = 0x78;
    for (int i = 0; i < 160; ++i)
        pkt[12 + i] = click ? ulaw(int16_t(20000 * std::sin(2 * M_PI * 1000 * i / 8000.0))) : 0xff;
}

// A channel receiving on `local` and sending PCMU to the peer's port, with no audio processing
// (so that only the media path's own delay is measured), started; -1 when it cannot be set up.
int openPcmuChannel(voice_engine& engine, int local, int peer_port)
{
    const int ch = engine.CreateChannel();
    codec_inst pcmu;
    for (int i = 0; i < engine.NumOfCodecs(); ++i) {
        codec_inst c;
        if (engine.GetCodec(i, &c) == 0 && c.pltype == 0)
            pcmu = c;
    }
    if (ch < 0 || engine.SetLocalReceiver(ch, local, "127.0.0.1") != 0 || engine.SetSendCodec(ch, pcmu) != 0
        || engine.SetSendDestination(ch, peer_port, "127.0.0.1") != 0)
        return -1;
    engine.SetVADStatus(ch, false);
    engine.SetEcStatus(false);
    engine.SetNsStatus(false);
    engine.SetAgcStatus(false);
    engine.StartReceive(ch);
    engine.StartPlayout(ch);
    engine.StartSend(ch);
    return ch;
}

} // namespace

int main(int argc, char** argv)
{
    long clicksArg = 25, periodArg = 20;
    const char* usage = "usage: media_latency_bench [CLICKS] [DEVICE_PERIOD_MS]\n"
                        "  Measures the added one-way latency of the media path in real time over CLICKS clicks\n"
                        "  (default 25, at most 1000) with a device period of 10 or 20 ms (default 20).\n";
    const int done = cli::read_numbers(argc, argv, usage,
                                       {{"CLICKS", 1, 1000, &clicksArg}, {"DEVICE_PERIOD_MS", 10, 20, &periodArg}});
    if (done >= 0)
        return done;
    if (periodArg != 10 && periodArg != 20) {
        fprintf(stderr, "media_latency_bench: DEVICE_PERIOD_MS %ld: expected 10 or 20\n%s", periodArg, usage);
        return 64;
    }
    const int clicks = int(clicksArg);
    kPeriodMs = int(periodArg);
    auto device = std::make_shared<probe_device>();
    voice_engine engine(device);
    if (engine.Init() < 0) {
        fprintf(stderr, "voice engine init failed\n");
        return 1;
    }
    int peer_port = 0;
    const int peer = udp_socket(&peer_port);
    const int local = free_pair();
    const int ch = openPcmuChannel(engine, local, peer_port);
    if (ch < 0) {
        fprintf(stderr, "channel set-up failed\n");
        return 1;
    }

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(local));

    // The peer: sends a steady PCMU stream (a click in one packet when asked) and watches
    // our packets for the click.
    std::atomic<bool> stop{false};
    std::atomic<bool> send_click{false};
    std::atomic<double> click_sent_ms{0};
    std::atomic<double> click_seen_ms{0};
    // Our packets are watched on one thread; the stream is sent on another, on a steady
    // 20 ms cadence (a jittery sender would grow the adaptive buffer).
    std::thread watch_thread([&] {
        uint8_t in[2048];
        while (!stop) {
            const ssize_t n = recv(peer, in, sizeof in, 0);
            if (n > 12 && (in[1] & 0x7f) == 0) {
                for (ssize_t i = 12; i < n; ++i) {
                    const int v = in[i] & 0x7f; // small magnitude byte = loud sample in mu-law
                    if (v < 0x30 && click_seen_ms == 0) {
                        click_seen_ms = now_ms();
                        break;
                    }
                }
            }
        }
    });
    std::thread peer_thread([&] {
        uint16_t seq = 1;
        uint32_t ts = 1000;
        auto next = clock_type::now();
        while (!stop) {
            std::this_thread::sleep_until(next);
            uint8_t pkt[12 + 160];
            const bool click = send_click.exchange(false);
            fillPcmuPacket(pkt, seq, ts, click);
            sendto(peer, pkt, sizeof pkt, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            if (click)
                click_sent_ms = now_ms();
            ++seq;
            ts += 160;
            next += std::chrono::milliseconds(20);
        }
    });

    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the stream settles
    stats up, down;
    for (int k = 0; k < clicks; ++k) {
        click_seen_ms = 0;
        device->arm_click = true;
        send_click = true;
        device->loud_played_ms = 0;
        const double until = now_ms() + 400;
        while (now_ms() < until && (click_seen_ms == 0 || device->loud_played_ms == 0))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (click_seen_ms != 0)
            up.add(click_seen_ms - device->click_read_ms + kPeriodMs);
        if (device->loud_played_ms != 0 && click_sent_ms != 0)
            down.add(device->loud_played_ms - click_sent_ms + kPeriodMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + (k % 5) * 7));
    }
    stop = true;
    peer_thread.join();
    watch_thread.join();
    network_statistics ns;
    engine.GetNetworkStatistics(ch, &ns);
    engine.StopSend(ch);
    engine.StopPlayout(ch);
    engine.StopReceive(ch);
    engine.DeleteChannel(ch);
    engine.Terminate();
    close(peer);

    printf("added one-way latency of the media path (PCMU, %d ms device period, jitter buffer %u ms at the end)\n",
           kPeriodMs, unsigned(ns.currentBufferSize));
    up.print("capture -> RTP out (incl. device):");
    down.print("RTP in -> playout (incl. device):");
    return 0;
}
