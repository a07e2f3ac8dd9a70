// pavo-call: registers, places one call through the engine's function interface, hangs
// up after a while and prints every engine event as one line. Exit status 0 when the
// call connected and ended normally.
//
//   pavo-call --proxy HOST:PORT --user ID --password PLAIN --call NUMBER
//             [--hangup-after SECONDS] [--local-ip ADDR] [--timeout SECONDS]
//
// --local-ip names the host toward which the local address is guessed (a UDP connect,
// nothing is sent); 127.0.0.1 keeps every message of a test on loopback. Exit status:
// 0 connected and ended normally, 2 engine start failed, 3 registration failed,
// 4 call failed or could not be placed, 5 connected but ended abnormally (voice
// time-out, no balance), 6 time-out, 64 usage.
#include "engine/api/linphonec.h"
#include "engine/api/recording_media_engine.h"

#include <openssl/evp.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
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
    int type, state, code;
    std::string text;
};

std::mutex g_lock;
std::condition_variable g_cv;
std::deque<Event> g_events;

void on_event(int type, int state, const char* text, int code)
{
    printf("event type=%d state=%d code=%d text=%s\n", type, state, code, text != nullptr ? text : "");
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

// Prints what the core asks of the media engine; the voice engine is not plugged in yet.
class PrintingMediaEngine : public RecordingMediaEngine {
public:
    int32_t StartAudio(const MediaStreamParams* p) override
    {
        if (p != nullptr)
            printf("media StartAudio payload=%d remote=%s:%d\n", p->payload_type, p->remote_addr, p->remote_port);
        fflush(stdout);
        return RecordingMediaEngine::StartAudio(p);
    }
    int32_t StopAudio() override
    {
        printf("media StopAudio\n");
        fflush(stdout);
        return RecordingMediaEngine::StopAudio();
    }
};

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

void usage()
{
    fprintf(stderr, "usage: pavo-call --proxy HOST:PORT --user ID --password PLAIN --call NUMBER\n"
                    "                 [--hangup-after SECONDS] [--local-ip ADDR] [--timeout SECONDS]\n");
}

int finish(int code)
{
    linphonec_destroy();
    linphonec_stop_idle();
    printf("exit %d\n", code);
    fflush(stdout);
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    std::string proxy, user, password, number, local_ip;
    double hangup_after = 5, timeout = 60;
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
            ok = value(&proxy);
        else if (a == "--user")
            ok = value(&user);
        else if (a == "--password")
            ok = value(&password);
        else if (a == "--call")
            ok = value(&number);
        else if (a == "--local-ip")
            ok = value(&local_ip);
        else if (a == "--hangup-after" && (ok = value(&v)))
            hangup_after = atof(v.c_str());
        else if (a == "--timeout" && (ok = value(&v)))
            timeout = atof(v.c_str());
        else if (a == "--audio-in" || a == "--audio-out") {
            fprintf(stderr, "%s: no voice engine in this build yet\n", a.c_str());
            return kUsage;
        } else {
            ok = false;
        }
        if (!ok) {
            usage();
            return kUsage;
        }
    }
    if (proxy.empty() || user.empty() || password.empty() || number.empty() || hangup_after < 0 || timeout <= 0) {
        usage();
        return kUsage;
    }

    static PrintingMediaEngine engine;
    LinphoneCoreOptions options;
    if (!local_ip.empty())
        options.local_ip_probe = local_ip;
    linphonec_set_core_options(options);
    if (linphonec_set_media_engine(&engine) != 0 || linphonec_set_event_callback(on_event) != 0)
        return kStartFailed;
    if (linphonec_start(nullptr, "linux", "pavo-call", "1.0") != 0)
        return finish(kStartFailed);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(timeout * 1000));
    // The engine gets the MD5 of the password, as the call screen gives it.
    if (linphonec_register(proxy.c_str(), user.c_str(), md5_hex(password).c_str(), "", 1) != 0)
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

    if (linphonec_call(number.c_str()) != 0) {
        next_event(&ev, std::chrono::steady_clock::now() + std::chrono::seconds(1));
        return finish(kCallFailed);
    }
    bool connected = false;
    bool hung_up = false;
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
            return finish(kTimeout);
        }
        if ((ev.type == ENGINE_EVENT_CALL_PROGRESS && ev.code == 200) || ev.type == ENGINE_EVENT_CONNECTED) {
            connected = true;
            hangup_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(hangup_after * 1000));
        } else if (ev.type == ENGINE_EVENT_CALL_PROGRESS && ev.code > 200) {
            return finish(kCallFailed);
        } else if (ev.type == ENGINE_EVENT_CALL_END) {
            break;
        }
    }
    int result = connected && (ev.code == 0 || ev.code == 1) ? kOk : connected ? kEndedAbnormally : kCallFailed;
    linphonec_unregister();
    // Give the registrar's answer to the unREGISTER a moment to arrive.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int unreg_seen = 0;
    while (unreg_seen < 2 && next_event(&ev, until))
        if (ev.type == ENGINE_EVENT_UNREGISTRATION)
            ++unreg_seen;
    return finish(result);
}
