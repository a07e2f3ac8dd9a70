// A registration that comes back after an outage: through the engine's function
// interface against a registrar on loopback UDP that is stopped and started, with the
// waits between retries on a clock the test moves.
#include "engine/api/linphonec.h"
#include "engine/core/linphone_core.h"
#include "engine/core/sal.h"
#include "engine/sip/sip_log.h"
#include "engine/sip/sip_stack.h"
#include "engine/mediaengine/recording_media_engine.h"

#include "localplatform/sip/SipTestPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace sip_test;

struct Delivered {
    engine_event_type type;
    int code;
    std::string text;
};

std::mutex g_lock;
std::vector<Delivered> g_events;
std::atomic<int64_t> g_now_ms{5000000};

void on_event(engine_event_type type, engine_call_state, const char* text, int code)
{
    std::lock_guard g(g_lock);
    g_events.push_back({type, code, text});
}

class RegistrationRetry : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            std::lock_guard g(g_lock);
            g_events.clear();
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
        ASSERT_EQ(linphonec_set_event_callback(on_event), 0);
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
        std::lock_guard g(g_lock);
        int n = 0;
        for (const Delivered& d : g_events)
            n += d.type == ENGINE_EVENT_REGISTRATION && d.code == code;
        return n;
    }
    bool wait_registration_events(int code, int count, int ms = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (registration_events(code) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The next REGISTER the registrar receives within `ms` of real time.
    std::optional<Datagram> next_register(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            auto d = peer.receive(20);
            if (d && d->text.rfind("REGISTER", 0) == 0)
                return d;
        }
        return std::nullopt;
    }
    // Moves the clock to just before the earliest time a retry `wait_s` after the last
    // failure may come (a fifth of the wait is drawn at random off it), checks that none
    // came, then to the full wait: the retry, or nothing.
    std::optional<Datagram> retry_after(int wait_s)
    {
        while (peer.receive(0)) {
            // the retransmissions of the last REGISTER, which went unanswered
        }
        const int early = wait_s - wait_s / 5 - 1;
        advance_s(early);
        if (auto d = next_register(300)) {
            ADD_FAILURE() << "a retry before " << early << " s";
            return d;
        }
        advance_s(wait_s - early);
        return next_register(3000);
    }
    void answer_ok(const Datagram& reg)
    {
        peer.reply(response_to(reg.text, 200, "OK", "", "Contact: " + header(reg.text, "Contact") + ";expires=3600\r\n"));
    }
    std::string server() const { return "127.0.0.1:" + std::to_string(peer.port()); }

    void register_ok()
    {
        ASSERT_EQ(linphonec_register(server().c_str(), "1001", "e10adc3949ba59abbe56e057f20f883e", "", 1), 0);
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
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (linphonec_get_register_state() == state)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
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

TEST_F(RegistrationRetry, AFailedRefreshIsRetriedAfterAGrowingWaitUntilTheRegistrarIsBack)
{
    refresh_fails_while_the_registrar_is_down();
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_FAILED);
    // The registrar is up again but does not answer yet: the first retry fails in its
    // turn (reported: the account was not registered any more) and the next one waits
    // twice as long.
    auto first = retry_after(30);
    ASSERT_TRUE(first) << "no retry near 30 s after the failed refresh";
    ASSERT_TRUE(wait_registration_events(408, 1));
    {
        std::lock_guard g(g_lock);
        EXPECT_EQ(g_events.back().text, "Registration on sip:" + server() + " failed: no response timeout");
    }
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_FAILED);
    auto second = retry_after(60);
    ASSERT_TRUE(second) << "no second retry near 60 s after the first";
    EXPECT_EQ(header(second->text, "Call-ID"), header(first->text, "Call-ID")) << "one binding, refreshed";
    answer_ok(*second);
    ASSERT_TRUE(wait_registration_events(200, 2));
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_OK);
    // Registered again: no more retries; the binding is refreshed as usual.
    advance_s(600);
    EXPECT_FALSE(next_register(300));
}

TEST_F(RegistrationRetry, TheWaitDoublesUpToTenMinutes)
{
    refresh_fails_while_the_registrar_is_down();
    int failures = 0;
    for (int wait : {30, 60, 120, 240, 480, 600, 600}) {
        SCOPED_TRACE(wait);
        ASSERT_TRUE(retry_after(wait));
        ASSERT_TRUE(wait_registration_events(408, ++failures)) << "every retry is reported";
    }
}

// Whoever hears of a failure may move on at once (here: the clock moves 20 s the moment
// the state turns failed). The next retry still counts from the failure itself.
std::atomic<bool> g_move_on_failure{false};
void (*g_state_hook)(LinphoneCore*, LinphoneProxyConfig*, int, const char*) = nullptr;

void move_clock_on_failure(LinphoneCore* lc, LinphoneProxyConfig* cfg, int state, const char* message)
{
    if (state == LinphoneRegistrationFailed && g_move_on_failure.exchange(false))
        g_now_ms += 20000;
    if (g_state_hook)
        g_state_hook(lc, cfg, state, message);
}

TEST_F(RegistrationRetry, TheWaitCountsFromTheFailureNotFromWhenItIsHeard)
{
    refresh_fails_while_the_registrar_is_down();
    LinphoneCore* lc = linphonec_core();
    ASSERT_NE(lc, nullptr);
    // The core's own state callback back in place however the case ends.
    struct hooked {
        LinphoneCore* lc;
        explicit hooked(LinphoneCore* core) : lc(core)
        {
            std::lock_guard g(lc->lock);
            g_state_hook = lc->vtable.on_registration_state;
            lc->vtable.on_registration_state = move_clock_on_failure;
        }
        ~hooked()
        {
            std::lock_guard g(lc->lock);
            lc->vtable.on_registration_state = g_state_hook;
            g_move_on_failure = false;
        }
    } hook(lc);
    g_move_on_failure = true;
    // The registrar is back but silent: the first retry fails at F, heard at F + 20 s.
    const int64_t before = g_now_ms;
    ASSERT_TRUE(retry_after(30));
    ASSERT_TRUE(wait_registration_events(408, 1));
    ASSERT_FALSE(g_move_on_failure.load()) << "the failure was not heard through the state";
    const int64_t failed_at = before + 30000;
    ASSERT_EQ(g_now_ms.load(), failed_at + 20000);
    while (peer.receive(0)) {
        // the unanswered REGISTER's retransmissions
    }
    // The second retry is due 48 to 60 s after F, not after the moment it was heard.
    advance_s(27);
    EXPECT_FALSE(next_register(300)) << "a retry before 47 s";
    advance_s(13);
    EXPECT_TRUE(next_register(3000)) << "no retry by 60 s after the failure";
}

TEST_F(RegistrationRetry, ANetworkChangeRetriesAtOnce)
{
    refresh_fails_while_the_registrar_is_down();
    ASSERT_EQ(linphonec_network_changed(1), 0);
    auto reg = next_register(3000);
    ASSERT_TRUE(reg) << "no REGISTER at once on the network change";
    answer_ok(*reg);
    ASSERT_TRUE(wait_registration_events(200, 2));
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_OK);
}

TEST_F(RegistrationRetry, NothingIsSentWhileTheNetworkIsDownAndTheAccountRegistersWhenItReturns)
{
    register_ok();
    ASSERT_EQ(linphonec_network_changed(0), 0);
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_NONE);
    advance_s(3600);
    const auto sent = next_register(300);
    EXPECT_FALSE(sent) << sent->text;
    ASSERT_EQ(linphonec_network_changed(1), 0);
    auto reg = next_register(3000);
    ASSERT_TRUE(reg);
    answer_ok(*reg);
    ASSERT_TRUE(wait_registration_events(200, 2));
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_OK);
}

TEST_F(RegistrationRetry, RefusedCredentialsAreNotRetried)
{
    register_ok();
    advance_s(3240);
    auto refresh = next_register(3000);
    ASSERT_TRUE(refresh);
    peer.reply(response_to(refresh->text, 403, "Forbidden"));
    ASSERT_TRUE(wait_state(ENGINE_REGISTER_FAILED));
    advance_s(3600);
    // A retransmission of the refused REGISTER that left before the refusal came (a loaded
    // machine answers late) is that request again, not a retry: only a new one counts.
    const auto cseq = [](const std::string& text) {
        const size_t at = text.find("\r\nCSeq:");
        return at == std::string::npos ? std::string() : text.substr(at, text.find("\r\n", at + 2) - at);
    };
    std::optional<Datagram> retry;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
         !retry && std::chrono::steady_clock::now() < until;)
        if (auto d = next_register(20); d && cseq(d->text) != cseq(refresh->text))
            retry = d;
    EXPECT_FALSE(retry) << retry->text;
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_FAILED);
}

}  // namespace
