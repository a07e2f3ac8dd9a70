/*
 * Draws one table row as text labels stacked from top to bottom. The constructor creates the
 * labels once, and setRow then fills, places, shows or hides them each time the cell is given a
 * row. Both row types share the first two lines; below them the type and the call time decide
 * which labels appear and where they sit.
 */
#include "screens/recharge/balance/MonthBagCell.h"

#include "platform/Resources.h"
#include "ui/Font.h"
#include "ui/Label.h"

#include <algorithm>

using Resources::localized;

namespace {

ui::Label* line(ui::View* content, const QColor& colour)
{
    auto* l = new ui::Label();
    l->setFont(ui::Font::system(MonthBagCell::kFontSize));
    l->setTextColor(colour);
    l->setBackgroundColor(ui::clearColor());
    content->addSubview(l);
    return l;
}

} // namespace

// The width is fixed here and setRow lays out from it, not from the cell's current bounds.
MonthBagCell::MonthBagCell(double width)
    : ui::TableViewCell(ui::CellStyle::Default, QString::fromLatin1(kReuseIdentifier)), width_(width)
{
    setSelectionStyle(ui::CellSelectionStyle::None);
    contentView()->setBackgroundColor(Qt::white);
    nameLabel_ = line(contentView(), Qt::black);
    validDateLabel_ = line(contentView(), Qt::black);
    validDateLabel_->setNumberOfLines(0);
    minutesLabel_ = line(contentView(), Qt::black);
    stateLabel_ = line(contentView(), Qt::red);
    stateLabel_->setTextAlignment(ui::TextAlignment::Center);
}

void MonthBagCell::setRow(const MonthBagRowNode& row, int type)
{
    const bool coupon = type == MonthBagFlow::Coupons;
    const double w = width_;
    nameLabel_->setFrame(QRectF(5, 5, w, 20));
    nameLabel_->setText(localized(coupon ? "coupon_info_name" : "month_bag_name") + row.name);
    validDateLabel_->setFrame(QRectF(5, 30, w, 40));
    validDateLabel_->setText(localized("month_bag_valid_date") + row.validDate);

    // A package's negative call time hides its minutes (a coupon's is always 0).
    const bool third = row.callTime >= 0;
    minutesLabel_->setHidden(!third);
    stateLabel_->setHidden(!(third && coupon));
    // Both lower labels are hidden by now, so text left in them by an earlier row is not seen.
    if (!third)
        return;
    if (!coupon) {
        minutesLabel_->setFrame(QRectF(5, 70, w, 20));
        minutesLabel_->setText(localized("month_bag_left_time") + row.traceMinute);
        return;
    }
    minutesLabel_->setText(row.traceMinute);
    // The text must be set before it is measured. A text measuring 150 by 17 in a width of 320
    // gets a frame 150 wide and 22 high, so the state line starts at 70 + 22 = 92 and ends at 112,
    // inside the coupon row's 120.
    const QSizeF fits = minutesLabel_->sizeThatFits(QSizeF(w, 20));
    const QRectF condition(5, 70, std::min(w, fits.width()), std::min(20.0, fits.height()) + 5);
    minutesLabel_->setFrame(condition);
    stateLabel_->setFrame(QRectF(5, condition.bottom(), w - 10, 20));
    stateLabel_->setText(row.userState);
}
