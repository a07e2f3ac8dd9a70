/*
 * Builds a notice card in one of three shapes and reports taps on it to a delegate. Each public
 * constructor first runs the private one for the common view settings, then places its subviews
 * from the given frame and ends with makeControl, which lays a transparent button over the
 * tappable area. Taps on that control and on the card buttons go through clickedControl, goNext
 * and experienceSoon, which differ only in the index they pass on. Views that a shape does not use
 * stay null, so callers of the getters must check them.
 */
#include "app/views/DialExplainItemView.h"

#include "app/views/PavoAttributedLabel.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

#include <algorithm>

using namespace ui;

namespace {
Label* label(const QRectF& frame, const QFont& font, const QColor& colour, TextAlignment alignment, int lines)
{
    auto* l = new Label(frame);
    l->setBackgroundColor(clearColor());
    l->setFont(font);
    l->setTextColor(colour);
    l->setTextAlignment(alignment);
    l->setNumberOfLines(lines);
    // Only a label with 0 lines gets word wrapping here; a one-line label keeps the break mode
    // Label starts with.
    if (lines == 0)
        l->setLineBreakMode(LineBreakMode::WordWrap);
    return l;
}
const QColor kContentGrey = rgb(108, 115, 121);
const QColor kButtonCardGrey = style::caption.color();
} // namespace

DialExplainItemView::DialExplainItemView(const QRectF& frame) : View(frame)
{
    setAutoresizingMask(FlexibleBottomMargin);
    setAutoresizesSubviews(true);
}

Button* DialExplainItemView::makeControl(const QRectF& frame)
{
    auto* c = new Button(frame);
    c->setBackgroundColor(clearColor());
    c->setTag(kControlTag);
    // The control has no look of its own; it only turns a tap into index 0 for the delegate.
    c->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { clickedControl(); });
    addSubview(c);
    return c;
}

Button* DialExplainItemView::makeCardButton(const QRectF& frame, int tag, const QString& title,
                                            void (DialExplainItemView::*action)())
{
    // Both card buttons share this look and differ in place, tag, title and action. The title
    // colour is the same in both states, so a press shows only in the background picture.
    auto* b = new Button(frame);
    b->setTag(tag);
    b->setTitle(title);
    b->setBackgroundImage(Image::named(QStringLiteral("explain_cancel_btn_bg")), StateNormal);
    b->setBackgroundImage(Image::named(QStringLiteral("explain_cancel_btn_bg_down")), StateHighlighted);
    b->setTitleColor(style::secondaryTitle.color(), StateNormal);
    b->setTitleColor(style::secondaryTitle.color(), StateHighlighted);
    b->setTitleFont(Font::system(style::typeDetail));
    b->addTarget(ControlEvent::TouchUpInside, [this, action](QWidget*) { (this->*action)(); });
    addSubview(b);
    return b;
}

DialExplainItemView::DialExplainItemView(const QRectF& frame, const QString& content, DialExplanItemDelegate* delegate)
    : DialExplainItemView(frame)
{
    delegate_ = delegate;
    const double w = frame.width(), h = frame.height();
    explanBgView_ = new ImageView(QRectF((w - 307) / 2, (h - 187) / 2, 307, 187));
    explanBgView_->setBackgroundColor(clearColor());
    addSubview(explanBgView_);

    // The text runs from 40 points in to 40 points before the card's right edge.
    const double textWidth = std::max(0.0, w - 80);
    auto* text = new PavoAttributedLabel(QRectF(40, 0, textWidth, 0));
    text->setBackgroundColor(clearColor());
    text->setTextColor(kContentGrey);
    text->setTextAlignment(TextAlignment::Left);
    text->setFont(Font::system(style::typeDetail));
    text->setCharacterSpacing(1);
    text->setLineSpacing(2);
    text->setNumberOfLines(0);
    text->setText(content);
    // Measured as the label draws it (its width, spacing included), so no line is cut.
    const double t = std::min(h, text->sizeThatFits(QSizeF(textWidth, 0)).height());
    text->setFrame(QRectF(40, (h - t - 20) / 2, textWidth, t + 20));
    explanContentLab_ = text;
    addSubview(text);

    transferControl_ = makeControl(QRectF(0, 0, w, h));
}

DialExplainItemView::DialExplainItemView(const QRectF& frame, const QString& title, const QString& content,
                                         const QString& goNextButton, const QString& experienceButton,
                                         DialExplanItemDelegate* delegate)
    : DialExplainItemView(frame)
{
    delegate_ = delegate;
    const double w = frame.width(), h = frame.height();
    explanBgView_ = new ImageView(QRectF(0, 14, w, h - 14));
    addSubview(explanBgView_);

    explanTitleLab_ = label(QRectF(80, 45, 145, 28), Font::boldSystem(style::typeDetail), kButtonCardGrey, TextAlignment::Center, 1);
    // This title has one line, so its breaks are taken out of a copy: "A\nB" shows as "AB". The
    // two-column card splits at the first break instead.
    explanTitleLab_->setText(QString(title).remove('\n'));
    addSubview(explanTitleLab_);

    explanContentLab_ = label(QRectF(35, 68, w - 70, h - 91), Font::system(style::typeDetail), kButtonCardGrey, TextAlignment::Center, 0);
    explanContentLab_->setText(content);
    addSubview(explanContentLab_);

    // Starts hidden and without size, 5 points in from the bottom-right corner;
    // showExperienceTipsWithImage gives it a size and an image.
    transferImageView_ = new ImageView(QRectF(w - 5, h - 5, 0, 0));
    transferImageView_->setHidden(true);
    addSubview(transferImageView_);

    // The two buttons sit 40 points from the right and left edges, so they stay clear of each
    // other on cards at least 248 points wide.
    if (!goNextButton.isEmpty())
        makeCardButton(QRectF(w - 124, h - 51, 84, 33), kNextButtonTag, goNextButton, &DialExplainItemView::goNext);
    if (!experienceButton.isEmpty())
        makeCardButton(QRectF(40, h - 51, 84, 33), kSecondButtonTag, experienceButton,
                       &DialExplainItemView::experienceSoon);

    // Covers only the upper part of the text, from y = 68 to 118. The buttons start at h - 51, so
    // the two areas stay apart when h is at least 169; keep that in mind when changing either,
    // since the control is added last.
    transferControl_ = makeControl(QRectF(35, 68, w - 70, 50));
}

DialExplainItemView::DialExplainItemView(const QRectF& frame, const QString& title, const QString& description,
                                         DialExplanItemDelegate* delegate)
    : DialExplainItemView(frame)
{
    delegate_ = delegate;
    const double w = frame.width(), h = frame.height();
    explanBgView_ = new ImageView(QRectF(0, 0, w, h));
    addSubview(explanBgView_);

    // Only the first break splits: "A\nB\nC" gives "A" for the large line and "B\nC" below it. A
    // title without a break leaves the lower label empty.
    const qsizetype nl = title.indexOf('\n');
    const QString first = nl < 0 ? title : title.left(nl);
    const QString rest = nl < 0 ? QString("") : title.mid(nl + 1);

    explanTitleLab_ = label(QRectF(25, 0, 110, 70), Font::named(QStringLiteral("STHeitiSC-Light"), 32), Qt::white,
                            TextAlignment::Left, 1);
    explanTitleLab_->setText(first);
    addSubview(explanTitleLab_);

    explanInfoLab_ = label(QRectF(25, 30, 110, h - 40), Font::named(QStringLiteral("STHeitiSC-Light"), 17), Qt::white,
                           TextAlignment::Left, 0);
    explanInfoLab_->setText(rest);
    addSubview(explanInfoLab_);

    // The description starts 10 points right of the title column, which ends at 25 + 110 = 135.
    explanContentLab_ = label(QRectF(145, 0, w - 145, h), Font::system(style::typeDetail), kContentGrey, TextAlignment::Left, 0);
    explanContentLab_->setText(description);
    addSubview(explanContentLab_);

    transferControl_ = makeControl(QRectF(0, 0, w, h));
}

void DialExplainItemView::showExperienceTipsWithImage(const Image& image, const QSizeF& size)
{
    // Only the card with buttons makes this view in its constructor; for the other two shapes it
    // is made here on demand.
    if (!transferImageView_) {
        transferImageView_ = new ImageView(QRectF(width() - 5, height() - 5, 0, 0));
        addSubview(transferImageView_);
    }
    const QPointF o = transferImageView_->frame().topLeft();
    transferImageView_->setFrame(QRectF(o.x() - size.width(), o.y() - size.height(), size.width(), size.height()));
    transferImageView_->setImage(image);
    transferImageView_->setHidden(false);
    if (transferControl_)
        transferControl_->setHidden(false);
}

void DialExplainItemView::clickedControl()
{
    // Without a delegate the tap is dropped; goNext and experienceSoon do the same.
    if (delegate_)
        delegate_->dialExplanItem(this, 0);
}

void DialExplainItemView::goNext()
{
    if (delegate_)
        delegate_->dialExplanItem(this, 1);
}

void DialExplainItemView::experienceSoon()
{
    if (delegate_)
        delegate_->dialExplanItem(this, 2);
}
