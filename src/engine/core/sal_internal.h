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
