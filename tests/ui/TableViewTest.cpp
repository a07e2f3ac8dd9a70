// Tables: sections, the index, selection, reuse, and deleting in edit mode.
#include "support/UiHarness.h"
#include "ui/Button.h"
#include "ui/TableView.h"

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

namespace {

// Builds tables in a harness window and drives them with taps, drags and wheel steps on virtual
// time, then compares offsets, cells and the data behind them. Contacts is both data source and
// delegate: the table asks it for counts, heights and cells, and reports selections and deletions
// back to it. Tests that need other data change it before the first reload. Further down, a list
// with a carousel in its first row checks which of two nested scroll views takes a wheel step.
class Contacts : public TableViewDataSource, public TableViewDelegate {
public:
    // The section order lives here because the map below sorts by key, which would put "#" before
    // "A".
    QStringList keys{"A", "B", "C", "#"};
    QMap<QString, QStringList> rows{{"A", {"Alice", "安娜", "Andy"}},
                                    {"B", {"Bob", "白雪", "Bill", "波波", "Ben"}},
                                    {"C", {"Carol", "陈晨"}},
                                    {"#", {"10086"}}};
    QList<IndexPath> selected;
    // Counts cells built from scratch, not those taken back from the reuse queue. The scrolling
    // test uses it to prove reuse.
    int made = 0;

    int numberOfSectionsInTableView(TableView*) override { return int(keys.size()); }
    // value() returns an empty string or list for a section that does not exist, so such a section
    // has 0 rows.
    int numberOfRowsInSection(TableView*, int s) override { return int(rows.value(keys.value(s)).size()); }
    TableViewCell* cellForRowAtIndexPath(TableView* t, const IndexPath& ip) override
    {
        TableViewCell* c = t->dequeueReusableCellWithIdentifier("NameCell");
        if (!c) {
            c = new TableViewCell(CellStyle::Default, "NameCell");
            ++made;
        }
        // Set on both paths, since a reused cell still carries the text of the row it showed
        // before.
        c->textLabel()->setText(rows.value(keys[ip.section]).value(ip.row));
        return c;
    }
    QString titleForHeaderInSection(TableView*, int s) override { return keys.value(s); }
    QStringList sectionIndexTitlesForTableView(TableView*) override { return QStringList{TableView::kIndexSearch} + keys; }
    // The search symbol sits in front of the keys and shifts them by one: "B" is title 2 and
    // belongs to section 1. The symbol has no section, and -1 says so.
    int sectionForSectionIndexTitle(TableView*, const QString& title, int index) override
    {
        return title == TableView::kIndexSearch ? -1 : index - 1;
    }
    void commitEditingStyle(TableView* t, CellEditingStyle style, const IndexPath& ip) override
    {
        if (style != CellEditingStyle::Delete)
            return;
        // The data loses the row before the table is told, so a count asked for during the
        // deletion already has the new value: 4 instead of 5 once Bill is gone from "B".
        rows[keys[ip.section]].removeAt(ip.row);
        t->deleteRowsAtIndexPaths({ip}, RowAnimation::Fade);
    }
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 60; }
    double heightForHeaderInSection(TableView*, int) override { return 23; }
    void didSelectRowAtIndexPath(TableView* t, const IndexPath& ip) override
    {
        selected.append(ip);
        // The tap is recorded first and the selection then cleared, so a test can see both that
        // the row was chosen and that nothing stays selected.
        t->deselectRowAtIndexPath(ip, true);
    }
};

// Source and delegate are set before reloadData, which needs them for its counts and heights. Data
// meant for the first layout must be filled in before this call.
TableView* addTable(UiHarness& h, Contacts& data)
{
    auto* t = new TableView(QRectF(0, 0, 320, 480));
    t->setDataSource(&data);
    t->setDelegate(&data);
    h.window().addSubview(t);
    t->reloadData();
    return t;
}

// Reads the texts from the table's cells, not from the data, so it shows what the table really
// holds. Rows without a cell are skipped, and the result can be shorter than the section.
QStringList texts(TableView* t, int section)
{
    QStringList out;
    for (int r = 0; r < t->numberOfRowsInSection(section); ++r)
        if (TableViewCell* c = t->cellForRowAtIndexPath({section, r}))
            out.append(c->textLabel()->text());
    return out;
}

} // namespace

TEST(TableView, SectionsHeadersAndRowsAreLaidOut)
{
    UiHarness h;
    Contacts data;
    TableView* t = addTable(h, data);
    EXPECT_EQ(t->numberOfSections(), 4);
    EXPECT_EQ(t->numberOfRowsInSection(1), 5);
    // Section 0 takes its 23-point header and three rows of 60, so the next header starts at 203
    // and its first row at 226.
    EXPECT_EQ(t->rectForHeaderInSection(1), QRectF(0, 23 + 3 * 60, 320, 23));
    EXPECT_EQ(t->rectForRowAtIndexPath({1, 0}), QRectF(0, 23 + 3 * 60 + 23, 320, 60));
    // Four headers make 92 points and the 3 + 5 + 2 + 1 rows make 660, together 752.
    EXPECT_EQ(t->contentSize().height(), 4 * 23 + 11 * 60);
    EXPECT_EQ(texts(t, 0), (QStringList{"Alice", "安娜", "Andy"}));
    // Row 0 ends at 83, so a point at 88 lies 5 points into row 1.
    EXPECT_EQ(t->indexPathForRowAtPoint({10, 23 + 60 + 5}), (IndexPath{0, 1}));
    EXPECT_EQ(t->sectionIndexTitles().first(), TableView::kIndexSearch);
}

TEST(TableView, TappingARowSelectsItAndTheScreenDeselectsIt)
{
    UiHarness h;
    Contacts data;
    TableView* t = addTable(h, data);
    h.tap(QPointF(100, 23 + 60 + 30));  // 安娜
    EXPECT_EQ(data.selected, (QList<IndexPath>{{0, 1}}));
    EXPECT_FALSE(t->indexPathForSelectedRow().isValid());
}

TEST(TableView, TheIndexJumpsToASectionAndTheSearchSymbolToNone)
{
    UiHarness h;
    Contacts data;
    TableView* t = addTable(h, data);
    // The index spreads its five titles over the middle of the right edge.
    const double step = 16, top = (480 - 5 * step) / 2;
    // The titles take 80 of 480 points, so they start at 200. "B" is the third, and its middle is
    // at 200 + 32 + 8 = 240.
    h.tap(QPointF(320 - 8, top + 2 * step + 8));  // "B"
    EXPECT_EQ(t->contentOffset().y(), t->rectForHeaderInSection(1).top());
    EXPECT_EQ(texts(t, 1), (QStringList{"Bob", "白雪", "Bill", "波波", "Ben"}));
    h.tap(QPointF(320 - 8, top + 8));  // the search symbol: the screen scrolls itself
    // Still the offset of "B": a title mapped to -1 must leave the list where it was.
    EXPECT_EQ(t->contentOffset().y(), t->rectForHeaderInSection(1).top());
    h.tap(QPointF(320 - 8, top + 4 * step + 8));  // "#": as far as the content goes
    // The header of "#" lies at 669, but 752 points of content in a 480-point table scroll no
    // further than 272.
    EXPECT_EQ(t->contentOffset().y(), t->maximumOffset().y());
}

TEST(TableView, DeleteInEditModeRemovesTheRightRowWithAFade)
{
    UiHarness h;
    Contacts data;
    TableView* t = addTable(h, data);
    t->setEditing(true);
    TableViewCell* bill = t->cellForRowAtIndexPath({1, 2});
    ASSERT_NE(bill, nullptr);
    // Guards the target: a wrong cell here would make the checks after the deletion meaningless.
    ASSERT_EQ(bill->textLabel()->text(), QStringLiteral("Bill"));
    // Deleting takes two taps. The first only brings up the confirmation button, and the second
    // one reaches commitEditingStyle.
    h.tap(bill->editingControl());
    ASSERT_TRUE(bill->showingDeleteConfirmation());
    h.tap(bill->deleteConfirmationButton());
    h.advance(100);
    // Read in the middle of the fade, while the removed cell is still on show. After the fade the
    // test looks cells up by index path again and leaves this pointer alone.
    EXPECT_LT(bill->alpha(), 1.0);  // fading out
    h.advance(400);
    EXPECT_EQ(data.rows["B"], (QStringList{"Bob", "白雪", "波波", "Ben"}));
    EXPECT_EQ(t->numberOfRowsInSection(1), 4);
    EXPECT_EQ(texts(t, 1), (QStringList{"Bob", "白雪", "波波", "Ben"}));
    // Row 2 is now 波波, which moved up one place. Its cell must have arrived at the top the layout
    // gives that row, 346.
    EXPECT_EQ(t->rectForRowAtIndexPath({1, 2}).top(), t->cellForRowAtIndexPath({1, 2})->frame().top());
    EXPECT_EQ(texts(t, 0), (QStringList{"Alice", "安娜", "Andy"}));  // other sections untouched
}

TEST(TableView, TappingElsewhereTakesTheDeleteButtonAway)
{
    UiHarness h;
    Contacts data;
    TableView* t = addTable(h, data);
    t->setEditing(true);
    TableViewCell* alice = t->cellForRowAtIndexPath({0, 0});
    h.tap(alice->editingControl());
    EXPECT_TRUE(alice->showingDeleteConfirmation());
    h.tap(t->cellForRowAtIndexPath({0, 2}));
    EXPECT_FALSE(alice->showingDeleteConfirmation());
    // The tap that takes the button away must not delete anything.
    EXPECT_EQ(data.rows["A"].size(), 3);
}

TEST(TableView, CellsAreReusedWhileScrolling)
{
    UiHarness h;
    Contacts data;
    data.keys = {"A"};
    data.rows.clear();
    for (int i = 0; i < 50000; ++i)
        data.rows["A"].append(QString::number(i));
    TableView* t = addTable(h, data);
    // Steps of 250 points pass just over four rows at a time, so each of the 800 stops needs some
    // new rows while others leave the view.
    for (int y = 0; y < 200000; y += 250)
        t->setContentOffset(QPointF(0, y));
    // A 480-point table shows at most nine rows of 60 at once, eight whole ones or seven with two
    // cut off. Twelve leaves a little slack, yet fails at once if cells are built per row.
    EXPECT_LE(data.made, 12);
    EXPECT_LE(t->cellCount(), 12);
    // The 23 is the section header, so row 40000 sits exactly at the top of the view.
    t->setContentOffset(QPointF(0, 60 * 40000 + 23));
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 40000})->textLabel()->text(), QStringLiteral("40000"));
}

TEST(TableView, ADragScrollsAndReportsDraggingAndDeceleration)
{
    UiHarness h;
    // Inherits the rows and heights of Contacts and adds a log of scroll events, whose order the
    // test compares as a whole.
    struct Watcher : Contacts {
        QStringList events;
        void scrollViewWillBeginDragging(ScrollView*) override { events.append("willBeginDragging"); }
        void scrollViewDidEndDragging(ScrollView*, bool decelerate) override
        {
            events.append(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
        }
        void scrollViewDidEndDecelerating(ScrollView*) override { events.append("didEndDecelerating"); }
    } data;
    // The extra rows bring the content to 3152 points, which leaves the flick room to glide
    // without hitting the end.
    for (int i = 0; i < 40; ++i)
        data.rows["C"].append(QString::number(i));
    TableView* t = addTable(h, data);
    // A slow drag: no glide.
    h.press({100, 300});
    for (int y = 290; y >= 200; y -= 10) {
        h.advance(50);
        h.moveTo({100, double(y)});
    }
    // The finger rests before it lifts, so no speed is left to carry the list on.
    h.advance(200);
    h.release({100, 200});
    EXPECT_EQ(data.events, (QStringList{"willBeginDragging", "didEndDragging"}));
    // The finger moves 100 points. The tolerance allows for a little of that being used up before
    // the drag takes hold.
    EXPECT_NEAR(t->contentOffset().y(), 90, 11);
    EXPECT_TRUE(data.selected.isEmpty());  // a drag is no tap

    // A quick flick glides on and stops by itself.
    data.events.clear();
    h.press({100, 300});
    // Steps of 40 points every 16 ms, released straight after the last move, so the list still has
    // its speed when the finger lifts.
    for (int y = 280; y >= 160; y -= 40) {
        h.advance(16);
        h.moveTo({100, double(y)});
    }
    h.release({100, 160});
    const double released = t->contentOffset().y();
    h.advance(3000);
    EXPECT_EQ(data.events, (QStringList{"willBeginDragging", "didEndDragging(decelerate)", "didEndDecelerating"}));
    EXPECT_GT(t->contentOffset().y(), released + 100);
}

TEST(TableView, AHeaderSetWhileRowsAreShownMovesThemUnderIt)
{
    UiHarness h;
    Contacts data;
    TableView* t = addTable(h, data);
    ASSERT_TRUE(t->cellForRowAtIndexPath({0, 0}));
    const double before = t->cellForRowAtIndexPath({0, 0})->frame().top();
    t->setTableHeaderView(new View(QRectF(0, 0, 320, 60)));
    h.settle();
    // The cell already on screen has to move from 23 to 83. The next line checks it against the
    // layout too, so cells and computed rows cannot disagree.
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 0})->frame().top(), before + 60);
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 0})->frame(), t->rectForRowAtIndexPath({0, 0}));
}

TEST(TableView, ARowPressedInATableThatAPageScrollsLetsGoWhenThePageTakesTheDrag)
{
    // A table as tall as its rows inside a scrolling page (the recharge list, say): the
    // finger lands on a row, then drags the page. The row's highlight goes with the drag.
    UiHarness h;
    Contacts data;
    auto* page = new ScrollView(QRectF(0, 0, 320, 480));
    h.window().addSubview(page);
    // The height is that of the whole content, 752 points, so the table has nothing to scroll
    // itself and the 480-point page does the moving.
    auto* t = new TableView(QRectF(0, 0, 320, 4 * 23 + 11 * 60));
    t->setScrollEnabled(false);
    t->setDataSource(&data);
    t->setDelegate(&data);
    page->addSubview(t);
    page->setContentSize(t->frame().size());
    t->reloadData();
    const IndexPath bob{1, 0};
    // Table and page both start at the window's origin and nothing has scrolled yet, so the row's
    // rectangle serves as window coordinates.
    const QPointF onBob = t->rectForRowAtIndexPath(bob).center();
    h.press(onBob);
    // The highlight must be there first, or the later check that it is gone would prove nothing.
    ASSERT_TRUE(t->cellForRowAtIndexPath(bob)->isHighlighted());
    for (double y = onBob.y() - 10; y >= onBob.y() - 100; y -= 10) {
        h.advance(30);
        h.moveTo({onBob.x(), y});
    }
    EXPECT_GT(page->contentOffset().y(), 50);
    EXPECT_FALSE(t->cellForRowAtIndexPath(bob)->isHighlighted()) << "the row lets go once the page scrolls";
    h.advance(200);
    h.release({onBob.x(), onBob.y() - 100});
    // Lifting the finger must not bring the highlight back.
    EXPECT_FALSE(t->cellForRowAtIndexPath(bob)->isHighlighted());
    EXPECT_TRUE(data.selected.isEmpty());  // a drag is no tap
}

namespace {

// A list whose first row is a carousel: five pages side by side in a paging scroll view.
class CarouselRow : public TableViewDataSource, public TableViewDelegate {
public:
    // Null until the table asks for row 0 and its cell is built. Tests must lay the table out
    // before using it.
    ScrollView* carousel = nullptr;

    int numberOfRowsInSection(TableView*, int) override { return 20; }
    double heightForRowAtIndexPath(TableView*, const IndexPath& ip) override { return ip.row == 0 ? 100 : 60; }
    TableViewCell* cellForRowAtIndexPath(TableView* t, const IndexPath& ip) override
    {
        // Two identifiers keep the reuse queues apart, so a cell holding the carousel never comes
        // back as a text row.
        const char* id = ip.row == 0 ? "CarouselCell" : "TextCell";
        TableViewCell* c = t->dequeueReusableCellWithIdentifier(id);
        if (!c) {
            c = new TableViewCell(CellStyle::Default, id);
            if (ip.row == 0) {
                carousel = new ScrollView(QRectF(0, 0, 320, 100));
                carousel->setPagingEnabled(true);
                carousel->setContentSize(QSizeF(5 * 320, 100));
                for (int i = 0; i < 5; ++i) {
                    auto* page = new View(QRectF(i * 320, 0, 320, 100));
                    page->setBackgroundColor(QColor::fromHsv(i * 60, 200, 220));
                    carousel->addSubview(page);
                }
                c->contentView()->addSubview(carousel);
            }
        }
        if (ip.row > 0)
            c->textLabel()->setText(QString::number(ip.row));
        return c;
    }
};

// Whole numbers mean a settled page: an offset of 640 is page 2. While a page turns, the result is
// a fraction.
double page(ScrollView* carousel) { return carousel->contentOffset().x() / 320; }

} // namespace

TEST(TableView, AVerticalWheelOverACarouselRowScrollsTheListAndASidewaysOneTurnsThePage)
{
    // A mouse's notch brings 120; a touchpad brings a stroke of small pixel steps.
    const QPointF overCarousel(160, 50), overRow(160, 300);
    const QPoint notchDown(0, -120), notchLeft(-120, 0);
    // One wheel event repeated `steps` times, with the list offset and page expected afterwards. A
    // notch down moves the list 40 points, three move it 120. A touchpad moves it by its pixels:
    // 25 steps of 4 make 100. Sideways, those 100 points turn one page, while 3 steps, 12 points,
    // fall back to page 0.
    struct Case {
        const char* what;
        QPointF at;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        QPoint pixels;
        int steps;
        double listY, page;
    } cases[] = {
        {"the wheel over the carousel", overCarousel, notchDown, Qt::NoModifier, {}, 1, 40, 0},
        {"the wheel over a row", overRow, notchDown, Qt::NoModifier, {}, 1, 40, 0},
        {"three notches over the carousel", overCarousel, notchDown, Qt::NoModifier, {}, 3, 120, 0},
        {"the side wheel over the carousel", overCarousel, notchLeft, Qt::NoModifier, {}, 1, 0, 1},
        {"two notches of the side wheel", overCarousel, notchLeft, Qt::NoModifier, {}, 2, 0, 2},
        {"the side wheel turned back", overCarousel, -notchLeft, Qt::NoModifier, {}, 1, 0, 0},
        {"Shift and the wheel over the carousel", overCarousel, notchDown, Qt::ShiftModifier, {}, 1, 0, 1},
        {"a touchpad's stroke up over the carousel", overCarousel, {0, -4}, Qt::NoModifier, {0, -4}, 25, 100, 0},
        {"a touchpad's stroke sideways", overCarousel, {-4, 0}, Qt::NoModifier, {-4, 0}, 25, 0, 1},
        {"a touchpad's short touch sideways", overCarousel, {-4, 0}, Qt::NoModifier, {-4, 0}, 3, 0, 0},
        {"a touchpad's slanted stroke", overCarousel, {-4, -2}, Qt::NoModifier, {-4, -2}, 25, 0, 1},
    };
    // A new window and list for each case, so offsets start at zero and no stroke runs on into the
    // next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiHarness h;
        CarouselRow data;
        auto* t = new TableView(QRectF(0, 0, 320, 480));
        t->setDataSource(&data);
        t->setDelegate(&data);
        h.window().addSubview(t);
        t->reloadData();
        h.settle();
        ASSERT_NE(data.carousel, nullptr);
        for (int i = 0; i < c.steps; ++i) {
            h.wheel(c.at, c.angle, c.modifiers, c.pixels);
            // A short gap keeps the steps together as one stroke.
            h.advance(10);
        }
        h.advance(400);  // the page settles
        EXPECT_EQ(t->contentOffset().y(), c.listY);
        EXPECT_EQ(page(data.carousel), c.page);
    }
}

TEST(TableView, ACarouselOnItsOwnTurnsWithTheWheelAndEachTouchpadStrokeTurnsOnePage)
{
    UiHarness h;
    struct Watcher : ScrollViewDelegate {
        int settled = 0;
        void scrollViewDidEndDecelerating(ScrollView*) override { ++settled; }
    } watcher;
    // Not paging: it snaps by itself after drags, and the wheel turns its pages.
    auto* carousel = new ScrollView(QRectF(0, 100, 320, 100));
    carousel->setContentSize(QSizeF(5 * 320, 100));
    carousel->setWheelTurnsPages(true);
    carousel->setDelegate(&watcher);
    h.window().addSubview(carousel);
    h.settle();
    // A mouse without a side wheel still turns it.
    h.wheel({160, 150}, {0, -120});
    h.advance(400);
    EXPECT_EQ(page(carousel), 1);
    // One turn reports its end exactly once, though no finger dragged the carousel.
    EXPECT_EQ(watcher.settled, 1);
    // Two strokes of a touchpad with a rest between them: two pages, however many steps.
    for (int stroke = 0; stroke < 2; ++stroke) {
        // Thirty steps of 5 points make 150, under half a page, and still turn a whole one.
        for (int i = 0; i < 30; ++i) {
            h.wheel({160, 150}, {-5, 0}, Qt::NoModifier, {-5, 0});
            h.advance(12);
        }
        // The pause ends the stroke. Without it the next steps would count as part of the same
        // one, and the carousel would not reach page 3.
        h.advance(400);
    }
    EXPECT_EQ(page(carousel), 3);
    // At the last page the wheel goes no further.
    for (int i = 0; i < 3; ++i)
        h.wheel({160, 150}, {-120, 0});
    // Three notches from page 3 ask for more than is left, and the carousel stops at page 4, the
    // last of five.
    h.advance(400);
    EXPECT_EQ(page(carousel), 4);
}
