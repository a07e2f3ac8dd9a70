#pragma once

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}

// A row of the recharge tab: the price tag (or the brand's card) on the left, the goods
// name and its call minutes on the right, a line under the row.
class RechargeListTableCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "registCell";

    RechargeListTableCell();

    ui::ImageView* leftImageView() const { return leftImageView_; }
    ui::Label* leftTextLabel() const { return leftTextLabel_; }
    ui::Label* rightDesView() const { return rightDesView_; }
    ui::Label* rightMiniterView() const { return rightMiniterView_; }
    ui::ImageView* seperateLineImageView() const { return seperateLineImageView_; }

    // The name alone, over the row's full height (the brand's card, goods without minutes).
    void fillRowWithName();

private:
    ui::ImageView* leftImageView_;
    ui::Label* leftTextLabel_;
    ui::Label* rightDesView_;
    ui::Label* rightMiniterView_;
    ui::ImageView* seperateLineImageView_;
};
