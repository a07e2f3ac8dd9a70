/*
 * Lays out the account card once in the constructor, then fills it through two independent calls.
 * createValue reads the stored account settings for the texts and the VIP mark, while
 * setHeadImageIcon swaps the picture and the wording of its label. Both work on views the
 * constructor has already made, so they can be repeated and called in either order.
 */
#include "screens/more/tab/UserInfoHeadView.h"

#include "core/SettingKeys.h"
#include "screens/more/tab/MoreMenuFlow.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

#include <QPixmap>

namespace {
const QColor kTextGrey = style::rowTitle.color();
} // namespace

UserInfoHeadView::UserInfoHeadView() : ui::TableViewCell(ui::CellStyle::Default, QString::fromLatin1(kReuseIdentifier))
{
    setObjectName(QStringLiteral("userInfoHeadView"));
    ui::View* content = contentView();
    headImageView_ = new ui::ImageView(content);
    headImageView_->setFrame(QRectF(10, 15, kPhotoSide, kPhotoSide));
    headImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    headImageView_->setCornerRadius(6);
    headImageView_->setClipsToBounds(true);
    // Covers the bottom strip of the photo: with a side of 90 it starts at y = 15 + 90 - 20 = 85
    // and ends at 105, level with the photo's lower edge.
    editLabel_ = new ui::Label(QRectF(10, 15 + kPhotoSide - 20, kPhotoSide, 20), content);
    editLabel_->setFont(ui::Font::named(QStringLiteral("STHeitiSC-Medium"), 16));
    editLabel_->setTextColor(Qt::white);
    editLabel_->setTextAlignment(ui::TextAlignment::Center);
    // A light shade under the text keeps it readable on a white photo.
    editLabel_->setBackgroundColor(style::black.withOpacity(90 / 255.0));
    // Created after the photo and the label and given the photo's frame, so it lies above both and
    // takes the touch over the whole square.
    headEditControl_ = new ui::Button(QRectF(10, 15, kPhotoSide, kPhotoSide), ui::ButtonType::Custom, content);
    headEditControl_->setBackgroundColor(Qt::transparent);
    headEditControl_->setObjectName(QStringLiteral("headEditControl"));
    auto label = [content](double y) {
        auto* l = new ui::Label(QRectF(110, y, 165, 25), content);
        l->setBackgroundColor(Qt::transparent);
        l->setFont(ui::Font::system(style::typeDetail));
        l->setTextColor(kTextGrey);
        return l;
    };
    accountLab_ = label(24);
    phoneLab_ = label(50);
    vipImgView_ = new ui::ImageView(content);
    vipImgView_->setFrame(QRectF(110, 82, 0, 0));
    vipImgView_->setHidden(true);
    setAccessoryType(ui::CellAccessory::DisclosureIndicator);
}

void UserInfoHeadView::createValue(const QString& softwareName)
{
    const QString account = settings::accountId.value();
    // Returns before any label is touched, so texts set by an earlier call stay as they are.
    if (account.isEmpty())
        return;
    accountLab_->setText(MoreMenuFlow::accountText(softwareName, account));
    phoneLab_->setText(MoreMenuFlow::phoneText(settings::mobile.value()));
    const ui::Image vip = ui::Image::named(settings::isVip.value() ? QStringLiteral("VIPIcon.png") : QStringLiteral("UnVIPIcon.png"));
    vipImgView_->setImage(vip);
    // The frame is half the picture's size: one of 60 by 30 would stand 30 by 15 at (110, 82).
    vipImgView_->setFrame(QRectF(QPointF(110, 82), vip.size() / 2));
    vipImgView_->setHidden(true);
}

void UserInfoHeadView::setHeadImageIcon(const QImage& photo)
{
    showsPhoto_ = !photo.isNull();
    if (showsPhoto_) {
        headImageView_->setImage(ui::Image(QPixmap::fromImage(photo)));
        editLabel_->setText(QStringLiteral("编辑"));
    } else {
        headImageView_->setImage(ui::Image::named(QStringLiteral("contact_default_head_more.png")));
        editLabel_->setText(QStringLiteral("求头像"));
    }
    editLabel_->setHidden(false);
}
