/*
 * Covers the main window with a translucent backdrop and centres a small text panel on it; without
 * a main window the style's default window size is used. Only one of the two factories creates a
 * CustomAlertAnimation, and tipsAnimation_ being null or set is what tells the variants apart
 * afterwards. When it is set, it drives the panel and calls back into the two "IsOver" methods,
 * which pass the event on to the delegate.
 */
#include "app/dialogs/CustomTipsView.h"

#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

using namespace ui;

CustomTipsView::CustomTipsView(bool animated)
{
    const QSizeF screen = Window::mainWindow() ? Window::mainWindow()->bounds().size()
                                               : QSizeF(style::windowWidth, style::windowHeight);
    setFrame(QRectF(QPointF(0, 0), screen));
    setBackgroundColor(white(0.6, 0.5));
    bgView_ = new View(QRectF((screen.width() - 280) / 2, (screen.height() - 100) / 2, 280, 100));
    // The animated variant's panel is the textured dark grey of the handset's panels.
    bgView_->setBackgroundColor(animated ? rgb(64, 66, 72, 0.92) : rgb(0, 0, 0, 0.6));
    bgView_->setCornerRadius(6);
    addSubview(bgView_);
    // Centred on the panel's own middle (140, 50), which puts the origin at (40, -15). The label
    // is 130 high in a panel of 100, so it overhangs by 15 points above and below.
    tipsLab_ = new Label(QRectF(140 - 100, 50 - 65, 200, 130));
    tipsLab_->setNumberOfLines(0);
    tipsLab_->setLineBreakMode(LineBreakMode::WordWrap);
    tipsLab_->setTextColor(Qt::white);
    tipsLab_->setFont(Font::system(style::typeSmall));
    tipsLab_->setBackgroundColor(clearColor());
    bgView_->addSubview(tipsLab_);
    if (animated) {
        tipsAnimation_ = CustomAlertAnimation::customizedAlertAnimationWithView(bgView_);
        tipsAnimation_->setDelegate(this);
    }
}

CustomTipsView::~CustomTipsView() = default;

CustomTipsView* CustomTipsView::init() { return new CustomTipsView(false); }

CustomTipsView* CustomTipsView::initWithFrame(const QRectF& frame)
{
    (void)frame;
    return new CustomTipsView(true);
}

void CustomTipsView::setTipsText(const QString& text)
{
    tipsText_ = text;
    tipsLab_->setText(text);
}

void CustomTipsView::showInView(QWidget* view)
{
    AbstractView* v = viewOf(view);
    if (!v)
        return;
    v->addSubview(this);
    // Raised so that the cover lies over the siblings already in that view.
    v->bringSubviewToFront(this);
    if (tipsAnimation_)
        tipsAnimation_->showAlertAnimation();
}

void CustomTipsView::dismiss()
{
    if (tipsAnimation_)
        tipsAnimation_->dismissAlertAnimation();
}

void CustomTipsView::showCustomizedAlertAnimationIsOverWithView(QWidget*)
{
    if (delegate_)
        delegate_->tipsViewDidShow(this);
}

void CustomTipsView::dismissCustonmizedAlertAnimationIsOverWithView(QWidget*)
{
    if (delegate_)
        delegate_->tipsViewDidDismiss(this);
}
