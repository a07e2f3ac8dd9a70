/*
 * Builds a row of two centred labels, a title above a smaller description, between two thin lines.
 */
#include "screens/calling/dialtab/CallOperatorCell.h"

#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

using namespace ui;

CallOperatorCell::CallOperatorCell(CellStyle style, const QString& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    operatorTitleLab_ = new Label(QRectF(0, 3, style::windowWidth, 30));
    operatorTitleLab_->setFont(Font::system(18));
    operatorTitleLab_->setTextColor(Qt::black);
    operatorTitleLab_->setTextAlignment(TextAlignment::Center);
    operatorTitleLab_->setBackgroundColor(clearColor());
    contentView()->addSubview(operatorTitleLab_);

    // The title spans y 3 to 33 and this label 28 to 48, so the boxes overlap by 5 points and need
    // clear backgrounds.
    operatorDescLab_ = new Label(QRectF(0, 28, style::windowWidth, 20));
    operatorDescLab_->setFont(Font::system(style::typeDetail));
    operatorDescLab_->setTextColor(rgb(93, 93, 93));
    operatorDescLab_->setTextAlignment(TextAlignment::Center);
    operatorDescLab_->setBackgroundColor(clearColor());
    contentView()->addSubview(operatorDescLab_);

    // The second line starts at y 50, the lower edge of a row 50 points high.
    for (double y : {0.0, 50.0}) {
        auto* line = new View(QRectF(0, y, style::windowWidth, 0.5));
        line->setBackgroundColor(Qt::lightGray);
        contentView()->addSubview(line);
    }
}
