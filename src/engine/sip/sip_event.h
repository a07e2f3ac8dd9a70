// Events of the SIP stack, queued by the stack's thread and taken by the signalling
// layer without waiting (sip_event_get). Each event owns copies of its messages.
#pragma once

#include <osipparser2/osip_message.h>

#include <string>

enum sip_event_type {
    SIP_EVENT_NONE = 0,

    // REGISTER answers. `request` is the REGISTER sent (its Expires tells a
    // registration from an unregistration); `response` is null after a time-out.
    SIP_EVENT_REGISTRATION_SUCCESS,
    SIP_EVENT_REGISTRATION_FAILURE,

    // INVITE dialogs.
    SIP_EVENT_CALL_INVITE,            // new incoming INVITE: answer it with sip_answer_*
    SIP_EVENT_CALL_REINVITE,          // INVITE inside an existing dialog
    SIP_EVENT_CALL_NOANSWER,          // our INVITE timed out without a final answer
    SIP_EVENT_CALL_PROCEEDING,        // 1xx other than 180/183
    SIP_EVENT_CALL_RINGING,           // 180 or 183
    SIP_EVENT_CALL_ANSWERED,          // 2xx: build and send the ACK (sip_call_build_ack)
    SIP_EVENT_CALL_REDIRECTED,        // 3xx
    SIP_EVENT_CALL_REQUESTFAILURE,    // 4xx (401/407: sip_authenticate may re-send)
    SIP_EVENT_CALL_SERVERFAILURE,     // 5xx
    SIP_EVENT_CALL_GLOBALFAILURE,     // 6xx
    SIP_EVENT_CALL_ACK,               // ACK for our 2xx
    SIP_EVENT_CALL_CANCELLED,         // the peer cancelled its INVITE (answered 487 + 200)
    SIP_EVENT_CALL_CLOSED,            // BYE received (answered 200); `request` is the BYE
    SIP_EVENT_CALL_MESSAGE_NEW,       // other request inside a dialog: answer it
    SIP_EVENT_CALL_MESSAGE_ANSWERED,  // 2xx to our request inside a dialog
    SIP_EVENT_CALL_MESSAGE_REQUESTFAILURE, // failure or time-out (null response)
    SIP_EVENT_CALL_RELEASED,          // the stack forgot the call: no more events for it

    // Requests outside a dialog (OPTIONS, MESSAGE, REFER, NOTIFY, UPDATE, PUBLISH...).
    SIP_EVENT_MESSAGE_NEW,            // answer it with sip_answer_*
    SIP_EVENT_MESSAGE_ANSWERED,
    SIP_EVENT_MESSAGE_REQUESTFAILURE, // failure or time-out (null response)

    // Incoming subscriptions.
    SIP_EVENT_IN_SUBSCRIPTION_NEW,    // SUBSCRIBE outside a dialog: answer with sip_answer_*
    SIP_EVENT_IN_SUBSCRIPTION_REFRESH,// SUBSCRIBE inside a subscription (Expires 0 ends it)
    SIP_EVENT_NOTIFICATION_ANSWERED,  // answer to our NOTIFY
};

struct sip_event {
    sip_event_type type = SIP_EVENT_NONE;
    int tid = 0;  // transaction (answer server transactions with it)
    int cid = 0;  // call
    int did = 0;  // dialog of the call (0 before one exists)
    int rid = 0;  // registration
    int nid = 0;  // incoming subscription (NOTIFY dialog)
    osip_message_t* request = nullptr;
    osip_message_t* response = nullptr;
    // Where `response` came from: the sender's numeric address and port, as the socket
    // saw them (not what the answer says of itself); empty when there is no answer.
    std::string source_host;
    int source_port = 0;
    char textinfo[256] = {0};
};

const char* sip_event_type_name(sip_event_type type);
void sip_event_free(sip_event* ev);
