// pavo-call: registers, places one call through the engine's function interface, hangs
// up after a while and prints every engine event as one line. Exit status 0 when the
// call connected and ended normally.
//
//   pavo-call --proxy HOST:PORT --user ID --password PLAIN --call NUMBER
//             [--hangup-after SECONDS] [--local-ip ADDR] [--timeout SECONDS]
//             [--audio-in WAV] [--audio-out WAV] [--room-echo DB[@MS]] [--calls N]
//
// --calls places N calls one after the other on the one registration (each hung up
// after --hangup-after seconds, or ended by the far end before).
// --local-ip names the host toward which the local address is guessed (a UDP connect,
// nothing is sent); 127.0.0.1 keeps every message of a test on loopback (the voice
// channel then binds 127.0.0.1 too). With --audio-in and/or --audio-out the call carries
// real voice: the voice engine plays the first file (8000 Hz mono 16-bit WAV) as the
// microphone and records what it hears into the second, on the file device acting as a
// sound card in speaker mode; --room-echo puts it in a room whose microphone also hears
// the speaker, DB down (below 0) MS after playout (40 by default), with the room's
// reflections after. Without either file, no sound is played and the media requests
// are only printed. Exit status:
// 0 connected and ended normally, 2 engine start failed, 3 registration failed,
// 4 call failed or could not be placed, 5 connected but ended abnormally (voice
// time-out, no balance), 6 time-out, 64 usage.
#include "cli/Arguments.h"
#include "engine/api/linphonec.h"
#include "engine/mediaengine/recording_media_engine.h"
#include "engine/conductor/conductor.h"
#include "engine/conductor/mirn_engine.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/wav_file.h"

#include <openssl/evp.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace {

enum Exit {
    kOk = 0,
    kUsage = 64,
    kStartFailed = 2,
    kRegisterFailed = 3,
    kCallFailed = 4,
    kEndedAbnormally = 5,
    kTimeout = 6
};

struct Event {
    engine_event_type type;
    engine_call_state state;
    int code;
    std::string text;
};

std::mutex g_lock;
std::condition_variable g_cv;
std::deque<Event> g_events;

void on_event(engine_event_type type, engine_call_state state, const char* text, int code)
{
    printf("event type=%d state=%d code=%d text=%s\n", int(type), int(state), code, text != nullptr ? text : "");
    fflush(stdout);
    std::lock_guard g(g_lock);
    g_events.push_back({type, state, code, text != nullptr ? text : ""});
    g_cv.notify_all();
}

// Waits for the next event until `deadline`; false on time-out.
bool next_event(Event* out, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock g(g_lock);
    if (!g_cv.wait_until(g, deadline, [] { return !g_events.empty(); }))
        return false;
    *out = g_events.front();
    g_events.pop_front();
    return true;
}

// Prints what the core asks of the media engine and hands every request on to the
// engine that does the work: the voice engine, or a recorder when no audio was asked for.
class PrintingMediaEngine final : public qm_media_engine::MediaEngineInterface {
public:
    explicit PrintingMediaEngine(std::unique_ptr<qm_media_engine::MediaEngineInterface> inner)
        : inner_(std::move(inner))
    {
    }

    int32_t StartAudio(const MediaStreamParams* p) override
    {
        if (p != nullptr)
            printf("media StartAudio payload=%d remote=%s:%d codec=%s fmtp=%s\n", p->payload_type, p->remote_addr,
                   p->remote_port, p->codec_name, p->fmtp);
        fflush(stdout);
        return inner_->StartAudio(p);
    }
    int32_t StopAudio() override
    {
        printf("media StopAudio\n");
        fflush(stdout);
        return inner_->StopAudio();
    }
    int32_t Init() override { return inner_->Init(); }
    int32_t Uninit() override { return inner_->Uninit(); }
    int32_t SetEventCallback(MediaEventCallback cb) override { return inner_->SetEventCallback(cb); }
    int32_t StartVideo(const MediaStreamParams* p) override { return inner_->StartVideo(p); }
    int32_t StopVideo() override { return inner_->StopVideo(); }
    int32_t IsAudioStarted() override { return inner_->IsAudioStarted(); }
    int32_t SendDtmf(char key) override { return inner_->SendDtmf(key); }
    int32_t SetMute(bool mute) override { return inner_->SetMute(mute); }
    int32_t SetLoudspeaker(bool on) override { return inner_->SetLoudspeaker(on); }
    int32_t SetTraceLevel(uint32_t filter) override { return inner_->SetTraceLevel(filter); }
    int32_t GetVersion(char* buffer) override { return inner_->GetVersion(buffer); }
    int32_t GetState() override { return inner_->GetState(); }
    void SetState(int32_t state) override { inner_->SetState(state); }
    int32_t IsCodecSupported(const char* text, bool by_number) override
    {
        return inner_->IsCodecSupported(text, by_number);
    }
    int32_t GetCodecList(MediaCodecList* list) override { return inner_->GetCodecList(list); }
    int32_t SetTraceFile(const char* path) override { return inner_->SetTraceFile(path); }
    int32_t GetStatistics(MediaStatistics* stats) override { return inner_->GetStatistics(stats); }
    int32_t GetRtpConfig(int32_t* packet_mode, void* reserved, uint8_t* switches, int32_t* timeouts) override
    {
        return inner_->GetRtpConfig(packet_mode, reserved, switches, timeouts);
    }
    int32_t SetRtpConfig(const int32_t* packet_mode, const void* reserved, const uint8_t* switches,
                         const int32_t* timeouts) override
    {
        return inner_->SetRtpConfig(packet_mode, reserved, switches, timeouts);
    }
    int32_t SetAudioDevices(int32_t recording, int32_t playout) override
    {
        return inner_->SetAudioDevices(recording, playout);
    }
    int32_t SetSpeakerVolume(uint32_t volume) override { return inner_->SetSpeakerVolume(volume); }
    int32_t SetMicVolume(uint32_t volume) override { return inner_->SetMicVolume(volume); }
    int32_t Reserved() override { return inner_->Reserved(); }
    int32_t ReserveAudioPort() override { return inner_->ReserveAudioPort(); }

private:
    std::unique_ptr<qm_media_engine::MediaEngineInterface> inner_;
};

std::unique_ptr<PrintingMediaEngine> g_engine;

std::string md5_hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
    std::string hex;
    char b[3];
    for (unsigned i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02x", digest[i]);
        hex += b;
    }
    return hex;
}

void usage(FILE* to = stderr)
{
    fprintf(to, "usage: pavo-call --proxy HOST:PORT --user ID --password PLAIN --call NUMBER\n"
                "                 [--hangup-after SECONDS] [--local-ip ADDR] [--timeout SECONDS]\n"
                "                 [--audio-in WAV] [--audio-out WAV] [--room-echo DB[@MS]] [--calls N]\n");
}

int finish(int code)
{
    linphonec_destroy();
    linphonec_stop_idle();
    // Ending the media engine ends the voice engine, which finishes the recording.
    linphonec_clear_media_engine();
    if (g_engine) {
        g_engine->Uninit();
        g_engine.reset();
    }
    printf("exit %d\n", code);
    fflush(stdout);
    return code;
}

struct Options {
    std::string proxy, user, password, number, local_ip, audio_in, audio_out;
    room_echo room;
    double hangup_after = 5, timeout = 60;
    int calls = 1;
};

constexpr int kGoOn = -1;

// The command line into `o`; kGoOn, or the status to exit with at once.
int read_options(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
        if (cli::is_help(argv[i])) {
            usage(stdout);
            printf("  Places calls (--calls, default 1) through the engine's function interface on one\n"
                   "  registration and prints every engine event; exits 0 when they connected and ended\n"
                   "  normally. --hangup-after (default 5) and --timeout (default 60) are seconds; the WAV\n"
                   "  files are 8000 Hz mono 16-bit. --room-echo (with a WAV file): the microphone also\n"
                   "  hears the speaker through a room, DB down (-3 to -80) MS after playout (20 to 150;\n"
                   "  e.g. -6@40).\n");
            return 0;
        }
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        bool ok = true;
        if (a == "--proxy")
            ok = value(&o.proxy);
        else if (a == "--user")
            ok = value(&o.user);
        else if (a == "--password")
            ok = value(&o.password);
        else if (a == "--call")
            ok = value(&o.number);
        else if (a == "--local-ip")
            ok = value(&o.local_ip);
        else if (a == "--hangup-after" && (ok = value(&v))) {
            if (!cli::read_double("pavo-call", a, v.c_str(), 0, 86400, &o.hangup_after))
                return kUsage;
        } else if (a == "--timeout" && (ok = value(&v))) {
            if (!cli::read_double("pavo-call", a, v.c_str(), 0.1, 86400, &o.timeout))
                return kUsage;
        }
        else if (a == "--audio-in")
            ok = value(&o.audio_in) && !o.audio_in.empty();
        else if (a == "--audio-out")
            ok = value(&o.audio_out) && !o.audio_out.empty();
        else if (a == "--room-echo" && (ok = value(&v))) {
            std::string why;
            if (!room_echo::parse(v, &o.room, &why)) {
                fprintf(stderr, "pavo-call: --room-echo %s: %s\n", v.c_str(), why.c_str());
                return kUsage;
            }
        }
        else if (a == "--calls" && (ok = value(&v))) {
            if (!cli::read_int("pavo-call", a, v.c_str(), 1, 10000, &o.calls))
                return kUsage;
        }
        else {
            fprintf(stderr, "pavo-call: %s %s\n", a.c_str(),
                    a == "--hangup-after" || a == "--timeout" || a == "--calls" || a == "--room-echo" ? "needs a value"
                                                                                                     : "is not an option");
            ok = false;
        }
        if (!ok) {
            usage();
            return kUsage;
        }
    }
    if (o.proxy.empty() || o.user.empty() || o.password.empty() || o.number.empty() || o.hangup_after < 0
        || o.timeout <= 0) {
        usage();
        return kUsage;
    }
    return kGoOn;
}

// Bad files are refused here, before any call: the voice engine would otherwise carry on
// with a silent microphone or drop what it hears.
bool audio_files_usable(const Options& o)
{
    if (!o.audio_in.empty()) {
        wav_audio in;
        std::string why;
        if (!wav_read(o.audio_in, in, &why)) {
            fprintf(stderr, "--audio-in %s: %s\n", o.audio_in.c_str(), why.c_str());
            return false;
        }
        if (in.sample_rate != 8000 || in.channels != 1) {
            fprintf(stderr, "--audio-in %s: must be 8000 Hz mono 16-bit (it is %d Hz, %d channels)\n",
                    o.audio_in.c_str(), in.sample_rate, in.channels);
            return false;
        }
    }
    if (!o.audio_out.empty()) {
        wav_writer probe;
        if (!probe.open(o.audio_out, 8000, 1)) {
            fprintf(stderr, "--audio-out %s: cannot be written\n", o.audio_out.c_str());
            return false;
        }
        probe.close();
    }
    return true;
}

// The voice engine on the file device for a call with voice, a recorder otherwise.
void choose_media_engine(const Options& o, bool voice)
{
    if (!voice) {
        g_engine = std::make_unique<PrintingMediaEngine>(std::make_unique<RecordingMediaEngine>());
        return;
    }
    Conductor::options co;
    co.device_factory = [audio_in = o.audio_in, audio_out = o.audio_out, room = o.room] {
        file_audio_device::options fo;
        fo.input_path = audio_in;
        fo.output_path = audio_out;
        fo.room = room;
        return std::make_shared<file_audio_device>(fo);
    };
    if (o.local_ip.rfind("127.", 0) == 0)
        co.bind_ip = o.local_ip;
    Conductor::SetOptions(co);
    g_engine = std::make_unique<PrintingMediaEngine>(std::make_unique<MirnEngine>());
}

// Places one call and follows it to its end; answers how it went. `fatal` is set when the
// run ends with that status at once.
int place_call(const Options& o, bool voice, std::chrono::steady_clock::time_point deadline, bool* fatal)
{
    Event ev;
    *fatal = true;
    if (linphonec_call(o.number.c_str()) != 0) {
        next_event(&ev, std::chrono::steady_clock::now() + std::chrono::seconds(1));
        return kCallFailed;
    }
    bool connected = false;
    bool hung_up = false;
    bool echo_told = false;  // the engine said whether the canceller converged
    auto hangup_at = std::chrono::steady_clock::time_point::max();
    for (;;) {
        auto wait_until = std::min(deadline, hangup_at);
        if (!next_event(&ev, wait_until)) {
            if (connected && !hung_up && std::chrono::steady_clock::now() >= hangup_at) {
                hung_up = true;
                hangup_at = std::chrono::steady_clock::time_point::max();
                linphonec_hangup();
                continue;
            }
            return kTimeout;
        }
        if ((ev.type == ENGINE_EVENT_CALL_PROGRESS && ev.code == 200) || ev.type == ENGINE_EVENT_CONNECTED) {
            connected = true;
            hangup_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(o.hangup_after * 1000));
        } else if (ev.type == ENGINE_EVENT_CALL_PROGRESS && ev.code > 200) {
            return kCallFailed;
        } else if (ev.type == ENGINE_EVENT_MEDIA && ev.code != Conductor::kEchoControlStarted) {
            echo_told = true;
        } else if (ev.type == ENGINE_EVENT_CALL_END) {
            break;
        }
    }
    *fatal = false;
    // The engine's line on how the echo control fared, when the call ended before it
    // could say: it comes once the sound has stopped.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1); voice && connected && !echo_told;) {
        Event late;
        if (!next_event(&late, until))
            break;
        echo_told = late.type == ENGINE_EVENT_MEDIA && late.code == Conductor::kEchoControlNotConverged;
    }
    return connected && (ev.code == ENGINE_END_BY_USER || ev.code == ENGINE_END_BY_PEER) ? kOk : connected ? kEndedAbnormally : kCallFailed;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (const int status = read_options(argc, argv, o); status != kGoOn)
        return status;

    const bool voice = !o.audio_in.empty() || !o.audio_out.empty();
    if (o.room.on() && !voice) {
        fprintf(stderr, "pavo-call: --room-echo needs --audio-in or --audio-out\n");
        return kUsage;
    }
    if (voice && !audio_files_usable(o))
        return kUsage;
    choose_media_engine(o, voice);
    LinphoneCoreOptions options;
    if (!o.local_ip.empty())
        options.local_ip_probe = o.local_ip;
    linphonec_set_core_options(options);
    if (linphonec_set_media_engine(g_engine.get()) != 0 || linphonec_set_event_callback(on_event) != 0)
        return kStartFailed;
    if (linphonec_start(nullptr, "linux", "pavo-call", "1.0") != 0)
        return finish(kStartFailed);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(o.timeout * 1000));
    // The engine gets the MD5 of the password, as the call screen gives it.
    if (linphonec_register(o.proxy.c_str(), o.user.c_str(), md5_hex(o.password).c_str(), "", 1) != 0)
        return finish(kRegisterFailed);
    Event ev;
    for (;;) {
        if (!next_event(&ev, deadline))
            return finish(kTimeout);
        if (ev.type == ENGINE_EVENT_REGISTRATION) {
            if (ev.code != 200)
                return finish(kRegisterFailed);
            break;
        }
    }

    int result = kOk;
    for (int call = 0; call < o.calls && result == kOk; ++call) {
        bool fatal = false;
        result = place_call(o, voice, deadline, &fatal);
        if (fatal)
            return finish(result);
    }
    linphonec_unregister();
    // Give the registrar's answer to the unREGISTER a moment to arrive.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int unreg_seen = 0;
    while (unreg_seen < 2 && next_event(&ev, until))
        if (ev.type == ENGINE_EVENT_UNREGISTRATION)
            ++unreg_seen;
    return finish(result);
}
