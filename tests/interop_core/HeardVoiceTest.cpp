// How the interop tests judge what came back of a call: a voice whose delay stepped up
// while the call went on (a peer's buffer grown under load), or down where the comparison
// allows it (a buffer shrunk after the load), is still the voice that was said, and
// someone else's voice is still not, at any delay or steps.
#include "heard_voice.h"

#include "engine/media/wav_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace interop_test;

std::vector<int16_t> talker(const char* name)
{
    wav_audio w;
    std::string why;
    EXPECT_TRUE(wav_read(std::string(MEDIA_DATA_DIR) + "/" + name, w, &why)) << why;
    return w.samples;
}

// `source` as heard `first_ms` behind, then from `at_ms` on `then_ms` behind (the gap
// between them heard twice, as a buffer that grows plays it, or skipped, as one that
// shrinks does), 8 s of it.
std::vector<int16_t> heard_with_step(const std::vector<int16_t>& source, int first_ms, int at_ms, int then_ms)
{
    std::vector<int16_t> heard(8000 * 8, 0);
    for (size_t i = 0; i < heard.size(); ++i) {
        const int behind = (int(i) < at_ms * 8 ? first_ms : then_ms) * 8;
        if (int(i) >= behind && i - size_t(behind) < source.size())
            heard[i] = source[i - size_t(behind)];
    }
    return heard;
}

TEST(HeardVoice, AVoiceWhoseDelayStepsUpOrDownIsJudgedAlongItsSteps)
{
    const auto said = talker("talker_a.wav");
    const struct {
        int first_ms, at_ms, then_ms;
        bool down;  // the comparison may step down
    } cases[] = {{200, 5100, 460, false}, {220, 3000, 600, false}, {0, 2000, 320, false}, {200, 5100, 460, true},
                 {220, 3000, 600, true},  {0, 2000, 320, true},    {320, 5500, 200, true}, {240, 3000, 100, true}};
    for (const auto& c : cases) {
        const auto heard = heard_with_step(said, c.first_ms, c.at_ms, c.then_ms);
        const stepped_voice h = compare_stepped(said, heard, c.down);
        std::string steps;
        for (const auto& [at, delay] : h.steps)
            steps += " " + std::to_string(at) + ":" + std::to_string(delay);
        EXPECT_GT(h.correlation, 0.9) << c.first_ms << " then " << c.then_ms << ", steps" << steps;
        EXPECT_EQ(h.delay_ms, std::max(c.first_ms, c.then_ms));
        ASSERT_FALSE(h.steps.empty());
        EXPECT_EQ(h.steps.back().second, c.then_ms);
        EXPECT_NEAR(h.steps.back().first, c.at_ms, 100);
        // Each frame said is found in what was heard along the steps, at its own level.
        const auto gains = frame_gains(said, heard, h);
        ASSERT_GT(gains.size(), 100u);
        const auto same = std::count_if(gains.begin(), gains.end(), [](double g) { return std::abs(g) < 1; });
        EXPECT_GT(double(same), 0.9 * double(gains.size()));
    }
}

TEST(HeardVoice, AVoiceAtOneDelayIsJudgedAsAWhole)
{
    const auto said = talker("talker_a.wav"), back = talker("talker_a_played_back.wav");
    const heard_voice whole = compare(said, back);
    const stepped_voice h = compare_stepped(said, back);
    EXPECT_GT(h.correlation, 0.8);
    EXPECT_DOUBLE_EQ(h.correlation, whole.correlation);
    EXPECT_EQ(h.delay_ms, whole.delay_ms);
    EXPECT_TRUE(h.steps.empty());
    EXPECT_EQ(frame_gains(said, back, h), frame_gains(said, back, whole.delay_ms));
}

TEST(HeardVoice, ARoomsLoopDoesNotPassForADelayTheVoiceNeverHad)
{
    // Our voice back from baresip in a room, on a busy machine: 200 ms behind, then 440 ms
    // from about 4.2 s on (the waveform agrees best at those delays), blurred by the room's
    // loop and AMR so that from 4.1 to 5.4 s the envelope alone fits 940 ms a little better.
    const auto said = talker("talker_a.wav"), back = talker("talker_a_back_through_baresip_in_a_room.wav");
    const stepped_voice h = compare_stepped(said, back, /*down=*/true);
    std::string steps;
    for (const auto& [at, delay] : h.steps)
        steps += " " + std::to_string(at) + ":" + std::to_string(delay);
    EXPECT_LE(h.delay_ms, 480) << steps;
    EXPECT_GE(h.delay_ms, 400) << steps;
    EXPECT_NEAR(h.delay_at(2000), 200, 40) << steps;
    EXPECT_NEAR(h.delay_at(6000), 440, 40) << steps;
    EXPECT_GT(h.correlation, 0.45) << steps;
}

TEST(HeardVoice, NothingHeardForAWhileSaysNothingAboutWhoseVoiceCameBack)
{
    // A busy peer stalls and the receiver has nothing to play for a second: what was
    // heard around it is still our voice, at the delay it had; someone else's voice with
    // the same gap is still not ours.
    const auto said = talker("talker_a.wav"), other = talker("talker_b.wav");
    const auto with_gap = [](const std::vector<int16_t>& source) {
        auto heard = heard_with_step(source, 300, 0, 300);
        for (auto& s : heard)
            s = int16_t(s / 2);
        std::fill(heard.begin() + 8 * 4200, heard.begin() + 8 * 5200, int16_t{0});
        return heard;
    };
    const stepped_voice h = compare_stepped(said, with_gap(said), true, 3, 1000, /*skip_nothing=*/true);
    EXPECT_GT(h.correlation, 0.9);
    EXPECT_EQ(h.delay_ms, 300);
    EXPECT_TRUE(h.steps.empty());
    EXPECT_GE(h.nothing_ms, 1000);
    EXPECT_LT(compare_stepped(said, with_gap(other), true, 3, 1000, true).correlation, 0.45);
}

TEST(HeardVoice, SomeoneElsesVoiceIsNotOursAtAnyDelayOrSteps)
{
    const auto ours = talker("talker_a.wav"), theirs = talker("talker_b.wav");
    for (const bool down : {false, true}) {
        EXPECT_LT(compare_stepped(ours, theirs, down).correlation, 0.45) << down;
        EXPECT_LT(compare_stepped(theirs, ours, down).correlation, 0.45) << down;
        EXPECT_LT(compare_stepped(ours, std::vector<int16_t>(8000 * 8, 0), down).correlation, 0.1) << down;
    }
}

}  // namespace
