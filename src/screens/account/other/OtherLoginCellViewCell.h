#pragma once

#include "ui/TableViewCell.h"

// A row of the other-login screen: its title large, what it brings below it, a grey line
// at its foot. 60 points high.
class OtherLoginCellViewCell : public ui::TableViewCell {
public:
    static constexpr double kHeight = 60;

    explicit OtherLoginCellViewCell(const QString& reuseIdentifier = QStringLiteral("cell"));

    ui::Label* mainLabel() const { return mainLabel_; }
    ui::Label* subLabel() const { return subLabel_; }

private:
    ui::Label* mainLabel_ = nullptr;
    ui::Label* subLabel_ = nullptr;
};
