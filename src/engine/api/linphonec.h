// The engine's flat function interface: one SIP core and one media engine behind a few
// functions, an idle thread that ticks the core every 10 ms and an event thread that
// looks at the event queue every 10 ms and hands the application at most one engine
// event each time. Every function returns 0 for success and -1 for failure unless
// stated otherwise.
//
// Threads. Public functions may be called from any thread, the application callback
// included (it runs on the event thread without any lock held). Each public function
// that touches the core takes the core-wide lock, so they are serialised against the
// tick; lock order: core lock -> SIP stack lock -> event-list lock / ladder lock.
#pragma once

#include "engine/api/engine_event.h"
#include "engine/mediaengine/media_engine_interface.h"
#include "engine/core/linphone_core.h"

int linphonec_set_media_engine(qm_media_engine::MediaEngineInterface* engine);
void linphonec_clear_media_engine();
int linphonec_set_event_callback(EngineEventCallback callback);
// Starts the engine (the core, its idle thread and the event thread). `handle` is
// ignored. Returns -1 when the media engine refused its callback or its start; the
// threads run either way.
int linphonec_start(void* handle, const char* platform, const char* name, const char* version);
// `server` "ip:port", the account id, the SIP password (the MD5 hex of the account's
// password) and a display name (null: the account id). Registers on the next tick.
int linphonec_register(const char* server, const char* uid, const char* password, const char* display,
                       int register_flag);
engine_register_state linphonec_get_register_state();
// Places a call to a dialled number. -1 when no call could be placed; the application
// then also gets a call-failure event ("Could not call", 500).
int linphonec_call(const char* number);
int linphonec_hangup();
int linphonec_send_dtmf(char key);
int linphonec_set_mute(bool mute);
int linphonec_unregister();
// The handset's network went down (0), came back or changed (1): registrations wait while
// it is down and go again at once when it is up. A registration that failed or was lost
// also goes again on its own, after 30 s and then twice the previous wait, up to 10 min.
int linphonec_network_changed(int reachable);
int linphonec_set_log(int level, const char* path);
int linphonec_destroy();

// Optional error report: (text, call-flow ladder, severity 1 account-side or 4).
typedef void (*linphonec_error_hook_t)(const char* text, const char* detail, int severity);
void linphonec_set_error_hook(linphonec_error_hook_t hook);

// Settings of the core that this system fixes; tests and tools set them before start.
void linphonec_set_core_options(const LinphoneCoreOptions& options);
// Stops the idle thread (nothing in the product calls it; tests and tools do at exit).
void linphonec_stop_idle();

// What the core and the media engine call (exposed for tests).
void linphonec_display_status(const char* text, int code);
void linphonec_media_event_cb(int kind, int code, const char* text);
int linphonec_start_media_audio(int local_port, const char* remote_addr, int remote_port, int rtcp_port,
                                int payload, const char* fmtp = nullptr, int cn_payload = -1,
                                int telephone_event_payload = -1, const char* codec = nullptr);
int linphonec_stop_media_audio();
int linphonec_reserve_media_audio_port();
int linphonec_start_media_video(const char* remote_addr, int remote_port, int ignored, int payload, int enabled);
int linphonec_stop_media_video();
// The core the interface drives (tests only).
LinphoneCore* linphonec_core();
