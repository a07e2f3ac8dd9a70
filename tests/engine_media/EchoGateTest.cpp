// The stages around the echo control: the rate doubling for 16 kHz processing, the
// linear echo stage, and the echo control built on it.
#include "engine/media/audio_processing.h"
#include "engine/media/double_talk_gate.h"
#include "engine/media/echo_control.h"
#include "engine/media/echo_suppressor.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/rate_doubling.h"
#include "engine/media/wav_file.h"
#include "engine_harness.h"
#include "support/SpeechLevels.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace media_test;

TEST(RateDoubling, TonesComeBackAsTheyWentAndTheImageStaysOut)
{
    for (double freq : {300.0, 1000.0, 3000.0}) {
        SCOPED_TRACE(freq);
        const auto tone = make_tone(freq, 10000, 1600);
        rate_doubling rd;
        std::vector<int16_t> wide(2 * tone.size()), back(tone.size());
        for (size_t pos = 0; pos < tone.size(); pos += 80) {
            rd.up(tone.data() + pos, 80, wide.data() + 2 * pos);
            rd.down(wide.data() + 2 * pos, 160, back.data() + pos);
        }
        // Same level at 16 kHz, the image at 16 kHz minus the tone far down.
        const size_t skip = 320;
        EXPECT_NEAR(tone_rms(wide.data() + skip, wide.size() - skip, freq, 16000),
                    tone_rms(tone.data() + skip / 2, tone.size() - skip / 2, freq), 10000 * 0.03);
        EXPECT_LT(tone_rms(wide.data() + skip, wide.size() - skip, 8000 - freq, 16000), 10000 * 0.01);
        // There and back: the tone a filter's length later (31 samples at 8 kHz), nearly exact.
        double worst = 0;
        for (size_t i = 100; i + 31 < tone.size(); ++i)
            worst = std::max(worst, std::abs(double(back[i + 31]) - tone[i]));
        EXPECT_LT(worst, 10000 * 0.04);
    }
}

namespace {

std::vector<int16_t> talker(const char* name, size_t length)
{
    wav_audio w;
    EXPECT_TRUE(wav_read(std::string(MEDIA_DATA_DIR) + "/" + name, w)) << name;
    std::vector<int16_t> out;
    while (!w.samples.empty() && out.size() < length)
        out.insert(out.end(), w.samples.begin(), w.samples.end());
    out.resize(length);
    return out;
}

// `talk` starting `late` samples later, as long as it was: silence, then its beginning.
std::vector<int16_t> starting_late(const std::vector<int16_t>& talk, size_t late)
{
    std::vector<int16_t> out(std::min(late, talk.size()), 0);
    out.insert(out.end(), talk.begin(), talk.end() - std::ptrdiff_t(out.size()));
    return out;
}

// What the microphone hears at sample `t` of `far` played into a room of impulse
// response `h` (room_echo::impulse_response).
double room_echo_at(const std::vector<float>& h, const std::vector<int16_t>& far, size_t t)
{
    double s = 0;
    for (size_t k = 0; k < h.size() && k <= t; ++k)
        if (h[k] != 0)
            s += h[k] * far[t - k];
    return s;
}

// A room: what the speaker played, `delay` samples later, 10 dB down, and a reflection
// (`level` 0: no room, a headset).
struct room {
    size_t delay = 400;
    double level = 0.316;
    double echo(const std::vector<int16_t>& played, size_t t) const
    {
        double s = 0;
        if (t >= delay && t - delay < played.size())
            s += level * played[t - delay];
        if (t >= delay + 240 && t - delay - 240 < played.size())
            s -= 0.38 * level * played[t - delay - 240];
        return s;
    }
};

struct run_result {
    double mic = 0, out = 0;  // energy in and out over the measured blocks
};

// Runs the gate block by block from `from` to `to` seconds: the far end plays `far`, the
// microphone hears the room's echo plus `near` (null: silence). The device's figure is
// `figure_ms`.
run_result run(double_talk_gate& gate, const std::vector<int16_t>& far, const std::vector<int16_t>* near,
               const room& r, double from, double to, double measure_from, int figure_ms = 40)
{
    run_result res;
    for (size_t pos = size_t(from * 8000); pos + 80 <= size_t(to * 8000); pos += 80) {
        int16_t mic[80];
        for (size_t i = 0; i < 80; ++i) {
            const double s = r.echo(far, pos + i) + (near ? (*near)[pos + i] : 0);
            mic[i] = int16_t(std::clamp(std::lround(s), -32768L, 32767L));
        }
        const double before = rms(mic, 80);
        gate.capture(mic, figure_ms);
        gate.render(far.data() + pos);
        if (pos < size_t(measure_from * 8000))
            continue;
        res.mic += before * before;
        res.out += rms(mic, 80) * rms(mic, 80);
    }
    return res;
}

double db(double ratio)
{
    return 10 * std::log10(ratio);
}

}  // namespace

TEST(LinearEchoStage, LearnsTheEchoWhileOnlyTheFarEndTalks)
{
    const auto far = talker("talker_b.wav", 8000 * 12);
    double_talk_gate gate;
    const auto r = run(gate, far, nullptr, room{}, 0, 12, 6);
    std::printf("echo taken out by the linear stage: %.1f dB (its own figure %.1f dB), heard %d, converged at %.2f s\n",
                db(r.mic / r.out), gate.erle_db(), int(gate.path()), gate.converged_at_s());
    EXPECT_GT(db(r.mic / r.out), 25.0);
    EXPECT_EQ(gate.path(), double_talk_gate::coupling::heard);
    EXPECT_TRUE(gate.converged());
    EXPECT_LT(gate.converged_at_s(), 2.0);
}

namespace {

// Both talk from the first moment in a room 6 dB down at 40 ms with its reflections: the
// echo the linear stage leaves (its output less our voice) against the echo, over the
// seconds from `from` to the end, and the blocks where our voice came out within 1 dB.
struct through_double_talk {
    double left_db = 0;
    int near_kept = 0, blocks = 0;
};

through_double_talk both_from_the_start(const std::vector<int16_t>& near, const std::vector<int16_t>& far, double from)
{
    const auto h = room_echo{-6, 40}.impulse_response();
    double_talk_gate gate;
    through_double_talk t;
    double echo = 0, left = 0;
    for (size_t pos = 0; pos + 80 <= far.size(); pos += 80) {
        int16_t mic[80];
        double heard[80];
        for (size_t i = 0; i < 80; ++i) {
            const size_t at = pos + i;
            heard[i] = room_echo_at(h, far, at);
            mic[i] = int16_t(std::clamp(std::lround(heard[i] + near[at]), -32768L, 32767L));
        }
        gate.capture(mic, 0);  // the file device's figure: all of the delay is the room's
        gate.render(far.data() + pos);
        if (pos < size_t(from * 8000))
            continue;
        double said = 0, diff = 0;
        for (size_t i = 0; i < 80; ++i) {
            echo += heard[i] * heard[i];
            const double r = mic[i] - near[pos + i];
            left += r * r;
            said += double(near[pos + i]) * near[pos + i];
            diff += r * r;
        }
        if (said > 80.0 * 1000 * 1000) {
            ++t.blocks;
            t.near_kept += diff < said * 0.26;  // what is left of the echo at least 6 dB under our voice
        }
    }
    t.left_db = db(echo / std::max(left, 1.0));
    return t;
}

}  // namespace

TEST(LinearEchoStage, EveryEchoPathFromThePlayoutOnIsLearnt)
{
    // The model starts a little before the moment the device says the speaker's sound can
    // first reach the microphone, and reaches 280 ms on: an echo right at that moment (a
    // microphone by the speaker), and one near the model's end, are learnt as well as a
    // room's. (When every device gave the same figure, the model began 31 ms after
    // playout on any of them, and missed a laptop's echo altogether.)
    const auto far = talker("talker_b.wav", 8000 * 10);
    const struct {
        int figure_ms, direct_ms;
    } rows[] = {{0, 20}, {0, 25}, {40, 40}, {40, 46}, {100, 100}, {100, 300}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.figure_ms) + " ms figure, echo at " + std::to_string(row.direct_ms) + " ms");
        double_talk_gate gate;
        room r;
        r.delay = size_t(row.direct_ms) * 8;
        const auto got = run(gate, far, nullptr, r, 0, 10, 5, row.figure_ms);
        std::printf("device's figure %d ms, echo at %d ms: %.1f dB taken out from 5 s\n", row.figure_ms, row.direct_ms,
                    db(got.mic / got.out));
        EXPECT_GT(db(got.mic / got.out), 20.0);
        EXPECT_EQ(gate.path(), double_talk_gate::coupling::heard);
    }
}

TEST(LinearEchoStage, LearnsThroughDoubleTalkWithoutLearningOurVoice)
{
    // Nothing learnt yet and both talk from the first moment: the steps follow, per band,
    // the model's own uncertainty against what the microphone holds, so our voice slows the
    // learning without stopping it, and the model never fits our voice (an NLMS step
    // normalized by the far end alone made it fit our voice and blow up).
    const auto far = talker("talker_b.wav", 8000 * 24);
    const auto near = talker("talker_a.wav", 8000 * 24);
    const auto early = both_from_the_start(near, far, 2), late = both_from_the_start(near, far, 12);
    std::printf("both from the start: echo %.1f dB down from 2 s, %.1f dB from 12 s; our voice kept in %d of %d "
                "blocks\n",
                early.left_db, late.left_db, early.near_kept, early.blocks);
    EXPECT_GT(early.left_db, 10.0);
    EXPECT_GT(late.left_db, 17.0);
    ASSERT_GT(early.blocks, 500);
    EXPECT_GT(early.near_kept, early.blocks * 95 / 100);
}

TEST(LinearEchoStage, AnEchoPathThatMovesIsLearntAgain)
{
    // The echo jumps 30 ms later (the device changed): the old model no longer fits, and
    // the model learns the new path.
    const auto far = talker("talker_b.wav", 8000 * 20);
    double_talk_gate gate;
    run(gate, far, nullptr, room{}, 0, 8, 8);
    ASSERT_TRUE(gate.converged());
    room moved;
    moved.delay = 640;
    run(gate, far, nullptr, moved, 8, 16, 8);
    const auto settled = run(gate, far, nullptr, moved, 16, 20, 16);
    std::printf("echo path moved: then the echo %.1f dB down\n", db(settled.mic / settled.out));
    EXPECT_GT(db(settled.mic / settled.out), 15.0);
}

namespace {

// The microphone path of a call on speakers: `aec` on the full canceller, the far end alone
// for 6 s and then both for 14 s. The share of our words' 10 ms blocks (within 20 dB of
// our loudest, the far end talking too) that come out more than 10 dB down, and the echo
// left over the far end's first 6 s (its last 2 s), dB below the far end.
struct processed {
    double words_down = 100, echo_db = 0;
};

processed speakers(aec_config aec)
{
    audio_processing apm;
    EXPECT_EQ(apm.SetAecConfig(aec), 0);
    EXPECT_EQ(apm.SetEcStatus(true, kEcAec), 0);
    const auto far = talker("talker_b.wav", 8000 * 20);
    auto near = talker("talker_a.wav", 8000 * 20);
    std::fill(near.begin(), near.begin() + 8000 * 6, int16_t{0});
    double peak = 0;
    for (size_t pos = 0; pos + 80 <= near.size(); pos += 80)
        peak = std::max(peak, rms(near.data() + pos, 80));
    const room r;
    processed p;
    int words = 0, down = 0;
    double far_energy = 0, echo_energy = 0;
    std::vector<int16_t> out(far.size());
    for (size_t pos = 0; pos + 80 <= far.size(); pos += 80) {
        int16_t mic[80];
        for (size_t i = 0; i < 80; ++i)
            mic[i] = int16_t(std::clamp(std::lround(r.echo(far, pos + i) + near[pos + i]), -32768L, 32767L));
        EXPECT_EQ(apm.process_capture(mic, 80, 40, nullptr), 0);
        EXPECT_EQ(apm.analyze_render(far.data() + pos, 80), 0);
        std::copy(mic, mic + 80, out.begin() + long(pos));
    }
    // What went out for each block, as late as the echo control holds it.
    const size_t late = apm.capture_latency();
    for (size_t pos = 0; pos + late + 80 <= far.size(); pos += 80) {
        const int16_t* sent = out.data() + pos + late;
        if (pos >= 8000 * 4 && pos < 8000 * 6) {
            far_energy += rms(far.data() + pos, 80) * rms(far.data() + pos, 80);
            echo_energy += rms(sent, 80) * rms(sent, 80);
        }
        const double said = rms(near.data() + pos, 80);
        if (pos >= 8000 * 6 && said > peak / 10 && rms(far.data() + pos, 80) > 300) {
            ++words;
            down += rms(sent, 80) < said / 3.16;
        }
    }
    p.words_down = words > 0 ? 100.0 * down / words : 100;
    p.echo_db = db(far_energy / std::max(echo_energy, 1.0));
    return p;
}

// `near` as a headset's microphone (it hears nothing of `far`) through `gate`, from sample
// `from` to `to`: how many of its samples the stage changed.
size_t changed_on_a_headset(double_talk_gate& gate, const std::vector<int16_t>& near, const std::vector<int16_t>& far,
                            size_t from, size_t to)
{
    size_t changed = 0;
    for (size_t pos = from; pos + 80 <= std::min(to, near.size()); pos += 80) {
        int16_t mic[80];
        std::copy(near.begin() + long(pos), near.begin() + long(pos) + 80, mic);
        gate.capture(mic, 40);
        gate.render(far.data() + pos);
        for (size_t i = 0; i < 80; ++i)
            changed += std::abs(mic[i] - near[pos + i]) > 1;
    }
    return changed;
}

}  // namespace

TEST(EchoControl, OurWordsStayWhileBothTalkAndTheEchoStaysOut)
{
    // The far end alone for 6 s, then both for 14 s: the suppressor takes out per band only
    // what the linear stage may have left, and our words keep their level where the
    // library's canceller (its suppressor cannot tell our voice from its own leftover
    // echo) took them by the dozen.
    aec_config library;
    library.suppression = kAecSuppressionLow;
    ASSERT_EQ(kSpeakerEchoControl.aec.canceller, kCancellerOurs);
    const processed ours = speakers(kSpeakerEchoControl.aec), theirs = speakers(library);
    std::printf("words more than 10 dB down while both talk: %.1f %% with ours, %.1f %% with the library's canceller; "
                "echo %.1f dB and %.1f dB below the far end\n",
                ours.words_down, theirs.words_down, ours.echo_db, theirs.echo_db);
    EXPECT_LT(ours.words_down, 5.0);
    EXPECT_LT(ours.words_down, theirs.words_down);
    EXPECT_GT(ours.echo_db, 30.0);
}

TEST(LinearEchoStage, AHeadsetsMicrophoneHearsNoEchoAndIsLeftAsItIs)
{
    // Both talk, and the microphone never hears the speaker: no model is taken, once the
    // far end has talked alone into the silent microphone for a second (over our pauses)
    // none is heard, and the block comes out as it went in.
    const auto far = talker("talker_b.wav", 8000 * 10);
    const auto near = talker("talker_a.wav", 8000 * 10);
    double_talk_gate gate;
    size_t changed = changed_on_a_headset(gate, near, far, 0, 8000 * 2 + 80);
    EXPECT_EQ(gate.path(), double_talk_gate::coupling::unknown);
    changed += changed_on_a_headset(gate, near, far, 8000 * 2 + 80, near.size());
    EXPECT_EQ(gate.path(), double_talk_gate::coupling::none);
    EXPECT_GT(gate.far_seconds(), 3.0);
    EXPECT_FALSE(gate.converged());
    EXPECT_EQ(changed, 0u);
}

TEST(LinearEchoStage, AFarEndThatPlaysOurVoiceBackIsNoEchoOnAHeadset)
{
    // An echo service, or a far end on speakers without echo control: what the speaker
    // plays is what we said a round trip ago. A headset's microphone hears only us, and no
    // echo path may be taken from our voice fitting its own past for a moment (the
    // canceller's suppressor would then take our words again). The recording is what
    // baresip played back to us over AMR in such a call, on the file device's clock.
    wav_audio played_back;
    ASSERT_TRUE(wav_read(std::string(MEDIA_DATA_DIR) + "/talker_a_played_back.wav", played_back));
    const auto voice = talker("talker_a.wav", played_back.samples.size());
    // No echo is concluded only once the far end has talked alone into the silent
    // microphone for a second: one that replays us within 100 ms is seldom alone in our
    // pauses for that long, and the stage then says nothing either way.
    struct row {
        std::string what;
        std::vector<int16_t> far;
        double_talk_gate::coupling at_end;
    };
    std::vector<row> rows = {{"baresip", played_back.samples, double_talk_gate::coupling::none}};
    for (size_t round_trip_ms : {100, 220, 340}) {
        std::vector<int16_t> far(voice.size(), 0);
        for (size_t t = round_trip_ms * 8; t < far.size(); ++t)
            far[t] = int16_t(0.7 * voice[t - round_trip_ms * 8]);
        rows.push_back({"our voice back after " + std::to_string(round_trip_ms) + " ms", far,
                        round_trip_ms > 100 ? double_talk_gate::coupling::none : double_talk_gate::coupling::unknown});
    }
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        double_talk_gate gate;
        bool heard = false;
        for (size_t pos = 0; pos + 80 <= voice.size(); pos += 80) {
            int16_t mic[80];
            std::copy(voice.begin() + long(pos), voice.begin() + long(pos) + 80, mic);
            gate.capture(mic, 0);  // the file device's figure
            gate.render(r.far.data() + pos);
            heard = heard || gate.path() == double_talk_gate::coupling::heard;
        }
        // Until an echo is heard the microphone goes out as it is.
        EXPECT_FALSE(heard);
        EXPECT_EQ(gate.path(), r.at_end);
    }
}

TEST(LinearEchoStage, AModelLearntBeforeDoubleTalkKeepsTheEchoDownThroughIt)
{
    // A room 6 dB down at 40 ms with its reflections: the far end alone for 5 s, then both
    // talk. While both talk, the background fits some of our voice and takes out as much
    // of the microphone as a good model would for a moment; taking its place, it left the
    // echo only 4 to 9 dB down for the rest of the double talk (and the gate that trusts
    // it took our words with it).
    const auto far = talker("talker_b.wav", 8000 * 23);
    auto near = talker("talker_a.wav", 8000 * 23);
    std::fill(near.begin(), near.begin() + 8000 * 5, int16_t{0});
    const auto h = room_echo{-6, 40}.impulse_response();
    double_talk_gate gate;
    double echo = 0, left = 0;
    for (size_t pos = 0; pos + 80 <= far.size(); pos += 80) {
        int16_t mic[80];
        double heard[80];
        for (size_t i = 0; i < 80; ++i) {
            const size_t t = pos + i;
            heard[i] = room_echo_at(h, far, t);
            mic[i] = int16_t(std::clamp(std::lround(heard[i] + near[t]), -32768L, 32767L));
        }
        gate.capture(mic, 0);
        gate.render(far.data() + pos);
        if (pos < 8000 * 8)
            continue;  // the last 15 s of double talk
        for (size_t i = 0; i < 80; ++i) {
            echo += heard[i] * heard[i];
            const double r = mic[i] - near[pos + i];  // what the linear stage left of the echo
            left += r * r;
        }
    }
    std::printf("echo left while both talk: %.1f dB down\n", db(echo / left));
    EXPECT_TRUE(gate.converged());
    EXPECT_GT(db(echo / left), 20.0);
}

TEST(LinearEchoStage, AnEchoPathThatGoesAwayIsMeasuredAfresh)
{
    // A headset plugged in mid-call: the microphone hears our voice and no echo; the model
    // explains nothing any more, the path is measured afresh, and after some seconds of
    // the far end none is heard (the suppressor then takes nothing out).
    const auto far = talker("talker_b.wav", 8000 * 18);
    const auto near = talker("talker_a.wav", 8000 * 18);
    double_talk_gate gate;
    run(gate, far, nullptr, room{}, 0, 6, 6);
    ASSERT_TRUE(gate.converged());
    ASSERT_EQ(gate.path(), double_talk_gate::coupling::heard);
    EXPECT_NEAR(gate.path_delay_ms(), 50, 3);
    EXPECT_NEAR(gate.path_gain_db(), -9.4, 2);
    room gone;
    gone.level = 0;
    run(gate, far, &near, gone, 6, 10, 10);
    EXPECT_NE(gate.path(), double_talk_gate::coupling::heard);
    EXPECT_FALSE(gate.converged());
    run(gate, far, &near, gone, 10, 18, 18);
    EXPECT_EQ(gate.path(), double_talk_gate::coupling::none);
    float left = 0;
    for (size_t k = 0; k < double_talk_gate::kBins; ++k)
        left += gate.residual_echo()[k];
    EXPECT_EQ(left, 0.0f);
}

namespace {

// The microphone path of a call in speaker mode with the engine's setting, no gain control
// or noise suppression: the far end talks `far`, the microphone hears `near` and the room's
// echo; what goes out.
std::vector<int16_t> speaker_mode(const std::vector<int16_t>& near, const std::vector<int16_t>& far, room_echo echo,
                                  const aec_config& aec = kSpeakerEchoControl.aec)
{
    audio_processing apm;
    EXPECT_EQ(apm.SetAecConfig(aec), 0);
    EXPECT_EQ(apm.SetEcStatus(true, kEcAec), 0);
    const auto h = echo.impulse_response();
    std::vector<int16_t> out(near.size());
    for (size_t pos = 0; pos + 80 <= near.size(); pos += 80) {
        int16_t mic[80];
        for (size_t i = 0; i < 80; ++i) {
            const size_t t = pos + i;
            const double s = near[t] + room_echo_at(h, far, t);
            mic[i] = int16_t(std::clamp(std::lround(s), -32768L, 32767L));
        }
        // The file device's figure: nothing between what it plays and what it hears.
        EXPECT_EQ(apm.process_capture(mic, 80, 0, nullptr), 0);
        EXPECT_EQ(apm.analyze_render(far.data() + pos, 80), 0);
        std::copy(mic, mic + 80, out.begin() + long(pos));
    }
    return out;
}

}  // namespace

TEST(EchoControl, WithoutAnEchoOurVoiceGoesOutAsItWas)
{
    // A headset in speaker mode, both talking: the library's suppressor took our words for
    // echo whenever the far end talked. Now nothing is taken: what goes out is the
    // microphone, as late as the suppressor's output would be.
    const auto far = talker("talker_b.wav", 8000 * 8);
    const auto near = talker("talker_a.wav", 8000 * 8);
    const auto out = speaker_mode(near, far, {});
    constexpr size_t kLate = echo_suppressor::kLatency;
    size_t changed = 0;
    for (size_t t = kLate; t < out.size(); ++t)
        changed += out[t] != near[t - kLate];
    EXPECT_EQ(changed, 0u);
}

TEST(EchoControl, ARoomsEchoIsTakenOutFromTheFirstSecond)
{
    // The far end alone in a room 6 dB down at 40 ms: the suppressor takes out what the
    // model makes of the echo from its first words, and the echo is far down from the
    // first second (the figures of a whole call are bench/echo_control's).
    const auto far = talker("talker_b.wav", 8000 * 8);
    const std::vector<int16_t> silent(far.size(), 0);
    const auto out = speaker_mode(silent, far, {-6, 40});
    const auto level = [](const std::vector<int16_t>& v, double from, double to) {
        return rms(v.data() + size_t(from * 8000), size_t((to - from) * 8000));
    };
    const double from_1s = 20 * std::log10(level(far, 1, 8) / std::max(level(out, 1, 8), 1.0));
    const double from_6s = 20 * std::log10(level(far, 6, 8) / std::max(level(out, 6, 8), 1.0));
    std::printf("echo below the far end: %.1f dB from 1 s, %.1f dB from 6 s\n", from_1s, from_6s);
    EXPECT_GT(from_1s, 30.0);
    EXPECT_GT(from_6s, 35.0);
}

namespace {

// The far end's echo in its first second of speech (from its first 20 ms within 30 dB of
// its loudest), dB below that second of its speech, `late` samples later in `out`.
double first_second_db(const std::vector<int16_t>& far, const std::vector<int16_t>& out, size_t late)
{
    double peak = 0;
    for (size_t pos = 0; pos + 160 <= far.size(); pos += 160)
        peak = std::max(peak, rms(far.data() + pos, 160));
    size_t start = 0;
    while (start + 160 <= far.size() && rms(far.data() + start, 160) < peak / 31.6)
        start += 160;
    const double said = rms(far.data() + start, 8000), back = rms(out.data() + start + late, 8000);
    return 20 * std::log10(said / std::max(back, 1.0));
}

// How far below the far end its echo went out from 1 s on, dB.
double from_one_second_db(const std::vector<int16_t>& far, const std::vector<int16_t>& out)
{
    return 20 * std::log10(rms(far.data() + 8000, far.size() - 8000)
                           / std::max(rms(out.data() + 8000, out.size() - 8000), 1.0));
}

// A talker `db` louder than as given (below 0: quieter).
std::vector<int16_t> at_level(const std::vector<int16_t>& talk, double db)
{
    std::vector<int16_t> out(talk.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(std::lround(talk[i] * std::pow(10.0, db / 20)));
    return out;
}

// One of the talkers espeak-ng speaks at build time, looped to `seconds` (cut to them when
// longer); empty where the build made none.
std::vector<int16_t> spoken_talker(const char* name, size_t seconds)
{
    wav_audio spoken;
    if (!wav_read(std::string(SPOKEN_DIR) + "/" + name, spoken) || spoken.samples.empty())
        return {};
    std::vector<int16_t> far;
    while (far.size() < 8000 * seconds)
        far.insert(far.end(), spoken.samples.begin(), spoken.samples.end());
    far.resize(8000 * seconds);
    return far;
}

}  // namespace

TEST(LinearEchoStage, SpokenTalkersOnAHeadsetAreLeftAsTheyAre)
{
    // espeak-ng's Chinese man and English man, each way round, both talking from the first
    // moment on a headset. Now and then the background fits our voice to the far end's by
    // chance and takes a few dB of it out: no such fit may be taken for an echo path and
    // take our words out (a model taken at 4.5 dB past the far end's first second changed
    // 2.3 s of the Chinese man's 23).
    const std::pair<const char*, const char*> pairs[] = {{"talker_zh.wav", "talker_en.wav"},
                                                        {"talker_en.wav", "talker_zh.wav"}};
    for (const auto& [near_name, far_name] : pairs) {
        SCOPED_TRACE(std::string(near_name) + " near, " + far_name + " far");
        const auto near = spoken_talker(near_name, 23), far = spoken_talker(far_name, 23);
        if (near.empty() || far.empty())
            GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
        double_talk_gate gate;
        const size_t changed = changed_on_a_headset(gate, near, far, 0, near.size());
        std::printf("%s near, %s far: %zu samples changed\n", near_name, far_name, changed);
        EXPECT_EQ(changed, 0u);
    }
}

TEST(EchoControl, EveryRoomsEchoIsDownFromTheFarEndsFirstSecond)
{
    // The far end alone by a microphone right at its speakers (3 dB down at 20 ms), in a
    // laptop's room (6 dB down at 25 ms), a room 6 dB down at 40 ms, a weaker one 12 dB
    // down at 80 ms and a large one 9 dB down at 150 ms: its first words are not heard back
    // while the model is still learning the path (they came back 11 to 17 dB down, and 3 dB
    // in the large room, whose echo came after the protection had ended), and from then on
    // the echo stays far down.
    const auto far = talker("talker_b.wav", 8000 * 8);
    const std::vector<int16_t> silent(far.size(), 0);
    for (const room_echo room : {room_echo{-3, 20}, room_echo{-6, 25}, room_echo{-6, 40}, room_echo{-12, 80},
                                 room_echo{-9, 150}}) {
        SCOPED_TRACE(room.describe());
        const auto out = speaker_mode(silent, far, room);
        const double first = first_second_db(far, out, echo_suppressor::kLatency);
        const double from_1s = from_one_second_db(far, out);
        std::printf("%s: echo %.1f dB below the far end's first second, %.1f dB from 1 s\n", room.describe().c_str(),
                    first, from_1s);
        EXPECT_GT(first, 25.0);
        EXPECT_GT(from_1s, 30.0);
    }
}

TEST(EchoControl, ALargeRoomsEchoOfASpokenFarEndIsLearntAcrossItsPauses)
{
    // espeak-ng's English man alone in a large room (9 dB down at 150 ms): where he pauses
    // and talks again, his echo comes 140 ms after the model hears him talk. A model that
    // made an echo for longer than 100 ms of him talking without the microphone hearing
    // any was dropped as one that fits our voice played back; each restart threw the room
    // away, with the first words' protection, and his echo came back 16 dB down in his
    // first second and 21 dB from 1 s.
    std::vector<int16_t> far = spoken_talker("talker_en.wav", 10);
    if (far.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    const std::vector<int16_t> silent(far.size(), 0);
    const auto out = speaker_mode(silent, far, {-9, 150});
    const double first = first_second_db(far, out, echo_suppressor::kLatency);
    const double from_1s = from_one_second_db(far, out);
    std::printf("echo %.1f dB below the far end's first second, %.1f dB from 1 s\n", first, from_1s);
    EXPECT_GT(first, 20.0);
    EXPECT_GT(from_1s, 30.0);
}

TEST(EchoControl, AFarEndThatStartsQuietlyKeepsItsFirstSecondDownInALargeRoom)
{
    // espeak-ng's Chinese man alone in a large room (9 dB down at 150 ms): he starts
    // quietly, so the echo seen of his first blocks is weak, and the echo of his first loud
    // syllable comes 150 ms after it. Measured against that loud block before its own echo
    // had come and been seen, it stood 6 dB above the echo seen so far, was taken for our
    // voice, and the first words' protection let it through: his first second came back
    // 17 dB down. Waiting for that block's echo only once a model was taken still let three
    // blocks through (20 dB): the model is taken 30 ms after the echo of his loud syllable
    // begins, but the one still learning already takes half the microphone out (now 32 dB).
    const std::vector<int16_t> far = spoken_talker("talker_zh.wav", 4);
    if (far.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    const std::vector<int16_t> silent(far.size(), 0);
    const auto out = speaker_mode(silent, far, {-9, 150});
    const double first = first_second_db(far, out, echo_suppressor::kLatency);
    std::printf("echo %.1f dB below the far end's first second\n", first);
    EXPECT_GT(first, 30.0);
}

TEST(EchoControl, AFarEndAloneKeepsItsEchoDownWhileTheModelIsStillLearning)
{
    // espeak-ng's Chinese man alone in every room. The first words' protection ended after
    // his first second, whatever the model had learnt by then: in the next second it takes
    // the path only 5 to 13 dB down, and the suppressor, held to the model's estimate, let
    // the echo of his loud syllables through (30 dB down over his 1 s to 3 s in -3@20 and
    // -6@25; linphonec heard itself 21 to 23 dB down there in -3@20 and -9@150). While the
    // microphone has held nothing but his echo, the protection now lasts his first two
    // seconds.
    const std::vector<int16_t> far = spoken_talker("talker_zh.wav", 4);
    if (far.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    const std::vector<int16_t> silent(far.size(), 0);
    constexpr size_t kLate = echo_suppressor::kLatency;
    for (const room_echo room : {room_echo{-3, 20}, room_echo{-6, 25}, room_echo{-6, 40}, room_echo{-12, 80},
                                 room_echo{-9, 150}}) {
        SCOPED_TRACE(room.describe());
        const auto out = speaker_mode(silent, far, room);
        const double next = 20 * std::log10(rms(far.data() + 8000, 8000 * 2)
                                            / std::max(rms(out.data() + 8000 + kLate, 8000 * 2), 1.0));
        std::printf("%s: echo %.1f dB below the far end from 1 s to 3 s\n", room.describe().c_str(), next);
        EXPECT_GT(next, 34.0);
    }
}

TEST(EchoControl, TheEchoOfSyllablesAYoungModelHasNotLearntIsNoVoiceOfOurs)
{
    // espeak-ng's German man alone, his level as spoken and 10 dB down, in every room. The
    // model is taken in his first syllable, and the echo of his next loud ones stands
    // well above what it makes of them and above what the stage was measured to leave: the
    // first words' protection took those bands for our voice, and right by the microphone
    // (3 dB down at 20 ms) his first second came back 17 to 19 dB down (16 dB on the wire,
    // after the send chain and G.729). The microphone there follows him at the room's delay
    // as an echo alone does (their coherence 0.92 to 0.98): our voice would have lowered it.
    const std::vector<int16_t> spoken = spoken_talker("talker_de.wav", 4);
    if (spoken.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    const std::vector<int16_t> silent(spoken.size(), 0);
    for (const double level : {0.0, -5.0, -10.0})
        for (const room_echo room : {room_echo{-3, 20}, room_echo{-6, 25}, room_echo{-6, 40}, room_echo{-12, 80},
                                     room_echo{-9, 150}}) {
            SCOPED_TRACE(room.describe() + ", far end " + std::to_string(int(level)) + " dB");
            const auto far = at_level(spoken, level);
            const auto out = speaker_mode(silent, far, room);
            const double first = first_second_db(far, out, echo_suppressor::kLatency);
            std::printf("%s, far end %+.0f dB: echo %.1f dB below its first second\n", room.describe().c_str(), level,
                        first);
            EXPECT_GT(first, 20.0);
        }
}

TEST(EchoControl, AFarEndAsACallPlayedItKeepsItsProtectionUnderItsSecondWordInALargeRoom)
{
    // espeak-ng's Chinese man as our engine played him in a call from linphonec (its first
    // 4 s), alone in a large room (9 dB down at 150 ms). In about one call in eight the far
    // end comes 10 ms earlier than in the others, and the model still learning misses, by a
    // fraction of a dB, the block at the end of his first word that would have set the count
    // of blocks "heard into a silent microphone" back. That count piled up across his words
    // and ended the first words' protection for 150 ms under the onset of his second word,
    // whose echo went out 12 to 22 dB down (1.2 to 1.4 s). The protection now ends only on
    // such blocks in a row.
    wav_audio played;
    ASSERT_TRUE(wav_read(std::string(MEDIA_DATA_DIR) + "/talker_zh_as_a_call_played_it.wav", played));
    const std::vector<int16_t>& far = played.samples;
    ASSERT_GE(far.size(), size_t(8000 * 3));
    const std::vector<int16_t> silent(far.size(), 0);
    constexpr size_t kLate = echo_suppressor::kLatency;
    const auto out = speaker_mode(silent, far, {-9, 150});
    double worst = 200;
    int judged = 0;
    for (size_t at = 8000; at + 800 <= 8000 * 3; at += 800) {
        const double said = rms(far.data() + at, 800);
        if (20 * std::log10(said + 1) < 50)
            continue; // a pause of his
        ++judged;
        worst = std::min(worst, 20 * std::log10(said / std::max(rms(out.data() + at + kLate, 800), 1.0)));
    }
    std::printf("echo %.1f dB below the far end at worst over 100 ms from 1 s to 3 s (%d judged)\n", worst, judged);
    ASSERT_GE(judged, 10) << "he talks through most of those two seconds";
    EXPECT_GT(worst, 27.0);
}

TEST(EchoControl, AWeakEchoUnderDoubleTalkIsNeverJudgedAbsent)
{
    // Both talk from the first moment in a room 12 dB down at 80 ms: our voice over so weak
    // an echo never lets the model take 10 dB of the microphone out, and "no echo" was
    // concluded after 3 s of the far end talking; the suppressor was then given nothing to
    // take out, and the far end heard itself 6 to 11 dB down for seconds. No echo is
    // concluded only from the far end talking alone into a silent microphone, and in our
    // pauses the echo stays down.
    const auto far = talker("talker_b.wav", 8000 * 16);
    auto near = talker("talker_a.wav", 8000 * 16);
    // For the first 5 s we talk on without a pause (our recording over itself, a little
    // later and down).
    for (size_t t = 8000 * 5; t-- > 3000;)
        near[t] = int16_t(std::clamp(near[t] + near[t - 3000] / 2, -32768, 32767));
    audio_processing apm;
    ASSERT_EQ(apm.SetAecConfig(kSpeakerEchoControl.aec), 0);
    ASSERT_EQ(apm.SetEcStatus(true, kEcAec), 0);
    const auto h = room_echo{-12, 80}.impulse_response();
    std::vector<int16_t> out(near.size());
    bool judged_absent = false;
    for (size_t pos = 0; pos + 80 <= near.size(); pos += 80) {
        int16_t mic[80];
        for (size_t i = 0; i < 80; ++i)
            mic[i] = int16_t(std::clamp(std::lround(near[pos + i] + room_echo_at(h, far, pos + i)), -32768L, 32767L));
        ASSERT_EQ(apm.process_capture(mic, 80, 0, nullptr), 0);
        ASSERT_EQ(apm.analyze_render(far.data() + pos, 80), 0);
        std::copy(mic, mic + 80, out.begin() + long(pos));
        judged_absent = judged_absent || apm.echo().path == double_talk_gate::coupling::none;
    }
    EXPECT_FALSE(judged_absent);
    // Our pauses from 2 s on: 60 ms either side of a block in which we are silent, and the
    // far end talks.
    double near_peak = 0;
    for (size_t pos = 0; pos + 80 <= near.size(); pos += 80)
        near_peak = std::max(near_peak, rms(near.data() + pos, 80));
    constexpr size_t kLate = echo_suppressor::kLatency;
    double far_energy = 0, left = 0;
    for (size_t pos = 8000 * 2; pos + 560 + kLate <= near.size(); pos += 80) {
        bool silent = true;
        for (size_t at = pos - 480; at <= pos + 480 && silent; at += 80)
            silent = rms(near.data() + at, 80) < near_peak / 100;
        if (!silent || rms(far.data() + pos, 80) < 300)
            continue;
        far_energy += rms(far.data() + pos, 80) * rms(far.data() + pos, 80);
        left += rms(out.data() + pos + kLate, 80) * rms(out.data() + pos + kLate, 80);
    }
    ASSERT_GT(far_energy, 0.0) << "no pauses of ours while the far end talked";
    std::printf("echo in our pauses while both talk: %.1f dB below the far end\n", db(far_energy / std::max(left, 1.0)));
    EXPECT_GT(db(far_energy / std::max(left, 1.0)), 25.0);
}

namespace {

// The microphone path of a call in speaker mode as the call sets it up with the echo
// control `ec`: the echo control, then noise suppression in its mode, the gain control
// and the voice detection. The far end talks `far`, the microphone hears `near` and the
// room's echo (none: a headset); what goes out.
void set_up_send_chain(audio_processing& apm, const echo_control& ec)
{
    EXPECT_EQ(apm.SetAecConfig(ec.aec), 0);
    EXPECT_EQ(apm.SetEcStatus(ec.on, ec.mode), 0);
    EXPECT_EQ(apm.SetAgcConfig(call_gain_control()), 0);
    EXPECT_EQ(apm.SetAgcStatus(true, kAgcAdaptiveDigital), 0);
    EXPECT_EQ(apm.SetNsStatus(true, ec.noise_suppression), 0);
    EXPECT_EQ(apm.SetVadStatus(true, kVadAggressiveHigh), 0);
}

// One call through a microphone path set up so.
std::vector<int16_t> one_call(audio_processing& apm, const std::vector<int16_t>& near, const std::vector<int16_t>& far,
                              room_echo echo)
{
    const auto h = echo.impulse_response();
    std::vector<int16_t> out(near.size());
    for (size_t pos = 0; pos + 80 <= near.size(); pos += 80) {
        int16_t mic[80];
        for (size_t i = 0; i < 80; ++i)
            mic[i] = int16_t(std::clamp(std::lround(near[pos + i] + room_echo_at(h, far, pos + i)), -32768L, 32767L));
        bool voice = true;
        EXPECT_EQ(apm.process_capture(mic, 80, 0, &voice), 0);
        EXPECT_EQ(apm.analyze_render(far.data() + pos, 80), 0);
        std::copy(mic, mic + 80, out.begin() + long(pos));
    }
    return out;
}

std::vector<int16_t> send_chain(const std::vector<int16_t>& near, const std::vector<int16_t>& far, room_echo echo,
                                const echo_control& ec)
{
    audio_processing apm;
    set_up_send_chain(apm, ec);
    return one_call(apm, near, far, echo);
}

// How late the send chain set up with `ec` hands on what the microphone heard: the echo
// control's latency and the noise suppressor's after it.
size_t send_chain_latency(const echo_control& ec)
{
    audio_processing apm;
    set_up_send_chain(apm, ec);
    return apm.capture_latency();
}

// Our frames (20 ms, within 30 dB of our loudest, from 0.5 s on) that went out more than
// 10 dB below their usual level (the median of single talk through the same chain), %.
double our_frames_lost(const std::vector<int16_t>& near, const std::vector<int16_t>& alone,
                       const std::vector<int16_t>& both, size_t late)
{
    std::vector<double> level;
    double peak = 0;
    for (size_t pos = 0; pos + 160 <= near.size(); pos += 160) {
        level.push_back(20 * std::log10(rms(near.data() + pos, 160) + 1));
        peak = std::max(peak, level.back());
    }
    const auto gains = [&](const std::vector<int16_t>& out) {
        std::vector<double> g;
        for (size_t f = 25; f < level.size(); ++f)
            if (level[f] >= peak - 30 && (f + 1) * 160 + late <= out.size())
                g.push_back(20 * std::log10(rms(out.data() + f * 160 + late, 160) + 1) - level[f]);
        return g;
    };
    auto usual = gains(alone);
    std::sort(usual.begin(), usual.end());
    const auto g = gains(both);
    const auto lost = std::count_if(g.begin(), g.end(), [&](double v) { return v < usual[usual.size() / 2] - 10; });
    return 100.0 * double(lost) / double(g.size());
}

// Our first 2 s when the far end starts `far_first` s before us, through the call's send
// chain in `room`, judged from our very first frame: the % of our frames more than 10 dB
// below their usual level through the same chain with the far end silent (and printed).
double first_words_lost(const std::vector<int16_t>& near_talk, const std::vector<int16_t>& far,
                        const room_echo& room, double far_first)
{
    const std::vector<int16_t> silent(far.size(), 0);
    const auto alone = send_chain(near_talk, silent, {}, kSpeakerEchoControl);
    // Half a second of nothing before our first words: our_frames_lost judges from 0.5 s on.
    const size_t lead = 8000 / 2, from = size_t(far_first * 8000);
    std::vector<int16_t> said(lead, 0), usual(lead, 0);
    said.insert(said.end(), near_talk.begin(), near_talk.begin() + 8000 * 2);
    usual.insert(usual.end(), alone.begin(), alone.begin() + 8000 * 2 + 80);
    const auto near = starting_late(near_talk, from);
    const auto both = send_chain(near, far, room, kSpeakerEchoControl);
    const std::vector<int16_t> heard(both.begin() + long(from - lead), both.begin() + long(from) + 8000 * 2 + 80);
    const double lost = our_frames_lost(said, usual, heard, send_chain_latency(kSpeakerEchoControl));
    std::printf("%s, the far end %.2f s first: %.1f %% of our first 2 s more than 10 dB down\n",
                room.describe().c_str(), far_first, lost);
    return lost;
}

}  // namespace

TEST(AudioProcessing, ItsLatencyIsHowLateItHandsOnWhatTheMicrophoneHeard)
{
    // Our voice alone, no echo: the tests that judge the send chain's output against what
    // went in read it as late as capture_latency says, for each echo control, with noise
    // suppression and without, at either processing rate. Read 48 samples early (our
    // suppressor's latency alone, the noise suppressor's forgotten), our frames were judged
    // 6 ms before they came out, and an onset kept on the wire was counted lost.
    const auto near = talker("talker_a.wav", 8000 * 4);
    const std::vector<int16_t> silent(near.size(), 0);
    // Where `out` follows `near` most closely.
    const auto lag_of = [&](const std::vector<int16_t>& out) {
        size_t best = 0;
        double best_fit = -1;
        for (size_t lag = 0; lag < 240; ++lag) {
            double cross = 0, energy = 1;
            for (size_t t = 8000; t + lag < out.size(); ++t) {
                cross += double(near[t]) * out[t + lag];
                energy += double(out[t + lag]) * out[t + lag];
            }
            if (cross / std::sqrt(energy) > best_fit) {
                best_fit = cross / std::sqrt(energy);
                best = lag;
            }
        }
        return best;
    };
    struct row {
        bool ec;
        ec_modes mode;
        aec_canceller canceller;
    };
    for (int hz : {8000, 16000})
        for (const row& r : {row{true, kEcAec, kCancellerOurs}, row{true, kEcAec, kCancellerSpeex},
                             row{true, kEcAec, kCancellerWebrtc}, row{true, kEcAecm, kCancellerOurs},
                             row{false, kEcAecm, kCancellerOurs}})
            for (bool ns : {false, true}) {
                SCOPED_TRACE(std::to_string(hz) + " Hz, echo control " + (r.ec ? std::to_string(int(r.mode)) : "off")
                             + ", canceller " + std::to_string(int(r.canceller)) + ", noise suppression "
                             + std::to_string(ns));
                audio_processing apm;
                ASSERT_EQ(apm.SetProcessingRate(hz), 0);
                aec_config aec = kSpeakerEchoControl.aec;
                aec.canceller = r.canceller;
                ASSERT_EQ(apm.SetAecConfig(aec), 0);
                ASSERT_EQ(apm.SetEcStatus(r.ec, r.mode), 0);
                ASSERT_EQ(apm.SetAgcConfig(call_gain_control()), 0);
                ASSERT_EQ(apm.SetAgcStatus(true, kAgcAdaptiveDigital), 0);
                ASSERT_EQ(apm.SetNsStatus(ns, kSpeakerEchoControl.noise_suppression), 0);
                const size_t said = apm.capture_latency();
                EXPECT_EQ(lag_of(one_call(apm, near, silent, {})), said);
            }
}

TEST(NoiseSuppression, ItsModeKeepsOurWordsWhileBothTalk)
{
    // The recorded pair both talking from the first moment: in a room (6 dB down at 40 ms)
    // with the echo control on, transmit noise suppression in its high mode took our words
    // down more than 10 dB in more of our frames than the echo control's goal allowed (it
    // takes the echo leftover for noise to learn, and our words beside it); on a headset
    // with the echo control off nothing of that comes, and the high mode keeps our words.
    // Read as late as the chain hands them on, the high mode takes 3 % of our frames in the
    // room, the low one 0.9 %.
    const auto far = talker("talker_b.wav", 8000 * 12);
    const auto near = talker("talker_a.wav", 8000 * 12);
    const std::vector<int16_t> silent(far.size(), 0);
    struct row {
        const char* what;
        const echo_control& ec;
        room_echo room;
    };
    for (const row& r : {row{"speakers in a room, the echo control on", kSpeakerEchoControl, {-6, 40}},
                         row{"a headset, the echo control off", kNoEchoControl, {}}}) {
        SCOPED_TRACE(r.what);
        const auto alone = send_chain(near, silent, {}, r.ec);
        const auto both = send_chain(near, far, r.room, r.ec);
        const double lost = our_frames_lost(near, alone, both, send_chain_latency(r.ec));
        std::printf("%s, noise suppression mode %d: %.1f %% of our frames more than 10 dB down while both talk\n", r.what,
                    int(r.ec.noise_suppression), lost);
        EXPECT_LE(lost, 2.0);
    }
}

namespace {

// The far end alone in each room through the call's send chain: its echo stays more than
// 30 dB below it from 1 s. `level` says how loud it plays, for the lines printed.
void expect_down_from_one_second_through_the_send_chain(const std::vector<int16_t>& far,
                                                        std::initializer_list<room_echo> rooms, const char* level)
{
    const std::vector<int16_t> silent(far.size(), 0);
    for (const room_echo& room : rooms) {
        SCOPED_TRACE(room.describe());
        const auto out = send_chain(silent, far, room, kSpeakerEchoControl);
        const double from_1s = from_one_second_db(far, out);
        std::printf("%s, the far end %s: its echo %.1f dB below it from 1 s, through the send chain\n",
                    room.describe().c_str(), level, from_1s);
        EXPECT_GT(from_1s, 30.0);
    }
}

}  // namespace

TEST(EchoControl, AQuietFarEndsEchoStaysDownThroughTheSendChain)
{
    // A quiet far end alone in the room (a woman speaking English, 10 dB below her
    // recording, for 10 s), through the call's send chain (the echo control, noise
    // suppression, gain control and voice detection) without G.729: from 1 s its echo
    // stays more than 30 dB below it in a laptop's room, a middling one and a large one.
    // (The same far end at her recording's level: the next test.)
    std::vector<int16_t> far = spoken_talker("talker_en_woman.wav", 10);
    if (far.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    for (auto& v : far)
        v = int16_t(v / 3.16);
    expect_down_from_one_second_through_the_send_chain(far, {{-3, 20}, {-6, 40}, {-9, 150}}, "10 dB down");
}

TEST(EchoControl, TheGainControlDoesNotRaiseWhatTheSuppressorLeft)
{
    // A woman speaking English alone at her recording's level for 30 s, in a room by the
    // microphone (3 dB down at 20 ms) and a middling one (6 dB down at 40 ms), through the
    // call's send chain. The echo control alone takes her echo 35 to 42 dB down from 1 s,
    // but the gain control after it heard what the suppressor left as a quiet talker and
    // raised it towards its target: she heard herself only 21 to 27 dB down.
    std::vector<int16_t> far = spoken_talker("talker_en_woman.wav", 30);
    if (far.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    expect_down_from_one_second_through_the_send_chain(far, {{-3, 20}, {-6, 40}}, "at her level");
}

TEST(EchoControl, AnEchoBurstInALargeRoomTeachesTheGainControlNothing)
{
    // The same woman at her level for 30 s in a large room (9 dB down at 150 ms, its
    // reflections 250 ms after). Now and then the suppressor hands on a burst of her echo
    // between 30 and 20 dB below her: taken for our voice, it taught the hold the gain
    // control's gain on it, which had grown on her quiet leftover to some 30 dB, and that
    // gain was then let through on the leftover for seconds: she heard herself 20 dB down
    // where the echo control alone took her 45 dB down.
    std::vector<int16_t> far = spoken_talker("talker_en_woman.wav", 30);
    if (far.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    expect_down_from_one_second_through_the_send_chain(far, {{-9, 150}}, "at her level");
}

TEST(EchoControl, OurWordsAreOursFromTheirFirstFrameWhoeverStartedFirst)
{
    // Both talk in a room 6 dB down at 40 ms; the far end starts 0.6 s before us (within
    // its first words, while the echo of them is still being learnt) or 0.5 s after us. The
    // first words' protection took our voice for echo wherever the far end's loudest band
    // was louder, and our first words lost 6 to 12 % of their frames.
    const auto far_talk = talker("talker_b.wav", 8000 * 10);
    const auto near_talk = talker("talker_a.wav", 8000 * 10);
    const std::vector<int16_t> silent(far_talk.size(), 0);
    const auto alone = speaker_mode(near_talk, silent, {});
    const auto later = [](const std::vector<int16_t>& v, double s) {
        std::vector<int16_t> out(size_t(s * 8000), 0);
        out.insert(out.end(), v.begin(), v.end() - long(out.size()));
        return out;
    };
    for (const double far_first : {0.6, -0.5}) {
        SCOPED_TRACE(far_first);
        const auto near = far_first > 0 ? later(near_talk, far_first) : near_talk;
        const auto far = far_first < 0 ? later(far_talk, -far_first) : far_talk;
        const auto both = speaker_mode(near, far, {-6, 40});
        // Our first 2.5 s of talking against what single talk made of the same words.
        const size_t from = far_first > 0 ? size_t(far_first * 8000) : 0;
        const std::vector<int16_t> said(near_talk.begin(), near_talk.begin() + 8000 * 5 / 2);
        const std::vector<int16_t> usual(alone.begin(), alone.begin() + 8000 * 5 / 2 + 80);
        const std::vector<int16_t> heard(both.begin() + long(from), both.begin() + long(from) + 8000 * 5 / 2 + 80);
        const double lost = our_frames_lost(said, usual, heard, echo_suppressor::kLatency);
        std::printf("the far end %+.1f s first: %.1f %% of our first words' frames more than 10 dB down\n", far_first, lost);
        EXPECT_LE(lost, 3.0);
    }
}

TEST(EchoControl, OurWordsBegunWithTheFarEndsAreOurs)
{
    // We and the far end begin at the same moment, by a microphone right at the speakers
    // (3 dB down at 20 ms), in a laptop's room (6 dB down at 25 ms) and in a room 6 dB down
    // at 40 ms, through the call's send chain. The far end's first block, whose echo no
    // microphone holds yet, held our first 10 ms, not yet as loud as our voice: the far
    // end's words were taken to have begun while we were silent, and ours went out under
    // its loudest band as if they were its echo (English over a Chinese far end lost 120 to
    // 140 ms of its first words in a row). Judged over our first half second, from our very
    // first frame.
    const auto near_talk = spoken_talker("talker_en.wav", 4), far = spoken_talker("talker_zh.wav", 4);
    if (near_talk.empty() || far.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    const std::vector<int16_t> silent(far.size(), 0);
    const auto alone = send_chain(near_talk, silent, {}, kSpeakerEchoControl);
    // Half a second of nothing before our first words: our_frames_lost judges from 0.5 s on.
    const size_t lead = 8000 / 2, judged = 8000 / 2, late = send_chain_latency(kSpeakerEchoControl);
    const auto led = [&](const std::vector<int16_t>& v, size_t n) {
        std::vector<int16_t> out(lead, 0);
        out.insert(out.end(), v.begin(), v.begin() + long(n));
        return out;
    };
    for (const room_echo room : {room_echo{-3, 20}, room_echo{-6, 25}, room_echo{-6, 40}}) {
        SCOPED_TRACE(room.describe());
        const auto both = send_chain(near_talk, far, room, kSpeakerEchoControl);
        const double lost =
            our_frames_lost(led(near_talk, judged), led(alone, judged + late), led(both, judged + late), late);
        std::printf("%s, both from the first moment: %.1f %% of our first half second more than 10 dB down\n",
                    room.describe().c_str(), lost);
        EXPECT_LE(lost, 5.0);
    }
}

TEST(EchoControl, ASteadyNoiseIsNoWordOfOursBegunWithTheFarEnds)
{
    // The far end alone in a room 6 dB down at 40 ms, the microphone hearing a fan 54 dB
    // below full scale from before the far end's first words: as loud in the far end's
    // first block as the first 10 ms of a word of ours, but nothing new in it. The far end
    // began while we were silent, and its first second keeps its protection.
    const auto far = talker("talker_b.wav", 8000 * 4);
    std::vector<int16_t> fan(far.size());
    uint32_t seed = 1;
    for (auto& v : fan) {
        seed = seed * 1664525u + 1013904223u;
        v = int16_t((int32_t(seed >> 16) % 225) - 112);  // about 65 rms
    }
    const auto out = speaker_mode(fan, far, {-6, 40});
    const double first = first_second_db(far, out, echo_suppressor::kLatency);
    std::printf("the far end's first second came back %.1f dB below it\n", first);
    EXPECT_GT(first, 20.0);
}

TEST(EchoControl, AQuietTalkerStartingAfterALoudFarEndKeepsItsFirstWords)
{
    // The recorded pair the other way round, through the call's send chain: the far end the
    // louder talker, starting 0.25, 0.5 or 0.6 s before us, by a microphone right at the
    // speakers (3 dB down at 20 ms), in a room 6 dB down at 40 ms, a weaker one 12 dB down
    // at 80 ms and a large one (9 dB down at 150 ms). We start inside its first words,
    // quieter than its loudest band and than anything the room could give back of it, so
    // that nothing told our voice from its echo: the first words' protection took our voice
    // out wherever the far end's loudest band was louder, and 6.5 % of our first words'
    // frames with it. Once a model explains the microphone the protection goes no higher
    // than well above what the model makes of the echo, and our words stay. Judged from our
    // very first frame: with the far end 0.25 s first, without that bound, our first 2 s
    // lose 3.5 % of their frames by the speakers and 7.1 % in the other rooms (1.2 to 2.4 %
    // with it).
    const auto far_talk = talker("talker_a.wav", 8000 * 10);
    const auto near_talk = talker("talker_b.wav", 8000 * 10);
    for (const room_echo room : {room_echo{-3, 20}, room_echo{-6, 40}, room_echo{-12, 80}, room_echo{-9, 150}})
        for (const double far_first : {0.25, 0.5, 0.6}) {
            SCOPED_TRACE(room.describe() + ", the far end first by " + std::to_string(far_first) + " s");
            EXPECT_LE(first_words_lost(near_talk, far_talk, room, far_first), 3.0);
        }
}

TEST(EchoControl, EachCallOfASessionSendsWhatTheFirstSent)
{
    // The engine keeps one microphone path for a session. The recorded pair in a laptop's
    // room (3 dB down at 20 ms), the far end 0.6 s first, twice on one path with a new
    // call's start between: the echo control had forgotten the last call's room, but the
    // turn in which its model's partitions have their wrap cleared, and the noise
    // suppressor's estimate, carried on; the second call went out only 20 dB apart from
    // the first, our first words cut differently. Every call now sends what the first did.
    const auto far = talker("talker_b.wav", 8000 * 8);
    const auto near_talk = talker("talker_a.wav", 8000 * 8);
    const auto near = starting_late(near_talk, 8000 * 6 / 10);
    audio_processing apm;
    set_up_send_chain(apm, kSpeakerEchoControl);
    const auto first = one_call(apm, near, far, {-3, 20});
    ASSERT_EQ(apm.RestartProcessing(), 0);
    const auto second = one_call(apm, near, far, {-3, 20});
    double sent = 0, apart = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        sent += double(first[i]) * first[i];
        apart += (double(second[i]) - first[i]) * (double(second[i]) - first[i]);
    }
    const double apart_db = 10 * std::log10((sent + 1) / (apart + 1));
    std::printf("the second call's sound apart from the first's: %.1f dB below it\n", apart_db);
    EXPECT_GT(apart_db, 60.0);
}


TEST(EchoControl, AQuietTalkersOnsetIsKeptAfterItsFirstWordJudgedOurs)
{
    // The recorded pair the other way round, through the call's send chain: the far end the
    // louder talker, starting 0.25 s before us, by a microphone right at the speakers (3 dB
    // down at 20 ms), in a laptop's room (6 dB down at 25 ms) and in one 6 dB down at 40 ms.
    // Judged from our very first frame: our voice begins quietly inside the far end's first
    // words, and only now and then is a block of it louder than anything the room could give
    // back of the far end; the first words' protection took the blocks between those for
    // echo. A block after one judged ours stays ours while what the linear stage leaves of
    // the microphone stays above the least it left before our voice began: without that
    // our first 2 s lose 2.4, 4.7 and 3.5 % of their frames, with it 1.2, 0 and 2.4 %.
    // (With the far end 0.5 or 0.6 s first, as this was first measured, the model is older
    // when we begin and our onset is now kept either way.)
    const auto far_talk = talker("talker_a.wav", 8000 * 10);
    const auto near_talk = talker("talker_b.wav", 8000 * 10);
    for (const room_echo room : {room_echo{-3, 20}, room_echo{-6, 25}, room_echo{-6, 40}}) {
        SCOPED_TRACE(room.describe());
        EXPECT_LE(first_words_lost(near_talk, far_talk, room, 0.25), 3.0);
    }
}

TEST(EchoControl, ALargeRoomsModelIsKeptThroughOurLoudWords)
{
    // A Chinese woman near and an English woman far (10 dB below her recording), the far
    // end first by 0.25 s, through the call's send chain in a large room (9 dB down at 150
    // ms). Half a second of our loud words, under which the model's error was now and then
    // a little above the microphone, was taken for a path that had gone: the model was
    // dropped, the suppressor took nothing out until a new one was taken, and in our next
    // pause her echo went out whole (our pauses held it 16 dB below her; now 25 dB). Only
    // blocks that hold about the model's echo tell that it adds to what is heard.
    wav_audio her;
    const auto far_talk = spoken_talker("talker_en_woman.wav", 30);
    if (far_talk.empty() || !wav_read(std::string(SPOKEN_DIR) + "/talker_zh_woman.wav", her))
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    // What she says twice over, the far end as long.
    std::vector<int16_t> near_talk = her.samples;
    near_talk.insert(near_talk.end(), her.samples.begin(), her.samples.end());
    near_talk.resize(std::min(far_talk.size(), near_talk.size()));
    std::vector<int16_t> far(near_talk.size());
    for (size_t i = 0; i < far.size(); ++i)
        far[i] = int16_t(std::lround(far_talk[i] * std::pow(10.0, -10.0 / 20)));
    const auto near = starting_late(near_talk, 2000);
    const auto out = send_chain(near, far, {-9, 150}, kSpeakerEchoControl);
    const double pauses = speech_levels::echo_in_pauses_db(near, far, out, send_chain_latency(kSpeakerEchoControl));
    std::printf("her echo in our pauses %.1f dB below her\n", pauses);
    EXPECT_GE(pauses, 22.0);
}

namespace {

// Both talking through the call's send chain in each of `rooms`: the far end's echo in our
// pauses at least `pauses_db` below it, and no more than 3 % of our frames more than
// 10 dB down.
void expect_pauses_clear_and_words_kept(const std::vector<int16_t>& near, const std::vector<int16_t>& far,
                                        std::initializer_list<room_echo> rooms, double pauses_db,
                                        const echo_control& ec = kSpeakerEchoControl)
{
    const std::vector<int16_t> silent(far.size(), 0);
    const auto alone = send_chain(near, silent, {}, ec);
    const size_t late = send_chain_latency(ec);
    for (const room_echo room : rooms) {
        SCOPED_TRACE(room.describe());
        const auto both = send_chain(near, far, room, ec);
        const double pauses = speech_levels::echo_in_pauses_db(near, far, both, late);
        const double lost = our_frames_lost(near, alone, both, late);
        std::printf("%s: the echo in our pauses %.1f dB below the far end; %.1f %% of our frames more than 10 dB down\n",
                    room.describe().c_str(), pauses, lost);
        EXPECT_GE(pauses, pauses_db);
        EXPECT_LE(lost, 3.0);
    }
}

// `talk` 10 dB below its recording, `late` samples late (a second by default): a far end
// that begins while we talk.
std::vector<int16_t> later_than_us(const std::vector<int16_t>& talk, size_t late = 8000)
{
    return starting_late(at_level(talk, -10.0), late);
}

// The same with espeak-ng's talkers `near` and `far` over `seconds`, the far end 10 dB
// below its recording and `late` samples after us.
void expect_spoken_pauses_clear(const char* near, const char* far, size_t seconds, size_t late,
                                std::initializer_list<room_echo> rooms, double pauses_db)
{
    const auto near_talk = spoken_talker(near, seconds), far_talk = spoken_talker(far, seconds);
    if (near_talk.empty() || far_talk.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    expect_pauses_clear_and_words_kept(near_talk, later_than_us(far_talk, late), rooms, pauses_db);
}

}  // namespace

TEST(EchoControl, BothTalkingFromTheFirstMomentOurFirstPauseHoldsNoEcho)
{
    // The recorded pair the other way round, the far end 10 dB below its recording, both
    // talking from the first moment, through the call's send chain by a microphone right at
    // the speakers (3 dB down at 20 ms) and in a laptop's room (6 dB down at 25 ms). Our
    // voice covers the echo, so no model explains the microphone a second in, and nothing
    // was taken out before one did: in our first pause, where the far end begins a loud
    // syllable, its echo went out nearly whole (our pauses held it 9 and 13 dB below it).
    // Right after our pause the microphone follows the far end's envelope at the room's
    // delay, and that echo is taken out; our words stay.
    const auto far_talk = talker("talker_a.wav", 8000 * 10);
    const auto near = talker("talker_b.wav", 8000 * 10);
    expect_pauses_clear_and_words_kept(near, at_level(far_talk, -10.0), {{-3, 20}, {-6, 25}}, 25.0);
}

TEST(EchoControl, ALoudFarEndsEchoRightAtTheSpeakersIsNotTakenForOurVoice)
{
    // The recorded pair the other way round, both talking from the first moment, the far
    // end at its recording's level, by a microphone right at the speakers (3 dB down at 20
    // ms). A model is taken while we talk, and in its first second a block within 6 dB of
    // our voice's level is ours; there the far end's echo is as loud as we are, and in our
    // first pause a second in, where the far end begins a loud syllable, its echo passed
    // for our voice and went out (our pauses held it 18.7 dB below the far end, 22.5 dB on
    // the wire; 34.3 dB now). From our pause on the microphone follows the far end's rise
    // at one delay: that is its echo, whatever its level.
    const auto far = talker("talker_a.wav", 8000 * 10);
    const auto near = talker("talker_b.wav", 8000 * 10);
    expect_pauses_clear_and_words_kept(near, far, {{-3, 20}}, 25.0);
}

TEST(EchoControl, AFarEndThatBeginsWhileWeTalkStaysOutOfOurPauses)
{
    // A Chinese woman near and an English woman far (10 dB below her recording), the far
    // end starting 1 s after us, through the call's send chain by a microphone right at the
    // speakers (3 dB down at 20 ms) and in a laptop's room (6 dB down at 25 ms). Our voice
    // covers her echo at first, so the first words' protection, kept for a far end that
    // begins while we are silent, never held: a model of the room is taken only a second
    // into her words, in our first pauses, and a model just taken still misses much of the
    // echo (our pauses held it 14.6 and 13.4 dB below her; 25.1 and 36.4 dB now). For the
    // first second after a model is first taken her echo is bounded as in a far end's
    // first words, and a block within 6 dB of our voice's level stays ours.
    expect_spoken_pauses_clear("talker_zh_woman.wav", "talker_en_woman.wav", 10, 8000, {{-3, 20}, {-6, 25}}, 22.0);
}

TEST(EchoControl, AWeakRoomsEchoInOurFirstPauseIsFollowed)
{
    // Espeak-ng's Chinese man near and English man far, 10 dB below his recording,
    // starting 1 s after us, through the call's send chain in a room that gives 12 dB back
    // 80 ms late. Our voice covers the echo and no model explains the microphone for
    // seconds; in our first pause the microphone follows the far end's rise at the room's
    // delay, and that echo is taken out. The echo of a quiet syllable under the far end's
    // next, louder one is 25 dB below that one, and judged against the far end's block of
    // the moment the microphone counted as a headset's, gone silent under the far end: the
    // echo was never followed, and went out with our pause (5.5 dB below the far end; 30.6
    // dB now that the microphone must be 25 dB below all the far end played within a room's
    // reach).
    expect_spoken_pauses_clear("talker_zh.wav", "talker_en.wav", 8, 8000, {{-12, 80}}, 25.0);
}

TEST(EchoControl, AnEchoFollowedThroughTheRoomsTailOfOurLastSyllablesIsTakenOut)
{
    // espeak-ng's Chinese woman near and German man far, 10 dB below his recording,
    // starting a quarter second after her, through the call's send chain in a room that
    // gives 12 dB back 80 ms late. He begins over her and no model explains the microphone
    // 1.7 s in; in her pause there the echo of his syllable (what the microphone holds) is
    // followed only at one delay, and the room's tail of her last syllables lay under the
    // first blocks of it: the microphone's share of him spread 1.9 dB over those 40 ms, and
    // the block before held 0.5 dB more of him than the most of them. The echo went out
    // whole with her pause (12.9 dB below him; 51.8 dB now that the share may spread over
    // 3 dB and the block before hold 1.5 dB more).
    expect_spoken_pauses_clear("talker_zh_woman.wav", "talker_de.wav", 8, 2000, {{-12, 80}}, 25.0);
}

TEST(EchoControl, AnEchoInOurPauseUnderAFarEndThatTalksOnIsFollowed)
{
    // The recorded pair, the far end 10 dB below its recording and starting a second after
    // us, through the call's send chain in a room that gives 12 dB back 80 ms late. Our
    // voice covers the echo, and no model explains the microphone two seconds in; we pause
    // there while the far end talks on, with no rise of its to follow the microphone from,
    // and its echo went out whole (our pauses held it 20.9 dB below the far end, 24.6 dB on
    // the wire; 23.6 and 27.9 dB now). Over 80 ms of our pause the microphone holds a
    // steady share of the far end's swinging envelope at one delay: that is its echo, and
    // it is taken out. The pause's first 80 ms still pass.
    const auto near = talker("talker_a.wav", 8000 * 10);
    const auto far_talk = talker("talker_b.wav", 8000 * 10);
    expect_pauses_clear_and_words_kept(near, later_than_us(far_talk), {{-12, 80}}, 22.0);
}

TEST(EchoControl, AModelIsTakenSoonerWhereTheFarEndBeganOverUs)
{
    // espeak-ng's Chinese man near and Chinese woman far, 10 dB below her recording,
    // starting a second after him, through the call's send chain by a microphone right at
    // the speakers (3 dB down at 20 ms). His voice covers her echo, and she began over him,
    // so nothing keeps it out of his pauses until a model explains the microphone. In his
    // pause 1.1 s into her words the background took 5.6 dB of her echo out, short of the
    // 6 dB a first model takes, and her loud syllable's echo went out whole for 80 ms (our
    // pauses held it 3.2 dB below her). A model is taken there now, at 5 dB; what it leaves
    // in its first blocks still counts (13.7 dB).
    expect_spoken_pauses_clear("talker_zh.wav", "talker_zh_woman.wav", 8, 8000, {{-3, 20}}, 10.0);
}

TEST(EchoControl, AFarEndPastItsFirstSecondOverUsIsFollowedFromItsRiseOutOfItsOwnSyllables)
{
    // espeak-ng's Chinese man near and Chinese woman far, 10 dB below her recording,
    // starting a second after him, through the call's send chain in a room that gives 12 dB
    // back 80 ms late. His voice covers her echo, and no model explains the microphone 1.2 s
    // into her words; in his pause there the microphone holds a steady share of her
    // syllable, which rises out of her quieter one 7 to 9 dB within the 40 ms followed, not
    // the 10 dB a rise out of silence gives. The echo went out whole (our pauses held it
    // 6.5 dB below her); a far end past its first second is followed from a 6 dB rise now
    // (34.3 dB).
    expect_spoken_pauses_clear("talker_zh.wav", "talker_zh_woman.wav", 8, 8000, {{-12, 80}}, 25.0);
}

TEST(EchoControl, PastTheFarEndsFirstSecondAModelIsTakenSooner)
{
    // espeak-ng's English woman near and English man far, 10 dB below his recording,
    // starting a quarter second after her, through the call's send chain in a room that
    // gives 9 dB back 150 ms late. Her voice covers his echo, and 2.2 s into his words no
    // model explains the microphone; in her pause there the background takes 4 to 5 dB of
    // his syllable's echo out, short of the 6 dB a first model takes, and the microphone
    // is not followed: the echo went out whole (our pauses held it 6.5 dB below him). Past
    // the far end's first second a model is taken at 4.5 dB (27.1 dB).
    expect_spoken_pauses_clear("talker_en_woman.wav", "talker_en.wav", 8, 2000, {{-9, 150}}, 25.0);
}

TEST(EchoControl, AFarEndWhoseFirstWordsPassedWithNoModelIsFollowedInOurPauses)
{
    // The recorded pair the other way, the far end 5 dB below its recording and first by
    // 0.25 s, through the call's send chain in a room that gives 12 dB back 80 ms late,
    // with the linear stage's first partition cleared at 14. Our words cover the echo from
    // a quarter second on, and no model is taken: the far end's first words' protection
    // ended at 0.6 s with none, and 2.7 s in, in a pause of ours, the echo of its syllable
    // that rose 10 dB over 100 ms went out whole (our pauses held it 7.8 dB below the far
    // end, 13.5 dB on the wire; 25.4 and 26.0 dB now). The microphone is followed in our
    // pauses from then on, as in a call that began over us.
    const auto near = starting_late(talker("talker_b.wav", 8000 * 10), 8000 / 4);
    const auto far = at_level(talker("talker_a.wav", 8000 * 10), -5.0);
    echo_control ec = kSpeakerEchoControl;
    ec.aec.gate.first_cleared = 14;
    expect_pauses_clear_and_words_kept(near, far, {{-12, 80}}, 22.0, ec);
}

TEST(EchoControl, TheEchoLeftInOurPausesIsNoLessThanTheTrustSays)
{
    // The recorded pair the other way, the far end first by half a second at its
    // recording's level, through the call's send chain by a microphone right at the
    // speakers (3 dB down at 20 ms) and in a laptop's room (6 dB down at 25 ms). The model
    // goes on learning while we talk, and its doubt, band by band, says it has learnt more
    // than it takes out of the echo: the suppressor took out only what the doubt left, and
    // our pauses held the echo 32.2 and 34.3 dB below the far end (42.3 and 39.2 dB now, the
    // echo left taken to be no less than half what the model's trust says it leaves).
    const auto near = starting_late(talker("talker_b.wav", 8000 * 12), 8000 / 2);
    expect_pauses_clear_and_words_kept(near, talker("talker_a.wav", 8000 * 12), {{-3, 20}, {-6, 25}}, 37.0);
}

TEST(EchoControl, OurQuietOnsetUnderTheFarEndsFirstWordsIsKept)
{
    // The recorded pair through the call's send chain, the far end first by 0.5 s at its
    // recording's level: we begin quietly while the model of the room is still young, and
    // our voice raises the microphone only a few dB above the echo. Judged from the moment
    // we begin, not from our first loud words: the frames lost are our quiet onset's.
    //  - In a laptop's room (6 dB down at 25 ms) and one 6 dB down at 40 ms the first
    //    words' protection bounded the echo by what the model makes of it before it is
    //    taken out, our onset with it, and 6.7 % of our first 2 s went out more than 10 dB
    //    down in both (read at the send chain's true delay, 3.4 and 5.6 % without its bands
    //    judged against what the linear stage leaves of the echo; 0 now).
    //  - In a room 12 dB down at 80 ms and a large one (9 dB down at 150 ms) the model is
    //    taken only some 400 ms into the far end's words, and we begin under the echo of its
    //    loud syllables 100 ms later: what the linear stage leaves was trusted only after
    //    300 ms of the model, and our onset went out with the echo the model makes (4.4 and
    //    5.6 % lost; 1.1 and 2.2 % once 100 ms of the model is enough after the far end's
    //    first half second). Read at the send chain's true delay: 3.4 and 3.4 % with 300 ms
    //    of the model, 0 and 1.1 % with 100 ms.
    const auto far = talker("talker_b.wav", 8000 * 6);
    const auto near_talk = talker("talker_a.wav", 8000 * 6);
    for (const room_echo room : {room_echo{-6, 25}, room_echo{-6, 40}, room_echo{-12, 80}, room_echo{-9, 150}}) {
        SCOPED_TRACE(room.describe());
        EXPECT_LE(first_words_lost(near_talk, far, room, 0.5), 2.0);
    }
}

TEST(EchoControl, OurOnsetAfterTheFarEndsPauseIsKeptInALargeRoom)
{
    // Espeak-ng's Chinese man near and his English far end, through the call's send chain in
    // a large room (9 dB down at 150 ms), the far end first by 0.25 s. Our voice covers its
    // echo, so no model explains the microphone yet, and the first words' protection takes
    // the echo to be as loud as the far end's loudest band over the model's whole span. The
    // far end pauses; our syllable 360 to 420 ms into our words stands well above what the
    // room still gives back, but the far end's loud syllables of 200 to 280 ms before, whose
    // echo came long ago, took it 10.1 dB down against the same words alone (5.7 dB now).
    // Only the room's fading tail gives back what was played that long ago.
    const auto far = spoken_talker("talker_en.wav", 6);
    const auto near_talk = spoken_talker("talker_zh.wav", 6);
    if (far.empty() || near_talk.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    const size_t from = 8000 / 4;
    const std::vector<int16_t> silent(far.size(), 0);
    const auto alone = send_chain(near_talk, silent, {}, kSpeakerEchoControl);
    const auto near = starting_late(near_talk, from);
    const auto both = send_chain(near, far, room_echo{-9, 150}, kSpeakerEchoControl);
    double said = 0, sent = 0;
    for (size_t t = 8 * 360; t < 8 * 420; ++t) {
        said += double(alone[t]) * alone[t];
        sent += double(both[from + t]) * both[from + t];
    }
    const double down = 10 * std::log10(said / std::max(sent, 1.0));
    std::printf("-9 dB at 150 ms, the far end 0.25 s first: our syllable after its pause %.1f dB down\n", down);
    EXPECT_LE(down, 7.5);
}

TEST(EchoControl, OurOnsetIsKeptWhereTheMicrophoneNoLongerFollowsTheFarEnd)
{
    // Espeak-ng's English man near and his Chinese far end, through the call's send chain
    // by a microphone right at the speakers (3 dB down at 20 ms), in a laptop's room (6 dB
    // down at 25 ms) and one 6 dB down at 40 ms, the far end first by 0.5 and 0.6 s. Few of
    // his first blocks stand out of the far end's echo as a whole, and in most bands what
    // the linear stage leaves of the microphone stands only a few dB above what it leaves of
    // the echo: the first words' protection took his onset there, and his first 2 s lost
    // 3.4 to 4.5 % of their frames in five of the six. Where the microphone no longer
    // follows the far end at the room's delay, the band holds his voice, and its echo is
    // bounded by what the stage leaves there.
    const auto far = spoken_talker("talker_zh.wav", 6);
    const auto near_talk = spoken_talker("talker_en.wav", 6);
    if (far.empty() || near_talk.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    for (const room_echo room : {room_echo{-3, 20}, room_echo{-6, 25}, room_echo{-6, 40}})
        for (const double far_first : {0.5, 0.6}) {
            SCOPED_TRACE(room.describe() + ", the far end first by " + std::to_string(far_first) + " s");
            EXPECT_LE(first_words_lost(near_talk, far, room, far_first), 3.0);
        }
}

TEST(EchoControl, OurOnsetUnderTheFarEndsLoudSyllableIsKeptInAWeakRoom)
{
    // The recorded pair through the call's send chain in a room 12 dB down at 80 ms, the far
    // end first by 0.25 s at its recording's level: we begin while no model explains the
    // microphone yet, under the echo of the far end's loud syllable. A block is ours when it
    // stands 6 dB above what the echo has made of the microphone against the far end so
    // far; that figure went on rising with each block of our rising onset not judged ours
    // (a few dB a block, never 6 at once), up to 4 dB below the far end's loudest block
    // where the room gives back 12 dB less, and our first words went out with the far end's
    // loudest band: 12.4 % of our first 2 s lost (10.1 % once it is measured only while the
    // room's echo comes in). Our voice at about the echo's own level is no block of ours as a
    // whole, but it fills some bands well above what the echo made of them against the far
    // end's loudest band while it came in: judged per band so, 6.7 % is lost.
    const auto far = talker("talker_b.wav", 8000 * 6);
    const auto near_talk = talker("talker_a.wav", 8000 * 6);
    const room_echo room{-12, 80};
    EXPECT_LE(first_words_lost(near_talk, far, room, 0.25), 8.0);
}

TEST(EchoControl, OurOnsetUnderTheFarEndsFirstWordsIsKeptInALargeRoom)
{
    // Espeak-ng's Chinese man near and his English far end, through the call's send chain in
    // a large room (9 dB down at 150 ms), the far end first by 0.25 s. No model explains the
    // microphone while we begin, and our voice at about the level of the far end's echo
    // went out with its loudest band: 7.3 % of our first 2 s. A band that stands well above
    // what the echo made of it against the far end while it came in is ours (nothing lost).
    const auto far = spoken_talker("talker_en.wav", 6);
    const auto near_talk = spoken_talker("talker_zh.wav", 6);
    if (far.empty() || near_talk.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    const room_echo room{-9, 150};
    EXPECT_LE(first_words_lost(near_talk, far, room, 0.25), 3.0);
}

TEST(EchoControl, AFarEndAloneInALargeRoomIsNotTakenForOurVoiceInItsOwnLateBands)
{
    // The recorded far end alone through the call's send chain in a large room (9 dB down at
    // 150 ms), at its recording's level and 5 and 10 dB below it, with the linear stage's
    // partition turn starting at the first partition and at the twenty-second. Before a
    // model is taken, a band standing well above what the echo made of it while it came in
    // is taken for our voice; a band the far end first played loud at the end of those
    // blocks had next to none of its echo measured there, and its echo passed for ours: the
    // first second came back 24 to 29 dB down instead of 40. A band's coupling counts as no
    // less than 10 dB below the block's.
    const auto recorded = talker("talker_b.wav", 8000 * 4);
    const std::vector<int16_t> silent(recorded.size(), 0);
    for (const double level : {0.0, -5.0, -10.0})
        for (const int turn : {0, 21}) {
            auto far = at_level(recorded, level);
            echo_control ec = kSpeakerEchoControl;
            ec.aec.gate.first_cleared = turn;
            const auto out = send_chain(silent, far, {-9, 150}, ec);
            const double first = first_second_db(far, out, send_chain_latency(ec));
            std::printf("far end %+.0f dB, turn %d: echo %.1f dB below its first second\n", level, turn, first);
            EXPECT_GT(first, 35.0) << "far end " << level << " dB, turn " << turn;
        }
}

TEST(EchoControl, OurOnsetIsKeptInALargeRoomWhoseEchoComesLate)
{
    // The recorded pair through the call's send chain in a large room (9 dB down at 150
    // ms), the far end first by 0.25 s, 5 dB below its recording. The room's echo is first
    // heard 150 ms after the far end began, and what it makes of the microphone against the
    // far end's loudest block was measured for 200 ms from there: our words, begun 100 ms
    // later, rose through it and took that figure up with them, so no block of them was
    // judged ours, and until a model was taken the first words' protection took the echo
    // to be as loud as the far end's loudest band (5.6 % of our first 2 s lost). It is
    // measured for 100 ms from the echo's first sound, and until a model is taken the echo
    // is bounded 6 dB above it (3.4 % lost).
    const auto recorded = talker("talker_b.wav", 8000 * 6);
    const auto near_talk = talker("talker_a.wav", 8000 * 6);
    auto far = at_level(recorded, -5.0);
    const room_echo room{-9, 150};
    EXPECT_LE(first_words_lost(near_talk, far, room, 0.25), 4.5);
}

TEST(EchoControl, OurOnsetIsKeptWhileAModelTakenEarlyIsStillLearning)
{
    // Our words begun a quarter second after the far end's, through the call's send chain
    // in small rooms whose model is taken in the far end's first syllables. What the linear
    // stage leaves of the echo was trusted only once the model had had 300 ms of the far
    // end, and our onset under the echo waited that out and went out with it: the recorded
    // pair lost 4.5 % of its first 2 s in a laptop's room, espeak-ng's English man 4.6 % in
    // a room 6 dB down at 40 ms, the Chinese woman 3.6 % by a microphone right at the
    // speakers. Before then a band is ours where its linear output stands well above that
    // leftover and its microphone no longer follows the far end, both at once.
    struct onset {
        const char* near;
        const char* far;
        bool spoken;  // espeak-ng's, made at build time; the others recorded
        room_echo room;
    };
    const onset onsets[] = {
        {"talker_a.wav", "talker_b.wav", false, {-6, 25}},
        {"talker_en.wav", "talker_zh.wav", true, {-6, 40}},
        {"talker_zh_woman.wav", "talker_en_woman.wav", true, {-3, 20}},
    };
    for (const onset& o : onsets) {
        const auto near_talk = o.spoken ? spoken_talker(o.near, 6) : talker(o.near, 8000 * 6);
        const auto far = o.spoken ? spoken_talker(o.far, 6) : talker(o.far, 8000 * 6);
        if (near_talk.empty() || far.empty()) {
            std::printf("%s: no spoken talkers (espeak-ng and sox make them at build time)\n", o.near);
            continue;
        }
        SCOPED_TRACE(std::string(o.near) + " in " + o.room.describe());
        EXPECT_LE(first_words_lost(near_talk, far, o.room, 0.25), 3.0);
    }
}

TEST(EchoControl, OurOnsetIsKeptJustAfterALargeRoomsModelIsTaken)
{
    // espeak-ng's English man through the call's send chain in a large room (9 dB down at
    // 150 ms), the Chinese far end first by 0.25 s. The room's model is taken as our words
    // begin, and for its first 100 ms its coherence with the far end cannot be judged yet:
    // a band was ours only where both that coherence and the leftover said so, and his onset
    // went out under the echo, 8.0 and 3.4 % of his first 2 s with the far end at its own
    // level and 5 dB below. Until the coherence can be judged, a model taken once the room's
    // echo has come keeps a band standing well above a leftover measured in it when its
    // microphone is 12 dB above the echo the model makes.
    const auto near_talk = spoken_talker("talker_en.wav", 6);
    const auto far_talk = spoken_talker("talker_zh.wav", 6);
    if (near_talk.empty() || far_talk.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    const struct {
        double level;
        double most;
    } cases[] = {{-5.0, 3.0}, {0.0, 7.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("far end " + std::to_string(c.level) + " dB");
        EXPECT_LE(first_words_lost(near_talk, at_level(far_talk, c.level), {-9, 150}, 0.25), c.most);
    }
}

namespace {

// Our words from `from_ms` to `to_ms` with the far end talking from the first moment in a
// room 6 dB down at 40 ms, through the call's send chain, against what single talk sends of
// them: their level change block by block (10 ms, as the wire judges it frame by frame),
// averaged, in dB (and printed).
double kept_in_the_room(const std::vector<int16_t>& near, const std::vector<int16_t>& far, size_t from_ms,
                        size_t to_ms)
{
    const std::vector<int16_t> silent(far.size(), 0);
    const auto alone = send_chain(near, silent, {}, kSpeakerEchoControl);
    const auto both = send_chain(near, far, {-6, 40}, kSpeakerEchoControl);
    const size_t late = send_chain_latency(kSpeakerEchoControl);
    double kept = 0;
    for (size_t at = from_ms * 8; at < to_ms * 8; at += 80)
        kept += 20 * std::log10(rms(both.data() + at + late, 80) / rms(alone.data() + at + late, 80));
    kept /= double(to_ms - from_ms) / 10;
    std::printf("our words from %.2f to %.2f s: %.1f dB against single talk\n", from_ms / 1000.0, to_ms / 1000.0,
                kept);
    return kept;
}

}  // namespace

TEST(EchoControl, OurWordRisingWithTheFarEndsEchoIsOursOnceItNoLongerFollowsTheFarEnd)
{
    // English near and a Chinese far end at its level, both from the first moment, in a
    // room 6 dB down at 40 ms, through the call's send chain. His word 0.72 s in rises out
    // of a pause just as the echo of the far end's loud syllable rises at the room's delay,
    // and the microphone followed the far end's envelope there as its echo while his word
    // grew 5 dB above it: from 0.82 to 0.88 s it went out 5.3 dB below what single talk
    // sends of it (on the wire, in a call whose linear stage clears its partitions' wrap
    // from the 14th first, 120 ms of it in a row more than 10 dB down).
    const auto near = spoken_talker("talker_en.wav", 4), far = spoken_talker("talker_zh.wav", 4);
    if (near.empty() || far.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    EXPECT_GT(kept_in_the_room(near, far, 820, 880), -4.0);
}

TEST(EchoControl, OurVoiceAsLoudAsTheEchoIsOursOnceItNoLongerFollowsTheFarEndWithNoModel)
{
    // espeak-ng's Chinese man near and Chinese woman far at her level, both from the first
    // moment, in a room 6 dB down at 40 ms, through the call's send chain. His voice covers
    // her echo, so no model is taken in 3.4 s; from a pause of his 3.58 s in, the
    // microphone followed her envelope as her echo while he talked on as loud as she is
    // played, and 220 ms of his words in a row went out on the wire; from 3.80 to 4.20 s
    // they went out 23.5 dB below what single talk sends of them.
    const auto near = spoken_talker("talker_zh.wav", 5), far = spoken_talker("talker_zh_woman.wav", 5);
    if (near.empty() || far.empty())
        GTEST_SKIP() << "no spoken talkers (espeak-ng and sox make them at build time)";
    EXPECT_GT(kept_in_the_room(near, far, 3800, 4200), -6.0);
}
