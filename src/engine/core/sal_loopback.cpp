// Where a request really came from.
#include "engine/core/sal.h"

#include <arpa/inet.h>

#include <strings.h>

#include <cstring>

namespace {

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
        auto* p = static_cast<osip_generic_param_t*>(osip_list_get(&via->via_params, i));
        if (p != nullptr && p->gname != nullptr && strcasecmp(p->gname, "received") == 0 && !is_loopback(p->gvalue))
            return false;
    }
    return true;
}
