/*
 * Translates failed SIP answers and termination causes into the states, texts and codes the
 * application gets. map_call_failure sorts an answer into a call_failure, and call_failure_status
 * and call_failure_end_state read that record to produce the report and the final call state. The
 * cause of a BYE or CANCEL goes a separate way, parsed by parse_reason_cause and worded by
 * call_terminated_status. The functions keep no state between calls.
 */
#include "engine/sip/call_failure.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

call_failure failure(sal_reason reason, int code)
{
    call_failure f;
    f.error = SalErrorFailure;
    f.reason = reason;
    f.code = code;
    return f;
}

// Case-sensitive substring search, so the words must match the answer's spelling exactly.
bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

} // namespace

call_failure map_call_failure(int status, const char* reason_phrase, const char* reason_header)
{
    call_failure f;
    if (status <= 0)
        return f; // no response, no text, code 0
    std::string text = reason_phrase != nullptr ? reason_phrase : "";
    if (reason_header != nullptr && *reason_header != 0)
        text = text + " " + reason_header;
    switch (status) {
    case 400:
        f.error = SalErrorUnknown;
        f.reason = SalReasonUnknown;
        f.code = 400;
        break;
    case 401:
    case 407:
        // error stays SalErrorNoResponse here, so callers must look at action before error, as
        // call_failure_status does.
        f.action = CallFailureAuthenticate;
        f.code = status;
        break;
    case 403:
        // Balance is tested first because the joined text can hold both: "Forbidden" with a Reason
        // header of "balance is not enough" gives 402, not 403.
        if (contains(text, "balance is not enough"))
            f = failure(SalReasonBalance, 402);
        else if (contains(text, "Forbidden"))
            f = failure(SalReasonForbidden, 403);
        else
            f = failure(SalReasonProxyAuth, 403);
        break;
    case 404: f = failure(SalReasonNotFound, 404); break;
    case 415: f = failure(SalReasonMedia, 415); break;
    case 422:
        f.action = CallFailureRetryTimer;
        f.code = 422;
        break;
    case 440:
    // The code passed on is 530, not the answer's own. Likewise an expired account gives 503 and a
    // frozen one 502, so 503 in the result means expired, not an answer of 503.
    case 503: f = failure(SalReasonUnreachable, 530); break;
    case 480: f = failure(SalReasonTemporarilyUnavailable, 480); break;
    case 486: f = failure(SalReasonBusy, 486); break;
    case 487:
        if (contains(text, "User Invalid") || contains(text, "Inconpetncia"))
            f = failure(SalReasonExpired, 503);
        else
            f = failure(SalReasonUnknown, 487);
        break;
    case 488:
    case 499:
        if (contains(text, "User Freeze"))
            f = failure(SalReasonFrozen, 502);
        else
            f = failure(SalReasonNotAcceptable, status);
        break;
    case 600: f = failure(SalReasonDoNotDisturb, 600); break;
    case 603: f = failure(SalReasonDeclined, 603); break;
    default: f = failure(SalReasonUnknown, status); break;
    }
    // Set after the switch because failure() returns a fresh record with empty text.
    f.text = text;
    return f;
}

std::string call_failure_kind_text(sal_reason reason, const std::string& text)
{
    switch (reason) {
    case SalReasonDeclined: return "Call declined.";
    case SalReasonBusy: return "User is busy.";
    case SalReasonRedirect: return "Redirected";
    case SalReasonTemporarilyUnavailable: return "User is temporarily unavailable.";
    case SalReasonDoNotDisturb: return "User does not want to be disturbed.";
    case SalReasonMedia: return "Incompatible media parameters.";
    case SalReasonExpired: return "Account has expired";
    case SalReasonBalance: return "Field's balance is not enough";
    case SalReasonUnreachable: return "Server unreachable";
    case SalReasonFrozen: return "Account has frozen";
    case SalReasonProxyAuth: return "Proxy Auth failed";
    case SalReasonNotFound:
    case SalReasonForbidden:
    case SalReasonNotAcceptable:
    case SalReasonUnknown: return text;
    }
    // Reached only for a value outside the enum. Without a default, compilers can warn about a new
    // reason that has no case.
    return text;
}

bool call_failure_status(const call_failure& f, std::string* text, int* code)
{
    if (f.action != CallFailureReport)
        return false;
    std::string t;
    int c = f.code;
    switch (f.error) {
    case SalErrorNoResponse:
        t = "No response.";
        // map_call_failure leaves the code 0 when there was no answer, so 408 is put in its place.
        c = 408;
        break;
    case SalErrorProtocol: t = f.text.empty() ? "Protocol error." : f.text; break;
    case SalErrorFailure: t = call_failure_kind_text(f.reason, f.text); break;
    case SalErrorUnknown: t = "Call failed"; break;
    }
    if (text != nullptr)
        *text = t;
    if (code != nullptr)
        *code = c;
    return true;
}

int call_failure_end_state(const call_failure& f, const char* reason_phrase, std::string* message)
{
    std::string m;
    int state = 12; // LinphoneCallError
    if (f.error == SalErrorFailure && f.reason == SalReasonNotFound) {
        m = "User not found.";
    } else if (f.error == SalErrorFailure && f.reason == SalReasonDeclined) {
        m = "Call declined.";
        state = 13; // LinphoneCallEnd
    } else {
        // Only the reason phrase is used, without the Reason header's words that f.text may hold.
        m = reason_phrase != nullptr ? reason_phrase : "";
    }
    if (message != nullptr)
        *message = m;
    return state;
}

int parse_reason_cause(const char* value)
{
    if (value == nullptr || *value == 0)
        return -2;
    const char* p = std::strstr(value, "cause=");
    if (p == nullptr)
        return -6;
    // 6 is the length of "cause=". For "SIP;cause=550;text=x" end is the next ';', n is 3 and the
    // result is 550; a value that does not start with a number gives 0.
    p += 6;
    const char* end = std::strchr(p, ';');
    if (end == nullptr)
        return -6;
    char digits[21];
    size_t n = std::min<size_t>(size_t(end - p), 20);
    std::memcpy(digits, p, n);
    digits[n] = 0;
    // 20 digits overflow an int: clamp instead of atoi's undefined result.
    long long v = std::strtoll(digits, nullptr, 10);
    return int(std::clamp<long long>(v, -2147483647LL, 2147483647LL));
}

// Negative results of parse_reason_cause match neither special case and so give the ordinary
// hangup text with 200.
void call_terminated_status(int cause, std::string* text, int* code)
{
    std::string t = "Call terminated.(other side hangup)";
    int c = 200;
    if (cause == 551) {
        t = "Call terminated.(Rtp timeout)";
        c = 551;
    } else if (cause == 550) {
        t = "Call terminated.(No balance)";
        c = 550;
    }
    if (text != nullptr)
        *text = t;
    if (code != nullptr)
        *code = c;
}
