/*
 * Lays out the contact detail footer at fixed point positions: two image buttons side by side in
 * the top 48 points, and a tip strip with a centred label below them.
 */
#include "screens/calling/contacts/ContactDetailFoortView.h"

#include "ui/Font.h"

ContactDetailFoortView::ContactDetailFoortView(const QRectF& frame, QWidget* parent) : ui::View(frame, parent)
{
    setBackgroundColor(Qt::white);
    inviteButton_ = new ui::Button(QRectF(11, 0, 143, 48), ui::ButtonType::Custom, this);
    inviteButton_->setImage(ui::Image::named(QStringLiteral("contact_detail_invite_normal.png")), ui::StateNormal);
    inviteButton_->setImage(ui::Image::named(QStringLiteral("contact_detail_invite_down.png")), ui::StateHighlighted);
    shortcutbutton_ = new ui::Button(QRectF(166, 0, 143, 48), ui::ButtonType::Custom, this);
    shortcutbutton_->setImage(ui::Image::named(QStringLiteral("contact_detail_shorcut_normal.png")), ui::StateNormal);
    shortcutbutton_->setImage(ui::Image::named(QStringLiteral("contact_detail_shorcut_down.png")), ui::StateHighlighted);
    // The strip takes the frame's width at construction and reaches down to y 101 (55 + 46).
    tipsView_ = new ui::ImageView(QRectF(0, 55, frame.width(), 46), this);
    tipsView_->setImage(ui::Image::named(QStringLiteral("contact_detail_tips_bg.png")));
    // A child of tipsView_, so these coordinates are relative to the strip, and moving or hiding
    // the strip takes the text with it.
    tipsLabel_ = new ui::Label(QRectF(25, 8, 230, 30), tipsView_);
    tipsLabel_->setFont(ui::Font::system(10));
    tipsLabel_->setTextColor(ui::rgb(53, 53, 53));
    tipsLabel_->setTextAlignment(ui::TextAlignment::Center);
    tipsLabel_->setBackgroundColor(ui::clearColor());
}
