#pragma once

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

// One number of the contact detail screen: the number, its region, its address-book label
// and a call image that tells whether a network is up.
class ContactDetailCell : public ui::TableViewCell {
public:
    ContactDetailCell();

    ui::Label* phoneNumLab() const { return phoneNumLab_; }
    ui::Label* attributionLab() const { return attributionLab_; }
    ui::Label* describeLab() const { return describeLab_; }
    ui::ImageView* callIcon() const { return callIcon_; }
    int netType() const { return netType_; }
    // 0 none, 1 Wi-Fi, 2 cellular: the call image is enabled for 1 and 2.
    void setNetType(int type);

private:
    ui::Label* phoneNumLab_ = nullptr;
    ui::Label* attributionLab_ = nullptr;
    ui::Label* describeLab_ = nullptr;
    ui::ImageView* callIcon_ = nullptr;
    int netType_ = 0;
};
