/*
 * Lays out a call list row once, in the constructor: name and number on the left, time and
 * attribution on the right, and a thin line at the foot. A helper gives the four labels tail
 * truncation and a clear background. Positions are fixed numbers and no text is set here.
 */
#include "screens/calling/dialtab/CallListCell.h"

#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

using namespace ui;

namespace {
Label* cellLabel(const QRectF& frame, const QFont& font, const QColor& colour, TextAlignment alignment)
{
    auto* l = new Label(frame);
    l->setFont(font);
    l->setTextColor(colour);
    l->setTextAlignment(alignment);
    l->setLineBreakMode(LineBreakMode::TruncateTail);
    l->setBackgroundColor(clearColor());
    return l;
}
} // namespace

CallListCell::CallListCell(CellStyle style, const QString& reuseIdentifier) : TableViewCell(style, reuseIdentifier)
{
    setFrame(QRectF(0, 0, style::windowWidth, kHeight));
    nameLabel_ = cellLabel(QRectF(20, 5, 160, 20), Font::boldSystem(style::typeRow), Qt::black, TextAlignment::Left);
    phoneLabel_ = cellLabel(QRectF(20, 24, 160, 20), Font::system(style::typeSmall), Qt::darkGray, TextAlignment::Left);
    timeLabel_ = cellLabel(QRectF(170, 5, 105, 20), Font::system(style::typeCaption), Qt::black, TextAlignment::Right);
    attributionLabel_ = cellLabel(QRectF(170, 24, 105, 20), Font::system(11), Qt::darkGray, TextAlignment::Right);
    // Lets a long text shrink from 11 to no less than 8 to fit the 105-point width.
    attributionLabel_->setAdjustsFontSizeToFitWidth(true);
    attributionLabel_->setMinimumFontSize(8);
    for (Label* l : {nameLabel_, phoneLabel_, timeLabel_, attributionLabel_})
        contentView()->addSubview(l);
    // The line spans the whole row, below the labels and the detail button.
    buttomLine_ = new View(QRectF(0, kHeight - 1, style::windowWidth, 0.5));
    buttomLine_->setBackgroundColor(Qt::lightGray);
    // Added to the cell itself, not to the content view that holds the labels.
    addSubview(buttomLine_);
}
