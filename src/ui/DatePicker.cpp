/*
 * Shows a date as turning wheels and keeps two views of it in step: date_, and the selected row of
 * each wheel. rebuild() makes the wheels from date_, and dateFromWheels() reads date_ back from
 * them. Mouse wheel, drag, tap and arrow keys all end in turnWheel(), which moves one wheel,
 * recomputes the date, rebuilds and then calls the targets. The setters also rebuild, but without
 * calling the targets. Painting and tap handling share the same row geometry, so a tap lands on
 * the row that is drawn there.
 */
#include "ui/DatePicker.h"

#include "platform/Clock.h"
#include "ui/Font.h"
#include "ui/StyleSheet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Height of a row and of the middle band. At the default height of 216, rowsAround() gives (108 -
// 18) / 36 = 2.5, floored to 2, so five rows show.
constexpr double kRow = 36;

// As many rows above and below the middle band as a picker of `height` shows whole.
int rowsAround(double height) { return std::max(0, int(std::floor((height / 2 - kRow / 2) / kRow))); }

// Monday comes first because QDate::dayOfWeek() counts from 1 for Monday; the lookup subtracts 1.
const QStringList kWeekdays = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
constexpr int kDayWheelSpan = 365;  // days shown either side of the date in date-and-time mode
} // namespace

DatePicker::DatePicker(DatePickerMode mode, QWidget* parent) : ViewBase<QWidget>(parent), mode_(mode)
{
    setFocusPolicy(Qt::ClickFocus);
    setBackgroundColor(Qt::white);
    // Must be set before rebuild(), which takes rows and selections from date_.
    date_ = Clock::shared().now();
    setFrame(QRectF(0, 0, style::windowWidth, 216));
    rebuild();
}

DatePicker::DatePicker(const QRectF& frame, DatePickerMode mode, QWidget* parent) : DatePicker(mode, parent) { setFrame(frame); }

void DatePicker::setMode(DatePickerMode m)
{
    mode_ = m;
    rebuild();
}

void DatePicker::setDate(const QDateTime& date, bool)
{
    // An invalid date is ignored and the old one stays. Targets are not called from here, so a
    // handler may set the date without calling itself again.
    if (!date.isValid())
        return;
    date_ = clampDate(date);
    rebuild();
}

void DatePicker::setMinuteInterval(int minutes)
{
    // Only a divisor of 60 fills the hour with equal steps: 15 gives the rows 00, 15, 30 and 45,
    // while 7 is taken as 1.
    interval_ = (minutes >= 1 && minutes <= 30 && 60 % minutes == 0) ? minutes : 1;
    rebuild();
}

void DatePicker::setMinimumDate(const QDateTime& d)
{
    // An invalid QDateTime lifts the limit, since clampDate() skips limits that are not valid.
    min_ = d;
    // Setting the present date again pulls it inside the new limit and rebuilds the wheels.
    setDate(date_);
}

void DatePicker::setMaximumDate(const QDateTime& d)
{
    max_ = d;
    setDate(date_);
}

// The maximum is applied last, so it wins if the two limits cross.
QDateTime DatePicker::clampDate(const QDateTime& d) const
{
    QDateTime r = d;
    if (min_.isValid() && r < min_)
        r = min_;
    if (max_.isValid() && r > max_)
        r = max_;
    return r;
}

// Replaces all wheels, so references into wheels_ do not survive this call. Selections come from
// date_, never from the old wheels.
void DatePicker::rebuild()
{
    wheels_.clear();
    const QDate day = date_.date();
    const QTime time = date_.time();
    auto minuteWheel = [&] {
        Wheel w;
        for (int m = 0; m < 60; m += interval_)
            w.rows.append(QString::asprintf("%02d", m));
        // Integer division picks the step at or below the minute: with steps of 15, minute 38
        // gives row 2, which is "30".
        w.selected = time.minute() / interval_;
        return w;
    };
    auto hourWheel = [&] {
        Wheel w;
        for (int h = 0; h < 24; ++h)
            w.rows.append(QString::number(h));
        w.selected = time.hour();
        return w;
    };
    switch (mode_) {
    case DatePickerMode::Date: {
        Wheel y, m, d;
        for (int i = 1970; i <= 2100; ++i)
            y.rows.append(QStringLiteral("%1年").arg(i));
        // A year outside 1970 to 2100 selects the nearest end row.
        y.selected = std::clamp(day.year() - 1970, 0, int(y.rows.size()) - 1);
        for (int i = 1; i <= 12; ++i)
            m.rows.append(QStringLiteral("%1月").arg(i));
        m.selected = day.month() - 1;
        // The number of day rows depends on the year and month, which is why turning either of
        // those wheels needs a full rebuild: February 2023 has 28 rows, January 31.
        for (int i = 1; i <= day.daysInMonth(); ++i)
            d.rows.append(QStringLiteral("%1日").arg(i));
        d.selected = day.day() - 1;
        wheels_ = {y, m, d};
        break;
    }
    case DatePickerMode::Time:
        wheels_ = {hourWheel(), minuteWheel()};
        break;
    case DatePickerMode::DateAndTime: {
        Wheel d;
        // The rows are centred on the current date at each rebuild, so after a turn there are
        // again 365 days to either side.
        for (int i = -kDayWheelSpan; i <= kDayWheelSpan; ++i) {
            const QDate x = day.addDays(i);
            d.rows.append(i == 0 && x == Clock::shared().now().date() ? QStringLiteral("今天")
                                                                       : QStringLiteral("%1月%2日 %3").arg(x.month()).arg(x.day()).arg(kWeekdays[x.dayOfWeek() - 1]));
        }
        d.selected = kDayWheelSpan;
        wheels_ = {d, hourWheel(), minuteWheel()};
        break;
    }
    }
    // A date between minute steps shows the step below it.
    if (mode_ != DatePickerMode::Date && time.minute() % interval_ != 0)
        date_.setTime(QTime(time.hour(), time.minute() - time.minute() % interval_));
    // Changing from a three-wheel mode to Time leaves two wheels, so a focus on wheel 2 moves to
    // wheel 1.
    focusWheel_ = std::clamp(focusWheel_, 0, int(wheels_.size()) - 1);
    // The new wheels have empty rectangles until this runs; hit testing and drawing both depend on
    // them.
    layoutSubviews();
    update();
}

void DatePicker::layoutSubviews()
{
    const QRectF b = bounds();
    const double n = double(wheels_.size());
    const double first = mode_ == DatePickerMode::DateAndTime ? 0.5 : 1.0 / n;  // the day wheel is wider
    double x = 0;
    for (size_t i = 0; i < wheels_.size(); ++i) {
        // In date-and-time mode the day wheel takes half and the others share the rest: a width of
        // 320 gives 160, 80 and 80. In the other modes the wheels are equally wide.
        const double share = (mode_ == DatePickerMode::DateAndTime) ? (i == 0 ? first : (1 - first) / (n - 1)) : 1.0 / n;
        wheels_[i].rect = QRectF(x, 0, b.width() * share, b.height());
        x += b.width() * share;
    }
}

QStringList DatePicker::wheelRows(int wheel) const { return wheel >= 0 && wheel < wheelCount() ? wheels_[wheel].rows : QStringList(); }

int DatePicker::selectedRow(int wheel) const { return wheel >= 0 && wheel < wheelCount() ? wheels_[wheel].selected : -1; }

// The inverse of rebuild(): turns selected rows into a date. Parts without a wheel keep their
// value, so Date mode keeps the time and Time mode keeps the day.
void DatePicker::dateFromWheels()
{
    QDate day = date_.date();
    QTime time = date_.time();
    switch (mode_) {
    case DatePickerMode::Date: {
        const int y = 1970 + wheels_[0].selected, m = wheels_[1].selected + 1;
        // The day wheel still has the rows of the old month here. Turning from 31 January to
        // February 2023 gives min(31, 28) = 28 rather than an invalid date.
        const int d = std::min(wheels_[2].selected + 1, QDate(y, m, 1).daysInMonth());
        day = QDate(y, m, d);
        break;
    }
    case DatePickerMode::Time:
        time = QTime(wheels_[0].selected, wheels_[1].selected * interval_);
        break;
    case DatePickerMode::DateAndTime:
        // Row 365 is the present day, so row 366 means one day later.
        day = day.addDays(wheels_[0].selected - kDayWheelSpan);
        time = QTime(wheels_[1].selected, wheels_[2].selected * interval_);
        break;
    }
    date_ = clampDate(QDateTime(day, time, date_.timeZone()));
}

void DatePicker::turnWheel(int wheel, int steps)
{
    if (wheel < 0 || wheel >= wheelCount() || steps == 0)
        return;
    Wheel& w = wheels_[wheel];
    // Wheels stop at their ends and do not wrap. A turn that moves nothing returns below without
    // calling the targets.
    const int next = std::clamp(w.selected + steps, 0, int(w.rows.size()) - 1);
    if (next == w.selected)
        return;
    w.selected = next;
    // The order matters: the date must be read from the turned wheel before rebuild() overwrites
    // the wheels, and targets come last so that they see the new date. w is dangling once
    // rebuild() has run.
    dateFromWheels();
    rebuild();
    changed();
}

void DatePicker::changed()
{
    // Works on a copy, so a handler may add targets while the loop runs. The guard ends the calls
    // if a handler deletes the picker.
    auto targets = targets_;
    QPointer<QWidget> guard(this);
    for (auto& fn : targets)
        if (guard && fn)
            fn(this);
}

bool DatePicker::addTarget(ControlEvent event, std::function<void(QWidget*)> handler)
{
    if (event != ControlEvent::ValueChanged)
        return false;
    targets_.push_back(std::move(handler));
    return true;
}

// Returns -1 outside the wheels, which turnWheel() ignores. On a shared edge the left wheel wins.
int DatePicker::wheelAt(const QPointF& p) const
{
    for (int i = 0; i < wheelCount(); ++i)
        if (wheels_[i].rect.contains(p))
            return i;
    return -1;
}

void DatePicker::paintEvent(QPaintEvent* e)
{
    ViewBase<QWidget>::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF b = bounds();
    const double mid = b.height() / 2;
    // The selection band.
    p.fillRect(QRectF(0, mid - kRow / 2, b.width(), kRow), QColor(230, 236, 245));
    p.setPen(QColor(180, 190, 205));
    p.drawLine(QPointF(0, mid - kRow / 2), QPointF(b.width(), mid - kRow / 2));
    p.drawLine(QPointF(0, mid + kRow / 2), QPointF(b.width(), mid + kRow / 2));
    for (int i = 0; i < wheelCount(); ++i) {
        const Wheel& w = wheels_[size_t(i)];
        for (const ShownRow& shown : shownRows(i)) {
            const bool selected = shown.row == w.selected;
            p.setPen(selected ? QColor(Qt::black) : QColor(150, 150, 150));
            p.setFont(selected ? Font::boldSystem(20) : Font::system(18));
            p.drawText(shown.frame, Qt::AlignCenter, w.rows[shown.row]);
        }
    }
}

std::vector<DatePicker::ShownRow> DatePicker::shownRows(int wheel) const
{
    std::vector<ShownRow> out;
    if (wheel < 0 || wheel >= wheelCount())
        return out;
    const Wheel& w = wheels_[size_t(wheel)];
    const QRectF b = bounds();
    const double mid = b.height() / 2;
    const int around = rowsAround(b.height());
    for (int d = -around; d <= around; ++d) {
        const int row = w.selected + d;
        // Near the end of a wheel the places past its first or last row stay blank.
        if (row >= 0 && row < w.rows.size())
            out.push_back({row, QRectF(w.rect.left(), mid - kRow / 2 + d * kRow, w.rect.width(), kRow)});
    }
    return out;
}

void DatePicker::wheelEvent(QWheelEvent* e)
{
    const int w = wheelAt(e->position());
    // One row per event, whatever the size of the delta; a purely horizontal scroll gives 0 steps.
    const int steps = e->angleDelta().y() > 0 ? -1 : e->angleDelta().y() < 0 ? 1 : 0;
    turnWheel(w, steps);
    e->accept();
}

void DatePicker::mousePressEvent(QMouseEvent* e)
{
    dragWheel_ = wheelAt(e->position());
    if (dragWheel_ >= 0)
        focusWheel_ = dragWheel_;
    // pressY_ stays at the press to tell a tap from a drag, while dragStartY_ moves along with the
    // rows already turned.
    dragStartY_ = pressY_ = e->position().y();
    dragged_ = false;
    e->accept();
}

void DatePicker::mouseMoveEvent(QMouseEvent* e)
{
    if (dragWheel_ < 0)
        return;
    const double dy = e->position().y() - dragStartY_;
    if (std::abs(e->position().y() - pressY_) > 8)
        dragged_ = true;
    // Truncates towards zero, and only whole rows are taken off below. Dragging up by 80 turns 2
    // rows and moves dragStartY_ by 72, so the remaining 8 count towards the next row.
    const int steps = int(-dy / kRow);
    if (steps != 0) {
        turnWheel(dragWheel_, steps);
        dragStartY_ -= steps * kRow;
    }
}

void DatePicker::mouseReleaseEvent(QMouseEvent* e)
{
    if (dragWheel_ >= 0 && !dragged_) {
        // A tap on a row above or below the band turns the wheel to it.
        const int around = rowsAround(bounds().height());
        // Rows from the middle, rounded: in a height of 216, a tap at 150 gives 42 / 36, so 1, and
        // a tap in the band gives 0. A tap at 214 rounds to 3 and is held to the 2 rows that are
        // drawn.
        const int rows = int(std::lround((e->position().y() - bounds().height() / 2) / kRow));
        turnWheel(dragWheel_, std::clamp(rows, -around, around));
    }
    dragWheel_ = -1;
}

void DatePicker::keyPressEvent(QKeyEvent* e)
{
    if (e->modifiers() & Qt::AltModifier) {  // Alt+Left is the window's back
        ViewBase<QWidget>::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Up: turnWheel(focusWheel_, -1); break;
    case Qt::Key_Down: turnWheel(focusWheel_, 1); break;
    case Qt::Key_Left: focusWheel_ = std::max(0, focusWheel_ - 1); break;
    case Qt::Key_Right: focusWheel_ = std::min(wheelCount() - 1, focusWheel_ + 1); break;
    // Other keys go to the base class and return before the accept() below.
    default: ViewBase<QWidget>::keyPressEvent(e); return;
    }
    e->accept();
}

} // namespace ui
