// A far end reached through the operator's proxy (kamailio behind our unwrapping relay)
// that challenges as if it were that proxy: its challenge arrives from the proxy's address
// and names the proxy's realm (the proxy's host, in every From), or no realm at all. The
// engine runs in this process and places the call; the far end is sipp, whose message log
// shows what reached it. No digest of the subscriber's password may ever reach it, while
// the proxy's own challenges (401 to the REGISTER, 407 to every INVITE) are still met.
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/LoopbackPorts.h"
#include "localplatform/sip/RelayedRegistrar.h"

#include "engine/api/linphonec.h"
#include "engine/mediaengine/recording_media_engine.h"
#include "engine/sip/sip_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace localplatform;

constexpr const char* kMd5Password = "e10adc3949ba59abbe56e057f20f883e";
// The realm the far end's challenge names: the proxy's own (its host, read from the From),
// an empty one, or none at all.
constexpr const char* kProxyRealm = "realm=\"[$realm]\", ";
constexpr const char* kEmptyRealm = "realm=\"\", ";
constexpr const char* kNoRealm = "";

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

// The lines of `text` (a sipp message log) that carry credentials, whatever their case.
std::vector<std::string> credential_lines(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::string low = line;
        std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (low.rfind("authorization:", 0) == 0 || low.rfind("proxy-authorization:", 0) == 0)
            found.push_back(line);
    }
    return found;
}

class FarEndChallenge : public ::testing::Test, protected RelayedRegistrar {
protected:
    void SetUp() override
    {
        dir = make_run_dir("pavo-far-challenge");
        ASSERT_FALSE(dir.empty());
        const std::string why = start_registrar(dir, kMd5Password);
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
        far_end.stop();
        stop_registrar();
        if (!HasFailure())
            fs::remove_all(dir);
        else
            std::cerr << "logs kept in " << dir << "\n";
    }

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

    void register_account()
    {
        const std::string server = "127.0.0.1:" + std::to_string(rport);
        ASSERT_EQ(linphonec_register(server.c_str(), "1001", kMd5Password, "", 1), 0);
        ASSERT_GE(wait_event(ENGINE_EVENT_REGISTRATION, 200, 0), 0) << events_text() << kamailio.log();
    }

    // Index of the first event of `type` (with `code`, unless -1) at or after `from`; -1
    // on time-out.
    int wait_event(engine_event_type type, int code, size_t from, int ms = 10000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            {
                std::lock_guard g(g_lock);
                for (size_t i = from; i < g_events.size(); ++i)
                    if (g_events[i].type == type && (code < 0 || g_events[i].code == code))
                        return int(i);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < until);
        return -1;
    }
    // Index of the first failure of the call (an answer above 200) or end at or after
    // `from`; -1 on time-out.
    int wait_call_over(size_t from, int ms = 10000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            {
                std::lock_guard g(g_lock);
                for (size_t i = from; i < g_events.size(); ++i)
                    if ((g_events[i].type == ENGINE_EVENT_CALL_PROGRESS && g_events[i].code > 200)
                        || g_events[i].type == ENGINE_EVENT_CALL_END)
                        return int(i);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < until);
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

    std::string far_log() const { return read_file(msg_log); }
    // Waits until the far end's log holds `what` `times` times; false on time-out.
    bool far_end_saw(const std::string& what, size_t times = 1, int ms = 10000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            const std::string log = far_log();
            size_t n = 0;
            for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + what.size()))
                ++n;
            if (n >= times)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < until);
        return false;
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

    std::string dir, msg_log;
    int far_ends = 0;
    PeerProcess far_end;
    RecordingMediaEngine engine;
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
