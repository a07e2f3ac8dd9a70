/*
 * Lays out one fixed-size row by hand: two labels and a rule, placed in absolute coordinates
 * inside the content view.
 */
#include "screens/account/other/OtherLoginCellViewCell.h"

#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

using namespace ui;

OtherLoginCellViewCell::OtherLoginCellViewCell(const QString& reuseIdentifier)
    : TableViewCell(CellStyle::Default, reuseIdentifier)
{
    contentView()->setBackgroundColor(Qt::white);
    mainLabel_ = new Label(QRectF(30, 6, 300, 30), contentView());
    mainLabel_->setFont(Font::system(21));
    mainLabel_->setTextColor(Qt::black);
    mainLabel_->setBackgroundColor(clearColor());
    // The title's frame runs from 6 to 36 and this one starts at 33, so an opaque background here
    // would cover its lowest 3 points.
    subLabel_ = new Label(QRectF(30, 33, 300, 20), contentView());
    subLabel_->setFont(Font::system(style::typeCaption));
    subLabel_->setTextColor(rgb(131, 131, 131));
    subLabel_->setBackgroundColor(clearColor());
    // From 59 to 60, the last point of kHeight; a change of the row height must move it too.
    auto* line = new View(QRectF(0, 59, style::windowWidth, 1), contentView());
    line->setBackgroundColor(style::listRule.color());
}
