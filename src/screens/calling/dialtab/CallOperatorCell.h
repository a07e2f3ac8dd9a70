#pragma once

#include "ui/TableViewCell.h"

// A two-line centred row of the call list's operator table.
class CallOperatorCell : public ui::TableViewCell {
public:
    CallOperatorCell(ui::CellStyle style, const QString& reuseIdentifier);

    ui::Label* operatorTitleLab() const { return operatorTitleLab_; }
    ui::Label* operatorDescLab() const { return operatorDescLab_; }

private:
    ui::Label* operatorTitleLab_ = nullptr;
    ui::Label* operatorDescLab_ = nullptr;
};
