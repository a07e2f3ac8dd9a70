/*
 * Exercises the speech codecs in layers: G.711 sample conversion, the codec table with its lookups
 * and validity checks, the wrappers created from table entries, the G.729, AMR and SILK adapters
 * beneath them, comfort noise, and the AMR payload formats. Wrapper tests mostly obtain an
 * initialised codec from make_codec and judge decoded tones by level and frequency, because lossy
 * codecs don't return the same samples. Adapter tests look at return codes, frame sizes and kept
 * state instead. The installed SILK backend is shared by the whole process, so tests that depend
 * on it set it themselves.
 */
#include "engine/media/acm_amr.h"
#include "engine/media/acm_g729.h"
#include "engine/media/amr_codec_interface.h"
#include "engine/media/codec_db.h"
#include "engine/media/comfort_noise.h"
#include "engine/media/g711.h"
#include "engine/media/g729_adapter.h"
#include "engine/media/silk_codec_interface.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace media_test;

namespace {

// Starts from the table entry for the name, rate and channels, and replaces its packet size or bit
// rate only when a positive value is passed. Both directions are initialised before the codec is
// returned. The result is null when no wrapper can be created, so callers assert on it before use.
std::unique_ptr<acm_codec> make_codec(const char* name, int rate, int channels = 1, int pacsize = -1, int bitrate = -1)
{
    const int id = ACMCodecDB::CodecId(name, rate, channels);
    EXPECT_GE(id, 0) << name;
    codec_inst inst;
    ACMCodecDB::Codec(id, &inst);
    if (pacsize > 0)
        inst.pacsize = pacsize;
    if (bitrate > 0)
        inst.rate = bitrate;
    auto codec = ACMCodecDB::CreateCodecInstance(inst);
    if (codec) {
        EXPECT_EQ(codec->init_encoder(), 0);
        EXPECT_EQ(codec->init_decoder(), 0);
    }
    return codec;
}

// Encodes and decodes a tone packet by packet; returns the decoded audio.
std::vector<int16_t> round_trip(acm_codec& codec, const std::vector<int16_t>& in)
{
    std::vector<int16_t> out;
    // Samples that don't fill a last frame are left out. With 8000 samples and 480-sample packets,
    // 16 packets are coded and 320 samples dropped, which gives 7680 samples back.
    const size_t frame = static_cast<size_t>(codec.frame_size());
    for (size_t pos = 0; pos + frame <= in.size(); pos += frame) {
        uint8_t payload[6000];
        const int bytes = codec.encode(in.data() + pos, frame, payload, sizeof(payload));
        EXPECT_GT(bytes, 0);
        int16_t pcm[4000];
        const int n = codec.decode(payload, static_cast<size_t>(bytes), pcm, 4000);
        EXPECT_EQ(n, static_cast<int>(frame));
        // A failed decode returns a negative count and may leave pcm unset, so nothing is appended
        // for it.
        out.insert(out.end(), pcm, pcm + std::max(n, 0));
    }
    return out;
}

}  // namespace

TEST(G711, KnownCodesAndRoundTripError)
{
    // Silence is not a zero byte in either law: mu-law inverts all bits of the code, and A-law
    // inverts every other bit. So A-law's positive zero 0x80 becomes 0x80 ^ 0x55 = 0xD5, and its
    // positive peak 0xFF becomes 0xAA.
    EXPECT_EQ(g711_linear_to_ulaw(0), 0xFF);
    EXPECT_EQ(g711_linear_to_alaw(0), 0xD5);
    EXPECT_EQ(g711_ulaw_to_linear(0xFF), 0);
    EXPECT_EQ(g711_linear_to_ulaw(32767), 0x80);
    EXPECT_EQ(g711_linear_to_ulaw(-32768), 0x00);
    EXPECT_EQ(g711_linear_to_alaw(32767), 0xAA);
    EXPECT_EQ(g711_linear_to_alaw(-32768), 0x2A);
    // The counter is an int because the loop ends by stepping past 32767, which an int16_t can't
    // hold.
    for (int v = -32768; v <= 32767; v += 7) {
        const auto s = static_cast<int16_t>(v);
        // Quantising steps grow with the signal, so the permitted error does too: 16 up to a
        // magnitude of 256, then a sixteenth of the value, such as 500 at 8000.
        const int tol = std::max(16, std::abs(v) / 16);
        EXPECT_NEAR(g711_ulaw_to_linear(g711_linear_to_ulaw(s)), v, tol) << v;
        EXPECT_NEAR(g711_alaw_to_linear(g711_linear_to_alaw(s)), v, tol) << v;
    }
    // Every code decodes to a value that encodes back to the same code.
    for (int c = 0; c < 256; ++c) {
        const auto u = static_cast<uint8_t>(c);
        if (c != 0x7F) {  // mu-law has two zeros; 0x7F decodes to the same 0 as 0xFF
            EXPECT_EQ(g711_linear_to_ulaw(g711_ulaw_to_linear(u)), u) << c;
        }
        EXPECT_EQ(g711_linear_to_alaw(g711_alaw_to_linear(u)), u) << c;
    }
}

TEST(CodecDatabase, TableOrderAndLookups)
{
    // The index is part of the contract: CodecId and CodecNumber return it, and the decoder list
    // is read with it. Moving a row therefore changes the results of other calls. Decoder numbers
    // need not be unique, as the three CN rows share 19.
    const struct {
        int index, pltype;
        const char* name;
        int freq, pacsize, channels, rate, neteq;
    } rows[] = {
        {0, 0, "PCMU", 8000, 160, 1, 64000, 1},       {1, 8, "PCMA", 8000, 160, 1, 64000, 2},
        {2, 110, "PCMU", 8000, 160, 2, 64000, 3},     {3, 118, "PCMA", 8000, 160, 2, 64000, 4},
        {4, 106, "SILK", 8000, 160, 1, 16000, 40},    {5, 107, "AMR", 8000, 160, 1, 12200, 38},
        {6, 18, "G729", 8000, 160, 1, 8000, 21},      {7, 13, "CN", 8000, 240, 1, 0, 19},
        {8, 98, "CN", 16000, 480, 1, 0, 19},          {9, 99, "CN", 32000, 960, 1, 0, 19},
        {10, 101, "telephone-event", 8000, 240, 1, 0, 18},
    };
    const auto neteq = ACMCodecDB::NetEQDecoders();
    for (const auto& r : rows) {
        codec_inst c;
        ASSERT_EQ(ACMCodecDB::Codec(r.index, &c), 0);
        EXPECT_EQ(c.pltype, r.pltype);
        EXPECT_STREQ(c.plname, r.name);
        EXPECT_EQ(c.plfreq, r.freq);
        EXPECT_EQ(c.pacsize, r.pacsize);
        EXPECT_EQ(c.channels, r.channels);
        EXPECT_EQ(c.rate, r.rate);
        EXPECT_EQ(neteq[r.index], r.neteq);
    }
    codec_inst c;
    // Indexes run from 0 to 10, so 11 is the first one past the end.
    EXPECT_EQ(ACMCodecDB::Codec(11, &c), -1);
    // Names match whatever their case, and a frequency of -1 leaves the rate out of the match. CN
    // exists at three rates, so its frequency picks the row: 16000 gives 8.
    EXPECT_EQ(ACMCodecDB::CodecId("amr", -1, 1), 5);
    EXPECT_EQ(ACMCodecDB::CodecId("cn", 16000, 1), 8);
    EXPECT_EQ(ACMCodecDB::CodecId("iLBC", -1, 1), -1);
    EXPECT_EQ(ACMCodecDB::BasicCodingBlock(7), 240);
}

TEST(CodecDatabase, CodecNumberChecks)
{
    // A valid codec gives its table index, and a negative result tells which check failed: -10 for
    // an unknown codec, -30 for the payload number, -40 for the packet size, -50 for the rate. CN
    // passes with a packet size of 123 and a rate of 77, so neither is held against its table row.
    const struct {
        codec_inst codec;
        int result;
        const char* message;
    } rows[] = {
        {make_codec_inst(18, "G729", 8000, 160, 1, 8000), 6, ""},
        {make_codec_inst(107, "AMR", 8000, 320, 1, 6700), 5, ""},
        {make_codec_inst(97, "iLBC", 8000, 240, 1, 13300), -10,
         "Call to ACMCodecDB::CodecNumber failed, Codec not found"},
        {make_codec_inst(130, "PCMU", 8000, 160, 1, 64000), -30,
         "Call to ACMCodecDB::CodecNumber failed, payload number 130 is out of range for PCMU"},
        {make_codec_inst(13, "CN", 8000, 123, 1, 77), 7, ""},
        {make_codec_inst(0, "PCMU", 8000, 100, 1, 64000), -40,
         "Call to ACMCodecDB::CodecNumber failed, Packet size is out of range for PCMU"},
        {make_codec_inst(106, "SILK", 8000, 160, 1, 12000), -50,
         "Call to ACMCodecDB::CodecNumber failed, rate=12000 is not a valid rate for SILK"},
        {make_codec_inst(107, "AMR", 8000, 160, 1, 6000), -50,
         "Call to ACMCodecDB::CodecNumber failed, rate=6000 is not a valid rate for AMR"},
        {make_codec_inst(18, "G729", 8000, 160, 1, 6400), -50,
         "Call to ACMCodecDB::CodecNumber failed, rate=6400 is not a valid rate for G729"},
    };
    for (const auto& r : rows) {
        // The buffer is emptied for each row because a valid codec is expected to leave no
        // message.
        char msg[200] = "";
        EXPECT_EQ(ACMCodecDB::CodecNumber(r.codec, msg, sizeof(msg)), r.result) << r.codec.plname;
        EXPECT_STREQ(msg, r.message);
    }
    // The message is cut to fit: nine characters and the terminating null fill the ten bytes.
    char small[10];
    EXPECT_EQ(ACMCodecDB::CodecNumber(make_codec_inst(97, "iLBC", 8000, 240, 1, 13300), small, sizeof(small)), -10);
    EXPECT_STREQ(small, "Call to A");
}

TEST(CodecDatabase, WrappersExistOnlyForThisCodecSet)
{
    const struct {
        codec_inst codec;
        bool exists;
    } rows[] = {
        {make_codec_inst(0, "PCMU", 8000, 160, 1, 64000), true},
        {make_codec_inst(118, "pcma", 8000, 160, 2, 64000), true},
        {make_codec_inst(107, "AMR", 8000, 160, 1, 12200), true},
        {make_codec_inst(18, "G729", 8000, 160, 1, 8000), true},
        {make_codec_inst(13, "CN", 8000, 240, 1, 0), true},
        {make_codec_inst(99, "CN", 32000, 960, 1, 0), true},
        {make_codec_inst(100, "CN", 48000, 960, 1, 0), false},
        {make_codec_inst(101, "telephone-event", 8000, 240, 1, 0), true},
        {make_codec_inst(97, "ILBC", 8000, 240, 1, 13300), false},
        {make_codec_inst(9, "G722", 16000, 320, 1, 64000), false},
        {make_codec_inst(103, "ISAC", 16000, 480, 1, 32000), false},
        {make_codec_inst(106, "SILK", 8000, 160, 1, 16000), false},  // no SILK backend in this build
    };
    // Removes a backend that an earlier test may have left installed; with one present, the SILK
    // row would get a wrapper and its expected false would be wrong.
    silk_backend_install(nullptr);
    for (const auto& r : rows)
        EXPECT_EQ(ACMCodecDB::CreateCodecInstance(r.codec) != nullptr, r.exists) << r.codec.plname << r.codec.plfreq;
}

TEST(CodecWrappers, ToneSurvivesEachCodec)
{
    const struct {
        const char* name;
        int channels, pacsize, bitrate;
        double min_level;  // fraction of the sent tone's level
    } rows[] = {
        {"PCMU", 1, 160, -1, 0.97}, {"PCMA", 1, 160, -1, 0.97}, {"PCMU", 2, 240, -1, 0.97},
        {"AMR", 1, 160, 5150, 0.5}, {"G729", 1, 160, -1, 0.6},  {"AMR", 1, 160, 4750, 0.5},
        {"AMR", 1, 160, 5900, 0.5}, {"AMR", 1, 160, 6700, 0.5}, {"AMR", 1, 320, 7400, 0.5},
        {"AMR", 1, 160, 7950, 0.5}, {"AMR", 1, 480, 10200, 0.5}, {"AMR", 1, 160, 12200, 0.5},
    };
    const auto tone = make_tone(1000.0, 8000.0, 8000);
    // The reference level is taken from the second half of the tone, 4000 samples, the same length
    // as the stretch measured after decoding.
    const double sent = tone_rms(tone.data() + 4000, 4000, 1000.0);
    for (const auto& r : rows) {
        auto codec = make_codec(r.name, 8000, r.channels, r.pacsize, r.bitrate);
        ASSERT_TRUE(codec) << r.name;
        const auto out = round_trip(*codec, tone);
        // The longest packet is 480 samples, so at least 7520 come back. The window measured
        // below, 4000 samples from 3520, ends exactly there and can't run past the output.
        ASSERT_GE(out.size(), 8000u - r.pacsize) << r.name;
        // Judge the second half: the codecs' own delay and start-up lie in the first.
        const double got = tone_rms(out.data() + 3520, 4000, 1000.0);
        EXPECT_GT(got, sent * r.min_level) << r.name << " " << r.bitrate;
        // The upper bound catches a codec that adds gain, which the lower one would let through.
        // The frequency check then rules out a strong signal at the wrong pitch.
        EXPECT_LT(got, sent * 1.3) << r.name << " " << r.bitrate;
        EXPECT_NEAR(dominant_frequency(out.data() + 3520, 4000), 1000.0, 20.0) << r.name << " " << r.bitrate;
    }
}

TEST(CodecWrappers, BitRateAndPayloadLength)
{
    auto amr = make_codec("AMR", 8000);
    int rate = 0;
    // AMR takes only the bit rates of its modes. 6000 lies between two of them and is refused,
    // while 6700 is the fourth in rising order, which makes mode 3 when counted from 0.
    EXPECT_EQ(amr->SetBitRateSafe(6000), -1);
    EXPECT_EQ(amr->SetBitRateSafe(6700), 0);
    EXPECT_EQ(static_cast<AcmAmr*>(amr.get())->mode(), 3);
    EXPECT_EQ(amr->SetBitRateSafe(7950), 0);
    EXPECT_EQ(amr->GetBitRateSafe(&rate), 0);
    EXPECT_EQ(rate, 7950);
    // AMR's packet length can't be changed through this call, although a codec can be created with
    // 320 samples from the start.
    EXPECT_EQ(amr->SetPayloadLenSafe(320), -1);

    auto g729 = make_codec("G729", 8000);
    EXPECT_EQ(g729->SetBitRateSafe(8000), 0);
    EXPECT_EQ(g729->SetBitRateSafe(6400), -1);
    // The odd starting value shows whether the call writes to rate: it succeeds, yet -7 must still
    // be there afterwards.
    rate = -7;
    EXPECT_EQ(g729->GetBitRateSafe(&rate), 0);
    EXPECT_EQ(rate, -7);  // G.729 has one rate and reports nothing
    EXPECT_EQ(g729->SetPayloadLenSafe(240), 0);
    int len = 0;
    EXPECT_EQ(g729->GetPayloadLenSafe(&len), 0);
    EXPECT_EQ(len, 240);
    const auto tone = make_tone(440, 6000, 240);
    uint8_t out[100];
    // 240 samples are three 10 ms blocks of 80, at 10 bytes a block, hence 30 bytes. The new
    // length takes effect without initialising the encoder again.
    EXPECT_EQ(g729->encode(tone.data(), 240, out, sizeof(out)), 30);
    EXPECT_EQ(g729->SetPayloadLenSafe(100), -1);  // not whole 10 ms blocks

    auto pcmu = make_codec("PCMU", 8000);
    // PCMU supports neither setting nor reading the length, so both calls fail and len keeps its
    // earlier value.
    EXPECT_EQ(pcmu->SetPayloadLenSafe(320), -1);
    EXPECT_EQ(pcmu->GetPayloadLenSafe(&len), -1);
}

TEST(G729Adapter, ErrorCodes)
{
    // Encoder and decoder are opened apart and keep separate error codes, the encoder's in the
    // -2000s and the decoder's in the -1000s. A fresh adapter has neither open, so coding and
    // closing fail first. The order of calls matters: each expected code comes from the state left
    // by the calls before it.
    G729Adapter g;
    int16_t pcm[80] = {};
    uint8_t bits[10] = {};
    EXPECT_EQ(g.encode(pcm, 80, bits), -1);
    EXPECT_EQ(g.encoder_error(), G729Adapter::kErrNoEncoder);
    EXPECT_EQ(g.close_encoder(), -1);
    EXPECT_EQ(g.encoder_error(), -2003);
    EXPECT_EQ(g.open_encoder(), 0);
    EXPECT_EQ(g.encoder_error(), 0);
    EXPECT_EQ(g.open_encoder(), -1);
    EXPECT_EQ(g.encoder_error(), -2001);
    // One block is exactly 80 samples. A wrong length sets -2004 but leaves the encoder open, and
    // the next good block clears the error to 0.
    EXPECT_EQ(g.encode(pcm, 79, bits), -1);
    EXPECT_EQ(g.encoder_error(), -2004);
    EXPECT_EQ(g.encode(pcm, 80, bits), 10);
    EXPECT_EQ(g.encoder_error(), 0);
    EXPECT_EQ(g.close_encoder(), 0);

    EXPECT_EQ(g.decode(bits, 10, pcm), -1);
    EXPECT_EQ(g.decoder_error(), -1003);
    EXPECT_EQ(g.close_decoder(), -1);
    EXPECT_EQ(g.decoder_error(), -1003);
    EXPECT_EQ(g.open_decoder(), 0);
    EXPECT_EQ(g.open_decoder(), -1);
    EXPECT_EQ(g.decoder_error(), -1001);
    // The plain decode takes exactly 10 bytes, so even one byte more is refused and nothing is
    // trimmed.
    EXPECT_EQ(g.decode(bits, 11, pcm), -1);
    EXPECT_EQ(g.decoder_error(), -1004);
    EXPECT_EQ(g.decode(bits, 10, pcm), 80);

    // The wrapper-facing decode: a silence descriptor gives no samples, a short frame
    // is refused without being read past its end.
    int16_t type = 0;
    EXPECT_EQ(g.decode_frame(bits, 2, pcm, &type), 0);
    EXPECT_EQ(type, 1);
    // With no slack after the fifth byte, a memory checker can notice a read beyond the data,
    // which a larger array would hide.
    std::vector<uint8_t> five(bits, bits + 5);  // heap block of exactly 5 bytes
    EXPECT_EQ(g.decode_frame(five.data(), five.size(), pcm, &type), -1);
    EXPECT_EQ(g.decoder_error(), -1004);
    // Twelve bytes are one 10-byte speech frame with two bytes after it; the result is a single
    // block of 80 samples.
    std::vector<uint8_t> twelve(12, 0);
    EXPECT_EQ(g.decode_frame(twelve.data(), twelve.size(), pcm, &type), 80);
}

TEST(G729Adapter, TwoInstancesKeepTheirOwnState)
{
    // Two calls in one process must not disturb each other's decoder history.
    const auto tone = make_tone(700, 8000, 800);
    // G.729 predicts from earlier blocks, so equal input gives equal bytes only when the histories
    // are equal too. a and reference code the same tone, while b codes and decodes a different one
    // between their blocks. If they shared state, the bytes of a and reference would drift apart.
    G729Adapter a, b, reference;
    for (auto* g : {&a, &b, &reference}) {
        ASSERT_EQ(g->init_encoder(), 0);
        ASSERT_EQ(g->init_decoder(), 0);
    }
    for (size_t pos = 0; pos < 800; pos += 80) {
        uint8_t fa[10], fr[10];
        ASSERT_EQ(a.encode_block(tone.data() + pos, fa), 10);
        ASSERT_EQ(reference.encode_block(tone.data() + pos, fr), 10);
        EXPECT_EQ(0, std::memcmp(fa, fr, 10));
        uint8_t noise[10];
        int16_t scratch[80];
        ASSERT_EQ(b.encode_block(make_tone(2500, 12000, 80).data(), noise), 10);
        ASSERT_EQ(b.decode(noise, 10, scratch), 80);
    }
}

TEST(AmrCodecInterface, TwoHomingFramesGiveTheHomingPattern)
{
    AmrCodecInterface enc, dec;
    ASSERT_EQ(enc.create_encoder(), 0);
    ASSERT_EQ(enc.init_encoder(false), 0);
    ASSERT_EQ(dec.create_decoder(), 0);
    // A whole frame of this one sample value is AMR's reset signal, carried in the audio itself.
    // The encoder and the decoder each recognise it and return to their initial state.
    std::vector<int16_t> homing(160, AmrCodecInterface::kHomingSample);
    const auto speech = make_tone(500, 9000, 160);
    for (int mode : {0, 3, 7}) {
        uint8_t frame[40];
        int16_t out[160];
        // Some speech first, so that the decoder is far from its home state.
        int n = enc.encode(speech.data(), frame, mode);
        // The first byte is the frame header, so more than one byte means that speech bits were
        // produced.
        ASSERT_GT(n, 1);
        ASSERT_EQ(dec.decode(frame, static_cast<size_t>(n), out), 160);
        // The encoder homing frame resets the encoder after coding; coded again from
        // the home state it becomes the decoder homing frame.
        enc.encode(homing.data(), frame, mode);
        n = enc.encode(homing.data(), frame, mode);
        ASSERT_EQ(dec.decode(frame, static_cast<size_t>(n), out), 160);
        // The first homing frame is still decoded from the old state and only resets the decoder
        // afterwards. The second one finds the decoder at home, and the fixed pattern comes out.
        // That is why the same frame is decoded twice with opposite expectations.
        EXPECT_FALSE(std::all_of(out, out + 160, [](int16_t s) { return s == 0x0008; }));
        ASSERT_EQ(dec.decode(frame, static_cast<size_t>(n), out), 160);
        EXPECT_TRUE(std::all_of(out, out + 160, [](int16_t s) { return s == 0x0008; })) << "mode " << mode;
        // Speech again decodes normally.
        n = enc.encode(speech.data(), frame, mode);
        ASSERT_EQ(dec.decode(frame, static_cast<size_t>(n), out), 160);
        EXPECT_FALSE(std::all_of(out, out + 160, [](int16_t s) { return s == 0x0008; }));
    }
}

TEST(AmrCodecInterface, FramesThatDoNotFitTheirTypeAreDropped)
{
    AmrCodecInterface enc, dec;
    ASSERT_EQ(enc.create_encoder(), 0);
    ASSERT_EQ(dec.create_decoder(), 0);
    const auto speech = make_tone(500, 9000, 160);
    uint8_t frame[40];
    const int n = enc.encode(speech.data(), frame, 7);
    // Mode 7 has 244 speech bits, which take 31 bytes, and the header byte makes 32. One byte
    // fewer or more no longer fits the type in the header and is refused below.
    ASSERT_EQ(n, 32);
    int16_t out[160];
    EXPECT_EQ(dec.decode(frame, 31, out), -1);
    EXPECT_EQ(dec.decode(frame, 33, out), -1);
    // Empty or null input is not an error: it returns 0 samples, unlike the -1 for a malformed
    // frame.
    EXPECT_EQ(dec.decode(frame, 0, out), 0);
    EXPECT_EQ(dec.decode(nullptr, 5, out), 0);
    // The header holds the frame type in bits 3 to 6 and the quality flag in bit 2. Type 15 has no
    // data, so the header alone is a complete frame, and it still yields a full 160 samples.
    const uint8_t no_data = 15 << 3 | 4;
    EXPECT_EQ(dec.decode(&no_data, 1, out), 160);
    // A silence descriptor has 39 bits, so it needs five bytes after the header; two are too few.
    const uint8_t sid_short[3] = {8 << 3 | 4, 0, 0};
    EXPECT_EQ(dec.decode(sid_short, sizeof(sid_short), out), -1);
    // The refused frames above must not have broken the decoder, so the intact one still decodes.
    EXPECT_EQ(dec.decode(frame, 32, out), 160);
}

namespace {
// A stand-in SILK backend for exercising the adapter: frames are raw samples, and a
// packet's first byte says how many 20 ms frames it holds.
class fake_silk final : public silk_backend {
public:
    size_t encoder_size() override { return 16; }
    size_t decoder_size() override { return 16; }
    int init_encoder(void*, silk_encoder_control&) override { return 0; }
    // The first byte of the decoder state counts the frames already taken from the current packet.
    // The inits counter lets a test see how often the adapter really initialises the backend.
    int init_decoder(void* state) override
    {
        ++inits;
        static_cast<uint8_t*>(state)[0] = 0;
        return 0;
    }
    int encode(void*, const silk_encoder_control& c, const int16_t*, int samples, uint8_t* out,
               int16_t* bytes) override
    {
        // The first byte uses the layout that decode reads: 480 samples give 3 frames. The second
        // carries the rate in thousands, so 16000 becomes 16.
        out[0] = static_cast<uint8_t>(samples / 160);
        out[1] = static_cast<uint8_t>(c.bit_rate / 1000);
        *bytes = 2;
        return 0;
    }
    int decode(void* state, silk_decoder_control& c, int, const uint8_t* data, int, int16_t* out,
               int16_t* samples) override
    {
        // One call gives one frame, filled with its position in the packet, and the flag asks the
        // adapter to call again. For a packet of three frames the calls write 1, 2 and 3, and the
        // flag is true, true, then false.
        auto& done = static_cast<uint8_t*>(state)[0];
        std::fill(out, out + 160, int16_t(done + 1));
        *samples = 160;
        ++done;
        c.more_internal_decoder_frames = done < data[0];
        // Back to zero after the last frame, otherwise the next packet would begin with the count
        // of this one.
        if (!c.more_internal_decoder_frames)
            done = 0;
        return 0;
    }
    int inits = 0;
};
}  // namespace

TEST(SilkCodecInterface, PacketSizesAndMultiFramePackets)
{
    auto backend = std::make_shared<fake_silk>();
    SilkCodecInterface silk(backend);
    ASSERT_EQ(silk.create_encoder(), 0);
    ASSERT_EQ(silk.init_encoder(true), 0);
    for (int ok : {160, 320, 800})
        EXPECT_EQ(silk.set_packet_size(ok), 0) << ok;
    // Refused are an empty packet, one that is not whole 160-sample frames, one of six frames
    // where five are accepted, and a negative size.
    for (int bad : {0, 100, 960, -160})
        EXPECT_EQ(silk.set_packet_size(bad), -1) << bad;
    ASSERT_EQ(silk.create_decoder(), 0);
    ASSERT_EQ(silk.init_decoder(), 0);
    ASSERT_EQ(silk.init_decoder(), 0);
    EXPECT_EQ(backend->inits, 1);  // an already configured decoder keeps its state
    const uint8_t three_frames[2] = {3, 16};
    int16_t out[960];
    int16_t type = 0;
    // The adapter must keep calling the backend until no frames remain: 3 times 160 gives 480. The
    // first sample is 1 and the last 3, so the frames are joined in order and don't overwrite each
    // other.
    EXPECT_EQ(silk.decode(three_frames, 2, out, 960, &type), 480);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[479], 3);
    // Two frames would fit in 400 samples but the third would not, and the call fails instead of
    // returning a part.
    EXPECT_EQ(silk.decode(three_frames, 2, out, 400, &type), -1);  // never past the caller's buffer
}

TEST(SilkCodecInterface, WrapperOverAnInstalledBackend)
{
    silk_backend_install(std::make_shared<fake_silk>());
    auto silk = ACMCodecDB::CreateCodecInstance(make_codec_inst(106, "SILK", 8000, 160, 1, 16000));
    ASSERT_TRUE(silk);
    ASSERT_EQ(silk->init_encoder(), 0);
    // The wrapper accepts 12000 here although CodecNumber refuses the same rate for SILK, so the
    // two checks are separate and a change to one doesn't carry over.
    EXPECT_EQ(silk->SetBitRateSafe(12000), 0);
    EXPECT_EQ(silk->SetBitRateSafe(4000), -1);
    EXPECT_EQ(silk->SetBitRateSafe(100001), -1);
    int rate = 0;
    EXPECT_EQ(silk->GetBitRateSafe(&rate), 0);
    EXPECT_EQ(rate, 12000);
    // Lengths are whole 20 ms frames: 480 is three, 400 is two and a half, and 960 is six, one
    // beyond the largest accepted packet size. The refused values leave 480 in force.
    EXPECT_EQ(silk->SetPayloadLenSafe(480), 0);
    EXPECT_EQ(silk->SetPayloadLenSafe(400), -1);
    EXPECT_EQ(silk->SetPayloadLenSafe(960), -1);
    int len = 0;
    EXPECT_EQ(silk->GetPayloadLenSafe(&len), 0);
    EXPECT_EQ(len, 480);
    // Uninstalled again so that the fake doesn't stay behind for later tests in this process.
    silk_backend_install(nullptr);
}

TEST(ComfortNoise, DescriptorCarriesTheLevel)
{
    std::vector<int16_t> noise(800);
    // A fixed seed makes the noise the same on every run, so the level comparisons can't fail by
    // chance.
    uint32_t seed = 1;
    for (auto& s : noise) {
        seed = seed * 1103515245u + 12345u;
        // The higher bits are used because the low bits of such a generator repeat quickly. The
        // remainder is made signed before 1000 is taken off; as an unsigned value, anything below
        // 1000 would wrap. Samples run from -1000 to 1000.
        s = static_cast<int16_t>(static_cast<int>((seed >> 16) % 2001) - 1000);
    }
    const auto sid = cng_make_sid(noise.data(), noise.size());
    ASSERT_EQ(sid.size(), 1u + kComfortNoiseOrder);
    // Level is measured against full scale, 32768. This noise has an rms near 577, which is about
    // -35 dB.
    const double level_db = 20 * std::log10(rms(noise.data(), noise.size()) / 32768.0);
    EXPECT_NEAR(cng_level_dbov(sid.data(), sid.size()), level_db, 1.0);
    cng_generator gen;
    ASSERT_TRUE(gen.update(sid.data(), sid.size()));
    std::vector<int16_t> out(8000);
    gen.generate(out.data(), out.size());
    const double out_db = 20 * std::log10(rms(out.data(), out.size()) / 32768.0);
    EXPECT_NEAR(out_db, level_db, 3.0);
    // A descriptor needs at least its level byte, and one of 40 bytes is too long. Both are
    // refused, and the generator accepts a valid one afterwards.
    EXPECT_FALSE(gen.update(sid.data(), 0));
    std::vector<uint8_t> too_long(40, 127);
    EXPECT_FALSE(gen.update(too_long.data(), too_long.size()));
    // The keep-alive descriptor of the call engine: level 69 and eight coefficients.
    const uint8_t keepalive[9] = {0x45, 0x86, 0x67, 0xa5, 0x8a, 0x7a, 0x76, 0x7b, 0x9c};
    // The first byte is the level in dB below full scale: 0x45 is 69, read as -69. The rms is then
    // only about 12 sample units.
    EXPECT_EQ(cng_level_dbov(keepalive, 9), -69);
    ASSERT_TRUE(gen.update(keepalive, 9));
    gen.generate(out.data(), out.size());
    EXPECT_NEAR(20 * std::log10(rms(out.data(), out.size()) / 32768.0), -69, 4.0);
}

TEST(ComfortNoise, NoDescriptorPlaysLouderThanItsLevel)
{
    // Whatever the spectrum a descriptor asks for, the noise stays at its level: sharply
    // shaped ones (coefficients near +-1, as any stray 9-byte payload can carry) used to
    // play near full scale from a -69 dBov descriptor.
    struct descriptor_case {
        const char* what;
        std::vector<uint8_t> sid;
        // The limit above the level is the same for all rows; only this lower one varies, as
        // strongly shaped noise may come out far quieter than asked.
        double tolerance_below;  // dB under the level still accepted
    };
    const descriptor_case cases[] = {
        {"level only", {40}, 1.0},
        {"flat", {55, 127, 127, 127, 127, 127, 127, 127, 127}, 1.0},
        {"every coefficient high", {69, 254, 254, 254, 254, 254, 254, 254, 254}, 3.0},
        {"reserved byte", {69, 255, 255, 255, 255, 255, 255, 255, 255}, 3.0},
        {"alternating", {69, 254, 0, 254, 0, 254, 0, 254, 0}, 40.0},
        {"every coefficient low", {69, 0, 0, 0, 0, 0, 0, 0, 0}, 40.0},
        {"one strong pole", {30, 0, 127, 127, 127, 127, 127, 127, 127}, 3.0},
    };
    for (const auto& c : cases) {
        cng_generator gen;
        ASSERT_TRUE(gen.update(c.sid.data(), c.sid.size())) << c.what;
        std::vector<int16_t> out(8000);
        double loudest = -200;
        for (int second = 0; second < 3; ++second) {
            gen.generate(out.data(), out.size());
            // The floor of 0.001 keeps the logarithm away from zero: a silent second counts as
            // about -150 dB. The loudest of three seconds is kept, so a filter whose output builds
            // up slowly is noticed too.
            loudest = std::max(loudest, 20 * std::log10(std::max(rms(out.data(), out.size()), 1e-3) / 32768.0));
        }
        const double level = cng_level_dbov(c.sid.data(), c.sid.size());
        // For a level of -69 with a tolerance of 40, the loudest second must lie between -109 and
        // -67.5 dB.
        EXPECT_LT(loudest, level + 1.5) << c.what;
        EXPECT_GT(loudest, level - c.tolerance_below) << c.what;
    }
}

namespace {

// The bandwidth-efficient payload of single frames, written out bit by bit from the
// storage format as RFC 4867 draws it: CMR (4 bits), F, FT (4), Q, then the speech bits.
std::vector<uint8_t> bandwidth_efficient_by_hand(const std::vector<std::vector<uint8_t>>& frames, const int* bits)
{
    // Four ones are mode request 15, which asks the peer for no particular mode.
    std::vector<int> stream = {1, 1, 1, 1};
    for (size_t f = 0; f < frames.size(); ++f) {
        const int type = (frames[f][0] >> 3) & 0x0F;
        // The flag is 1 while another frame follows and 0 on the last, which is how a reader finds
        // the end of the list.
        stream.push_back(f + 1 < frames.size() ? 1 : 0);
        for (int b = 3; b >= 0; --b)
            stream.push_back((type >> b) & 1);
        stream.push_back((frames[f][0] >> 2) & 1);
    }
    // Speech bits come in a second pass because the entries for all frames precede the first
    // frame's speech. Bits are taken from the highest down, starting after the storage header: bit
    // 0 is the top of frame[1], bit 8 the top of frame[2].
    for (const auto& frame : frames) {
        const int type = (frame[0] >> 3) & 0x0F;
        for (int b = 0; b < bits[type]; ++b)
            stream.push_back((frame[1 + b / 8] >> (7 - b % 8)) & 1);
    }
    // Rounds up to whole bytes, and the zero fill serves as padding. One mode 7 frame takes 4 + 6
    // + 244 = 254 bits, hence 32 bytes with two bits to spare.
    std::vector<uint8_t> out((stream.size() + 7) / 8, 0);
    for (size_t i = 0; i < stream.size(); ++i)
        out[i / 8] = static_cast<uint8_t>(out[i / 8] | (stream[i] << (7 - i % 8)));
    return out;
}

}  // namespace

TEST(AmrPayload, BothFormsCarryEveryModeAndTellThemselvesApart)
{
    // Speech bits by frame type: eight speech modes, then the silence descriptor with 39. The
    // by-hand packer uses the type from each stored header as index.
    const int bits[16] = {95, 103, 118, 134, 148, 159, 204, 244, 39, 0, 0, 0, 0, 0, 0, 0};
    const auto tone = make_tone(1000.0, 8000.0, 8000);
    const double sent = tone_rms(tone.data() + 4000, 4000, 1000.0);
    for (int mode = 0; mode < 8; ++mode) {
        for (const int frames : {1, 3}) {
            for (const bool octet_aligned : {false, true}) {
                const std::string what = "mode " + std::to_string(mode) + " frames " + std::to_string(frames)
                                         + (octet_aligned ? " octet-aligned" : " bandwidth-efficient");
                auto codec = make_codec("AMR", 8000, 1, 160 * frames, AmrCodecInterface::bitrate_of_mode(mode));
                ASSERT_TRUE(codec);
                codec->set_octet_aligned(octet_aligned);
                // The payload's size and layout, against the storage frames coded alone.
                AmrCodecInterface reference;
                // AMR carries history from frame to frame, so this encoder must start fresh and
                // code the same samples in the same order as the codec under test; otherwise the
                // speech bits would differ.
                ASSERT_EQ(reference.create_encoder(), 0);
                ASSERT_EQ(reference.init_encoder(false), 0);
                std::vector<std::vector<uint8_t>> stored;
                for (int f = 0; f < frames; ++f) {
                    uint8_t frame[AmrCodecInterface::kMaxFrameBytes + 1];
                    const int n = reference.encode(tone.data() + 160 * f, frame, mode);
                    stored.emplace_back(frame, frame + n);
                }
                uint8_t payload[400];
                const int n = codec->encode(tone.data(), 160 * size_t(frames), payload, sizeof payload);
                ASSERT_GT(n, 0) << what;
                if (octet_aligned) {
                    // One byte for the mode request and one list entry per frame, then the speech
                    // bytes without their storage header. Three mode 7 frames give 1 + 3 + 3 * 31
                    // = 97.
                    size_t expected = 1 + size_t(frames);
                    for (const auto& s : stored)
                        expected += s.size() - 1;
                    EXPECT_EQ(size_t(n), expected) << what;
                    EXPECT_EQ(payload[0], 0xF0) << what;
                } else {
                    const auto by_hand = bandwidth_efficient_by_hand(stored, bits);
                    EXPECT_EQ(std::vector<uint8_t>(payload, payload + n), by_hand) << what;
                }
                // A tone through the negotiated form survives; read in the other form it
                // does not (the fault a peer of the other form heard).
                for (const bool reader_form : {octet_aligned, !octet_aligned}) {
                    // Fresh codecs keep the history of the layout check out of this one. They send
                    // single-frame packets even when frames is 3.
                    auto sender = make_codec("AMR", 8000, 1, 160, AmrCodecInterface::bitrate_of_mode(mode));
                    auto receiver = make_codec("AMR", 8000, 1, 160, AmrCodecInterface::bitrate_of_mode(mode));
                    sender->set_octet_aligned(octet_aligned);
                    receiver->set_octet_aligned(reader_form);
                    std::vector<int16_t> out;
                    for (size_t pos = 0; pos + 160 <= tone.size(); pos += 160) {
                        uint8_t p[64];
                        const int len = sender->encode(tone.data() + pos, 160, p, sizeof p);
                        ASSERT_GT(len, 0);
                        // A refused packet adds 160 zero samples, so the output keeps its full
                        // 8000 and the window below stays inside it.
                        int16_t pcm[160] = {};
                        const int got = receiver->decode(p, size_t(len), pcm, 160);
                        out.insert(out.end(), pcm, pcm + (got > 0 ? got : 160));
                    }
                    const double level = tone_rms(out.data() + 4000, 4000, 1000.0);
                    // Matching forms must keep over half the level. In the other form less than
                    // 0.3 may remain, which is judged only in the single-frame pass.
                    if (reader_form == octet_aligned) {
                        EXPECT_GT(level, sent * 0.5) << what;
                    } else if (frames == 1) {
                        EXPECT_LT(level, sent * 0.3) << what << " read in the other form";
                    }
                }
            }
        }
    }
}

TEST(AmrPayload, PacketsNamingAnotherCodecsFrameTypeAreDropped)
{
    // Frame types 9-14 are not AMR-NB's (RFC 4867 drops the whole packet); 15 is a frame
    // without data, 8 a silence descriptor.
    for (const bool octet_aligned : {false, true}) {
        auto codec = make_codec("AMR", 8000);
        codec->set_octet_aligned(octet_aligned);
        int16_t pcm[160];
        for (int type = 8; type < 16; ++type) {
            uint8_t payload[16] = {};
            if (octet_aligned) {
                // The octet-aligned form starts its list entry on a byte of its own: type 9 gives
                // 0xF0, 0x4C.
                payload[0] = 0xF0;
                payload[1] = uint8_t((type << 3) | 0x04);
            } else {
                // Without alignment the type straddles two bytes: its upper three bits end the
                // first, its lowest bit begins the second, and the quality flag follows. Type 9
                // gives 0xF4, 0xC0.
                payload[0] = uint8_t(0xF0 | (type >> 1));
                payload[1] = uint8_t(((type & 1) << 7) | 0x40);
            }
            const int n = codec->decode(payload, sizeof payload, pcm, 160);
            // Types 8 and 15 produce a full frame of 160 samples; types 9 to 14 cost the whole
            // packet.
            EXPECT_EQ(n, type == 8 || type == 15 ? 160 : -1) << type << (octet_aligned ? " oa" : " be");
        }
    }
}
