#pragma once

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

// The footer of the contact detail screen: the invite and shortcut buttons, and below them
// the invitation tip.
class ContactDetailFoortView : public ui::View {
public:
    explicit ContactDetailFoortView(const QRectF& frame, QWidget* parent = nullptr);

    ui::Button* inviteButton() const { return inviteButton_; }
    ui::Button* shortcutbutton() const { return shortcutbutton_; }
    ui::ImageView* tipsView() const { return tipsView_; }
    ui::Label* tipsLabel() const { return tipsLabel_; }

private:
    ui::Button* inviteButton_ = nullptr;
    ui::Button* shortcutbutton_ = nullptr;
    ui::ImageView* tipsView_ = nullptr;
    ui::Label* tipsLabel_ = nullptr;
};
