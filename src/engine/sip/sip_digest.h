// HTTP digest (RFC 2617, MD5, with and without qop=auth) for SIP challenges.
#pragma once

#include <string>

struct sip_digest_challenge {
    std::string realm;
    std::string nonce;
    std::string opaque;
    std::string algorithm; // empty or "MD5"
    std::string qop;       // the offered options, e.g. "auth" or "auth,auth-int"
};

// The request-digest: with qop "auth" MD5(HA1:nonce:nc:cnonce:auth:HA2), else
// MD5(HA1:nonce:HA2), with HA1 = MD5(user:realm:password) and HA2 = MD5(method:uri).
std::string sip_digest_response(const std::string& user, const std::string& realm,
                                const std::string& password, const std::string& method,
                                const std::string& uri, const std::string& nonce,
                                const std::string& qop, const std::string& nc,
                                const std::string& cnonce);

// The value of an Authorization header answering `challenge`; a fresh cnonce is drawn
// when the challenge offers qop=auth. Empty when the algorithm is not MD5.
std::string sip_digest_authorization(const sip_digest_challenge& challenge, const std::string& user,
                                     const std::string& password, const std::string& method,
                                     const std::string& uri);

std::string sip_md5_hex(const std::string& text);
