// pavo-call through the interop set-up: the unwrapping relay in front of kamailio
// (registrar and proxy with digest authentication) and sipp as the called party, all on
// 127.0.0.1 with ports chosen at run time. Each peer and pavo-call itself are stopped by
// their own process ids.
#include "interop_account.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/LoopbackPorts.h"
#include "localplatform/sip/RelayedRegistrar.h"
#include "engine/media/wav_file.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace localplatform;

// kamailio checks the MD5 of this password, which pavo-call sends as the credential.


class PavoCallInterop : public ::testing::Test, protected RelayedRegistrar {
protected:
    void SetUp() override
    {
        dir = make_run_dir("pavo-core-interop");
        ASSERT_FALSE(dir.empty());
        // A proxy turns a downstream 503 into 500 (RFC 3261, 16.7), but the operator's
        // proxy answers 503 itself: calls to the number 503 get it from kamailio.
        const std::string why = start_registrar(
            dir, kMd5Password, [](const std::string& cfg) {
                return replace_all(cfg, "        record_route();",
                                   "        if ($rU == \"503\") {\n            sl_send_reply(\"503\", \"Service Unavailable\");\n"
                                   "            exit;\n        }\n        record_route();");
            });
        ASSERT_TRUE(why.empty()) << why;
    }

    void TearDown() override
    {
        pavo.stop();
        sipp.stop();
        stop_registrar();
        if (!HasFailure())
            fs::remove_all(dir);
        else
            std::cerr << "logs kept in " << dir << "\n";
    }

    // `echo`: sipp sends every RTP packet back (on its media port and the port + 2).
    void start_sipp(const std::string& scenario_path, bool echo = false)
    {
        const int media = free_media_port({kport, rport, sipp_port});
        std::vector<std::string> argv = {"sipp", "-sf", scenario_path, "-i", "127.0.0.1", "-p",
                                         std::to_string(sipp_port), "-mp", std::to_string(media), "-m", "1",
                                         "-nostdin", "-timeout", "30s", "-timeout_error", "-trace_err",
                                         "-error_file", dir + "/sipp_err.log", "-trace_msg", "-message_file",
                                         dir + "/sipp_msg.log"};
        if (echo)
            argv.push_back("-rtp_echo");
        const std::string why = start_called_party(sipp, argv, dir + "/sipp.log", dir);
        ASSERT_TRUE(why.empty()) << why;
    }

    // A refusing called party answering `status` (code and phrase) with `extra` headers.
    std::string fail_scenario(const std::string& status, const std::string& extra)
    {
        std::string xml = read_file(sip_scenario("uas_fail.xml.in"));
        xml = replace_all(xml, "@STATUS@", status);
        xml = replace_all(xml, "@EXTRA@", extra);
        std::string path = dir + "/uas_fail_" + std::to_string(++scenarios) + ".xml";
        std::ofstream(path) << xml;
        return path;
    }

    // Runs pavo-call to its end; its exit status.
    int run_pavo_call(const std::string& password, const std::string& number = "13800138000",
                      const std::vector<std::string>& extra = {}, const std::string& hangup_after = "1")
    {
        const std::string log = dir + "/pavo-call-" + std::to_string(++runs) + ".log";
        std::vector<std::string> argv = {PAVO_CALL_PATH, "--proxy", "127.0.0.1:" + std::to_string(rport), "--user",
                                         "1001", "--password", password, "--call", number, "--hangup-after",
                                         hangup_after, "--local-ip", "127.0.0.1", "--timeout", "20"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        EXPECT_TRUE(pavo.start(argv, log, dir));
        int status = pavo.wait_exit(30000);
        output = pavo.log();
        return status;
    }

    bool printed(const std::string& line) const { return output.find(line + "\n") != std::string::npos; }

    // The first request of `method` that sipp received, as its message log holds it
    // (line ends as "\n"); empty when there is none.
    std::string received_by_sipp(const std::string& method) const
    {
        std::string log = read_file(dir + "/sipp_msg.log");
        log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
        const size_t at = log.find("\n" + method + " sip:");
        if (at == std::string::npos)
            return {};
        const size_t end = log.find("\n----------", at);
        return log.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    std::string server() const { return "sip:127.0.0.1:" + std::to_string(rport); }

    std::string dir;
    int runs = 0, scenarios = 0;
    std::string output;
    PeerProcess sipp, pavo;
};

TEST_F(PavoCallInterop, CallRegistersRingsConnectsAndIsHungUpWithBye)
{
    start_sipp(sip_scenario("uas_answer.xml"));
    ASSERT_EQ(run_pavo_call(kPlainPassword), 0) << output << kamailio.log();
    EXPECT_TRUE(printed("event type=0 state=0 code=200 text=Ready")) << output;
    EXPECT_TRUE(printed("event type=1 state=1 code=200 text=Registration on " + server() + " successful.")) << output;
    EXPECT_TRUE(printed("event type=3 state=3 code=183 text=Remote ringing...")) << output;
    EXPECT_NE(output.find("event type=3 state=4 code=200 text=Connected. By <sip:13800138000@127.0.0.1:"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("media StartAudio payload=18 remote=127.0.0.1:"), std::string::npos) << output;
    EXPECT_TRUE(printed("event type=5 state=1 code=0 text=Call ended")) << output;
    EXPECT_TRUE(printed("event type=2 state=0 code=200 text=Unregistration on done.")) << output;
    // sipp ends well only when our BYE reached it and its 200 came back.
    EXPECT_EQ(sipp.wait_exit(10000), 0) << sipp.log() << read_file(dir + "/sipp_msg.log");
    EXPECT_NE(relay.log().find("wrapped sender"), std::string::npos) << "the client spoke wrapped";
}

TEST_F(PavoCallInterop, TheOfferOnTheWireListsAmrG729AndTelephoneEventsOnly)
{
    // With audio files pavo-call runs the voice engine itself, whose codecs make the offer.
    std::vector<int16_t> silence(8000, 0);
    const std::string in = dir + "/silence.wav", out = dir + "/heard.wav";
    ASSERT_TRUE(wav_write(in, 8000, 1, silence));
    start_sipp(sip_scenario("uas_answer.xml"));
    ASSERT_EQ(run_pavo_call(kPlainPassword, "13800138000", {"--audio-in", in, "--audio-out", out}), 0)
        << output << kamailio.log();
    EXPECT_EQ(sipp.wait_exit(10000), 0) << sipp.log();
    // The INVITE as the far end got it through kamailio.
    const std::string invite = received_by_sipp("INVITE");
    ASSERT_FALSE(invite.empty()) << read_file(dir + "/sipp_msg.log");
    EXPECT_NE(invite.find("\nContent-Type: application/sdp\n"), std::string::npos) << invite;
    const size_t body_at = invite.find("\n\nv=0\n");
    ASSERT_NE(body_at, std::string::npos) << invite;
    std::vector<std::string> lines;
    std::istringstream body(invite.substr(body_at + 2));
    for (std::string line; std::getline(body, line);)
        if (!line.empty())
            lines.push_back(line);
    // The session: our address everywhere, no hold, one audio stream and nothing else.
    ASSERT_GE(lines.size(), 6u) << invite;
    EXPECT_EQ(lines[0], "v=0");
    EXPECT_EQ(lines[1].rfind("o=1001 ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" IN IP4 127.0.0.1"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "s=Talk");
    EXPECT_EQ(lines[3], "c=IN IP4 127.0.0.1");
    EXPECT_EQ(lines[4], "t=0 0");
    // AMR (107), G.729 without annex B (18) and telephone events 0-11 (101), in that order
    // of preference: no other codec, no comfort noise, no video, no SILK.
    const std::string m = lines[5];
    EXPECT_EQ(m.rfind("m=audio ", 0), 0u) << m;
    EXPECT_EQ(m.substr(m.find(" RTP/AVP")), " RTP/AVP 107 18 101") << m;
    const std::vector<std::string> attributes(lines.begin() + 6, lines.end());
    const std::vector<std::string> expected = {"a=rtpmap:107 AMR/8000", "a=rtpmap:18 G729/8000",
                                               "a=fmtp:18 annexb=no", "a=rtpmap:101 telephone-event/8000",
                                               "a=fmtp:101 0-11"};
    EXPECT_EQ(attributes, expected) << invite;
    EXPECT_EQ(invite.find("m=video"), std::string::npos);
    EXPECT_EQ(invite.find("SILK"), std::string::npos);
    // The answer took G.729: the media started with it toward sipp's address.
    EXPECT_NE(output.find("media StartAudio payload=18 remote=127.0.0.1:"), std::string::npos) << output;
}

TEST_F(PavoCallInterop, ProxyRecordRouteAndContactGivenByNameCarryTheCall)
{
    // kamailio knows itself as "localhost" too and records its route by that name; the far
    // end gives its Contact by name; we register with the proxy "localhost:port". The
    // REGISTER, INVITE, ACK and BYE all go to names resolved on loopback.
    stop_registrar();
    const std::string why = start_registrar(dir, kMd5Password, [](const std::string& cfg) {
        const size_t at = cfg.find("alias=\"127.0.0.1:");
        const std::string port = cfg.substr(at + 17, cfg.find('"', at + 17) - at - 17);
        // kamailio is "localhost" at its own port only (the far end is "localhost" too, at
        // another), and finds names through the hosts file, never by asking a name server.
        std::string out = replace_all(cfg, "auto_aliases=no",
                                      "auto_aliases=no\nalias=localhost:" + port + "\nuse_dns_cache=off\ndns_try_ipv6=no");
        return replace_all(out, "        record_route();", "        record_route_preset(\"localhost:" + port + "\");");
    });
    ASSERT_TRUE(why.empty()) << why;
    const std::string scenario = dir + "/uas_answer_by_name.xml";
    std::ofstream(scenario) << replace_all(read_file(sip_scenario("uas_answer.xml")), "Contact: <sip:[local_ip]:",
                                           "Contact: <sip:localhost:");
    start_sipp(scenario);
    const std::string log = dir + "/pavo-call-by-name.log";
    ASSERT_TRUE(pavo.start({PAVO_CALL_PATH, "--proxy", "localhost:" + std::to_string(rport), "--user", "1001",
                            "--password", kPlainPassword, "--call", "13800138000", "--hangup-after", "1",
                            "--local-ip", "127.0.0.1", "--timeout", "20"},
                           log, dir));
    EXPECT_EQ(pavo.wait_exit(30000), 0) << pavo.log() << kamailio.log();
    output = pavo.log();
    EXPECT_TRUE(printed("event type=1 state=1 code=200 text=Registration on sip:localhost:" + std::to_string(rport)
                        + " successful."))
        << output;
    EXPECT_NE(output.find("event type=3 state=4 code=200 text=Connected."), std::string::npos) << output;
    EXPECT_TRUE(printed("event type=5 state=1 code=0 text=Call ended")) << output;
    // The far end had the ACK and the BYE (sent to the recorded route by name), and its
    // 200 to the BYE came back.
    EXPECT_EQ(sipp.wait_exit(10000), 0) << sipp.log() << read_file(dir + "/sipp_msg.log");
    EXPECT_NE(received_by_sipp("INVITE").find("Record-Route: <sip:localhost:" + std::to_string(rport) + ";"),
              std::string::npos)
        << received_by_sipp("INVITE");
    EXPECT_FALSE(received_by_sipp("BYE").empty()) << read_file(dir + "/sipp_msg.log");
}

TEST_F(PavoCallInterop, WrongPasswordFailsRegistrationWithAuthenticationFailureAnd403)
{
    EXPECT_EQ(run_pavo_call("not-the-password"), 3) << output;
    EXPECT_TRUE(printed("event type=1 state=0 code=403 text=Registration on " + server()
                        + " failed: Authentication failure"))
        << output;
    EXPECT_EQ(output.find("event type=3"), std::string::npos) << "no call was placed";
}

TEST_F(PavoCallInterop, FailureAnswersGiveTheEventsOfTheFailureMapping)
{
    struct Case {
        const char* status; // answered by sipp; null: by kamailio itself (number 503)
        const char* extra;
        const char* line;
    };
    const Case cases[] = {
        {"403 Forbidden", "Reason: Q.850;cause=31;text=\"balance is not enough\"\n",
         "event type=3 state=1 code=402 text=Field's balance is not enough"},
        {"403 Forbidden", "", "event type=3 state=1 code=407 text=Forbidden"},
        {nullptr, "", "event type=3 state=1 code=530 text=Server unreachable"},
        {"487 User Invalid", "", "event type=3 state=1 code=503 text=Account has expired"},
        {"499 User Freeze", "", "event type=3 state=1 code=502 text=Account has frozen"},
        {"603 Decline", "", "event type=3 state=1 code=480 text=Call declined."},
        // Neither ends in silence: a 400 as the engine's "Call failed", a far end's 487 as it is.
        {"400 Bad Request", "", "event type=3 state=1 code=400 text=Call failed"},
        {"487 Request Terminated", "", "event type=3 state=1 code=487 text=Request Terminated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status != nullptr ? c.status : "503 from the proxy");
        if (c.status != nullptr)
            start_sipp(fail_scenario(c.status, c.extra));
        EXPECT_EQ(run_pavo_call(kPlainPassword, c.status != nullptr ? "13800138000" : "503"), 4) << output;
        EXPECT_TRUE(printed(c.line)) << output << kamailio.log();
        if (c.status != nullptr) {
            EXPECT_EQ(sipp.wait_exit(10000), 0) << sipp.log();
            sipp.stop();
        }
    }
}

TEST_F(PavoCallInterop, ByeWithCause550EndsTheCallForNoBalance)
{
    start_sipp(sip_scenario("uas_bye_reason.xml"));
    EXPECT_EQ(run_pavo_call(kPlainPassword), 5) << output;
    EXPECT_NE(output.find("event type=3 state=4 code=200 text=Connected."), std::string::npos) << output;
    EXPECT_TRUE(printed("event type=5 state=1 code=3 text=Call terminated.(No balance)")) << output;
    EXPECT_EQ(sipp.wait_exit(10000), 0) << sipp.log() << read_file(dir + "/sipp_msg.log");
}

// Level of `freq` in a block of samples (Goertzel), as an RMS amplitude.
double tone_level(const int16_t* pcm, size_t n, double freq)
{
    const double w = 2.0 * M_PI * freq / 8000.0, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s = pcm[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt(2.0 * (s1 * s1 + s2 * s2 - c * s1 * s2)) / double(n);
}

TEST_F(PavoCallInterop, CallWithAudioFilesRecordsTheVoiceEchoedBackThroughG729)
{
    // 1 kHz bursts: what comes back must be this tone, through G.729 both ways.
    std::vector<int16_t> sent;
    for (int i = 0; i < 8000 * 4; ++i)
        sent.push_back((i / 2400) % 2 == 0 ? int16_t(std::lround(12000 * std::sin(2 * M_PI * 1000 * i / 8000.0))) : 0);
    const std::string in = dir + "/sent.wav", out = dir + "/returned.wav";
    ASSERT_TRUE(wav_write(in, 8000, 1, sent));
    start_sipp(sip_scenario("uas_echo.xml"), true);
    ASSERT_EQ(run_pavo_call(kPlainPassword, "13800138000", {"--audio-in", in, "--audio-out", out}, "3"), 0)
        << output;
    EXPECT_NE(output.find("media StartAudio payload=18 remote=127.0.0.1:"), std::string::npos) << output;
    EXPECT_TRUE(printed("event type=5 state=1 code=0 text=Call ended")) << output;
    EXPECT_EQ(sipp.wait_exit(10000), 0) << sipp.log();

    wav_audio back;
    std::string why;
    ASSERT_TRUE(wav_read(out, back, &why)) << why;
    EXPECT_EQ(back.sample_rate, 8000);
    EXPECT_EQ(back.channels, 1);
    ASSERT_GT(back.samples.size(), size_t(8000 * 2)) << "about 3 s of call are recorded";
    // The loudest second of the recording carries the tone at a usable level.
    double best_rms = 0, best_tone = 0, best_other = 0;
    for (size_t from = 0; from + 8000 <= back.samples.size(); from += 4000) {
        double e = 0;
        for (size_t i = 0; i < 8000; ++i)
            e += double(back.samples[from + i]) * back.samples[from + i];
        const double rms = std::sqrt(e / 8000);
        if (rms > best_rms) {
            best_rms = rms;
            best_tone = tone_level(back.samples.data() + from, 8000, 1000);
            best_other = tone_level(back.samples.data() + from, 8000, 2300);
        }
    }
    EXPECT_GT(best_rms, 300) << "the recording is silent";
    EXPECT_GT(best_tone, 5 * best_other) << "what came back is not the tone sent";
}

TEST_F(PavoCallInterop, UnusableAudioFilesAreRefusedBeforeAnyCall)
{
    std::vector<int16_t> stereo(16000, 1000);
    ASSERT_TRUE(wav_write(dir + "/stereo.wav", 8000, 2, stereo));
    ASSERT_TRUE(wav_write(dir + "/wideband.wav", 16000, 1, stereo));
    std::ofstream(dir + "/not-a-wav.wav") << "plain text";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--audio-in", dir + "/missing.wav"}, "--audio-in " + dir + "/missing.wav: "},
        {{"--audio-in", dir + "/not-a-wav.wav"}, "--audio-in " + dir + "/not-a-wav.wav: "},
        {{"--audio-in", dir + "/stereo.wav"}, "must be 8000 Hz mono 16-bit (it is 8000 Hz, 2 channels)"},
        {{"--audio-in", dir + "/wideband.wav"}, "must be 8000 Hz mono 16-bit (it is 16000 Hz, 1 channels)"},
        {{"--audio-out", dir + "/no-such-folder/out.wav"}, "cannot be written"},
        {{"--audio-in"}, "usage: pavo-call"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(run_pavo_call(kPlainPassword, "13800138000", c.args), 64) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(output.find("event type="), std::string::npos) << "the engine never started";
    }
    // Nothing reached the registrar.
    EXPECT_EQ(read_file(dir + "/relay.log").find("wrapped sender"), std::string::npos);
}

} // namespace
