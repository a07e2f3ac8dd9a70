// A real direct call through CallManager: registration, "callConnect", the tone we send
// coming back from the echoing far end, hang-up and the end events; a refused
// registration; the far end hanging up.
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/PeerProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct CallRun {
    int status = -1;
    std::string out;
};

CallRun direct_call(const std::vector<std::string>& args)
{
    const std::string dir = localplatform::make_run_dir("pavo-e2e");
    if (dir.empty())
        return {};
    std::vector<std::string> argv = {DIRECT_CALL_PATH, "--keep", dir + "/call", "--tick-ms", "200"};
    argv.insert(argv.end(), args.begin(), args.end());
    localplatform::PeerProcess p;
    CallRun r;
    if (!p.start(argv, dir + "/out.log", dir))
        return r;
    r.status = p.wait_exit(90000);
    r.out = p.log();
    if (r.status == 0)
        fs::remove_all(dir);
    return r;
}

// The number printed right after `label` ("correlation " in "correlation 0.93"), or -1000.
double number_after(const std::string& out, const std::string& label)
{
    const size_t at = out.find(label);
    if (at == std::string::npos)
        return -1000;
    const char* from = out.c_str() + at + label.size();
    char* end = nullptr;
    const double v = std::strtod(from, &end);
    return end == from ? -1000 : v;
}

} // namespace

TEST(DirectCall, RegistersConnectsCarriesAudioBothWaysAndHangsUp)
{
    const CallRun r = direct_call({"--tone", "1000", "--seconds", "4"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("event_type = 1, event_state = 1, strDescription = Registration on sip:127.0.0.1:"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("callConnect reason=200 desc=通话建立"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("event_type = 5, event_state = 1, strDescription = Call ended, reason = 0"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("strDescription = Unregistration on"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("callFailed"), std::string::npos) << r.out;
    // The 1 kHz tone bursts we sent come back through G.729 both ways, in their pattern
    // and at a usable level (noise suppression on both paths takes some of a steady tone).
    EXPECT_NEAR(number_after(r.out, "dominant "), 1000, 20) << r.out;
    EXPECT_GT(number_after(r.out, "returned audio: "), -35) << r.out;
    EXPECT_GT(number_after(r.out, "correlation "), 0.4) << r.out;
    // An echo was found; how long it took is a benchmark's business (bench/media_latency),
    // not a pass mark here: a cold first call can start its media late.
    EXPECT_GE(number_after(r.out, "echo delay "), 0) << r.out;
    // The quality estimator was fed during the call.
    const double mos = number_after(r.out, "estimated MOS: ");
    EXPECT_GT(mos, 3.5) << r.out;
    EXPECT_LE(mos, 4.5) << r.out;
    EXPECT_NE(r.out.find("sipp: ended cleanly"), std::string::npos) << "our BYE reached the far end\n" << r.out;
}

TEST(DirectCall, RefusedRegistrationGivesCallRegisterFailed)
{
    const CallRun r = direct_call({"--tone", "1000", "--password", "not-the-password"});
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("callRegisterFailed reason=403 desc=注册失败"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("callConnect"), std::string::npos) << r.out;
}

TEST(DirectCall, FarEndHangUpGivesCallFailedWithReasonOne)
{
    const CallRun r = direct_call({"--tone", "1000", "--seconds", "6", "--far-hangup-ms", "1500"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("callConnect reason=200"), std::string::npos) << r.out;
    // Ended by the far end: our own hang-up at the call's end reports nothing.
    EXPECT_NE(r.out.find("callFailed reason=1 desc=您拨打的号码未能接通，请稍后重新拨打。"), std::string::npos) << r.out;
}

TEST(DirectCall, AmrInEachPayloadFormCarriesAudioBothWays)
{
    // Our offer holds AMR under 107 (bandwidth-efficient); a far end may answer it in either
    // form, the octet-aligned one under a number of its own, and the call sends and receives
    // in the form and under the number the answer took (sipp echoes our packets: they come
    // back in the form we sent, and must decode).
    struct Row {
        const char* far_codec;
        const char* codec_line;
    } rows[] = {
        {"amr", "call codec: AMR/107"},
        {"amr-octet-aligned", "call codec: AMR/108"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.far_codec);
        const CallRun r = direct_call({"--tone", "1000", "--seconds", "4", "--far-codec", row.far_codec});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(row.codec_line), std::string::npos) << r.out;
        EXPECT_NEAR(number_after(r.out, "dominant "), 1000, 20) << r.out;
        EXPECT_GT(number_after(r.out, "returned audio: "), -35) << r.out;
        EXPECT_GT(number_after(r.out, "correlation "), 0.4) << r.out;
        EXPECT_NE(r.out.find("sipp: ended cleanly"), std::string::npos) << r.out;
    }
}
