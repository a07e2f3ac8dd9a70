#include "engine/media/codec_db.h"
#include "engine/media/wav_file.h"
#include "engine_harness.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

using namespace media_test;

namespace {

struct codec_case {
    const char* name;
    int bitrate;  // -1: the codec's own
    // Exclusive bounds on an amplitude ratio: 0.8 is about -1.9 dB, 1.1 about +0.8 dB.
    double min_ratio, max_ratio;
};

// Received level over sent level, and the received tone's frequency, after a call of
// `seconds` from a to b carrying an 800 Hz tone.
struct call_result {
    // The zeros stay when less than a second was heard, so the level and frequency checks then
    // fail.
    double ratio = 0;
    double frequency = 0;
    bool ran = false;
};

// Returns a value, which rules out ASSERT_*: a failed step is recorded and the call carries on.
call_result carry_tone(const codec_case& c, int seconds, int packet_mode = 0)
{
    call_result result;
    auto clock_a = std::make_shared<manual_media_clock>();
    auto clock_b = std::make_shared<manual_media_clock>();
    // Keeps the files of the cases apart: AMR at 4750 gives "AMR4750_0", PCMU gives "PCMU-1_0".
    const std::string tag = std::string(c.name) + std::to_string(c.bitrate) + "_" + std::to_string(packet_mode);
    const std::string in = temp_path("tone_" + tag + ".wav");
    const std::string out = temp_path("heard_" + tag + ".wav");
    // One second longer than the call, so the tone outlasts it: 32000 samples for 3 s.
    const auto tone = make_tone(800.0, 8000.0, 8000 * (seconds + 1));
    EXPECT_TRUE(wav_write(in, 8000, 1, tone));
    {
        engine_side a(clock_a, in, "");
        engine_side b(clock_b, "", out);
        for (auto* s : {&a, &b}) {
            EXPECT_EQ(s->engine->Init(), 0);
            s->channel = s->engine->CreateChannel();
            EXPECT_GE(s->channel, 0);
            s->port = bind_free_port(*s->engine, s->channel);
            EXPECT_GT(s->port, 0);
        }
        // Each side needs the other's port, so both must be bound first.
        a.engine->SetSendDestination(a.channel, b.port, "127.0.0.1");
        b.engine->SetSendDestination(b.channel, a.port, "127.0.0.1");
        const int id = ACMCodecDB::CodecId(c.name, 8000, 1);
        codec_inst codec;
        EXPECT_EQ(a.engine->GetCodec(id, &codec), 0);
        if (c.bitrate > 0)
            codec.rate = c.bitrate;
        for (auto* s : {&a, &b}) {
            EXPECT_EQ(s->engine->SetSendCodec(s->channel, codec), 0) << c.name;
            EXPECT_EQ(s->engine->SetPacketMode(s->channel, packet_mode), 0);
            EXPECT_EQ(s->engine->StartReceive(s->channel), 0);
            EXPECT_EQ(s->engine->StartPlayout(s->channel), 0);
        }
        // Only a sends; b has a send codec set but is never started sending.
        EXPECT_EQ(a.engine->StartSend(a.channel), 0);
        result.ran = run_in_turn({{clock_a.get(), a.device.get()}, {clock_b.get(), b.device.get()}}, seconds * 1000);
        a.engine->Terminate();
        b.engine->Terminate();
    }
    wav_audio heard;
    EXPECT_TRUE(wav_read(out, heard));
    // Judge the last second: start-up, jitter-buffer fill and codec delay lie before it.
    if (heard.samples.size() >= 8000) {
        // After a 3 s call with 24000 samples heard, the tail starts at sample 16000.
        const int16_t* tail = heard.samples.data() + heard.samples.size() - 8000;
        result.ratio = tone_rms(tail, 8000, 800.0) / tone_rms(tone.data() + 8000, 8000, 800.0);
        result.frequency = dominant_frequency(tail, 8000);
    }
    return result;
}

}  // namespace

TEST(LoopbackCall, ToneThroughEachCodec)
{
    // Tolerances: the frequency within 10 Hz; the level within 0.5 dB for G.711 and
    // within -2/+1 dB for the speech codecs, which code a pure tone a little low.
    const codec_case cases[] = {
        {"PCMU", -1, 0.95, 1.05}, {"PCMA", -1, 0.95, 1.05},   {"G729", -1, 0.8, 1.1},
        {"AMR", 4750, 0.8, 1.1}, {"AMR", 5150, 0.8, 1.1}, {"AMR", 5900, 0.8, 1.1},
        {"AMR", 6700, 0.8, 1.1}, {"AMR", 7400, 0.8, 1.1}, {"AMR", 7950, 0.8, 1.1},
        {"AMR", 10200, 0.8, 1.1}, {"AMR", 12200, 0.8, 1.1},
    };
    for (const auto& c : cases) {
        const auto r = carry_tone(c, 3);
        EXPECT_TRUE(r.ran) << c.name;
        EXPECT_NEAR(r.frequency, 800.0, 10.0) << c.name << " " << c.bitrate;
        EXPECT_GT(r.ratio, c.min_ratio) << c.name << " " << c.bitrate;
        EXPECT_LT(r.ratio, c.max_ratio) << c.name << " " << c.bitrate;
    }
}
