// The sign records, reached from the check-in's "记录": the month with the days of records
// marked once each, the reminder tip, and the reminder time chosen on the time chooser with
// taps and keys: one daily reminder at that time, replaced when chosen again, midnight as
// "00:00", nothing stored or scheduled for an account that cannot name a folder.
#include "screens/promotions/PromotionScreensSupport.h"

#include "app/dialogs/QmDateChooseView.h"
#include "core/SettingKeys.h"
#include "platform/PropertyList.h"
#include "platform/Resources.h"
#include "screens/common/SignRecord.h"
#include "screens/promotions/calendar/QmCalendarView.h"
#include "screens/promotions/checkin/SignFlow.h"
#include "screens/promotions/checkin/SignRecordViewController.h"
#include "screens/promotions/checkin/SignViewController.h"
#include "ui/Button.h"

using namespace promotions_test;
using pavo::test::UiHarness;

namespace {

// Dates are converted to this zone before their time of day is compared, so the checks do not
// depend on the zone a stored date comes back in.
const QTimeZone kShanghai("Asia/Shanghai");


// Reaches the records the way a subscriber does, through the check-in page. Opening the screen is
// therefore not neutral: it performs a check-in, which adds a record for today.
class SignRecordScreen : public PromotionScreenTest {
protected:
    // The check-in, and its "记录" once the outcome is shown.
    SignRecordViewController* open()
    {
        // Result 1 is a repeat, which is recorded like a first check-in, with 0 minutes.
        api.server().setReply("check_in", R"({"result":1,"reason":"今天已经签过到了","sign_result":{"present_minute":0}})");
        // A test may open the screen twice; the second time the running client is used again.
        if (!s.delegate)
            launch();
        route("521");
        auto* sign = top<SignViewController>();
        // The outcome has to be in before the clock is moved, so the request is waited for first.
        if (!sign || !pumpUntil([] { return !SignRequest::shareInstance().isPending(); }))
            return nullptr;
        // Four seconds is the wait of the check-in when no settings are stored; the "记录" button is
        // looked for after it.
        s.h.advance(4000);
        auto* record = dynamic_cast<ui::Button*>(sign->navigationItem().rightBarButtonItem());
        if (!record)
            return nullptr;
        s.h.tap(record);
        s.h.finishAnimations();
        return top<SignRecordViewController>();
    }
    QmDateChooseView* chooser(SignRecordViewController* screen)
    {
        // Looks through all widgets below the view and takes a visible chooser only, so one that
        // has closed but still exists is not found. Null means that none is showing.
        for (QWidget* w : screen->view()->findChildren<QWidget*>())
            if (auto* c = dynamic_cast<QmDateChooseView*>(w); c && c->isVisible())
                return c;
        return nullptr;
    }
    // Chooses a time on the chooser as a person does: the hour wheel tapped and turned with
    // the arrow keys, then the minute wheel, then done.
    bool choose(SignRecordViewController* screen, int hour, int minute)
    {
        s.h.tap(screen->dateChooseBtn());
        s.h.finishAnimations();
        QmDateChooseView* c = chooser(screen);
        if (!c)
            return false;
        ui::DatePicker* picker = c->datePicker();
        // Read before the wheels are touched, because the number of key presses is reckoned from
        // here.
        const QDateTime start = picker->date();
        // A quarter of the width lies on the hour wheel, and half the height on its middle row, so
        // that the tap selects the wheel without turning it.
        s.h.tap(picker, QPointF(picker->width() * 0.25, picker->height() / 2));
        const int hours = hour - start.time().hour();
        // Down raises the value and Up lowers it. From 08:30 to 21:15 that is 13 times Down for
        // the hours and, on the other wheel, 15 times Up for the minutes.
        for (int i = 0; i < std::abs(hours); ++i)
            s.h.key(hours > 0 ? Qt::Key_Down : Qt::Key_Up);
        // Moves the keys on to the minute wheel.
        s.h.key(Qt::Key_Right);
        const int minutes = minute - start.time().minute();
        for (int i = 0; i < std::abs(minutes); ++i)
            s.h.key(minutes > 0 ? Qt::Key_Down : Qt::Key_Up);
        s.h.tap(c->doneButton());
        s.h.finishAnimations();
        return true;
    }
};

} // namespace

TEST_F(SignRecordScreen, TheDaysOfRecordsAreMarkedOnceAndTheTipSaysNoReminderYet)
{
    // A record earlier this month, and today's check-in (twice today, one mark).
    ASSERT_TRUE(SignRecord::insertSignRecord(SignRecord("10001", 3, QDateTime(QDate(2026, 3, 2), QTime(9, 0), kShanghai))));
    // Both records are written before the screen opens, and open() then adds the third, the second
    // one for the 18th.
    ASSERT_TRUE(SignRecord::insertSignRecord(SignRecord("10001", 3, QDateTime(QDate(2026, 3, 18), QTime(8, 0), kShanghai))));
    SignRecordViewController* screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(SignRecord::signRecordInfo()->signDates.size(), 3) << "today's repeat added a record";
    QStringList marked;
    for (QmCalendarCell* cell : screen->myCalendar()->dayButtons())
        if (cell->dateType() == QmCalendarCell::Special)
            marked << cell->currentTitle();
    // Three records fall on two days, so the 18th must appear once in the list.
    EXPECT_EQ(marked, (QStringList{"2", "18"}));
    EXPECT_EQ(screen->signTipsTitleLab()->text(), Resources::localized("signNotice_set_title"));
    EXPECT_EQ(screen->signTipsDescLab()->text(), Resources::localized("signNotice_set_default_desc"));
    EXPECT_FALSE(screen->signLastNoticeDate().isValid());

    // Tapping a day selects nothing on this screen.
    QmCalendarCell* the10th = screen->myCalendar()->dayButtons()[9];
    s.h.tap(the10th);
    EXPECT_EQ(the10th->dateType(), QmCalendarCell::Normal);
    EXPECT_FALSE(screen->myCalendar()->selectDate().isValid());
}

TEST_F(SignRecordScreen, ChoosingHalfPastEightSchedulesOneDailyReminderAndChoosingAgainReplacesIt)
{
    SignRecordViewController* screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(choose(screen, 8, 30));
    // The chooser is gone once done is tapped and the animations have finished.
    EXPECT_FALSE(chooser(screen)) << "the chooser went";
    EXPECT_EQ(screen->signTipsDescLab()->text(), Resources::fillTemplate(Resources::localized("signNotice_set_desc"), {"08:30"}));
    QList<LocalNotification> sign = SignRecord::scheduledSignNotices();
    ASSERT_EQ(sign.size(), 1);
    EXPECT_EQ(sign[0].fireDate.toTimeZone(kShanghai).time(), QTime(8, 30));
    EXPECT_EQ(sign[0].repeatInterval, LocalNotification::Repeat::Day);
    EXPECT_EQ(sign[0].userInfo.value("kLocalNotificationJumpPage").toInt(), 521);
    // The time is kept in two places, the scheduled reminder and the account's file; the file is
    // what a later visit reads, so both are checked.
    const QVariantMap file = PropertyList::readFile(SignRecord::recordFilePath("10001")).toMap();
    EXPECT_EQ(file.value("RecordNoticeDate").toDateTime().toTimeZone(kShanghai).time(), QTime(8, 30));

    ASSERT_TRUE(choose(screen, 21, 15));
    sign = SignRecord::scheduledSignNotices();
    ASSERT_EQ(sign.size(), 1) << "replaced, never a second one";
    EXPECT_EQ(sign[0].fireDate.toTimeZone(kShanghai).time(), QTime(21, 15));
    EXPECT_EQ(screen->signTipsDescLab()->text(), Resources::fillTemplate(Resources::localized("signNotice_set_desc"), {"21:15"}));

    // Midnight reads "00:00".
    ASSERT_TRUE(choose(screen, 0, 0));
    EXPECT_EQ(screen->signTipsDescLab()->text(), Resources::fillTemplate(Resources::localized("signNotice_set_desc"), {"00:00"}));

    // The next visit starts the chooser at the chosen time and the tip shows it.
    s.h.backButton();
    s.h.finishAnimations();
    // The first step back leaves the records and this one the check-in, so that open() builds both
    // screens anew.
    s.h.backButton();
    s.h.finishAnimations();
    SignRecordViewController* again = open();
    ASSERT_TRUE(again);
    // This is a new screen, so its text comes from what was stored and not from the choice made on
    // the old one.
    EXPECT_EQ(again->signTipsDescLab()->text(), Resources::fillTemplate(Resources::localized("signNotice_set_desc"), {"00:00"}));
    s.h.tap(again->dateChooseBtn());
    s.h.finishAnimations();
    ASSERT_TRUE(chooser(again));
    EXPECT_EQ(chooser(again)->datePicker()->date().toTimeZone(kShanghai).time(), QTime(0, 0));
}

TEST_F(SignRecordScreen, NothingIsStoredOrScheduledWhenTheTimeCannotBeWritten)
{
    SignRecordViewController* screen = open();
    ASSERT_TRUE(screen);
    // The account is changed after the screen has opened, so the tip already shows its text for
    // the valid account and must keep it.
    const QString before = screen->signTipsDescLab()->text();
    // The stored account can name no folder (a damaged settings file, say).
    settings::accountId.setValue(QStringLiteral("../10001"));
    ASSERT_TRUE(choose(screen, 8, 30));
    EXPECT_EQ(screen->signTipsDescLab()->text(), before) << "the tip stays";
    // Storing comes before scheduling: if a reminder were scheduled although the write was
    // refused, it would fire with no chosen time on record.
    EXPECT_TRUE(SignRecord::scheduledSignNotices().isEmpty()) << "nothing scheduled";
    EXPECT_FALSE(screen->signLastNoticeDate().isValid());
}

TEST_F(SignRecordScreen, ItLooksLikeAMonthWithItsMarksAndTheReminderPanel)
{
    SignRecordViewController* screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(choose(screen, 8, 30));
    s.h.finishAnimations();
    const QImage img = s.h.grab();
    s.h.savePng("checkin-records");
    // The sole record is the one open() made, so the marked cell the loop ends with is today's.
    QmCalendarCell* today = nullptr;
    for (QmCalendarCell* cell : screen->myCalendar()->dayButtons())
        if (cell->dateType() == QmCalendarCell::Special)
            today = cell;
    ASSERT_TRUE(today);
    // Sampled 12 pixels left of the middle, to meet the mark's colour rather than the day's
    // number.
    const QRectF mark = windowRect(today);
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, mark.center() + QPointF(-12, 0)), QColor(251, 99, 99), 20))
        << "today's record marked";
    const QRectF calendar = windowRect(screen->myCalendar());
    const QRectF panel = windowRect(screen->dateChooseBtn()->parentWidget());
    // Half a pixel is allowed for rounding when the two rectangles are mapped to the window.
    EXPECT_LE(calendar.bottom(), panel.top() + 0.5) << "the calendar clear of the reminder panel";
    const QRectF button = windowRect(screen->dateChooseBtn());
    // More than half of the area is enough, as the button's label takes up some of it.
    EXPECT_GT(UiHarness::share(img, button, QColor(48, 119, 205), 10), 0.5) << "the blue button";
    EXPECT_LE(button.bottom(), 480);
    const QRectF tip = windowRect(screen->signTipsDescLab());
    // Letters cover little of their label, so a share of 2 percent within a wide tolerance already
    // shows that text was drawn.
    EXPECT_GT(UiHarness::share(img, tip, Qt::black, 100), 0.02) << "the tip's text";
    EXPECT_LT(tip.right(), button.left()) << "beside the button, not under it";
}
