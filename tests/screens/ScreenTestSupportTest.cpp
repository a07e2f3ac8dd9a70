// The screen tests' shared support on its own: an alert's button tapped through the window,
// and the tour driver's calls over the harness (outcomes, and time that moves on while a step
// waits).
#include "platform/Scheduler.h"
#include "support/HarnessTour.h"
#include "support/UiHarness.h"
#include "ui/AlertView.h"

#include <QThread>

#include <gtest/gtest.h>

using pavo::test::HarnessTour;
using pavo::test::UiHarness;

TEST(ScreenTestSupport, AnAlertsButtonIsTappedThroughTheWindow)
{
    UiHarness h;
    EXPECT_FALSE(pavo::test::tapAlertButton(h, 0)) << "no alert is up";
    auto* alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("确定删除？"), nullptr, QStringLiteral("取消"),
                                    {QStringLiteral("删除")});
    QList<int> clicked;
    alert->setOnClick([&](int index) { clicked << index; });
    alert->show();
    EXPECT_FALSE(pavo::test::tapAlertButton(h, 5));
    ASSERT_TRUE(pavo::test::tapAlertButton(h, 1));
    EXPECT_EQ(clicked, QList<int>{1});
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
}

TEST(ScreenTestSupport, TheTourCallsRecordOutcomesAndLetTimeRun)
{
    UiHarness h;
    HarnessTour tour(h);
    bool fired = false;
    Scheduler::shared().after(300, [&] { fired = true; });
    EXPECT_TRUE(tour.step(QStringLiteral("group-wait"), [&](QString* why) {
        *why = QStringLiteral("the timer fired");
        return tour.waitUntil([&] { return fired; }, 3000);
    }));
    EXPECT_FALSE(tour.step(QStringLiteral("group-broken"), false, QStringLiteral("nothing happened")));
    EXPECT_EQ(tour.passed, QStringList{"group-wait"});
    EXPECT_EQ(tour.failures, QStringList{"group-broken: nothing happened"});
    EXPECT_EQ(tour.lines, (QStringList{"group-wait: ok the timer fired", "group-broken: FAILED nothing happened"}));
}

TEST(ScreenTestSupport, AWaitMovesTheScreensTimeByItsWholeLengthHoweverSlowItsTurns)
{
    UiHarness h;
    HarnessTour tour(h);
    // Early in the wait the main thread is busy for longer than the whole wait, as on a
    // loaded machine: the screens' time still moves by the wait's length, and no further.
    Scheduler::shared().after(30, [] { QThread::msleep(400); });
    bool atTheEnd = false, after = false;
    Scheduler::shared().after(300, [&] { atTheEnd = true; });
    Scheduler::shared().after(301, [&] { after = true; });
    tour.wait(300);
    EXPECT_TRUE(atTheEnd);
    EXPECT_FALSE(after);
}
