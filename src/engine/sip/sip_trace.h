// What every SIP message sent or received leaves behind: a FLOW line in the stack's
// log (level SIP_LOG_FLOW) and an entry in the call-flow ladder.
#pragma once

#include <osipparser2/osip_message.h>

#include <string>

// The texts, exposed for tests; sip_trace_sent/received log and append them.
std::string sip_trace_flow_line(const osip_message_t* msg, bool sent);
std::string sip_trace_ladder_entry(const osip_message_t* msg, bool sent);

void sip_trace_sent(const osip_message_t* msg);
// A received INVITE request clears the ladder before its entry is written.
void sip_trace_received(const osip_message_t* msg);
