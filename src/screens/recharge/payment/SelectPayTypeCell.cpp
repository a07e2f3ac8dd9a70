/*
 * Draws one pay type row: an icon, a description, a pay button and a line below. The constructor
 * builds the fixed parts, and the table's owner then fills in the icon, text, button and last-row
 * state. A tap on the button is passed on as the row number stored in its tag.
 */
#include "screens/recharge/payment/SelectPayTypeCell.h"

#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

SelectPayTypeCell::SelectPayTypeCell() : ui::TableViewCell(ui::CellStyle::Default, QString::fromLatin1(kReuseIdentifier))
{
    setBackgroundColor(ui::clearColor());
    contentView()->setBackgroundColor(ui::clearColor());
    setSelectionStyle(ui::CellSelectionStyle::None);

    leftIconView_ = new ui::ImageView(QRectF(20, 9, 25, 25));
    leftIconView_->setBackgroundColor(ui::clearColor());
    contentView()->addSubview(leftIconView_);

    descriptLable_ = new ui::Label(QRectF(55, 9, 180, 25));
    descriptLable_->setTextColor(Qt::black);
    descriptLable_->setBackgroundColor(ui::clearColor());
    descriptLable_->setFont(ui::Font::system(style::typeTitle));
    contentView()->addSubview(descriptLable_);

    // Lies on the last point of a row 43 high, so it separates this row from the next.
    seperateLineImageView_ = new ui::ImageView(QRectF(4, 42, 312, 1));
    seperateLineImageView_->setImage(ui::Image::named(QStringLiteral("recharge_line.png")));
    seperateLineImageView_->setBackgroundColor(ui::clearColor());
    contentView()->addSubview(seperateLineImageView_);
}

// Shows the image at half its pixel size, centred in a column 45 wide that starts at 10 and in the
// row height of 43. A 50 by 50 image becomes 25 by 25 at (20, 9), the frame the constructor gives.
void SelectPayTypeCell::setIcon(const QString& imageName)
{
    const ui::Image image = ui::Image::named(imageName);
    leftIconView_->setImage(image);
    const QSizeF half = image.size() / 2;
    leftIconView_->setFrame(QRectF(10 + (45 - half.width()) / 2, (43 - half.height()) / 2, half.width(), half.height()));
}

// Adds a new button at each call, so call it once per cell.
void SelectPayTypeCell::setPayButton(int row, std::function<void(int row)> action)
{
    payButton_ = new ui::Button(QRectF(270, 8, 26, 26));
    // The tag is the row plus a base, and the tap handler subtracts the same base to get the row
    // back.
    payButton_->setTag(row + kButtonTagBase);
    payButton_->setBackgroundImage(ui::Image::named(QStringLiteral("rechargeSelect_pay_normal.png")), ui::StateNormal);
    payButton_->setBackgroundImage(ui::Image::named(QStringLiteral("rechargeSelect_pay_down.png")), ui::StateHighlighted);
    payButton_->addTarget(ui::ControlEvent::TouchUpInside, [action = std::move(action)](QWidget* sender) {
        if (auto* b = dynamic_cast<ui::Button*>(sender))
            action(b->tag() - kButtonTagBase);
    });
    contentView()->addSubview(payButton_);
}

void SelectPayTypeCell::setLastRow(bool last) { seperateLineImageView_->setHidden(last); }
