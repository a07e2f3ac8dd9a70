#include "engine/media/file_audio_device.h"
#include "engine/media/media_trace.h"
#include "engine/media/null_audio_device.h"
#include "engine/media/portaudio_audio_device.h"
#include "engine/media/wav_file.h"
#include "engine_harness.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace media_test;

namespace {

// Hands the microphone's audio straight back to the speaker.
class echo_transport : public audio_transport {
public:
    void RecordedDataIsAvailable(const int16_t* s, size_t n, int play, int rec) override
    {
        last.assign(s, s + n);
        play_delay = play;
        rec_delay = rec;
        rec_delays.push_back(rec);
        ++recorded;
    }
    void NeedMorePlayData(int16_t* s, size_t n) override
    {
        for (size_t i = 0; i < n; ++i)
            s[i] = i < last.size() ? last[i] : 0;
        ++played;
    }
    std::vector<int16_t> last;
    int play_delay = 0, rec_delay = 0;
    std::vector<int> rec_delays;
    int recorded = 0, played = 0;
};

}  // namespace

TEST(FileAudioDevice, WavInIsWavOutPacedByTheClock)
{
    auto clock = std::make_shared<manual_media_clock>();
    const std::string in = temp_path("dev_in.wav"), out = temp_path("dev_out.wav");
    const auto tone = make_tone(440, 5000, 8000);
    ASSERT_TRUE(wav_write(in, 8000, 1, tone));
    file_audio_device::options o;
    o.input_path = in;
    o.output_path = out;
    auto dev = std::make_shared<file_audio_device>(o, nullptr, clock);
    echo_transport t;
    ASSERT_NO_FATAL_FAILURE(start_both_ways(*dev, t));
    EXPECT_EQ(t.recorded, 0);  // nothing moves until the clock does
    ASSERT_TRUE(run_for(*clock, {dev.get()}, 500));
    EXPECT_EQ(t.recorded, 50);
    EXPECT_EQ(t.played, 50);
    // The file device's own figures: nothing waits between what it plays and what it
    // captures (a room, when it has one, holds all of an echo's delay).
    EXPECT_EQ(t.play_delay, 0);
    for (int rec : t.rec_delays)
        EXPECT_EQ(rec, 0);
    dev->Terminate();
    wav_audio heard;
    ASSERT_TRUE(wav_read(out, heard));
    ASSERT_EQ(heard.samples.size(), 4000u);
    EXPECT_TRUE(std::equal(heard.samples.begin(), heard.samples.end(), tone.begin()));
}

TEST(FileAudioDevice, ARoomEchoIsHeardAsTheSpeakerPlayedItDelayedAndDown)
{
    // A click played to the speaker every half second; the microphone (silent input)
    // hears it through a room 6 dB down at 60 ms, then the room's reflections, dying away.
    // The device's own figure is nothing: all of the echo's delay is the room's.
    auto clock = std::make_shared<manual_media_clock>();
    file_audio_device::options o;
    o.room = {-6, 60};
    auto dev = std::make_shared<file_audio_device>(o, nullptr, clock);
    EXPECT_EQ(dev->description(), "file device, room echo -6 dB at 60 ms");
    struct : audio_transport {
        std::vector<int16_t> heard;
        size_t played = 0;
        int figure = -1;
        void RecordedDataIsAvailable(const int16_t* s, size_t n, int play, int rec) override
        {
            heard.insert(heard.end(), s, s + n);
            figure = play + rec;
        }
        void NeedMorePlayData(int16_t* s, size_t n) override
        {
            for (size_t i = 0; i < n; ++i, ++played)
                s[i] = played % 4000 == 0 ? 16000 : 0;
        }
    } t;
    ASSERT_NO_FATAL_FAILURE(start_both_ways(*dev, t));
    ASSERT_TRUE(run_for(*clock, {dev.get()}, 1000));
    dev->Terminate();
    ASSERT_EQ(t.heard.size(), 8000u);
    EXPECT_EQ(t.figure, 0);
    for (size_t click : {size_t(0), size_t(4000)}) {
        SCOPED_TRACE(click);
        // Nothing before the direct sound, which is the click 6 dB down, 60 ms late.
        for (size_t i = click; i < click + 480; ++i)
            ASSERT_EQ(t.heard[i], 0) << i;
        EXPECT_NEAR(t.heard[click + 480], 8000, 20);
        // The reflections: 6 dB below the direct sound in all, most of it in the first
        // 100 ms, and nothing after 250 ms.
        double early = 0, late = 0;
        for (size_t i = click + 481; i < click + 480 + 800; ++i)
            early += double(t.heard[i]) * t.heard[i];
        for (size_t i = click + 480 + 800; i < click + 480 + 2000; ++i)
            late += double(t.heard[i]) * t.heard[i];
        EXPECT_NEAR(10 * std::log10((early + late) / (8000.0 * 8000.0)), -6.0, 1.0);
        EXPECT_LT(late, early / 10);
        for (size_t i = click + 480 + 2001; i < click + 4000; ++i)
            ASSERT_EQ(t.heard[i], 0) << i;
    }
    // Without a room the microphone hears nothing of the speaker: a headset.
    file_audio_device::options plain;
    EXPECT_EQ(file_audio_device(plain).description(), "file device, no room echo");
}

TEST(RoomEcho, ReadsLevelAndDelayAndRefusesTheRest)
{
    struct row {
        const char* text;
        bool ok;
        double level;
        int delay;
    } rows[] = {
        {"-6@40", true, -6, 40}, {"-6", true, -6, 40}, {"-12.5@120", true, -12.5, 120}, {"-20@20", true, -20, 20},
        {"-3@20", true, -3, 20}, {"-9@150", true, -9, 150}, {"-80@150", true, -80, 150}, {"-2.9@40", false, 0, 0},
        {"0@40", false, 0, 0}, {"3@40", false, 0, 0}, {"-6@19", false, 0, 0}, {"-6@151", false, 0, 0},
        {"-6@500", false, 0, 0}, {"-6@", false, 0, 0}, {"@40", false, 0, 0}, {"", false, 0, 0},
        {"loud", false, 0, 0}, {"-6@40ms", false, 0, 0}, {"-90@40", false, 0, 0}, {"nan@40", false, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        room_echo e;
        std::string why;
        EXPECT_EQ(room_echo::parse(r.text, &e, &why), r.ok) << why;
        if (r.ok) {
            EXPECT_EQ(e.level_db, r.level);
            EXPECT_EQ(e.delay_ms, r.delay);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(FileAudioDevice, RefusesWhatItCannotPlay)
{
    const std::string stereo = temp_path("stereo.wav");
    ASSERT_TRUE(wav_write(stereo, 8000, 2, std::vector<int16_t>(320, 1)));
    const std::string junk = temp_path("junk.wav");
    { std::ofstream(junk) << "RIFF....WAVEfmt nonsense"; }
    for (const std::string& path : {stereo, junk, temp_path("missing.wav")}) {
        file_audio_device::options o;
        o.input_path = path;
        file_audio_device dev(o);
        EXPECT_EQ(dev.Init(), -1) << path;
        EXPECT_FALSE(dev.error().empty());
    }
}

TEST(AudioDevice, InterruptionDuringACallStopsAndRestartsTheUnit)
{
    auto clock = std::make_shared<manual_media_clock>();
    auto session = std::make_shared<local_audio_session>();
    null_audio_device::options o;
    auto dev = std::make_shared<null_audio_device>(o, session, clock);
    ASSERT_EQ(dev->Init(), 0);
    // No call audio: an interruption changes nothing. It is told to the engine's trace, not
    // printed on the terminal.
    struct : trace_callback {
        std::string lines;
        void Print(int, const char* message, int length) override { lines.append(message, size_t(length)) += '\n'; }
    } trace;
    media_trace_set_filter(kTraceStateInfo);
    media_trace_set_callback(&trace);
    testing::internal::CaptureStdout();
    session->begin_interruption();
    session->end_interruption();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    media_trace_set_callback(nullptr);
    media_trace_set_filter(kTraceNone);
    EXPECT_EQ(trace.lines, "StopAudioDevice\nStartAudioDevice\n");
    EXPECT_FALSE(dev->unit_running());
    EXPECT_FALSE(dev->interrupted());
    EXPECT_EQ(session->activations(), 0);

    ASSERT_EQ(dev->InitPlayout(), 0);
    ASSERT_EQ(dev->StartPlayout(), 0);
    EXPECT_TRUE(session->play_and_record());
    EXPECT_TRUE(dev->unit_running());
    EXPECT_TRUE(session->active());
    ASSERT_TRUE(run_for(*clock, {dev.get()}, 40));

    testing::internal::CaptureStdout();
    session->begin_interruption();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(dev->unit_running());
    EXPECT_TRUE(dev->interrupted());
    EXPECT_FALSE(session->active());
    const uint64_t frozen = dev->blocks_processed();
    clock->advance_ms(100);
    EXPECT_EQ(dev->blocks_processed(), frozen);  // no audio while interrupted

    testing::internal::CaptureStdout();
    session->end_interruption();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(dev->unit_running());
    EXPECT_FALSE(dev->interrupted());
    EXPECT_TRUE(session->active());
    EXPECT_EQ(session->activations(), 2);
    EXPECT_TRUE(dev->Playing());  // the call's audio resumes with nothing asked of the engine
    ASSERT_TRUE(run_for(*clock, {dev.get()}, 40));
    EXPECT_EQ(dev->blocks_processed(), frozen + 4);
    dev->StopPlayout();
    EXPECT_FALSE(dev->unit_running());
}

TEST(AudioDevice, UnitRunsWhileEitherDirectionRuns)
{
    auto clock = std::make_shared<manual_media_clock>();
    auto dev = std::make_shared<null_audio_device>(null_audio_device::options{}, nullptr, clock);
    ASSERT_EQ(dev->Init(), 0);
    EXPECT_EQ(dev->StartRecording(), -1);  // not initialised for recording
    ASSERT_EQ(dev->InitRecording(), 0);
    ASSERT_EQ(dev->InitPlayout(), 0);
    ASSERT_EQ(dev->StartRecording(), 0);
    ASSERT_EQ(dev->StartPlayout(), 0);
    dev->StopRecording();
    EXPECT_TRUE(dev->unit_running());
    dev->StopPlayout();
    EXPECT_FALSE(dev->unit_running());
    EXPECT_EQ(dev->SetSpeakerVolume(256), -1);
    EXPECT_EQ(dev->SetSpeakerVolume(128), 0);
    EXPECT_EQ(dev->SpeakerVolume(), 128u);
}

TEST(PortAudioDevice, ReportsTheMissingSoundCard)
{
    // This machine has no sound card: PortAudio starts and finds no devices.
    portaudio_audio_device dev;
    const int result = dev.Init();
    EXPECT_TRUE(result == 0 || result == 2 || result == 4) << result;
    if (result == 2) {
        EXPECT_EQ(dev.InitRecording(), -1);
    }
    dev.Terminate();
}
