// baresip (Debian's baresip-core) as the called party of pavo-call, through the relay and
// kamailio. baresip speaks AMR only octet-aligned, and has no G.729: our offer (AMR in its
// bandwidth-efficient form, G.729, telephone events) has no codec it can take, so it
// refuses the call (488), and the call ends at once with that answer. Like linphonec,
// baresip wants a network beside loopback: the test runs in a network namespace of its
// own whose default route is the loopback.
#include "interop_account.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/LoopbackPorts.h"
#include "localplatform/sip/RelayedRegistrar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace localplatform;

constexpr const char* kBaresip = "/usr/bin/baresip";
constexpr const char* kModules = "/usr/lib/baresip/modules";

class BaresipInterop : public ::testing::Test, protected RelayedRegistrar {
protected:
    void SetUp() override
    {
        if (!fs::exists(kBaresip) || !fs::exists(std::string(kModules) + "/amr.so"))
            GTEST_SKIP() << "baresip is not installed (Debian's baresip-core, in scripts/packages-test.txt)";
        const std::string ns = enter_loopback_namespace();
        if (!ns.empty())
            GTEST_SKIP() << ns;
        dir = make_run_dir("pavo-baresip");
        ASSERT_FALSE(dir.empty());
        const std::string why = start_registrar(dir, kMd5Password);
        ASSERT_TRUE(why.empty()) << why;
        start_baresip();
    }

    void TearDown() override
    {
        pavo.stop();
        baresip.stop();
        stop_registrar();
        if (!HasFailure() && !dir.empty())
            fs::remove_all(dir);
        else if (!dir.empty())
            std::cerr << "logs kept in " << dir << "\n";
    }

    // baresip on the port kept for the called party: answers every call at once, with
    // AMR only (octet-aligned, the one form it speaks).
    void start_baresip()
    {
        const std::string conf = dir + "/baresip";
        fs::create_directories(conf);
        const std::string rtp = free_media_range({kport, rport, sipp_port});
        ASSERT_FALSE(rtp.empty()) << "no free port for baresip's voice";
        std::ofstream(conf + "/config") << "poll_method\t\tepoll\n"
                                        << "sip_listen\t\t127.0.0.1:" << sipp_port << "\n"
                                        << "audio_player\t\taubridge,loop\n"
                                        << "audio_source\t\taubridge,loop\n"
                                        << "audio_alert\t\taubridge,alert\n"
                                        << "rtp_ports\t\t" << rtp << "\n"
                                        << "module_path\t\t" << kModules << "\n"
                                        << "module\t\t\tamr.so\n"
                                        << "module\t\t\taubridge.so\n"
                                        << "module_app\t\taccount.so\n"
                                        << "module_app\t\tmenu.so\n";
        // The number pavo-call dials; no registration, answered at once, AMR only.
        std::ofstream(conf + "/accounts") << "<sip:13800138000@127.0.0.1>;regint=0;answermode=auto;audio_codecs=AMR\n";
        const std::string why = start_called_party(baresip, {kBaresip, "-f", conf, "-v"}, dir + "/baresip.log", dir);
        ASSERT_TRUE(why.empty()) << why;
    }

    // pavo-call calls baresip; what it printed, and its exit status in `status`.
    std::string call(int* status)
    {
        const std::vector<std::string> argv = {PAVO_CALL_PATH, "--proxy", "127.0.0.1:" + std::to_string(rport),
                                               "--user", "1001", "--password", kPlainPassword, "--call",
                                               "13800138000", "--hangup-after", "2", "--local-ip", "127.0.0.1",
                                               "--timeout", "30"};
        EXPECT_TRUE(pavo.start(argv, dir + "/pavo-call.log", dir));
        *status = pavo.wait_exit(40000);
        return pavo.log();
    }

    std::string dir;
    PeerProcess baresip, pavo;
};

TEST_F(BaresipInterop, APeerSpeakingOnlyOctetAlignedAmrRefusesTheOfferAndTheCallEnds)
{
    int status = 0;
    const std::string output = call(&status);
    EXPECT_EQ(status, kCallFailed) << output << read_file(dir + "/baresip.log");
    EXPECT_NE(output.find("event type=3 state=1 code=488 text=Not Acceptable Here\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("media StartAudio"), std::string::npos) << "no voice was started:\n" << output;
    EXPECT_NE(read_file(dir + "/baresip.log").find("no common audio codecs"), std::string::npos)
        << read_file(dir + "/baresip.log");
}

}  // namespace
