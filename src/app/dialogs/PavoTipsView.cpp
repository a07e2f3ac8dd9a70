/*
 * Stacks a tip panel from top to bottom in an alert-level window and closes it in two stages.
 * While building, height_ is the y offset of the next part and index_ the number of buttons added
 * so far. A button or dismiss() stores the outcome in clickIndex_ and starts the closing
 * animation; the animation's end callback then hides the window, reports to the delegate and
 * disposes of the window. closing_ lets only the first close request through.
 */
#include "app/dialogs/PavoTipsView.h"

#include "platform/Analytics.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/TextMetrics.h"

using namespace ui;

PavoTipsView::PavoTipsView(const QString& title, const QString& message, int tipsType, PavoTipsViewDelegate* delegate,
                           const QList<PavoTipsButton>& buttons, Window* host)
    : Window(host ? host : Window::mainWindow(), Window::LevelAlert), tipstype_(tipsType), delegate_(delegate),
      host_(host ? host : Window::mainWindow())
{
    if (!host_)
        setFrame(QRectF(0, 0, style::windowWidth, style::tallWindowHeight));
    setBackgroundColor(rgb(0, 0, 0, 0.8));
    createViewWithTitle(title, message, buttons);
}

PavoTipsView::~PavoTipsView() = default;

// Justified and Natural both become Fill, and a number outside the enum falls back to Center.
HorizontalAlignment PavoTipsView::contentHorizontalAlignmentFromTextAlignment(int alignment)
{
    switch (alignment) {
    case int(TextAlignment::Left): return HorizontalAlignment::Left;
    case int(TextAlignment::Center): return HorizontalAlignment::Center;
    case int(TextAlignment::Right): return HorizontalAlignment::Right;
    case int(TextAlignment::Justified):
    case int(TextAlignment::Natural): return HorizontalAlignment::Fill;
    default: return HorizontalAlignment::Center;
    }
}

// Each part is placed at the current height_ and then advances it. With a title, a message
// measured 60 high and two buttons the sum is 30 + 30 + 22 + (60 + 12) + 2 * 52 + 10 = 268, with
// the buttons at 154 and 206.
void PavoTipsView::createViewWithTitle(const QString& title, const QString& message, const QList<PavoTipsButton>& buttons)
{
    height_ = 0;
    tipsView_ = new View;
    tipsView_->setBackgroundColor(Qt::white);
    addSubview(tipsView_);

    auto* close = new Button(QRectF(227, -5, 45, 45));
    close->setImage(Image::named(QStringLiteral("tips_cancel_btn_normal.png")), StateNormal);
    close->setImage(Image::named(QStringLiteral("tips_cancel_btn_down.png")), StateHighlighted);
    close->setTag(kCloseButtonTag);
    close->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { buttonClicked(kCloseButtonTag); });
    tipsView_->addSubview(close);
    height_ += 30;

    if (!title.isEmpty()) {
        auto* l = new Label(QRectF(0, height_, 272, 30));
        l->setTextAlignment(TextAlignment::Center);
        l->setFont(Font::system(style::typeNavigationTitle));
        l->setTextColor(Qt::black);
        l->setText(title);
        tipsView_->addSubview(l);
        height_ += 30;
    }
    height_ += 22;
    if (!message.isEmpty()) {
        const QFont font = Font::system(style::typeDetail);
        const QSizeF need = TextMetrics::shared().size(message, font, QSizeF(225, 480), LineBreakMode::WordWrap);
        auto* l = new Label(QRectF(23.5, height_, need.width(), need.height()));
        l->setTextAlignment(TextAlignment::Left);
        l->setFont(font);
        l->setTextColor(style::muted.color());
        l->setNumberOfLines(0);
        l->setLineBreakMode(LineBreakMode::WordWrap);
        l->setText(message);
        tipsView_->addSubview(l);
        height_ += need.height() + 12;
    }
    for (const PavoTipsButton& b : buttons)
        addTipsButton(b);
    height_ += 10;
    // The frame can only be set here, because the panel's height is known once the last button has
    // been added.
    tipsView_->setFrame(QRectF(24, 100, 272, height_));
    close->raise();  // over the title, which shares its corner
    tipsAnimation_ = CustomAlertAnimation::customizedAlertAnimationWithView(tipsView_);
    tipsAnimation_->setDelegate(this);
}

void PavoTipsView::addTipsButton(const PavoTipsButton& d)
{
    auto* b = new Button(QRectF(23.5, height_, 225, 40));
    if (d.backgroundColor.isValid())
        b->setBackgroundColor(d.backgroundColor);
    if (!d.backgroundImage.isNull())
        b->setBackgroundImage(d.backgroundImage, StateNormal);
    if (!d.backgroundHilghtImage.isNull())
        b->setBackgroundImage(d.backgroundHilghtImage, StateHighlighted);
    // Tests for null, not for empty: an empty but non-null title is still set on the button.
    if (!d.title.isNull()) {
        b->setTitle(d.title, StateNormal);
        b->setTitle(d.title, StateHighlighted);
    }
    if (!d.image.isNull())
        b->setImage(d.image, StateNormal);
    if (!d.hilghtImage.isNull())
        b->setImage(d.hilghtImage, StateHighlighted);
    if (d.titleColor.isValid())
        b->setTitleColor(d.titleColor, StateNormal);
    if (d.titleHilghtColor.isValid())
        b->setTitleColor(d.titleHilghtColor, StateHighlighted);
    if (d.titleFont)
        b->setTitleFont(*d.titleFont);
    b->setContentHorizontalAlignment(contentHorizontalAlignmentFromTextAlignment(d.textAlignment));
    // Tags run on from the close button's, so the first described button gets 100001 and
    // buttonClicked() turns that back into index 1.
    const int tag = kCloseButtonTag + 1 + index_;
    b->setTag(tag);
    b->addTarget(ControlEvent::TouchUpInside, [this, tag](QWidget*) { buttonClicked(tag); });
    tipsView_->addSubview(b);
    ++index_;
    height_ += 40 + 12;
}

void PavoTipsView::show()
{
    // Every type other than QQTip is logged as the phone tip.
    Analytics::event(tipstype_ == QQTip ? QStringLiteral("ThirtyMinuets_show_qq_tips")
                                        : QStringLiteral("ThirtyMinuets_show_phone_tips"));
    makeKeyAndVisible();
    tipsAnimation_->showAlertAnimation();
}

void PavoTipsView::buttonClicked(int tag)
{
    if (closing_)
        return;
    // Set before the animation starts, so a second tap or a back key during the fade can't change
    // clickIndex_ or start another dismissal.
    closing_ = true;
    clickIndex_ = tag - kCloseButtonTag;
    // The host becomes key again as the fade begins, without waiting for it to end.
    if (host_)
        host_->makeKeyWindow();
    tipsAnimation_->dismissAlertAnimation();
}

void PavoTipsView::dismiss()
{
    if (closing_)
        return;
    closing_ = true;
    clickIndex_ = kNoButton;
    if (host_)
        host_->makeKeyWindow();
    tipsAnimation_->dismissAlertAnimation();
}

bool PavoTipsView::overlayBack()
{
    dismiss();
    return true;
}

void PavoTipsView::dismissCustonmizedAlertAnimationIsOverWithView(QWidget*)
{
    // The order matters: the window is hidden before the delegate runs, and dispose() comes last
    // because the delegate is handed this object.
    resignKeyWindow();
    setHidden(true);
    if (clickIndex_ != kNoButton && delegate_)
        delegate_->pavoTipsView(this, clickIndex_);
    // host_ is a QPointer, so a host destroyed during the fade or by the delegate reads as null
    // here.
    if (host_)
        host_->makeKeyAndVisible();
    dispose();
}
