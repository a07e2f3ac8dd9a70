// Call set-up timings through CallManager and the whole engine (SIP core, Conductor, voice
// engine on a file device), against a scripted proxy on loopback:
//
//  - from CallManager::sp_call_phone to the INVITE on the wire;
//  - from the 200 (with its SDP) sent to the first RTP packet of ours that arrives.
//
//   call_setup_bench [CALLS]   (default 20)
#include "call/CallManager.h"
#include "cli/Arguments.h"
#include "engine/api/linphonec.h"
#include "engine/conductor/conductor.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/wav_file.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/sip/SipTestPeer.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace sip_test;

// Milliseconds on a clock that never steps back, so a change of the system time cannot bend a
// measurement. The zero point is arbitrary: only the difference of two readings means anything.
double now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Waits for a datagram starting with `prefix`, keeping the main thread's queue moving
// (the engine's event thread hands the ring tone's stop to it and waits).
std::optional<Datagram> await(Peer& peer, const std::string& prefix, int timeout_ms = 3000)
{
    // The deadline is checked between polls, so a turn of the event loop that runs long delays the
    // timeout by as much.
    const double until = now_ms() + timeout_ms;
    while (now_ms() < until) {
        QCoreApplication::processEvents();
        auto d = peer.receive(1);
        // rfind with position 0 can match only at the very start, so this is a prefix test. A
        // datagram that fails it is dropped for good, which is how the ACK disappears while main
        // waits for the BYE.
        if (d && d->text.rfind(prefix, 0) == 0)
            return d;
    }
    return std::nullopt;
}

// Takes the samples by value, so the sort leaves the caller's order alone. The ranks are plain
// indexes: with 20 samples the median is v[10], the 11th smallest, and the p90 is v[18], the 19th.
// A single sample serves as every figure.
void print(const char* name, std::vector<double> v)
{
    // Without this return, an empty list would divide by zero and read past the vector.
    if (v.empty()) {
        printf("%-36s no samples\n", name);
        return;
    }
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v)
        sum += x;
    printf("%-36s n=%zu  mean %6.2f ms  median %6.2f ms  p90 %6.2f ms  max %6.2f ms\n", name, v.size(),
           sum / double(v.size()), v[v.size() / 2], v[v.size() * 9 / 10], v.back());
}

} // namespace

int main(int argc, char** argv)
{
    long calls = 20;
    const int done = cli::read_numbers(argc, argv,
                                       "usage: call_setup_bench [CALLS]\n"
                                       "  Times CALLS calls (default 20, at most 10000) through CallManager against a\n"
                                       "  scripted proxy on loopback: sp_call_phone to INVITE, and 200 to our first RTP.\n",
                                       {{"CALLS", 1, 10000, &calls}});
    // A negative result means go on; anything else is the exit status.
    if (done >= 0)
        return done;
    QCoreApplication app(argc, argv);

    // A looping tone as the microphone, so that packets flow from the first period.
    const std::string dir = localplatform::make_run_dir("pavo-call-setup");
    if (dir.empty()) {
        fprintf(stderr, "call_setup_bench: cannot make a folder under $TMPDIR or /tmp\n");
        return 1;
    }
    const std::string tone = dir + "/tone.wav";
    std::vector<int16_t> pcm(8000);
    // One second at 8000 samples a second holds exactly 440 whole periods, so the loop's end meets
    // its start without a jump.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
    wav_write(tone, 8000, 1, pcm);
    Conductor::options co;
    // The path is captured by copy, and each call of the factory builds a device of its own.
    co.device_factory = [tone] {
        file_audio_device::options o;
        o.input_path = tone;
        o.loop_input = true;
        return std::make_shared<file_audio_device>(o);
    };
    co.bind_ip = "127.0.0.1";
    Conductor::SetOptions(co);
    LinphoneCoreOptions lo;
    lo.local_ip_probe = "127.0.0.1";
    linphonec_set_core_options(lo);

    // Signalling and voice arrive on separate sockets, so waiting for a SIP message never swallows
    // an RTP packet.
    Peer proxy, media;
    CallManager& cm = CallManager::shareInstance();
    cm.setPlatform("linux");
    cm.setName("pavo");
    cm.setVersion("1.0");
    cm.sp_start();
    cm.setServer_addr(QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
    cm.setUserId("1001");
    cm.setUserPwd("e10adc3949ba59abbe56e057f20f883e");
    cm.setUserDisplay(QString());
    cm.sp_register_login();
    auto reg = await(proxy, "REGISTER");
    if (!reg) {
        fprintf(stderr, "no REGISTER\n");
        return 1;
    }
    // The first REGISTER is accepted without a challenge, so the password is not put to the test
    // here.
    proxy.reply(response_to(reg->text, 200, "OK"));
    // The 200 takes effect only while events are processed, hence the polling, for 3 s at most.
    for (double until = now_ms() + 3000; !cm.sp_is_registered() && now_ms() < until;)
        QCoreApplication::processEvents();

    std::vector<double> to_invite, to_rtp;
    for (long k = 0; k < calls; ++k) {
        const double t0 = now_ms();
        cm.sp_call_phone(QStringLiteral("13800138000"));
        auto invite = await(proxy, "INVITE");
        const double t_invite = now_ms();
        // Leaving the loop, not the program, still shuts the engine down and prints the samples
        // gathered so far.
        if (!invite) {
            fprintf(stderr, "no INVITE\n");
            break;
        }
        to_invite.push_back(t_invite - t0);
        // This answer carries the media peer's port and picks G.729 as the voice codec, so our RTP
        // goes to that socket.
        const std::string sdp = "v=0\r\no=p 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                "m=audio "
                                + std::to_string(media.port())
                                + " RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\na=rtpmap:101 telephone-event/8000\r\n";
        // Empties the socket of packets left from the previous call. It has to come before the
        // 200, or a late one would count as this call's first packet.
        while (media.receive(0)) {
        }
        proxy.reply(response_to(invite->text, 200, "OK", "b" + std::to_string(k),
                                "Contact: <sip:1@127.0.0.1:" + std::to_string(proxy.port())
                                    + ">\r\nContent-Type: application/sdp\r\n",
                                sdp));
        // Read once the 200 has been handed over, so building and sending it is not counted.
        const double t200 = now_ms();
        bool got = false;
        for (double until = t200 + 2000; now_ms() < until && !got;) {
            QCoreApplication::processEvents();
            auto d = media.receive(1);
            // An RTP header has at least 12 bytes, and its top two bits hold version 2: 0x80 &
            // 0xc0 gives 0x80 and passes, while a first byte of 0x00 fails.
            if (d && d->bytes.size() >= 12 && (d->bytes[0] & 0xc0) == 0x80) { // voice or comfort noise
                to_rtp.push_back(now_ms() - t200);
                got = true;
            }
        }
        // A silent call adds no sample, so the RTP line may show a smaller n than the INVITE line.
        if (!got)
            fprintf(stderr, "call %ld: no RTP within 2 s\n", k);
        cm.sp_hangup_call();
        if (auto bye = await(proxy, "BYE"))
            proxy.reply(response_to(bye->text, 200, "OK"));
        // For 150 ms the engine finishes the call and late datagrams are thrown away, so they do
        // not spill into the next call's timing.
        for (double until = now_ms() + 150; now_ms() < until;) {
            QCoreApplication::processEvents();
            proxy.receive(1);
        }
    }
    cm.sp_destory();
    linphonec_stop_idle();
    // With an error_code the removal reports failure as a value, not an exception, and the timings
    // below are still printed.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (ec)
        fprintf(stderr, "could not remove %s: %s\n", dir.c_str(), ec.message().c_str());
    print("sp_call_phone -> INVITE on the wire:", to_invite);
    print("200 sent -> first RTP packet out:", to_rtp);
    return 0;
}
