// Failure mapping of INVITE answers and termination causes. The texts and codes are an
// interface: the engine interface parses them into engine events, and the operator's
// proxy signals account problems (expired, no balance, frozen) through reason phrases,
// Reason headers and BYE causes.
#pragma once

#include <string>

// What the signalling layer reports with a failed answer.
enum sal_error {
    SalErrorNoResponse = 0,
    SalErrorProtocol = 1,
    SalErrorFailure = 2,
    SalErrorUnknown = 3 // a failure the answer says nothing more about (400)
};

enum sal_reason {
    SalReasonDeclined = 0,
    SalReasonBusy = 1,
    SalReasonRedirect = 2,
    SalReasonTemporarilyUnavailable = 3,
    SalReasonNotFound = 4,
    SalReasonDoNotDisturb = 5,
    SalReasonMedia = 6,
    SalReasonForbidden = 7,
    SalReasonExpired = 8,
    SalReasonBalance = 9,
    SalReasonUnreachable = 10,
    SalReasonFrozen = 11,
    SalReasonNotAcceptable = 12,
    SalReasonProxyAuth = 13,
    SalReasonUnknown = 14
};

enum call_failure_action {
    CallFailureReport = 0,       // report (class and kind below) and end the call
    CallFailureAuthenticate = 1, // 401/407: the challenge is answered, nothing is reported
    CallFailureRetryTimer = 2    // 422: the INVITE is retried with the larger session timer
};

struct call_failure {
    call_failure_action action = CallFailureReport;
    sal_error error = SalErrorNoResponse;
    sal_reason reason = SalReasonUnknown;
    std::string text;   // reason phrase, followed by the Reason header's value when present
    int code = 0;       // the code passed on
};

// Maps a final failure answer to an INVITE. `status` 0 means no answer at all; a null
// or empty `reason_header` means none.
call_failure map_call_failure(int status, const char* reason_phrase, const char* reason_header);

// The text of a failure kind; for the kinds that report the answer's own words
// (not found, forbidden, not acceptable, unknown) `text` itself.
std::string call_failure_kind_text(sal_reason reason, const std::string& text);

// The status report of a failure: false only for answers that end nothing (401, 407,
// 422); otherwise the text and code given to the application ("No response." with 408
// for class 0, the text or "Protocol error." for class 1, the kind's text for class 2,
// "Call failed" with the code for class 3). Every failure that ends a call is reported:
// without a report the call screen would never hear that the call is over.
bool call_failure_status(const call_failure& f, std::string* text, int* code);

// The call state a failure leads to and its message: kind 4 ends in state 12 with
// "User not found.", kind 0 in state 13 with "Call declined.", others in state 12 with
// the answer's reason phrase.
int call_failure_end_state(const call_failure& f, const char* reason_phrase, std::string* message);

// The number after "cause=" up to the next ";" (at most 20 characters read): -2 for no
// value, -6 when there is no "cause=" or no ";" after it.
int parse_reason_cause(const char* value);

// The report of a BYE or CANCEL received with `cause` (negative: none):
// 551 "Call terminated.(Rtp timeout)", 550 "Call terminated.(No balance)", anything else
// "Call terminated.(other side hangup)" with 200.
void call_terminated_status(int cause, std::string* text, int* code);
