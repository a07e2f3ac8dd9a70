// The toolkit's lifetime rules: an outlet reads null once its view is destroyed; a delegate
// kept by a view reads null once the delegate is destroyed; a screen's observers deliver on
// the main thread, never after the screen is gone, and leave with it.
#include "platform/NotificationCenter.h"
#include "support/UiHarness.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LayoutLoader.h"
#include "ui/MainThread.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <thread>

using pavo::test::UiHarness;
using namespace ui;

namespace {

// The outlet names must match the strings bindLayout pairs with the fields. The label takes the
// top 44 of the 480 height, the table the remaining 436.
const char* const kLayout = R"({"class": "OutletScreen", "view": {"class": "View", "frame": [0, 0, 320, 480],
  "subviews": [{"class": "Label", "outlet": "titleLabel", "frame": [0, 0, 320, 44]},
               {"class": "TableView", "outlet": "table", "frame": [0, 44, 320, 436]}]}})";

// A screen whose destructor reads its outlets, as screens do to let go of their tables.
class OutletScreen : public ViewController {
public:
    explicit OutletScreen(bool* destructorSawTable = nullptr) : seen_(destructorSawTable) {}
    // Reports whether the table outlet was still set, then uses it. With the view tree already
    // destroyed the outlet must read null, or the call on it would reach a dead table.
    ~OutletScreen() override
    {
        if (seen_)
            *seen_ = table_ != nullptr;
        if (table_)
            table_->setDataSource(nullptr);
    }
    // ASSERT_TRUE returns from this function alone, so a layout that fails to load never reaches
    // setView and the test itself carries on.
    void loadView() override
    {
        LayoutLoader::Result r = LayoutLoader::loadJson(kLayout, "OutletScreen.json", this);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        setView(r.view);
    }
    void bindLayout(LayoutBindings& b) override
    {
        b.outlet("titleLabel", titleLabel_);
        b.outlet("table", table_);
    }
    QString layoutClassName() const override { return QStringLiteral("OutletScreen"); }
    Label* titleLabel_ = nullptr;
    TableView* table_ = nullptr;

private:
    // May be null, for no report; otherwise the bool must outlive the screen, whose destructor
    // writes to it.
    bool* seen_;
};

// Serves as both data source and delegate, two separate links a table has to drop when this object
// dies. The counter belongs to the test, so it can still be read afterwards.
struct Rows : TableViewDataSource, TableViewDelegate {
    int* asked;
    explicit Rows(int* counter) : asked(counter) {}
    // The comma operator bumps the counter first, then yields 3 as the row count.
    int numberOfRowsInSection(TableView*, int) override { return ++*asked, 3; }
    TableViewCell* cellForRowAtIndexPath(TableView* t, const IndexPath&) override
    {
        TableViewCell* c = t->dequeueReusableCellWithIdentifier("r");
        return c ? c : new TableViewCell(CellStyle::Default, "r");
    }
};

// Counts clicks in an int the test owns, so the count stays readable once the delegate is
// destroyed.
struct Clicks : AlertViewDelegate {
    int* clicked;
    explicit Clicks(int* counter) : clicked(counter) {}
    void alertViewClickedButtonAtIndex(AlertView*, int) override { ++*clicked; }
};

} // namespace

TEST(OutletLifetime, AnOutletReadsNullOnceItsViewIsDestroyedBeforeItsScreen)
{
    UiHarness h;
    // Starts true, so the final check passes only if the destructor ran and wrote false.
    bool sawTable = true;
    {
        OutletScreen screen(&sawTable);
        ASSERT_NE(screen.view(), nullptr);
        ASSERT_NE(screen.table_, nullptr);
        ASSERT_NE(screen.titleLabel_, nullptr);
        // Deleting one view must clear its own outlet and leave its sibling's alone.
        delete screen.titleLabel_;
        EXPECT_EQ(screen.titleLabel_, nullptr);
        EXPECT_NE(screen.table_, nullptr);
        // The whole view tree goes first (its window closed), then the screen.
        delete screen.view();
        EXPECT_FALSE(screen.isViewLoaded());
        EXPECT_EQ(screen.table_, nullptr);
    }
    EXPECT_FALSE(sawTable);
}

TEST(OutletLifetime, AReloadedLayoutKeepsItsNewOutletsWhenTheOldViewsGo)
{
    UiHarness h;
    OutletScreen screen;
    QWidget* first = screen.view();
    TableView* firstTable = screen.table_;
    QPointer<QWidget> keep = first;
    // Detached from any parent, the first tree can only go by the screen's own doing.
    first->setParent(nullptr);
    // The new outlets are bound before setView takes the new tree, so the old table's end must not
    // clear a field that already points at its successor.
    screen.loadView();  // a second load replaces (and deletes) the first tree
    EXPECT_TRUE(keep.isNull());
    ASSERT_NE(screen.table_, nullptr);
    EXPECT_NE(screen.table_, firstTable);
}

TEST(OutletLifetime, AScreenDestroyedWithItsViewStillShownLeavesNothingWatching)
{
    UiHarness h;
    // The screen lives in memory the test keeps, so that a write into it after its end shows
    // on every build, not only under AddressSanitizer.
    alignas(OutletScreen) std::byte storage[sizeof(OutletScreen)];
    // Placement new leaves the memory with the test: the destructor is called by hand, once, and
    // there is no delete.
    auto* screen = new (storage) OutletScreen();
    QPointer<QWidget> view = screen->view();
    QPointer<TableView> table = screen->table_;
    QPointer<Label> title = screen->titleLabel_;
    h.window().addSubview(view);
    screen->~OutletScreen();
    constexpr std::byte kGone{0xA5};
    // Fills the dead screen's bytes with a known pattern before the loop turns, so a late write,
    // such as an outlet being set to null, leaves a byte that differs.
    std::memset(storage, int(kGone), sizeof storage);
    h.settle();
    EXPECT_TRUE(view.isNull()) << "the screen's view outlived it";
    EXPECT_TRUE(table.isNull());
    EXPECT_TRUE(title.isNull());
    delete view.data();  // were it left, its outlets' watches would fire now
    // Every byte must still hold the pattern; a single changed one makes the count fall short of
    // the storage size.
    EXPECT_EQ(std::count(std::begin(storage), std::end(storage), kGone), std::ptrdiff_t(sizeof storage))
        << "something wrote into the destroyed screen";
}

TEST(WindowLifetime, AWindowClosedWithViewsStillPresentedLetsThemGoQuietly)
{
    UiHarness h;
    auto window = std::make_unique<Window>();
    window->show();
    QPointer<QWidget> sheet = new View(QRectF(0, 0, 320, 200));
    auto* alert = new AlertView("t", "m", nullptr, "取消", {});
    // Tracks the alert without owning it: the test deletes neither view, and both pointers must
    // turn null through the window's end.
    QPointer<QWidget> alertLeft = alert;
    window->presentView(sheet);
    window->addOverlay(alert, 1);
    h.settle();
    window.reset();  // the layers go with it, after the window's own destructor
    h.settle();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_TRUE(alertLeft.isNull());
}

TEST(DelegateLifetime, ATableNeverCallsADataSourceThatIsGone)
{
    UiHarness h;
    int asked = 0;
    auto* table = new TableView(QRectF(0, 0, 320, 480));
    h.window().addSubview(table);
    {
        Rows rows(&asked);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->reloadData();
        EXPECT_GT(asked, 0);
        EXPECT_EQ(table->dataSource(), &rows);
    }
    // Taken once the rows are gone, so any later row query would raise the count above it.
    const int before = asked;
    EXPECT_EQ(table->dataSource(), nullptr);
    EXPECT_EQ(table->tableDelegate(), nullptr);
    table->reloadData();
    h.tap(table, QPointF(100, 20));
    EXPECT_EQ(asked, before);
}

TEST(DelegateLifetime, AnAlertLeftUpAfterItsDelegateWentStillClosesWhenTapped)
{
    UiHarness h;
    int clicked = 0;
    // The counter is declared before the delegate and the alert keeps only a link to it, so the
    // reset below destroys the delegate while the alert is still up.
    auto clicks = std::make_unique<Clicks>(&clicked);
    auto* alert = new AlertView("t", "m", clicks.get(), "取消", {"确定"});
    alert->show();
    h.finishAnimations();
    clicks.reset();
    h.tap(alert->buttonAtIndex(1));
    h.finishAnimations();
    EXPECT_EQ(clicked, 0);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST(ScreenObservers, DeliverOnTheMainThreadAndLeaveWithTheScreen)
{
    UiHarness h;
    // The center is shared, so the test compares against the count it found rather than against
    // zero.
    const int observersBefore = NotificationCenter::defaultCenter().observerCount();
    auto screen = std::make_unique<OutletScreen>();
    std::vector<std::thread::id> threads;
    QStringList seen;
    screen->observe("lifetimeTest", [&](const Notification& n) {
        threads.push_back(std::this_thread::get_id());
        seen << n.userInfo.value("v").toString();
    });
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), observersBefore + 1);

    NotificationCenter::defaultCenter().post("lifetimeTest", nullptr, {{"v", "main"}});
    EXPECT_EQ(seen, QStringList{"main"});  // at once on the main thread
    std::thread worker([] { NotificationCenter::defaultCenter().post("lifetimeTest", nullptr, {{"v", "worker"}}); });
    // Joining proves the post has returned; its delivery still waits for the main loop, which
    // settle turns.
    worker.join();
    EXPECT_EQ(seen, QStringList{"main"});  // not on the worker
    h.settle();
    EXPECT_EQ(seen, (QStringList{"main", "worker"}));
    for (const auto& id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());

    // Posted from a worker, then the screen goes before the main loop turns: never delivered.
    std::thread late([] { NotificationCenter::defaultCenter().post("lifetimeTest", nullptr, {{"v", "late"}}); });
    // Joined before the screen is reset, so the notice is posted while the observer is still
    // registered and only its delivery comes too late.
    late.join();
    screen.reset();
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), observersBefore);
    h.settle();
    // Still "main" and "worker"; a delivered "late" would make three.
    EXPECT_EQ(seen.size(), 2);
}

TEST(ScreenObservers, StopObservingOneNameKeepsTheOthers)
{
    UiHarness h;
    OutletScreen screen;
    int a = 0, b = 0;
    screen.observe("lifetimeA", [&](const Notification&) { ++a; });
    screen.observe("lifetimeB", [&](const Notification&) { ++b; });
    // Removes the observer of this name alone: the two posts below leave a at 0 and b at 1.
    screen.stopObserving("lifetimeA");
    NotificationCenter::defaultCenter().post("lifetimeA");
    NotificationCenter::defaultCenter().post("lifetimeB");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST(ScreenDelayedSteps, AStepRunsOnTimeWhileItsScreenLivesAndNeverAfter)
{
    UiHarness h;
    auto screen = std::make_unique<OutletScreen>();
    QStringList ran;
    screen->after(2000, [&] { ran << "kept"; });
    screen->after(2000, [&, s = screen.get()] { ran << s->layoutClassName(); });
    // One short of the 2000 delay, so nothing may run yet; the next advance of 1 makes both steps
    // due, and they run in the order they were added.
    h.advance(1999);
    EXPECT_TRUE(ran.isEmpty());
    h.advance(1);
    EXPECT_EQ(ran, (QStringList{"kept", "OutletScreen"}));

    // Holds a raw pointer to the screen, so running this step after the reset would read freed
    // memory. The list must stay at its two earlier entries.
    screen->after(1000, [&, s = screen.get()] { ran << s->layoutClassName(); });
    screen.reset();  // the screen goes first: its step must not touch it
    h.advance(1000);
    EXPECT_EQ(ran.size(), 2);
}

#ifdef PAVO_MAIN_THREAD_CHECKS
TEST(MainThreadCheckDeathTest, AScreenUsedFromAnotherThreadStopsTheProgramNamingTheCall)
{
    // This style runs the test binary afresh for the child process instead of only forking, which
    // suits a statement that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The harness and screen are built inside the statement, so they exist in the child that dies
    // and not in the test's own process. The text is matched against what the child writes to
    // stderr.
    EXPECT_DEATH(
        {
            UiHarness h;
            OutletScreen screen;
            std::thread t([&] { screen.view(); });
            t.join();
        },
        "ViewController::view: called off the main thread");
}
#endif
