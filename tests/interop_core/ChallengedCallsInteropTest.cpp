// The engine in this process against kamailio, whose proxy challenges every INVITE
// (407) and every REGISTER (401), behind our unwrapping relay, with sipp answering the
// calls. Many challenged requests in a row on one registration must all go through: the
// credentials that the proxy took are marked as working. A nonce gone stale is challenged
// once more, and that challenge is met too.
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/LoopbackPorts.h"
#include "localplatform/sip/RelayedRegistrar.h"

#include "engine/api/linphonec.h"
#include "engine/mediaengine/recording_media_engine.h"
#include "engine/sip/sip_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace localplatform;

constexpr const char* kMd5Password = "e10adc3949ba59abbe56e057f20f883e";

struct Delivered {
    engine_event_type type;
    int code;
    std::string text;
};

std::mutex g_lock;
std::vector<Delivered> g_events;

void on_event(engine_event_type type, engine_call_state, const char* text, int code)
{
    std::lock_guard g(g_lock);
    g_events.push_back({type, code, text != nullptr ? text : ""});
}

class ChallengedCalls : public ::testing::Test, protected RelayedRegistrar {
protected:
    void SetUp() override
    {
        dir = make_run_dir("pavo-challenged");
        ASSERT_FALSE(dir.empty());
        const std::string why = start_registrar(dir, kMd5Password, edit);
        ASSERT_TRUE(why.empty()) << why;
        if (std::getenv("PAVO_SIP_LOG") != nullptr) {
            sip_log_set_mask(0xFF);
            sip_log_set_handler([](int, const char* line, void*) { fprintf(stderr, "sip: %s\n", line); }, nullptr);
        }
        {
            std::lock_guard g(g_lock);
            g_events.clear();
        }
        LinphoneCoreOptions o;
        o.local_ip_probe = "127.0.0.1";
        linphonec_set_core_options(o);
        ASSERT_EQ(linphonec_set_media_engine(&engine), 0);
        ASSERT_EQ(linphonec_set_event_callback(on_event), 0);
        ASSERT_EQ(linphonec_start(nullptr, "linux", "pavo", "1.0"), 0);
    }

    void TearDown() override
    {
        linphonec_destroy();
        linphonec_stop_idle();
        linphonec_clear_media_engine();
        sipp.stop();
        stop_registrar();
        if (!HasFailure())
            fs::remove_all(dir);
        else
            std::cerr << "logs kept in " << dir << "\n";
    }

    // Index of the first event of `type` with `code` at or after `from`; -1 on time-out.
    int wait_event(engine_event_type type, int code, size_t from, int ms = 10000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard g(g_lock);
                for (size_t i = from; i < g_events.size(); ++i)
                    if (g_events[i].type == type && g_events[i].code == code)
                        return int(i);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
    size_t event_count()
    {
        std::lock_guard g(g_lock);
        return g_events.size();
    }
    std::string events_text()
    {
        std::lock_guard g(g_lock);
        std::string s;
        for (const Delivered& d : g_events)
            s += std::to_string(int(d.type)) + "/" + std::to_string(d.code) + " " + d.text + "\n";
        return s;
    }

    void start_answering(int calls)
    {
        const std::string why = start_called_party(
            sipp,
            {"sipp", "-sf", sip_scenario("uas_answer.xml"), "-i", "127.0.0.1", "-p", std::to_string(sipp_port), "-mp",
             std::to_string(free_media_port({kport, rport, sipp_port})), "-m", std::to_string(calls), "-nostdin",
             "-timeout", "60s", "-timeout_error", "-trace_err", "-error_file", dir + "/sipp_err.log"},
            dir + "/sipp.log", dir);
        ASSERT_TRUE(why.empty()) << why;
    }

    std::function<std::string(std::string)> edit;
    std::string dir;
    PeerProcess sipp;
    RecordingMediaEngine engine;
};

// kamailio as it meets credentials whose nonce has gone stale (it answers them with a new
// challenge, no different from the first): here it does so once for the first REGISTER and
// once for the first INVITE that carry credentials.
class StaleNonce : public ChallengedCalls {
protected:
    void SetUp() override
    {
        edit = [](std::string cfg) {
            const auto stale_once = [](const std::string& flag) {
                return "        if ($shv(" + flag + ") == 1) {\n            $shv(" + flag
                       + ") = 0;\n            xlog(\"L_INFO\", \"stale nonce: $rm challenged again\\n\");\n"
                         "            auth_challenge(\"$fd\", \"1\");\n            exit;\n        }\n";
            };
            cfg = replace_all(cfg, "modparam(\"pv\", \"shvset\", \"password=s:",
                              "modparam(\"pv\", \"shvset\", \"stale_register=i:1\")\n"
                              "modparam(\"pv\", \"shvset\", \"stale_invite=i:1\")\n"
                              "modparam(\"pv\", \"shvset\", \"password=s:");
            const std::string consume = "        consume_credentials();\n";
            const size_t reg = cfg.find(consume);
            const size_t inv = reg == std::string::npos ? reg : cfg.find(consume, reg + consume.size());
            if (inv == std::string::npos)
                return cfg;
            cfg.insert(inv, stale_once("stale_invite"));
            cfg.insert(reg, stale_once("stale_register"));
            return cfg;
        };
        ChallengedCalls::SetUp();
    }
};

TEST_F(ChallengedCalls, FiveCallsInARowOnOneRegistrationAllConnect)
{
    constexpr int kCalls = 5;
    start_answering(kCalls);

    const std::string server = "127.0.0.1:" + std::to_string(rport);
    ASSERT_EQ(linphonec_register(server.c_str(), "1001", kMd5Password, "", 1), 0);
    ASSERT_GE(wait_event(ENGINE_EVENT_REGISTRATION, 200, 0), 0) << events_text() << kamailio.log();

    for (int n = 1; n <= kCalls; ++n) {
        SCOPED_TRACE(n);
        const size_t from = event_count();
        ASSERT_EQ(linphonec_call("13800138000"), 0);
        ASSERT_GE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 200, from), 0)
            << "call " << n << " did not connect:\n" << events_text();
        EXPECT_LT(wait_event(ENGINE_EVENT_CALL_PROGRESS, 407, from, 0), 0) << events_text();
        EXPECT_EQ(linphonec_hangup(), 0);
        ASSERT_GE(wait_event(ENGINE_EVENT_CALL_END, ENGINE_END_BY_USER, from), 0) << events_text();
    }
    EXPECT_EQ(sipp.wait_exit(15000), 0) << "sipp saw every call answered and ended:\n" << sipp.log();
}

TEST_F(StaleNonce, TheRegistrarsAndTheProxysChallengeOfAStaleNonceAreMet)
{
    ASSERT_NE(read_file(dir + "/kamailio.cfg").find("stale_invite"), std::string::npos)
        << "the proxy's configuration changed: this test re-challenges after consume_credentials()";
    start_answering(1);
    const std::string server = "127.0.0.1:" + std::to_string(rport);
    ASSERT_EQ(linphonec_register(server.c_str(), "1001", kMd5Password, "", 1), 0);
    ASSERT_GE(wait_event(ENGINE_EVENT_REGISTRATION, 200, 0), 0) << events_text() << kamailio.log();
    const size_t from = event_count();
    ASSERT_EQ(linphonec_call("13800138000"), 0);
    ASSERT_GE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 200, from), 0) << events_text() << kamailio.log();
    EXPECT_EQ(linphonec_hangup(), 0);
    ASSERT_GE(wait_event(ENGINE_EVENT_CALL_END, ENGINE_END_BY_USER, from), 0) << events_text();
    const std::string log = kamailio.log();
    EXPECT_NE(log.find("stale nonce: REGISTER challenged again"), std::string::npos) << log;
    EXPECT_NE(log.find("stale nonce: INVITE challenged again"), std::string::npos) << log;
    EXPECT_EQ(sipp.wait_exit(15000), 0) << "sipp saw the call answered and ended:\n" << sipp.log();
}

} // namespace
