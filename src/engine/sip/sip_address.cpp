/*
 * Wraps one oSIP2 From structure per address and reads or edits its fields in place. Parsing
 * refuses an address without a URI or scheme, and the getters and setters rely on that when they
 * go through the URI unchecked. The display name is held without its quotes, which come back only
 * in a temporary copy made for printing. The getters return pointers into the structure, so their
 * text lasts until that field is set again or the address is cleaned or destroyed.
 */
#include "engine/sip/sip_address.h"

#include "engine/sip/sip_log.h"

#include <osipparser2/osip_message.h>
#include <osipparser2/osip_port.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

struct LinphoneAddress {
    osip_from_t* from = nullptr;
};

namespace {

const char* non_empty(const char* s) { return s != nullptr && *s != 0 ? s : nullptr; }

// The old text is freed before the new one is copied, so value must not point into the field being
// replaced. An empty value is stored as null, which the getters report as absent.
void replace(char*& field, const char* value)
{
    osip_free(field);
    field = value != nullptr && *value != 0 ? osip_strdup(value) : nullptr;
}

// Quotes come off only as an enclosing pair: "Bob" in quotes becomes Bob, while a single quote
// character on its own stays. Escapes inside the name are left as they are.
std::string unquoted(const char* s)
{
    std::string v = s != nullptr ? s : "";
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    return v;
}

} // namespace

LinphoneAddress* linphone_address_new(const char* text)
{
    if (text == nullptr)
        return nullptr;
    while (*text == ' ' || *text == '\t')
        ++text;
    osip_from_t* from = nullptr;
    if (osip_from_init(&from) != 0)
        return nullptr;
    // A text can parse and still lack a URI or scheme, so both are checked here once for the
    // accessors below. The half-filled structure is still owned here and has to be freed.
    if (osip_from_parse(from, text) != 0 || from->url == nullptr || from->url->scheme == nullptr) {
        sip_log(SIP_LOG_ERROR, "Cannot create LinphoneAddress, bad uri [%s]", text);
        osip_from_free(from);
        return nullptr;
    }
    // The display name is kept without quotes and quoted again when printed.
    if (from->displayname != nullptr) {
        std::string name = unquoted(from->displayname);
        replace(from->displayname, name.c_str());
    }
    auto* a = new LinphoneAddress;
    a->from = from;
    return a;
}

LinphoneAddress* linphone_address_clone(const LinphoneAddress* a)
{
    if (a == nullptr)
        return nullptr;
    auto* c = new LinphoneAddress;
    osip_from_clone(a->from, &c->from);
    return c;
}

void linphone_address_destroy(LinphoneAddress* a)
{
    if (a == nullptr)
        return;
    osip_from_free(a->from);
    delete a;
}

std::string linphone_address_as_string(const LinphoneAddress* a)
{
    if (a == nullptr)
        return {};
    // The quotes are added to a clone, because quoting the stored name would change what
    // linphone_address_get_display_name returns and would add another pair at each print.
    osip_from_t* copy = nullptr;
    osip_from_clone(a->from, &copy);
    if (copy->displayname != nullptr) {
        std::string quoted = "\"" + std::string(copy->displayname) + "\"";
        replace(copy->displayname, quoted.c_str());
    }
    char* text = nullptr;
    std::string out;
    if (osip_from_to_str(copy, &text) == 0 && text != nullptr)
        out = text;
    osip_free(text);
    osip_from_free(copy);
    return out;
}

std::string linphone_address_as_string_uri_only(const LinphoneAddress* a)
{
    if (a == nullptr || a->from->url == nullptr)
        return {};
    char* text = nullptr;
    std::string out;
    if (osip_uri_to_str(a->from->url, &text) == 0 && text != nullptr)
        out = text;
    osip_free(text);
    return out;
}

const char* linphone_address_get_scheme(const LinphoneAddress* a)
{
    return a != nullptr ? non_empty(a->from->url->scheme) : nullptr;
}
const char* linphone_address_get_username(const LinphoneAddress* a)
{
    return a != nullptr ? non_empty(a->from->url->username) : nullptr;
}
const char* linphone_address_get_domain(const LinphoneAddress* a)
{
    return a != nullptr ? non_empty(a->from->url->host) : nullptr;
}
const char* linphone_address_get_display_name(const LinphoneAddress* a)
{
    return a != nullptr ? non_empty(a->from->displayname) : nullptr;
}
const char* linphone_address_get_port(const LinphoneAddress* a)
{
    return a != nullptr ? non_empty(a->from->url->port) : nullptr;
}
int linphone_address_get_port_int(const LinphoneAddress* a)
{
    const char* p = linphone_address_get_port(a);
    return p != nullptr ? std::atoi(p) : 5060;
}

void linphone_address_set_username(LinphoneAddress* a, const char* username)
{
    if (a != nullptr)
        replace(a->from->url->username, username);
}
void linphone_address_set_domain(LinphoneAddress* a, const char* domain)
{
    if (a != nullptr)
        replace(a->from->url->host, domain);
}
void linphone_address_set_display_name(LinphoneAddress* a, const char* name)
{
    if (a != nullptr)
        replace(a->from->displayname, name);
}
void linphone_address_set_port(LinphoneAddress* a, const char* port)
{
    if (a == nullptr)
        return;
    // The comparison is numeric, so "5060" and "05060" both clear the field, while "5061" is
    // stored as given. An address with the default port thus prints the same whether or not the
    // port was set.
    const bool default_port = port == nullptr || *port == 0 || std::atoi(port) == 5060;
    replace(a->from->url->port, default_port ? nullptr : port);
}
void linphone_address_set_port_int(LinphoneAddress* a, int port)
{
    linphone_address_set_port(a, std::to_string(port).c_str());
}

void linphone_address_set_uri_param(LinphoneAddress* a, const char* name, const char* value)
{
    if (a == nullptr || name == nullptr || *name == 0)
        return;
    osip_uri_param_t* p = nullptr;
    // Changing the value inside the existing parameter keeps the name from appearing twice in the
    // URI. The old value belongs to the parameter and is freed first.
    if (osip_uri_uparam_get_byname(a->from->url, const_cast<char*>(name), &p) == 0 && p != nullptr) {
        osip_free(p->gvalue);
        p->gvalue = value != nullptr ? osip_strdup(value) : nullptr;
        return;
    }
    // The URI takes over both strings and frees them with its parameter list, hence the copies of
    // the caller's text.
    osip_uri_uparam_add(a->from->url, osip_strdup(name), value != nullptr ? osip_strdup(value) : nullptr);
}

SalTransport linphone_address_get_transport(const LinphoneAddress* a)
{
    if (a == nullptr)
        return SalTransportUDP;
    osip_uri_param_t* p = nullptr;
    // A "transport" parameter without a value counts as absent and gives UDP quietly. An unknown
    // value also gives UDP, but through sal_transport_parse, which logs it.
    if (osip_uri_uparam_get_byname(a->from->url, const_cast<char*>("transport"), &p) == 0 && p != nullptr
        && p->gvalue != nullptr)
        return sal_transport_parse(p->gvalue);
    return SalTransportUDP;
}

// Scheme, user name, domain, port and display name stay, so the result still works as a plain
// address of the same user.
void linphone_address_clean(LinphoneAddress* a)
{
    if (a == nullptr)
        return;
    osip_uri_param_freelist(&a->from->url->url_params);
    osip_uri_param_freelist(&a->from->url->url_headers);
    osip_uri_param_freelist(&a->from->gen_params);
}

bool linphone_address_weak_equal(const LinphoneAddress* a, const LinphoneAddress* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    // Two missing parts count as equal, a missing and a present one do not. The comparison is
    // case-sensitive for the domain too, so "Example.org" and "example.org" differ.
    auto same = [](const char* x, const char* y) {
        return (x == nullptr && y == nullptr) || (x != nullptr && y != nullptr && std::strcmp(x, y) == 0);
    };
    // Scheme, display name and parameters play no part. Ports are compared as numbers, so an
    // address without a port equals one that carries 5060.
    return same(linphone_address_get_username(a), linphone_address_get_username(b))
           && same(linphone_address_get_domain(a), linphone_address_get_domain(b))
           && linphone_address_get_port_int(a) == linphone_address_get_port_int(b);
}

const char* sal_transport_to_string(int transport)
{
    switch (transport) {
    case SalTransportUDP: return "udp";
    case SalTransportTCP: return "tcp";
    case SalTransportTLS: return "tls";
    case SalTransportDTLS: return "dtls";
    default: sip_log(SIP_LOG_FATAL, "Unexpected transport [%i]", transport); return nullptr;
    }
}

SalTransport sal_transport_parse(const char* name)
{
    // A null name skips the comparisons and ends like an unknown one: logged with an empty name,
    // then UDP.
    if (name != nullptr) {
        if (strcasecmp(name, "udp") == 0)
            return SalTransportUDP;
        if (strcasecmp(name, "tcp") == 0)
            return SalTransportTCP;
        if (strcasecmp(name, "tls") == 0)
            return SalTransportTLS;
        if (strcasecmp(name, "dtls") == 0)
            return SalTransportDTLS;
    }
    sip_log(SIP_LOG_ERROR, "Unknown transport type[%s], returning UDP", name != nullptr ? name : "");
    return SalTransportUDP;
}
