/*
 * Shows one call as three labels side by side: time of day, duration and call type. The two
 * constructors differ in label positions, font sizes and the colour of the type, and from then on
 * both variants are filled the same way through holdingTime. Just the date text is reworked there;
 * the other two texts are shown as given.
 */
#include "screens/calling/contacts/ContactCallItemView.h"

#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

using namespace ui;

namespace {
Label* itemLabel(double x, double fontSize, const QColor& colour)
{
    // Every label is 80 wide, so frames starting at 10 and 60 overlap by 30; the clear background
    // keeps the later label from painting over the earlier one.
    auto* l = new Label(QRectF(x, 0, 80, 25));
    l->setBackgroundColor(clearColor());
    l->setTextAlignment(TextAlignment::Left);
    l->setFont(Font::system(fontSize));
    l->setTextColor(colour);
    return l;
}
} // namespace

ContactCallItemView::ContactCallItemView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    setBackgroundColor(clearColor());
    holdingTimeLabel_ = itemLabel(10, 9.5, style::secondaryText.color());
    callTimeLabel_ = itemLabel(60, 9.5, style::secondaryText.color());
    callTypeLabel_ = itemLabel(198, 9.5, style::caption.color());
    for (Label* l : {holdingTimeLabel_, callTimeLabel_, callTypeLabel_})
        addSubview(l);
}

// DetailVariant is an empty type that serves to pick this overload.
ContactCallItemView::ContactCallItemView(const QRectF& frame, DetailVariant) : View(frame)
{
    setBackgroundColor(clearColor());
    holdingTimeLabel_ = itemLabel(15, 13, style::secondaryText.color());
    callTimeLabel_ = itemLabel(65, 13, style::secondaryText.color());
    callTypeLabel_ = itemLabel(270, 16, style::recordText.color());
    for (Label* l : {holdingTimeLabel_, callTimeLabel_, callTypeLabel_})
        addSubview(l);
}

ContactCallItemView* ContactCallItemView::initForDetailWithFrame(const QRectF& frame)
{
    return new ContactCallItemView(frame, DetailVariant{});
}

QString ContactCallItemView::dealWithDateString(const QString& dateText)
{
    if (dateText.isNull())
        return dateText;
    // "2014-05-06:12:30:45" splits into the day, 12, 30 and 45; pieces 1 and 2 give "12:30" and
    // the seconds are dropped.
    const QStringList pieces = dateText.split(QLatin1Char(':'));
    if (pieces.size() >= 3)
        return pieces.at(1) + QLatin1Char(':') + pieces.at(2);
    return dateText;
}

void ContactCallItemView::holdingTime(const QString& dateText, const QString& callTime, const QString& callType)
{
    holdingTimeLabel_->setText(dealWithDateString(dateText));
    callTimeLabel_->setText(callTime);
    callTypeLabel_->setText(callType);
}
