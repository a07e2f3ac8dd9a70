// An INVITE flood with new Call-IDs while a call is in progress: the engine keeps
// answering (every OPTIONS and nearly every INVITE), holds a bounded amount of memory, and
// the call goes on. How soon it answers is the benchmark's figure (bench/sip_flood), kept
// here as a property of the run: a busy machine's clock says nothing of the engine.
#include "localplatform/sip/SipFlood.h"

#include <gtest/gtest.h>

namespace {

TEST(SipFlood, TwoThousandInvitesASecondLeaveTheEngineAnsweringAndTheCallUp)
{
    const sip_flood::Result r = sip_flood::run(2000, 3.0, 1.0);
    ASSERT_TRUE(r.set_up) << r.failure;
    ::testing::Test::RecordProperty("options_max_ms", std::to_string(r.options_max_ms));
    ::testing::Test::RecordProperty("rss_growth_kb", std::to_string(r.rss_peak_kb - r.rss_before_kb));
    EXPECT_GT(r.invites_sent, 4000);
    EXPECT_GE(r.invites_final, r.invites_sent * 9 / 10) << "every new call is refused with a final answer";
    EXPECT_GT(r.options_sent, 5);
    EXPECT_EQ(r.options_answered, r.options_sent) << "an OPTIONS went unanswered behind the flood";
    EXPECT_LT(r.rss_peak_kb - r.rss_before_kb, 40 * 1024) << "the flood's state is bounded";
    EXPECT_TRUE(r.call_alive) << "the call in progress went on and was hung up with a BYE";
}

} // namespace
