/*
 * Draws one conversation entry as a time line above a text bubble. The text is measured outside
 * the cell with textSizeFor(); that one size gives the row height through heightOfText() and,
 * passed to setEntry(), the bubble's frame in layoutSubviews(). Measuring, row height and layout
 * therefore depend on the same font, width limit and rounding.
 */
#include "screens/more/feedback/FeedbackConversationCell.h"

#include "screens/more/feedback/FeedbackFlow.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/ScreenPalette.h"
#include "ui/StyleSheet.h"
#include "ui/TextMetrics.h"

#include <algorithm>
#include <cmath>

using namespace ui;

namespace {
constexpr double kTop = 26;    // the bubble's top: under the time
constexpr double kInset = 10;  // between the bubble's edge and its text
constexpr double kSide = 12;   // between the screen's edge and the bubble
} // namespace

FeedbackConversationCell::FeedbackConversationCell(Side side)
    : TableViewCell(CellStyle::Subtitle, QString::fromLatin1(side == Side::Left ? kLeftIdentifier : kRightIdentifier)),
      side_(side)
{
    setSelectionStyle(CellSelectionStyle::None);
    setBackgroundColor(clearColor());
    contentView()->setBackgroundColor(clearColor());
    bubble_ = new View(contentView());
    bubble_->setCornerRadius(8);
    bubble_->setBackgroundColor(side == Side::Left ? QColor(Qt::white) : style::screens::feedback::ownBubble);
    bubble_->setBorderWidth(style::rimWidth);
    bubble_->setBorderColor(side == Side::Left ? style::screens::feedback::bubbleRim
                                                : style::screens::feedback::ownBubbleRim);
    // The bubble goes beneath its siblings, or it would cover the text label.
    bubble_->lower();
    textLabel()->setFont(Font::system(style::typeDetail));
    textLabel()->setTextColor(style::primaryText.color());
    textLabel()->setNumberOfLines(0);
    textLabel()->setLineBreakMode(LineBreakMode::WordWrap);
    textLabel()->setBackgroundColor(clearColor());
    // The time reuses the detail label that the Subtitle style provides, so its frame is
    // overridden in layoutSubviews().
    timeStamp_ = detailTextLabel();
    timeStamp_->setFont(Font::system(11));
    timeStamp_->setTextColor(style::secondaryText.color());
    timeStamp_->setTextAlignment(TextAlignment::Center);
    timeStamp_->setBackgroundColor(clearColor());
}

void FeedbackConversationCell::setEntry(const QString& content, const QString& datetime, const QSizeF& textSize)
{
    textLabel()->setText(content);
    timeStamp_->setText(datetime);
    textSize_ = textSize;
    setNeedsLayout();
}

QSizeF FeedbackConversationCell::textSizeFor(const QString& content)
{
    if (content.isEmpty())
        return {0, 0};
    // Font and wrapping have to match the text label's settings in the constructor; otherwise the
    // measured lines differ from the drawn ones and text is cut off.
    return TextMetrics::shared().size(content, Font::system(style::typeDetail), QSizeF(FeedbackFlow::kTextWidth, 0),
                                      LineBreakMode::WordWrap);
}

double FeedbackConversationCell::heightOfText(const QSizeF& textSize)
{
    // The padding has to cover kTop and both insets, 26 + 2 * 10 = 46, for the bubble to fit in
    // its row.
    return std::ceil(textSize.height()) + FeedbackFlow::kRowPadding;
}

double FeedbackConversationCell::heightFor(const QString& content) { return heightOfText(textSizeFor(content)); }

void FeedbackConversationCell::layoutSubviews()
{
    // The base layout runs first because it places the same labels; the frames set below must win.
    TableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    const double textW = std::ceil(std::min(textSize_.width(), FeedbackFlow::kTextWidth));
    const double textH = std::ceil(textSize_.height());
    const double bubbleW = textW + 2 * kInset;
    // A right bubble is placed from the far edge: in a width of 320, a text 100.2 wide rounds up
    // to 101, the bubble is 121 and x is 320 - 12 - 121 = 187. A left one starts at 12.
    const double x = side_ == Side::Left ? kSide : w - kSide - bubbleW;
    timeStamp_->setFrame(QRectF(0, 5, w, 16));
    bubble_->setFrame(QRectF(x, kTop, bubbleW, textH + 2 * kInset));
    textLabel()->setFrame(QRectF(x + kInset, kTop + kInset, textW, textH));
}
