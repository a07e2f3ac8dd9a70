#include "engine/api/engine_event.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

bool has(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

} // namespace

bool engine_event_parse_status(const char* text, int code, int* type, int* out_code)
{
    if (text == nullptr)
        return false;
    std::string raw(text, strnlen(text, 511));
    std::string low = raw;
    for (char& c : low)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));

    if (has(low, "call updated")) {
        *type = 11, *out_code = code;
    } else if (has(low, "unregistration on") && has(raw, "done")) {
        *type = 2, *out_code = code;
    } else if (low.rfind("registration on ", 0) == 0 && has(low, "successful")) {
        *type = 1, *out_code = code;
    } else if (low.rfind("registration on ", 0) == 0 && has(low, "failed")) {
        *type = 1;
        *out_code = has(low, "server down") || has(low, "access database error") || has(low, "unkown error") ? 503 : code;
    } else if (has(low, "is contacting you.")) {
        *type = 4, *out_code = code;
    } else if (has(low, "connected.") || has(low, "call answered.")) {
        *type = code != 0 ? 3 : 6;
        *out_code = code;
    } else if (has(low, "call terminated.") || has(low, "call ended")) {
        *type = 5;
        *out_code = has(low, "call ended") ? 0 : code == 551 ? 2 : code == 550 ? 3 : 1;
    } else if (has(low, "remote ringing") || has(low, "early media")) {
        *type = 3, *out_code = 183;
    } else if (has(low, "ready")) {
        *type = 0, *out_code = code;
    } else {
        *type = 3;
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

bool engine_event_from_media(int kind, int code, int* type, int* out_code)
{
    switch (kind) {
    case 0: *type = 5, *out_code = 2; return true;
    case 1: *type = 8, *out_code = code; return true;
    case 2: *type = 9, *out_code = code; return true;
    case 3: *type = 7, *out_code = code; return true;
    case 4: *type = 3, *out_code = 180; return true;
    case 6: *type = 10, *out_code = code; return true;
    default: return false;
    }
}

engine_dispatch_result engine_event_dispatch_step(int* state, int type, int code)
{
    engine_dispatch_result r;
    int& S = *state;
    // A registration refresh may answer in the middle of a call; it must not move the
    // call state, or the call's end would be taken for a repeat and swallowed.
    const bool in_call = S == ENGINE_CALL_INCOMING || S == ENGINE_CALL_PROGRESS || S == ENGINE_CALL_CONNECTED;
    switch (type) {
    case 0:
        r.deliver = true, r.state = 0, r.code = 200;
        S = 0;
        break;
    case 1:
        r.deliver = true;
        if (code == 200) {
            r.state = 1, r.code = 200;
            if (!in_call)
                S = 1;
        } else {
            r.state = 0, r.code = code;
            r.error_report = true;
            r.severity = code == 403 ? 1 : 4;
            if (!in_call)
                S = 0;
        }
        break;
    case 2:
        r.deliver = true, r.state = 0, r.code = code;
        S = 0;
        break;
    case 3:
        if (S == ENGINE_CALL_CONNECTED)
            break;
        if (code == 487) {
            S = 1;
        } else if (code > 200) {
            r.deliver = true, r.state = 1, r.code = code, r.error_report = true;
            static const int account_side[] = {402, 403, 404, 480, 486, 501, 502, 503};
            for (int c : account_side)
                if (c == code)
                    r.severity = 1;
            S = 1;
        } else if (code == 200) {
            r.deliver = true, r.state = 4, r.code = 200;
            S = 4;
        } else {
            r.deliver = true, r.state = 3, r.code = code;
            S = 3;
        }
        break;
    case 4:
        r.deliver = true, r.state = 2, r.code = 101;
        S = 2;
        break;
    case 5:
        if (S == ENGINE_CALL_ENDED)
            break;
        r.deliver = true, r.state = 1, r.code = code, r.error_report = true;
        r.severity = code != 2 ? 1 : 4;
        S = 1;
        break;
    case 6:
        r.deliver = true, r.state = 4, r.code = code;
        S = 4;
        break;
    case 7:
    case 8:
    case 9:
    case 11:
        r.deliver = true, r.state = S, r.code = code;
        break;
    case 10:
        r.error_report = true;
        r.severity = code == 13 ? 1 : 4;
        break;
    default:
        break;
    }
    return r;
}
