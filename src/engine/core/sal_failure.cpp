// The failure mapping: what a failed INVITE answer means to the subscriber. The voice
// proxy tells account problems through reason phrases and Reason headers, so the words
// below are an interface and are matched exactly as written.
#include "engine/core/sal.h"

#include "engine/core/sal_internal.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

namespace {

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Takes numeric addresses only: the whole 127.x.y.z block for IPv4 and ::1 for IPv6. A host name
// such as localhost fails both inet_pton calls and so counts as not loopback.
bool is_loopback(const char* host)
{
    if (host == nullptr)
        return false;
    in_addr a4{};
    if (inet_pton(AF_INET, host, &a4) == 1)
        return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    if (inet_pton(AF_INET6, host, &a6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&a6);
    return false;
}

} // namespace

// Returns true when the failure is to be reported and false for an answer that a repeated INVITE
// can cure. Every output is set before the null check, so a missing response still yields defined
// values: no-response class, code 0, empty text. The code handed back can differ from the one
// received: 503 comes out only for an expired account, because a received 503 leaves as 530.
bool sal_map_call_failure(const osip_message_t* response, int* error_class, int* kind, std::string* text, int* code)
{
    *error_class = SAL_ERROR_NO_RESPONSE;
    *kind = SAL_REASON_UNKNOWN;
    text->clear();
    *code = 0;
    if (response == nullptr)
        return true;
    *code = response->status_code;
    *text = response->reason_phrase != nullptr ? response->reason_phrase : "";
    // The Reason header is joined to the phrase, so each search below finds its words in either
    // place.
    std::string reason = sal_message_header(response, "reason");
    if (!reason.empty())
        *text = *text + " " + reason;
    *error_class = SAL_ERROR_FAILURE;
    switch (*code) {
    case 400:
        *error_class = SAL_ERROR_UNKNOWN;
        *kind = SAL_REASON_UNKNOWN;
        break;
    // 401 and 407 ask for credentials and 422 for a longer session interval, so none of them is a
    // final failure.
    case 401:
    case 407:
    case 422:
        return false;
    case 403:
        // The balance is tested first, so a text that also contains "Forbidden" still becomes 402
        // instead of staying 403.
        if (contains(*text, "balance is not enough")) {
            *kind = SAL_REASON_NO_BALANCE;
            *code = 402;
        } else if (contains(*text, "Forbidden")) {
            *kind = SAL_REASON_FORBIDDEN;
        } else {
            *kind = SAL_REASON_PROXY_AUTH_FAILED;
        }
        break;
    case 404: *kind = SAL_REASON_NOT_FOUND; break;
    case 415: *kind = SAL_REASON_MEDIA; break;
    case 440:
    case 503:
        *kind = SAL_REASON_SERVER_UNREACHABLE;
        *code = 530;
        break;
    case 480: *kind = SAL_REASON_TEMPORARILY_UNAVAILABLE; break;
    case 486: *kind = SAL_REASON_BUSY; break;
    case 487:
        if (contains(*text, "User Invalid") || contains(*text, "Inconpetncia")) {
            *kind = SAL_REASON_ACCOUNT_EXPIRED;
            *code = 503;
        } else {
            *kind = SAL_REASON_UNKNOWN;
        }
        break;
    case 488:
    case 499:
        *kind = contains(*text, "User Freeze") ? SAL_REASON_ACCOUNT_FROZEN : SAL_REASON_NOT_ACCEPTABLE;
        if (*kind == SAL_REASON_ACCOUNT_FROZEN)
            *code = 502;
        break;
    case 600: *kind = SAL_REASON_DO_NOT_DISTURB; break;
    case 603: *kind = SAL_REASON_DECLINED; break;
    default: *kind = SAL_REASON_UNKNOWN; break;
    }
    return true;
}

// For "Q.850;cause=16;text=x", p lands on "16;text=x", end is two characters further and the
// result is 16. Null or empty text gives -2; no "cause=", or no ';' after it, gives -6.
int parse_reason_cause(const char* reason)
{
    if (reason == nullptr || *reason == 0)
        return -2;
    const char* p = strstr(reason, "cause=");
    if (p == nullptr)
        return -6;
    p += 6;
    const char* end = strchr(p, ';');
    if (end == nullptr)
        return -6;
    size_t n = static_cast<size_t>(end - p);
    // The buffer holds 20 characters plus the zero that ends the string for atoi.
    if (n > 20)
        n = 20;
    char digits[21] = {0};
    memcpy(digits, p, n);
    return atoi(digits);
}

bool sal_request_from_loopback(const osip_message_t* request)
{
    if (request == nullptr)
        return false;
    auto* via = static_cast<osip_via_t*>(osip_list_get(&request->vias, 0));
    if (via == nullptr || !is_loopback(via->host))
        return false;
    // The sender may write "received" itself; the stack appends the real source after
    // it whenever the Via host differs, so every value must be loopback.
    for (int i = 0; i < osip_list_size(&via->via_params); ++i) {
        // A received parameter without a value also fails is_loopback and refuses the request.
        auto* p = static_cast<osip_generic_param_t*>(osip_list_get(&via->via_params, i));
        if (p != nullptr && p->gname != nullptr && strcasecmp(p->gname, "received") == 0 && !is_loopback(p->gvalue))
            return false;
    }
    return true;
}
