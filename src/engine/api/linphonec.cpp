/*
 * Runs the phone engine behind a set of plain functions. One Library object holds the core, the
 * application's callbacks, an event queue and two threads. Status texts of the core and media
 * events are translated and queued; the event thread takes them off, steps the call state, calls
 * the application and reports errors, while the idle thread ticks the core. Options and callback
 * belong before linphonec_start, or the first events are dropped. Ending takes linphonec_destroy
 * for the calls and the event thread, then linphonec_stop_idle for the ticking.
 */
#include "engine/api/linphonec.h"

#include "engine/sip/call_flow.h"
#include "engine/sip/sip_log.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

// Both threads step every 10 ms: the event thread hands over at most one event a step,
// the idle thread ticks the core once a step.
constexpr auto kTick = std::chrono::milliseconds(10);

struct Library {
    std::unique_ptr<LinphoneCore> core;
    LinphoneCoreOptions options;
    // Set once init has returned and cleared by linphonec_destroy; core_or_null hands out the core
    // just in between.
    std::atomic<bool> started{false};
    // Atomic because the application may set it while the event thread reads it.
    std::atomic<EngineEventCallback> callback{nullptr};
    std::atomic<linphonec_error_hook_t> error_hook{nullptr};
    engine_call_state dispatch_state = ENGINE_CALL_IDLE; // touched only on the event thread

    // Guards the queue, which is filled from whichever thread reports and emptied on the event
    // thread.
    std::mutex events_lock;
    std::deque<EngineEvent> events;

    std::thread event_thread, idle_thread;
    std::atomic<bool> event_stop{false}, idle_stop{false};
    // A thread asked to stop leaves its 10 ms sleep at once, so that ending the engine
    // never waits out a step.
    std::mutex stop_lock;
    std::condition_variable stop_cv;

    // Both threads use the core, so they must be gone before it is shut down.
    ~Library()
    {
        stop_event_thread();
        stop_idle_thread();
        if (core)
            linphone_core_uninit(core.get());
    }
    // The flag changes under the lock, so a thread between testing the flag and falling asleep
    // cannot miss the wake-up. Both threads share the condition variable, hence notify_all.
    void ask_to_stop(std::atomic<bool>& flag)
    {
        {
            std::lock_guard g(stop_lock);
            flag = true;
        }
        stop_cv.notify_all();
    }
    // Sleeps one step, or less when the thread is asked to stop meanwhile.
    void sleep_a_step(const std::atomic<bool>& flag)
    {
        std::unique_lock g(stop_lock);
        // The condition sends a thread back to sleep when the wake-up was meant for the other one.
        stop_cv.wait_for(g, kTick, [&] { return flag.load(); });
    }
    // May be called again or before any start, as a thread that is not joinable is left alone. A
    // thread cannot join itself, and detaching leaves event_thread free to take a new thread.
    void stop_event_thread()
    {
        ask_to_stop(event_stop);
        if (!event_thread.joinable())
            return;
        // The application callback may end the engine from the event thread itself.
        if (event_thread.get_id() == std::this_thread::get_id())
            event_thread.detach();
        else
            event_thread.join();
    }
    // Waits for the current tick to finish. It joins without a check for its own thread, so it
    // must be called from another thread than the idle one.
    void stop_idle_thread()
    {
        ask_to_stop(idle_stop);
        if (idle_thread.joinable())
            idle_thread.join();
    }
};

// Built at the first call, once even if threads race for it, and destroyed at program exit.
Library& lib()
{
    static Library l;
    return l;
}

// Queues instead of calling the application, so the reporting thread does not wait for it. The
// text is copied, cut to 255 characters and the NUL, and the caller's buffer may go away
// afterwards.
void linphonec_post_event(engine_event_type type, const char* text, int code)
{
    EngineEvent ev;
    ev.type = type;
    ev.code = code;
    snprintf(ev.text, sizeof ev.text, "%s", text != nullptr ? text : "");
    Library& l = lib();
    std::lock_guard g(l.events_lock);
    l.events.push_back(ev);
}

void report_error(const char* text, const char* detail, int severity)
{
    // Loaded once into a local, so the hook cannot turn null between the test and the call.
    if (auto hook = lib().error_hook.load())
        hook(text, detail, severity);
}

void linphonec_dispatch_event(engine_event_type type, const char* text, int code)
{
    Library& l = lib();
    EngineEventCallback cb = l.callback.load();
    // Without a callback the event is dropped whole: the call state does not move and no error is
    // reported.
    if (cb == nullptr || type > ENGINE_EVENT_CALL_UPDATED)
        return;
    engine_dispatch_result r = engine_event_dispatch_step(&l.dispatch_state, type, code);
    // Runs with no lock held, so the application may call back into these functions from here.
    if (r.deliver)
        cb(r.type, r.state, text, r.code);
    if (!r.error_report || l.error_hook.load() == nullptr)
        return;
    char line[400];
    std::string main_text = text != nullptr ? text : "";
    std::string detail;
    // A diagnostic is split at its first colon: "device:lost" reports "device" with the detail
    // "lost". Without a colon the detail is empty.
    if (type == ENGINE_EVENT_DIAGNOSTIC) {
        size_t colon = main_text.find(':');
        if (colon != std::string::npos) {
            detail = main_text.substr(colon + 1);
            main_text = main_text.substr(0, colon);
        }
        report_error(main_text.c_str(), detail.c_str(), r.severity);
        return;
    }
    // The code of a call end is an engine_call_end_code and not a SIP status, so it is left out:
    // "(E)Call ended" against "(E)486 Busy".
    if (type == ENGINE_EVENT_CALL_END)
        snprintf(line, sizeof line, "%s%s", "(E)", main_text.c_str());
    else
        snprintf(line, sizeof line, "%s%d %s", "(E)", code, main_text.c_str());
    // Appended before call_flow_text is read, so that the detail given to the hook can include
    // this line.
    call_flow_append(line);
    report_error(main_text.c_str(), call_flow_text().c_str(), r.severity);
}

// Hands the application the oldest queued event, if any, then sleeps a step: at most one
// event every 10 ms.
void linphonec_event_thread()
{
    Library& l = lib();
    while (!l.event_stop) {
        std::optional<EngineEvent> ev;
        {
            // The lock covers just the removal; holding it during the callback would block every
            // thread that posts.
            std::lock_guard g(l.events_lock);
            if (!l.events.empty()) {
                ev = l.events.front();
                l.events.pop_front();
            }
        }
        if (ev) {
            linphonec_dispatch_event(ev->type, ev->text, ev->code);
            // The core does not hang up by itself on this event, so it is done here. With a
            // callback set, the dispatch above has already stored ENDED, and a further call end
            // from this hang-up is dropped as a repeat.
            if (ev->type == ENGINE_EVENT_CALL_END && ev->code == ENGINE_END_MEDIA_TIMEOUT && l.core) {
                linphone_core_hangup_all(l.core.get());
                sip_log(SIP_LOG_ERROR, "RTP recv timeout!!");
            }
        }
        // A stop request ends the sleep and then the loop; events still queued are not delivered.
        l.sleep_a_step(l.event_stop);
    }
    sip_log(SIP_LOG_MESSAGE, "event thread end");
}

// Ticks the core every 10 ms.
void linphonec_idle_thread(LinphoneCore* core)
{
    Library& l = lib();
    while (!l.idle_stop) {
        linphone_core_tick(core);
        l.sleep_a_step(l.idle_stop);
    }
    sip_log(SIP_LOG_MESSAGE, "idlecall thread end");
}

void on_display_status(LinphoneCore*, const char* text, int code) { linphonec_display_status(text, code); }

// The message passes the same parser as the status texts: a null one posts nothing, and one
// without a known phrase counts as progress 200.
void on_call_state(LinphoneCore*, LinphoneCall*, int state, const char* message)
{
    if (state == LinphoneCallUpdated)
        linphonec_display_status(message, 200);
}

// Builds a new core and starts both threads. A failed step is remembered and the rest still runs,
// so -1 can come back with the threads running.
int init(const char* platform, const char* name, const char* version)
{
    Library& l = lib();
    // A second start replaces the first engine.
    l.stop_event_thread();
    // The idle thread works on a raw pointer to the core and must end before the core is replaced.
    l.stop_idle_thread();
    if (l.core)
        linphone_core_uninit(l.core.get());
    l.core = std::make_unique<LinphoneCore>();
    {
        // Events left over from the former engine must not reach the new call state.
        std::lock_guard g(l.events_lock);
        l.events.clear();
    }
    l.dispatch_state = ENGINE_CALL_IDLE;
    sip_log(SIP_LOG_MESSAGE, "ms_init() done");
    sip_log(SIP_LOG_MESSAGE, "linphonec_init is beginning state = %d", linphone_core_engine_get_state());
    // Cleared before the thread starts, or its loop would end at once.
    l.event_stop = false;
    // Started ahead of the engine, so that events posted during the setup below are already handed
    // over.
    l.event_thread = std::thread(linphonec_event_thread);
    bool failed = false;
    if (linphone_core_QEL_register_callback(linphonec_media_event_cb) != 0) {
        sip_log(SIP_LOG_ERROR, "linphone_core_QEL_register_callback Failed");
        failed = true;
    }
    if (linphone_core_engine_init() != 0) {
        sip_log(SIP_LOG_ERROR, "linphone_core_engine_init failure");
        failed = true;
    }
    sip_log(SIP_LOG_MESSAGE, "linphone_core_engine_init ok");
    linphone_core_set_platform_info(platform, name, version);
    LinphoneCoreVTable vt;
    vt.on_display_status = on_display_status;
    vt.on_call_state = on_call_state;
    LinphoneCoreMediaHooks hooks;
    hooks.start_audio = linphonec_start_media_audio;
    hooks.stop_audio = linphonec_stop_media_audio;
    hooks.reserve_audio_port = linphonec_reserve_media_audio_port;
    hooks.start_video = linphonec_start_media_video;
    hooks.stop_video = linphonec_stop_media_video;
    // Set before linphone_core_init, so that the core has its media functions from the start.
    l.core->media = hooks;
    if (linphone_core_init(l.core.get(), &vt, nullptr, &l.options) != 0)
        failed = true;
    sip_log(SIP_LOG_MESSAGE, "linphonec_init is OK!!");
    l.idle_stop = false;
    // Started last, since it ticks the core that was set up just above.
    l.idle_thread = std::thread(linphonec_idle_thread, l.core.get());
    sip_log(SIP_LOG_MESSAGE, "start_thread is OK!!");
    return failed ? -1 : 0;
}

// Gives null before a start and after linphonec_destroy, even though the core object itself still
// exists then.
LinphoneCore* core_or_null()
{
    Library& l = lib();
    return l.started ? l.core.get() : nullptr;
}

} // namespace

int linphonec_set_media_engine(qm_media_engine::MediaEngineInterface* engine)
{
    return linphone_core_set_engine(engine);
}

void linphonec_clear_media_engine() { linphone_core_clear_engine(); }

int linphonec_set_event_callback(EngineEventCallback callback)
{
    // A callback can be replaced but not taken away.
    if (callback == nullptr)
        return -1;
    lib().callback = callback;
    return 0;
}

// Null is accepted and turns the error reports off.
void linphonec_set_error_hook(linphonec_error_hook_t hook) { lib().error_hook = hook; }

// Copies the options; linphone_core_init is given them at the next start.
void linphonec_set_core_options(const LinphoneCoreOptions& options) { lib().options = options; }

int linphonec_start(void*, const char* platform, const char* name, const char* version)
{
    int rc = init(platform, name, version);
    // Set even when init failed, so that linphonec_destroy still stops the event thread.
    lib().started = true;
    return rc;
}

// Checks the account data, builds the SIP addresses and hands them to the core. The first missing
// value is named to the error hook, in the order password, uid, server.
int linphonec_register(const char* server, const char* uid, const char* password, const char* display,
                       int register_flag)
{
    call_flow_reset();
    static const char kValid[] = "must have a valid value";
    if (password == nullptr || uid == nullptr || server == nullptr) {
        report_error(password == nullptr ? "password is NULL" : uid == nullptr ? "uid is NULL" : "server is NULL",
                     kValid, 4);
        return -1;
    }
    if (*password == 0 || *uid == 0 || *server == 0) {
        report_error(*password == 0 ? "password is a space string"
                         : *uid == 0 ? "uid is a space string"
                                     : "server is a space string",
                     kValid, 4);
        return -1;
    }
    // The server text is kept as the product keeps it: at most 31 characters.
    if (strlen(server) > 31) {
        report_error("invalid server", "domain must like ip:port", 4);
        return -1;
    }
    // User names are cut to 20 characters, passwords and display names to 63. A null display name
    // falls back to the user name; an empty one stays empty.
    std::string user = std::string(uid).substr(0, 20);
    std::string pwd = std::string(password).substr(0, 63);
    std::string disp = display != nullptr ? std::string(display).substr(0, 63) : user;
    std::string srv = server;
    // "host:5060" gives "host", and a text without a colon is taken whole. ":5060" leaves nothing
    // and is refused below.
    std::string host = srv.substr(0, srv.find(':'));
    if (host.empty()) {
        report_error("invalid server", "domain must like ip:port", 4);
        return -1;
    }
    std::string identity = "\"" + disp + "\"<sip:" + user + "@" + srv + ">";
    std::string proxy = "sip:" + srv;
    LinphoneCore* lc = core_or_null();
    if (lc == nullptr)
        return -1;
    const int rc = linphone_core_register_account(lc, proxy.c_str(), identity.c_str(), user.c_str(), pwd.c_str(),
                                                  host.c_str(), nullptr, register_flag);
    return rc;
}

engine_register_state linphonec_get_register_state()
{
    LinphoneCore* lc = core_or_null();
    switch (lc != nullptr ? linphone_core_get_register_state(lc) : LinphoneRegistrationNone) {
    case LinphoneRegistrationOk: return ENGINE_REGISTER_OK;
    case LinphoneRegistrationFailed: return ENGINE_REGISTER_FAILED;
    case LinphoneRegistrationProgress: return ENGINE_REGISTER_PROGRESS;
    default: return ENGINE_REGISTER_NONE;
    }
}

int linphonec_call(const char* number)
{
    call_flow_reset();
    // A null number returns -1 without an event, unlike a call that the core cannot place.
    if (number == nullptr)
        return -1;
    LinphoneCore* lc = core_or_null();
    // "Could not call" matches no known phrase, so its 500 passes as call progress and the
    // dispatcher turns it into an ended call with severity 4.
    if (lc == nullptr || linphone_core_place_call(lc, number) == nullptr) {
        // A call that cannot be placed must end where the application sees it.
        linphonec_display_status("Could not call", 500);
        return -1;
    }
    return 0;
}

int linphonec_hangup()
{
    LinphoneCore* lc = core_or_null();
    const int rc = lc != nullptr ? linphone_core_hangup_all(lc) : -1;
    return rc;
}

int linphonec_send_dtmf(char key) { return linphone_core_engine_send_dtmf(key); }

int linphonec_set_mute(bool mute) { return linphone_core_engine_mute(mute); }

int linphonec_unregister()
{
    call_flow_reset();
    LinphoneCore* lc = core_or_null();
    if (lc == nullptr)
        return -1;
    // Calls are hung up first, while the account is still registered.
    linphone_core_hangup_all(lc);
    linphone_core_unregister_all(lc);
    return 0;
}

int linphonec_network_changed(int reachable)
{
    LinphoneCore* lc = core_or_null();
    if (lc == nullptr)
        return -1;
    linphone_core_network_changed(lc, reachable != 0);
    return 0;
}

int linphonec_set_log(int level, const char* path)
{
    // Level 0 leaves the log settings as they are and counts as success, whatever the path.
    if (level == 0)
        return 0;
    if (path == nullptr || *path == 0)
        return -1;
    // Both settings are tried even if the first fails; success needs both.
    int a = linphone_core_engine_set_trace_level(static_cast<unsigned>(level));
    int b = linphone_core_engine_set_trace_file(path);
    return a == 0 && b == 0 ? 0 : -1;
}

// Hangs up while the event thread still runs, then stops that thread. The idle thread goes on
// ticking the core, which stays until the next start or program exit. A second call does nothing.
int linphonec_destroy()
{
    Library& l = lib();
    if (l.started) {
        if (l.core)
            linphone_core_hangup_all(l.core.get());
        sip_log(SIP_LOG_MESSAGE, "Terminating...");
        l.stop_event_thread();
        l.started = false;
    }
    return 0;
}

void linphonec_stop_idle() { lib().stop_idle_thread(); }

// Posts the original text with the translated code: "Remote ringing" with 180 is queued as call
// progress 183.
void linphonec_display_status(const char* text, int code)
{
    engine_event_type type = ENGINE_EVENT_READY;
    int out = 0;
    if (engine_event_parse_status(text, code, &type, &out))
        linphonec_post_event(type, text, out);
}

void linphonec_media_event_cb(int kind, int code, const char* text)
{
    engine_event_type type = ENGINE_EVENT_READY;
    int out = 0;
    // Kinds without an engine event are just logged.
    if (!engine_event_from_media(kind, code, &type, &out)) {
        sip_log(SIP_LOG_MESSAGE, "voe event [%s]!\n", text != nullptr ? text : "");
        return;
    }
    if (kind == MEDIA_EVENT_UPLINK_FAILURE || kind == MEDIA_EVENT_MEDIA || kind == MEDIA_EVENT_QUALITY)
        sip_log(SIP_LOG_FLOW, "%s", text != nullptr ? text : "");
    linphonec_post_event(type, text, out);
}

int linphonec_reserve_media_audio_port() { return linphone_core_engine_reserve_audio_port(); }

int linphonec_start_media_audio(int local_port, const char* remote_addr, int remote_port, int, int payload,
                                const char* fmtp, int cn_payload, int telephone_event_payload, const char* codec)
{
    // An address that does not fit with its NUL is refused, because a shortened one would name
    // another host.
    if (remote_addr == nullptr || strlen(remote_addr) >= sizeof(MediaStreamParams{}.remote_addr))
        return -1;
    MediaStreamParams p;
    p.payload_type = payload;
    snprintf(p.remote_addr, sizeof p.remote_addr, "%s", remote_addr);
    p.remote_port = remote_port;
    // The advertised port: the media engine receives there (it bound it for this call).
    p.local_port = local_port;
    // A null fmtp or codec keeps the default of the struct; a long one is cut to fit.
    if (fmtp != nullptr)
        snprintf(p.fmtp, sizeof p.fmtp, "%s", fmtp);
    p.cn_payload_type = cn_payload;
    p.telephone_event_payload_type = telephone_event_payload;
    if (codec != nullptr)
        snprintf(p.codec_name, sizeof p.codec_name, "%s", codec);
    return linphone_core_engine_start_audio(&p);
}

int linphonec_stop_media_audio() { return linphone_core_engine_stop_audio(); }

int linphonec_start_media_video(const char* remote_addr, int remote_port, int, int payload, int enabled)
{
    MediaStreamParams p;
    p.payload_type = payload;
    // Unlike audio, a missing or overlong address does not stop the start: the field keeps its
    // default.
    if (remote_addr != nullptr && strlen(remote_addr) < sizeof p.remote_addr)
        snprintf(p.remote_addr, sizeof p.remote_addr, "%s", remote_addr);
    p.remote_port = remote_port;
    p.enabled = static_cast<uint8_t>(enabled != 0);
    return linphone_core_engine_start_video(&p);
}

int linphonec_stop_media_video() { return linphone_core_engine_stop_video(); }

// Does not look at started, so it still gives the core after linphonec_destroy; null before the
// first start.
LinphoneCore* linphonec_core() { return lib().core.get(); }
