/*
 * Shows a month as a fixed grid of reusable day buttons and reports the day that is tapped.
 * Changing the month stores it in showMonth_ and asks for a layout; layoutSubviews then works out
 * the weeks, sets the view's height and hands the buttons their dates. setDateShowStyle turns a
 * button's date into type, colours and enabled state, both in the layout and after a tap, while
 * the colour setters go through recolour to repaint buttons of one type. Month, today and
 * special-day tests first convert to the Clock's time zone.
 */
#include "screens/promotions/calendar/QmCalendarView.h"

#include "platform/Clock.h"
#include "ui/Font.h"
#include "ui/ScreenPalette.h"
#include "ui/StyleSheet.h"

#include <QLocale>

#include <cmath>

namespace {

constexpr char kLeftArrow[] = "left_arrow.png";
constexpr char kRightArrow[] = "right_arrow.png";

} // namespace

// ---- creation ----

QmCalendarView::QmCalendarView(int startDay, const QRectF& frame, const QList<QDateTime>& specialDates, QWidget* parent)
    : ui::View(parent), specialDateList_(specialDates), calendarStartDay_(startDay == 2 ? 2 : 1)
{
    // Has to be set before the layout below, which reads it for the title, the weeks and the first
    // date. The start day is settled even earlier, in the initialiser list, because createCalendar
    // orders the weekday names by it.
    showMonth_ = Clock::shared().now();
    setFrame(frame);
    createCalendar();
    layoutSubviews();
}

QmCalendarView::QmCalendarView(int startDay, const QRectF& frame, QWidget* parent)
    : QmCalendarView(startDay, frame, {}, parent)
{
}

QmCalendarView::QmCalendarView(int startDay, QWidget* parent)
    : QmCalendarView(startDay, QRectF(0, 0, style::windowWidth, 320), {}, parent)
{
}

QmCalendarView::QmCalendarView(const QRectF& frame, QWidget* parent) : QmCalendarView(1, frame, {}, parent) {}

void QmCalendarView::createCalendar()
{
    titleLabel_ = new ui::Label(this);
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel_->setBackgroundColor(ui::clearColor());

    preButton_ = new ui::Button(ui::ButtonType::Custom, this);
    preButton_->setImage(ui::Image::named(QLatin1String(kLeftArrow)));
    preButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { moveCalendarToPreMonth(); });
    nextButton_ = new ui::Button(ui::ButtonType::Custom, this);
    nextButton_->setImage(ui::Image::named(QLatin1String(kRightArrow)));
    nextButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { moveCalendarToNextMonth(); });

    calendarContentView_ = new ui::View(this);
    // Buttons past the month's last week still get dates and lie below the content's bottom edge;
    // clipping is what hides them. In a five-week month those are buttons 35 to 42.
    calendarContentView_->setClipsToBounds(true);
    headerView_ = new QmGradientView(calendarContentView_);

    for (const QString& name : getDaysOfOneWeek()) {
        auto* label = new ui::Label(calendarContentView_);
        label->setText(name.toUpper());
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setBackgroundColor(ui::clearColor());
        label->setShadow(Qt::white, QPointF(0, 1));
        weekLabelList_ << label;
    }
    for (int i = 0; i < kDayButtons; ++i) {
        auto* cell = new QmCalendarCell(calendarContentView_);
        cell->setTitle(QString::number(i));
        cell->addTarget(ui::ControlEvent::TouchUpInside, [this, cell](QWidget*) { dateClicked(cell); });
        calendarDateList_ << cell;
    }
    // Comes last because the setters write into the parts made above. The buttons still have the
    // type Normal here, so the other types' colours are just stored until the first layout.
    setCalendarDefaultStyle();
}

void QmCalendarView::setCalendarDefaultStyle()
{
    namespace pal = style::screens::calendar;
    setBackgroundColor(style::barBackground.color());
    setTitleColor(Qt::black);
    setTitleFont(ui::Font::named(QStringLiteral("Helvetica-Light"), 17));
    setCalendarBorderColor(style::divider.color());
    setCalendarBorderWidth(1);
    setDayOfWeekFont(ui::Font::boldSystem(style::typeSmall));
    setDayOfWeekTextColor(pal::weekday);
    setDateFont(ui::Font::named(QStringLiteral("Helvetica-Light"), 16));
    setCalendarBackgroundColor(Qt::white);
    setDateTextColor(Qt::black);
    setDateBackgroundColor(Qt::white);
    setCurrentDateTextColor(pal::markedDayText);
    setCurrentDateBackgroundColor(pal::today);
    setSelectedDateTextColor(pal::markedDayText);
    setSelectedDateBackgroundColor(pal::chosenDay);
    setSpecialDateTextColor(Qt::white);
    setSpecialDateBackgroundColor(style::alert.color());
    setDateDisableTextColor(pal::disabledDay);
    setDateDisableBackgroundColor(Qt::white);
}

// ---- layout ----

void QmCalendarView::layoutSubviews()
{
    // Before createCalendar has made the parts there is nothing to place. The flag keeps a second
    // pass from starting inside this one, as setFrame below changes the view's own size.
    if (!calendarContentView_ || layingOut_)
        return;
    layingOut_ = true;
    const double w = frame().width();
    titleLabel_->setText(showMonth_.toTimeZone(Clock::shared().timeZone()).toString(QStringLiteral("yyyy年MM月")));

    cellWidh_ = w / 7 - 1;
    const int weeks = weeksOfOnMonth(showMonth_);
    // The 240 points are shared among the weeks: rows are 48 high for five weeks, 40 for six. With
    // a one-point gap per row and the weekday line the content is then 267 or 268 high, and the
    // whole view 311 or 312.
    cellHeight_ = kGridHeight / weeks;
    const double content = weeks * (cellHeight_ + 1) + kWeekdayHeight;
    // Position and width stay as given; the height is derived, so one set from outside lasts until
    // the next layout.
    setFrame(QRectF(frame().topLeft(), QSizeF(w, content + kTitleHeight)));

    titleLabel_->setFrame(0, 0, w, kTitleHeight);
    preButton_->setFrame(14, 5, 28, 34);
    nextButton_->setFrame(w - 42, 5, 28, 34);
    calendarContentView_->setFrame(0, kTitleHeight, w, content);
    headerView_->setFrame(0, 0, w, kWeekdayHeight);
    for (int k = 0; k < weekLabelList_.size(); ++k)
        weekLabelList_[k]->setFrame(1 + k * (cellWidh_ + 1), 0, cellWidh_, kWeekdayHeight);

    const QDateTime first = firstDayInMonth(showMonth_);
    // Steps back to the first weekday on or before the 1st. With Sunday first and the 1st on a
    // Thursday that is four days, so button 4 shows the 1st.
    const QDateTime start = nextDayToDate(first, -leadingDays(first));
    for (int i = 0; i < calendarDateList_.size(); ++i) {
        QmCalendarCell* cell = calendarDateList_[i];
        // The date goes in first because setDateShowStyle reads it back from the button.
        cell->setDate(nextDayToDate(start, i));
        setDateShowStyle(cell);
        // Button 9 sits in column 2 of row 1, both counted from 0. Rows start one point under the
        // weekday line, which makes the last week's row end exactly on the content's bottom edge.
        cell->setFrame((cellWidh_ + 1) * (i % 7), (cellHeight_ + 1) * (i / 7) + kWeekdayHeight + 1, cellWidh_,
                       cellHeight_);
    }
    layingOut_ = false;
}

// Expects the 1st of a month and returns how many days of the month before share its week, 0 to 6.
// With Monday first, Monday gives 0 and Sunday 6; with Sunday first, Monday gives 1 and Sunday,
// numbered 7, gives 0.
int QmCalendarView::leadingDays(const QDateTime& firstDay) const
{
    const int d = weekOfDate(firstDay);
    if (calendarStartDay_ == 2)
        return d - 1;
    return d < 7 ? d : 0;
}

// Picks the look by precedence: another month's day, then special before today, then plain, with
// the selection laid over the result. Buttons are reused from month to month, so type, background,
// title colour and enabled state are set anew here.
void QmCalendarView::setDateShowStyle(QmCalendarCell* cell)
{
    // Month numbers alone are enough: 43 days in a row around the shown month cannot reach the
    // same month of another year.
    if (date(cell->date(), showMonth_)) {
        if (isSpecialDate(cell->date())) {
            cell->setSepecialColor(specialDateBackgroundColor_);
            cell->setDateType(QmCalendarCell::Special);
            cell->setBackgroundColor(dateBackgroundColor_);
            cell->setTitleColor(specialDateTextColor_);
        } else if (isToday(cell->date())) {
            cell->setDateType(QmCalendarCell::Today);
            cell->setBackgroundColor(currentDateBackgroundColor_);
            cell->setTitleColor(currentDateTextColor_);
        } else {
            cell->setDateType(QmCalendarCell::Normal);
            cell->setBackgroundColor(dateBackgroundColor_);
            cell->setTitleColor(dateTextColor_);
        }
        cell->setEnabled(true);
    } else {
        cell->setDateType(QmCalendarCell::OtherMonth);
        cell->setBackgroundColor(dateDisableBackgroundColor_);
        cell->setTitleColor(dateDisableTextColor_, ui::StateDisabled);
        cell->setEnabled(false);
    }
    cell->setHidden(false);
    // Matches the exact moment, not the day. Buttons hold the start of their day and dateClicked
    // copies that value, so a selectDate_ given from outside has to be a day's start to mark it.
    if (selectDate_.isValid() && selectDate_ == cell->date() && cell->dateType() != QmCalendarCell::OtherMonth) {
        cell->setBackgroundColor(selectedDateBackgroundColor_);
        cell->setTitleColor(selectedDateTextColor_);
        // Changing the type also takes a special day's circle away; it returns when the day is
        // restyled after the selection has moved on.
        cell->setDateType(QmCalendarCell::Selected);
    }
}

// ---- actions ----

void QmCalendarView::setShowMonth(const QDateTime& month)
{
    showMonth_ = month;
    setNeedsLayout();
}

void QmCalendarView::moveCalendarToPreMonth()
{
    // The selection stays and the delegate is not told, so a chosen day is marked again when its
    // month comes back.
    showMonth_ = months(-1, showMonth_);
    setNeedsLayout();
}

void QmCalendarView::moveCalendarToNextMonth()
{
    showMonth_ = months(1, showMonth_);
    setNeedsLayout();
}

void QmCalendarView::dateClicked(QmCalendarCell* cell)
{
    if (!canSelectedDate_ || !cell || cell->date() == selectDate_)
        return;
    selectDate_ = cell->date();
    // The dates have not moved, so restyling is enough without a layout. Going through the whole
    // grid also clears the former choice.
    for (QmCalendarCell* c : calendarDateList_)
        setDateShowStyle(c);
    if (delegate_)
        delegate_->calendar(this, selectDate_);
}

// ---- style ----

QFont QmCalendarView::titleFont() const { return titleLabel_->font(); }
void QmCalendarView::setTitleFont(const QFont& font) { titleLabel_->setFont(font); }
QColor QmCalendarView::titleColor() const { return titleLabel_->textColor(); }
void QmCalendarView::setTitleColor(const QColor& colour) { titleLabel_->setTextColor(colour); }

void QmCalendarView::setPreButtonColor(const QColor& colour)
{
    preButton_->setImage(imageNamed(QLatin1String(kLeftArrow), colour));
}

void QmCalendarView::setNextButtonColor(const QColor& colour)
{
    nextButton_->setImage(imageNamed(QLatin1String(kRightArrow), colour));
}

void QmCalendarView::setCalendarBorderColor(const QColor& colour) { calendarContentView_->setBorderColor(colour); }
void QmCalendarView::setCalendarBorderWidth(double width) { calendarContentView_->setBorderWidth(width); }
// This colour shows through the one-point gaps between day buttons, so it doubles as the grid
// lines' colour.
void QmCalendarView::setCalendarBackgroundColor(const QColor& colour) { calendarContentView_->setBackgroundColor(colour); }
QColor QmCalendarView::dateBorderColor() const { return calendarContentView_->backgroundColor(); }

QFont QmCalendarView::dayOfWeekFont() const { return weekLabelList_.value(0) ? weekLabelList_[0]->font() : QFont(); }

void QmCalendarView::setDayOfWeekFont(const QFont& font)
{
    for (ui::Label* label : weekLabelList_)
        label->setFont(font);
}

QColor QmCalendarView::dayOfWeekTextColor() const
{
    return weekLabelList_.value(0) ? weekLabelList_[0]->textColor() : QColor();
}

void QmCalendarView::setDayOfWeekTextColor(const QColor& colour)
{
    for (ui::Label* label : weekLabelList_)
        label->setTextColor(colour);
}

void QmCalendarView::setDayOfWeekBottomColor(const QColor& bottomColor, const QColor& topColor)
{
    headerView_->setColors({bottomColor, topColor});
}

QFont QmCalendarView::dateFont() const
{
    return calendarDateList_.value(0) ? calendarDateList_[0]->titleFont() : QFont();
}

void QmCalendarView::setDateFont(const QFont& font)
{
    for (QmCalendarCell* cell : calendarDateList_)
        cell->setTitleFont(font);
}

// Repaints the buttons whose current type is `type` from the stored colours, so a change shows
// without a layout. A chosen special day counts as Selected and is passed over when the special
// colours change.
void QmCalendarView::recolour(int type)
{
    for (QmCalendarCell* cell : calendarDateList_) {
        if (cell->dateType() != type)
            continue;
        switch (type) {
        case QmCalendarCell::Normal:
            cell->setBackgroundColor(dateBackgroundColor_);
            cell->setTitleColor(dateTextColor_);
            break;
        case QmCalendarCell::Today:
            cell->setBackgroundColor(currentDateBackgroundColor_);
            cell->setTitleColor(currentDateTextColor_);
            break;
        case QmCalendarCell::Selected:
            cell->setBackgroundColor(selectedDateBackgroundColor_);
            cell->setTitleColor(selectedDateTextColor_);
            break;
        case QmCalendarCell::Special:
            cell->setSepecialColor(specialDateBackgroundColor_);
            cell->setTitleColor(specialDateTextColor_);
            break;
        case QmCalendarCell::OtherMonth:
            cell->setBackgroundColor(dateDisableBackgroundColor_);
            cell->setTitleColor(dateDisableTextColor_, ui::StateDisabled);
            break;
        }
    }
}

void QmCalendarView::setDateTextColor(const QColor& c)
{
    // Stored before recolour, which reads the member; the other day colour setters keep the same
    // order.
    dateTextColor_ = c;
    recolour(QmCalendarCell::Normal);
}

void QmCalendarView::setDateBackgroundColor(const QColor& c)
{
    dateBackgroundColor_ = c;
    recolour(QmCalendarCell::Normal);
}

void QmCalendarView::setSelectedDateTextColor(const QColor& c)
{
    selectedDateTextColor_ = c;
    recolour(QmCalendarCell::Selected);
}

void QmCalendarView::setSelectedDateBackgroundColor(const QColor& c)
{
    selectedDateBackgroundColor_ = c;
    recolour(QmCalendarCell::Selected);
}

void QmCalendarView::setCurrentDateTextColor(const QColor& c)
{
    currentDateTextColor_ = c;
    recolour(QmCalendarCell::Today);
}

void QmCalendarView::setCurrentDateBackgroundColor(const QColor& c)
{
    currentDateBackgroundColor_ = c;
    recolour(QmCalendarCell::Today);
}

void QmCalendarView::setDateDisableTextColor(const QColor& c)
{
    dateDisableTextColor_ = c;
    recolour(QmCalendarCell::OtherMonth);
}

void QmCalendarView::setDateDisableBackgroundColor(const QColor& c)
{
    dateDisableBackgroundColor_ = c;
    recolour(QmCalendarCell::OtherMonth);
}

void QmCalendarView::setSpecialDateTextColor(const QColor& c)
{
    specialDateTextColor_ = c;
    recolour(QmCalendarCell::Special);
}

void QmCalendarView::setSpecialDateBackgroundColor(const QColor& c)
{
    specialDateBackgroundColor_ = c;
    recolour(QmCalendarCell::Special);
}

// ---- calendar arithmetic ----

QDate QmCalendarView::dayOf(const QDateTime& date) const { return date.toTimeZone(Clock::shared().timeZone()).date(); }

// The calendar's start of the day, which need not be midnight.
QDateTime QmCalendarView::startOf(const QDate& day) const { return day.startOfDay(Clock::shared().timeZone()); }

int QmCalendarView::weeksOfOnMonth(const QDateTime& date) const
{
    const QDateTime first = firstDayInMonth(date);
    const int cells = leadingDays(first) + dayOf(first).daysInMonth();
    // Rounds up to whole weeks: 30 days after four leading ones fill 34 places, and 40 / 7 gives
    // 5; 31 after six fill 37, and 43 / 7 gives 6.
    return (cells + 6) / 7;
}

QDateTime QmCalendarView::firstDayInMonth(const QDateTime& date) const
{
    const QDate day = dayOf(date);
    return startOf(QDate(day.year(), day.month(), 1));
}

int QmCalendarView::weekOfDate(const QDateTime& date)
{
    return date.toTimeZone(Clock::shared().timeZone()).date().dayOfWeek();
}

QDateTime QmCalendarView::nextDayToDate(const QDateTime& date, int days) const
{
    // Adds calendar days rather than 24-hour steps, so the result is a day's start even across a
    // clock change. `days` may be negative.
    return startOf(dayOf(date).addDays(days));
}

QDateTime QmCalendarView::months(int months, const QDateTime& distanceToDate) const
{
    const QDateTime local = distanceToDate.toTimeZone(Clock::shared().timeZone());
    // addMonths shortens a day the target month lacks: the 31st moved into a 30-day month becomes
    // the 30th and stays so on later moves. The layout uses just the month, so the grid is
    // unaffected.
    return QDateTime(local.date().addMonths(months), local.time(), Clock::shared().timeZone());
}

// Reads the clock at each call, so after midnight the mark moves with the next layout or tap that
// restyles the buttons.
bool QmCalendarView::isToday(const QDateTime& date) const { return dayOf(date) == dayOf(Clock::shared().now()); }

bool QmCalendarView::isSpecialDate(const QDateTime& date) const
{
    const QDate day = dayOf(date);
    for (const QDateTime& special : specialDateList_)
        if (dayOf(special) == day)
            return true;
    return false;
}

bool QmCalendarView::date(const QDateTime& date, const QDateTime& isSameMonthWithDate) const
{
    return dayOf(date).month() == dayOf(isSameMonthWithDate).month();
}

QStringList QmCalendarView::getDaysOfOneWeek() const
{
    // The handset's Chinese locale: "周日" to "周六", Sunday first.
    const QLocale locale(QLocale::Chinese, QLocale::China);
    QStringList sundayFirst;
    for (int day : {7, 1, 2, 3, 4, 5, 6})
        sundayFirst << locale.dayName(day, QLocale::ShortFormat);
    // Shift 0 leaves Sunday in front, shift 1 moves it to the end. This has to agree with
    // leadingDays, or the names would stand over the wrong columns.
    const int shift = calendarStartDay_ - 1;
    return sundayFirst.mid(shift) + sundayFirst.mid(0, shift);
}

ui::Image QmCalendarView::imageNamed(const QString& name, const QColor& withColor)
{
    const ui::Image packaged = ui::Image::named(name);
    if (packaged.isNull())
        return ui::Image();
    // Takes over the original's pixel size and ratio to stay as sharp. A new pixmap's content is
    // undefined, hence the transparent fill before drawing.
    QPixmap tinted(packaged.pixmap().size());
    tinted.setDevicePixelRatio(packaged.pixmap().devicePixelRatio());
    tinted.fill(Qt::transparent);
    QPainter p(&tinted);
    p.drawPixmap(QPointF(0, 0), packaged.pixmap());
    // Only where the image is drawn takes the colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), packaged.size()), withColor);
    p.end();
    return ui::Image(tinted);
}
