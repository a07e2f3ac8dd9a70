// The engine in this process against kamailio, whose proxy challenges every INVITE
// (407) and every REGISTER (401), behind our unwrapping relay, with sipp answering the
// calls. Many challenged requests in a row on one registration must all go through: the
// credentials that the proxy took are marked as working. A nonce gone stale is challenged
// once more, and that challenge is met too.
#include "engine_behind_proxy.h"

#include "localplatform/process/LoopbackPorts.h"

#include <string>

namespace {

using namespace localplatform;
using namespace interop_test;

class ChallengedCalls : public EngineBehindProxy {
protected:
    ChallengedCalls() : EngineBehindProxy("pavo-challenged") {}
    void stop_peers() override { sipp.stop(); }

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

    PeerProcess sipp;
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

    register_account();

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
    register_account();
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
