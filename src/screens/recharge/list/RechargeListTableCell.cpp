/*
 * Builds a recharge row's views once, in the constructor, at fixed positions made for a row 60
 * high. A picture with a white text on it stands at the left, two lines of text beside it, and a
 * separator at the bottom. The views start without texts, and fillRowWithName changes the layout
 * for a row that shows a name alone.
 */
#include "screens/recharge/list/RechargeListTableCell.h"

#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

RechargeListTableCell::RechargeListTableCell()
    : ui::TableViewCell(ui::CellStyle::Default, QString::fromLatin1(kReuseIdentifier))
{
    setBackgroundColor(ui::clearColor());
    contentView()->setBackgroundColor(ui::clearColor());
    setAccessoryType(ui::CellAccessory::DisclosureIndicator);

    leftImageView_ = new ui::ImageView(QRectF(10, 16, 70, 28));
    leftTextLabel_ = new ui::Label(QRectF(18, 0, 88, 28));
    leftTextLabel_->setTextAlignment(ui::TextAlignment::Left);
    leftTextLabel_->setTextColor(Qt::white);
    leftTextLabel_->setFont(ui::Font::boldSystem(style::typeTitle));
    leftTextLabel_->setBackgroundColor(ui::clearColor());
    // The label is a child of the picture, so its frame counts from the picture's corner: x 18
    // there is x 28 in the row.
    leftImageView_->addSubview(leftTextLabel_);
    contentView()->addSubview(leftImageView_);

    rightDesView_ = new ui::Label(QRectF(90, 10, 190, 20));
    rightDesView_->setTextAlignment(ui::TextAlignment::Left);
    rightDesView_->setNumberOfLines(0);
    rightDesView_->setFont(ui::Font::system(style::typeBody));
    rightDesView_->setTextColor(ui::rgb(32, 32, 32));
    rightDesView_->setBackgroundColor(ui::clearColor());
    contentView()->addSubview(rightDesView_);

    // Starts at y 30, exactly where the description above it ends (10 + 20).
    rightMiniterView_ = new ui::Label(QRectF(90, 30, 190, 20));
    rightMiniterView_->setTextAlignment(ui::TextAlignment::Left);
    rightMiniterView_->setNumberOfLines(0);
    rightMiniterView_->setFont(ui::Font::system(style::typeDetail));
    rightMiniterView_->setTextColor(ui::rgb(155, 155, 155));
    rightMiniterView_->setBackgroundColor(ui::clearColor());
    contentView()->addSubview(rightMiniterView_);

    // At y 59 and 1 high, the line fills the last point of the 60-high row.
    seperateLineImageView_ = new ui::ImageView(QRectF(0, 59, style::windowWidth, 1));
    seperateLineImageView_->setImage(ui::Image::named(QStringLiteral("recharge_line.png")));
    seperateLineImageView_->setBackgroundColor(ui::clearColor());
    // Under the whole row, the disclosure sign's part included.
    addSubview(seperateLineImageView_);
}

// The description grows from 20 to the full 60 points and then covers the second label's area too,
// so this suits rows whose second line is empty. The frame stays that way until it is set again.
void RechargeListTableCell::fillRowWithName() { rightDesView_->setFrame(QRectF(90, 0, 190, 60)); }
