// linphonec (Debian's linphone-cli) as the called party of pavo-call, through the relay
// and kamailio: two-way voice through G.729, several calls on one registration, and a
// call ended from either side. linphonec sees the network as down on a machine whose
// only addresses are on loopback unless a default route exists, and otherwise takes the
// machine's outward address: each test runs in a network namespace of its own whose
// default route is the loopback, so that every packet stays on 127.0.0.0/8.
#include "heard_voice.h"
#include "interop_account.h"

#include "engine/media/file_audio_device.h"
#include "engine/media/wav_file.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/LoopbackPorts.h"
#include "localplatform/sip/RelayedRegistrar.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace localplatform;
using namespace interop_test;


class LinphonecInterop : public ::testing::Test, protected RelayedRegistrar {
protected:
    void SetUp() override
    {
        const std::string ns = enter_loopback_namespace();
        if (!ns.empty())
            GTEST_SKIP() << ns;
        dir = make_run_dir("pavo-linphonec");
        ASSERT_FALSE(dir.empty());
        // INVITEs go to linphonec (on the port kept for the called party) without a
        // challenge: the core answers the first challenge of a registration's calls but
        // not later ones yet, and several calls on one registration are the point here.
        const std::string why = start_registrar(
            dir, kMd5Password, [](const std::string& cfg) {
                return replace_all(cfg,
                                   "        if (!pv_proxy_authorize(\"$fd\", \"$shv(password)\", \"0\")) {\n"
                                   "            auth_challenge(\"$fd\", \"1\");\n            exit;\n"
                                   "        }\n        consume_credentials();\n",
                                   "");
            });
        ASSERT_TRUE(why.empty()) << why;
        ASSERT_EQ(read_file(dir + "/kamailio.cfg").find("pv_proxy_authorize"), std::string::npos);
        start_linphonec();
    }

    void TearDown() override
    {
        if (commands >= 0) {
            command("quit");
            linphonec.wait_exit(3000);
            ::close(commands);
        }
        pavo.stop();
        linphonec.stop();
        stop_registrar();
        if (!HasFailure() && !dir.empty())
            fs::remove_all(dir);
        else if (!dir.empty())
            std::cerr << "logs kept in " << dir << "\n";
    }

    // linphonec answering every call by itself, with files for sound card, reading its
    // commands from a FIFO through a terminal of its own (it reads only from one).
    void start_linphonec()
    {
        const std::string home = dir + "/home";
        fs::create_directories(home + "/.local/share/linphone");
        const std::string rtp = free_media_range({kport, rport, sipp_port});
        ASSERT_FALSE(rtp.empty()) << "no free port for linphonec's voice";
        std::ofstream(home + "/.linphonerc") << "[sip]\nsip_port=" << sipp_port << "\nsip_udp_port=" << sipp_port
                                             << "\nsip_tcp_port=0\nsip_tls_port=0\n[sound]\nechocancellation=0\n"
                                             << "[rtp]\naudio_rtp_port=" << rtp << "\n";
        const std::string fifo = dir + "/commands";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Read and write: opening never waits for the reader, and the reader never sees
        // the end while the test holds it.
        commands = ::open(fifo.c_str(), O_RDWR);
        ASSERT_GE(commands, 0);
        const std::string cmd = "HOME='" + home + "' exec script -qfec \"exec linphonec -a -c '" + home
                                + "/.linphonerc'\" '" + dir + "/linphonec.log' < '" + fifo + "'";
        release_called_party_port();
        ASSERT_TRUE(linphonec.start({"sh", "-c", cmd}, dir + "/script.log", dir));
        ASSERT_TRUE(wait_for("linphonec>", 20000)) << "no linphonec prompt (is linphone-cli installed?)\n"
                                                   << linphonec_log() << read_file(dir + "/script.log");
        // linphonec runs in a session of its own (under script), so the port is waited for
        // by whoever holds it: in this test's own network namespace, that is linphonec.
        pavo::test::waitFor([&] { return udp_port_taken(sipp_port) || !linphonec.running(); }, 8000, 20);
        ASSERT_TRUE(udp_port_taken(sipp_port)) << linphonec_log();
    }

    void command(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(commands, text.data(), text.size()), ssize_t(text.size()));
    }

    std::string linphonec_log() const { return read_file(dir + "/linphonec.log"); }

    size_t count_in_log(const std::string& what) const
    {
        const std::string log = linphonec_log();
        size_t n = 0;
        for (size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1))
            ++n;
        return n;
    }

    bool wait_for(const std::string& what, int ms, size_t times = 1)
    {
        return pavo::test::waitFor([&] { return count_in_log(what) >= times; }, ms, 50);
    }

    // Waits until pavo-call has printed `what`.
    bool wait_for_pavo(const std::string& what, int ms)
    {
        return pavo::test::waitFor([&] { return pavo.log().find(what) != std::string::npos; }, ms, 20);
    }

    // Starts pavo-call calling linphonec; `extra` adds options.
    void start_pavo_call(const std::vector<std::string>& extra, const std::string& hangup_after)
    {
        std::vector<std::string> argv = {PAVO_CALL_PATH, "--proxy", "127.0.0.1:" + std::to_string(rport), "--user",
                                         "1001", "--password", kPlainPassword, "--call", "13800138000",
                                         "--hangup-after", hangup_after, "--local-ip", "127.0.0.1", "--timeout", "60"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ASSERT_TRUE(pavo.start(argv, dir + "/pavo-call.log", dir));
    }

    int finish_pavo_call(int ms = 60000)
    {
        const int status = pavo.wait_exit(ms);
        output = pavo.log();
        return status;
    }

    std::vector<int16_t> read_wav(const std::string& path)
    {
        wav_audio w;
        std::string why;
        EXPECT_TRUE(wav_read(path, w, &why)) << path << ": " << why;
        EXPECT_EQ(w.sample_rate, 8000) << path;
        EXPECT_EQ(w.channels, 1) << path;
        return w.samples;
    }

    // speakers_in_a_room with espeak-ng's talkers, English from us and Chinese from
    // linphonec; skipped where the build made none.
    void spoken_talkers_in_a_room(const std::string& room = "-6@40")
    {
        const std::string ours = std::string(SPOKEN_DIR) + "/talker_en.wav";
        const std::string theirs = std::string(SPOKEN_DIR) + "/talker_zh.wav";
        if (!fs::exists(ours) || !fs::exists(theirs))
            GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
        speakers_in_a_room(ours, theirs, room);
    }

    // Our side in speaker mode in a room (its microphone hears its speaker `room` down and
    // late: "-6@40" is 6 dB down at 40 ms), saying `our_talker`; linphonec says
    // `their_talker` from the start; we start after 3 s and both talk from then on.
    // linphonec hears little of its own voice while we are silent (25 dB down at least),
    // and while both talk our frames heard more than 10 dB below their usual level are few
    // (the library's suppressor alone took them by the dozen) and our level holds.
    void speakers_in_a_room(const std::string& our_talker, const std::string& their_talker,
                            const std::string& room = "-6@40")
    {
        room_echo echo;
        std::string why;
        ASSERT_TRUE(room_echo::parse(room, &echo, &why)) << why;
        constexpr size_t kOurStart = 8000 * 3;
        wav_audio talker;
        ASSERT_TRUE(wav_read(our_talker, talker)) << our_talker;
        std::vector<int16_t> ours(kOurStart, 0);
        ours.insert(ours.end(), talker.samples.begin(), talker.samples.end());
        // linphonec plays its file once: as long as ours at least.
        wav_audio their;
        ASSERT_TRUE(wav_read(their_talker, their)) << their_talker;
        std::vector<int16_t> theirs_pcm;
        while (theirs_pcm.size() < ours.size())
            theirs_pcm.insert(theirs_pcm.end(), their.samples.begin(), their.samples.end());
        const std::string ours_path = dir + "/ours.wav", theirs = dir + "/theirs.wav";
        ASSERT_TRUE(wav_write(ours_path, 8000, 1, ours));
        ASSERT_TRUE(wav_write(theirs, 8000, 1, theirs_pcm));

        command("soundcard use files");
        command("play " + theirs);
        command("record " + dir + "/linphonec_heard.wav");
        start_pavo_call({"--audio-in", ours_path, "--audio-out", dir + "/pavo_heard.wav", "--room-echo", room}, "12");
        ASSERT_EQ(finish_pavo_call(), 0) << output << linphonec_log();
        ASSERT_TRUE(wait_for("ended", 5000)) << linphonec_log();
        // The engine said which device and echo control the call had, and how it fared.
        EXPECT_NE(output.find("text=echo control: file device, room echo " + echo.describe() + "; "), std::string::npos)
            << output;
        EXPECT_EQ(output.find("no echo heard"), std::string::npos) << output;
        EXPECT_NE(output.find("text=echo control: the canceller converged "), std::string::npos) << output;

        const auto sent_by_them = read_wav(theirs);
        const auto heard_by_them = read_wav(dir + "/linphonec_heard.wav");
        ASSERT_GT(heard_by_them.size(), 8000u * 10) << "about 12 s recorded";
        // linphonec's buffer may grow on a busy machine: what it heard is judged along the
        // delay's steps, and our frames each against what it heard of them.
        const auto them = compare_stepped(ours, heard_by_them);
        ASSERT_GT(them.correlation, 0.6) << "linphonec heard something else than we said";
        // What linphonec heard while we were silent (from 1 s on), against its own voice.
        const auto level = [](const std::vector<int16_t>& pcm, size_t from, size_t to) {
            double e = 0;
            for (size_t i = from; i < to && i < pcm.size(); ++i)
                e += double(pcm[i]) * pcm[i];
            return 10 * std::log10(e / double(to - from) + 1);
        };
        const size_t quiet_end = kOurStart + size_t(them.delay_at(int(kOurStart / 8))) * 8;
        const double echo_db = level(sent_by_them, 8000, kOurStart) - level(heard_by_them, 8000, quiet_end);
        auto gains = frame_gains(ours, heard_by_them, them);
        ASSERT_GT(gains.size(), 200u);
        std::sort(gains.begin(), gains.end());
        const double usual = gains[gains.size() / 2];
        const auto down = size_t(std::count_if(gains.begin(), gains.end(), [&](double g) { return g < usual - 10; }));
        const double share = 100.0 * double(down) / double(gains.size());
        std::printf("linphonec heard its own voice %.1f dB down while we were silent; us %d ms behind at most (%zu "
                    "steps), correlation %.2f, our frames %.1f dB from their level (median), %.1f %% of them more than "
                    "10 dB below that\n",
                    echo_db, them.delay_ms, them.steps.size(), them.correlation, usual, share);
        EXPECT_GT(echo_db, 25.0) << "linphonec heard its own voice come back";
        EXPECT_GT(usual, -6.0) << "our voice went out damped";
        EXPECT_LE(share, 8.0);
    }

    std::string dir, output;
    int commands = -1;
    PeerProcess linphonec, pavo;
};

TEST_F(LinphonecInterop, TwoWayVoiceThroughG729)
{
    const std::string ours = std::string(MEDIA_DATA_DIR) + "/talker_a.wav";
    const std::string theirs = std::string(MEDIA_DATA_DIR) + "/talker_b.wav";
    command("soundcard use files");
    command("play " + theirs);
    command("record " + dir + "/linphonec_heard.wav");
    start_pavo_call({"--audio-in", ours, "--audio-out", dir + "/pavo_heard.wav"}, "8");
    ASSERT_EQ(finish_pavo_call(), 0) << output << linphonec_log();
    EXPECT_NE(output.find("media StartAudio payload=18 remote=127.0.0.1:"), std::string::npos) << output;
    ASSERT_TRUE(wait_for("ended", 5000)) << linphonec_log();

    const auto sent_by_us = read_wav(ours), sent_by_them = read_wav(theirs);
    const auto heard_by_them = read_wav(dir + "/linphonec_heard.wav");
    const auto heard_by_us = read_wav(dir + "/pavo_heard.wav");
    ASSERT_GT(heard_by_them.size(), 8000u * 6) << "about 8 s recorded";
    ASSERT_GT(heard_by_us.size(), 8000u * 6);
    // Each side's buffers may grow on a busy machine: what was heard is judged along the
    // delay's steps.
    const auto them = compare_stepped(sent_by_us, heard_by_them);
    const auto us = compare_stepped(sent_by_them, heard_by_us);
    std::printf("linphonec heard us: %.1f dBFS, %d ms behind at most (%zu steps), correlation %.2f\n", them.level_db,
                them.delay_ms, them.steps.size(), them.correlation);
    std::printf("we heard linphonec: %.1f dBFS, %d ms behind at most (%zu steps), correlation %.2f\n", us.level_db,
                us.delay_ms, us.steps.size(), us.correlation);
    for (const auto& [who, h] : {std::pair{"linphonec", them}, std::pair{"pavo-call", us}}) {
        EXPECT_GT(h.level_db, -40.0) << who << " heard next to nothing";
        EXPECT_GE(h.delay_ms, 0) << who;
        EXPECT_LE(h.delay_ms, 600) << who;
        EXPECT_GT(h.correlation, 0.6) << who << " heard something else than was said";
    }
}

TEST_F(LinphonecInterop, SpeakersInARoomKeepOurSpeechWhileBothTalkAndLinphonecHearsNoEcho)
{
    speakers_in_a_room(std::string(MEDIA_DATA_DIR) + "/talker_a.wav", std::string(MEDIA_DATA_DIR) + "/talker_b.wav");
}

TEST_F(LinphonecInterop, SpeakersInARoomWithSpokenTalkers)
{
    // The same with espeak-ng's talkers: English from us, Chinese from linphonec.
    spoken_talkers_in_a_room();
}

TEST_F(LinphonecInterop, SpeakersByALaptopsMicrophone)
{
    // A laptop's microphone by its speakers: the echo 6 dB down 25 ms after playout.
    speakers_in_a_room(std::string(MEDIA_DATA_DIR) + "/talker_a.wav", std::string(MEDIA_DATA_DIR) + "/talker_b.wav",
                       "-6@25");
}

TEST_F(LinphonecInterop, SpeakersInAWeakerRoom)
{
    // A weaker echo from further away (12 dB down at 80 ms), which our voice covers while
    // both talk.
    speakers_in_a_room(std::string(MEDIA_DATA_DIR) + "/talker_a.wav", std::string(MEDIA_DATA_DIR) + "/talker_b.wav",
                       "-12@80");
}

TEST_F(LinphonecInterop, SpeakersByALaptopsMicrophoneWithSpokenTalkers)
{
    spoken_talkers_in_a_room("-6@25");
}

TEST_F(LinphonecInterop, SpeakersInAWeakerRoomWithSpokenTalkers)
{
    spoken_talkers_in_a_room("-12@80");
}

TEST_F(LinphonecInterop, SpeakersRightByTheMicrophone)
{
    // A microphone right by its speakers: the echo only 3 dB down, 20 ms after playout.
    speakers_in_a_room(std::string(MEDIA_DATA_DIR) + "/talker_a.wav", std::string(MEDIA_DATA_DIR) + "/talker_b.wav",
                       "-3@20");
}

TEST_F(LinphonecInterop, SpeakersInALargeRoom)
{
    // A large room: the echo 9 dB down but 150 ms late, past where a short room's ends.
    speakers_in_a_room(std::string(MEDIA_DATA_DIR) + "/talker_a.wav", std::string(MEDIA_DATA_DIR) + "/talker_b.wav",
                       "-9@150");
}

TEST_F(LinphonecInterop, SpeakersRightByTheMicrophoneWithSpokenTalkers)
{
    spoken_talkers_in_a_room("-3@20");
}

TEST_F(LinphonecInterop, SpeakersInALargeRoomWithSpokenTalkers)
{
    spoken_talkers_in_a_room("-9@150");
}

TEST_F(LinphonecInterop, SeveralCallsOnOneRegistrationEndedByUs)
{
    start_pavo_call({"--calls", "3"}, "1");
    ASSERT_EQ(finish_pavo_call(), 0) << output << linphonec_log();
    size_t connected = 0;
    for (size_t p = output.find("code=200 text=Connected."); p != std::string::npos;
         p = output.find("code=200 text=Connected.", p + 1))
        ++connected;
    EXPECT_EQ(connected, 3u) << output;
    size_t registrations = 0;
    for (size_t p = output.find("event type=1 state=1 code=200"); p != std::string::npos;
         p = output.find("event type=1 state=1 code=200", p + 1))
        ++registrations;
    EXPECT_EQ(registrations, 1u) << output;
    // linphonec saw each of the three end by our BYE.
    EXPECT_TRUE(wait_for("ended (No error)", 5000, 3)) << linphonec_log();
    EXPECT_EQ(count_in_log("connected."), 3u) << linphonec_log();
}

TEST_F(LinphonecInterop, CallEndedByLinphonec)
{
    start_pavo_call({}, "30");
    ASSERT_TRUE(wait_for("connected.", 20000)) << linphonec_log() << pavo.log();
    // linphonec hangs up a call that is up on our side too.
    ASSERT_TRUE(wait_for_pavo("code=200 text=Connected.", 10000)) << pavo.log();
    command("terminate");
    ASSERT_EQ(finish_pavo_call(10000), 0) << output << linphonec_log();
    EXPECT_NE(output.find("event type=5 state=1 code=1 text=Call terminated.(other side hangup)"), std::string::npos)
        << output;
}

}  // namespace
