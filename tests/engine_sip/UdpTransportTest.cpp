#include "engine/sip/sip_log.h"
#include "engine/sip/sip_packet.h"
#include "engine/sip/sip_resolver.h"
#include "engine/sip/udp_transport.h"

#include "localplatform/sip/SipTestPeer.h"
#include "support/WaitFor.h"

#include <osipparser2/osip_parser.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Received {
    std::vector<std::string> texts;
};

void collect(void* user, char* text, int length, const char*, int)
{
    static_cast<Received*>(user)->texts.emplace_back(text, size_t(length));
}

// Drains what arrived within `ms`.
Received pump(udp_transport& t, int ms = 200)
{
    Received r;
    pollfd p{t.sock, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
        udp_transport_receive(&t, collect, &r);
        ms = 50;
    }
    return r;
}

int taken_port_in_range(int& holder)
{
    // A port that a random draw can land on: 1024 + (random & 0xDFF).
    for (int port = 1200; port < 4600; ++port) {
        if (((port - 1024) & 0xDFF) != port - 1024)
            continue;
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(uint16_t(port));
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            holder = s;
            return port;
        }
        close(s);
    }
    return -1;
}

TEST(UdpTransport, TakenPortFallsBackToARandomPortIn1024To4607)
{
    int holder = -1;
    int port = taken_port_in_range(holder);
    ASSERT_GT(port, 0);
    udp_transport t;
    t.requested_port = port;
    ASSERT_EQ(udp_transport_open(&t), 0);
    EXPECT_NE(t.port, port);
    EXPECT_GE(t.port, 1024);
    EXPECT_LE(t.port, 4607);
    EXPECT_EQ(t.port_text, std::to_string(t.port));
    udp_transport_close(&t);
    close(holder);
}

int g_pinned_port = 0;
uint32_t pinned_random() { return uint32_t(g_pinned_port - 1024); }

TEST(UdpTransport, TwentyOneFailedAttemptsFailTheOpen)
{
    int holder = -1;
    g_pinned_port = taken_port_in_range(holder);
    ASSERT_GT(g_pinned_port, 0);
    udp_transport t;
    t.requested_port = g_pinned_port;
    t.random = pinned_random; // every random draw lands on the taken port
    EXPECT_EQ(udp_transport_open(&t), -1);
    EXPECT_EQ(t.sock, -1);
    close(holder);
}

// A wrapped SIP answer whose datagram is exactly `total` bytes long.
std::string answer_of_datagram_length(int total)
{
    std::string s = "SIP/2.0 302 Moved Temporarily\r\nContent-Length: 0\r\nX-Fill: ";
    const size_t text = size_t(total - SIP_PACKET_OVERHEAD);
    s += std::string(text - s.size() - 4, 'x');
    return s + "\r\n\r\n";
}

TEST(UdpTransport, ReceivesWrappedAndPlainAndPassesOnWhatCannotBeUnwrapped)
{
    udp_transport t;
    t.requested_port = 0;
    ASSERT_EQ(udp_transport_open(&t), 0);
    sip_test::Peer peer;
    const std::string ok = "SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n";
    peer.send_wrapped(ok, t.port);
    peer.send_plain(ok, t.port);
    peer.send_raw(SIP_KEEPALIVE_DATAGRAM, 4, t.port);        // under 6 bytes
    // A long plain answer (over the MTU-sized datagrams the proxy usually sends, and over
    // 4000 bytes) arrives whole.
    std::string long_answer = "SIP/2.0 302 Moved Temporarily\r\n";
    for (int n = 0; n < 100; ++n)
        long_answer += "Contact: <sip:" + std::to_string(13900139000LL + n) + "@127.0.0.1:" + std::to_string(9000 + n) + ">\r\n";
    long_answer += "Content-Length: 0\r\n\r\n";
    ASSERT_GT(long_answer.size(), 4000u);
    peer.send_plain(long_answer, t.port);
    // Wrapped: 1430 bytes are unwrapped, 1431 are not (nor anything longer), and a length
    // field that claims more than arrived leaves the datagram as it is: those go on as they
    // arrived, for the parser to drop.
    const std::string longest = answer_of_datagram_length(1430), too_long = answer_of_datagram_length(1431);
    peer.send_wrapped(longest, t.port);
    peer.send_wrapped(too_long, t.port);
    peer.send_wrapped(long_answer, t.port);
    std::vector<unsigned char> liar(413, 'y');                // length field 500, 400 bytes
    liar[0] = 1; liar[1] = 2; liar[2] = 1; liar[3] = 1; liar[11] = 0x01; liar[12] = 0xF4;
    peer.send_raw(liar.data(), liar.size(), t.port);
    Received r = pump(t);
    ASSERT_EQ(r.texts.size(), 7u);
    EXPECT_EQ(r.texts[0], ok);
    EXPECT_EQ(r.texts[1], ok);
    EXPECT_EQ(r.texts[2], long_answer);
    EXPECT_EQ(r.texts[3], longest);
    for (const auto& [text, length] : {std::pair{r.texts[4], too_long.size()}, {r.texts[5], long_answer.size()}}) {
        EXPECT_EQ(text.size(), length + SIP_PACKET_OVERHEAD) << "as it arrived";
        EXPECT_TRUE(sip_packet_is_marked(reinterpret_cast<const unsigned char*>(text.data()), int(text.size())));
    }
    EXPECT_EQ(r.texts[6], std::string(liar.begin(), liar.end()));
    udp_transport_close(&t);
}

TEST(UdpTransport, SendsWrappedMessagesAndPlainKeepAlives)
{
    parser_init();
    udp_transport t;
    t.requested_port = 0;
    ASSERT_EQ(udp_transport_open(&t), 0);
    sip_test::Peer peer;
    const std::string text = "OPTIONS sip:1@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK7\r\n"
                             "From: <sip:a@127.0.0.1>;tag=1\r\nTo: <sip:1@127.0.0.1>\r\nCall-ID: x\r\nCSeq: 1 OPTIONS\r\n"
                             "Content-Length: 0\r\n\r\n";
    osip_message_t* msg = nullptr;
    osip_message_init(&msg);
    ASSERT_EQ(osip_message_parse(msg, text.data(), text.size()), 0);
    ASSERT_EQ(udp_transport_send(&t, msg, "127.0.0.1", peer.port()), 0);
    auto d = peer.receive();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->wrapped);
    EXPECT_EQ(d->bytes.size(), d->text.size() + 14);
    EXPECT_EQ(d->bytes.back(), 0);
    EXPECT_EQ(d->text.rfind("OPTIONS sip:1@127.0.0.1 SIP/2.0\r\n", 0), 0u);

    osip_message_free(msg);

    ASSERT_EQ(udp_transport_send_keepalive(&t, "127.0.0.1", peer.port()), 0);
    auto k = peer.receive();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->bytes, (std::vector<unsigned char>{0x6A, 0x61, 0x4B, 0x00}));
    udp_transport_close(&t);
    EXPECT_EQ(udp_transport_send_keepalive(&t, "127.0.0.1", peer.port()), -1);
}

// A name server on loopback: it notes when each question came, and, while told to answer,
// answers every A question with 127.0.0.1 (any other with no record); else it stays silent.
class LoopbackNameServer {
public:
    LoopbackNameServer()
    {
        thread_ = std::thread([this] {
            while (!stop_)
                if (auto d = peer_.receive(50)) {
                    {
                        std::lock_guard g(lock_);
                        arrivals_.push_back(d->arrived_ns / 1000000);
                    }
                    if (answering_)
                        answer(d->bytes, d->from_port);
                }
        });
    }
    ~LoopbackNameServer()
    {
        stop_ = true;
        thread_.join();
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(peer_.port()); }
    // When each question reached the server, in ms of the kernel's clock.
    std::vector<int64_t> arrivals() const
    {
        std::lock_guard g(lock_);
        return arrivals_;
    }
    void set_answering(bool on) { answering_ = on; }

private:
    void answer(const std::vector<unsigned char>& q, int port)
    {
        // The question's name ends at its zero label; its type and class follow.
        size_t end = 12;
        while (end < q.size() && q[end] != 0)
            end += size_t(q[end]) + 1;
        if (end + 5 > q.size())
            return;
        const bool a = q[end + 1] == 0 && q[end + 2] == 1;
        end += 5;
        std::vector<unsigned char> r(q.begin(), q.begin() + long(end));
        r[2] = 0x81; // an answer to a recursive question
        r[3] = 0x80;
        r[6] = 0;
        r[7] = a ? 1 : 0;
        r[8] = r[9] = r[10] = r[11] = 0;
        if (a)
            r.insert(r.end(), {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1});
        peer_.send_raw(r.data(), r.size(), port);
    }

    sip_test::Peer peer_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> answering_{false};
    mutable std::mutex lock_;
    std::vector<int64_t> arrivals_;
    std::thread thread_;
};

osip_message_t* options_request()
{
    parser_init();
    const std::string text = "OPTIONS sip:1@localhost SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK8\r\n"
                             "From: <sip:a@localhost>;tag=1\r\nTo: <sip:1@localhost>\r\nCall-ID: y\r\n"
                             "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    osip_message_t* msg = nullptr;
    osip_message_init(&msg);
    osip_message_parse(msg, text.data(), text.size());
    return msg;
}

TEST(UdpTransport, ANameIsLookedUpOnTheResolversThreadAndTheMessageFollows)
{
    udp_transport t;
    t.requested_port = 0;
    // Names that the hosts file does not hold go to a silent server of the test's own.
    LoopbackNameServer ns;
    t.resolver_options.name_server = ns.address();
    ASSERT_EQ(udp_transport_open(&t), 0);
    sip_test::Peer peer;
    osip_message_t* msg = options_request();
    // The sender hands the message on and goes; the resolver's thread sends it.
    ASSERT_EQ(udp_transport_send(&t, msg, "localhost", peer.port()), 0);
    auto d = peer.receive();
    ASSERT_TRUE(d) << "the message did not follow the lookup";
    EXPECT_TRUE(d->wrapped);
    EXPECT_EQ(d->text.rfind("OPTIONS sip:1@localhost SIP/2.0\r\n", 0), 0u);
    // Known now: the next ones and the keep-alive go at once, without another lookup.
    ASSERT_EQ(udp_transport_send(&t, msg, "localhost", peer.port()), 0);
    ASSERT_TRUE(peer.receive());
    ASSERT_EQ(udp_transport_send_keepalive(&t, "localhost", peer.port()), 0);
    ASSERT_TRUE(peer.receive());
    EXPECT_EQ(t.resolver->lookups(), 1);
    EXPECT_TRUE(ns.arrivals().empty()) << "localhost comes from the hosts file";
    osip_message_free(msg);
    udp_transport_close(&t);
}

// The wait for each answer is the resolver's own (2 s), not the system's (5 s): two
// transports, one waiting a second, ask side by side, and the one that waits a second longer
// asks again a second later. A busy machine only makes either later.
TEST(UdpTransport, ANameServerThatDoesNotAnswerIsAskedTwiceTwoSecondsApartThenTheNameFailsAtOnce)
{
    struct Side {
        LoopbackNameServer ns;
        udp_transport t;
        sip_test::Peer peer;
    };
    Side sides[2];
    sides[0].t.resolver_options.timeout_s = 1;
    osip_message_t* msg = options_request();
    for (Side& s : sides) {
        s.t.requested_port = 0;
        s.t.resolver_options.name_server = s.ns.address();
        ASSERT_EQ(udp_transport_open(&s.t), 0);
        ASSERT_EQ(udp_transport_send(&s.t, msg, "pavo-no-such-host.invalid.", s.peer.port()), 0);
        EXPECT_EQ(s.t.resolver->lookups(), 0) << "the sender waited for the name";
    }
    int64_t gaps[2] = {};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "a 1 s wait" : "the 2 s wait");
        Side& s = sides[i];
        ASSERT_TRUE(pavo::test::waitFor([&] { return s.t.resolver->lookups() == 1; }, 15000));
        const auto asked = s.ns.arrivals();
        ASSERT_EQ(asked.size(), 2u) << "two tries";
        gaps[i] = asked[1] - asked[0];
        EXPECT_FALSE(s.peer.receive(200)) << "the waiting message is dropped";
        // The failure is kept: a retransmission fails at once, and nothing is asked again.
        EXPECT_EQ(udp_transport_send(&s.t, msg, "pavo-no-such-host.invalid.", s.peer.port()), -1);
        EXPECT_EQ(s.ns.arrivals().size(), 2u);
    }
    EXPECT_GE(gaps[0], 950) << "a 1 s wait for each answer";
    EXPECT_GE(gaps[1], 1950) << "a 2 s wait for each answer";
    EXPECT_GE(gaps[1] - gaps[0], 700) << "the wait is the one asked for: " << gaps[0] << " and " << gaps[1] << " ms";
    osip_message_free(msg);
    for (Side& s : sides)
        udp_transport_close(&s.t);
}

// An answer is kept a minute, then renewed while it is used. When the name server fails the
// renewal, the last answer serves on and is renewed every half minute, until a renewal fails
// 10 minutes or more after the answer came; then the name fails, and the failure is kept
// 10 s before the name is asked again.
TEST(UdpTransport, ALastAnswerServesTenMinutesWhileTheNameServerFailsAndAFailureIsKeptTenSeconds)
{
    LoopbackNameServer ns;
    ns.set_answering(true);
    std::atomic<int64_t> now{0};
    sip_resolver::options o;
    o.name_server = ns.address();
    o.timeout_s = 1;
    o.attempts = 1;
    o.clock = [&now] { return now.load(); };
    sip_resolver r(o);
    const char* name = "pavo-stale-answer.invalid.";
    sockaddr_storage at{};
    unsigned length = 0;
    const auto known = [&] { return r.address(name, 5060, &at, &length); };
    const auto lookups_reach = [&](int n) { return pavo::test::waitFor([&] { return r.lookups() >= n; }, 15000); };
    EXPECT_FALSE(known()) << "not looked up yet";
    ASSERT_TRUE(lookups_reach(1));
    ASSERT_TRUE(known()) << "the name server's answer";
    EXPECT_EQ(reinterpret_cast<const sockaddr_in&>(at).sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    ns.set_answering(false);
    struct Step {
        int64_t at_ms;
        bool renewed; // a lookup runs (and fails) at this step
        bool served;  // the name still has an address after it
    } steps[] = {
        {61000, true, true},    // aged: renewed, the renewal fails, the last answer serves
        {91000, true, true},    // renewed again half a minute later, and served again
        {599000, true, true},   // still within 10 minutes of the answer
        {629000, true, false},  // past them: the renewal's failure is the name's
        {638000, false, false}, // the failure is kept: nothing is asked
        {639100, true, false},  // 10 s on: asked again, and failed again
    };
    int lookups = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at_ms);
        now = s.at_ms;
        known();
        if (s.renewed)
            ASSERT_TRUE(lookups_reach(++lookups));
        else
            EXPECT_FALSE(pavo::test::waitFor([&] { return r.lookups() > lookups; }, 300)) << "asked again";
        EXPECT_EQ(known(), s.served);
        EXPECT_EQ(r.lookups(), lookups);
    }
}

TEST(UdpTransport, LocalAddressTowardLoopbackProbe)
{
    char ip[64];
    ASSERT_EQ(udp_transport_local_address_toward("127.0.0.1", 5060, ip, sizeof ip), 0);
    EXPECT_STREQ(ip, "127.0.0.1");
    EXPECT_EQ(udp_transport_local_address_toward("no.such.host", 5060, ip, sizeof ip), -1);
}

} // namespace
