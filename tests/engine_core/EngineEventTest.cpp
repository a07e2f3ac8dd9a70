// The status-text parser, the media-event bridge and the dispatcher's call-state table.
#include "engine/api/engine_event.h"

#include "engine/mediaengine/media_engine_interface.h"

#include <gtest/gtest.h>

namespace {

// Short names, so that the tables read as tables.
constexpr auto READY = ENGINE_EVENT_READY, REG = ENGINE_EVENT_REGISTRATION, UNREG = ENGINE_EVENT_UNREGISTRATION,
               PROG = ENGINE_EVENT_CALL_PROGRESS, INCOMING = ENGINE_EVENT_INCOMING_CALL, END = ENGINE_EVENT_CALL_END,
               CONN = ENGINE_EVENT_CONNECTED, QUALITY = ENGINE_EVENT_QUALITY, UPLINK = ENGINE_EVENT_UPLINK_FAILURE,
               MEDIA = ENGINE_EVENT_MEDIA, DIAG = ENGINE_EVENT_DIAGNOSTIC, UPDATED = ENGINE_EVENT_CALL_UPDATED;
// The S_ prefix keeps call states apart from event types: INCOMING already names the event, so the
// state has to be S_INCOMING.
constexpr auto IDLE = ENGINE_CALL_IDLE, ENDED = ENGINE_CALL_ENDED, S_INCOMING = ENGINE_CALL_INCOMING,
               S_PROGRESS = ENGINE_CALL_PROGRESS, S_CONNECTED = ENGINE_CALL_CONNECTED;

// The text can outweigh the code that comes with it: "failed: Server Down" arrives with 408 and
// goes out as 503, while "failed: no response timeout" keeps its 408.
TEST(EngineEventParser, StatusTextsBecomeTheirEvents)
{
    struct Case {
        const char* text;
        int code;
        bool posted;
        engine_event_type type;
        int out;
    };
    // Call ends come out as a reason number instead of the incoming code: 0 for "Call ended", 1
    // for the other side's hang-up, 2 for an RTP timeout, 3 for no balance. Refusals that share a
    // code are told apart by wording, so 502 stays 502 for a frozen account but becomes 501 for an
    // unknown callee. Where posted is false, type and out are fillers that are not compared.
    const Case cases[] = {
        {"Ready", 200, true, READY, 200},
        {"Registration on sip:1.2.3.4:5060 successful.", 200, true, REG, 200},
        {"Registration on sip:1.2.3.4:5060 failed: Server Down", 408, true, REG, 503},
        {"Registration on sip:1.2.3.4:5060 failed: access database error", 500, true, REG, 503},
        {"Registration on sip:1.2.3.4:5060 failed: no response timeout", 408, true, REG, 408},
        {"Unregistration on done.", 200, true, UNREG, 200},
        {"Unregistration on sip:1.2.3.4:5060 done.", 200, true, UNREG, 200},
        {"sip:555@h is contacting you.", 101, true, INCOMING, 101},
        {"Connected. By sip:1@h.", 200, true, PROG, 200},
        {"call answered.", 0, true, CONN, 0},
        {"Call ended", 200, true, END, 0},
        {"Call terminated.(other side hangup)", 200, true, END, 1},
        {"Call terminated.(Rtp timeout)", 551, true, END, 2},
        {"Call terminated.(No balance)", 550, true, END, 3},
        {"Remote ringing...", 183, true, PROG, 183},
        {"Early media.", 180, true, PROG, 183},
        {"Call updated", 200, true, UPDATED, 200},
        {"Call declined.", 603, true, PROG, 480},
        {"Forbidden callee too short", 403, true, PROG, 405},
        {"Forbidden caller binding number", 403, true, PROG, 403},
        {"Proxy Auth failed", 403, true, PROG, 407},
        {"Account has frozen", 502, true, PROG, 502},
        {"callee unknown", 502, true, PROG, 501},
        {"Server unreachable", 530, true, PROG, 530},
        {"Field's balance is not enough", 402, true, PROG, 402},
        {"Contacting sip:1@h", 0, false, READY, 0},
        {"Could not call", 500, true, PROG, 500},
        {"Call aborted", 420, true, PROG, 420},
        {"Decline 604", 604, true, PROG, 604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine_event_type type = ENGINE_EVENT_READY;
        // No row expects -1, so a parser that returns true without writing the code is caught.
        int out = -1;
        bool posted = engine_event_parse_status(c.text, c.code, &type, &out);
        // A wrong verdict leaves nothing to compare, so the ASSERT ends the whole test at that
        // row, not just the row.
        ASSERT_EQ(posted, c.posted);
        if (c.posted) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(out, c.out);
        }
    }
}

TEST(EngineEventParser, MediaEventsBecomeTheirEvents)
{
    struct Case {
        int kind, code;
        bool posted;
        engine_event_type type;
        int out;
    };
    // A receive timeout drops its own code 9 and becomes end reason 2, the same as the parser's
    // RTP timeout text. The first voice packet becomes progress 180, and kinds 5 and 99 post
    // nothing.
    const Case cases[] = {
        {MEDIA_EVENT_RECEIVE_TIMEOUT, 9, true, END, 2}, {MEDIA_EVENT_UPLINK_FAILURE, 5, true, UPLINK, 5}, {MEDIA_EVENT_MEDIA, 7, true, MEDIA, 7}, {MEDIA_EVENT_QUALITY, 2, true, QUALITY, 2},
        {MEDIA_EVENT_FIRST_VOICE, 0, true, PROG, 180}, {MEDIA_EVENT_DIAGNOSTIC, 12, true, DIAG, 12}, {5, 1, false, READY, 0}, {99, 1, false, READY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        engine_event_type type = ENGINE_EVENT_READY;
        int out = -1;
        ASSERT_EQ(engine_event_from_media(c.kind, c.code, &type, &out), c.posted);
        if (c.posted) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(out, c.out);
        }
    }
}

// One event and what the dispatcher must make of it. state_arg and code_arg are what the
// application is given and count only when deliver is true; next is the state kept afterwards. The
// two states can differ, as they do for a registration refresh during a call.
struct Step {
    engine_event_type type;
    int code;
    bool deliver;
    engine_call_state state_arg;
    int code_arg;
    engine_call_state next;
};

// Carries one state through all the steps, so each step starts from what the dispatcher left
// behind, not from the previous row's expectation. The traces give the case name and the step's
// index, counted from 0.
void run(const char* name, engine_call_state start, std::initializer_list<Step> steps)
{
    SCOPED_TRACE(name);
    engine_call_state S = start;
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        engine_dispatch_result r = engine_event_dispatch_step(&S, s.type, s.code);
        EXPECT_EQ(r.deliver, s.deliver);
        if (s.deliver) {
            EXPECT_EQ(r.state, s.state_arg);
            EXPECT_EQ(r.code, s.code_arg);
        }
        EXPECT_EQ(S, s.next);
    }
}

TEST(EngineEventDispatcher, CallStateTable)
{
    // A successful registration moves the state to ENDED, which here also means registered with no
    // call. A 180 that comes after the 200 is withheld and cannot pull the connected call back to
    // ringing, and a second end is dropped because the state is already ENDED.
    run("normal call", IDLE,
        {{READY, 200, true, IDLE, 200, IDLE}, {REG, 200, true, ENDED, 200, ENDED}, {PROG, 183, true, S_PROGRESS, 183, S_PROGRESS},
         {PROG, 180, true, S_PROGRESS, 180, S_PROGRESS}, {PROG, 200, true, S_CONNECTED, 200, S_CONNECTED}, {PROG, 180, false, IDLE, 0, S_CONNECTED},
         {END, 0, true, ENDED, 0, ENDED}, {END, 1, false, IDLE, 0, ENDED}});
    // The core reports no 487 for a call ended here: one that comes is the far end's, and
    // ends the call like any failure (after registration, too, where the state is 1).
    run("a 487 of the far end is a failure", S_PROGRESS, {{PROG, 487, true, ENDED, 487, ENDED}, {END, 0, false, IDLE, 0, ENDED}});
    // A failure is delivered even from ENDED, whereas an end from ENDED is not.
    run("a 487 before any ringing", ENDED, {{PROG, 487, true, ENDED, 487, ENDED}});
    run("failure", S_PROGRESS, {{PROG, 486, true, ENDED, 486, ENDED}, {END, 0, false, IDLE, 0, ENDED}});
    // The engine aborting a connected call (an update it cannot use) ends it for the
    // application; the end that may follow is not a second one.
    run("aborted while connected", S_CONNECTED,
        {{PROG, 183, false, IDLE, 0, S_CONNECTED}, {PROG, 420, true, ENDED, 420, ENDED}, {END, 1, false, IDLE, 0, ENDED}});
    // The incoming event is posted with code 0 but delivered with 101, so that code is the
    // dispatcher's own.
    run("incoming", IDLE, {{INCOMING, 0, true, S_INCOMING, 101, S_INCOMING}, {CONN, 0, true, S_CONNECTED, 0, S_CONNECTED}});
    run("registration failure", ENDED, {{REG, 403, true, IDLE, 403, IDLE}});
    // These events are delivered with the current call state and their own code. A diagnostic is
    // not delivered at all; it shows up only as an error report, which the severity test covers.
    run("quality and media keep the state", S_CONNECTED,
        {{QUALITY, 2, true, S_CONNECTED, 2, S_CONNECTED}, {UPLINK, 5, true, S_CONNECTED, 5, S_CONNECTED}, {MEDIA, 1, true, S_CONNECTED, 1, S_CONNECTED}, {UPDATED, 200, true, S_CONNECTED, 200, S_CONNECTED},
         {DIAG, 12, false, IDLE, 0, S_CONNECTED}});
    run("types above 11 are never delivered", IDLE, {{engine_event_type(12), 0, false, IDLE, 0, IDLE}, {engine_event_type(42), 0, false, IDLE, 0, IDLE}});
    run("unregistration resets", S_CONNECTED, {{UNREG, 200, true, IDLE, 200, IDLE}});
}

TEST(EngineEventDispatcher, RegistrationRefreshDuringACallKeepsTheCallState)
{
    // A refresh answer in the middle of a call must not hide the call's end.
    run("refresh while connected", S_CONNECTED, {{REG, 200, true, ENDED, 200, S_CONNECTED}, {END, 1, true, ENDED, 1, ENDED}});
    // The application is told IDLE with 503, but the kept state stays in progress, so the 200 that
    // follows still connects the call.
    run("refresh failure while ringing", S_PROGRESS, {{REG, 503, true, IDLE, 503, S_PROGRESS}, {PROG, 200, true, S_CONNECTED, 200, S_CONNECTED}});
}

TEST(EngineEventDispatcher, ErrorReportSeverity)
{
    struct Case {
        engine_call_state state;
        engine_event_type type;
        int code;
        bool report;
        int severity;
    };
    // Severity 1 goes with refusals such as 402, 403 and 486, and with end reason 3; severity 4
    // goes with 408, 530 and the media timeout. Diagnostics split as well: 13 gives 1 and 12 gives
    // 4. The 183 row expects no report, so its severity is not compared.
    const Case cases[] = {
        {IDLE, REG, 403, true, 1}, {IDLE, REG, 408, true, 4}, {S_PROGRESS, PROG, 402, true, 1}, {S_PROGRESS, PROG, 486, true, 1},
        {S_PROGRESS, PROG, 530, true, 4}, {S_CONNECTED, END, 2, true, 4}, {S_CONNECTED, END, 3, true, 1}, {IDLE, DIAG, 13, true, 1},
        {IDLE, DIAG, 12, true, 4}, {S_PROGRESS, PROG, 183, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.type)) + "/" + std::to_string(c.code));
        // Dispatching may change the state, so each row works on its own copy.
        engine_call_state S = c.state;
        engine_dispatch_result r = engine_event_dispatch_step(&S, c.type, c.code);
        EXPECT_EQ(r.error_report, c.report);
        if (c.report) {
            EXPECT_EQ(r.severity, c.severity);
        }
    }
}

} // namespace
