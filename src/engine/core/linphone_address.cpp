/*
 * Wraps an osip From header as a SIP address that can be parsed, edited, compared and printed.
 * linphone_address_new parses the text and strips the quotes from the display name, and
 * linphone_address_as_string puts them back. The getters return copies and give an empty string or
 * 0 for a null address or an absent part; the setters go through replace, which keeps the fields
 * in osip's own allocator. Addresses from linphone_address_new and linphone_address_clone belong
 * to the caller and end with linphone_address_destroy.
 */
#include "engine/core/linphone_address.h"

#include "engine/sip/sip_log.h"

#include <osipparser2/osip_message.h>
#include <osipparser2/osip_port.h>

#include <cstdlib>
#include <cstring>

// Owns the header. The functions below check the address and its url for null but not this
// pointer, so it has to be set before an address is handed out.
struct LinphoneAddress {
    osip_from_t* from = nullptr;
};

namespace {

std::string str(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

// Null and the empty string both clear the field, so an absent part is stored as null. The old
// text is freed before the new one is copied, so the value must not point into the field itself.
void replace(char*& field, const char* value)
{
    if (field != nullptr)
        osip_free(field);
    field = value != nullptr && *value != 0 ? osip_strdup(value) : nullptr;
}

} // namespace

LinphoneAddress* linphone_address_new(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // Leading blanks are skipped by hand, so the parser and the log line below both start at the
    // first other character.
    while (*text == ' ' || *text == '\t')
        ++text;
    osip_from_t* from = nullptr;
    if (osip_from_init(&from) != 0)
        return nullptr;
    // A text that parses but yields no URI or no host is refused as well, so a new address starts
    // out with both.
    if (osip_from_parse(from, text) != 0 || from->url == nullptr || from->url->host == nullptr) {
        sip_log(SIP_LOG_ERROR, "Cannot create LinphoneAddress, bad uri [%s]", text);
        osip_from_free(from);
        return nullptr;
    }
    if (from->displayname != nullptr) {
        // The parser keeps the quotes; the address holds the bare name.
        size_t n = strlen(from->displayname);
        // Two characters are needed so that a lone quote is not taken for both the opening and the
        // closing one. For "Bob" with its quotes n is 5, and the 3 characters from offset 1
        // remain. They go through a separate string because replace frees the original first.
        if (n >= 2 && from->displayname[0] == '"' && from->displayname[n - 1] == '"') {
            std::string bare(from->displayname + 1, n - 2);
            replace(from->displayname, bare.c_str());
        } else if (n == 0) {
            replace(from->displayname, nullptr);
        }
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
    std::string uri = linphone_address_as_string_uri_only(a);
    // Only the display name and the URI are written, giving "Bob" <sip:bob@host>; header
    // parameters that follow the address are left out. Without a name the URI stands alone, with
    // no angle brackets.
    if (a->from->displayname != nullptr && *a->from->displayname != 0)
        return "\"" + str(a->from->displayname) + "\" <" + uri + ">";
    return uri;
}

std::string linphone_address_as_string_uri_only(const LinphoneAddress* a)
{
    if (a == nullptr || a->from->url == nullptr)
        return {};
    char* text = nullptr;
    if (osip_uri_to_str(a->from->url, &text) != 0)
        return {};
    // osip allocated the text, so it is copied and then returned to osip's allocator.
    std::string s = text;
    osip_free(text);
    return s;
}

std::string linphone_address_get_username(const LinphoneAddress* a)
{
    return a != nullptr && a->from->url != nullptr ? str(a->from->url->username) : std::string();
}

std::string linphone_address_get_domain(const LinphoneAddress* a)
{
    return a != nullptr && a->from->url != nullptr ? str(a->from->url->host) : std::string();
}

std::string linphone_address_get_display_name(const LinphoneAddress* a)
{
    return a != nullptr ? str(a->from->displayname) : std::string();
}

int linphone_address_get_port_int(const LinphoneAddress* a)
{
    // 0 means that the URI names no port, not that the default applies;
    // linphone_address_weak_equal makes that substitution itself.
    return a != nullptr && a->from->url != nullptr && a->from->url->port != nullptr ? atoi(a->from->url->port) : 0;
}

void linphone_address_set_username(LinphoneAddress* a, const char* user)
{
    if (a != nullptr && a->from->url != nullptr)
        replace(a->from->url->username, user);
}

void linphone_address_set_domain(LinphoneAddress* a, const char* host)
{
    if (a != nullptr && a->from->url != nullptr)
        replace(a->from->url->host, host);
}

void linphone_address_set_display_name(LinphoneAddress* a, const char* name)
{
    if (a != nullptr)
        replace(a->from->displayname, name);
}

void linphone_address_set_port_int(LinphoneAddress* a, int port)
{
    if (a == nullptr || a->from->url == nullptr)
        return;
    // 5060 is SIP's default port and is left out of the URI, so the getter returns 0 after it was
    // set. 5070 would be stored as the text 5070.
    if (port == 5060 || port <= 0)
        replace(a->from->url->port, nullptr);
    else
        replace(a->from->url->port, std::to_string(port).c_str());
}

void linphone_address_set_uri_param(LinphoneAddress* a, const char* name, const char* value)
{
    if (a == nullptr || a->from->url == nullptr || name == nullptr)
        return;
    osip_uri_param_t* p = nullptr;
    // An existing parameter gets its value changed in place, so setting the same name twice does
    // not add it twice. A null or empty value leaves the bare name.
    if (osip_uri_uparam_get_byname(a->from->url, const_cast<char*>(name), &p) == 0 && p != nullptr) {
        replace(p->gvalue, value);
        return;
    }
    // The list keeps the pointers it is given and frees them with the parameter, hence the copies
    // from osip's allocator.
    osip_uri_uparam_add(a->from->url, osip_strdup(name), value != nullptr ? osip_strdup(value) : nullptr);
}

// Drops the parameters after the address, such as a tag, and those inside the URI, such as
// transport; display name, user, host and port stay.
void linphone_address_clean(LinphoneAddress* a)
{
    if (a == nullptr)
        return;
    osip_generic_param_freelist(&a->from->gen_params);
    if (a->from->url != nullptr)
        osip_uri_param_freelist(&a->from->url->url_params);
}

// Compares user, host and port only, so display name, scheme and parameters may differ. Text is
// compared exactly, including case. An absent port counts as 5060, so sip:bob@host equals
// sip:bob@host:5060. A null address equals nothing, not even another null.
bool linphone_address_weak_equal(const LinphoneAddress* a, const LinphoneAddress* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    auto port = [](const LinphoneAddress* x) {
        int p = linphone_address_get_port_int(x);
        return p > 0 ? p : 5060;
    };
    return linphone_address_get_username(a) == linphone_address_get_username(b)
        && linphone_address_get_domain(a) == linphone_address_get_domain(b) && port(a) == port(b);
}
