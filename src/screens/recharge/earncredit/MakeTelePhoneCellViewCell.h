#pragma once

#include "ui/TableViewCell.h"

class MakeTelePhoneCellDataNode;
namespace ui {
class ImageView;
class Label;
class View;
} // namespace ui

// A row of the earn-credit list: the entry's icon, the "recommended" badge over its
// corner, the title and the subtitle, and a thin grey line along the bottom.
class MakeTelePhoneCellViewCell : public ui::TableViewCell {
public:
    static constexpr char kReuseIdentifier[] = "cell";

    MakeTelePhoneCellViewCell();

    // Shows an entry (its texts and pictures).
    void setEntry(const MakeTelePhoneCellDataNode& entry);

    ui::ImageView* leftBigImageView() const { return leftBigImageView_; }
    ui::ImageView* leftSmallImageView() const { return leftSmallImageView_; }
    ui::Label* rightTitleLabel() const { return rightTitleLabel_; }
    ui::Label* rightSubTitleLabel() const { return rightSubTitleLabel_; }

private:
    ui::ImageView* leftBigImageView_;
    ui::ImageView* leftSmallImageView_;
    ui::Label* rightTitleLabel_;
    ui::Label* rightSubTitleLabel_;
    ui::View* bottomLine_;
};
