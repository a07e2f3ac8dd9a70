// baresip (Debian's baresip-core) as the called party of pavo-call, through the relay and
// kamailio. baresip speaks AMR only octet-aligned: it answers our offer's octet-aligned
// AMR payload, and the call carries voice both ways in that form. baresip plays what it
// receives into its own microphone (its audio bridge), so what we hear back has been
// through its AMR decoder and encoder. Like linphonec, baresip wants a network beside
// loopback: the test runs in a network namespace of its own whose default route is the
// loopback.
#include "heard_voice.h"

#include "engine/media/file_audio_device.h"
#include "engine/media/wav_file.h"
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
using namespace interop_test;

constexpr const char* kPlainPassword = "123456";
constexpr const char* kMd5Password = "e10adc3949ba59abbe56e057f20f883e";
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
    // AMR only, and plays what it hears back into the call.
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

    std::vector<int16_t> read_wav(const std::string& path)
    {
        wav_audio w;
        std::string why;
        EXPECT_TRUE(wav_read(path, w, &why)) << path << ": " << why;
        return w.samples;
    }

    // pavo-call calls baresip on the file device (with `room_echo`, in a room); what it
    // printed, and what it heard.
    std::string call(const std::string& room_echo, const std::string& heard,
                     const std::string& said = std::string(MEDIA_DATA_DIR) + "/talker_a.wav")
    {
        std::vector<std::string> argv = {PAVO_CALL_PATH, "--proxy", "127.0.0.1:" + std::to_string(rport), "--user",
                                         "1001", "--password", kPlainPassword, "--call", "13800138000",
                                         "--hangup-after", "8", "--local-ip", "127.0.0.1", "--timeout", "60",
                                         "--audio-in", said, "--audio-out",
                                         heard};
        if (!room_echo.empty())
            argv.insert(argv.end(), {"--room-echo", room_echo});
        EXPECT_TRUE(pavo.start(argv, dir + "/pavo-call.log", dir));
        const int status = pavo.wait_exit(60000);
        const std::string output = pavo.log();
        EXPECT_EQ(status, 0) << output << read_file(dir + "/baresip.log");
        return output;
    }

    // Our voice, as it came back in `heard`: something, and what we said (correlating at
    // least `least` where anything came back). baresip's buffers grow when the machine is
    // busy and shrink again after (and so do ours): the delay may step up and down while
    // the call goes on, and the whole recording is judged along those steps.
    void expect_our_voice_back(const std::string& heard, const char* how, double least = 0.6,
                               const std::string& said_path = std::string(MEDIA_DATA_DIR) + "/talker_a.wav")
    {
        const auto said = read_wav(said_path), back = read_wav(heard);
        ASSERT_GT(back.size(), 8000u * 6) << "about 8 s recorded";
        const stepped_voice h = compare_stepped(said, back, /*down=*/true, 3, 1000, /*skip_nothing=*/true);
        std::string steps;
        for (const auto& [at, delay] : h.steps)
            steps += ", from " + std::to_string(at) + " ms " + std::to_string(delay) + " ms behind";
        std::printf("%s: %.1f dBFS, %d ms behind at most%s, correlation %.2f, nothing heard for %d ms\n", how,
                    h.level_db, h.delay_ms, steps.c_str(), h.correlation, h.nothing_ms);
        EXPECT_GT(h.level_db, -40.0) << "next to nothing came back";
        // A busy machine may stall baresip for most of a second (nothing comes back then,
        // and its late packets are skipped); more than that is a call that broke.
        EXPECT_LE(h.nothing_ms, 1500) << "nothing came back for too long";
        EXPECT_GE(h.delay_ms, 0);
        EXPECT_LE(h.delay_ms, 800);
        EXPECT_GT(h.correlation, least) << "what came back is not what we said";
    }

    std::string dir;
    PeerProcess baresip, pavo;
};

TEST_F(BaresipInterop, BaresipAnswersOurAmrOfferOctetAlignedAndTheVoiceComesBack)
{
    const std::string heard = dir + "/pavo_heard.wav";
    const std::string output = call("", heard);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(output.find("media StartAudio payload=108 remote=127.0.0.1:"), std::string::npos) << output;
    EXPECT_NE(output.find("codec=AMR fmtp=octet-align=1"), std::string::npos) << output;
    // A headset in speaker mode: the far end's sound (our own voice, come back) never
    // reaches the microphone, and the engine says so.
    EXPECT_NE(output.find("text=echo control: file device, no room echo; "), std::string::npos) << output;
    EXPECT_NE(output.find("no echo heard"), std::string::npos) << output;
    expect_our_voice_back(heard, "we heard our voice back through baresip's AMR");
}

TEST_F(BaresipInterop, InARoomOurVoiceComesBackFromBaresip)
{
    // baresip plays our voice back into the call; in a room our microphone hears it from
    // the speaker as we go on talking, and the echo control has our own voice to tell from
    // its echo: what returns is still what we said.
    const std::string heard = dir + "/pavo_heard.wav";
    const std::string output = call("-6@40", heard);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(output.find("text=echo control: file device, room echo -6 dB at 40 ms; "), std::string::npos) << output;
    // What comes back also holds what is left of the loop (our voice, played in the room,
    // heard and sent again), the more so the longer baresip's round trip: 0.55 to 0.75
    // over runs on a loaded machine.
    expect_our_voice_back(heard, "in a room, our voice back through baresip", 0.45);
}

TEST_F(BaresipInterop, InAShortAndAWeakRoomOurVoiceComesBackFromBaresip)
{
    // The same with a laptop's microphone by its speakers (6 dB down at 25 ms), and in a
    // weaker room further away (12 dB down at 80 ms): our own voice played back in the
    // room is no path to give up while we talk over it.
    for (const char* room : {"-6@25", "-12@80"}) {
        SCOPED_TRACE(room);
        const std::string heard = dir + "/pavo_heard_" + room + ".wav";
        const std::string output = call(room, heard);
        ASSERT_FALSE(HasFailure());
        room_echo echo;
        ASSERT_TRUE(room_echo::parse(room, &echo, nullptr));
        EXPECT_NE(output.find("text=echo control: file device, room echo " + echo.describe() + "; "), std::string::npos)
            << output;
        expect_our_voice_back(heard, room, 0.45);
    }
}

TEST_F(BaresipInterop, InARoomOurSpokenVoiceComesBackFromBaresip)
{
    // The same with espeak-ng's English talker.
    const std::string said = std::string(SPOKEN_DIR) + "/talker_en.wav";
    if (!fs::exists(said))
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    const std::string heard = dir + "/pavo_heard.wav";
    const std::string output = call("-6@40", heard, said);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(output.find("text=echo control: file device, room echo -6 dB at 40 ms; "), std::string::npos) << output;
    expect_our_voice_back(heard, "in a room, our spoken voice back through baresip", 0.45, said);
}

}  // namespace
