/*
 * Lays out a table row with a large picture, a small badge over its corner, a title, a subtitle
 * and a bottom line. The constructor builds the fixed parts once; setEntry then fills them from
 * one entry, and MakeTelePhoneFareFlow decides which pictures that entry gets.
 */
#include "screens/recharge/earncredit/MakeTelePhoneCellViewCell.h"

#include "core/MakeTelePhoneCellDataNode.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareFlow.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

// An empty name gives an empty image, so setting it clears the picture left by an earlier entry.
ui::Image pictureOrNone(const QString& name) { return name.isEmpty() ? ui::Image() : ui::Image::named(name); }

} // namespace

MakeTelePhoneCellViewCell::MakeTelePhoneCellViewCell()
    : ui::TableViewCell(ui::CellStyle::Default, QString::fromLatin1(kReuseIdentifier))
{
    setAccessoryType(ui::CellAccessory::DisclosureIndicator);
    ui::View* content = contentView();
    leftBigImageView_ = new ui::ImageView(QRectF(10, 9, 60, 60));
    leftSmallImageView_ = new ui::ImageView(QRectF(60, 3, 30, 19));
    rightTitleLabel_ = new ui::Label(QRectF(95, 10, 200, 28));
    rightTitleLabel_->setFont(ui::Font::named(QStringLiteral("STHeitiSC-Medium"), 17));
    rightTitleLabel_->setTextColor(QColor(3, 3, 3));
    rightTitleLabel_->setTextAlignment(ui::TextAlignment::Left);
    rightSubTitleLabel_ = new ui::Label(QRectF(95, 38, 200, 40));
    rightSubTitleLabel_->setFont(ui::Font::named(QStringLiteral("STHeitiSC-Light"), 15));
    rightSubTitleLabel_->setNumberOfLines(0);
    rightSubTitleLabel_->setTextColor(QColor(110, 110, 110));
    rightSubTitleLabel_->setTextAlignment(ui::TextAlignment::Left);
    // The order sets the stacking: the badge is added last so that it lies over the icon. The two
    // overlap between x 60 and 70 and y 9 and 22.
    for (QWidget* v : std::initializer_list<QWidget*>{leftBigImageView_, rightTitleLabel_, rightSubTitleLabel_, leftSmallImageView_}) {
        ui::viewOf(v)->setBackgroundColor(ui::clearColor());
        content->addSubview(v);
    }
    // The line takes the last unit of the row's height and belongs to the cell itself, not to the
    // content view that holds the other parts.
    bottomLine_ = new ui::View(QRectF(0, MakeTelePhoneFareFlow::kRowHeight - 1, MakeTelePhoneFareFlow::kWidth, 1));
    bottomLine_->setBackgroundColor(QColor(176, 176, 176));
    addSubview(bottomLine_);
}

void MakeTelePhoneCellViewCell::setEntry(const MakeTelePhoneCellDataNode& entry)
{
    rightTitleLabel_->setText(entry.title);
    rightSubTitleLabel_->setText(entry.subtitle);
    const MakeTelePhoneFareFlow::RowPictures pictures = MakeTelePhoneFareFlow::picturesOf(entry);
    leftBigImageView_->setImage(pictureOrNone(pictures.icon));
    leftSmallImageView_->setImage(pictureOrNone(pictures.badge));
    // Set both ways each time, so a cell filled again shows its badge after an entry that had
    // none.
    leftSmallImageView_->setHidden(pictures.badge.isEmpty());
}
