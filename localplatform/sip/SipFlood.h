#pragma once
// An INVITE flood against the whole engine (core, SIP stack, their threads) while a call
// is in progress, all on loopback: a scripted proxy registers the client and answers its
// call, a flooding sender sends INVITEs with new Call-IDs at a fixed rate for a bounded
// time, and a prober sends an OPTIONS every 200 ms (repeated after 500 ms, 1 s... like
// any UDP peer) and times its answer. Shared by the flood test and its benchmark.

#include "engine/api/linphonec.h"
#include "engine/core/linphone_core.h"
#include "engine/mediaengine/recording_media_engine.h"

#include "localplatform/sip/SipTestPeer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace sip_flood {

using Clock = std::chrono::steady_clock;

struct Result {
    bool set_up = false;           // registered and the call connected before the flood
    std::string failure;           // what went wrong in the set-up
    int invites_sent = 0;
    int invites_final = 0;         // INVITEs that got a final answer (>= 200)
    int options_sent = 0;
    int options_answered = 0;
    double options_max_ms = 0;     // answer delay from the first copy sent
    double options_median_ms = 0;
    double client_cpu_s = 0;       // CPU of the engine's threads over flood and drain
    double wall_s = 0;
    long rss_before_kb = 0;
    long rss_peak_kb = 0;
    long rss_after_kb = 0;
    bool call_alive = false;       // still connected after the flood, and hung up with a BYE
};

inline long rss_kb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

inline double cpu_s(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double ms_since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

inline std::vector<engine_event_type>& flood_events()
{
    static std::vector<engine_event_type> v;
    return v;
}
inline std::mutex& flood_lock()
{
    static std::mutex m;
    return m;
}

// The call's SDP, which the flood's INVITEs carry as well.
inline const std::string kCallSdp = "v=0\r\no=p 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                    "m=audio 12010 RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\n"
                                    "a=rtpmap:101 telephone-event/8000\r\n";

// The proxy registers the client, which calls and is answered: the client's port, or what
// went wrong.
inline std::string set_up_call(sip_test::Peer& proxy, int* client_port)
{
    using namespace sip_test;
    auto expect = [&](const std::string& prefix) { return proxy.receive_starting(prefix, 3000); };
    const std::string server = "127.0.0.1:" + std::to_string(proxy.port());
    linphonec_register(server.c_str(), "1001", "e10adc3949ba59abbe56e057f20f883e", "", 1);
    auto reg = expect("REGISTER");
    if (!reg)
        return "no REGISTER";
    *client_port = reg->from_port;
    proxy.reply(response_to(reg->text, 200, "OK", "", "Contact: " + header(reg->text, "Contact") + ";expires=3600\r\n"));
    for (int i = 0; i < 300 && linphonec_get_register_state() != ENGINE_REGISTER_OK; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    linphonec_call("13800138000");
    auto invite = expect("INVITE");
    if (!invite)
        return "no INVITE";
    proxy.reply(response_to(invite->text, 200, "OK", "pr",
                            "Contact: <sip:13800138000@" + server + ">\r\nContent-Type: application/sdp\r\n", kCallSdp));
    if (!expect("ACK"))
        return "no ACK";
    return {};
}

// The flood's n-th INVITE, a new Call-ID each, from the flooder's port.
inline std::string flood_invite(int n, int client_port, int flooder_port, const std::string& body)
{
    const std::string id = std::to_string(n);
    return "INVITE sip:1001@127.0.0.1:" + std::to_string(client_port) + " SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(flooder_port) + ";branch=z9hG4bKfl" + id
           + "\r\nMax-Forwards: 70\r\nFrom: <sip:flood@127.0.0.1>;tag=f" + id
           + "\r\nTo: <sip:1001@127.0.0.1>\r\nCall-ID: flood-" + id
           + "@127.0.0.1\r\nCSeq: 1 INVITE\r\nContact: <sip:flood@127.0.0.1:"
           + std::to_string(flooder_port) + ">\r\nContent-Type: application/sdp\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The prober until `stop_all`: an OPTIONS every 200 ms, repeated after 500 ms, 1 s... as any
// UDP peer does until it is answered; `probes` counts them, `delays` takes each answer's delay
// from the first copy sent.
inline void probe_until(sip_test::Peer& prober, int client_port, const std::atomic<bool>& stop_all, int* probes,
                        std::vector<double>* delays)
{
    using namespace sip_test;
    while (!stop_all) {
        const std::string id = std::to_string(++*probes);
        const std::string m = "OPTIONS sip:1001@127.0.0.1:" + std::to_string(client_port) + " SIP/2.0\r\n"
                              "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(prober.port()) + ";branch=z9hG4bKpr" + id
                              + "\r\nMax-Forwards: 70\r\nFrom: <sip:probe@127.0.0.1>;tag=p" + id
                              + "\r\nTo: <sip:1001@127.0.0.1>\r\nCall-ID: probe-" + id
                              + "@127.0.0.1\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
        const auto start = Clock::now();
        auto next_copy = start + std::chrono::milliseconds(500);
        int interval = 500;
        bool got = false;
        prober.send_plain(m, client_port);
        while (!stop_all && ms_since(start) < 32000) {
            auto d = prober.receive(10);
            if (d && d->text.rfind("SIP/2.0 ", 0) == 0 && header(d->text, "Call-ID") == "probe-" + id + "@127.0.0.1"
                && atoi(d->text.c_str() + 8) >= 200) {
                got = true;
                break;
            }
            if (Clock::now() >= next_copy) {
                prober.send_plain(m, client_port);
                interval = std::min(interval * 2, 4000);
                next_copy = Clock::now() + std::chrono::milliseconds(interval);
            }
        }
        if (got)
            delays->push_back(ms_since(start));
        const auto pause_until = start + std::chrono::milliseconds(200);
        while (!stop_all && Clock::now() < pause_until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The flood's final answers (200 and above) until `stop_all`, one a Call-ID.
inline void count_final_answers(sip_test::Peer& flooder, const std::atomic<bool>& stop_all, std::atomic<int>& finals)
{
    using namespace sip_test;
    std::unordered_set<std::string> answered_ids;
    while (!stop_all) {
        auto d = flooder.receive(50);
        if (!d)
            continue;
        int code = 0;
        if (d->text.rfind("SIP/2.0 ", 0) == 0)
            code = atoi(d->text.c_str() + 8);
        if (code >= 200 && answered_ids.insert(header(d->text, "Call-ID")).second)
            ++finals;
    }
}

// Runs the flood: `rate` INVITEs a second for `seconds`, then `drain_seconds` more with the
// prober still running, and then while answers to the flood are still arriving. The engine is started and ended here (linphonec is process-wide).
inline Result run(int rate, double seconds, double drain_seconds)
{
    using namespace sip_test;
    Result r;
    RecordingMediaEngine engine;
    LinphoneCoreOptions o;
    o.local_ip_probe = "127.0.0.1";
    linphonec_set_core_options(o);
    linphonec_set_media_engine(&engine);
    linphonec_set_event_callback([](engine_event_type type, engine_call_state, const char*, int) {
        std::lock_guard g(flood_lock());
        flood_events().push_back(type);
    });
    linphonec_start(nullptr, "linux", "pavo", "1.0");
    Peer proxy;
    auto finish = [&] {
        linphonec_destroy();
        linphonec_stop_idle();
        linphonec_clear_media_engine();
    };
    auto expect = [&](const std::string& prefix, int ms = 3000) { return proxy.receive_starting(prefix, ms); };

    int client_port = 0;
    r.failure = set_up_call(proxy, &client_port);
    if (!r.failure.empty()) {
        finish();
        return r;
    }
    LinphoneCore* lc = linphonec_core();
    r.set_up = true;

    // The load: a flooder, its answer counter and the prober, each on its own socket.
    Peer flooder, prober;
    std::atomic<bool> stop_flood{false}, stop_all{false};
    std::atomic<int> finals{0}, sent{0};
    std::atomic<double> generator_cpu{0};
    auto add_cpu = [&] {
        double mine = cpu_s(RUSAGE_THREAD);
        double cur = generator_cpu.load();
        while (!generator_cpu.compare_exchange_weak(cur, cur + mine)) {
        }
    };
    const std::string flood_body = kCallSdp;
    std::thread flood([&] {
        const auto start = Clock::now();
        int n = 0;
        while (!stop_flood) {
            const double elapsed = ms_since(start) / 1000.0;
            if (elapsed >= seconds)
                break;
            const int due = int(elapsed * rate);
            for (; n < due; ++n) {
                flooder.send_plain(flood_invite(n, client_port, flooder.port(), flood_body), client_port);
            }
            sent = n;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sent = n;
        add_cpu();
    });
    std::thread counter([&] {
        count_final_answers(flooder, stop_all, finals);
        add_cpu();
    });
    std::vector<double> delays;
    int probes = 0;
    std::thread probe([&] {
        probe_until(prober, client_port, stop_all, &probes, &delays);
        add_cpu();
    });

    r.rss_before_kb = rss_kb();
    r.rss_peak_kb = r.rss_before_kb;
    const double cpu_before = cpu_s(RUSAGE_SELF) - cpu_s(RUSAGE_THREAD);
    const auto t0 = Clock::now();
    while (ms_since(t0) < (seconds + drain_seconds) * 1000.0) {
        r.rss_peak_kb = std::max(r.rss_peak_kb, rss_kb());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // On a busy machine the last answers come later: they are waited for, as long as they
    // keep coming (a second at the most between two) and 10 s more at the most.
    int answered_so_far = finals;
    auto last_answer = Clock::now();
    while (finals < sent && ms_since(last_answer) < 1000 && ms_since(t0) < (seconds + drain_seconds + 10) * 1000.0) {
        if (finals != answered_so_far) {
            answered_so_far = finals;
            last_answer = Clock::now();
        }
        r.rss_peak_kb = std::max(r.rss_peak_kb, rss_kb());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop_flood = true;
    stop_all = true;
    flood.join();
    counter.join();
    probe.join();
    r.wall_s = ms_since(t0) / 1000.0;
    r.client_cpu_s = cpu_s(RUSAGE_SELF) - cpu_s(RUSAGE_THREAD) - cpu_before - generator_cpu.load();
    r.rss_after_kb = rss_kb();
    r.invites_sent = sent;
    r.invites_final = finals;
    r.options_sent = probes;
    r.options_answered = int(delays.size());
    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        r.options_max_ms = delays.back();
        r.options_median_ms = delays[delays.size() / 2];
    }
    // The call goes on: still the current call, and hung up with a BYE that goes out.
    LinphoneCall* call = linphone_core_get_current_call(lc);
    const bool connected = call != nullptr && call->state == LinphoneCallStreamsRunning;
    linphonec_hangup();
    auto bye = expect("BYE", 5000);
    if (bye)
        proxy.reply(response_to(bye->text, 200, "OK"));
    r.call_alive = connected && bye.has_value();
    finish();
    return r;
}

} // namespace sip_flood
