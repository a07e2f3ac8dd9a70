// Functions the core's files share; not for the engine library.
#pragma once

#include "engine/core/linphone_core.h"

#include <string>

// Address parts as text (empty when absent).
inline std::string text_of(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

// Accepts null. Releases the config's operation before freeing the config, but takes it out of no
// list: the caller must erase its own pointer, as the sweep of removed proxies does right after
// the call.
void linphone_proxy_config_destroy(LinphoneProxyConfig* cfg);
// Stores the state before it runs the application's callback, so a callback that reads the config
// already finds the new value. The message goes to the callback and is not kept.
void linphone_proxy_config_set_state(LinphoneProxyConfig* cfg, int state, const char* message);
// Registers the proxies marked for commit, then destroys removed ones once more than 5000 ms have
// passed since their deletion date: at exactly 5000 one still stays.
void linphone_core_update_proxies(LinphoneCore* lc, int64_t now);
void linphone_core_update_calls(LinphoneCore* lc, int64_t now);
void linphone_core_free_calls(LinphoneCore* lc);
// Needs signalling still running, since watchers get a last NOTIFY from it.
void linphone_core_free_presence(LinphoneCore* lc);
void linphone_core_notify_all_friends(LinphoneCore* lc, int status);
int media_engine_get_version(char* buffer);
// ENUM: the first SIP address the resolver finds for a telephone number's digits.
bool linphone_enum_lookup(const char* digits, std::string* sip_address);

// The core's signalling callbacks, gathered into linphone_sal_callbacks.
void linphone_core_on_incoming_call(SalOp* op);
void linphone_core_on_remote_ringing(SalOp* op);
void linphone_core_on_call_accepted(SalOp* op);
void linphone_core_on_call_ack(SalOp* op);
void linphone_core_on_call_updating(SalOp* op);
void linphone_core_call_terminated(SalOp* op, const char* from, int cause);
void linphone_core_on_call_failure(SalOp* op, int error_class, int kind, const char* text, int code);
void linphone_core_call_released(SalOp* op);
void linphone_core_auth_requested(SalOp* op, const char* realm, const char* username);
void linphone_core_on_auth_success(SalOp* op, const char* realm, const char* username);
void linphone_core_on_register_success(SalOp* op, bool registered);
// Null or empty details are reported as "no response timeout".
void linphone_core_on_register_failure(SalOp* op, int error_class, int kind, const char* details, int code);
void linphone_core_on_dtmf_received(SalOp* op, char dtmf);
bool linphone_core_refer_acceptable(SalOp* op, const char* refer_to);
void linphone_core_on_refer_received(Sal* sal, SalOp* op, const char* refer_to);
void linphone_core_on_text_received(Sal* sal, const char* from, const char* text);
void linphone_core_on_subscribe_received(SalOp* op, const char* from);
void linphone_core_on_subscribe_closed(SalOp* op, const char* from);
