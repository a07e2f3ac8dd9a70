#pragma once

#include "ui/TableViewCell.h"

// One row of the call log: name with the number of calls, number, time of the last call and
// the number's region.
class CallListCell : public ui::TableViewCell {
public:
    static constexpr double kHeight = 50;

    CallListCell(ui::CellStyle style, const QString& reuseIdentifier);

    ui::Label* nameLabel() const { return nameLabel_; }
    ui::Label* phoneLabel() const { return phoneLabel_; }
    ui::Label* timeLabel() const { return timeLabel_; }
    ui::Label* attributionLabel() const { return attributionLabel_; }
    ui::IndexPath cellIndexPath() const { return cellIndexPath_; }
    void setCellIndexPath(const ui::IndexPath& p) { cellIndexPath_ = p; }

private:
    ui::Label* nameLabel_ = nullptr;
    ui::Label* phoneLabel_ = nullptr;
    ui::Label* timeLabel_ = nullptr;
    ui::Label* attributionLabel_ = nullptr;
    ui::View* buttomLine_ = nullptr;
    ui::IndexPath cellIndexPath_;
};
