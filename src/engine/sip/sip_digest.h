// HTTP digest (RFC 2617, MD5, with and without qop=auth) for SIP challenges.
#pragma once

#include <osipparser2/osip_message.h>

#include <string>

struct sip_digest_challenge {
    std::string scheme;    // "Digest" for every challenge this client answers
    std::string realm;
    std::string nonce;
    std::string opaque;
    std::string algorithm; // as named: empty, "MD5", "SHA-256", "MD5-sess"...
    std::string qop;       // the offered options, e.g. "auth" or "auth,auth-int"
};

// The request-digest: with qop "auth" MD5(HA1:nonce:nc:cnonce:auth:HA2), else
// MD5(HA1:nonce:HA2), with HA1 = MD5(user:realm:password) and HA2 = MD5(method:uri).
std::string sip_digest_response(const std::string& user, const std::string& realm,
                                const std::string& password, const std::string& method,
                                const std::string& uri, const std::string& nonce,
                                const std::string& qop, const std::string& nc,
                                const std::string& cnonce);

// Whether this client computes an answer to `challenge`: the Digest scheme with MD5 (or
// no algorithm named), and either no qop or qop options among which is "auth". When it
// does not, `why` (when given) names what it cannot compute.
bool sip_digest_answerable(const sip_digest_challenge& challenge, std::string* why = nullptr);

// The challenge of `response` to answer, of the response's own kind (Proxy-Authenticate in
// a 407, WWW-Authenticate otherwise): the first one the client can compute; when there is
// none, the first one, with `why` naming what it cannot compute (empty when it can). False
// when the response carries no challenge of its kind.
bool sip_digest_offered(const osip_message_t* response, sip_digest_challenge* out, std::string* why);

// The value of an Authorization header answering `challenge`; a fresh cnonce is drawn
// when the challenge offers qop=auth. Empty when the challenge is not one this client
// computes (sip_digest_answerable): never answered as something else.
std::string sip_digest_authorization(const sip_digest_challenge& challenge, const std::string& user,
                                     const std::string& password, const std::string& method,
                                     const std::string& uri);

std::string sip_md5_hex(const std::string& text);
