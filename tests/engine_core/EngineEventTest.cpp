// The status-text parser, the media-event bridge and the dispatcher's call-state table.
#include "engine/api/engine_event.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineEventParser, StatusTextsBecomeTheirEvents)
{
    struct Case {
        const char* text;
        int code;
        bool posted;
        int type;
        int out;
    };
    const Case cases[] = {
        {"Ready", 200, true, 0, 200},
        {"Registration on sip:1.2.3.4:5060 successful.", 200, true, 1, 200},
        {"Registration on sip:1.2.3.4:5060 failed: Server Down", 408, true, 1, 503},
        {"Registration on sip:1.2.3.4:5060 failed: access database error", 500, true, 1, 503},
        {"Registration on sip:1.2.3.4:5060 failed: no response timeout", 408, true, 1, 408},
        {"Unregistration on done.", 200, true, 2, 200},
        {"Unregistration on sip:1.2.3.4:5060 done.", 200, true, 2, 200},
        {"sip:555@h is contacting you.", 101, true, 4, 101},
        {"Connected. By sip:1@h.", 200, true, 3, 200},
        {"call answered.", 0, true, 6, 0},
        {"Call ended", 200, true, 5, 0},
        {"Call terminated.(other side hangup)", 200, true, 5, 1},
        {"Call terminated.(Rtp timeout)", 551, true, 5, 2},
        {"Call terminated.(No balance)", 550, true, 5, 3},
        {"Remote ringing...", 183, true, 3, 183},
        {"Early media.", 180, true, 3, 183},
        {"Call updated", 200, true, 11, 200},
        {"Call declined.", 603, true, 3, 480},
        {"Forbidden callee too short", 403, true, 3, 405},
        {"Forbidden caller binding number", 403, true, 3, 403},
        {"Proxy Auth failed", 403, true, 3, 407},
        {"Account has frozen", 502, true, 3, 502},
        {"callee unknown", 502, true, 3, 501},
        {"Server unreachable", 530, true, 3, 530},
        {"Field's balance is not enough", 402, true, 3, 402},
        {"Contacting sip:1@h", 0, false, 0, 0},
        {"Could not call", 500, true, 3, 500},
        {"Call aborted", 420, true, 3, 420},
        {"Decline 604", 604, true, 3, 604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int type = -1, out = -1;
        bool posted = engine_event_parse_status(c.text, c.code, &type, &out);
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
        int type, out;
    };
    const Case cases[] = {
        {0, 9, true, 5, 2}, {1, 5, true, 8, 5}, {2, 7, true, 9, 7}, {3, 2, true, 7, 2},
        {4, 0, true, 3, 180}, {6, 12, true, 10, 12}, {5, 1, false, 0, 0}, {99, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        int type = -1, out = -1;
        ASSERT_EQ(engine_event_from_media(c.kind, c.code, &type, &out), c.posted);
        if (c.posted) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(out, c.out);
        }
    }
}

struct Step {
    int type, code;
    bool deliver;
    int state_arg, code_arg, next;
};

void run(const char* name, int start, std::initializer_list<Step> steps)
{
    SCOPED_TRACE(name);
    int S = start;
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
    run("normal call", 0,
        {{0, 200, true, 0, 200, 0}, {1, 200, true, 1, 200, 1}, {3, 183, true, 3, 183, 3},
         {3, 180, true, 3, 180, 3}, {3, 200, true, 4, 200, 4}, {3, 180, false, 0, 0, 4},
         {5, 0, true, 1, 0, 1}, {5, 1, false, 0, 0, 1}});
    run("487 swallows the end", 3, {{3, 487, false, 0, 0, 1}, {5, 0, false, 0, 0, 1}});
    run("failure", 3, {{3, 486, true, 1, 486, 1}, {5, 0, false, 0, 0, 1}});
    run("incoming", 0, {{4, 0, true, 2, 101, 2}, {6, 0, true, 4, 0, 4}});
    run("registration failure", 1, {{1, 403, true, 0, 403, 0}});
    run("quality and media keep the state", 4,
        {{7, 2, true, 4, 2, 4}, {8, 5, true, 4, 5, 4}, {9, 1, true, 4, 1, 4}, {11, 200, true, 4, 200, 4},
         {10, 12, false, 0, 0, 4}});
    run("types above 11 are never delivered", 0, {{12, 0, false, 0, 0, 0}, {42, 0, false, 0, 0, 0}});
    run("unregistration resets", 4, {{2, 200, true, 0, 200, 0}});
}

TEST(EngineEventDispatcher, RegistrationRefreshDuringACallKeepsTheCallState)
{
    // A refresh answer in the middle of a call must not hide the call's end.
    run("refresh while connected", 4, {{1, 200, true, 1, 200, 4}, {5, 1, true, 1, 1, 1}});
    run("refresh failure while ringing", 3, {{1, 503, true, 0, 503, 3}, {3, 200, true, 4, 200, 4}});
}

TEST(EngineEventDispatcher, ErrorReportSeverity)
{
    struct Case {
        int state, type, code;
        bool report;
        int severity;
    };
    const Case cases[] = {
        {0, 1, 403, true, 1}, {0, 1, 408, true, 4}, {3, 3, 402, true, 1}, {3, 3, 486, true, 1},
        {3, 3, 530, true, 4}, {4, 5, 2, true, 4}, {4, 5, 3, true, 1}, {0, 10, 13, true, 1},
        {0, 10, 12, true, 4}, {3, 3, 183, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.code));
        int S = c.state;
        engine_dispatch_result r = engine_event_dispatch_step(&S, c.type, c.code);
        EXPECT_EQ(r.error_report, c.report);
        if (c.report) {
            EXPECT_EQ(r.severity, c.severity);
        }
    }
}

} // namespace
