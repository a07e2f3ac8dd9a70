// A registration lost in an outage, or refused: through the engine's function interface
// against a registrar on loopback UDP that is stopped and started, on a clock the test
// moves. Nothing registers in the background: a failed or lost registration waits for the
// next call's, which registers afresh.
#include "engine/api/linphonec.h"
#include "engine/core/linphone_core.h"
#include "engine/core/sal.h"
#include "engine/sip/sip_log.h"
#include "engine/sip/sip_stack.h"
#include "engine/mediaengine/recording_media_engine.h"

#include "localplatform/sip/SipTestPeer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace sip_test;

struct RegistrationEvent {
    engine_event_type type;
    int code;
    std::string text;
};

std::mutex g_registration_lock;
std::vector<RegistrationEvent> g_registration_events;
std::atomic<int64_t> g_now_ms{5000000};

void on_registration_event(engine_event_type type, engine_call_state, const char* text, int code)
{
    std::lock_guard g(g_registration_lock);
    g_registration_events.push_back({type, code, text});
}

class LostRegistration : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            std::lock_guard g(g_registration_lock);
            g_registration_events.clear();
        }
        if (getenv("PAVO_SIP_LOG") != nullptr) {
            sip_log_set_mask(0xFF);
            sip_log_set_handler([](int level, const char* line, void*) { fprintf(stderr, "[%d] %s\n", level, line); },
                                nullptr);
        }
        LinphoneCoreOptions o;
        o.sip_t1_ms = 20;  // an unanswered REGISTER fails after 64 x T1 = 1.3 s
        o.local_ip_probe = "127.0.0.1";
        o.clock_ms = [] { return g_now_ms.load(); };
        linphonec_set_core_options(o);
        ASSERT_EQ(linphonec_set_media_engine(&engine), 0);
        ASSERT_EQ(linphonec_set_event_callback(on_registration_event), 0);
        ASSERT_EQ(linphonec_start(nullptr, "ios", "8", "2.1"), 0);
    }
    void TearDown() override
    {
        linphonec_destroy();
        linphonec_stop_idle();
        linphonec_clear_media_engine();
        linphonec_set_core_options(LinphoneCoreOptions{});
    }

    void advance_s(int s)
    {
        g_now_ms += int64_t(s) * 1000;
        if (LinphoneCore* lc = linphonec_core(); lc != nullptr && lc->sal != nullptr)
            sip_stack_wakeup(lc->sal->stack);
    }
    int registration_events(int code)
    {
        std::lock_guard g(g_registration_lock);
        int n = 0;
        for (const RegistrationEvent& d : g_registration_events)
            n += d.type == ENGINE_EVENT_REGISTRATION && d.code == code;
        return n;
    }
    bool wait_registration_events(int code, int count, int ms = 5000)
    {
        return pavo::test::waitFor([&] { return registration_events(code) >= count; }, ms, 5);
    }
    // The next REGISTER the registrar receives within `ms` of real time.
    std::optional<Datagram> next_register(int ms)
    {
        // The receive itself waits: the loop only yields between its waits.
        std::optional<Datagram> reg;
        pavo::test::waitFor(
            [&] {
                if (auto d = peer.receive(20); d && d->text.rfind("REGISTER", 0) == 0)
                    reg = d;
                return reg.has_value();
            },
            ms, 0);
        return reg;
    }
    void answer_ok(const Datagram& reg)
    {
        peer.reply(response_to(reg.text, 200, "OK", "", "Contact: " + header(reg.text, "Contact") + ";expires=3600\r\n"));
    }
    std::string server() const { return "127.0.0.1:" + std::to_string(peer.port()); }
    // As the call screen does when the account is not registered.
    void register_account()
    {
        ASSERT_EQ(linphonec_register(server().c_str(), "1001", "e10adc3949ba59abbe56e057f20f883e", "", 1), 0);
    }
    // The clock moves on by each of `waits` (seconds) in turn: no REGISTER goes out by itself.
    void nothing_registers_by_itself(std::initializer_list<int> waits)
    {
        for (int s : waits) {
            advance_s(s);
            const auto sent = next_register(200);
            EXPECT_FALSE(sent) << "a REGISTER after " << s << " s more:\n" << sent->text;
        }
    }

    void register_ok()
    {
        register_account();
        auto reg = next_register(3000);
        ASSERT_TRUE(reg);
        answer_ok(*reg);
        ASSERT_TRUE(wait_registration_events(200, 1));
        ASSERT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_OK);
        // T1 is 20 ms of real time: on a busy machine the REGISTER may have gone out again
        // before the answer reached the engine. Those copies are not later REGISTERs.
        while (auto again = peer.receive(0))
            EXPECT_EQ(header(again->text, "CSeq"), header(reg->text, "CSeq")) << again->text;
    }
    bool wait_state(engine_register_state state, int ms = 5000)
    {
        return pavo::test::waitFor([&] { return linphonec_get_register_state() == state; }, ms, 5);
    }
    // The registrar goes down across the refresh at 90 % of the hour: the refresh fails
    // (no answer, 408) after its retransmissions. The binding held until then, so the
    // failure is not reported; the state turns failed.
    void refresh_fails_while_the_registrar_is_down()
    {
        register_ok();
        peer.stop();
        advance_s(3240);
        ASSERT_TRUE(wait_state(ENGINE_REGISTER_FAILED));
        EXPECT_EQ(registration_events(408), 0) << "a failed refresh is not reported";
        peer.start();
    }

    RecordingMediaEngine engine;
    Peer peer;
};

// A REGISTER that is not the refused one's retransmission (a loaded machine answers late,
// after a copy of the request left again): a new request, by its CSeq.
bool new_request(const std::optional<Datagram>& d, const std::string& last)
{
    const auto cseq = [](const std::string& text) {
        const size_t at = text.find("\r\nCSeq:");
        return at == std::string::npos ? std::string() : text.substr(at, text.find("\r\n", at + 2) - at);
    };
    return d && cseq(d->text) != cseq(last);
}

TEST_F(LostRegistration, ALostRegistrationWaitsForTheNextCallsRegistration)
{
    refresh_fails_while_the_registrar_is_down();
    // The registrar is up again: nothing goes to it by itself, however long the wait.
    nothing_registers_by_itself({30, 60, 600, 3600});
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_FAILED);
    // The next call registers.
    register_account();
    auto reg = next_register(3000);
    ASSERT_TRUE(reg);
    answer_ok(*reg);
    ASSERT_TRUE(wait_registration_events(200, 2));
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_OK);
}

TEST_F(LostRegistration, ARegistrationThatGetsNoAnswerIsNotTriedAgain)
{
    peer.stop();
    register_account();
    // Not registered when it failed: reported, for the call waiting on it.
    ASSERT_TRUE(wait_registration_events(408, 1));
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_FAILED);
    peer.start();
    nothing_registers_by_itself({30, 60, 600});
    EXPECT_EQ(registration_events(408), 1);
}

TEST_F(LostRegistration, ARefusedRefreshIsNotTriedAgain)
{
    register_ok();
    advance_s(3240);
    auto refresh = next_register(3000);
    ASSERT_TRUE(refresh);
    peer.reply(response_to(refresh->text, 403, "Forbidden"));
    ASSERT_TRUE(wait_state(ENGINE_REGISTER_FAILED));
    advance_s(3600);
    std::optional<Datagram> again;
    pavo::test::waitFor(
        [&] {
            if (auto d = next_register(20); new_request(d, refresh->text))
                again = d;
            return again.has_value();
        },
        300, 0);
    EXPECT_FALSE(again) << again->text;
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_FAILED);
}

}  // namespace
