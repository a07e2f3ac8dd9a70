/*
 * Translates what the SIP core and the media engine say into engine events, and decides which of
 * them the application hears about. Two translators, one for status texts and one for media kinds,
 * yield a type and a code, or return false when there is nothing to post. The dispatch step takes
 * such a pair with the caller's call state, returns what to deliver and report, and moves that
 * state. The state lives with the caller, so steps must run one at a time, in the order of the
 * events.
 */
#include "engine/api/engine_event.h"

#include "engine/mediaengine/media_engine_interface.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

bool has(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

} // namespace

bool engine_event_parse_status(const char* text, int code, engine_event_type* type, int* out_code)
{
    if (text == nullptr)
        return false;
    // At most 511 bytes are looked at; a phrase beyond them is not found.
    std::string raw(text, strnlen(text, 511));
    std::string low = raw;
    for (char& c : low)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));

    // The first match wins, so the order matters: the broad word "ready" comes after the longer
    // phrases. Both "registration on " tests want the phrase at the very start, which keeps
    // "unregistration on" out of them. "done" is sought in the raw text and must be lower-case.
    if (has(low, "call updated")) {
        *type = ENGINE_EVENT_CALL_UPDATED, *out_code = code;
    } else if (has(low, "unregistration on") && has(raw, "done")) {
        *type = ENGINE_EVENT_UNREGISTRATION, *out_code = code;
    } else if (low.rfind("registration on ", 0) == 0 && has(low, "successful")) {
        *type = ENGINE_EVENT_REGISTRATION, *out_code = code;
    } else if (low.rfind("registration on ", 0) == 0 && has(low, "failed")) {
        *type = ENGINE_EVENT_REGISTRATION;
        *out_code = has(low, "server down") || has(low, "access database error") || has(low, "unkown error") ? 503 : code;
    } else if (has(low, "is contacting you.")) {
        *type = ENGINE_EVENT_INCOMING_CALL, *out_code = code;
    } else if (has(low, "connected.") || has(low, "call answered.")) {
        *type = code != 0 ? ENGINE_EVENT_CALL_PROGRESS : ENGINE_EVENT_CONNECTED;
        *out_code = code;
    } else if (has(low, "call terminated.") || has(low, "call ended")) {
        *type = ENGINE_EVENT_CALL_END;
        *out_code = has(low, "call ended") ? ENGINE_END_BY_USER
            : code == 551                 ? ENGINE_END_MEDIA_TIMEOUT
            : code == 550                 ? ENGINE_END_DECLINED
                                          : ENGINE_END_BY_PEER;
    } else if (has(low, "remote ringing") || has(low, "early media")) {
        *type = ENGINE_EVENT_CALL_PROGRESS, *out_code = 183;
    } else if (has(low, "ready")) {
        *type = ENGINE_EVENT_READY, *out_code = code;
    } else {
        *type = ENGINE_EVENT_CALL_PROGRESS;
        // No phrase matched, so the code decides. 603 becomes 480, and 403 is split by its text:
        // "Forbidden, callee too short" gives 405, a 403 with neither known reason 407. A code of
        // 0 or below posts nothing.
        if (code == 603)
            *out_code = 480;
        else if (code > 602)
            *out_code = code;
        else if (code == 403)
            *out_code = has(low, "forbidden") && has(low, "caller binding number") ? 403
                : has(low, "forbidden") && has(low, "callee too short")            ? 405
                                                                                   : 407;
        else if (code == 502)
            *out_code = has(low, "callee") ? 501 : 502;
        else if (code >= 1)
            *out_code = code;
        else
            return false;
    }
    return true;
}

bool engine_event_from_media(int kind, int code, engine_event_type* type, int* out_code)
{
    switch (kind) {
    // Lost voice counts as the end of the call, while the first voice below counts as ringing,
    // code 180. The other kinds keep their own code.
    case MEDIA_EVENT_RECEIVE_TIMEOUT: *type = ENGINE_EVENT_CALL_END, *out_code = ENGINE_END_MEDIA_TIMEOUT; return true;
    case MEDIA_EVENT_UPLINK_FAILURE: *type = ENGINE_EVENT_UPLINK_FAILURE, *out_code = code; return true;
    case MEDIA_EVENT_MEDIA: *type = ENGINE_EVENT_MEDIA, *out_code = code; return true;
    case MEDIA_EVENT_QUALITY: *type = ENGINE_EVENT_QUALITY, *out_code = code; return true;
    case MEDIA_EVENT_FIRST_VOICE: *type = ENGINE_EVENT_CALL_PROGRESS, *out_code = 180; return true;
    case MEDIA_EVENT_DIAGNOSTIC: *type = ENGINE_EVENT_DIAGNOSTIC, *out_code = code; return true;
    default: return false;
    }
}

engine_dispatch_result engine_event_dispatch_step(engine_call_state* state, engine_event_type type, int code)
{
    engine_dispatch_result r;
    r.type = type;
    engine_call_state& S = *state;
    // A registration refresh may answer in the middle of a call; it must not move the
    // call state, or the call's end would be taken for a repeat and swallowed.
    const bool in_call = S == ENGINE_CALL_INCOMING || S == ENGINE_CALL_PROGRESS || S == ENGINE_CALL_CONNECTED;
    switch (type) {
    case ENGINE_EVENT_READY:
        r.deliver = true, r.state = ENGINE_CALL_IDLE, r.code = 200;
        S = ENGINE_CALL_IDLE;
        break;
    case ENGINE_EVENT_REGISTRATION:
        r.deliver = true;
        // The callback gets ENDED for a successful registration and IDLE for a failed one even
        // during a call; just the stored state is held back then.
        if (code == 200) {
            r.state = ENGINE_CALL_ENDED, r.code = 200;
            if (!in_call)
                S = ENGINE_CALL_ENDED;
        } else {
            r.state = ENGINE_CALL_IDLE, r.code = code;
            r.error_report = true;
            r.severity = code == 403 ? 1 : 4;
            if (!in_call)
                S = ENGINE_CALL_IDLE;
        }
        break;
    case ENGINE_EVENT_UNREGISTRATION:
        r.deliver = true, r.state = ENGINE_CALL_IDLE, r.code = code;
        S = ENGINE_CALL_IDLE;
        break;
    case ENGINE_EVENT_CALL_PROGRESS:
        // Once connected, late ringing and repeated answers say nothing new; a failure
        // (the engine aborted the call) ends it and must reach the application.
        if (S == ENGINE_CALL_CONNECTED && code <= 200)
            break;
        // A 487 is a failure like the others: the core reports none for a call that this
        // side ended, so one that comes was sent by the far end or the proxy on its own.
        if (code > 200) {
            r.deliver = true, r.state = ENGINE_CALL_ENDED, r.code = code, r.error_report = true;
            // Codes in this list get severity 1; others keep the default 4, so 486 reports 1 and
            // 500 reports 4.
            static const int account_side[] = {402, 403, 404, 480, 486, 501, 502, 503};
            for (int c : account_side)
                if (c == code)
                    r.severity = 1;
            S = ENGINE_CALL_ENDED;
        } else if (code == 200) {
            r.deliver = true, r.state = ENGINE_CALL_CONNECTED, r.code = 200;
            S = ENGINE_CALL_CONNECTED;
        } else {
            r.deliver = true, r.state = ENGINE_CALL_PROGRESS, r.code = code;
            S = ENGINE_CALL_PROGRESS;
        }
        break;
    case ENGINE_EVENT_INCOMING_CALL:
        r.deliver = true, r.state = ENGINE_CALL_INCOMING, r.code = 101;
        S = ENGINE_CALL_INCOMING;
        break;
    case ENGINE_EVENT_CALL_END:
        // A call ends once for the application: after a 486 has set ENDED, a following "call
        // terminated." is dropped here.
        if (S == ENGINE_CALL_ENDED)
            break;
        r.deliver = true, r.state = ENGINE_CALL_ENDED, r.code = code, r.error_report = true;
        r.severity = code != ENGINE_END_MEDIA_TIMEOUT ? 1 : 4;
        S = ENGINE_CALL_ENDED;
        break;
    case ENGINE_EVENT_CONNECTED:
        r.deliver = true, r.state = ENGINE_CALL_CONNECTED, r.code = code;
        S = ENGINE_CALL_CONNECTED;
        break;
    case ENGINE_EVENT_QUALITY:
    case ENGINE_EVENT_UPLINK_FAILURE:
    case ENGINE_EVENT_MEDIA:
    case ENGINE_EVENT_CALL_UPDATED:
        // These events tell about a call without moving it, so the current state goes out
        // unchanged.
        r.deliver = true, r.state = S, r.code = code;
        break;
    case ENGINE_EVENT_DIAGNOSTIC:
        // Deliver stays false: a diagnostic goes to the error report and not to the application
        // callback.
        r.error_report = true;
        r.severity = code == 13 ? 1 : 4;
        break;
    }
    return r;
}
