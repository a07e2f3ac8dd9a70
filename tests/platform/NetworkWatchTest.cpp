// The network watch that tells of a lost, regained or other network,
// on a virtual scheduler.
#include "platform/NetworkWatch.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(NetworkWatch, EachChangeOfTheNetworkIsToldOnceWithinOneInterval)
{
    auto clock = std::make_shared<ManualClock>();
    VirtualScheduler scheduler(clock);
    NetworkKind network = NetworkKind::LocalWifi;
    std::vector<NetworkKind> told;
    NetworkWatch watch([&] { return network; }, [&](NetworkKind k) { told.push_back(k); });
    watch.start(scheduler);

    struct Step {
        NetworkKind now;
        bool told;
    } steps[] = {
        {NetworkKind::LocalWifi, false},  // the starting point is no change
        {NetworkKind::None, true},        // lost
        {NetworkKind::None, false},
        {NetworkKind::Cellular, true},    // back, on another kind
        {NetworkKind::LocalWifi, true},   // Wi-Fi again
        {NetworkKind::LocalWifi, false},
    };
    size_t expected = 0;
    for (const Step& s : steps) {
        network = s.now;
        scheduler.advance(NetworkWatch::kIntervalMs - 1);
        EXPECT_EQ(told.size(), expected) << "told before the interval was over";
        scheduler.advance(1);
        expected += s.told ? 1 : 0;
        ASSERT_EQ(told.size(), expected) << int(s.now);
        if (s.told) {
            EXPECT_EQ(told.back(), s.now);
        }
    }
    watch.stop();
    network = NetworkKind::None;
    scheduler.advance(10 * NetworkWatch::kIntervalMs);
    EXPECT_EQ(told.size(), expected) << "a stopped watch tells nothing";
    EXPECT_EQ(scheduler.pendingTimers(), 0);
}

}  // namespace
