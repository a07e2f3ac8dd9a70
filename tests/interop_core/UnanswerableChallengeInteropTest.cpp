// The operator's proxy (kamailio behind our unwrapping relay) challenging in a way the
// client does not compute: an algorithm other than MD5, "auth-int" alone, another scheme.
// kamailio sends the challenge the test sets (a shared variable, changed over its control
// socket) as its 401 to a REGISTER and its 407 to an INVITE that carry no credentials. Each
// ends the registration or the call on that one answer with the challenge's code (the core
// tests show it does so with the core's clock standing still); with the variable "none",
// kamailio's own challenges are met.
#include "engine_behind_proxy.h"

#include <string>

namespace {

using namespace localplatform;
using namespace interop_test;

class UnanswerableChallenge : public EngineBehindProxy {
protected:
    UnanswerableChallenge() : EngineBehindProxy("pavo-unanswerable") {}

    void SetUp() override
    {
        edit = [](std::string cfg) {
            const auto scripted = [](const char* credentials, const char* header, const char* status,
                                     const char* phrase) {
                return std::string("        if ($shv(challenge) != \"none\" && !is_present_hf(\"") + credentials
                       + "\")) {\n            append_to_reply(\"" + header
                       + ": $shv(challenge)\\r\\n\");\n            sl_send_reply(\"" + status + "\", \"" + phrase
                       + "\");\n            exit;\n        }\n";
            };
            cfg = replace_all(cfg, "modparam(\"pv\", \"shvset\", \"password=s:",
                              "modparam(\"pv\", \"shvset\", \"challenge=s:none\")\n"
                              "modparam(\"pv\", \"shvset\", \"password=s:");
            cfg = replace_all(cfg, "        if (!pv_auth_check(",
                              scripted("Authorization", "WWW-Authenticate", "401", "Unauthorized")
                                  + "        if (!pv_auth_check(");
            cfg = replace_all(cfg, "        if (!pv_proxy_authorize(",
                              scripted("Proxy-Authorization", "Proxy-Authenticate", "407",
                                       "Proxy Authentication Required")
                                  + "        if (!pv_proxy_authorize(");
            return cfg;
        };
        EngineBehindProxy::SetUp();
    }

    void challenge_with(const std::string& challenge)
    {
        const std::string why = rpc("pv.shvSet", {"challenge", "str", challenge});
        ASSERT_TRUE(why.empty()) << why;
    }
};

const char* const kChallenges[] = {
    "Digest realm=\"127.0.0.1\", nonce=\"u1\", algorithm=SHA-256",
    "Digest realm=\"127.0.0.1\", nonce=\"u2\", algorithm=MD5-sess, qop=\"auth\"",
    "Digest realm=\"127.0.0.1\", nonce=\"u3\", algorithm=XYZ-1",
    "Digest realm=\"127.0.0.1\", nonce=\"u4\", qop=\"auth-int\"",
    "Basic realm=\"127.0.0.1\"",
};

TEST_F(UnanswerableChallenge, TheRegistrationEndsAtOnceWithTheChallengesCode)
{
    const std::string server = "127.0.0.1:" + std::to_string(rport);
    for (const char* challenge : kChallenges) {
        SCOPED_TRACE(challenge);
        challenge_with(challenge);
        const size_t from = event_count();
        ASSERT_EQ(linphonec_register(server.c_str(), "1001", kMd5Password, "", 1), 0);
        // The challenge's own code: not a time-out's 408, nor the 403 of credentials refused.
        ASSERT_GE(wait_event(ENGINE_EVENT_REGISTRATION, 401, from), 0) << events_text() << kamailio.log();
        EXPECT_EQ(wait_event(ENGINE_EVENT_REGISTRATION, 200, from, 300), -1) << events_text();
    }
    // kamailio's own challenge is met as always.
    challenge_with("none");
    register_account();
}

TEST_F(UnanswerableChallenge, TheCallEndsAtOnceWithTheChallengesCode)
{
    register_account();
    for (const char* challenge : kChallenges) {
        SCOPED_TRACE(challenge);
        challenge_with(challenge);
        const size_t from = event_count();
        ASSERT_EQ(linphonec_call("13800138000"), 0);
        ASSERT_GE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 407, from), 0) << events_text() << kamailio.log();
        EXPECT_EQ(wait_event(ENGINE_EVENT_CALL_PROGRESS, 200, from, 300), -1) << events_text();
        linphonec_hangup();
    }
}

} // namespace
