// Message helpers shared by the signalling layer's files.
#pragma once

#include <osipparser2/osip_message.h>
#include <osipparser2/osip_parser.h>

#include <string>

struct SalOp;

void sal_message_set_contact(osip_message_t* msg, const std::string& contact);
// Replaces the body (none when `body` is empty) and its Content-Type.
void sal_message_set_body(osip_message_t* msg, const std::string& body, const char* type);
std::string sal_message_body(const osip_message_t* msg);
std::string sal_message_header(const osip_message_t* msg, const char* name);
std::string sal_message_call_id(const osip_message_t* msg);
// Drops the negotiated description, so that it is computed again.
void sal_op_clear_result(SalOp* op);

// The event pump's pieces, shared by its files (sal_events.cpp: the pump, lookups and
// challenges; sal_call_events.cpp, sal_register_events.cpp, sal_request_events.cpp).
struct Sal;
struct sip_event;
struct osip_from;
typedef struct osip_from osip_from_t;

SalOp* sal_find_call(Sal* sal, int cid);
SalOp* sal_find_register(Sal* sal, int rid);
// The operation an event belongs to: by call, registration, subscription, else by the
// Call-ID of an out-of-dialog request.
SalOp* sal_find_op(Sal* sal, const sip_event* ev);
std::string sal_uri_text(const osip_from_t* from);
int sal_event_status(const sip_event* ev); // the answer's status, 0 without one
// Contact from the answer's topmost Via: the address and port the peer saw us at.
void sal_update_contact_from_via(SalOp* op, const osip_message_t* msg);
void sal_set_remote_media(SalOp* op, const osip_message_t* msg);
// A final or ringing answer came for the operation: a challenge it had is over.
void sal_auth_answered(Sal* sal, SalOp* op);
// Answers a request the stack reported (with an Allow and Accept when `allow` is set).
void sal_answer_request(Sal* sal, int tid, int status, const char* allow = nullptr);

// One handler per kind of operation; none of them keeps the event.
void sal_on_call_event(Sal* sal, sip_event* ev);
void sal_on_register_event(Sal* sal, sip_event* ev);
void sal_on_request_event(Sal* sal, sip_event* ev);
