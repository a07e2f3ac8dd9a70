// Retransmission of requests outside an INVITE transaction over UDP: the first REGISTER
// and the BYE, made by a caller while the stack's thread waits, repeat from T1 and double
// (RFC 3261, timer E: 0, 0.5, 1.5, 3.5 s), like the refresh that the thread sends itself.
// Real sockets; the transaction timers run on real time at the product's T1. The thread's
// idle sleep is a minute here: a repeat that waited for the thread to wake of its own accord
// would not come within the test's waits at all, so no check needs to judge how late a copy
// is, only that it is not early.
#include "SipStackFixture.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace sip_test;

class Retransmit : public StackFixture {
protected:
    void tune(sip_stack_options& o) override
    {
        o.t1_ms = 500;
        o.idle_wait_ms = 60000;
        o.on_sleep = [this](bool now) {
            sleeps += now;
            asleep = now;
        };
    }

    // Puts the stack's thread into its idle wait: it answers an OPTIONS and goes back to
    // sleep until its next timer, which is far away.
    void settle()
    {
        const std::string n = std::to_string(++settles);
        const std::string options = "OPTIONS sip:1001@127.0.0.1:" + std::to_string(port) + " SIP/2.0\r\n"
                                    "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bKsettle" + n
                                    + "\r\nFrom: <sip:p@127.0.0.1>;tag=s\r\n"
                                    "To: <sip:1001@127.0.0.1>\r\nCall-ID: settle" + n
                                    + "\r\nCSeq: 1 OPTIONS\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
        peer.send_plain(options, port);
        Event ev = wait_event(SIP_EVENT_MESSAGE_NEW);
        ASSERT_TRUE(ev);
        ASSERT_TRUE(pavo::test::waitFor([&] { return asleep.load(); }, 5000, 1));
        const int before = sleeps;
        ASSERT_EQ(sip_answer_send(stack, ev->tid, 200, nullptr), 0);
        ASSERT_TRUE(peer.receive_starting("SIP/2.0 200"));
        // The answer woke the thread; once it sleeps again, the request below is made while
        // it waits (as the core's requests are).
        ASSERT_TRUE(pavo::test::waitFor([&] { return sleeps > before && asleep; }, 5000, 1))
            << "the thread did not go back to sleep";
    }

    // Times (ms after the first) at which `count` copies of the request starting with
    // `method` reached the peer's socket.
    std::vector<int64_t> arrivals(const std::string& method, int count)
    {
        std::vector<int64_t> out;
        int64_t first = 0;
        std::string text;
        while (int(out.size()) < count) {
            auto d = peer.receive_starting(method, 6000);
            if (!d)
                break;
            if (out.empty()) {
                first = d->arrived_ns;
                text = d->text;
            } else if (d->text != text) {
                continue; // not a copy of the same request
            }
            out.push_back((d->arrived_ns - first) / 1000000);
        }
        return out;
    }

    int settles = 0;
    std::atomic<int> sleeps{0};
    std::atomic<bool> asleep{false};
};

// Copies at 0, 500, 1500 and 3500 ms, each at least its interval after the one before (a
// busy machine only delays them); a first repeat held back by the thread's idle sleep would
// come a minute later, after arrivals() stopped waiting.
void expect_timer_e(const std::vector<int64_t>& at)
{
    std::string all;
    for (int64_t t : at)
        all += std::to_string(t) + " ";
    ::testing::Test::RecordProperty("copies_ms", all);
    ASSERT_EQ(at.size(), 4u) << "the repeats come after T1, not after the thread's idle sleep: copies at " << all
                             << "ms";
    EXPECT_GE(at[1], 450) << all;
    EXPECT_GE(at[2] - at[1], 950) << "the interval doubles: " << all;
    EXPECT_GE(at[3] - at[2], 1950) << "the interval doubles: " << all;
}

TEST_F(Retransmit, FirstRegisterRepeatsFromT1)
{
    settle();
    osip_message_t* reg = nullptr;
    const std::string identity = "<sip:1001@127.0.0.1:" + std::to_string(peer.port()) + ">";
    const int rid = sip_register_build_initial(stack, identity.c_str(), peer_uri().c_str(), nullptr, 3600, &reg);
    ASSERT_GT(rid, 0);
    ASSERT_EQ(sip_register_send(stack, rid, reg), 0);
    expect_timer_e(arrivals("REGISTER", 4));
}

TEST_F(Retransmit, ByeRepeatsFromT1)
{
    osip_message_t* inv = nullptr;
    const std::string to = "<sip:13800138000@127.0.0.1:" + std::to_string(peer.port()) + ">";
    const std::string from = "<sip:1001@127.0.0.1:" + std::to_string(peer.port()) + ">";
    ASSERT_EQ(sip_call_build_initial_invite(stack, to.c_str(), from.c_str(), nullptr, nullptr, &inv), 0);
    const int cid = sip_call_send_initial_invite(stack, inv);
    ASSERT_GT(cid, 0);
    auto invite = peer.receive_starting("INVITE");
    ASSERT_TRUE(invite);
    peer.reply(response_to(invite->text, 200, "OK", "peer1",
                           "Contact: <sip:13800138000@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n"));
    Event answered = wait_event(SIP_EVENT_CALL_ANSWERED);
    ASSERT_TRUE(answered);
    osip_message_t* ack = nullptr;
    ASSERT_EQ(sip_call_build_ack(stack, answered->did, &ack), 0);
    ASSERT_EQ(sip_call_send_ack(stack, answered->did, ack), 0);
    ASSERT_TRUE(peer.receive_starting("ACK"));
    settle();
    ASSERT_EQ(sip_call_terminate(stack, cid, answered->did), 0);
    expect_timer_e(arrivals("BYE", 4));
}

} // namespace
