#pragma once

#include "ui/Button.h"

#include <QDateTime>

// The filled circle behind a special day's number: radius 20 points, centred, in its draw
// colour; without one it draws as a plain view.
class QmCalendarCellBgView : public ui::View {
public:
    static constexpr int kTag = 1001;
    static constexpr double kRadius = 20;

    explicit QmCalendarCellBgView(QWidget* parent = nullptr);

    QColor drawColor() const { return drawColor_; }
    void setDrawColor(const QColor& colour);
    // Draws the circle into `p` over `rect`.
    void drawRect(QPainter& p, const QRectF& rect) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor drawColor_;
};

// One day button of the month calendar: its day, its type (normal, today, selected, special,
// other month) and the colour of a special day's circle. Its number is painted over the
// circle, so a special day's circle view (tag 1001) lies below the title.
class QmCalendarCell : public ui::Button {
public:
    enum DateType { Normal = 1, Today = 2, Selected = 3, Special = 4, OtherMonth = 5 };

    explicit QmCalendarCell(QWidget* parent = nullptr);

    QDateTime date() const { return date_; }
    // The day, and its number "d" as the title (empty without a day).
    void setDate(const QDateTime& date);
    int dateType() const { return dateType_; }
    // Keeps the type; a special day gets its circle view, any other type loses it.
    void setDateType(int type);
    QColor sepecialColor() const { return sepecialColor_; }
    void setSepecialColor(const QColor& colour);
    QmCalendarCellBgView* circleView() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QDateTime date_;
    int dateType_ = Normal;
    QColor sepecialColor_;
};
