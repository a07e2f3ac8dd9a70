// Hostile and broken datagrams reach a live stack: none may crash it or stop it from
// answering the next good request. Runs under ASan/UBSan and TSan with the folder.
#include "SipStackFixture.h"

#include <random>

namespace {

using namespace sip_test;

class Robustness : public StackFixture {};

std::string good_options(int to_port, int from_port, const std::string& branch)
{
    return "OPTIONS sip:1001@127.0.0.1:" + std::to_string(to_port) + " SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(from_port) + ";branch=" + branch + "\r\n"
           "From: <sip:peer@127.0.0.1>;tag=f9\r\nTo: <sip:1001@127.0.0.1>\r\n"
           "Call-ID: robust-" + branch + "\r\nCSeq: 7 OPTIONS\r\nContent-Length: 0\r\n\r\n";
}

TEST_F(Robustness, BrokenDatagramsAreDroppedAndTheStackGoesOn)
{
    const std::string p = std::to_string(port);
    const std::string cases[] = {
        "SIP/2.0 200 OK\r\n\r\n",                                              // no headers at all
        "INVITE sip:x@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP\r\n\r\n",         // no host in Via
        "BYE sip:x@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1;branch=z9hG4bKa\r\nFrom: <sip:a@b>;tag=1\r\n"
        "To: <sip:c@d>;tag=2\r\nCall-ID: q\r\nCSeq: x BYE\r\nContent-Length: 0\r\n\r\n", // CSeq not a number
        "ACK sip:x@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1;branch=z9hG4bKb\r\nFrom: <sip:a@b>;tag=1\r\n"
        "To: <sip:c@d>;tag=2\r\nCall-ID: nosuch\r\nCSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n", // ACK for nothing
        "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:" + p + ";branch=z9hG4bKnone\r\nFrom: <sip:a@b>;tag=1\r\n"
        "To: <sip:c@d>;tag=2\r\nCall-ID: stray\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n", // stray 2xx
        "CANCEL sip:x@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1;branch=z9hG4bKc\r\nFrom: <sip:a@b>;tag=1\r\n"
        "To: <sip:c@d>\r\nCall-ID: nothing\r\nCSeq: 1 CANCEL\r\nContent-Length: 0\r\n\r\n", // CANCEL for nothing
        "INVITE sip:x@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1;branch=z9hG4bKd\r\nFrom: <sip:a@b>;tag=1\r\n"
        "To: <sip:c@d>\r\nCall-ID: big\r\nCSeq: 1 INVITE\r\nContent-Type: application/sdp\r\n"
        "Content-Length: 99999\r\n\r\nv=0\r\n",                              // body shorter than announced
        "INVITE sip:x@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1;branch=z9hG4bKe\r\nFrom: <sip:a@b>;tag=1\r\n"
        "To: <sip:c@d>\r\nCall-ID: sdp\r\nCSeq: 1 INVITE\r\nContent-Type: application/sdp\r\nContent-Length: 30\r\n\r\n"
        "v=0\r\nm=audio 1 RTP/AV\x01\x01\n\r\n",                              // SDP that trips oSIP2's parser
        std::string(3000, 'A'),
        std::string("\x01\x02\x01\x01\x01\x00\x00\x00\x00\x00\x00\xff\xff", 13),
    };
    for (const std::string& c : cases) {
        peer.send_plain(c, port);
        peer.send_wrapped(c, port);
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        std::string m = good_options(port, peer.port(), "z9hG4bKr" + std::to_string(i));
        for (int k = 0; k < 4; ++k)
            m[rng() % m.size()] = char(rng() & 0xFF);
        if (i % 2)
            peer.send_plain(m, port);
        else
            peer.send_wrapped(m.substr(0, rng() % m.size()), port);
    }
    while (Event e = next_event(200)) {
        if (e->type == SIP_EVENT_MESSAGE_NEW || e->type == SIP_EVENT_CALL_INVITE)
            sip_answer_send(stack, e->tid, 200, nullptr);
    }
    // A busy machine's stack may still be working through the noise when the last good
    // request goes out, its socket full: the request is sent again while unanswered, as a
    // UDP peer does, and what the stack reports before it is answered and passed over.
    const std::string final_id = "robust-z9hG4bKfinal";
    Event opt;
    for (int copy = 0; copy < 10 && !opt; ++copy) {
        peer.send_plain(good_options(port, peer.port(), "z9hG4bKfinal"), port);
        while (Event e = wait_event(SIP_EVENT_MESSAGE_NEW, 2000)) {
            const osip_call_id_t* id = e->request != nullptr ? osip_message_get_call_id(e->request) : nullptr;
            if (id != nullptr && id->number != nullptr && id->number == final_id && id->host == nullptr) {
                opt = std::move(e);
                break;
            }
            sip_answer_send(stack, e->tid, 200, nullptr);
        }
    }
    ASSERT_TRUE(opt) << "the stack still takes requests";
    ASSERT_EQ(sip_answer_send(stack, opt->tid, 200, nullptr), 0);
    std::optional<Datagram> ok;
    for (int i = 0; i < 400; ++i) {
        ok = peer.receive_starting("SIP/2.0 200");
        if (!ok || header(ok->text, "Call-ID") == final_id)
            break;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(header(ok->text, "Call-ID"), final_id);
}

// The voice proxy wraps nothing longer than 1430 bytes: a wrapped datagram of 1431 goes to
// the parser as it arrived and is dropped, one of 1430 is taken.
TEST_F(Robustness, AWrappedDatagramOver1430BytesIsDropped)
{
    const auto padded = [&](const std::string& branch, int datagram) {
        std::string m = good_options(port, peer.port(), branch);
        const std::string fill = "X-Fill: ";
        const size_t text = size_t(datagram - SIP_PACKET_OVERHEAD);
        m.insert(m.find("Content-Length"), fill + std::string(text - m.size() - fill.size() - 2, 'x') + "\r\n");
        EXPECT_EQ(m.size(), text);
        return m;
    };
    peer.send_wrapped(padded("z9hG4bKlong", 1431), port);
    peer.send_wrapped(padded("z9hG4bKfits", 1430), port);
    Event e = wait_event(SIP_EVENT_MESSAGE_NEW);
    ASSERT_TRUE(e);
    EXPECT_EQ(std::string(osip_message_get_call_id(e->request)->number), "robust-z9hG4bKfits");
    sip_answer_send(stack, e->tid, 200, nullptr);
    EXPECT_FALSE(wait_event(SIP_EVENT_MESSAGE_NEW, 300)) << "the 1431-byte datagram was taken";
}

} // namespace
