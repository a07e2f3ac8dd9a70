// The month calendar in the window: its sizes from the number of weeks, the leading days
// of each first weekday, the day types (today, special over today, other months disabled,
// the selected day), taps with and without selection, paging by month, colours applied at
// once, and how it looks.
#include "screens/promotions/calendar/QmCalendarView.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pavo::test;

namespace {

// Every date here is built and read in this one zone, so the expected days do not depend on the
// zone of the machine.
const QTimeZone kShanghai("Asia/Shanghai");

QDateTime day(int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0), kShanghai); }

// Keeps each date the calendar reports, in order, so the size of the list tells whether a tap was
// reported at all.
class Recorder final : public QmCalendarDelegate {
public:
    void calendar(QmCalendarView* calendar, const QDateTime& date) override
    {
        (void)calendar;
        taps << date;
    }
    QList<QDateTime> taps;
};

// A calendar in the window, on a fixed day of March 2026 in Shanghai.
class CalendarTest : public ::testing::Test {
protected:
    // The clock is set before a test makes its calendar: the 18th becomes today, and a calendar
    // made without show() opens on March 2026. The fixture is built anew for each test, so no
    // clock or window carries over.
    void SetUp() override
    {
        h.clock().setTimeZone(kShanghai);
        h.clock().setNow(day(2026, 3, 18, 10));
    }
    // A startDay of 1 puts Sunday in the first column, 2 puts Monday there. The height of 300 is
    // only a start, as the view takes its own height from the weeks of the month; the origin (0,
    // 20) and the width stay. It settles before returning, so that frames can be read at once.
    QmCalendarView* make(int startDay, const QList<QDateTime>& special = {})
    {
        auto* c = new QmCalendarView(startDay, QRectF(0, 20, 320, 300), special, &h.window());
        h.settle();
        return c;
    }
    void show(QmCalendarView* c, const QDateTime& month)
    {
        c->setShowMonth(month);
        h.settle();
    }
    // Finds the visible cell of a day, or nullptr. Cells past the month's weeks still carry dates,
    // so a cell must also end within the content. The last row of a five-week month ends exactly
    // on the edge, at 23 + 4 * 49 + 48 = 267, which is why the comparison allows equality.
    QmCalendarCell* cellOf(QmCalendarView* c, const QDate& d)
    {
        for (QmCalendarCell* cell : c->dayButtons())
            if (cell->date().toTimeZone(kShanghai).date() == d && !cell->frame().isEmpty() &&
                cell->frame().bottom() <= c->calendarContentView()->frame().height())
                return cell;
        return nullptr;
    }
    // The cells run in date order from the first column, so the index of the month's first day is
    // also the number of leading days before it. Gives -1 when the day is not in the grid.
    int leading(QmCalendarView* c, const QDate& first)
    {
        const QList<QmCalendarCell*> cells = c->dayButtons();
        for (int i = 0; i < cells.size(); ++i)
            if (cells[i]->date().toTimeZone(kShanghai).date() == first)
                return i;
        return -1;
    }

    UiHarness h;
};

} // namespace

TEST_F(CalendarTest, TheSizesFollowTheWeeksOfTheMonth)
{
    const struct {
        const char* month;
        int startDay;
        QDateTime shown;
        int weeks;
        // The rows share 240 points, so a cell is 240 / weeks high. The view adds 44 above the
        // content, 23 above the first row and a gap of 1 between rows: five weeks give 44 + 23 + 5
        // * 48 + 4 = 311, six give 44 + 23 + 6 * 40 + 5 = 312.
        double cellHeight, viewHeight;
    } cases[] = {
        {"March 2026, Sunday first: five weeks", 1, day(2026, 3, 5), 5, 48, 311},
        {"August 2026 starts on a Saturday: six weeks", 1, day(2026, 8, 20), 6, 40, 312},
        {"February 2026 starts on a Sunday: four weeks", 1, day(2026, 2, 10), 4, 60, 310},
        {"February 2027 starts on a Monday, Monday first: four weeks", 2, day(2027, 2, 1), 4, 60, 310},
        {"March 2026 with Monday first: six weeks", 2, day(2026, 3, 31), 6, 40, 312},
    };
    for (const auto& c : cases) {
        QmCalendarView* cal = make(c.startDay);
        show(cal, c.shown);
        EXPECT_EQ(cal->weeksOfOnMonth(c.shown), c.weeks) << c.month;
        // Seven columns share the width of 320 and each gives up 1 point for the gap, so columns
        // start 320 / 7 apart while a cell is 1 narrower.
        EXPECT_NEAR(cal->cellWidth(), 320.0 / 7 - 1, 1e-9) << c.month;  // about 44.71
        EXPECT_DOUBLE_EQ(cal->cellHeight(), c.cellHeight) << c.month;
        EXPECT_DOUBLE_EQ(cal->frame().height(), c.viewHeight) << c.month;
        EXPECT_EQ(cal->frame().topLeft(), QPointF(0, 20)) << "the origin stays";
        EXPECT_DOUBLE_EQ(cal->calendarContentView()->frame().height(), c.viewHeight - 44) << c.month;
        // Index 8 is 1 * 7 + 1. A cell off both the first row and the first column shows the
        // column step, the row step and the 23 points above the grid together.
        const QRectF cell7 = cal->dayButtons()[8]->frame();  // row 1, column 1
        EXPECT_NEAR(cell7.x(), 320.0 / 7, 1e-9);
        EXPECT_NEAR(cell7.y(), c.cellHeight + 1 + 23, 1e-9);
        EXPECT_NEAR(cell7.width(), 320.0 / 7 - 1, 1e-9);
        EXPECT_DOUBLE_EQ(cell7.height(), c.cellHeight);
        // The rows beyond the month's weeks lie below the content and are clipped.
        EXPECT_GE(cal->dayButtons()[c.weeks * 7]->frame().top(), cal->calendarContentView()->frame().height());
        // The number of cells does not change with the weeks. The check above relies on it: with
        // six weeks it reads index 42, the last of the 43.
        EXPECT_EQ(cal->dayButtons().size(), 43);
        delete cal;
    }
}

TEST_F(CalendarTest, EachFirstWeekdayHasItsLeadingDays)
{
    const struct {
        const char* what;
        int startDay;
        QDate first;
        int leadingDays;
        // An empty list skips the check of the weekday names, which depend on startDay alone and
        // so are given once for each value.
        QStringList weekdays;
    } cases[] = {
        {"Sunday first, a month starting on a Sunday", 1, QDate(2026, 3, 1), 0, {"周日", "周一", "周二", "周三", "周四", "周五", "周六"}},
        {"Sunday first, a month starting on a Saturday", 1, QDate(2026, 8, 1), 6, {}},
        {"Sunday first, a month starting on a Friday", 1, QDate(2026, 5, 1), 5, {}},
        {"Monday first, a month starting on a Sunday", 2, QDate(2026, 3, 1), 6, {"周一", "周二", "周三", "周四", "周五", "周六", "周日"}},
        {"Monday first, a month starting on a Monday", 2, QDate(2027, 2, 1), 0, {}},
    };
    for (const auto& c : cases) {
        QmCalendarView* cal = make(c.startDay);
        // Asks for the month by its 10th, late in the evening, so the grid has to follow from the
        // month and not from the day or hour passed in.
        show(cal, QDateTime(c.first.addDays(9), QTime(23, 30), kShanghai));
        EXPECT_EQ(leading(cal, c.first), c.leadingDays) << c.what;
        const QDate firstShown = cal->dayButtons()[0]->date().toTimeZone(kShanghai).date();
        // With Monday first, March 2026 has six leading days, so the grid opens on February 23rd.
        EXPECT_EQ(firstShown, c.first.addDays(-c.leadingDays)) << c.what;
        EXPECT_EQ(cal->dayButtons()[0]->date().toTimeZone(kShanghai).time(), QTime(0, 0)) << "whole days";
        if (!c.weekdays.isEmpty()) {
            QStringList names;
            for (ui::Label* l : cal->weekLabels())
                names << l->text();
            EXPECT_EQ(names, c.weekdays) << c.what;
        }
        for (int i = 0; i < c.leadingDays; ++i) {
            EXPECT_EQ(cal->dayButtons()[i]->dateType(), QmCalendarCell::OtherMonth) << c.what;
            EXPECT_FALSE(cal->dayButtons()[i]->isEnabled()) << c.what;
        }
        EXPECT_EQ(cal->dayButtons()[c.leadingDays]->currentTitle(), "1");
        delete cal;
    }
}

TEST_F(CalendarTest, ASpecialDayWinsOverTodayAndTwoRecordsOfOneDayAreOneMark)
{
    // Two check-ins on the 18th (today) and one on the 3rd; one on April 2nd.
    QmCalendarView* cal = make(1, {day(2026, 3, 18, 9), day(2026, 3, 18, 21), day(2026, 3, 3, 8), day(2026, 4, 2)});
    // Counts over the whole grid, not just March. April 2nd is in it too, so marking it would give
    // 3 here.
    int special = 0;
    for (QmCalendarCell* cell : cal->dayButtons())
        special += cell->dateType() == QmCalendarCell::Special;
    EXPECT_EQ(special, 2) << "the 3rd and the 18th, once each; April's day is another month's";
    QmCalendarCell* today = cellOf(cal, QDate(2026, 3, 18));
    ASSERT_TRUE(today);
    EXPECT_EQ(today->dateType(), QmCalendarCell::Special);
    // The red of a special day is drawn by the circle view, while the cell's own background stays
    // white even when the day is today.
    ASSERT_TRUE(today->circleView());
    EXPECT_EQ(today->circleView()->drawColor(), QColor(251, 99, 99));
    EXPECT_EQ(today->currentTitleColor(), QColor(Qt::white));
    EXPECT_EQ(today->backgroundColor(), QColor(Qt::white));
    // March 1st is a Sunday and sits at index 0, so the 31st is at 30 and April 2nd at 32.
    EXPECT_EQ(cal->dayButtons()[32]->dateType(), QmCalendarCell::OtherMonth) << "April 2nd is not marked in March";
    EXPECT_FALSE(cal->dayButtons()[32]->circleView());

    // Without records today has its own colours.
    QmCalendarView* plain = make(1);
    QmCalendarCell* t = cellOf(plain, QDate(2026, 3, 18));
    EXPECT_EQ(t->dateType(), QmCalendarCell::Today);
    EXPECT_EQ(t->backgroundColor(), QColor(1, 168, 230));
    EXPECT_EQ(t->currentTitleColor(), QColor(242, 242, 242));
    EXPECT_EQ(cellOf(plain, QDate(2026, 3, 17))->dateType(), QmCalendarCell::Normal);
    EXPECT_TRUE(QmCalendarView(QRectF(0, 0, 320, 320)).specialDates().isEmpty());
}

TEST_F(CalendarTest, TapsSelectADayOnlyWhileSelectionIsOn)
{
    Recorder delegate;
    QmCalendarView* cal = make(1);
    cal->setDelegate(&delegate);
    // The same cell is read again after later taps, which works because selecting changes the type
    // of the existing cell.
    QmCalendarCell* the10th = cellOf(cal, QDate(2026, 3, 10));

    cal->setCanSelectedDate(false);
    h.tap(the10th);
    EXPECT_TRUE(delegate.taps.isEmpty());
    EXPECT_FALSE(cal->selectDate().isValid());
    EXPECT_EQ(the10th->dateType(), QmCalendarCell::Normal);

    cal->setCanSelectedDate(true);
    h.tap(the10th);
    ASSERT_EQ(delegate.taps.size(), 1);
    // The delegate gets the start of the tapped day in Shanghai, not the time of the tap.
    EXPECT_EQ(delegate.taps[0], QDate(2026, 3, 10).startOfDay(kShanghai));
    EXPECT_EQ(the10th->dateType(), QmCalendarCell::Selected);
    EXPECT_EQ(the10th->backgroundColor(), QColor(136, 182, 219));
    h.tap(the10th);
    EXPECT_EQ(delegate.taps.size(), 1) << "the selected day again: nothing";

    // Another month's day takes no tap.
    h.tap(cal->dayButtons()[31]);  // April 1st
    EXPECT_EQ(delegate.taps.size(), 1);

    // Selecting today turns it from today's colours to the selected ones; the 10th is normal again.
    h.tap(cellOf(cal, QDate(2026, 3, 18)));
    EXPECT_EQ(cellOf(cal, QDate(2026, 3, 18))->dateType(), QmCalendarCell::Selected);
    EXPECT_EQ(the10th->dateType(), QmCalendarCell::Normal);

    // A selected day of another month keeps its type.
    cal->setSelectDate(QDate(2026, 4, 2).startOfDay(kShanghai));
    cal->setNeedsLayout();
    h.settle();
    EXPECT_EQ(cal->dayButtons()[32]->dateType(), QmCalendarCell::OtherMonth);
    // The recorder is local to this body and the calendar is not deleted here, so the calendar
    // must let go of it before it is destroyed.
    cal->setDelegate(nullptr);
}

TEST_F(CalendarTest, PagingByMonthRedrawsTheTitleTheSizesAndTheGrid)
{
    QmCalendarView* cal = make(1);
    EXPECT_EQ(cal->titleLabel()->text(), QStringLiteral("2026年03月"));
    // Keeps the dates of all 43 cells, leading and trailing days included, to compare once paging
    // is back on March.
    QList<QDateTime> march;
    for (QmCalendarCell* c : cal->dayButtons())
        march << c->date();

    h.tap(cal->preButton());
    h.settle();
    EXPECT_EQ(cal->titleLabel()->text(), QStringLiteral("2026年02月"));
    // February 2026 fills exactly four weeks, so the view shrinks from 311 to 310 and must grow
    // back on the return to March.
    EXPECT_DOUBLE_EQ(cal->frame().height(), 310);
    h.tap(cal->nextButton());
    h.settle();
    h.tap(cal->nextButton());
    h.settle();
    EXPECT_EQ(cal->titleLabel()->text(), QStringLiteral("2026年04月"));
    h.tap(cal->preButton());
    h.settle();
    QList<QDateTime> again;
    for (QmCalendarCell* c : cal->dayButtons())
        again << c->date();
    EXPECT_EQ(again, march);
    EXPECT_DOUBLE_EQ(cal->frame().height(), 311);

    // Across the year.
    for (int i = 0; i < 10; ++i)
        cal->moveCalendarToNextMonth();
    h.settle();
    // Ten months on from March 2026: nine reach December and the tenth changes the year.
    EXPECT_EQ(cal->titleLabel()->text(), QStringLiteral("2027年01月"));
}

TEST_F(CalendarTest, AColourSetterRecoloursTheDaysOfItsTypeAtOnce)
{
    QmCalendarView* cal = make(1, {day(2026, 3, 3)});
    // Nothing settles between a setter and its check in this test, so the setter itself has to
    // recolour the cells that are already there.
    cal->setSpecialDateBackgroundColor(QColor(10, 120, 10));
    EXPECT_EQ(cellOf(cal, QDate(2026, 3, 3))->circleView()->drawColor(), QColor(10, 120, 10));
    cal->setDateTextColor(QColor(20, 20, 200));
    // The 4th is neither special nor today, so it takes the plain text colour.
    EXPECT_EQ(cellOf(cal, QDate(2026, 3, 4))->currentTitleColor(), QColor(20, 20, 200));
    EXPECT_EQ(cellOf(cal, QDate(2026, 3, 18))->currentTitleColor(), QColor(242, 242, 242)) << "today keeps its own";
    cal->setDateDisableTextColor(QColor(200, 0, 0));
    // Index 31 is April 1st, a day of another month, which takes the disabled colour.
    EXPECT_EQ(cal->dayButtons()[31]->currentTitleColor(), QColor(200, 0, 0));
    cal->setDayOfWeekBottomColor(Qt::red, Qt::blue);
    EXPECT_EQ(cal->headerView()->colors(), (QList<QColor>{Qt::red, Qt::blue}));
    EXPECT_FALSE(QmCalendarView::imageNamed("left_arrow.png", Qt::red).isNull());
    EXPECT_TRUE(QmCalendarView::imageNamed("no_such_arrow.png", Qt::red).isNull());
}

TEST_F(CalendarTest, ItLooksLikeAMonthWithItsMarksAndToday)
{
    QmCalendarView* cal = make(1, {day(2026, 3, 3), day(2026, 3, 12)});
    // Animations are brought to their end before the grab, so the pixels read below belong to the
    // final picture.
    h.finishAnimations();
    const QImage img = h.grab();
    h.savePng("calendar-march");
    // Takes a view's bounds to window coordinates, the ones used to read the grabbed picture.
    auto windowRect = [&](QWidget* v) { return ui::viewOf(v)->convertRect(ui::viewOf(v)->bounds(), nullptr); };

    const QRectF marked = windowRect(cellOf(cal, QDate(2026, 3, 3)));
    // Twelve points left of the centre is beside the digit but still within the circle.
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, marked.center() + QPointF(-12, 0)), QColor(251, 99, 99), 20))
        << "the red circle behind the 3";
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, marked.topLeft() + QPointF(2, 2)), Qt::white, 8)) << "white outside it";
    // Trimmed by 10 on each side, so the white corners of the cell are not counted as the number.
    EXPECT_GT(UiHarness::share(img, marked.adjusted(10, 10, -10, -10), Qt::white, 30), 0.02) << "the white number on it";

    const QRectF today = windowRect(cellOf(cal, QDate(2026, 3, 18)));
    // The share stays well below 1 because the digits of the 18 cover part of the blue.
    EXPECT_GT(UiHarness::share(img, today, QColor(1, 168, 230), 12), 0.6) << "today's blue";
    const QRectF other = windowRect(cal->dayButtons()[31]);
    EXPECT_GT(UiHarness::share(img, other, Qt::white, 8), 0.8);
    const QRectF title = windowRect(cal->titleLabel());
    EXPECT_GT(UiHarness::share(img, title.adjusted(110, 10, -110, -10), Qt::black, 120), 0.02) << "the month's title";
    const QRectF arrow = windowRect(cal->preButton());
    EXPECT_GT(UiHarness::share(img, arrow, QColor(96, 96, 96), 40), 0.03) << "the arrow image";
}
