// Two-way speech through two engines with the handset's processing chain: what share of
// one side's speech frames goes out as speech while the other side talks too.
#include "engine/media/codec_db.h"
#include "engine/media/wav_file.h"
#include "engine/quality/emodel.h"
#include "engine_harness.h"
#include "tone_analysis.h"
#include "udp_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace media_test;

namespace {

struct talk_result {
    double delivered = 0;   // percent of a's active frames heard at b within 10 dB of their level
    int active_frames = 0;  // 20 ms frames where a's talker speaks
    int speech_frames = 0;  // of those, sent as speech
    double frame_loss = 0;  // percent
    double mos = 0;
};

std::vector<int16_t> read_speech(const std::string& path)
{
    wav_audio w;
    EXPECT_TRUE(wav_read(path, w)) << path;
    return w.samples;
}

// a talks `a_speech`, b talks `b_speech` (or is silent); a's packets pass a tap that
// notes each one's kind before it goes on to b.
talk_result talk(const std::vector<int16_t>& a_speech, const std::vector<int16_t>& b_speech, const std::string& tag)
{
    talk_result r;
    auto clock_a = std::make_shared<manual_media_clock>();
    auto clock_b = std::make_shared<manual_media_clock>();
    const std::string in_a = temp_path("dt_a_" + tag + ".wav"), in_b = temp_path("dt_b_" + tag + ".wav");
    wav_write(in_a, 8000, 1, a_speech);
    wav_write(in_b, 8000, 1, b_speech);
    std::map<uint32_t, int> kinds;  // timestamp -> payload type of a's packets
    const std::string heard_path = temp_path("dt_heard_by_b_" + tag + ".wav");
    {
        engine_side a(clock_a, in_a, temp_path("dt_heard_by_a_" + tag + ".wav"));
        engine_side b(clock_b, in_b, heard_path);
        udp_peer tap;
        for (auto* s : {&a, &b}) {
            EXPECT_EQ(s->engine->Init(), 0);
            s->channel = s->engine->CreateChannel();
            s->port = bind_free_port(*s->engine, s->channel);
        }
        a.engine->SetSendDestination(a.channel, tap.port(), "127.0.0.1");
        b.engine->SetSendDestination(b.channel, a.port, "127.0.0.1");
        for (auto* s : {&a, &b}) {
            EXPECT_EQ(s->engine->SetSendCodec(s->channel, codec_named("G729")), 0);
            handset_processing(*s->engine, s->channel);
            EXPECT_EQ(s->engine->StartReceive(s->channel), 0);
            EXPECT_EQ(s->engine->StartPlayout(s->channel), 0);
            EXPECT_EQ(s->engine->StartSend(s->channel), 0);
        }
        uint32_t first_ts = 0;
        bool have_first = false;
        const int ms = int(a_speech.size() / 8);
        for (int t = 0; t < ms; t += 20) {
            EXPECT_TRUE(run_in_turn({{clock_a.get(), a.device.get()}}, 20));
            for (auto& p : tap.drain()) {
                if (p.size() < 12)
                    continue;
                const uint32_t ts = (uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7];
                if (!have_first) {
                    have_first = true;
                    first_ts = ts;
                }
                kinds[ts - first_ts] = p[1] & 0x7F;
                tap.send_to(b.port, p.data(), p.size());
            }
            EXPECT_TRUE(run_in_turn({{clock_b.get(), b.device.get()}}, 20));
        }
        a.engine->Terminate();
        b.engine->Terminate();
    }
    // A frame of a's talker is active when its level is within 30 dB of the talk's peak
    // frame level.
    std::vector<double> level;
    double peak = -200;
    for (size_t f = 0; (f + 1) * 160 <= a_speech.size(); ++f) {
        const double db = 20 * std::log10(std::max(rms(a_speech.data() + f * 160, 160), 1e-3) / 32768.0);
        level.push_back(db);
        peak = std::max(peak, db);
    }
    for (size_t f = 0; f < level.size(); ++f) {
        if (f < 25 || level[f] < peak - 30)
            continue;  // the first half second: start-up of the processing
        ++r.active_frames;
        auto it = kinds.find(uint32_t(f * 160));
        if (it != kinds.end() && it->second == 18)
            ++r.speech_frames;
    }
    // What b heard of a: aligned with a's talk by the best correlation over 0-300 ms, the
    // level of each of a's active frames there against its level at the source.
    wav_audio heard;
    wav_read(heard_path, heard);
    int best_lag = 0;
    double best = -1;
    for (int lag = 0; lag <= 2400; lag += 8) {
        double c = 0;
        for (size_t i = 8000; i + lag < heard.samples.size() && i < a_speech.size(); i += 4)
            c += double(a_speech[i]) * heard.samples[i + lag];
        if (c > best) {
            best = c;
            best_lag = lag;
        }
    }
    std::vector<double> gain_db;
    for (size_t f = 25; f < level.size(); ++f) {
        if (level[f] < peak - 30 || f * 160 + best_lag + 160 > heard.samples.size())
            continue;
        const double out = 20 * std::log10(std::max(rms(heard.samples.data() + f * 160 + best_lag, 160), 1e-3) / 32768.0);
        gain_db.push_back(out - level[f]);
    }
    if (!gain_db.empty()) {
        auto sorted = gain_db;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        int kept = 0;
        for (double g : gain_db)
            kept += g > median - 10;
        r.delivered = 100.0 * kept / gain_db.size();
    }
    r.frame_loss = r.active_frames ? 100.0 * (r.active_frames - r.speech_frames) / r.active_frames : 0;
    emodel_init();
    emodel_set_payload_type(18);
    emodel_update(40, 0, int32_t(r.frame_loss * 16384));
    EmodelResult er;
    emodel_last_result(&er);
    r.mos = er.mos / 16384.0;
    return r;
}

}  // namespace

TEST(DoubleTalk, OutgoingSpeechGoesOutAsSpeechWhileTheOtherSideTalks)
{
    // 36 s of one talker, alone and then over the other (who has no echo path at all).
    // Speech frames that leave as comfort noise are speech lost; the E-model's listening
    // quality for G.729 at that loss is the MOS reported.
    auto a = read_speech(std::string(MEDIA_DATA_DIR) + "/talker_a.wav");
    auto b = read_speech(std::string(MEDIA_DATA_DIR) + "/talker_b.wav");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    b.resize(a.size());
    const auto a1 = a, b1 = b;
    for (int i = 1; i < 3; ++i) {
        a.insert(a.end(), a1.begin(), a1.end());
        b.insert(b.end(), b1.begin(), b1.end());
    }
    const auto single = talk(a, std::vector<int16_t>(a.size(), 0), "single");
    const auto both = talk(a, b, "double");
    std::printf("single talk: %d active frames, loss %.1f %%, MOS %.2f, heard within 10 dB %.1f %%\n",
                single.active_frames, single.frame_loss, single.mos, single.delivered);
    std::printf("double talk: %d active frames, loss %.1f %%, MOS %.2f, heard within 10 dB %.1f %%\n",
                both.active_frames, both.frame_loss, both.mos, both.delivered);
    ASSERT_GT(single.active_frames, 1000);
    EXPECT_LT(single.frame_loss, 2.5);
    EXPECT_LT(both.frame_loss, 5.0);
    EXPECT_GT(both.mos, 3.0);
    // Nothing damps the near end while the far end talks: what arrives is what arrives
    // in single talk.
    EXPECT_GT(both.delivered, single.delivered - 2.0);
}
