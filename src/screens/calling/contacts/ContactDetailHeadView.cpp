/*
 * Builds the contact detail head: background, portrait, name and two buttons that share one place
 * at the right. It sets looks and titles but no image, name or action; the owner fills those in
 * through the accessors and decides which button shows.
 */
#include "screens/calling/contacts/ContactDetailHeadView.h"

#include "ui/Font.h"
#include "ui/StyleSheet.h"

namespace {
// An 85-point button with an 8-point margin at the right: 320 - 85 - 8 = 227.
constexpr double kButtonX = style::windowWidth - 85 - 8;

// Both head buttons share this look. The title is left-aligned and inset by 25 points, and its
// colour stays white through a press or a selection.
void styleHeadButton(ui::Button* b)
{
    b->setTitleFont(ui::Font::system(10));
    b->setTitleEdgeInsets(ui::EdgeInsets{2, 25, 1, 0});
    b->setContentHorizontalAlignment(ui::HorizontalAlignment::Left);
    b->setTitleColor(Qt::white, ui::StateNormal);
    b->setTitleColor(Qt::white, ui::StateHighlighted);
    b->setTitleColor(Qt::white, ui::StateSelected);
}
} // namespace

ContactDetailHeadView::ContactDetailHeadView(const QRectF& frame, QWidget* parent) : ui::View(frame, parent)
{
    background_ = new ui::ImageView(QRectF(0, 0, frame.width(), 75), this);
    background_->setImage(ui::Image::named(QStringLiteral("contact_detail_head_bg.png")));
    background_->setAutoresizingMask(ui::FlexibleWidth);
    headIconView_ = new ui::ImageView(QRectF(20, 12.5, 50, 50), this);
    headIconView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    nameLab_ = new ui::Label(QRectF(80, 20, 155, 30), this);
    nameLab_->setFont(ui::Font::system(19));
    nameLab_->setTextColor(Qt::black);
    nameLab_->setTextAlignment(ui::TextAlignment::Left);
    nameLab_->setBackgroundColor(ui::clearColor());

    // Inside the screen's 320 points, as the handset's screen showed it whole.
    commonButton_ = new ui::Button(QRectF(kButtonX, 24, 85, 28), ui::ButtonType::Custom, this);
    styleHeadButton(commonButton_);
    commonButton_->setBackgroundImage(ui::Image::named(QStringLiteral("contact_detail_mark.png")), ui::StateNormal);
    commonButton_->setTitle(QStringLiteral("移除收藏"), ui::StateNormal);
    commonButton_->setBackgroundImage(ui::Image::named(QStringLiteral("contact_detail_unMark.png")), ui::StateSelected);
    commonButton_->setTitle(QStringLiteral("收藏联系人"), ui::StateSelected);
    // The combined state gets the same image and title as plain Selected, so pressing a selected
    // button does not change its wording.
    commonButton_->setBackgroundImage(ui::Image::named(QStringLiteral("contact_detail_unMark.png")),
                                      ui::StateSelected | ui::StateHighlighted);
    commonButton_->setTitle(QStringLiteral("收藏联系人"), ui::StateSelected | ui::StateHighlighted);

    // Same frame as commonButton_: the two overlap, so the owner has to hide one of them.
    addButton_ = new ui::Button(QRectF(kButtonX, 24, 85, 28), ui::ButtonType::Custom, this);
    styleHeadButton(addButton_);
    const ui::Image add = ui::Image::named(QStringLiteral("contact_detail_add.png"));
    addButton_->setBackgroundImage(add, ui::StateNormal);
    addButton_->setBackgroundImage(add, ui::StateHighlighted);
    addButton_->setTitle(QStringLiteral("添加联系人"), ui::StateNormal);
    addButton_->setTitle(QStringLiteral("添加联系人"), ui::StateHighlighted);
}
