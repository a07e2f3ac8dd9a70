#pragma once

#include "ui/TableViewCell.h"

#include <functional>

namespace ui {
class Button;
class ImageView;
class Label;
}

// A pay type's row: its icon, its name and a round pay button on the right.
class SelectPayTypeCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "registCell";
    static constexpr int kButtonTagBase = 100;

    SelectPayTypeCell();

    // The icon at half its size, centred in the 45 x 43 area at the row's left.
    void setIcon(const QString& imageName);
    // The pay button of row `row` (tag row + 100).
    void setPayButton(int row, std::function<void(int row)> action);
    void setLastRow(bool last);

    ui::ImageView* leftIconView() const { return leftIconView_; }
    ui::Label* descriptLable() const { return descriptLable_; }
    ui::ImageView* seperateLineImageView() const { return seperateLineImageView_; }
    ui::Button* payButton() const { return payButton_; }

private:
    ui::ImageView* leftIconView_;
    ui::Label* descriptLable_;
    ui::ImageView* seperateLineImageView_;
    ui::Button* payButton_ = nullptr;
};
