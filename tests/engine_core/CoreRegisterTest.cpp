// Registration through the core against a scripted registrar: the account set-up's
// REGISTER, digest answers and their limit, 423, refresh and the texts reported.
#include "CoreFixture.h"

namespace {

using namespace core_test;

class CoreRegister : public CoreFixture {
protected:
    void advance(int64_t ms)
    {
        now_ms += ms;
        sip_stack_wakeup(lc.sal->stack);
    }
    std::string registered_text() const { return "Registration on sip:" + server() + " successful."; }
};

TEST_F(CoreRegister, AccountSetUpSendsARegisterToTheProxyWithAnHoursExpiryAndReportsSuccess)
{
    ASSERT_EQ(setup_account(), 0);
    auto reg = expect("REGISTER");
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->text.rfind("REGISTER sip:" + server() + " SIP/2.0", 0), 0u);
    EXPECT_EQ(header(reg->text, "Route"), "<sip:" + server() + ";lr>");
    EXPECT_EQ(header(reg->text, "Expires"), "3600");
    EXPECT_NE(header(reg->text, "From").find("\"\" <sip:1001@" + server() + ">"), std::string::npos)
        << header(reg->text, "From");
    EXPECT_NE(header(reg->text, "Contact").find("sip:1001@127.0.0.1:"), std::string::npos);
    EXPECT_TRUE(reg->wrapped);
    EXPECT_EQ(linphone_core_get_register_state(&lc), LinphoneRegistrationProgress);

    peer.reply(response_to(reg->text, 401, "Unauthorized", "",
                           "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"abc\"\r\n"));
    auto again = expect("REGISTER");
    ASSERT_TRUE(again);
    std::string auth = header(again->text, "Authorization");
    EXPECT_NE(auth.find("username=\"1001@127.0.0.1\""), std::string::npos) << auth;
    EXPECT_NE(auth.find("realm=\"127.0.0.1\""), std::string::npos) << auth;
    peer.reply(response_to(again->text, 200, "OK"));
    ASSERT_TRUE(wait_status(registered_text(), 200));
    EXPECT_EQ(linphone_core_get_register_state(&lc), LinphoneRegistrationOk);
}

TEST_F(CoreRegister, RefusedCredentialsGiveUpAfterThreeAttemptsWith403)
{
    ASSERT_EQ(setup_account(), 0);
    int with_credentials = 0;
    for (int i = 0; i < 4; ++i) {
        auto reg = expect("REGISTER");
        ASSERT_TRUE(reg) << i;
        if (!header(reg->text, "Authorization").empty())
            ++with_credentials;
        peer.reply(response_to(reg->text, 401, "Unauthorized", "",
                               "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"n" + std::to_string(i) + "\"\r\n"));
    }
    ASSERT_TRUE(wait_status("Registration on sip:" + server() + " failed: Authentication failure", 403));
    EXPECT_EQ(with_credentials, 3);
    EXPECT_EQ(linphone_core_get_register_state(&lc), LinphoneRegistrationFailed);
    EXPECT_FALSE(peer.receive(100)) << "no fifth REGISTER";
}

TEST_F(CoreRegister, IntervalTooBriefResendsWithTheLargerExpiry)
{
    struct Case {
        const char* name;
        std::string extra;
        const char* expected;
    };
    const Case cases[] = {
        {"Min-Expires 7200", "Min-Expires: 7200\r\n", "7200"},
        {"no Min-Expires doubles", "", "7200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        ASSERT_EQ(setup_account(), 0);
        // A set-up over a registered account first unregisters it: the registrar answers that
        // (else its retransmissions, late on a loaded machine, come between the binding's
        // REGISTERs), and whatever unregistering REGISTER comes later is answered again.
        const auto binding = [&] {
            auto r = expect("REGISTER");
            while (r && header(r->text, "Expires") == "0") {
                peer.reply(response_to(r->text, 200, "OK"));
                r = expect("REGISTER");
            }
            return r;
        };
        auto reg = binding();
        ASSERT_TRUE(reg);
        EXPECT_EQ(header(reg->text, "Expires"), "3600");
        peer.reply(response_to(reg->text, 423, "Interval Too Brief", "", c.extra));
        auto again = binding();
        ASSERT_TRUE(again);
        EXPECT_EQ(header(again->text, "Expires"), c.expected);
        EXPECT_EQ(header(again->text, "Call-ID"), header(reg->text, "Call-ID"));
        peer.reply(response_to(again->text, 200, "OK"));
        ASSERT_TRUE(wait_status(registered_text(), 200));
        for (const Status& s : statuses)
            EXPECT_EQ(s.text.find("failed"), std::string::npos) << "423 reports nothing: " << s.text;
    }
}

TEST_F(CoreRegister, RefreshBeforeExpiryReportsSuccessAgainAndAFailedRefreshOnlyTurnsTheStateFailed)
{
    register_ok();
    statuses.clear();
    advance(int64_t(3600) * 900); // 90 % of the granted hour
    auto refresh = expect("REGISTER");
    ASSERT_TRUE(refresh);
    EXPECT_EQ(header(refresh->text, "Expires"), "3600");
    peer.reply(response_to(refresh->text, 200, "OK", "", "Contact: " + header(refresh->text, "Contact") + ";expires=3600\r\n"));
    ASSERT_TRUE(wait_status(registered_text(), 200));

    statuses.clear();
    advance(int64_t(3600) * 900);
    auto second = expect("REGISTER");
    ASSERT_TRUE(second);
    peer.reply(response_to(second->text, 503, "Service Unavailable"));
    // The binding held until now: its failed refresh is not reported (a call in progress
    // must not hear of it), but the state tells whoever asks that it no longer holds.
    ASSERT_TRUE(pump_until([&] { return linphone_core_get_register_state(&lc) == LinphoneRegistrationFailed; }));
    pump(100);
    for (const Status& s : statuses)
        EXPECT_EQ(s.text.find("failed"), std::string::npos) << s.text;

    // Nothing registers again by itself: the next call's registration does, and as the
    // account is no longer registered, its failure is reported.
    advance(int64_t(3600) * 1000);
    EXPECT_FALSE(expect("REGISTER", 300)) << "a REGISTER of its own after the failed refresh";
    statuses.clear();
    ASSERT_EQ(setup_account(), 0);
    auto next = expect("REGISTER");
    ASSERT_TRUE(next);
    peer.reply(response_to(next->text, 503, "Service Unavailable"));
    ASSERT_TRUE(wait_status("Registration on sip:" + server() + " failed: Service Unavailable", 503));
    EXPECT_EQ(linphone_core_get_register_state(&lc), LinphoneRegistrationFailed);
}

TEST_F(CoreRegister, UnansweredRegisterEndsWithNoResponseTimeout)
{
    ASSERT_EQ(setup_account(), 0);
    ASSERT_TRUE(expect("REGISTER"));
    // 64 x T1 (20 ms here) without an answer.
    ASSERT_TRUE(wait_status("Registration on sip:" + server() + " failed: no response timeout", 408, 5000));
    EXPECT_EQ(linphone_core_get_register_state(&lc), LinphoneRegistrationFailed);
}

TEST_F(CoreRegister, SecondSetUpUnregistersTheFirstAccountAndUnregisterAllReportsAtOnce)
{
    register_ok();
    std::string identity = "\"\"<sip:2002@" + server() + ">";
    ASSERT_EQ(linphone_core_register_account(&lc, ("sip:" + server()).c_str(), identity.c_str(), "2002", "pw",
                                             "127.0.0.1", nullptr, 1),
              0);
    auto unreg = expect("REGISTER");
    ASSERT_TRUE(unreg);
    EXPECT_EQ(header(unreg->text, "Expires"), "0");
    EXPECT_NE(header(unreg->text, "From").find("1001"), std::string::npos);
    auto reg = expect("REGISTER");
    ASSERT_TRUE(reg);
    EXPECT_NE(header(reg->text, "From").find("2002"), std::string::npos);
    EXPECT_EQ(header(reg->text, "Expires"), "3600");

    EXPECT_EQ(linphone_core_register_account(&lc, "", identity.c_str(), "2002", "pw", "127.0.0.1", nullptr, 1), -1);
    statuses.clear();
    linphone_core_unregister_all(&lc);
    EXPECT_TRUE(has_status("Unregistration on done.", 200));
}
TEST_F(CoreRegister, StateReadsNoneAfterTheUnregistrationCompleted)
{
    register_ok();
    linphone_core_unregister_all(&lc);
    auto unreg = expect("REGISTER");
    ASSERT_TRUE(unreg);
    EXPECT_EQ(header(unreg->text, "Expires"), "0");
    peer.reply(response_to(unreg->text, 200, "OK"));
    ASSERT_TRUE(wait_status("Unregistration on sip:" + server() + " done.", 200));
    EXPECT_EQ(lc.default_proxy->state, LinphoneRegistrationCleared);
    EXPECT_EQ(linphone_core_get_register_state(&lc), LinphoneRegistrationNone);
}

// The voice-proxy selection drops the registration when another proxy wins, often because
// the old one went away: the next call must register with the new one at once, not rely on a
// binding whose un-REGISTER nobody answers.
TEST_F(CoreRegister, AnUnregistrationLetsTheBindingGoAtOnceWhateverTheRegistrarAnswers)
{
    register_ok();
    statuses.clear();
    linphone_core_unregister_all(&lc);
    auto unreg = expect("REGISTER");
    ASSERT_TRUE(unreg);
    EXPECT_EQ(header(unreg->text, "Expires"), "0");
    EXPECT_NE(linphone_core_get_register_state(&lc), LinphoneRegistrationOk) << "not answered yet";
    // Refused: nothing to report, the binding went already.
    peer.reply(response_to(unreg->text, 403, "Forbidden"));
    ASSERT_TRUE(pump_until([&] { return linphone_core_get_register_state(&lc) == LinphoneRegistrationFailed; }));
    for (const Status& s : statuses)
        EXPECT_EQ(s.text.find("failed"), std::string::npos) << s.text;
}

TEST_F(CoreRegister, CredentialsThatWorkedAndAreRefusedNowGiveUpInsteadOfRegisteringForEver)
{
    // Registered; then the account's password changes on the server and the client lets
    // the old binding go: its un-REGISTER carries the old credentials, refused each time.
    register_ok();
    statuses.clear();
    linphone_core_unregister_all(&lc);
    int sent = 0, with_credentials = 0;
    while (auto reg = expect("REGISTER", 500)) {
        ASSERT_LT(++sent, 10) << "the refused credentials are sent again and again";
        EXPECT_EQ(header(reg->text, "Expires"), "0");
        if (!header(reg->text, "Authorization").empty())
            ++with_credentials;
        peer.reply(response_to(reg->text, 401, "Unauthorized", "",
                               "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"u" + std::to_string(sent) + "\"\r\n"));
    }
    EXPECT_LE(with_credentials, 3);
    // The binding is not held: the next call registers afresh with what it is given.
    ASSERT_TRUE(pump_until([&] { return linphone_core_get_register_state(&lc) != LinphoneRegistrationOk; }));
}

// A challenge of the REGISTER that the client does not compute, or whose realm its
// credentials are not for, ends the registration at once (the core's clock stands still)
// with the challenge's code: nothing goes out with credentials, and nothing waits.
TEST_F(CoreRegister, AChallengeTheClientCannotAnswerEndsTheRegistrationAtOnceWithItsCode)
{
    const char* challenges[] = {
        "Digest realm=\"127.0.0.1\", nonce=\"a1\", algorithm=SHA-256",
        "Digest realm=\"127.0.0.1\", nonce=\"a2\", algorithm=MD5-sess, qop=\"auth\"",
        "Digest realm=\"127.0.0.1\", nonce=\"a3\", algorithm=XYZ-1",
        "Digest realm=\"127.0.0.1\", nonce=\"a4\", qop=\"auth-int\"",
        "Digest realm=\"127.0.0.1\", nonce=\"a5\", qop=\"auth-conf\"",
        "Basic realm=\"127.0.0.1\"",
        "Digest realm=\"elsewhere\", nonce=\"a6\"",
    };
    const int64_t started = now_ms.load();
    for (const char* challenge : challenges) {
        SCOPED_TRACE(challenge);
        statuses.clear();
        ASSERT_EQ(setup_account(), 0);
        auto reg = expect("REGISTER");
        ASSERT_TRUE(reg);
        peer.reply(response_to(reg->text, 401, "Unauthorized", "", std::string("WWW-Authenticate: ") + challenge + "\r\n"));
        ASSERT_TRUE(wait_status("Registration on sip:" + server() + " failed: Unauthorized", 401))
            << (statuses.empty() ? "(no status)" : statuses.back().text);
        EXPECT_EQ(linphone_core_get_register_state(&lc), LinphoneRegistrationFailed);
        for (auto again = expect("REGISTER", 200); again; again = expect("REGISTER", 200))
            ADD_FAILURE() << "the REGISTER went again:\n" << again->text;
    }
    EXPECT_EQ(now_ms.load(), started) << "the core's clock never moved";
}

// Of several challenges in one answer, the one the client computes is answered; where the
// options include "auth", the answer is made with it.
TEST_F(CoreRegister, OfSeveralChallengesTheOneTheClientComputesIsAnswered)
{
    struct Case {
        const char* what;
        std::string challenges;
        const char* nonce;
        bool qop_auth;
    } cases[] = {
        {"SHA-256 first, then MD5",
         "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"sha\", algorithm=SHA-256\r\n"
         "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"md5\", algorithm=MD5\r\n",
         "md5", false},
        {"auth-int alone first, then auth",
         "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"int\", qop=\"auth-int\"\r\n"
         "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"auth\", qop=\"auth\"\r\n",
         "auth", true},
        {"auth-int and auth in one", "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"both\", qop=\"auth-int,auth\"\r\n",
         "both", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        statuses.clear();
        ASSERT_EQ(setup_account(), 0);
        auto reg = expect("REGISTER");
        ASSERT_TRUE(reg);
        peer.reply(response_to(reg->text, 401, "Unauthorized", "", c.challenges));
        auto again = expect("REGISTER");
        ASSERT_TRUE(again) << "not answered";
        const std::string auth = header(again->text, "Authorization");
        EXPECT_NE(auth.find(std::string("nonce=\"") + c.nonce + "\""), std::string::npos) << auth;
        EXPECT_NE(auth.find("algorithm=MD5"), std::string::npos) << auth;
        EXPECT_EQ(auth.find("auth-int"), std::string::npos) << auth;
        EXPECT_EQ(auth.find("qop=auth") != std::string::npos, c.qop_auth) << auth;
        peer.reply(response_to(again->text, 200, "OK"));
        ASSERT_TRUE(wait_status(registered_text(), 200));
        // Let the binding go, so that the next set-up starts from nothing.
        linphone_core_unregister_all(&lc);
        if (auto un = expect("REGISTER"))
            peer.reply(response_to(un->text, 200, "OK"));
        ASSERT_TRUE(pump_until([&] { return linphone_core_get_register_state(&lc) != LinphoneRegistrationOk; }));
    }
}

// Only the registrar the REGISTER went to answers it: an answer from any other address,
// whatever it says, is dropped as a stray one is and changes nothing.
TEST_F(CoreRegister, AnAnswerToTheRegisterFromAnotherAddressChangesNothing)
{
    Peer stranger;
    ASSERT_EQ(setup_account(), 0);
    auto reg = expect("REGISTER");
    ASSERT_TRUE(reg);
    statuses.clear();
    struct Forged {
        int code;
        const char* phrase;
        const char* extra;
    } forged[] = {
        {401, "Unauthorized", "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"forged\"\r\n"},
        {403, "Forbidden", ""},
        {200, "OK", ""},
    };
    for (const Forged& f : forged)
        stranger.send_wrapped(response_to(reg->text, f.code, f.phrase, "", f.extra), reg->from_port);
    for (auto again = expect("REGISTER", 300); again; again = expect("REGISTER", 300))
        ADD_FAILURE() << "a stranger's answer was taken:\n" << again->text;
    EXPECT_TRUE(statuses.empty()) << statuses.front().text;
    EXPECT_EQ(linphone_core_get_register_state(&lc), LinphoneRegistrationProgress);
    EXPECT_FALSE(stranger.receive(50)) << "something went to the stranger";

    // The registrar's own answers still carry the registration through.
    peer.reply(response_to(reg->text, 401, "Unauthorized", "", "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"n1\"\r\n"));
    auto second = expect("REGISTER");
    ASSERT_TRUE(second);
    EXPECT_NE(header(second->text, "Authorization").find("nonce=\"n1\""), std::string::npos);
    // A stranger's 403 before the registrar's 200, and its 401 after it, sign nothing out.
    stranger.send_wrapped(response_to(second->text, 403, "Forbidden"), second->from_port);
    peer.reply(response_to(second->text, 200, "OK"));
    ASSERT_TRUE(wait_status(registered_text(), 200));
    stranger.send_wrapped(response_to(second->text, 401, "Unauthorized", "", "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"f2\"\r\n"),
                          second->from_port);
    pump(200);
    EXPECT_EQ(linphone_core_get_register_state(&lc), LinphoneRegistrationOk);
    EXPECT_FALSE(expect("REGISTER", 100)) << "the stranger's challenge was answered";
}

} // namespace

namespace {

using namespace core_test;

class CoreKeepAlive : public CoreFixture {};

TEST_F(CoreKeepAlive, PlainKeepAliveGoesToTheRegistrarEveryTwentySeconds)
{
    register_ok();
    auto keepalive_within = [&](int64_t ms) {
        now_ms += ms;
        sip_stack_wakeup(lc.sal->stack);
        for (int i = 0; i < 20; ++i) {
            linphone_core_tick(&lc);
            if (auto d = peer.receive(10))
                return !d->wrapped && d->bytes == std::vector<unsigned char>{0x6A, 0x61, 0x4B, 0x00};
        }
        return false;
    };
    EXPECT_TRUE(keepalive_within(20000));
    EXPECT_FALSE(keepalive_within(19000));
    EXPECT_TRUE(keepalive_within(1000));
}

// The value of `name` in a digest header: name="value" or name=value.
std::string digest_param(const std::string& value, const std::string& name)
{
    size_t p = value.find(name + "=");
    if (p == std::string::npos)
        return {};
    p += name.size() + 1;
    const bool quoted = p < value.size() && value[p] == '"';
    const size_t start = quoted ? p + 1 : p;
    const size_t end = value.find_first_of(quoted ? "\"" : ", ", start);
    return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string>& captured_log()
{
    static std::vector<std::string> lines;
    return lines;
}

TEST_F(CoreKeepAlive, TheSipCredentialNeverReachesTheLog)
{
    sip_log_set_mask(0xFF);
    sip_log_set_handler([](int, const char* line, void*) { captured_log().push_back(line); }, nullptr);
    register_ok();
    linphone_core_place_call(&lc, "13800138000");
    auto invite = expect("INVITE");
    ASSERT_TRUE(invite);
    peer.reply(response_to(invite->text, 407, "Proxy Authentication Required", "pr",
                           "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"n0nce7f3a91\", qop=\"auth\"\r\n"));
    auto again = expect("INVITE");
    ASSERT_TRUE(again);
    const std::string authorization = header(again->text, "Proxy-Authorization");
    ASSERT_NE(authorization, "");
    // The digest response with its nonce and client nonce is enough for an offline guess.
    const std::string response = digest_param(authorization, "response");
    const std::string cnonce = digest_param(authorization, "cnonce");
    ASSERT_FALSE(response.empty());
    sip_log_set_handler(nullptr, nullptr);
    sip_log_set_mask(SIP_LOG_DEFAULT_MASK);
    ASSERT_FALSE(captured_log().empty());
    bool shown = false;
    for (const std::string& line : captured_log()) {
        EXPECT_EQ(line.find("e10adc3949ba59abbe56e057f20f883e"), std::string::npos) << line;
        EXPECT_EQ(line.find(response), std::string::npos) << line;
        if (!cnonce.empty()) {
            EXPECT_EQ(line.find(cnonce), std::string::npos) << line;
        }
        shown = shown || line.find("Proxy-Authorization: Digest username=\"1001@127.0.0.1\", <hidden>") != std::string::npos;
    }
    EXPECT_TRUE(shown) << "the sent INVITE is logged, its credentials hidden";
}

} // namespace
