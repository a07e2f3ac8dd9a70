// The smaller controls: page dots, the spinner, date wheels, the web view, buttons' states.
#include "support/UiHarness.h"
#include "ui/ActivityIndicator.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/PageControl.h"
#include "ui/ScrollView.h"
#include "ui/SearchBar.h"
#include "ui/Switch.h"
#include "ui/WebView.h"

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

// Puts each control in the harness window, works it with simulated touches, keys and time, and
// checks its state together with what it reports. Targets added for ValueChanged bump a counter,
// while delegates declared inside a test append strings to a list, so that the order of calls is
// checked as well as their number. Taps given as points are in window coordinates and have to fall
// inside the control's frame.
TEST(Controls, PageControlTapsStepOnePage)
{
    UiHarness h;
    auto* pc = new PageControl(QRectF(0, 400, 320, 36));
    pc->setNumberOfPages(3);
    int changes = 0;
    pc->addTarget(ControlEvent::ValueChanged, [&](QWidget*) { ++changes; });
    h.window().addSubview(pc);
    h.tap({300, 418});
    EXPECT_EQ(pc->currentPage(), 1);
    h.tap({300, 418});
    h.tap({300, 418});  // already at the last page
    EXPECT_EQ(pc->currentPage(), 2);
    // Three taps, two changes: the tap on the last page neither moves nor reports.
    EXPECT_EQ(changes, 2);
    h.tap({20, 418});
    EXPECT_EQ(pc->currentPage(), 1);
    pc->setHidesForSinglePage(true);
    pc->setNumberOfPages(1);
    EXPECT_TRUE(pc->isHidden());
}

TEST(Controls, ActivityIndicatorTurnsOnTheScheduler)
{
    UiHarness h;
    auto* spin = new ActivityIndicator(ActivityIndicatorStyle::WhiteLarge);
    h.window().addSubview(spin);
    EXPECT_TRUE(spin->isHidden());
    spin->startAnimating();
    EXPECT_FALSE(spin->isHidden());
    // One step takes 80 ms, so 400 ms make five.
    h.advance(80 * 5);
    EXPECT_EQ(spin->step(), 5);
    spin->stopAnimating();
    EXPECT_TRUE(spin->isHidden());
    EXPECT_EQ(spin->frame().size(), QSizeF(37, 37));
}

TEST(Controls, DatePickerModesAndMinuteStep)
{
    UiHarness h;
    auto* p = new DatePicker(QRectF(0, 264, 320, 216), DatePickerMode::Time);
    h.window().addSubview(p);
    p->setMinuteInterval(10);
    p->setDate(QDateTime(QDate(2026, 3, 8), QTime(21, 37), QTimeZone::utc()));
    EXPECT_EQ(p->wheelCount(), 2);
    // Steps of 10 minutes leave six rows, 0 to 50, and 21:37 goes down to 21:30 rather than up to
    // the nearer 21:40.
    EXPECT_EQ(p->wheelRows(1).size(), 6);
    EXPECT_EQ(p->date().time(), QTime(21, 30));  // on a step
    int changes = 0;
    p->addTarget(ControlEvent::ValueChanged, [&](QWidget*) { ++changes; });
    // 264 + 108 = 372 is the middle of the 216-point picker, and 36 more reaches the next row. x =
    // 240 lies in the right half, on the second of the two wheels.
    h.tap(QPointF(240, 264 + 108 + 36));  // the minute row under the band
    EXPECT_EQ(p->date().time(), QTime(21, 40));
    EXPECT_EQ(changes, 1);

    p->setMode(DatePickerMode::Date);
    EXPECT_EQ(p->wheelCount(), 3);
    p->setDate(QDateTime(QDate(2026, 1, 31), QTime(0, 0), QTimeZone::utc()));
    // Wheel 1 is the month here. The day is cut to the last one of the new month: 31 January
    // becomes 28 February, not 3 March.
    p->turnWheel(1, 1);  // February has no 31st
    EXPECT_EQ(p->date().date(), QDate(2026, 2, 28));
    p->setMode(DatePickerMode::DateAndTime);
    EXPECT_EQ(p->wheelCount(), 3);
    // In this mode wheel 0 moves whole days and crosses month ends: 28 February plus 2 is 2 March.
    p->turnWheel(0, 2);
    EXPECT_EQ(p->date().date(), QDate(2026, 3, 2));
}

TEST(Controls, WebViewRecordsAndAsksTheDelegate)
{
    UiHarness h;
    struct D : WebViewDelegate {
        QStringList events;
        bool shouldStartLoadWithRequest(WebView*, const QUrl& url, NavigationType) override
        {
            events.append("should " + url.toString());
            // A false answer refuses the request, so a pavo link adds its "should" entry but no
            // "start" or "finish".
            return url.scheme() != "pavo";
        }
        void webViewDidStartLoad(WebView*) override { events.append("start"); }
        void webViewDidFinishLoad(WebView*) override { events.append("finish"); }
    } d;
    auto* web = new WebView(QRectF(0, 0, 320, 435));
    web->setDelegate(&d);
    h.window().addSubview(web);
    web->loadRequest(QUrl("https://example.com/help"));
    auto* rec = dynamic_cast<RecordingWebBackend*>(web->backend());
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(web->isLoading());
    rec->finishLoad();
    EXPECT_FALSE(web->isLoading());
    EXPECT_FALSE(rec->followLink(QUrl("pavo://jump?page=504")));
    EXPECT_EQ(d.events, (QStringList{"should https://example.com/help", "start", "finish", "should pavo://jump?page=504"}));
    // The recording backend runs no script: it hands back this text, so 1+1 answers 42. The
    // callback has run by the time evaluateJavaScript() returns.
    rec->scriptResult = "42";
    QString answer;
    web->evaluateJavaScript("1+1", [&](const QString& r) { answer = r; });
    EXPECT_EQ(answer, QStringLiteral("42"));
}

TEST(Controls, ButtonStatesPickTheirTitlesAndColours)
{
    UiHarness h;
    auto* b = new Button(QRectF(10, 10, 100, 40));
    b->setTitle("编辑");
    b->setTitle("完成", StateSelected);
    b->setTitleColor(Qt::white);
    b->setTitleColor(rgb(5, 55, 34), StateHighlighted);
    b->setBackgroundColor(Qt::blue);
    h.window().addSubview(b);
    EXPECT_EQ(b->currentTitle(), QStringLiteral("编辑"));
    b->setSelected(true);
    EXPECT_EQ(b->currentTitle(), QStringLiteral("完成"));
    b->setSelected(false);
    // Pressed without a release, since the highlighted state lasts only while the finger is down
    // on the button.
    h.press({60, 30});
    EXPECT_EQ(b->currentTitleColor(), rgb(5, 55, 34));
    EXPECT_EQ(b->state(), StateHighlighted);
    h.release({60, 30});
    b->setEnabled(false);
    EXPECT_EQ(b->state(), StateDisabled);
    EXPECT_EQ(b->currentTitle(), QStringLiteral("编辑"));  // disabled falls back to normal
}

TEST(Controls, PagingScrollViewSettlesOnAPage)
{
    UiHarness h;
    struct D : ScrollViewDelegate {
        QStringList events;
        void scrollViewDidEndDragging(ScrollView*, bool decelerate) override { events.append(decelerate ? "endDrag+" : "endDrag"); }
        void scrollViewDidEndDecelerating(ScrollView*) override { events.append("endDecelerating"); }
    } d;
    auto* sv = new ScrollView(QRectF(0, 0, 320, 480));
    sv->setPagingEnabled(true);
    sv->setContentSize(QSizeF(320 * 4, 480));
    sv->setDelegate(&d);
    h.window().addSubview(sv);
    h.press({300, 200});
    // Ten moves of 20 points carry the finger 200 points left, past half of a 320-point page.
    for (int x = 280; x >= 100; x -= 20) {
        h.advance(40);
        h.moveTo({double(x), 200});
    }
    // A pause before the lift, so that the distance dragged and not a flick picks the page.
    h.advance(200);
    h.release({100, 200});
    h.advance(500);
    EXPECT_EQ(sv->contentOffset(), QPointF(320, 0));
    // The glide to the page edge counts as deceleration: "endDrag+" says it will follow, and its
    // end is reported last.
    EXPECT_EQ(d.events, (QStringList{"endDrag+", "endDecelerating"}));
}

TEST(Controls, SwitchFlipsOnATapOnly)
{
    UiHarness h;
    auto* s = new Switch(QPointF(250, 10));
    int changes = 0;
    s->addTarget(ControlEvent::ValueChanged, [&](QWidget*) { ++changes; });
    h.window().addSubview(s);
    // Setting the value from code reports nothing; only the tap below counts.
    s->setOn(true);
    EXPECT_EQ(changes, 0);
    h.tap(s);
    EXPECT_FALSE(s->isOn());
    EXPECT_EQ(changes, 1);
}

TEST(Controls, SearchBarReportsTextSearchAndCancel)
{
    UiHarness h;
    struct D : SearchBarDelegate {
        QStringList events;
        void searchBarTextDidChange(SearchBar*, const QString& t) override { events.append("text " + t); }
        void searchBarSearchButtonClicked(SearchBar*) override { events.append("search"); }
        void searchBarCancelButtonClicked(SearchBar*) override { events.append("cancel"); }
    } d;
    auto* bar = new SearchBar(QRectF(0, 60, 320, 44));
    bar->setDelegate(&d);
    bar->setPlaceholder(QStringLiteral("搜索联系人"));
    bar->setShowsCancelButton(true);
    h.window().addSubview(bar);
    h.tap(bar->textField());
    h.type("zw");
    h.key(Qt::Key_Return);
    h.tap(bar->cancelButton());
    // Each key reports the whole text so far, not the letter typed.
    EXPECT_EQ(d.events, (QStringList{"text z", "text zw", "search", "cancel"}));
}

TEST(Controls, ToolbarPlacesItemsAroundSpaces)
{
    UiHarness h;
    auto* bar = new Toolbar(QRectF(0, 0, 320, 30));
    auto* cancel = new Button(QRectF(0, 0, 44, 30));
    auto* done = new Button(QRectF(0, 0, 44, 30));
    bar->setItems({Toolbar::item(cancel), Toolbar::fixedSpace(210), Toolbar::item(done)});
    h.window().addSubview(bar);
    EXPECT_EQ(cancel->frame().x(), 6);
    // A 6-point margin, the 44-point button and the space make 260, with no extra gap between
    // items.
    EXPECT_EQ(done->frame().x(), 6 + 44 + 210);
    bar->setItems({Toolbar::item(cancel), Toolbar::flexibleSpace(), Toolbar::item(done)});
    // The flexible space takes what is left: 320 - 6 - 44 - 44 - 6 = 220.
    EXPECT_EQ(done->frame().right(), 320 - 6);
}
