// A far end reached through the operator's proxy (kamailio behind our unwrapping relay)
// that challenges as if it were that proxy: its challenge arrives from the proxy's address
// and names the proxy's realm (the proxy's host, in every From), or no realm at all. The
// engine runs in this process and places the call; the far end is sipp, whose message log
// shows what reached it. No digest of the subscriber's password may ever reach it, while
// the proxy's own challenges (401 to the REGISTER, 407 to every INVITE) are still met.
#include "engine_behind_proxy.h"
#include "support/WaitFor.h"

#include "localplatform/process/LoopbackPorts.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace localplatform;
using namespace interop_test;

// The realm the far end's challenge names: the proxy's own (its host, read from the From),
// an empty one, or none at all.
constexpr const char* kProxyRealm = "realm=\"[$realm]\", ";
constexpr const char* kEmptyRealm = "realm=\"\", ";
constexpr const char* kNoRealm = "";

class FarEndChallenge : public EngineBehindProxy {
protected:
    FarEndChallenge() : EngineBehindProxy("pavo-far-challenge") {}
    void stop_peers() override { far_end.stop(); }

    // The far end behind the proxy: sipp playing the scenario template `name` with its
    // placeholders filled; what it receives and sends goes to far_msg_<n>.log, one a far end.
    void start_far_end(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fill)
    {
        far_end.stop();
        std::string xml = read_file(sip_scenario(name));
        for (const auto& [from, to] : fill)
            xml = replace_all(xml, from, to);
        msg_log = dir + "/far_msg_" + std::to_string(++far_ends) + ".log";
        const std::string path = dir + "/far.xml";
        std::ofstream(path) << xml;
        const std::string why = start_called_party(
            far_end,
            {"sipp", "-sf", path, "-i", "127.0.0.1", "-p", std::to_string(sipp_port), "-mp",
             std::to_string(free_media_port({kport, rport, sipp_port})), "-m", "1", "-nostdin", "-timeout", "30s",
             "-trace_err", "-error_file", dir + "/far_err.log", "-trace_msg", "-message_file", msg_log},
            dir + "/far.log", dir);
        ASSERT_TRUE(why.empty()) << why;
    }
    void start_challenging_invite(const std::string& status, const std::string& header, const std::string& realm,
                                  bool ringing)
    {
        const std::string ring = "  <send><![CDATA[\n\nSIP/2.0 180 Ringing\n[last_Via:]\n[last_Record-Route:]\n"
                                 "[last_From:]\n[last_To:];tag=[pid]farTag[call_number]\n[last_Call-ID:]\n"
                                 "[last_CSeq:]\nContact: <sip:[local_ip]:[local_port];transport=[transport]>\n"
                                 "Content-Length: 0\n\n]]></send>";
        start_far_end("uas_challenge_invite.xml.in",
                      {{"@STATUS@", status}, {"@HEADER@", header}, {"@REALM@", realm}, {"@RINGING@", ringing ? ring : ""}});
    }

    std::string far_log() const { return read_file(msg_log); }
    // Waits until the far end's log holds `what` `times` times; false on time-out.
    bool far_end_saw(const std::string& what, size_t times = 1, int ms = 10000)
    {
        return pavo::test::waitFor(
            [&] {
                const std::string log = far_log();
                size_t n = 0;
                for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + what.size()))
                    ++n;
                return n >= times;
            },
            ms, 5);
    }
    // Credentials that reached the far end, given a moment to arrive after the point where
    // the engine would have sent them: their relay takes milliseconds.
    std::vector<std::string> credentials_at_far_end()
    {
        far_end_saw("uthorization:", 1, 1000);
        return credential_lines(far_log());
    }

    // Places the call; the index of its first event is returned in `from`.
    void call(size_t* from)
    {
        *from = event_count();
        ASSERT_EQ(linphonec_call("13800138000"), 0);
    }

    // The first failure of the call (an answer above 200) or its end at or after `from`.
    int wait_call_over(size_t from, int ms = 10000)
    {
        return wait_for(
            [](const Delivered& d) {
                return (d.type == ENGINE_EVENT_CALL_PROGRESS && d.code > 200) || d.type == ENGINE_EVENT_CALL_END;
            },
            from, ms);
    }

    std::string msg_log;
    int far_ends = 0;
    PeerProcess far_end;
};

struct InviteCase {
    const char* name;
    const char* status;
    const char* header;
    const char* realm;
    bool ringing;
};

TEST_F(FarEndChallenge, AChallengeOfTheInviteFromBeyondTheProxyGetsNoDigest)
{
    // Each far end challenges the INVITE that the proxy accepted (407, answered) and passed
    // on; the call fails with the far end's answer, and its challenge is not met.
    const InviteCase cases[] = {
        {"a 401, as a user agent challenges", "401 Unauthorized", "WWW-Authenticate", kProxyRealm, false},
        {"a 401 naming an empty realm", "401 Unauthorized", "WWW-Authenticate", kEmptyRealm, false},
        // Just as the proxy challenges, before any ringing: met once as a stale nonce's, and
        // what that sends stops at the proxy, which knows no such nonce and challenges again.
        {"a 407 in the proxy's realm before it rang", "407 Proxy Authentication Required", "Proxy-Authenticate",
         kProxyRealm, false},
        {"a 407 after the far end rang", "407 Proxy Authentication Required", "Proxy-Authenticate", kProxyRealm,
         true},
        {"a 407 naming an empty realm", "407 Proxy Authentication Required", "Proxy-Authenticate", kEmptyRealm,
         false},
        {"a 407 naming no realm", "407 Proxy Authentication Required", "Proxy-Authenticate", kNoRealm, false},
    };
    register_account();
    for (const InviteCase& c : cases) {
        SCOPED_TRACE(c.name);
        start_challenging_invite(c.status, c.header, c.realm, c.ringing);
        size_t from = 0;
        call(&from);
        EXPECT_TRUE(far_end_saw("SIP/2.0 " + std::string(c.status))) << far_log() << events_text();
        EXPECT_GE(wait_call_over(from), 0) << events_text();
        const std::vector<std::string> leaked = credentials_at_far_end();
        EXPECT_TRUE(leaked.empty()) << "credentials reached the far end: " << leaked.front() << "\n" << far_log();
        // The proxy's own challenge of the INVITE was met: the far end got the call.
        EXPECT_NE(far_log().find("INVITE sip:13800138000@"), std::string::npos);
        EXPECT_EQ(wait_event(ENGINE_EVENT_CALL_PROGRESS, 200, from, 0), -1) << events_text();
        linphonec_hangup();
        wait_call_over(from, 2000);
    }
}

TEST_F(FarEndChallenge, AChallengeOfTheByeGetsNoDigest)
{
    // The call connects; the far end challenges the caller's BYE, which the proxy routes
    // loosely (it never challenges what it routes inside a dialog).
    const InviteCase cases[] = {
        {"401", "401 Unauthorized", "WWW-Authenticate", kProxyRealm, false},
        {"407", "407 Proxy Authentication Required", "Proxy-Authenticate", kProxyRealm, false},
        {"407 naming no realm", "407 Proxy Authentication Required", "Proxy-Authenticate", kNoRealm, false},
        {"401 naming an empty realm", "401 Unauthorized", "WWW-Authenticate", kEmptyRealm, false},
    };
    register_account();
    for (const InviteCase& c : cases) {
        SCOPED_TRACE(c.name);
        start_far_end("uas_challenge_bye.xml.in", {{"@STATUS@", c.status}, {"@HEADER@", c.header}, {"@REALM@", c.realm}});
        size_t from = 0;
        call(&from);
        ASSERT_GE(wait_event(ENGINE_EVENT_CALL_PROGRESS, 200, from), 0) << events_text() << far_log();
        ASSERT_EQ(linphonec_hangup(), 0);
        ASSERT_GE(wait_event(ENGINE_EVENT_CALL_END, ENGINE_END_BY_USER, from), 0) << events_text();
        EXPECT_TRUE(far_end_saw("SIP/2.0 " + std::string(c.status))) << far_log();
        const std::vector<std::string> leaked = credentials_at_far_end();
        EXPECT_TRUE(leaked.empty()) << "credentials reached the far end: " << leaked.front() << "\n" << far_log();
    }
}

} // namespace
