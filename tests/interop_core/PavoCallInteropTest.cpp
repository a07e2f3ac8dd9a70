// pavo-call through the interop set-up: the unwrapping relay in front of kamailio
// (registrar and proxy with digest authentication) and sipp as the called party, all on
// 127.0.0.1 with ports chosen at run time. Each peer and pavo-call itself are stopped by
// their own process ids.
#include "PeerProcess.h"
#include "InteropSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace interop;

// kamailio checks the MD5 of this password, which pavo-call sends as the credential.
constexpr const char* kPlainPassword = "123456";
constexpr const char* kMd5Password = "e10adc3949ba59abbe56e057f20f883e";







class PavoCallInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/pavo-core-interop-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        kport = free_udp_port();
        do
            rport = free_udp_port();
        while (rport == kport);
        do
            sipp_port = free_udp_port();
        while (sipp_port == kport || sipp_port == rport);

        std::string cfg = read_file(std::string(INTEROP_DATA_DIR) + "/kamailio.cfg.in");
        cfg = replace_all(cfg, "@KPORT@", std::to_string(kport));
        cfg = replace_all(cfg, "@RPORT@", std::to_string(rport));
        cfg = replace_all(cfg, "@SIPP_PORT@", std::to_string(sipp_port));
        cfg = replace_all(cfg, "@PASSWORD@", kMd5Password);
        cfg = replace_all(cfg, "@MPATH@", kamailio_modules());
        // A proxy turns a downstream 503 into 500 (RFC 3261, 16.7), but the operator's
        // proxy answers 503 itself: calls to the number 503 get it from kamailio.
        cfg = replace_all(cfg, "        record_route();",
                          "        if ($rU == \"503\") {\n            sl_send_reply(\"503\", \"Service Unavailable\");\n"
                          "            exit;\n        }\n        record_route();");
        std::ofstream(dir + "/kamailio.cfg") << cfg;
        ASSERT_TRUE(kamailio.start({"kamailio", "-DD", "-E", "-f", dir + "/kamailio.cfg", "-Y", dir, "-m", "32", "-M",
                                    "4", "-n", "1"},
                                   dir + "/kamailio.log", dir));
        ASSERT_TRUE(wait_port_taken(kport, kamailio)) << kamailio.log();
        ASSERT_TRUE(relay.start({SIP_RELAY_PATH, std::to_string(rport), std::to_string(kport)}, dir + "/relay.log", dir));
        ASSERT_TRUE(wait_port_taken(rport, relay)) << relay.log();
    }

    void TearDown() override
    {
        pavo.stop();
        sipp.stop();
        relay.stop();
        kamailio.stop();
        if (!HasFailure())
            fs::remove_all(dir);
        else
            std::cerr << "logs kept in " << dir << "\n";
    }

    void start_sipp(const std::string& scenario_path)
    {
        int media = free_udp_port();
        ASSERT_TRUE(sipp.start({"sipp", "-sf", scenario_path, "-i", "127.0.0.1", "-p", std::to_string(sipp_port), "-mp",
                                std::to_string(media), "-m", "1", "-nostdin", "-timeout", "30s", "-timeout_error",
                                "-trace_err", "-error_file", dir + "/sipp_err.log", "-trace_msg", "-message_file",
                                dir + "/sipp_msg.log"},
                               dir + "/sipp.log", dir));
        ASSERT_TRUE(wait_port_taken(sipp_port, sipp)) << sipp.log();
    }

    // A refusing called party answering `status` (code and phrase) with `extra` headers.
    std::string fail_scenario(const std::string& status, const std::string& extra)
    {
        std::string xml = read_file(std::string(CORE_DATA_DIR) + "/uas_fail.xml.in");
        xml = replace_all(xml, "@STATUS@", status);
        xml = replace_all(xml, "@EXTRA@", extra);
        std::string path = dir + "/uas_fail_" + std::to_string(++scenarios) + ".xml";
        std::ofstream(path) << xml;
        return path;
    }

    // Runs pavo-call to its end; its exit status.
    int run_pavo_call(const std::string& password, const std::string& number = "13800138000")
    {
        const std::string log = dir + "/pavo-call-" + std::to_string(++runs) + ".log";
        EXPECT_TRUE(pavo.start({PAVO_CALL_PATH, "--proxy", "127.0.0.1:" + std::to_string(rport), "--user", "1001",
                                "--password", password, "--call", number, "--hangup-after", "1", "--local-ip",
                                "127.0.0.1", "--timeout", "20"},
                               log, dir));
        int status = pavo.wait_exit(30000);
        output = pavo.log();
        return status;
    }

    bool printed(const std::string& line) const { return output.find(line + "\n") != std::string::npos; }
    std::string server() const { return "sip:127.0.0.1:" + std::to_string(rport); }

    std::string dir;
    int kport = 0, rport = 0, sipp_port = 0;
    int runs = 0, scenarios = 0;
    std::string output;
    interop::PeerProcess kamailio, relay, sipp, pavo;
};

TEST_F(PavoCallInterop, CallRegistersRingsConnectsAndIsHungUpWithBye)
{
    start_sipp(std::string(INTEROP_DATA_DIR) + "/uas_answer.xml");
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

TEST_F(PavoCallInterop, WrongPasswordFailsRegistrationWithTheSpecifiedTextAndCode)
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
    start_sipp(std::string(CORE_DATA_DIR) + "/uas_bye_reason.xml");
    EXPECT_EQ(run_pavo_call(kPlainPassword), 5) << output;
    EXPECT_NE(output.find("event type=3 state=4 code=200 text=Connected."), std::string::npos) << output;
    EXPECT_TRUE(printed("event type=5 state=1 code=3 text=Call terminated.(No balance)")) << output;
    EXPECT_EQ(sipp.wait_exit(10000), 0) << sipp.log() << read_file(dir + "/sipp_msg.log");
}

} // namespace
