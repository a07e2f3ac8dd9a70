// Engine events: what the core's status texts and the media engine's events become for
// the application, and the small call-state machine that decides which of them reach
// the application's callback. Pure functions, so that the tables can be tested alone.
#pragma once

constexpr int ENGINE_EVENT_TEXT_SIZE = 256;

enum engine_event_type {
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

// Dispatcher call states.
enum engine_call_state {
    ENGINE_CALL_IDLE = 0,
    ENGINE_CALL_ENDED = 1,
    ENGINE_CALL_INCOMING = 2,
    ENGINE_CALL_PROGRESS = 3,
    ENGINE_CALL_CONNECTED = 4
};

struct EngineEvent {
    int type = 0;
    int code = 0;
    char text[ENGINE_EVENT_TEXT_SIZE] = {0};
};

// The application callback: (event type, call state, text, code), on the event thread.
typedef void (*EngineEventCallback)(int type, int state, const char* text, int code);

// Parses a status text of the core. Returns false when nothing is posted.
bool engine_event_parse_status(const char* text, int code, int* type, int* out_code);

// Turns a media-engine event into an engine event; false for kinds that post nothing.
bool engine_event_from_media(int kind, int code, int* type, int* out_code);

struct engine_dispatch_result {
    bool deliver = false;     // call the application callback
    int state = 0;            // the call-state argument of the callback
    int code = 0;             // the code argument of the callback
    bool error_report = false;
    int severity = 4;         // 1 account-side cause, 4 anything else
};

// One step of the dispatcher: what to deliver for (type, code) in call state `*state`,
// and the next state.
engine_dispatch_result engine_event_dispatch_step(int* state, int type, int code);
