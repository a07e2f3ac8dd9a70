// SIP addresses (display name and URI, as in From, To and Contact) over oSIP2's address
// parser and printer, and the transport names.
#pragma once

#include <string>

struct LinphoneAddress; // opaque

enum SalTransport { SalTransportUDP = 0, SalTransportTCP = 1, SalTransportTLS = 2, SalTransportDTLS = 3 };

// Leading blanks are skipped; a display name in double quotes loses its quotes. Null
// (and "Cannot create LinphoneAddress, bad uri [%s]" logged) when the text does not parse.
LinphoneAddress* linphone_address_new(const char* text);
LinphoneAddress* linphone_address_clone(const LinphoneAddress* a);
void linphone_address_destroy(LinphoneAddress* a);

// The whole address, the display name put back in double quotes when present.
std::string linphone_address_as_string(const LinphoneAddress* a);
// The URI alone.
std::string linphone_address_as_string_uri_only(const LinphoneAddress* a);

// Null when absent (empty counts as absent).
const char* linphone_address_get_scheme(const LinphoneAddress* a);
const char* linphone_address_get_username(const LinphoneAddress* a);
const char* linphone_address_get_domain(const LinphoneAddress* a);
const char* linphone_address_get_display_name(const LinphoneAddress* a);
// The port text, null when the URI has none.
const char* linphone_address_get_port(const LinphoneAddress* a);
int linphone_address_get_port_int(const LinphoneAddress* a); // 5060 when absent

void linphone_address_set_username(LinphoneAddress* a, const char* username);
void linphone_address_set_domain(LinphoneAddress* a, const char* domain);
// An empty or null name removes it.
void linphone_address_set_display_name(LinphoneAddress* a, const char* name);
// Decimal text; "5060" (or null/empty) removes the port.
void linphone_address_set_port(LinphoneAddress* a, const char* port);
void linphone_address_set_port_int(LinphoneAddress* a, int port);
// Replaces the value of an existing URI parameter or adds it; a null value makes a
// parameter without value.
void linphone_address_set_uri_param(LinphoneAddress* a, const char* name, const char* value);
// The URI's "transport" parameter as a transport number; UDP when absent.
SalTransport linphone_address_get_transport(const LinphoneAddress* a);
// Removes every URI parameter, URI header and header parameter (such as "tag").
void linphone_address_clean(LinphoneAddress* a);
// Same user, same domain and same port (5060 when absent).
bool linphone_address_weak_equal(const LinphoneAddress* a, const LinphoneAddress* b);

// "udp", "tcp", "tls", "dtls"; null ("Unexpected transport [%i]" logged) for others.
const char* sal_transport_to_string(int transport);
// Case-insensitive; an unknown name gives UDP ("Unknown transport type[%s], returning UDP").
SalTransport sal_transport_parse(const char* name);
