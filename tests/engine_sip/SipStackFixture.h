#pragma once
// A stack on loopback with short transaction timers, a manual clock for refreshes and
// keep-alives, and a scripted peer playing registrar, proxy or caller.

#include "engine/sip/sip_stack.h"

#include "localplatform/sip/SipTestPeer.h"
#include "support/WaitFor.h"

#include <osipparser2/osip_parser.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace sip_test {

struct EventDeleter {
    void operator()(sip_event* e) const { sip_event_free(e); }
};
using Event = std::unique_ptr<sip_event, EventDeleter>;

class StackFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        sip_stack_options o;
        o.user_agent = "pavo-test";
        o.probe_host = "127.0.0.1";
        o.t1_ms = 20;
        o.keepalive_ms = 20000;
        o.clock = [this] { return now_ms.load(); };
        tune(o);
        stack = sip_stack_new(o);
        ASSERT_NE(stack, nullptr);
        ASSERT_EQ(sip_stack_listen(stack, "0.0.0.0", 0), 0);
        port = sip_stack_port(stack);
        ASSERT_GT(port, 0);
    }
    void TearDown() override { sip_stack_free(stack); }
    // A test's own options before the stack is made.
    virtual void tune(sip_stack_options&) {}

    void advance(int64_t ms)
    {
        now_ms += ms;
        sip_stack_wakeup(stack);
    }

    // The next event (any type), waiting up to `ms` of real time for the stack's thread.
    Event next_event(int ms = 3000)
    {
        Event e;
        pavo::test::waitFor(
            [&] {
                if (sip_event* got = sip_event_get(stack))
                    e = Event(got);
                return e != nullptr;
            },
            ms, 2);
        return e;
    }

    // The next event of `type`, skipping others.
    Event wait_event(sip_event_type type, int ms = 3000)
    {
        // next_event waits itself: the loop only yields between its waits.
        Event e;
        pavo::test::waitFor(
            [&] {
                if (Event got = next_event(10); got && got->type == type)
                    e = std::move(got);
                return e != nullptr;
            },
            ms, 0);
        return e;
    }

    std::string peer_uri() const { return "sip:127.0.0.1:" + std::to_string(peer.port()); }

    std::atomic<int64_t> now_ms{1000000};
    sip_stack* stack = nullptr;
    int port = 0;
    Peer peer;
};

inline std::string param(const std::string& header_value, const std::string& name)
{
    size_t p = header_value.find(name + "=");
    while (p != std::string::npos && p > 0 && header_value[p - 1] != ' ' && header_value[p - 1] != ','
           && header_value[p - 1] != ';')
        p = header_value.find(name + "=", p + 1);
    if (p == std::string::npos)
        return {};
    p += name.size() + 1;
    if (p < header_value.size() && header_value[p] == '"') {
        size_t e = header_value.find('"', p + 1);
        return header_value.substr(p + 1, e - p - 1);
    }
    size_t e = header_value.find_first_of(",;> ", p);
    return header_value.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

inline int cseq_number(const std::string& msg) { return std::stoi(header(msg, "CSeq")); }

} // namespace sip_test
