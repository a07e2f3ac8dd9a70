#pragma once

#include "screens/recharge/balance/MonthBagFlow.h"
#include "ui/TableViewCell.h"

namespace ui {
class Label;
}

// A row of the packages and coupons screen (reuse identifier "CMainCell"): the name, the
// period over two lines, the minutes left or the coupon's condition, and for coupons
// whether it was used, in red. The cell is reused: setRow lays it out for each row.
class MonthBagCell : public ui::TableViewCell {
public:
    static constexpr char kReuseIdentifier[] = "CMainCell";
    static constexpr double kFontSize = 14;

    explicit MonthBagCell(double width);

    // Shows a row of the type (MonthBagFlow::Packages or Coupons).
    void setRow(const MonthBagRowNode& row, int type);

    ui::Label* nameLabel() const { return nameLabel_; }
    ui::Label* validDateLabel() const { return validDateLabel_; }
    ui::Label* minutesLabel() const { return minutesLabel_; }
    ui::Label* stateLabel() const { return stateLabel_; }

private:
    double width_;
    ui::Label* nameLabel_;
    ui::Label* validDateLabel_;
    ui::Label* minutesLabel_;
    ui::Label* stateLabel_;
};
