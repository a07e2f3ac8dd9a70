#pragma once

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui

// A row of the invitation screen: an icon, the title, a subtitle and a tips picture
// (hidden), on white.
class InviteCellView : public ui::TableViewCell {
public:
    static constexpr char kReuseIdentifier[] = "InviteCell";

    InviteCellView();

    ui::ImageView* iconView() const { return iconView_; }
    ui::Label* textLable() const { return textLable_; }
    ui::Label* subTextLable() const { return subTextLable_; }
    ui::ImageView* tipsImgView() const { return tipsImgView_; }

private:
    ui::ImageView* iconView_ = nullptr;
    ui::Label* textLable_ = nullptr;
    ui::Label* subTextLable_ = nullptr;
    ui::ImageView* tipsImgView_ = nullptr;
};
