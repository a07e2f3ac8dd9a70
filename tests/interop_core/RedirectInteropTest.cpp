// Redirections through real processes: pavo-call registers with kamailio behind the
// unwrapping relay, whose called party (sipp) answers the call with a 3xx. Where the 3xx
// leads to a far end that is not the operator's (a sipp behind a relay of its own), that
// far end is reached only through the operator's proxy, which routes by the request URI as
// a proxy does; it challenges in the proxy's realm (read from the INVITE's From), and no
// digest of the subscriber's password may ever reach it. A 3xx the client cannot follow
// ends the call at once.
#include "engine_behind_proxy.h"
#include "interop_account.h"

#include "localplatform/LocalPlatform.h"
#include "localplatform/process/LoopbackPorts.h"
#include "localplatform/sip/RelayedRegistrar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace localplatform;
using interop_test::credential_lines;


size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class RedirectInterop : public ::testing::Test, protected RelayedRegistrar {
protected:
    void SetUp() override
    {
        dir = make_run_dir("pavo-redirect");
        ASSERT_FALSE(dir.empty());
        // An INVITE for a host other than the proxy's own goes where its request URI says,
        // as an operator's proxy routes it; the proxy's own numbers go to the called party.
        const std::string why = start_registrar(dir, kMd5Password, [](const std::string& cfg) {
            const std::string to_called = "        $du = \"sip:127.0.0.1:";
            const size_t at = cfg.find(to_called);
            if (at == std::string::npos)
                return cfg;
            const size_t end = cfg.find('\n', at);
            return cfg.substr(0, at) + "        if (uri == myself) {\n    " + cfg.substr(at, end - at)
                   + "\n        }" + cfg.substr(end);
        });
        ASSERT_TRUE(why.empty()) << why;
        ASSERT_NE(read_file(dir + "/kamailio.cfg").find("if (uri == myself)"), std::string::npos)
            << "the proxy's configuration changed: this test routes by the request URI";
    }

    void TearDown() override
    {
        pavo.stop();
        sipp.stop();
        foreign.stop();
        foreign_relay.stop();
        stop_registrar();
        if (!HasFailure())
            fs::remove_all(dir);
        else
            std::cerr << "logs kept in " << dir << "\n";
    }

    // The foreign far end: sipp playing `scenario` behind a relay of its own, whose port
    // (what a 3xx names) is returned; 0 when it could not start.
    int start_foreign(const std::string& scenario)
    {
        const int port = free_udp_port();
        const std::vector<std::string> argv = {
            "sipp", "-sf", scenario, "-i", "127.0.0.1", "-p", std::to_string(port), "-mp",
            std::to_string(free_media_port({kport, rport, sipp_port, port})), "-m", "1", "-nostdin", "-timeout",
            "30s", "-timeout_error", "-trace_err", "-error_file", dir + "/foreign_err.log", "-trace_msg",
            "-message_file", dir + "/foreign_msg.log"};
        if (!foreign.start(argv, dir + "/foreign.log", dir) || !wait_port_bound(port, foreign))
            return 0;
        if (!foreign_relay.start({relay_program(), "0", std::to_string(port)}, dir + "/foreign_relay.log", dir))
            return 0;
        const std::string ready = foreign_relay.wait_log_line("READY ", 8000);
        return ready.empty() ? 0 : std::atoi(ready.c_str() + 6);
    }

    // The called party behind the proxy: answers the INVITE with `status` and `extra`
    // headers (lines ending in "\n"), then waits for the ACK.
    void start_called_party(const std::string& status, const std::string& extra)
    {
        std::string xml = read_file(sip_scenario("uas_fail.xml.in"));
        xml = replace_all(replace_all(xml, "@STATUS@", status), "@EXTRA@", extra);
        const std::string path = dir + "/called.xml";
        std::ofstream(path) << xml;
        const std::string why = RelayedRegistrar::start_called_party(
            sipp,
            {"sipp", "-sf", path, "-i", "127.0.0.1", "-p", std::to_string(sipp_port), "-mp",
             std::to_string(free_media_port({kport, rport, sipp_port})), "-m", "1", "-nostdin", "-timeout", "30s",
             "-timeout_error", "-trace_err", "-error_file", dir + "/sipp_err.log", "-trace_msg", "-message_file",
             dir + "/sipp_msg.log"},
            dir + "/sipp.log", dir);
        ASSERT_TRUE(why.empty()) << why;
    }

    // Runs pavo-call to its end; its exit status.
    int run_pavo_call()
    {
        const std::vector<std::string> argv = {PAVO_CALL_PATH, "--proxy", "127.0.0.1:" + std::to_string(rport),
                                               "--user", "1001", "--password", kPlainPassword, "--call",
                                               "13800138000", "--hangup-after", "1", "--local-ip", "127.0.0.1",
                                               "--timeout", "25"};
        EXPECT_TRUE(pavo.start(argv, dir + "/pavo-call.log", dir));
        const int status = pavo.wait_exit(40000);
        output = pavo.log();
        return status;
    }

    bool printed(const std::string& line) const { return output.find(line + "\n") != std::string::npos; }

    // A redirection to a far end that challenges the INVITE the proxy passes on to it with
    // `status` and a `header`, in the proxy's realm: the call does not connect, the far end
    // was reached through the proxy only, and no digest reached it.
    void far_end_beyond_a_redirection_challenges(const std::string& status, const std::string& header)
    {
        std::string xml = read_file(sip_scenario("uas_challenge_invite.xml.in"));
        xml = replace_all(replace_all(replace_all(replace_all(xml, "@STATUS@", status), "@HEADER@", header),
                                      "@REALM@", "realm=\"[$realm]\", "),
                          "@RINGING@", "");
        std::ofstream(dir + "/foreign.xml") << xml;
        const int foreign_port = start_foreign(dir + "/foreign.xml");
        ASSERT_GT(foreign_port, 0) << foreign.log() << foreign_relay.log();
        const std::string moved = "sip:13900139000@127.0.0.1:" + std::to_string(foreign_port);
        start_called_party("302 Moved Temporarily", "Contact: <" + moved + ">\n");

        // The call does not connect: the far end only ever challenges.
        EXPECT_EQ(run_pavo_call(), kCallFailed) << output << kamailio.log();

        // It was reached (the redirection was followed), and it challenged.
        const std::string seen = read_file(dir + "/foreign_msg.log");
        EXPECT_GE(count_of(seen, "INVITE " + moved + " SIP/2.0"), 1u) << seen << output;
        EXPECT_GE(count_of(seen, "SIP/2.0 " + status), 1u) << seen;
        const std::vector<std::string> leaked = credential_lines(seen);
        EXPECT_TRUE(leaked.empty()) << "credentials reached the foreign far end: " << leaked.front() << "\n" << seen;
        // Everything it got came through the proxy: the client never sent it a datagram (the
        // client speaks wrapped, the proxy plain), and its relay saw one sender only.
        const std::string relayed = foreign_relay.log();
        EXPECT_EQ(relayed.find("wrapped sender"), std::string::npos) << relayed;
        EXPECT_EQ(count_of(relayed, "\nsender "), 1u) << relayed;
    }

    std::string dir, output;
    PeerProcess sipp, foreign, foreign_relay, pavo;
};

TEST_F(RedirectInterop, AFarEndARedirectionLeadsToIsReachedThroughTheProxyAndItsChallengeGetsNoDigest)
{
    far_end_beyond_a_redirection_challenges("407 Proxy Authentication Required", "Proxy-Authenticate");
}

TEST_F(RedirectInterop, AFarEndARedirectionLeadsToChallengingAsAUserAgentGetsNoDigest)
{
    far_end_beyond_a_redirection_challenges("401 Unauthorized", "WWW-Authenticate");
}

} // namespace

namespace {

TEST_F(RedirectInterop, A302NamingAHundredPlacesEndsTheCallAtOnceAsRedirected)
{
    std::string contacts;
    for (int n = 0; n < 100; ++n)
        contacts += "Contact: <sip:" + std::to_string(13900139000LL + n) + "@127.0.0.1:" + std::to_string(9000 + n) + ">\n";
    start_called_party("302 Moved Temporarily", contacts);
    EXPECT_EQ(run_pavo_call(), kCallFailed) << output << kamailio.log();
    EXPECT_TRUE(printed("event type=3 state=1 code=302 text=Redirected")) << output;
    EXPECT_EQ(sipp.wait_exit(10000), 0) << "the 302 was not acknowledged:\n" << sipp.log();
}

} // namespace
