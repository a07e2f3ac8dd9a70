#pragma once

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

// The head of the contact detail screen (320 x 80): a background, the contact's image with
// rounded corners, the name, and either the common-contact button or the add-contact button.
class ContactDetailHeadView : public ui::View {
public:
    explicit ContactDetailHeadView(const QRectF& frame = QRectF(0, 0, style::windowWidth, 80), QWidget* parent = nullptr);

    ui::ImageView* headIconView() const { return headIconView_; }
    ui::Label* nameLab() const { return nameLab_; }
    // Selected: the contact is not common ("收藏联系人"); not selected: "移除收藏".
    ui::Button* commonButton() const { return commonButton_; }
    ui::Button* addButton() const { return addButton_; }

private:
    ui::ImageView* background_ = nullptr;
    ui::ImageView* headIconView_ = nullptr;
    ui::Label* nameLab_ = nullptr;
    ui::Button* commonButton_ = nullptr;
    ui::Button* addButton_ = nullptr;
};
