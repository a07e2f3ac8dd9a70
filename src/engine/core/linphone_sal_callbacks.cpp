// The core's table of signalling callbacks.
#include "engine/core/linphone_core.h"

#include "engine/core/linphone_core_internal.h"
#include "engine/sip/sip_log.h"

namespace {

// Each of these stubs only logs and returns, so the slot it fills in the table still holds a
// callable function. The event is otherwise dropped: no SalOp field is read or changed.
void unimplemented_vfu(SalOp*) { sip_log(SIP_LOG_MESSAGE, "Unimplemented SAL callback"); }
void unimplemented_notify(SalOp*, const char*, const char*) { sip_log(SIP_LOG_MESSAGE, "Unimplemented SAL callback"); }
void unimplemented_presence(SalOp*, int, int, const char*) { sip_log(SIP_LOG_MESSAGE, "Unimplemented SAL callback"); }
void ping_reply(SalOp*) { sip_log(SIP_LOG_MESSAGE, "Unimplemented SAL callback"); }

// Assigns each slot by name, so the table does not depend on the order in which SalCallbacks
// declares its fields. A callback added to that struct needs its own assignment here.
SalCallbacks make_callbacks()
{
    SalCallbacks cb;
    cb.on_incoming_call = linphone_core_on_incoming_call;
    cb.on_remote_ringing = linphone_core_on_remote_ringing;
    cb.on_call_accepted = linphone_core_on_call_accepted;
    cb.on_call_ack = linphone_core_on_call_ack;
    cb.on_call_updating = linphone_core_on_call_updating;
    cb.call_terminated = linphone_core_call_terminated;
    cb.on_call_failure = linphone_core_on_call_failure;
    cb.call_released = linphone_core_call_released;
    cb.auth_requested = linphone_core_auth_requested;
    cb.on_auth_success = linphone_core_on_auth_success;
    cb.on_register_success = linphone_core_on_register_success;
    cb.on_register_failure = linphone_core_on_register_failure;
    cb.on_vfu_request = unimplemented_vfu;
    cb.on_dtmf_received = linphone_core_on_dtmf_received;
    cb.refer_acceptable = linphone_core_refer_acceptable;
    cb.on_refer_received = linphone_core_on_refer_received;
    cb.on_text_received = linphone_core_on_text_received;
    cb.on_notify = unimplemented_notify;
    cb.on_notify_presence = unimplemented_presence;
    cb.on_subscribe_received = linphone_core_on_subscribe_received;
    cb.on_subscribe_closed = linphone_core_on_subscribe_closed;
    cb.on_ping_reply = ping_reply;
    return cb;
}

} // namespace

// Filled by a function call during static initialisation, so a static initialiser in another
// source file may run before the table is ready. Read it only once start-up is over;
// sal_set_callbacks then copies it.
const SalCallbacks linphone_sal_callbacks = make_callbacks();
