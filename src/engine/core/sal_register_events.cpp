// The signalling layer's registrations: what the registrar answered.
#include "engine/core/sal.h"

#include "engine/core/sal_internal.h"
#include "engine/sip/sip_log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Tells a registration from an unregistration by the request we sent, not by the answer: an
// Expires of 0 there means we asked to be removed. Without that header it counts as registered.
void registration_success(Sal* sal, sip_event* ev)
{
    SalOp* op = sal_find_register(sal, ev->rid);
    if (op == nullptr) {
        sip_log(SIP_LOG_WARNING, "Receiving register response for unknown operation");
        return;
    }
    sal_auth_answered(sal, op);
    osip_header_t* h = nullptr;
    bool registered = true;
    if (ev->request != nullptr && osip_message_get_expires(ev->request, 0, &h) >= 0 && h != nullptr
        && h->hvalue != nullptr)
        registered = atoi(h->hvalue) != 0;
    if (sal->callbacks.on_register_success)
        sal->callbacks.on_register_success(op, registered);
}

void registration_failure(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "REGISTRATION_FAILURE");
    SalOp* op = sal_find_register(sal, ev->rid);
    if (op == nullptr) {
        sip_log(SIP_LOG_WARNING, "Receiving register response for unknown operation");
        return;
    }
    int code = sal_event_status(ev);
    // 423 means the requested lifetime was too short. After asking for 600, a Min-Expires of 1800
    // retries with 1800; a missing or lower value doubles the request to 1200. The callback is not
    // told, as the attempt goes on.
    if (code == 423) {
        int asked = op->expires > 0 ? op->expires : 3600;
        int min = 0;
        std::string min_expires = sal_message_header(ev->response, "min-expires");
        if (!min_expires.empty())
            min = atoi(min_expires.c_str());
        int next = min > asked ? min : asked * 2;
        sal_register_refresh(op, next);
        return;
    }
    if (code == 606)
        op->fix_via = true;
    // The phrase points into the event's response and may be null, so a callback that wants to
    // keep it must copy it.
    const char* phrase = ev->response != nullptr && ev->response->reason_phrase != nullptr
        ? ev->response->reason_phrase : nullptr;
    int error_class = SalErrorUnknown, kind = SalReasonUnknown;
    if (code == 403) {
        error_class = SalErrorFailure;
        kind = SalReasonForbidden;
    } else if (code == 408 || code == 0) {
        // No answer at all (status 0) is reported like a timeout, as 408.
        error_class = SalErrorNoResponse;
        code = 408;
    }
    if (sal->callbacks.on_register_failure)
        sal->callbacks.on_register_failure(op, error_class, kind, phrase, code);
}

} // namespace

// Every type other than success is handled as a failure, so only registration events may be passed
// in.
void sal_on_register_event(Sal* sal, sip_event* ev)
{
    if (ev->type == SIP_EVENT_REGISTRATION_SUCCESS)
        registration_success(sal, ev);
    else
        registration_failure(sal, ev);
}
