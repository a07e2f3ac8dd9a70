#include "engine/media/audio_processing.h"
#include "engine/media/codec_db.h"
#include "engine/media/echo_control.h"
#include "engine/media/wav_file.h"
#include "engine_harness.h"
#include "tone_analysis.h"
#include "udp_peer.h"

#include <gtest/gtest.h>

using namespace media_test;

namespace {

// Talk bursts: 400 ms of a tone, 600 ms of near silence, repeated.
std::vector<int16_t> talk_bursts(int seconds)
{
    std::vector<int16_t> out = make_tone(700, 9000, 8000 * seconds);
    for (size_t i = 0; i < out.size(); ++i)
        if (i % 8000 >= 3200)
            out[i] = static_cast<int16_t>(out[i] / 300);
    return out;
}

}  // namespace

TEST(AudioProcessing, EightKilohertzProcessingRuns)
{
    audio_processing apm;
    ASSERT_TRUE(apm.valid());
    ASSERT_EQ(apm.SetEcStatus(true, kEcAecm), 0);
    ASSERT_EQ(apm.SetAgcStatus(true, kAgcAdaptiveDigital), 0);
    ASSERT_EQ(apm.SetNsStatus(true, kNsHighSuppression), 0);
    ASSERT_EQ(apm.SetVadStatus(true, kVadAggressiveHigh), 0);
    agc_config cfg;
    cfg.targetLeveldBOv = 6;
    ASSERT_EQ(apm.SetAgcConfig(cfg), 0);
    agc_config back;
    ASSERT_EQ(apm.GetAgcConfig(&back), 0);
    EXPECT_EQ(back.targetLeveldBOv, 6);
    const auto speech = talk_bursts(2);
    int voiced = 0, silent = 0;
    for (size_t pos = 0; pos + 80 <= speech.size(); pos += 80) {
        int16_t far[80] = {};
        ASSERT_EQ(apm.analyze_render(far, 80), 0);
        int16_t block[80];
        std::copy(speech.begin() + pos, speech.begin() + pos + 80, block);
        bool voice = false;
        ASSERT_EQ(apm.process_capture(block, 80, 40, &voice), 0);
        if (pos % 8000 > 800 && pos % 8000 < 3000)
            voiced += voice;
        if (pos % 8000 > 4800)
            silent += !voice;
    }
    EXPECT_GT(voiced, 20);
    EXPECT_GT(silent, 40);
    int16_t wrong[160] = {};
    EXPECT_EQ(apm.process_capture(wrong, 160, 0, nullptr), -1);  // 10 ms blocks only
}

TEST(AudioProcessing, SilenceGoesOutAsComfortNoise)
{
    auto clock = std::make_shared<manual_media_clock>();
    const std::string in = temp_path("bursts.wav");
    ASSERT_TRUE(wav_write(in, 8000, 1, talk_bursts(3)));
    engine_side side(clock, in, "");
    udp_peer peer;
    ASSERT_EQ(side.engine->Init(), 0);
    side.channel = side.engine->CreateChannel();
    side.port = bind_free_port(*side.engine, side.channel);
    codec_inst g729;
    ACMCodecDB::Codec(ACMCodecDB::CodecId("G729", 8000, 1), &g729);
    ASSERT_EQ(side.engine->SetSendDestination(side.channel, peer.port(), "127.0.0.1"), 0);
    ASSERT_EQ(side.engine->SetSendCodec(side.channel, g729), 0);
    handset_processing(*side.engine, side.channel);
    ASSERT_EQ(side.engine->StartReceive(side.channel), 0);
    ASSERT_EQ(side.engine->StartPlayout(side.channel), 0);
    ASSERT_EQ(side.engine->StartSend(side.channel), 0);
    ASSERT_TRUE(run_for(*clock, {side.device.get()}, 3000));
    int speech = 0, noise = 0;
    for (const auto& p : peer.drain()) {
        const int pt = p[1] & 0x7F;
        speech += pt == 18;
        noise += pt == 13;
        if (pt == 13) {
            EXPECT_EQ(p.size(), 12u + 9u);  // level and eight coefficients
        }
    }
    // 3 s of 20 ms packets: about 60 of talk; the pauses send a descriptor now and then.
    EXPECT_GT(speech, 40);
    EXPECT_LT(speech, 110);
    EXPECT_GT(noise, 3);
    EXPECT_LT(noise, 30);
    side.engine->Terminate();
}

TEST(LoopbackCall, ToneSurvivesHandsetProcessing)
{
    auto clock_a = std::make_shared<manual_media_clock>();
    auto clock_b = std::make_shared<manual_media_clock>();
    const std::string in = temp_path("apm_in.wav"), out = temp_path("apm_out.wav");
    ASSERT_TRUE(wav_write(in, 8000, 1, talk_bursts(4)));
    {
        engine_side a(clock_a, in, "");
        engine_side b(clock_b, "", out);
        for (auto* s : {&a, &b}) {
            ASSERT_EQ(s->engine->Init(), 0);
            s->channel = s->engine->CreateChannel();
            s->port = bind_free_port(*s->engine, s->channel);
        }
        a.engine->SetSendDestination(a.channel, b.port, "127.0.0.1");
        b.engine->SetSendDestination(b.channel, a.port, "127.0.0.1");
        codec_inst amr;
        ACMCodecDB::Codec(ACMCodecDB::CodecId("AMR", 8000, 1), &amr);
        for (auto* s : {&a, &b}) {
            ASSERT_EQ(s->engine->SetSendCodec(s->channel, amr), 0);
            handset_processing(*s->engine, s->channel);
            ASSERT_EQ(s->engine->StartReceive(s->channel), 0);
            ASSERT_EQ(s->engine->StartPlayout(s->channel), 0);
            ASSERT_EQ(s->engine->StartSend(s->channel), 0);
        }
        ASSERT_TRUE(run_in_turn({{clock_a.get(), a.device.get()}, {clock_b.get(), b.device.get()}}, 4000));
        a.engine->Terminate();
        b.engine->Terminate();
    }
    wav_audio heard;
    ASSERT_TRUE(wav_read(out, heard));
    ASSERT_GE(heard.samples.size(), 32000u);
    // The last talk burst arrives at its pitch, and louder than the pause after it. The
    // sender's voice detection takes a steady tone for noise after its onset, so the
    // pitch is judged on the onset's first 60 ms, wherever the path's delay puts it.
    size_t onset = 24000;
    while (onset + 80 < heard.samples.size() && rms(heard.samples.data() + onset, 80) < 1000.0)
        onset += 80;
    ASSERT_LT(onset, 24000u + 1600u);
    const int16_t* burst = heard.samples.data() + onset + 80;
    EXPECT_NEAR(dominant_frequency(burst, 480), 700.0, 10.0);
    EXPECT_GT(rms(burst, 480), 1000.0);
    EXPECT_GT(rms(burst, 480), 4 * rms(heard.samples.data() + 24000 + 5600, 2000));
}

namespace {

// A microphone that hears only the speaker, 40 ms later and 10 dB down: the echo left
// after the last two seconds of `seconds`, dB below what went in.
double echo_left_db(const echo_control& setting, int seconds)
{
    audio_processing apm;
    if (!apm.valid())
        return 0;
    if (setting.on) {
        if (setting.mode == kEcAecm) {
            apm.SetEcStatus(true, kEcAecm);
            apm.SetAecmMode(setting.routing, setting.comfort_noise);
        } else {
            apm.SetAecConfig(setting.aec);
            apm.SetEcStatus(true, setting.mode);
        }
    }
    std::vector<int16_t> far(8000 * seconds);
    uint32_t seed = 1;
    for (size_t i = 0; i < far.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Noise with a syllable-like envelope, as loud as speech.
        const double env = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 2.5 * i / 8000.0);
        far[i] = static_cast<int16_t>(env * (int32_t(seed >> 16) % 8001 - 4000));
    }
    double in = 0, out = 0;
    for (size_t pos = 0; pos + 80 <= far.size(); pos += 80) {
        EXPECT_EQ(apm.analyze_render(far.data() + pos, 80), 0);
        int16_t mic[80];
        for (size_t i = 0; i < 80; ++i)
            mic[i] = pos + i >= 320 ? static_cast<int16_t>(far[pos + i - 320] * 0.316) : 0;
        const double before = rms(mic, 80);
        EXPECT_EQ(apm.process_capture(mic, 80, 40, nullptr), 0);
        if (pos >= far.size() - 16000) {
            in += before * before;
            out += rms(mic, 80) * rms(mic, 80);
        }
    }
    return 10 * std::log10(in / std::max(out, 1.0));
}

}  // namespace

TEST(EchoControl, EachSettingRunsAtEightKilohertz)
{
    // Every device gets the speaker setting: whether there is an echo to take out is
    // measured in the call, not told by the device.
    auto clock = std::make_shared<manual_media_clock>();
    engine_side side(clock, "", "");
    struct row {
        const echo_control* setting;
        bool on;
    } rows[] = {{&kSpeakerEchoControl, true}, {&kNoEchoControl, false}, {&kEarpieceEchoControl, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.setting->name);
        ASSERT_EQ(apply_echo_control(*side.engine, *r.setting), 0);
        bool on = !r.on;
        ec_modes mode = kEcUnchanged;
        ASSERT_EQ(side.engine->GetEcStatus(&on, &mode), 0);
        EXPECT_EQ(on, r.on);
        if (r.on) {
            EXPECT_EQ(mode, r.setting->mode);
        }
        EXPECT_EQ(r.setting->processing_hz, 8000);
    }

    // Either canceller takes a plain delayed echo out (the figures of a call's whole chain
    // with speech are bench/echo_control's).
    const double full = echo_left_db(kSpeakerEchoControl, 6);
    const double mobile = echo_left_db(kEarpieceEchoControl, 6);
    std::printf("echo taken out: full canceller %.1f dB, mobile echo control %.1f dB\n", full, mobile);
    EXPECT_GT(full, 10.0);
    EXPECT_GT(mobile, 10.0);
    EXPECT_NEAR(echo_left_db(kNoEchoControl, 2), 0.0, 0.5);
}
