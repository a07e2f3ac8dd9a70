/*
 * Builds the fixed parts of an icon-and-title row once, at construction; the table's data source
 * then fills them through the accessors.
 */
#include "screens/promotions/invite/InviteCellView.h"

#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

InviteCellView::InviteCellView() : ui::TableViewCell(ui::CellStyle::Default, QString::fromLatin1(kReuseIdentifier))
{
    setBackgroundColor(Qt::white);
    iconView_ = new ui::ImageView(contentView());
    iconView_->setFrame(14, 11, 16, 16);
    // The title starts at 40, ten points past the icon's right edge (14 + 16 = 30), and shares its
    // top and height so the two line up.
    textLable_ = new ui::Label(QRectF(40, 11, 270, 16), contentView());
    textLable_->setFont(ui::Font::system(style::typeBody));
    textLable_->setTextColor(style::darkText.color());
    textLable_->setTextAlignment(ui::TextAlignment::Left);
    subTextLable_ = new ui::Label(QRectF(80, 11, 200, 16), contentView());
    subTextLable_->setFont(ui::Font::system(style::typeDetail));
    subTextLable_->setTextColor(style::darkText.color());
    tipsImgView_ = new ui::ImageView(contentView());
    tipsImgView_->setFrame(0, 0, 16, 16);
    tipsImgView_->setHidden(true);
}
