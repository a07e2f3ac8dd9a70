#pragma once

#include "screens/promotions/calendar/QmCalendarCell.h"
#include "screens/promotions/calendar/QmGradientView.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Weak.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QStringList>

class QmCalendarView;

// Told when a day is tapped while selection is on.
class QmCalendarDelegate : public ui::Referent {
public:
    virtual ~QmCalendarDelegate() = default;
    virtual void calendar(QmCalendarView* calendar, const QDateTime& clickAtDate)
    {
        (void)calendar, (void)clickAtDate;
    }
};

// A month calendar: the month's title between a previous-month and a next-month button, the
// weekday names on a gradient header, and 43 day buttons, seven to a row, showing the weeks
// of the month with the trailing days of the month before and the leading days of the month
// after (other months' days disabled). Special days get a filled circle behind their
// number; today and the selected day their own colours. Its height follows the number of
// weeks: 306 points plus one per week. Days are whole days of the handset's time zone
// (Clock); main thread only.
class QmCalendarView : public ui::View {
public:
    static constexpr int kDayButtons = 43;
    static constexpr double kTitleHeight = 44;
    static constexpr double kWeekdayHeight = 22;
    static constexpr double kGridHeight = 240;

    // `startDay`: the first weekday, 1 Sunday, 2 Monday.
    QmCalendarView(int startDay, const QRectF& frame, const QList<QDateTime>& specialDates, QWidget* parent = nullptr);
    QmCalendarView(int startDay, const QRectF& frame, QWidget* parent = nullptr);
    // The frame (0, 0), 320 x 320 points.
    explicit QmCalendarView(int startDay, QWidget* parent = nullptr);
    // Sunday first, no special days.
    explicit QmCalendarView(const QRectF& frame, QWidget* parent = nullptr);

    bool canSelectedDate() const { return canSelectedDate_; }
    void setCanSelectedDate(bool on) { canSelectedDate_ = on; }
    QDateTime selectDate() const { return selectDate_; }
    // Restyles nothing until the next layout or tap.
    void setSelectDate(const QDateTime& date) { selectDate_ = date; }
    QDateTime showMonth() const { return showMonth_; }
    // Takes effect at the next layout.
    void setShowMonth(const QDateTime& month);
    QmCalendarDelegate* delegate() const { return delegate_; }
    // Not owned; reads null once the delegate is gone.
    void setDelegate(QmCalendarDelegate* delegate) { delegate_ = delegate; }
    QList<QDateTime> specialDates() const { return specialDateList_; }
    int calendarStartDay() const { return calendarStartDay_; }

    // The month buttons' actions.
    void moveCalendarToPreMonth();
    void moveCalendarToNextMonth();
    // Every day button's action.
    void dateClicked(QmCalendarCell* cell);

    // ---- style ----
    void setCalendarDefaultStyle();
    QFont titleFont() const;
    void setTitleFont(const QFont& font);
    QColor titleColor() const;
    void setTitleColor(const QColor& colour);
    void setPreButtonColor(const QColor& colour);
    void setNextButtonColor(const QColor& colour);
    void setCalendarBorderColor(const QColor& colour);
    void setCalendarBorderWidth(double width);
    void setCalendarBackgroundColor(const QColor& colour);
    QColor dateBorderColor() const;  // the content's background colour
    QFont dayOfWeekFont() const;
    void setDayOfWeekFont(const QFont& font);
    QColor dayOfWeekTextColor() const;
    void setDayOfWeekTextColor(const QColor& colour);
    // The header's gradient: the first colour at its top edge, the second at its bottom.
    void setDayOfWeekBottomColor(const QColor& bottomColor, const QColor& topColor);
    QFont dateFont() const;
    void setDateFont(const QFont& font);

    QColor dateTextColor() const { return dateTextColor_; }
    void setDateTextColor(const QColor& c);
    QColor dateBackgroundColor() const { return dateBackgroundColor_; }
    void setDateBackgroundColor(const QColor& c);
    QColor selectedDateTextColor() const { return selectedDateTextColor_; }
    void setSelectedDateTextColor(const QColor& c);
    QColor selectedDateBackgroundColor() const { return selectedDateBackgroundColor_; }
    void setSelectedDateBackgroundColor(const QColor& c);
    QColor currentDateTextColor() const { return currentDateTextColor_; }
    void setCurrentDateTextColor(const QColor& c);
    QColor currentDateBackgroundColor() const { return currentDateBackgroundColor_; }
    void setCurrentDateBackgroundColor(const QColor& c);
    QColor dateDisableTextColor() const { return dateDisableTextColor_; }
    void setDateDisableTextColor(const QColor& c);
    QColor dateDisableBackgroundColor() const { return dateDisableBackgroundColor_; }
    void setDateDisableBackgroundColor(const QColor& c);
    QColor specialDateTextColor() const { return specialDateTextColor_; }
    void setSpecialDateTextColor(const QColor& c);
    QColor specialDateBackgroundColor() const { return specialDateBackgroundColor_; }
    void setSpecialDateBackgroundColor(const QColor& c);

    // ---- calendar arithmetic (days of the handset's zone) ----
    // How many weeks the month of `date` spans, counted from the first weekday.
    int weeksOfOnMonth(const QDateTime& date) const;
    QDateTime firstDayInMonth(const QDateTime& date) const;
    // Monday 1 to Sunday 7.
    static int weekOfDate(const QDateTime& date);
    QDateTime nextDayToDate(const QDateTime& date, int days) const;
    QDateTime months(int months, const QDateTime& distanceToDate) const;
    bool isToday(const QDateTime& date) const;
    bool isSpecialDate(const QDateTime& date) const;
    // Whether two dates have the same month number (the year is not compared).
    bool date(const QDateTime& date, const QDateTime& isSameMonthWithDate) const;
    // The short weekday names from the first weekday on.
    QStringList getDaysOfOneWeek() const;
    // The packaged image drawn in one colour where it is not transparent; null without it.
    static ui::Image imageNamed(const QString& name, const QColor& withColor);

    // ---- parts (the sign-record screen, tests) ----
    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Button* preButton() const { return preButton_; }
    ui::Button* nextButton() const { return nextButton_; }
    QList<ui::Label*> weekLabels() const { return weekLabelList_; }
    QmGradientView* headerView() const { return headerView_; }
    ui::View* calendarContentView() const { return calendarContentView_; }
    QList<QmCalendarCell*> dayButtons() const { return calendarDateList_; }
    double cellWidth() const { return cellWidh_; }
    double cellHeight() const { return cellHeight_; }

    void layoutSubviews() override;

private:
    void createCalendar();
    void setDateShowStyle(QmCalendarCell* cell);
    void recolour(int type);
    QDate dayOf(const QDateTime& date) const;
    QDateTime startOf(const QDate& day) const;
    int leadingDays(const QDateTime& firstDay) const;

    ui::Label* titleLabel_ = nullptr;
    ui::Button* nextButton_ = nullptr;
    ui::Button* preButton_ = nullptr;
    QList<ui::Label*> weekLabelList_;
    QmGradientView* headerView_ = nullptr;
    ui::View* calendarContentView_ = nullptr;
    QList<QmCalendarCell*> calendarDateList_;
    QList<QDateTime> specialDateList_;
    int calendarStartDay_ = 1;
    double cellWidh_ = 43;
    double cellHeight_ = 48;
    bool canSelectedDate_ = true;
    QDateTime selectDate_;
    ui::Weak<QmCalendarDelegate> delegate_;
    QColor selectedDateBackgroundColor_, selectedDateTextColor_;
    QColor currentDateBackgroundColor_, currentDateTextColor_;
    QColor specialDateBackgroundColor_, specialDateTextColor_;
    QColor dateBackgroundColor_, dateTextColor_;
    QColor dateDisableBackgroundColor_, dateDisableTextColor_;
    QDateTime showMonth_;
    bool layingOut_ = false;
};
