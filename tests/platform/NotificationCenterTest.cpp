/*
 * Checks which observers a posted notification reaches, in what order, and what removing an
 * observer guarantees. Observers are registered under an owner's address, with a name and
 * optionally a sender to filter by; posting runs the matching handlers before it returns. Removal
 * is tried between posts, from inside a running handler, and from another thread while several
 * threads are posting.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {
// Only the addresses of these matter, as identities of owners and senders; their values are not
// read.
int gOwnerA, gOwnerB, gSender, gOtherSender;
}

TEST(NotificationCenter, DeliversByNameAndSenderInOrder)
{
    NotificationCenter center;
    std::vector<QString> seen;
    center.addObserver(&gOwnerA, "callRing", [&](const Notification& n) { seen.push_back("A:" + n.userInfo.value("desc").toString()); });
    center.addObserver(&gOwnerB, "callRing", [&](const Notification&) { seen.push_back("B"); }, &gSender);
    center.addObserver(&gOwnerB, "", [&](const Notification& n) { seen.push_back("any:" + n.name); });

    center.post("callRing", &gSender, {{"desc", "ringing"}});
    center.post("callRing", &gOtherSender);
    center.post("callConnect");

    // The first post matches all three observers in the order they were added. The second has
    // another sender, which leaves out B, and no "desc", which leaves "A:" bare. The third matches
    // only the observer registered without a name.
    const std::vector<QString> want{"A:ringing", "B", "any:callRing", "A:", "any:callRing", "any:callConnect"};
    EXPECT_EQ(seen, want);
}

TEST(NotificationCenter, RemovalByOwnerAndByName)
{
    NotificationCenter center;
    int a = 0, b = 0;
    center.addObserver(&gOwnerA, "x", [&](const Notification&) { ++a; });
    center.addObserver(&gOwnerA, "y", [&](const Notification&) { ++a; });
    center.addObserver(&gOwnerB, "x", [&](const Notification&) { ++b; });
    center.removeObserver(&gOwnerA, "x");
    center.post("x");
    center.post("y");
    // A's "x" is gone, so a counts just the post of "y", while b counts the post of "x".
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    center.removeObserver(&gOwnerA);
    center.post("y");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(center.observerCount(), 1);
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalledAfterwards)
{
    NotificationCenter center;
    int laterCalls = 0;
    // Added first, so it runs first and removes the second observer while the same post is still
    // being delivered. On the second post it removes an owner that has no observers left.
    center.addObserver(&gOwnerA, "n", [&](const Notification&) { center.removeObserver(&gOwnerB); });
    center.addObserver(&gOwnerB, "n", [&](const Notification&) { ++laterCalls; });
    center.post("n");
    center.post("n");
    EXPECT_EQ(laterCalls, 0);

    // A handler may also remove itself without deadlocking.
    int selfCalls = 0;
    center.addObserver(&gOwnerB, "m", [&](const Notification&) {
        ++selfCalls;
        center.removeObserver(&gOwnerB, "m");
    });
    center.post("m");
    center.post("m");
    EXPECT_EQ(selfCalls, 1);
}

// Posters on several threads while another thread removes the observer: once
// removeObserver has returned, the handler never runs again and is not running.
TEST(NotificationCenter, RemovalAcrossThreadsWaitsForRunningHandlers)
{
    NotificationCenter center;
    std::atomic<bool> removed{false};
    std::atomic<int> callsAfterRemoval{0};
    std::atomic<int> inside{0};
    // Starts at -1 so that the 0 checked at the end can only come from the sample taken after
    // removal.
    std::atomic<int> insideAtRemoval{-1};
    std::atomic<int> calls{0};
    center.addObserver(&gOwnerA, "tick", [&](const Notification&) {
        ++inside;
        if (removed)
            ++callsAfterRemoval;
        ++calls;
        // Keeps the handler running a little longer, so that the removal is likely to meet one in
        // progress.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        --inside;
    });

    std::atomic<bool> stop{false};
    std::atomic<int> posts{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            while (!stop) {
                center.post("tick");
                ++posts;
            }
        });
    // Removal waits until the posters are demonstrably reaching the handler.
    while (calls < 200)
        std::this_thread::yield();
    center.removeObserver(&gOwnerA);
    insideAtRemoval = inside.load();
    // Set only after removeObserver has returned, so a handler that sees it true was running too
    // late.
    removed = true;
    // The posters go on for 400 posts more: none reaches the handler.
    const int postsAtRemoval = posts;
    while (posts < postsAtRemoval + 400)
        std::this_thread::yield();
    // The threads use this function's locals by reference and must be joined before those go;
    // destroying an unjoined std::thread ends the program.
    stop = true;
    for (auto& t : posters)
        t.join();

    EXPECT_EQ(insideAtRemoval, 0);
    EXPECT_EQ(callsAfterRemoval, 0);
}
