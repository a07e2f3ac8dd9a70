// The failure mapping is an interface to the engine events and to the operator's proxy
// words: one table row per rule.
#include "engine/sip/call_failure.h"

#include <gtest/gtest.h>

namespace {

// The first three fields are the input and the rest is expected. The text and code are compared
// only when reported is true.
struct Row {
    int status;
    const char* phrase;
    const char* reason_header;
    bool reported;
    const char* text;
    int code;
    int end_state;
};

TEST(CallFailure, MappingTable)
{
    // Where several rows share a status, the phrase or the Reason header decides. A 403 with a
    // balance text becomes 402 and takes its wording from that header, while an unknown or missing
    // phrase falls back to "Proxy Auth failed". A 487 turns into 503 through either the phrase
    // "User Invalid" or the header's odd word, which must stay spelled as it is.
    const Row rows[] = {
        {0, nullptr, nullptr, true, "No response.", 408, 12},
        {400, "Bad Request", nullptr, true, "Call failed", 400, 12},
        {403, "Forbidden", "Q.850;text=\"balance is not enough\"", true, "Field's balance is not enough", 402, 12},
        {403, "Forbidden", nullptr, true, "Forbidden", 403, 12},
        {403, "Nope", nullptr, true, "Proxy Auth failed", 403, 12},
        {403, nullptr, nullptr, true, "Proxy Auth failed", 403, 12},
        {403, "forbidden", nullptr, true, "Proxy Auth failed", 403, 12}, // case-sensitive
        {404, "Not Found", nullptr, true, "Not Found", 404, 12},
        {415, "Unsupported Media Type", nullptr, true, "Incompatible media parameters.", 415, 12},
        {440, "Max Breadth", nullptr, true, "Server unreachable", 530, 12},
        {503, "Service Unavailable", nullptr, true, "Server unreachable", 530, 12},
        {480, "Temporarily Unavailable", nullptr, true, "User is temporarily unavailable.", 480, 12},
        {486, "Busy Here", nullptr, true, "User is busy.", 486, 12},
        {487, "Request Terminated", nullptr, true, "Request Terminated", 487, 12},
        {487, "User Invalid", nullptr, true, "Account has expired", 503, 12},
        {487, "Terminated", "Inconpetncia", true, "Account has expired", 503, 12},
        {499, "User Freeze", nullptr, true, "Account has frozen", 502, 12},
        {488, "Not Acceptable Here", nullptr, true, "Not Acceptable Here", 488, 12},
        {600, "Busy Everywhere", nullptr, true, "User does not want to be disturbed.", 600, 12},
        {603, "Decline", nullptr, true, "Call declined.", 603, 13},
        {500, "Server Internal Error", nullptr, true, "Server Internal Error", 500, 12},
    };
    for (const Row& r : rows) {
        // A null phrase can't be added to a std::string, so it is replaced for the trace.
        SCOPED_TRACE(std::to_string(r.status) + " " + (r.phrase ? r.phrase : "(none)"));
        call_failure f = map_call_failure(r.status, r.phrase, r.reason_header);
        std::string text;
        int code = -1;
        EXPECT_EQ(call_failure_status(f, &text, &code), r.reported);
        if (r.reported) {
            EXPECT_EQ(text, r.text);
            EXPECT_EQ(code, r.code);
        }
        std::string message;
        // The end state is computed apart from the reported code: only the 603 row expects 13.
        EXPECT_EQ(call_failure_end_state(f, r.phrase, &message), r.end_state);
    }
    EXPECT_EQ(map_call_failure(404, "Not Found", nullptr).reason, SalReasonNotFound);
    // The end message has its own wording: a 404 is reported as "Not Found" above but ends with
    // "User not found."
    std::string m;
    call_failure_end_state(map_call_failure(404, "Not Found", nullptr), "Not Found", &m);
    EXPECT_EQ(m, "User not found.");
}

TEST(CallFailure, ChallengesAndSessionTimerAreNotReported)
{
    // These statuses lead to another attempt instead of a failure: credentials for 401 and 407, a
    // new session interval for 422.
    for (int status : {401, 407})
        EXPECT_EQ(map_call_failure(status, "Unauthorized", nullptr).action, CallFailureAuthenticate);
    EXPECT_EQ(map_call_failure(422, "Session Interval Too Small", nullptr).action, CallFailureRetryTimer);
    // Null outputs are accepted here because nothing is reported.
    EXPECT_FALSE(call_failure_status(map_call_failure(401, "Unauthorized", nullptr), nullptr, nullptr));
}

TEST(CallFailure, ReasonCauseAndTermination)
{
    struct Cause {
        const char* value;
        int cause;
        const char* text;
        int code;
    };
    // A cause counts only when a semicolon follows its digits: "cause=550" at the very end gives
    // -6, as does a header with no cause. A null or empty header gives -2, and a number too large
    // for an int stops at 2147483647.
    const Cause causes[] = {
        {"Q.850;cause=550;text=\"no balance\"", 550, "Call terminated.(No balance)", 550},
        {"Q.850;cause=551;", 551, "Call terminated.(Rtp timeout)", 551},
        {"Q.850;cause=16;text=\"normal\"", 16, "Call terminated.(other side hangup)", 200},
        {"Q.850;cause=550", -6, "Call terminated.(other side hangup)", 200},
        {"Q.850;text=\"x\"", -6, "Call terminated.(other side hangup)", 200},
        {nullptr, -2, "Call terminated.(other side hangup)", 200},
        {"", -2, "Call terminated.(other side hangup)", 200},
        {"cause=123456789012345678901234567;", 2147483647, "Call terminated.(other side hangup)", 200},
    };
    for (const Cause& c : causes) {
        SCOPED_TRACE(c.value ? c.value : "(null)");
        int cause = parse_reason_cause(c.value);
        EXPECT_EQ(cause, c.cause);
        std::string text;
        int code = 0;
        // Takes the parsed value as it is, negative results included. Only 550 and 551 have a text
        // and code of their own here; the other causes in the table read as a normal hang-up with
        // code 200.
        call_terminated_status(cause, &text, &code);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(code, c.code);
    }
}

} // namespace
