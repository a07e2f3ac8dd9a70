/*
 * Lays out a call summary: a background image, a number and a date on the top line, three call
 * lines below and a button at the right. The constructor builds everything without text, and the
 * labels and the button's action are set from outside through the accessors. holdingTime passes
 * its texts on to the call line picked by an index.
 */
#include "screens/calling/contacts/ContactCallView.h"

#include "screens/calling/contacts/ContactCallItemView.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

using namespace ui;

ContactCallView::ContactCallView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    const double w = frame.width();
    background_ = new ImageView(QRectF(0, 0, w, 93.5));
    background_->setImage(Image::named(QStringLiteral("contact_detail_section_bg.png")));
    addSubview(background_);

    phoneLabel_ = new Label(QRectF(20, 5, 135, 25));
    phoneLabel_->setFont(Font::system(style::typeDetail));
    phoneLabel_->setTextColor(rgb(82, 82, 82));
    phoneLabel_->setTextAlignment(TextAlignment::Left);
    phoneLabel_->setBackgroundColor(clearColor());
    addSubview(phoneLabel_);

    dateLabel_ = new Label(QRectF(180, 5, 120, 25));
    dateLabel_->setFont(Font::system(style::typeDetail));
    dateLabel_->setTextColor(style::recordText.color());
    dateLabel_->setTextAlignment(TextAlignment::Right);
    dateLabel_->setBackgroundColor(clearColor());
    addSubview(dateLabel_);

    // The lines are 25 high but only 20 apart, so their frames overlap by 5; the last ends at 90,
    // still inside the background's 93.5.
    callLabelOne_ = new ContactCallItemView(QRectF(11, 25, 298, 25));
    callLabelTwo_ = new ContactCallItemView(QRectF(11, 45, 298, 25));
    callLabelThree_ = new ContactCallItemView(QRectF(11, 65, 298, 25));
    for (ContactCallItemView* item : {callLabelOne_, callLabelTwo_, callLabelThree_})
        addSubview(item);

    // This button and the background follow the given width, while the labels and call lines keep
    // fixed positions. The insets below make the image smaller than the 40 by 40 area that takes
    // the tap.
    callDetailButton_ = new Button(QRectF(w - 37, 30, 40, 40));
    const Image accessor = Image::named(QStringLiteral("contact_detail_accessor"));
    callDetailButton_->setImage(accessor, StateNormal);
    callDetailButton_->setImage(accessor, StateHighlighted);
    callDetailButton_->setImageEdgeInsets(EdgeInsets{8, 13, 8, 13});
    callDetailButton_->setBackgroundColor(clearColor());
    addSubview(callDetailButton_);
}

void ContactCallView::holdingTime(const QString& dateText, const QString& callTime, const QString& callType, int index)
{
    ContactCallItemView* items[] = {callLabelOne_, callLabelTwo_, callLabelThree_};
    // The index is checked before it reaches the array, which has entries for 0 to 2 and no more.
    if (index < 0 || index > 2)
        return;
    items[index]->holdingTime(dateText, callTime, callType);
}
