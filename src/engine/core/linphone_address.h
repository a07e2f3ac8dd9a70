// A SIP address (display name and URI) over oSIP2's From parser and printer.
#pragma once

#include <string>

typedef struct osip_from osip_from_t;

struct LinphoneAddress;

// Leading blanks are skipped; null when the text does not parse.
LinphoneAddress* linphone_address_new(const char* text);
LinphoneAddress* linphone_address_clone(const LinphoneAddress* a);
void linphone_address_destroy(LinphoneAddress* a);

std::string linphone_address_as_string(const LinphoneAddress* a);      // "Name" <uri> or uri
std::string linphone_address_as_string_uri_only(const LinphoneAddress* a);
// Absent (empty) when not set.
std::string linphone_address_get_username(const LinphoneAddress* a);
std::string linphone_address_get_domain(const LinphoneAddress* a);
std::string linphone_address_get_display_name(const LinphoneAddress* a);
int linphone_address_get_port_int(const LinphoneAddress* a); // 0 when absent
void linphone_address_set_username(LinphoneAddress* a, const char* user);
void linphone_address_set_domain(LinphoneAddress* a, const char* host);
void linphone_address_set_display_name(LinphoneAddress* a, const char* name); // empty removes
void linphone_address_set_port_int(LinphoneAddress* a, int port);            // 5060 removes
void linphone_address_set_uri_param(LinphoneAddress* a, const char* name, const char* value);
void linphone_address_clean(LinphoneAddress* a); // drops URI and header parameters
// Same user, domain and port (5060 when absent).
bool linphone_address_weak_equal(const LinphoneAddress* a, const LinphoneAddress* b);
