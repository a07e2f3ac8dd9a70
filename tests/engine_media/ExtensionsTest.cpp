/*
 * Exercises a voice engine on a null audio device, mostly through calls it should refuse, and
 * checks return values, last-error codes and exact trace texts. The fixture routes the
 * process-wide trace output into a recording sink before each of its tests and detaches it
 * afterwards. Engines are locals of the test bodies, so they are destroyed while the sink is still
 * attached. The installed SILK backend is process-wide too: a test must install it before
 * selecting that codec, and teardown clears it for the next test.
 */
#include "engine/media/codec_db.h"
#include "engine/media/null_audio_device.h"
#include "engine/media/silk_codec_interface.h"
#include "engine/media/voice_engine.h"
#include "engine_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

using namespace media_test;

namespace {

class trace_sink : public trace_callback {
public:
    // Copies exactly length characters, so the message needs no terminator and its buffer may be
    // reused after the call. The lock lets tracing and searching happen on different threads.
    void Print(int level, const char* message, int length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(level, std::string(message, static_cast<size_t>(length)));
    }
    // Both the level and the whole text must match; a substring is not enough. The search covers
    // everything recorded since the test began, not just the latest call.
    bool saw(int level, const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& [l, t] : lines)
            if (l == level && t == text)
                return true;
        return false;
    }
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> lines;
};

struct traced_engine : ::testing::Test {
    void SetUp() override
    {
        media_trace_set_filter(kTraceAll);
        media_trace_set_callback(&sink);
    }
    void TearDown() override
    {
        // Detach before the fixture, and the sink inside it, is destroyed; otherwise the global
        // callback pointer would dangle.
        media_trace_set_callback(nullptr);
        media_trace_set_filter(kTraceNone);
        // Runs even when an ASSERT leaves the test early, so a stub backend cannot leak into later
        // tests.
        silk_backend_install(nullptr);
    }
    trace_sink sink;
};

// A stand-in SILK library: enough to register the codec and change its settings.
class stub_silk final : public silk_backend {
public:
    // The stub's own methods ignore the state pointer, so a token size is enough.
    size_t encoder_size() override { return 8; }
    size_t decoder_size() override { return 8; }
    int init_encoder(void*, silk_encoder_control&) override { return 0; }
    int init_decoder(void*) override { return 0; }
    int encode(void*, const silk_encoder_control&, const int16_t*, int, uint8_t* out, int16_t* bytes) override
    {
        out[0] = 0;
        *bytes = 1;
        return 0;
    }
    int decode(void*, silk_decoder_control& c, int, const uint8_t*, int, int16_t* out, int16_t* samples) override
    {
        // Writes 160 silent samples whatever the input, so the caller's buffer must hold at least
        // that many.
        std::fill(out, out + 160, int16_t{0});
        *samples = 160;
        // Zero reports that the packet holds no further frames, which ends a caller's loop after
        // one decode.
        c.more_internal_decoder_frames = 0;
        return 0;
    }
};

}  // namespace

TEST_F(traced_engine, CodecExtensionRefusals)
{
    voice_engine engine(std::make_shared<null_audio_device>());
    int value = 0;
    // Not initialised: 8026.
    EXPECT_EQ(engine.SetCodecBitrate(0, 12200), -1);
    EXPECT_EQ(engine.LastError(), kVeNotInitialized);
    EXPECT_EQ(engine.GetCodecBitrate(0, &value), -1);
    EXPECT_EQ(engine.LastError(), 8026);
    ASSERT_EQ(engine.Init(), 0);
    // No channel exists yet, so index 7 is unknown to the engine. Each name doubles as the start
    // of the expected trace text, so its capitalisation matters.
    const struct {
        const char* name;
        std::function<int()> call;
    } rows[] = {
        {"SetCodecBitrate", [&] { return engine.SetCodecBitrate(7, 12200); }},
        {"GetCodecBitrate", [&] { return engine.GetCodecBitrate(7, &value); }},
        {"setPayloadLen", [&] { return engine.setPayloadLen(7, 160); }},
        {"getPayloadLen", [&] { return engine.getPayloadLen(7, &value); }},
    };
    for (const auto& r : rows) {
        // The call has to come first, since the next two checks read the error and trace it leaves
        // behind.
        EXPECT_EQ(r.call(), -1) << r.name;
        EXPECT_EQ(engine.LastError(), kVeChannelNotValid) << r.name;
        EXPECT_TRUE(sink.saw(kTraceError, std::string(r.name) + "() failed to locate channel")) << r.name;
    }
    // A channel without a send codec: 8085.
    const int ch = engine.CreateChannel();
    ASSERT_GE(ch, 0);
    EXPECT_EQ(engine.SetCodecBitrate(ch, 12200), -1);
    EXPECT_EQ(engine.LastError(), kVeCodecError);
    // The trace names setCodecRate(), not the public SetCodecBitrate() that was called.
    EXPECT_TRUE(sink.saw(kTraceError, "setCodecRate() failed to retrieve send codec"));
    EXPECT_EQ(engine.getPayloadLen(ch, &value), -1);
    EXPECT_EQ(engine.LastError(), 8085);
}

// Reuses one channel for four codecs, each SetSendCodec replacing the last. AMR takes a new rate
// but no new length, PCMU refuses even to report its length, G729 takes a length, and SILK takes
// both.
TEST_F(traced_engine, CodecBitRateAndPayloadLengthOfTheSendCodec)
{
    voice_engine engine(std::make_shared<null_audio_device>());
    ASSERT_EQ(engine.Init(), 0);
    const int ch = engine.CreateChannel();
    ASSERT_EQ(engine.SetSendCodec(ch, codec_named("AMR")), 0);
    int rate = 0;
    EXPECT_EQ(engine.GetCodecBitrate(ch, &rate), 0);
    EXPECT_EQ(rate, 12200);
    EXPECT_EQ(engine.SetCodecBitrate(ch, 7950), 0);  // mode 5
    EXPECT_EQ(engine.GetCodecBitrate(ch, &rate), 0);
    EXPECT_EQ(rate, 7950);
    // 6000 lies between the AMR modes 5900 and 6700; it is refused, not rounded to a neighbour.
    EXPECT_EQ(engine.SetCodecBitrate(ch, 6000), -1);
    EXPECT_EQ(engine.setPayloadLen(ch, 320), -1);

    ASSERT_EQ(engine.SetSendCodec(ch, codec_named("PCMU")), 0);
    EXPECT_EQ(engine.setPayloadLen(ch, 320), -1);
    int len = 0;
    EXPECT_EQ(engine.getPayloadLen(ch, &len), -1);

    ASSERT_EQ(engine.SetSendCodec(ch, codec_named("G729")), 0);
    // 240 samples at 8 kHz are 30 ms, three G.729 frames of 10 ms.
    EXPECT_EQ(engine.setPayloadLen(ch, 240), 0);
    EXPECT_EQ(engine.getPayloadLen(ch, &len), 0);
    EXPECT_EQ(len, 240);
    EXPECT_EQ(engine.SetCodecBitrate(ch, 8000), 0);
    EXPECT_EQ(engine.SetCodecBitrate(ch, 16000), -1);
    EXPECT_TRUE(sink.saw(kTraceWarning, "SetBitRateSafe: rate value is not acceptable"));
    codec_inst sent;
    EXPECT_EQ(engine.GetSendCodec(ch, &sent), 0);
    // The length set through setPayloadLen also shows up in the codec description.
    EXPECT_EQ(sent.pacsize, 240);

    silk_backend_install(std::make_shared<stub_silk>());
    codec_inst silk = codec_named("SILK");
    silk.rate = 12000;
    EXPECT_EQ(engine.SetSendCodec(ch, silk), -1);  // registers at 16000 only
    silk.rate = 16000;
    ASSERT_EQ(engine.SetSendCodec(ch, silk), 0);
    // The rate refused at registration is accepted as a change once the codec is registered.
    EXPECT_EQ(engine.SetCodecBitrate(ch, 12000), 0);
    EXPECT_EQ(engine.GetCodecBitrate(ch, &rate), 0);
    EXPECT_EQ(rate, 12000);
    EXPECT_EQ(engine.setPayloadLen(ch, 320), 0);
    EXPECT_EQ(engine.getPayloadLen(ch, &len), 0);
    EXPECT_EQ(len, 320);
}

TEST_F(traced_engine, SilkWithoutItsLibraryIsUnavailable)
{
    silk_backend_install(nullptr);
    voice_engine engine(std::make_shared<null_audio_device>());
    ASSERT_EQ(engine.Init(), 0);
    const int ch = engine.CreateChannel();
    EXPECT_EQ(engine.SetSendCodec(ch, codec_named("SILK")), -1);
    // The codec set itself says so, before any wrapper is tried.
    EXPECT_TRUE(sink.saw(kTraceTerseInfo, "voice set send codec fail:invalid codec and Engine do not support"));
    // Nothing else goes out under SILK's name: the channel keeps no send codec.
    codec_inst c;
    EXPECT_EQ(engine.GetSendCodec(ch, &c), -1);
    // Nor does the engine list it among its codecs, nor the codec set take it as a send codec.
    const int silk = ACMCodecDB::CodecId("SILK", 8000, 1);
    EXPECT_EQ(engine.GetCodec(silk, &c), -1);
    EXPECT_TRUE(sink.saw(kTraceTerseInfo, "voice get codec fail:SILK is not available"));
    char why[100] = "";
    EXPECT_EQ(ACMCodecDB::CodecNumber(make_codec_inst(106, "SILK", 8000, 160, 1, 16000), why, sizeof why), -60);
    EXPECT_STREQ(why, "Call to ACMCodecDB::CodecNumber failed, SILK is not available");
    // With a SILK library in place it would be one.
    silk_backend_install(std::make_shared<stub_silk>());
    // The engine was created before the stub was installed, so availability is judged at call
    // time, not at construction.
    EXPECT_EQ(engine.GetCodec(silk, &c), 0);
    EXPECT_STREQ(c.plname, "SILK");
    EXPECT_EQ(ACMCodecDB::CodecNumber(make_codec_inst(106, "SILK", 8000, 160, 1, 16000)), silk);
    silk_backend_install(nullptr);
}

TEST_F(traced_engine, DiagnosticTracesAtTerseInfoLevel)
{
    voice_engine engine(std::make_shared<null_audio_device>());
    ASSERT_EQ(engine.Init(), 0);
    const int ch = engine.CreateChannel();
    ASSERT_EQ(engine.SetSendCodec(ch, codec_named("G729")), 0);
    // Must run before any destination is set, or this refusal would not occur.
    EXPECT_EQ(engine.StartSend(ch), -1);  // no destination yet
    EXPECT_TRUE(sink.saw(kTraceTerseInfo, "voice start send preparation fail:RTP/RTCP failed to start sending"));
    EXPECT_EQ(engine.SetSendDestination(ch, 5004, "proxy.example"), -1);
    EXPECT_TRUE(
        sink.saw(kTraceTerseInfo, "voice set send destination preparation fail:invalid IP address [proxy.example]"));
    EXPECT_EQ(engine.StartReceive(ch), -1);
    EXPECT_TRUE(sink.saw(kTraceTerseInfo,
                         "voice start receive preparation fail:Failed to StartReceiving, no socket initialized"));
    // 70000 exceeds 65535, the largest port number.
    EXPECT_EQ(engine.SetLocalReceiver(ch, 70000), -1);
    EXPECT_TRUE(sink.saw(kTraceTerseInfo, "voice set local receive preparation fail:invalid port"));
    const int port = bind_free_port(engine, ch);
    ASSERT_GT(port, 0);
    // A second engine competes for the port the first has bound. Its trace reaches the same sink
    // because the callback is shared.
    voice_engine other(std::make_shared<null_audio_device>());
    ASSERT_EQ(other.Init(), 0);
    const int och = other.CreateChannel();
    EXPECT_EQ(other.SetLocalReceiver(och, port, "127.0.0.1"), -1);  // taken
    EXPECT_TRUE(sink.saw(kTraceTerseInfo, "voice set local receive preparation fail:binding failed"));
    codec_inst c;
    EXPECT_EQ(engine.GetCodec(11, &c), -1);
    EXPECT_TRUE(sink.saw(kTraceTerseInfo, "voice get codec fail:invalid index"));
    EXPECT_EQ(engine.SetSendCodec(ch, make_codec_inst(9, "G722", 16000, 320, 1, 64000)), -1);
    EXPECT_TRUE(sink.saw(kTraceTerseInfo, "voice set send codec fail:invalid codec and Engine do not support"));
    EXPECT_EQ(engine.SetSendTelephoneEventPayloadType(ch, 13), -1);
    EXPECT_TRUE(sink.saw(kTraceTerseInfo,
                         "voice set send telephone dtmf fail:failed to register send payload type, engine do not support"));
    // Below the filter nothing reaches the callback.
    media_trace_set_filter(kTraceTerseInfo);
    // An unknown channel normally traces at error level, as the refusals test shows. With only
    // terse info let through, the count must stay the same.
    const size_t before = sink.lines.size();
    engine.SetCodecBitrate(99, 1);
    EXPECT_EQ(sink.lines.size(), before);
}

TEST(DeviceFailures, InitResultsTellMicrophoneAndSpeakerApart)
{
    const struct {
        bool mic_fails, speaker_fails;
        // Microphone failure gives 2 and speaker failure 4. When both fail the result is 2, not a
        // combined 6.
        int result;
    } rows[] = {{false, false, 0}, {true, false, 2}, {false, true, 4}, {true, true, 2}};
    for (const auto& r : rows) {
        null_audio_device::options o;
        o.microphone_fails = r.mic_fails;
        o.speaker_fails = r.speaker_fails;
        voice_engine engine(std::make_shared<null_audio_device>(o));
        EXPECT_EQ(engine.Init(), r.result);
        // A repeated Init returns the first outcome again, not success.
        EXPECT_EQ(engine.Init(), r.result);  // initialised once
        EXPECT_GE(engine.CreateChannel(), 0);  // usable all the same
    }
}

TEST_F(traced_engine, FailedMicrophoneRefusesSendingButReceives)
{
    null_audio_device::options o;
    o.microphone_fails = true;
    auto clock = std::make_shared<manual_media_clock>();
    auto device = std::make_shared<null_audio_device>(o, nullptr, clock);
    voice_engine engine(device, clock);
    ASSERT_EQ(engine.Init(), 2);
    const int ch = engine.CreateChannel();
    bind_free_port(engine, ch);
    // Destination and codec are both set so that recording is the only thing left to stop
    // StartSend.
    ASSERT_EQ(engine.SetSendDestination(ch, 9, "127.0.0.1"), 0);
    ASSERT_EQ(engine.SetSendCodec(ch, codec_named("G729")), 0);
    EXPECT_EQ(engine.StartSend(ch), -1);
    EXPECT_TRUE(sink.saw(kTraceTerseInfo, "voice start send preparation fail:failed to start recording"));
    EXPECT_EQ(engine.StartReceive(ch), 0);
    EXPECT_EQ(engine.StartPlayout(ch), 0);
}

TEST_F(traced_engine, MixPcmToWav)
{
    voice_engine engine(std::make_shared<null_audio_device>());
    const std::string a = temp_path("mix_a.pcm"), b = temp_path("mix_b.pcm"), out = temp_path("mix.wav");
    std::vector<int16_t> sa(500, 30000), sb(320, 5000);
    // The first sample of each input is negative, so both ends of the clipping range are tested.
    sa[0] = -30000;
    sb[0] = -5000;
    // The temporary stream closes at the end of the statement, so the data is on disk before
    // mixing. Two bytes per sample gives 1000 bytes for the first file.
    std::ofstream(a, std::ios::binary).write(reinterpret_cast<const char*>(sa.data()), sa.size() * 2);
    std::ofstream(b, std::ios::binary).write(reinterpret_cast<const char*>(sb.data()), sb.size() * 2);
    ASSERT_EQ(engine.MixPCMToWAV(a.c_str(), b.c_str(), out.c_str()), 0);
    wav_audio mixed;
    ASSERT_TRUE(wav_read(out, mixed));
    EXPECT_EQ(mixed.sample_rate, 16000);
    // Two full frames from both, then a frame where only the first input is full.
    ASSERT_EQ(mixed.samples.size(), 480u);
    // -30000 - 5000 = -35000 clips to -32768, and 30000 + 5000 = 35000 clips to 32767 below,
    // instead of wrapping round.
    EXPECT_EQ(mixed.samples[0], -32768);
    EXPECT_EQ(mixed.samples[1], 32767);
    // Past sample 320 only the first input remains, and it passes through at full level.
    EXPECT_EQ(mixed.samples[330], 30000);
    EXPECT_EQ(mixed.samples[479], 30000);

    const std::string bad = temp_path("no/such/dir/out.wav");
    EXPECT_EQ(engine.MixPCMToWAV(a.c_str(), b.c_str(), bad.c_str()), -1);
    EXPECT_TRUE(sink.saw(kTraceError, "ConvertPCMToWAV failed to create recorder object"));
    // Opened at the end, so tellg gives the file size: the failed mix left the 500 input samples
    // intact.
    std::ifstream check(a, std::ios::binary | std::ios::ate);
    EXPECT_EQ(check.tellg(), 1000);
    EXPECT_EQ(engine.MixPCMToWAV(temp_path("missing.pcm").c_str(), b.c_str(), out.c_str()), -1);
    EXPECT_TRUE(sink.saw(kTraceError, "ConvertPCMToWAV failed to create player object"));
}
