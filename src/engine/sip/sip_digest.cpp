/*
 * Turns the challenge in a 401 or 407 answer into the matching credentials header on the request
 * to be sent again. sip_digest_authorize drives the work: it has sip_digest_offered pick a
 * challenge, writes out the request URI and lets sip_digest_authorization build the header value
 * around the hash from sip_digest_response. sip_digest_answerable is the gate for both the picking
 * and the building, so the two agree on what can be computed. Nothing is kept between calls.
 */
#include "engine/sip/sip_digest.h"

#include "engine/sip/sip_random.h"
#include "engine/sip/sip_stack_internal.h"

// OpenSSL's low-level MD5: its EVP digests go through the providers, whose first use
// costs the client about 2 MB for as long as it runs (at the price of a deprecation notice).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <cstdlib>
#include <cstring>

namespace {

// Strips one surrounding pair of quotes, so the value can be hashed bare and later written back
// between new quotes. A null parameter becomes an empty string, so absent and empty look the same
// afterwards; a lone quote character is left as it is.
std::string unquote(const char* s)
{
    if (s == nullptr)
        return {};
    std::string v = s;
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    return v;
}

// Compares whole comma-separated tokens: "auth-int" alone gives false, while "auth-int, auth"
// gives true once the space before the second token is trimmed.
bool offers_auth(const std::string& qop)
{
    size_t start = 0;
    // Equality is allowed because start reaches size() for an empty string or after a trailing
    // comma; substr then yields an empty token and the loop ends.
    while (start <= qop.size()) {
        size_t end = qop.find(',', start);
        std::string token = qop.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!token.empty() && token.front() == ' ')
            token.erase(token.begin());
        while (!token.empty() && token.back() == ' ')
            token.pop_back();
        if (token == "auth")
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

sip_digest_challenge challenge_of(const osip_www_authenticate_t* wa)
{
    sip_digest_challenge c;
    c.scheme = wa->auth_type != nullptr ? wa->auth_type : "";
    c.realm = unquote(wa->realm);
    c.nonce = unquote(wa->nonce);
    c.opaque = unquote(wa->opaque);
    c.algorithm = unquote(wa->algorithm);
    c.qop = unquote(wa->qop_options);
    return c;
}

} // namespace

bool sip_digest_answerable(const sip_digest_challenge& c, std::string* why)
{
    // Doubles as the result: it stays empty when the challenge can be answered. The checks run in
    // order, so only the first obstacle is named.
    std::string cannot;
    if (osip_strcasecmp(c.scheme.c_str(), "Digest") != 0)
        cannot = "the " + (c.scheme.empty() ? std::string("unnamed") : c.scheme) + " scheme";
    else if (!c.algorithm.empty() && osip_strcasecmp(c.algorithm.c_str(), "MD5") != 0)
        cannot = "algorithm " + c.algorithm;
    else if (!c.qop.empty() && !offers_auth(c.qop))
        cannot = "qop " + c.qop;
    if (why != nullptr)
        *why = cannot;
    return cannot.empty();
}

bool sip_digest_offered(const osip_message_t* response, sip_digest_challenge* out, std::string* why)
{
    if (response == nullptr || out == nullptr)
        return false;
    // The const is dropped only for the list calls; the response is not modified here.
    auto* list = const_cast<osip_list_t*>(response->status_code == 407 ? &response->proxy_authenticates
                                                                        : &response->www_authenticates);
    bool found = false;
    std::string first_why;
    for (int i = 0; i < osip_list_size(list); ++i) {
        const auto* wa = static_cast<const osip_www_authenticate_t*>(osip_list_get(list, i));
        if (wa == nullptr)
            continue;
        const sip_digest_challenge c = challenge_of(wa);
        std::string cannot;
        const bool answerable = sip_digest_answerable(c, &cannot);
        // The first challenge is stored as a fallback and a later one replaces it only if
        // answerable. With SHA-256 then MD5, the first pass stores SHA-256 and its reason; the
        // second overwrites both, leaving the reason empty.
        if (answerable || !found) {
            *out = c;
            first_why = cannot;
        }
        found = true;
        if (answerable)
            break;
    }
    if (why != nullptr)
        *why = first_why;
    // True means only that a challenge was present; it may still be one that cannot be answered.
    return found;
}

// Gives 32 lowercase digits, high half of each byte first (0xAF becomes "af"). The case matters
// because sip_digest_response hashes this text again.
std::string sip_md5_hex(const std::string& text)
{
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < MD5_DIGEST_LENGTH; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::string sip_digest_response(const std::string& user, const std::string& realm,
                                const std::string& password, const std::string& method,
                                const std::string& uri, const std::string& nonce,
                                const std::string& qop, const std::string& nc,
                                const std::string& cnonce)
{
    const std::string ha1 = sip_md5_hex(user + ":" + realm + ":" + password);
    const std::string ha2 = sip_md5_hex(method + ":" + uri);
    // Expects the chosen option, not the offered list: "auth,auth-int" would take the short form
    // below, which ignores nc and cnonce.
    if (qop == "auth")
        return sip_md5_hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + ha2);
    return sip_md5_hex(ha1 + ":" + nonce + ":" + ha2);
}

std::string sip_digest_authorization(const sip_digest_challenge& c, const std::string& user,
                                     const std::string& password, const std::string& method,
                                     const std::string& uri)
{
    if (!sip_digest_answerable(c))
        return {};
    const bool qop = offers_auth(c.qop);
    const std::string nc = "00000001";
    // Drawn once, since the same value must go into the hash and into the header for the server to
    // reach the same result.
    const std::string cnonce = qop ? sip_random_hex(16) : std::string();
    std::string v = "Digest username=\"" + user + "\", realm=\"" + c.realm + "\", nonce=\"" + c.nonce
                    + "\", uri=\"" + uri + "\", response=\""
                    + sip_digest_response(user, c.realm, password, method, uri, c.nonce,
                                          qop ? "auth" : "", nc, cnonce)
                    + "\", algorithm=MD5";
    if (!c.opaque.empty())
        v += ", opaque=\"" + c.opaque + "\"";
    if (qop)
        v += ", qop=auth, nc=" + nc + ", cnonce=\"" + cnonce + "\"";
    return v;
}

// Returns 0 on success and -1 otherwise. Failures before the header removal leave the request
// untouched.
int sip_digest_authorize(osip_message_t* request, const osip_message_t* response,
                         const sip_credentials* creds)
{
    if (request == nullptr || response == nullptr || creds == nullptr || request->req_uri == nullptr)
        return -1;
    const bool proxy = response->status_code == 407;
    sip_digest_challenge c;
    if (!sip_digest_offered(response, &c, nullptr))
        return -1;
    char* uri = nullptr;
    if (osip_uri_to_str(request->req_uri, &uri) != 0 || uri == nullptr)
        return -1;
    // The separate authentication name wins when set; otherwise the plain user name is used in
    // both the hash and the header.
    const std::string user = creds->userid.empty() ? creds->username : creds->userid;
    // Empty when the client does not compute the challenge offered.
    std::string value = sip_digest_authorization(c, user, creds->password, request->sip_method, uri);
    // The value holds its own copy of the URI text by now, so one release here covers both
    // outcomes below.
    osip_free(uri);
    if (value.empty())
        return -1;
    // The setters add to a list, so without this an answer to an earlier challenge would be sent
    // beside the new one.
    sip_message_remove_headers(request, proxy ? "Proxy-Authorization" : "Authorization");
    int rc = proxy ? osip_message_set_proxy_authorization(request, value.c_str())
                   : osip_message_set_authorization(request, value.c_str());
    // oSIP2 keeps the serialized text of a message; this makes it build the text anew with the
    // changed header.
    osip_message_force_update(request);
    return rc == 0 ? 0 : -1;
}
