/*
 * Gives stack events a printable name and releases them together with the messages they own. The
 * two functions share no state.
 */
#include "engine/sip/sip_event.h"

#include <osipparser2/osip_message.h>

// Returns string literals, which the caller must not free. The switch has no default label, so a
// compiler that checks enum switches can point out an enumerator added without a name here.
const char* sip_event_type_name(sip_event_type type)
{
    switch (type) {
    case SIP_EVENT_NONE: return "NONE";
    case SIP_EVENT_REGISTRATION_SUCCESS: return "REGISTRATION_SUCCESS";
    case SIP_EVENT_REGISTRATION_FAILURE: return "REGISTRATION_FAILURE";
    case SIP_EVENT_CALL_INVITE: return "CALL_INVITE";
    case SIP_EVENT_CALL_REINVITE: return "CALL_REINVITE";
    case SIP_EVENT_CALL_NOANSWER: return "CALL_NOANSWER";
    case SIP_EVENT_CALL_PROCEEDING: return "CALL_PROCEEDING";
    case SIP_EVENT_CALL_RINGING: return "CALL_RINGING";
    case SIP_EVENT_CALL_ANSWERED: return "CALL_ANSWERED";
    case SIP_EVENT_CALL_REDIRECTED: return "CALL_REDIRECTED";
    case SIP_EVENT_CALL_REQUESTFAILURE: return "CALL_REQUESTFAILURE";
    case SIP_EVENT_CALL_SERVERFAILURE: return "CALL_SERVERFAILURE";
    case SIP_EVENT_CALL_GLOBALFAILURE: return "CALL_GLOBALFAILURE";
    case SIP_EVENT_CALL_ACK: return "CALL_ACK";
    case SIP_EVENT_CALL_CANCELLED: return "CALL_CANCELLED";
    case SIP_EVENT_CALL_CLOSED: return "CALL_CLOSED";
    case SIP_EVENT_CALL_MESSAGE_NEW: return "CALL_MESSAGE_NEW";
    case SIP_EVENT_CALL_MESSAGE_ANSWERED: return "CALL_MESSAGE_ANSWERED";
    case SIP_EVENT_CALL_MESSAGE_REQUESTFAILURE: return "CALL_MESSAGE_REQUESTFAILURE";
    case SIP_EVENT_CALL_RELEASED: return "CALL_RELEASED";
    case SIP_EVENT_MESSAGE_NEW: return "MESSAGE_NEW";
    case SIP_EVENT_MESSAGE_ANSWERED: return "MESSAGE_ANSWERED";
    case SIP_EVENT_MESSAGE_REQUESTFAILURE: return "MESSAGE_REQUESTFAILURE";
    case SIP_EVENT_IN_SUBSCRIPTION_NEW: return "IN_SUBSCRIPTION_NEW";
    case SIP_EVENT_IN_SUBSCRIPTION_REFRESH: return "IN_SUBSCRIPTION_REFRESH";
    case SIP_EVENT_NOTIFICATION_ANSWERED: return "NOTIFICATION_ANSWERED";
    }
    // Reached only for a value that matches none of the cases, such as an integer cast to the
    // enum.
    return "UNKNOWN";
}

// Ends the event's ownership: the messages are raw pointers, so delete alone would leak them.
// Request and response must be distinct objects, or the same one would be freed twice. Either may
// be null, as the response is after a time-out.
void sip_event_free(sip_event* ev)
{
    if (ev == nullptr)
        return;
    if (ev->request != nullptr)
        osip_message_free(ev->request);
    if (ev->response != nullptr)
        osip_message_free(ev->response);
    delete ev;
}
