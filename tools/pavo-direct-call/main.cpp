// pavo-direct-call: a real direct call on this machine, through CallManager.
//
// It starts a local test platform on loopback only (kamailio as registrar and proxy
// behind the unwrapping relay, sipp answering with G.729 and echoing the RTP), registers,
// calls a number, plays a speech (or tone) file through the file audio device, records
// what comes back, hangs up, and prints the events, the call's duration, the estimated
// listening quality (MOS) and what the returned audio holds. Every process it starts,
// it stops (by its own process group).
//
//   pavo-direct-call [--input WAV | --tone HZ] [--text TEXT] [--seconds S] [--number N]
//                    [--password PLAIN] [--far-hangup-ms MS] [--tick-ms MS] [--keep DIR]
//                    [--room-echo DB[@MS]]
//
// Exit status: 0 when the call connected, audio came back and the call ended cleanly;
// 3 registration refused; 4 the call failed; 5 no audio came back; 2 the platform
// could not start; 64 usage.
#include "call/CallManager.h"
#include "cli/Arguments.h"
#include "engine/api/linphonec.h"
#include "engine/conductor/conductor.h"
#include "engine/conductor/mirn_engine.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/wav_file.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/LoopbackPorts.h"
#include "localplatform/sip/RelayedRegistrar.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMetaObject>

#include <arpa/inet.h>
#include <signal.h>
#include <sys/resource.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace localplatform;

constexpr const char* kAccountPassword = "123456"; // the local registrar's test account

enum Exit { kOk = 0, kPlatform = 2, kRegisterFailed = 3, kCallFailed = 4, kNoAudio = 5, kUsage = 64 };

// Runs a helper program to its end; true when it exited 0.
bool run_helper(const std::vector<std::string>& argv, const std::string& dir, const std::string& log)
{
    PeerProcess p;
    return p.start(argv, log, dir) && p.wait_exit(30000) == 0;
}

// kamailio behind the unwrapping relay, and sipp as the called party echoing RTP.
struct LocalPlatform : RelayedRegistrar {
    std::string dir;
    int sipp_media = 0;
    PeerProcess sipp;

    bool start(const std::string& scenario, std::string* why)
    {
        const QByteArray md5 = QCryptographicHash::hash(kAccountPassword, QCryptographicHash::Md5).toHex();
        *why = start_registrar(dir, md5.toStdString());
        if (!why->empty())
            return false;
        sipp_media = free_media_port({kport, rport, sipp_port});
        *why = start_called_party(sipp,
                                  {"sipp", "-sf", scenario, "-i", "127.0.0.1", "-p", std::to_string(sipp_port), "-mp",
                                   std::to_string(sipp_media), "-rtp_echo", "-m", "1", "-nostdin", "-timeout", "120s",
                                   "-timeout_error", "-trace_err", "-error_file", dir + "/sipp_err.log"},
                                  dir + "/sipp.log", dir);
        return why->empty();
    }

    void stop()
    {
        sipp.stop();
        stop_registrar();
    }
};

// The platform of the running call, stopped also when we are interrupted: its processes
// run in process groups of their own, so a terminal's Ctrl-C does not reach them.
std::mutex g_platform_lock;
LocalPlatform* g_platform = nullptr;

struct Options {
    std::string input;
    double tone_hz = 0;
    std::string text = "Hello. This is a direct call through the local voice platform. One, two, three, four, five.";
    double seconds = 0; // 0: the input's length plus two seconds
    std::string number = "13800138000";
    std::string password = kAccountPassword;
    int far_hangup_ms = 0;
    int tick_ms = 3000;
    std::string keep;
    std::string far_codec = "g729";
    room_echo room;  // the file device as speakers in a room, or a headset
};

// What the echoing far end answers with: G.729, or AMR in either payload form (our offer
// has it bandwidth-efficient under 107; an octet-aligned answer comes under 108).
struct FarCodec {
    const char* name;
    const char* payload;
    const char* attributes;
};
constexpr FarCodec kFarCodecs[] = {
    {"g729", "18", "a=rtpmap:18 G729/8000\na=fmtp:18 annexb=no"},
    {"amr", "107", "a=rtpmap:107 AMR/8000"},
    {"amr-octet-aligned", "108", "a=rtpmap:108 AMR/8000\na=fmtp:108 octet-align=1"},
};

const FarCodec* far_codec_named(const std::string& name)
{
    for (const FarCodec& c : kFarCodecs)
        if (name == c.name)
            return &c;
    return nullptr;
}

// What the call screen would see: the four notifications, in order, with their time.
struct EventLog {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::pair<std::string, int>> seen;
    QElapsedTimer clock;

    void add(const QString& name, int reason, const QString& desc)
    {
        printf("[%6.3f s] %s reason=%d desc=%s\n", clock.elapsed() / 1000.0, qPrintable(name), reason,
               qPrintable(desc));
        fflush(stdout);
        std::lock_guard g(lock);
        seen.emplace_back(name.toStdString(), reason);
        cv.notify_all();
    }
    bool has(const std::string& name)
    {
        std::lock_guard g(lock);
        for (auto& s : seen)
            if (s.first == name)
                return true;
        return false;
    }
    // Waits until one of `names` was posted; its name, or empty on time-out.
    std::string wait_any(const std::vector<std::string>& names, int ms)
    {
        std::unique_lock g(lock);
        std::string hit;
        cv.wait_for(g, std::chrono::milliseconds(ms), [&] {
            for (auto& s : seen)
                for (auto& n : names)
                    if (s.first == n) {
                        hit = n;
                        return true;
                    }
            return false;
        });
        return hit;
    }
};

EventLog* g_events = nullptr;
std::atomic<bool> g_ended_by_engine{false};

void log_handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    const bool call = ctx.category != nullptr && strcmp(ctx.category, "pavo.call") == 0;
    if (call) {
        if (msg.startsWith(QStringLiteral("event_type = 5")))
            g_ended_by_engine = true;
        printf("[%6.3f s]   engine: %s\n", g_events ? g_events->clock.elapsed() / 1000.0 : 0.0, qPrintable(msg));
        fflush(stdout);
    } else if (type != QtDebugMsg) {
        fprintf(stderr, "%s\n", qPrintable(msg));
    }
}

struct AudioReport {
    bool ok = false;
    double sent_rms = 0, returned_rms = 0;
    double returned_dbfs = -120;
    double delay_ms = -1;
    double correlation = 0;
    double dominant_hz = 0;
};

double goertzel_rms(const int16_t* pcm, size_t n, double freq)
{
    const double w = 2.0 * std::numbers::pi * freq / 8000.0, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s = pcm[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt(2.0 * (s1 * s1 + s2 * s2 - c * s1 * s2)) / double(n);
}

// Compares what was played with what came back: level, the delay at which the two
// correlate best (the round trip through our media path and the echo), and for a tone
// its frequency.
AudioReport analyse(const std::string& sent_path, const std::string& back_path)
{
    AudioReport r;
    wav_audio sent, back;
    if (!wav_read(sent_path, sent) || !wav_read(back_path, back) || back.samples.empty())
        return r;
    auto rms = [](const int16_t* p, size_t n) {
        double e = 0;
        for (size_t i = 0; i < n; ++i)
            e += double(p[i]) * p[i];
        return n ? std::sqrt(e / double(n)) : 0.0;
    };
    r.sent_rms = rms(sent.samples.data(), sent.samples.size());
    // Envelopes in 5 ms windows (40 samples) make the search cheap and robust to the codec.
    auto envelope = [](const std::vector<int16_t>& s) {
        std::vector<double> e;
        for (size_t i = 0; i + 40 <= s.size(); i += 40) {
            double a = 0;
            for (size_t k = 0; k < 40; ++k)
                a += std::abs(double(s[i + k]));
            e.push_back(a / 40);
        }
        return e;
    };
    const auto es = envelope(sent.samples), eb = envelope(back.samples);
    double best = -1;
    int best_lag = -1;
    for (int lag = 0; lag < 400 && size_t(lag) < eb.size(); ++lag) { // up to 2 s
        double sxy = 0, sxx = 0, syy = 0;
        double mx = 0, my = 0;
        size_t n = std::min(es.size(), eb.size() - size_t(lag));
        if (n < 100)
            break;
        for (size_t i = 0; i < n; ++i) {
            mx += es[i];
            my += eb[i + size_t(lag)];
        }
        mx /= double(n);
        my /= double(n);
        for (size_t i = 0; i < n; ++i) {
            const double x = es[i] - mx, y = eb[i + size_t(lag)] - my;
            sxy += x * y;
            sxx += x * x;
            syy += y * y;
        }
        const double c = sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
        if (c > best) {
            best = c;
            best_lag = lag;
        }
    }
    r.correlation = best;
    r.delay_ms = best_lag * 5.0;
    // The level and frequency of the returned audio over the part that echoes the input.
    const size_t from = size_t(std::max(0, best_lag)) * 40;
    const size_t n = std::min(sent.samples.size(), back.samples.size() > from ? back.samples.size() - from : 0);
    if (n > 0) {
        r.returned_rms = rms(back.samples.data() + from, n);
        r.returned_dbfs = r.returned_rms > 0 ? 20 * std::log10(r.returned_rms / 32768.0) : -120;
        double bp = 0;
        for (double f = 100; f < 3900; f += 10) {
            const double p = goertzel_rms(back.samples.data() + from, std::min<size_t>(n, 8000), f);
            if (p > bp) {
                bp = p;
                r.dominant_hz = f;
            }
        }
    }
    r.ok = true;
    return r;
}

void usage(FILE* to)
{
    fprintf(to, "usage: pavo-direct-call [--input WAV | --tone HZ] [--text TEXT] [--seconds S] [--number N]\n"
                "                        [--password PLAIN] [--far-hangup-ms MS] [--tick-ms MS] [--keep DIR]\n"
                "                        [--room-echo DB[@MS]]\n"
                "  Places a real direct call through the local platform on loopback (kamailio behind the\n"
                "  relay, sipp echoing the voice) and reports the events, duration, MOS and returned audio.\n"
                "  --input WAV        what to say (any format sox reads); default: speech made with espeak-ng\n"
                "  --tone HZ          bursts of a tone (20 to 3900 Hz) instead\n"
                "  --text TEXT        the sentence spoken by default\n"
                "  --seconds S        how long to talk (default: the input's length plus 2 s)\n"
                "  --number N         the number called (default 13800138000)\n"
                "  --password PLAIN   the account's password (the local registrar knows 123456)\n"
                "  --far-hangup-ms MS the far end hangs up MS after answering\n"
                "  --tick-ms MS       the media statistics period (default 3000)\n"
                "  --keep DIR         keep the recordings and logs in DIR\n"
                "  --far-codec C      what the far end answers with: g729 (default), amr (bandwidth-\n"
                "                     efficient) or amr-octet-aligned\n"
                "  --room-echo DB@MS  our microphone also hears our speaker through a room: DB down (-3 to\n"
                "                     -80) MS after playout (20 to 150, default 40), and the room's\n"
                "                     reflections; without it a headset, whose microphone hears nothing of it\n"
                "  Files go to a folder under $TMPDIR (or /tmp), removed after a good call.\n");
}

// What we say into `input`: a given file, a tone, or speech made here. False when the
// given file is not audio.
bool make_input(const Options& opt, const std::string& dir, const std::string& input)
{
    if (!opt.input.empty()) {
        if (!run_helper({"sox", opt.input, "-r", "8000", "-c", "1", "-b", "16", input}, dir, dir + "/sox.log")) {
            fprintf(stderr, "cannot read %s as audio\n", opt.input.c_str());
            return false;
        }
    } else if (opt.tone_hz > 0) {
        // Bursts of unequal lengths, so that the echo's delay has one clear answer.
        const int pattern_ms[] = {300, 200, 150, 350, 250, 100, 400, 250, 200, 300, 150, 350};
        std::vector<int16_t> pcm;
        bool on = true;
        for (int ms : pattern_ms) {
            for (int i = 0; i < ms * 8; ++i) {
                const double t = double(pcm.size()) / 8000.0;
                pcm.push_back(on ? int16_t(std::lround(12000 * std::sin(2 * std::numbers::pi * opt.tone_hz * t))) : 0);
            }
            on = !on;
        }
        wav_write(input, 8000, 1, pcm);
    } else {
        const std::string raw = dir + "/speech-raw.wav";
        if (!run_helper({"espeak-ng", "-v", "en", "-s", "150", "-w", raw, opt.text}, dir, dir + "/espeak.log")
            || !run_helper({"sox", raw, "-r", "8000", "-c", "1", "-b", "16", input, "gain", "-n", "-6"}, dir,
                           dir + "/sox.log"))
            run_helper({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", input, "synth", "3", "sine", "1000", "vol",
                        "0.5"},
                       dir, dir + "/sox.log");
    }
    return true;
}

// The far end's script: echoing with G.729, with the codec asked for, or hanging up.
std::string far_scenario(const Options& opt, const std::string& dir)
{
    std::string scenario = sip_scenario("uas_echo.xml");
    if (const FarCodec* far = far_codec_named(opt.far_codec); far != nullptr && opt.far_codec != "g729") {
        scenario = dir + "/uas_echo_codec.xml";
        std::ofstream(scenario) << replace_all(
            replace_all(read_file(sip_scenario("uas_echo_codec.xml.in")), "@PAYLOAD@", far->payload), "@ATTRIBUTES@",
            far->attributes);
    }
    if (opt.far_hangup_ms > 0) {
        scenario = dir + "/uas_hangup.xml";
        std::ofstream(scenario) << replace_all(read_file(sip_scenario("uas_hangup.xml.in")), "@HOLD_MS@",
                                               std::to_string(opt.far_hangup_ms));
    }
    return scenario;
}

// Our side: the voice engine on the file device, the engine library, CallManager.
CallManager& start_our_side(const Options& opt, const LocalPlatform& platform, const std::string& input,
                            const std::string& output)
{
    Conductor::options co;
    co.device_factory = [input, output, room = opt.room] {
        file_audio_device::options o;
        o.input_path = input;
        o.output_path = output;
        o.room = room;
        return std::make_shared<file_audio_device>(o);
    };
    co.bind_ip = "127.0.0.1";
    co.tick_ms = opt.tick_ms;
    Conductor::SetOptions(co);
    LinphoneCoreOptions lo;
    lo.local_ip_probe = "127.0.0.1";
    linphonec_set_core_options(lo);

    CallManager& cm = CallManager::shareInstance();
    cm.setPlatform(QStringLiteral("linux"));
    cm.setName(QStringLiteral("pavo"));
    cm.setVersion(QStringLiteral("1.0"));
    if (!cm.sp_start())
        fprintf(stderr, "the engine reported a start failure; going on\n");
    cm.setServer_addr(QStringLiteral("127.0.0.1:%1").arg(platform.rport));
    cm.setUserId(QStringLiteral("1001"));
    cm.setUserPwd(QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(opt.password), QCryptographicHash::Md5).toHex()));
    cm.setUserDisplay(QString());
    return cm;
}

// How the call went.
struct CallOutcome {
    int status = kOk;
    double duration_s = 0, mos = 0, call_cpu_percent = 0, max_rss_mb = 0;
    bool mos_valid = false;
};

// Talks until the far end hangs up or our time is over, and hangs up; statistics before
// the end.
void talk(CallManager& cm, EventLog& events, double hold_s, CallOutcome& out)
{
    if (Conductor* c = Conductor::Instance()) {
        const codec_inst codec = c->current_send_codec();
        printf("call codec: %s/%d\n", codec.plname, codec.pltype);
    }
    QElapsedTimer talking;
    talking.start();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::string end;
    const int hold_ms = int(hold_s * 1000);
    end = events.wait_any({"callFailed"}, hold_ms);
    MediaStatistics stats{};
    if (auto* e = cm.mediaEngine(); e != nullptr && e->GetStatistics(&stats) == 0 && stats.groups[0].valid) {
        out.mos = stats.groups[0].mean;
        out.mos_valid = true;
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto cpu_s = [](const rusage& r) {
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    out.call_cpu_percent = 100.0 * (cpu_s(after) - cpu_s(before)) / std::max(0.001, talking.elapsed() / 1000.0);
    out.max_rss_mb = double(after.ru_maxrss) / 1024.0;
    if (end.empty()) {
        cm.sp_hangup_call();
    }
    out.duration_s = talking.elapsed() / 1000.0;
    // The engine's end event for our own hang-up (no notification: code 0).
    QElapsedTimer w;
    w.start();
    while (!g_ended_by_engine && w.elapsed() < 3000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// As the call screen does: the first call registers, then poll every 0.2 s; then the call.
CallOutcome place_call(CallManager& cm, EventLog& events, const std::string& number_text, double hold_s)
{
    CallOutcome out;
    const QString number = QString::fromStdString(number_text);
    cm.sp_call_phone(number);
    QElapsedTimer wait;
    wait.start();
    while (!cm.sp_is_registered() && !events.has("callRegisterFailed") && !events.has("callFailed")
           && wait.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!cm.sp_is_registered()) {
        out.status = kRegisterFailed;
        return out;
    }
    QElapsedTimer placed;
    placed.start();
    cm.sp_call_phone(number);
    const std::string got = events.wait_any({"callConnect", "callFailed"}, 15000);
    if (got != "callConnect")
        out.status = kCallFailed;
    else
        talk(cm, events, hold_s, out);
    return out;
}

// The summary lines; the run's exit status.
int summarise(const Options& opt, EventLog& events, const CallOutcome& call, const std::string& input,
              const std::string& output, int sipp_exit)
{
    printf("\n--- summary ---\n");
    printf("events:");
    {
        std::lock_guard g(events.lock);
        for (auto& s : events.seen)
            printf(" %s(%d)", s.first.c_str(), s.second);
    }
    printf("\n");
    if (call.status == kRegisterFailed) {
        printf("registration refused\n");
        return call.status;
    }
    if (call.status == kCallFailed) {
        printf("the call failed\n");
        return call.status;
    }
    printf("call duration: %.2f s\n", call.duration_s);
    if (call.mos_valid)
        printf("estimated MOS: %.2f\n", call.mos);
    else
        printf("estimated MOS: not available (no statistics tick during the call)\n");
    const AudioReport a = analyse(input, output);
    if (!a.ok || a.returned_rms < 30) {
        printf("returned audio: none\n");
        return kNoAudio;
    }
    printf("returned audio: %.1f dBFS (sent %.1f dBFS), echo delay %.0f ms, correlation %.2f, dominant %.0f Hz\n",
           a.returned_dbfs, 20 * std::log10(std::max(a.sent_rms, 1.0) / 32768.0), a.delay_ms, a.correlation,
           a.dominant_hz);
    if (!opt.keep.empty())
        printf("recording: %s\n", output.c_str());
    printf("our process during the call: %.1f %% of one core, %.1f MB resident at most\n", call.call_cpu_percent,
           call.max_rss_mb);
    printf("sipp: %s\n", sipp_exit == 0 ? "ended cleanly" : "did not end cleanly");
    return kOk;
}

int run_call(const Options& opt, const std::string& dir)
{
    EventLog events;
    events.clock.start();
    g_events = &events;
    for (const char* name : {"callRing", "callConnect", "callFailed", "callRegisterFailed"})
        NotificationCenter::defaultCenter().addObserver(&events, QString::fromLatin1(name), [&events](const Notification& n) {
            events.add(n.name, n.userInfo.value("reason").toInt(), n.userInfo.value("desc").toString());
        });

    const std::string input = dir + "/sent.wav";
    if (!make_input(opt, dir, input))
        return kUsage;
    wav_audio sent;
    if (!wav_read(input, sent) || sent.sample_rate != 8000) {
        fprintf(stderr, "no usable input audio\n");
        return kUsage;
    }
    const double input_s = double(sent.samples.size()) / 8000.0;
    // Without RTCP from the echoing far end there is no round-trip time, and the quality
    // estimator then takes its first sample at the fifth statistics tick: talk that long.
    const double hold_s = opt.seconds > 0 ? opt.seconds : std::max(input_s + 2.0, 5.0 * opt.tick_ms / 1000.0 + 1.0);
    printf("playing %s (%.1f s), talking %.1f s\n", input.c_str(), input_s, hold_s);

    // The platform.
    LocalPlatform platform;
    platform.dir = dir;
    const std::string scenario = far_scenario(opt, dir);
    {
        std::lock_guard g(g_platform_lock);
        g_platform = &platform;
    }
    std::string why;
    if (!platform.start(scenario, &why)) {
        fprintf(stderr, "%s\n", why.c_str());
        std::lock_guard g(g_platform_lock);
        platform.stop();
        g_platform = nullptr;
        return kPlatform;
    }
    printf("platform: kamailio 127.0.0.1:%d behind the relay 127.0.0.1:%d, sipp 127.0.0.1:%d (RTP echo on %d)\n",
           platform.kport, platform.rport, platform.sipp_port, platform.sipp_media);

    const std::string output = dir + "/returned.wav";
    CallManager& cm = start_our_side(opt, platform, input, output);
    const CallOutcome call = place_call(cm, events, opt.number, hold_s);
    cm.sp_unregister();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cm.sp_destory(); // ends the engine and finishes the recording
    linphonec_stop_idle();
    NotificationCenter::defaultCenter().removeObserver(&events);
    const int sipp_exit = platform.sipp.wait_exit(3000);
    {
        std::lock_guard g(g_platform_lock);
        platform.stop();
        g_platform = nullptr;
    }
    return summarise(opt, events, call, input, output, sipp_exit);
}

constexpr int kGoOn = -1;

// The command line into `opt`; kGoOn, or the status to exit with at once.
int read_options(int argc, char** argv, Options& opt)
{
    const char* me = "pavo-direct-call";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (cli::is_help(argv[i])) {
            usage(stdout);
            return kOk;
        }
        const bool takes_value = a == "--input" || a == "--tone" || a == "--text" || a == "--seconds"
                                 || a == "--number" || a == "--password" || a == "--far-hangup-ms"
                                 || a == "--tick-ms" || a == "--keep" || a == "--far-codec" || a == "--room-echo";
        if (!takes_value) {
            fprintf(stderr, "%s: unknown argument %s\n", me, a.c_str());
            usage(stderr);
            return kUsage;
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "%s: %s needs a value\n", me, a.c_str());
            usage(stderr);
            return kUsage;
        }
        const char* v = argv[++i];
        bool ok = true;
        if (a == "--input")
            opt.input = v;
        else if (a == "--tone")
            ok = cli::read_double(me, a, v, 20, 3900, &opt.tone_hz);
        else if (a == "--text")
            opt.text = v;
        else if (a == "--seconds")
            ok = cli::read_double(me, a, v, 1, 3600, &opt.seconds);
        else if (a == "--number")
            opt.number = v;
        else if (a == "--password")
            opt.password = v;
        else if (a == "--far-hangup-ms")
            ok = cli::read_int(me, a, v, 1, 3600000, &opt.far_hangup_ms);
        else if (a == "--tick-ms")
            ok = cli::read_int(me, a, v, 10, 60000, &opt.tick_ms);
        else if (a == "--keep")
            opt.keep = v;
        else if (a == "--room-echo") {
            std::string why;
            if (!room_echo::parse(v, &opt.room, &why)) {
                fprintf(stderr, "%s: --room-echo %s: %s\n", me, v, why.c_str());
                ok = false;
            }
        }
        else if (a == "--far-codec") {
            opt.far_codec = v;
            if (far_codec_named(opt.far_codec) == nullptr) {
                fprintf(stderr, "%s: --far-codec %s: expected g729, amr or amr-octet-aligned\n", me, v);
                ok = false;
            }
        }
        if (!ok)
            return kUsage;
    }
    if (opt.number.empty() || opt.number.find_first_not_of("0123456789*#+") != std::string::npos) {
        fprintf(stderr, "%s: --number %s: expected digits (and * # +)\n", me, opt.number.c_str());
        return kUsage;
    }
    if (!opt.input.empty() && opt.tone_hz > 0) {
        fprintf(stderr, "%s: --input and --tone exclude each other\n", me);
        return kUsage;
    }
    return kGoOn;
}

} // namespace

int main(int argc, char** argv)
{
    // Interrupts are taken by one thread, which stops the platform's processes and ends us.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::thread([stop_signals] {
        int sig = 0;
        sigwait(&stop_signals, &sig);
        std::lock_guard g(g_platform_lock);
        if (g_platform != nullptr)
            g_platform->stop();
        fprintf(stderr, "interrupted; the local platform is stopped\n");
        _exit(128 + sig);
    }).detach();

    QCoreApplication app(argc, argv);
    Options opt;
    const char* me = "pavo-direct-call";
    if (const int status = read_options(argc, argv, opt); status != kGoOn)
        return status;
    qInstallMessageHandler(log_handler);

    std::string dir;
    if (!opt.keep.empty()) {
        std::error_code ec;
        fs::create_directories(opt.keep, ec);
        if (ec || !fs::is_directory(opt.keep)) {
            fprintf(stderr, "%s: --keep %s: cannot make the folder (%s)\n", me, opt.keep.c_str(),
                    ec ? ec.message().c_str() : "not a folder");
            return kUsage;
        }
        dir = fs::absolute(opt.keep).string();
    } else {
        dir = make_run_dir("pavo-direct-call");
        if (dir.empty()) {
            fprintf(stderr, "%s: cannot make a folder for the call's files under $TMPDIR or /tmp\n", me);
            return kPlatform;
        }
    }

    // The call runs on a thread of its own; the main thread runs the event loop, where
    // the ring tone and the other main-thread work of CallManager happen.
    int status = kOk;
    std::thread worker([&] {
        status = run_call(opt, dir);
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    app.exec();
    worker.join();
    if (opt.keep.empty() && status == kOk)
        fs::remove_all(dir);
    else
        printf("files kept in %s\n", dir.c_str());
    return status;
}
