// Engine events: what the core's status texts and the media engine's events become for
// the application, and the small call-state machine that decides which of them reach
// the application's callback. Pure functions, so that the tables can be tested alone.
#pragma once

constexpr int ENGINE_EVENT_TEXT_SIZE = 256;

enum engine_event_type : int {
    ENGINE_EVENT_READY = 0,
    ENGINE_EVENT_REGISTRATION = 1,
    ENGINE_EVENT_UNREGISTRATION = 2,
    ENGINE_EVENT_CALL_PROGRESS = 3,
    ENGINE_EVENT_INCOMING_CALL = 4,
    ENGINE_EVENT_CALL_END = 5,
    ENGINE_EVENT_CONNECTED = 6,
    ENGINE_EVENT_QUALITY = 7,
    ENGINE_EVENT_UPLINK_FAILURE = 8,
    ENGINE_EVENT_MEDIA = 9,
    ENGINE_EVENT_DIAGNOSTIC = 10,
    ENGINE_EVENT_CALL_UPDATED = 11
};

// The call state the application callback is given (the dispatcher's own state).
enum engine_call_state : int {
    ENGINE_CALL_IDLE = 0,
    ENGINE_CALL_ENDED = 1,
    ENGINE_CALL_INCOMING = 2,
    ENGINE_CALL_PROGRESS = 3,
    ENGINE_CALL_CONNECTED = 4
};

// What linphonec_get_register_state answers.
enum engine_register_state : int {
    ENGINE_REGISTER_NONE = 10,
    ENGINE_REGISTER_OK = 11,
    ENGINE_REGISTER_FAILED = 12,
    ENGINE_REGISTER_PROGRESS = 13
};

// Codes of ENGINE_EVENT_CALL_END: how the call ended.
enum engine_call_end_code : int {
    ENGINE_END_BY_USER = 0,       // hung up here ("Call ended")
    ENGINE_END_BY_PEER = 1,       // the far end or the network ended it
    ENGINE_END_MEDIA_TIMEOUT = 2, // no voice for too long
    ENGINE_END_DECLINED = 3       // 550 from the proxy
};

struct EngineEvent {
    engine_event_type type = ENGINE_EVENT_READY;
    int code = 0;
    char text[ENGINE_EVENT_TEXT_SIZE] = {0};
};

// The application callback: (event type, call state, text, code), on the event thread.
typedef void (*EngineEventCallback)(engine_event_type type, engine_call_state state, const char* text, int code);

// Parses a status text of the core. Returns false when nothing is posted.
bool engine_event_parse_status(const char* text, int code, engine_event_type* type, int* out_code);

// Turns a media-engine event (a media_event_kind) into an engine event; false for kinds
// that post nothing.
bool engine_event_from_media(int kind, int code, engine_event_type* type, int* out_code);

struct engine_dispatch_result {
    bool deliver = false;     // call the application callback
    engine_event_type type = ENGINE_EVENT_READY; // the event-type argument of the callback
    engine_call_state state = ENGINE_CALL_IDLE;  // the call-state argument of the callback
    int code = 0;             // the code argument of the callback
    bool error_report = false;
    int severity = 4;         // 1 account-side cause, 4 anything else
};

// One step of the dispatcher: what to deliver for (type, code) in call state `*state`,
// and the next state.
engine_dispatch_result engine_event_dispatch_step(engine_call_state* state, engine_event_type type, int code);
