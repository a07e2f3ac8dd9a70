#pragma once

#include "ui/ViewBase.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <vector>

namespace ui {

enum class DatePickerMode { Time, Date, DateAndTime };

// Wheels of a date: year / month / day, hour / minute (in steps of `minuteInterval`), or a
// day, hour and minute. A wheel turns with the mouse wheel, a drag, a tap on a row above
// or below the middle, or the arrow keys; every change sends ValueChanged.
class DatePicker : public ViewBase<QWidget> {
public:
    explicit DatePicker(DatePickerMode mode = DatePickerMode::DateAndTime, QWidget* parent = nullptr);
    explicit DatePicker(const QRectF& frame, DatePickerMode mode = DatePickerMode::DateAndTime, QWidget* parent = nullptr);

    DatePickerMode mode() const { return mode_; }
    void setMode(DatePickerMode m);
    QDateTime date() const { return date_; }
    void setDate(const QDateTime& date, bool animated = false);
    int minuteInterval() const { return interval_; }
    void setMinuteInterval(int minutes);  // a divisor of 60; others are taken as 1
    void setMinimumDate(const QDateTime& d);
    void setMaximumDate(const QDateTime& d);

    // The wheels as shown: their rows and the selected row of each.
    int wheelCount() const { return int(wheels_.size()); }
    QStringList wheelRows(int wheel) const;
    int selectedRow(int wheel) const;
    // Turns a wheel by `steps` rows (what the input does).
    void turnWheel(int wheel, int steps);
    // Where a wheel's rows are drawn (the selected one in the middle band): only rows that
    // stand whole inside the picker, so that none is cut by what lies above or below it.
    struct ShownRow {
        int row;
        QRectF frame;
    };
    std::vector<ShownRow> shownRows(int wheel) const;

    bool addTarget(ControlEvent event, std::function<void(QWidget* sender)> handler) override;
    void layoutSubviews() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Wheel {
        QStringList rows;
        int selected = 0;
        QRectF rect;
    };
    void rebuild();
    void dateFromWheels();
    QDateTime clampDate(const QDateTime& d) const;
    int wheelAt(const QPointF& p) const;
    void changed();

    DatePickerMode mode_;
    QDateTime date_;
    QDateTime min_, max_;
    int interval_ = 1;
    std::vector<Wheel> wheels_;
    int focusWheel_ = 0;
    int dragWheel_ = -1;
    double dragStartY_ = 0, pressY_ = 0;
    bool dragged_ = false;
    std::vector<std::function<void(QWidget*)>> targets_;
};

} // namespace ui
