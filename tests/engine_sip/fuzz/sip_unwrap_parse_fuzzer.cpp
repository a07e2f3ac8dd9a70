// Arbitrary datagrams through what the stack does with every datagram it receives:
// unwrap, parse, FLOW line and ladder entry. The first input byte chooses whether the
// rest is sent as it is or wrapped first (to reach the parser through a valid header).
#include "engine/sip/call_flow.h"
#include "engine/sip/sip_log.h"
#include "engine/sip/sip_packet.h"
#include "engine/sip/sip_trace.h"

#include <osip2/osip.h>
#include <osipparser2/osip_parser.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void drop(int, const char*, void*) {}

bool init()
{
    parser_init();
    sip_log_bridge_osip();
    sip_log_set_mask(0xFF);
    sip_log_set_handler(drop, nullptr); // format every line, show none
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = init();
    (void)ready;
    // As long as a datagram the socket takes (UDP_TRANSPORT_RECEIVE_SIZE).
    if (size == 0 || size > 65535)
        return 0;
    const bool wrap = data[0] & 1;
    ++data;
    --size;
    std::vector<unsigned char> datagram;
    if (wrap) {
        datagram.resize(size + 15);
        int n = 0;
        sip_packet_encode(reinterpret_cast<const char*>(data), int(size), datagram.data(), &n, 0);
        datagram.resize(size_t(n));
    } else {
        datagram.assign(data, data + size);
    }
    // Exactly the received bytes plus room for the NUL, as the transport holds them.
    const int total = int(datagram.size());
    auto* buf = static_cast<unsigned char*>(malloc(size_t(total) + 1));
    if (total > 0)
        memcpy(buf, datagram.data(), size_t(total));
    int length = total;
    int wrapped = 0;
    sip_packet_decode(buf, &length, &wrapped, SIP_PACKET_MODE_HEADER);
    if (total >= 6) { // as the transport: whatever the unwrapping left goes to the parser
        buf[length] = 0;
        if (osip_event_t* evt = osip_parse(reinterpret_cast<char*>(buf), size_t(length))) {
            if (evt->sip != nullptr) {
                sip_trace_received(evt->sip);
                sip_trace_sent(evt->sip);
            }
            osip_event_free(evt);
        }
    }
    // The fixed-key mode works on its own copy.
    length = total;
    sip_packet_decode(buf, &length, &wrapped, SIP_PACKET_MODE_FIXED_KEY);
    free(buf);
    if (call_flow_text().size() > 2900)
        call_flow_reset();
    return 0;
}
